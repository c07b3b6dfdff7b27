// What a query keeps between runs (its translated batch, its statements, their columns and
// the merged field list) against the real embedded database: a changed text, a table made
// again with other columns and a reopened connection are run afresh. And the cells that
// results are held in: every value reads back as it was stored, and the conversion of a
// cell to a field type agrees with convertToFieldType. And a text's slots: written by name
// only, and checked against their declaration when the text is loaded.

#include "Connection.h"
#include "DbError.h"
#include "Money.h"
#include "Query.h"
#include "TestSupport.h"
#include "Types.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <functional>
#include <limits>

namespace {


std::string show(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Money>())
        return "Money " + v.value<Money>().toString(4).toStdString();
    return std::string(v.typeName() ? v.typeName() : "invalid") + " " + v.toString().toStdString()
        + (v.isNull() ? " (null)" : "");
}

// Same type, same nullness, same value (dates with their time spec).
bool same(const QVariant& a, const QVariant& b)
{
    if (a.isValid() != b.isValid() || a.isNull() != b.isNull() || a.metaType() != b.metaType())
        return false;
    if (!a.isValid())
        return true;
    if (a.typeId() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0;
    }
    if (a.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime() && a.toDateTime().timeSpec() == b.toDateTime().timeSpec()
            && a.toDateTime().date() == b.toDateTime().date() && a.toDateTime().time() == b.toDateTime().time();
    if (a.typeId() == QMetaType::QString)
        return a.toString() == b.toString() && a.toString().isNull() == b.toString().isNull();
    return a == b;
}

class QueryCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        demo = testing_support::makeDemoDb(0);
        conn = testing_support::openDemo(*demo);
    }
    std::unique_ptr<testing_support::DemoDb> demo;
    std::unique_ptr<db::Connection> conn;
};

TEST_F(QueryCache, EveryWayOfChangingTheTextRunsTheNewText)
{
    db::Query q(*conn, QStringLiteral("probe"), {QStringLiteral("SELECT 1 AS a"), QStringLiteral("-- end")});
    EXPECT_EQ(q.open().field(QStringLiteral("a")).asInt(), 1);
    EXPECT_EQ(q.open().field(QStringLiteral("a")).asInt(), 1); // the kept batch, run again

    q.setLine(0, QStringLiteral("SELECT 2 AS a"));
    EXPECT_EQ(q.open().field(QStringLiteral("a")).asInt(), 2);

    q.setLineFromEnd(2, QStringLiteral("SELECT 'x' AS b, 3 AS c"));
    db::Dataset& d = q.open();
    ASSERT_EQ(d.fieldCount(), 2);
    EXPECT_EQ(d.fieldDef(0).name, QStringLiteral("b"));
    EXPECT_EQ(d.field(QStringLiteral("c")).asInt(), 3);

    q.sql()[0] = QStringLiteral("SELECT 4 AS d");
    EXPECT_EQ(q.open().field(QStringLiteral("d")).asInt(), 4);

    q.setSql({QStringLiteral("SELECT 5 AS e")});
    EXPECT_EQ(q.open().field(QStringLiteral("e")).asInt(), 5);
    EXPECT_EQ(q.text(), QStringLiteral("SELECT 5 AS e"));

    // A line set back to what it was: the same text as before.
    q.setLine(0, QStringLiteral("SELECT 5 AS e"));
    EXPECT_EQ(q.open().field(QStringLiteral("e")).asInt(), 5);
}

// A slot is written by its name and its variant's name; what no declaration names is refused
// and leaves the text as it was.
TEST_F(QueryCache, SlotsAreWrittenByNameOnly)
{
    const QStringList text{QStringLiteral("SELECT 1 AS a"), QStringLiteral("-- filter"), QStringLiteral("-- end")};
    const QString declaration = QStringLiteral("# the row filter\n[filter]\nfromEnd=2\nplaceholder=-- filter\n"
                                               "none=WHERE 1 < 0\nall=WHERE 1 > 0\nequal=WHERE 1 = {}\n");
    db::Query q(*conn, QStringLiteral("probe"), text, db::SqlText::parseSlots(QStringLiteral("probe"), declaration, text));
    EXPECT_EQ(q.open().rowCount(), 1);
    q.setSlot(QStringLiteral("filter"), QStringLiteral("none"));
    EXPECT_EQ(q.text(), QStringLiteral("SELECT 1 AS a\nWHERE 1 < 0\n-- end"));
    EXPECT_EQ(q.open().rowCount(), 0);
    q.setSlot(QStringLiteral("filter"), QStringLiteral("all"));
    EXPECT_EQ(q.open().rowCount(), 1);
    q.pasteSlot(QStringLiteral("filter"), QStringLiteral("equal"), QStringLiteral("2"));
    EXPECT_EQ(q.text(), QStringLiteral("SELECT 1 AS a\nWHERE 1 = 2\n-- end"));
    EXPECT_EQ(q.open().rowCount(), 0);
    q.resetSlot(QStringLiteral("filter"));
    EXPECT_EQ(q.text(), text.join(u'\n'));
    EXPECT_EQ(q.open().rowCount(), 1);

    struct Misuse {
        const char* what;
        std::function<void()> call;
    };
    const Misuse misuses[] = {
        {"an unknown slot", [&] { q.setSlot(QStringLiteral("order"), QStringLiteral("none")); }},
        {"an unknown slot put back", [&] { q.resetSlot(QStringLiteral("order")); }},
        {"an unknown slot pasted", [&] { q.pasteSlot(QStringLiteral("order"), QStringLiteral("equal"), QStringLiteral("1")); }},
        {"a slot named in another case", [&] { q.setSlot(QStringLiteral("Filter"), QStringLiteral("none")); }},
        {"an unknown variant", [&] { q.setSlot(QStringLiteral("filter"), QStringLiteral("some")); }},
        {"the placeholder as a variant", [&] { q.setSlot(QStringLiteral("filter"), QStringLiteral("placeholder")); }},
        {"a variant that waits for a value", [&] { q.setSlot(QStringLiteral("filter"), QStringLiteral("equal")); }},
        {"a value for a variant without a mark", [&] { q.pasteSlot(QStringLiteral("filter"), QStringLiteral("none"), QStringLiteral("1")); }},
    };
    for (const Misuse& m : misuses) {
        EXPECT_THROW(m.call(), db::DbError) << m.what;
        EXPECT_EQ(q.text(), text.join(u'\n')) << m.what;
    }
    // A query made without a declaration has no slot.
    db::Query bare(*conn, QStringLiteral("bare"), text);
    EXPECT_TRUE(bare.declaredSlots().empty());
    EXPECT_THROW(bare.resetSlot(QStringLiteral("filter")), db::DbError);
}

// A declaration is checked against its text when the text is loaded: a slot whose line is
// not in the text, or does not hold the declared placeholder exactly, fails the loading with
// the component and the slot named; so does a slot declared without its line or placeholder.
TEST(SlotDeclarations, AMisfitFailsTheLoadingNamingComponentAndSlot)
{
    const QStringList text{QStringLiteral("SELECT 1 AS a"), QStringLiteral("-- filter "), QStringLiteral("-- end")};
    struct Case {
        const char* what;
        const char* declaration;
        const char* slot;
    };
    const Case cases[] = {
        {"another text on the line", "[filter]\nline=2\nplaceholder=-- other\n", "filter"},
        {"the placeholder without the line's trailing blank", "[filter]\nline=2\nplaceholder=-- filter\n", "filter"},
        {"the placeholder on the line before", "[filter]\nline=1\nplaceholder=-- filter \n", "filter"},
        {"counted from the end, the placeholder on another line", "[filter]\nfromEnd=1\nplaceholder=-- filter \n", "filter"},
        {"a line past the end", "[tail]\nline=4\nplaceholder=\n", "tail"},
        {"a line before the start", "[head]\nfromEnd=4\nplaceholder=SELECT 1 AS a\n", "head"},
        {"line 0", "[head]\nline=0\nplaceholder=SELECT 1 AS a\n", "head"},
        {"fromEnd 0", "[head]\nfromEnd=0\nplaceholder=-- end\n", "head"},
        {"a line that is no number", "[head]\nline=one\nplaceholder=SELECT 1 AS a\n", "head"},
        {"no line", "[head]\nplaceholder=SELECT 1 AS a\nb=SELECT 2 AS b\n", "head"},
        {"two lines", "[head]\nline=1\nfromEnd=3\nplaceholder=SELECT 1 AS a\n", "head"},
        {"no placeholder", "[head]\nline=1\nb=SELECT 2 AS b\n", "head"},
        {"the second of two slots", "[filter]\nline=2\nplaceholder=-- filter \n[end]\nfromEnd=1\nplaceholder=--end\n", "end"},
        {"a slot declared twice", "[end]\nfromEnd=1\nplaceholder=-- end\n[end]\nline=3\nplaceholder=-- end\n", "end"},
        {"a variant declared twice", "[end]\nfromEnd=1\nplaceholder=-- end\nb=WHERE 1 = 1\nb=WHERE 1 = 0\n", "end"},
    };
    for (const Case& c : cases) {
        try {
            db::SqlText::parseSlots(QStringLiteral("probe"), QString::fromUtf8(c.declaration), text);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.component(), QStringLiteral("probe")) << c.what;
            EXPECT_TRUE(e.message().contains(QStringLiteral("probe"))) << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.slot))) << c.what << ": " << e.message().toStdString();
        }
    }
    // The same text with a fitting declaration loads; a line's text is matched exactly.
    const db::QuerySlots fit = db::SqlText::parseSlots(
        QStringLiteral("probe"), QStringLiteral("[filter]\nline=2\nplaceholder=-- filter \n[end]\nfromEnd=1\nplaceholder=-- end\n"),
        text);
    ASSERT_EQ(fit.size(), 2u);
    EXPECT_EQ(fit[0].index, 1);
    EXPECT_EQ(fit[1].index, 2);
}

TEST_F(QueryCache, ParametersAreBoundAnewOnEveryRun)
{
    db::Query q(*conn, QStringLiteral("probe"), {QStringLiteral("SELECT :[Value] + 1 AS v, :name AS n")});
    for (int i : {1, 10, -3}) {
        q.setParam(QStringLiteral("value"), i);
        q.setParam(QStringLiteral("NAME"), QStringLiteral("Имя %1").arg(i));
        db::Dataset& d = q.open();
        EXPECT_EQ(d.field(QStringLiteral("v")).asInt(), i + 1);
        EXPECT_EQ(d.field(QStringLiteral("n")).asString(), QStringLiteral("Имя %1").arg(i));
    }
    const int at = q.paramIndex(QStringLiteral(":[value]"));
    EXPECT_EQ(q.paramIndex(QStringLiteral("Value")), at); // one parameter, however named
    q.setParamAt(at, 41);
    EXPECT_EQ(q.open().field(QStringLiteral("v")).asInt(), 42);
    q.clearParams();
    EXPECT_THROW(q.open(), db::DbError); // no value for :Value any more
}

// A translation stands for its text only with the types it was made for: a parameter bound to
// a value of another type, or a table made again with another column type, has the text
// translated anew ('+' joins texts and adds numbers).
TEST_F(QueryCache, ATranslationIsMadeAnewWhenTheTypesItWasMadeForChange)
{
    db::Query q(*conn, QStringLiteral("probe"), {QStringLiteral("SELECT :p + '1' AS v")});
    q.setParam(QStringLiteral("p"), QStringLiteral("2"));
    EXPECT_EQ(q.open().field(QStringLiteral("v")).asString(), QStringLiteral("21"));
    q.setParam(QStringLiteral("p"), 2);
    EXPECT_EQ(q.open().field(QStringLiteral("v")).asInt(), 3);
    q.setParam(QStringLiteral("p"), QStringLiteral("2"));
    EXPECT_EQ(q.open().field(QStringLiteral("v")).asString(), QStringLiteral("21"));

    db::Query make(*conn, QStringLiteral("make"),
                   {QStringLiteral("CREATE TABLE #typed (x int)"), QStringLiteral("INSERT INTO #typed VALUES (7)")});
    make.exec();
    db::Query read(*conn, QStringLiteral("read"), {QStringLiteral("SELECT x + '1' AS v FROM #typed")});
    EXPECT_EQ(read.open().field(QStringLiteral("v")).asInt(), 8);
    db::Query again(*conn, QStringLiteral("again"),
                    {QStringLiteral("DROP TABLE #typed"), QStringLiteral("CREATE TABLE #typed (x varchar(5))"),
                     QStringLiteral("INSERT INTO #typed VALUES ('7')")});
    again.exec();
    EXPECT_EQ(read.open().field(QStringLiteral("v")).asString(), QStringLiteral("71")); // the same query object
}

// The names of a text's parameters, for a caller that binds a row's values by them.
TEST_F(QueryCache, ParameterNamesStandInTheirOrderOnceEach)
{
    const db::Query q(*conn, QStringLiteral("probe"),
                      {QStringLiteral("INSERT INTO t VALUES (:a, :[count], :A, ':x', :b) -- :c"),
                       QStringLiteral("/* :d */ SELECT :B, [:e]")});
    EXPECT_EQ(q.parameterNames(), (QStringList{"a", "count", "b"}));
}

TEST_F(QueryCache, ATableMadeAgainWithOtherColumnsIsReadWithItsNewColumns)
{
    db::Query make(*conn, QStringLiteral("make"),
                   {QStringLiteral("CREATE TABLE #probe (x int)"), QStringLiteral("INSERT INTO #probe VALUES (7)")});
    make.exec();
    db::Query read(*conn, QStringLiteral("read"), {QStringLiteral("SELECT * FROM #probe")});
    db::Dataset& first = read.open();
    ASSERT_EQ(first.fieldCount(), 1);
    EXPECT_EQ(first.fieldDef(0).type, db::FieldType::Int);
    EXPECT_EQ(first.field(QStringLiteral("x")).asInt(), 7);

    db::Query again(*conn, QStringLiteral("again"),
                    {QStringLiteral("DROP TABLE #probe"), QStringLiteral("CREATE TABLE #probe (y varchar(5), z decimal(18,2))"),
                     QStringLiteral("INSERT INTO #probe VALUES ('абв', 1.25)")});
    again.exec();
    db::Dataset& second = read.open(); // the same text, the same query object
    ASSERT_EQ(second.fieldCount(), 2);
    EXPECT_EQ(second.fieldDef(0).name, QStringLiteral("y"));
    EXPECT_EQ(second.fieldDef(0).type, db::FieldType::Text);
    EXPECT_EQ(second.fieldDef(0).size, 5);
    EXPECT_EQ(second.fieldDef(1).type, db::FieldType::Money);
    EXPECT_EQ(second.field(QStringLiteral("y")).asString(), QStringLiteral("абв"));
    EXPECT_EQ(second.field(QStringLiteral("z")).asMoney(), Money::fromScaled(12500));
}

TEST_F(QueryCache, AReopenedConnectionPreparesItsStatementsAgain)
{
    db::Query q(*conn, QStringLiteral("probe"), {QStringLiteral("SELECT count(*) AS n FROM sprTovar WHERE PNT > :p")});
    q.setParam(QStringLiteral("p"), 0);
    const qint64 n = q.open().field(QStringLiteral("n")).asInt();
    ASSERT_GT(n, 0);
    q.close();
    for (int round = 0; round < 3; ++round) {
        conn->close();
        conn->open();
        EXPECT_EQ(q.open().field(QStringLiteral("n")).asInt(), n) << round;
        EXPECT_EQ(q.exec(), -1) << round; // a select changes nothing, as before the reopening
    }
}

TEST_F(QueryCache, DefinedAndCalculatedFieldsApplyToTheKeptFieldList)
{
    db::Query q(*conn, QStringLiteral("probe"), {QStringLiteral("SELECT 1 AS a, '2.50' AS b")});
    EXPECT_EQ(q.open().fieldDef(1).type, db::FieldType::Unknown); // an expression: no declared type
    q.defineField(QStringLiteral("B"), db::FieldType::Money, 0, true);
    db::Dataset& d = q.open();
    EXPECT_EQ(d.fieldDef(1).type, db::FieldType::Money);
    EXPECT_TRUE(d.fieldDef(1).readOnly);
    EXPECT_EQ(d.field(QStringLiteral("b")).value().value<Money>(), Money::fromScaled(25000));
    q.addCalcField(QStringLiteral("twice"), db::FieldType::Money);
    q.setOnCalcFields([](db::Dataset& ds) {
        const Money b = ds.field(QStringLiteral("b")).asMoney();
        ds.field(QStringLiteral("twice")).setValue(QVariant::fromValue(b + b));
    });
    for (int run = 0; run < 2; ++run) {
        db::Dataset& c = q.open();
        ASSERT_EQ(c.fieldCount(), 3);
        EXPECT_TRUE(c.fieldDef(2).calculated);
        EXPECT_EQ(c.field(QStringLiteral("twice")).asMoney(), Money::fromScaled(50000));
    }
}

// ---- rows handed over one by one ----

// A text with a value of every kind, some of its fields defined with other types.
db::Query everyKindQuery(db::Connection& conn)
{
    db::Query q(conn, QStringLiteral("rows"),
                {QStringLiteral("SELECT 1 AS i, 2.5 AS f, 'текст' AS t, NULL AS n, '2026-11-05 10:20:30' AS d, 3 AS m,"
                                " 0 AS b, 40.36185 AS m2, 'abc' AS bad"),
                 QStringLiteral("UNION ALL SELECT 7, -0.5, '', 5, '2026-02-30 00:00:00', 2.00005, 1, 'abc', '12.5'"),
                 QStringLiteral("UNION ALL SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL")});
    q.defineField(QStringLiteral("d"), db::FieldType::DateTime);
    q.defineField(QStringLiteral("M"), db::FieldType::Money);
    q.defineField(QStringLiteral("b"), db::FieldType::Bool);
    q.defineField(QStringLiteral("m2"), db::FieldType::Money);
    q.defineField(QStringLiteral("n"), db::FieldType::Text);
    q.defineField(QStringLiteral("bad"), db::FieldType::Money);
    q.addCalcField(QStringLiteral("calc"), db::FieldType::Text);
    return q;
}

TEST_F(QueryCache, EachHandsOverTheRowsThatOpenLoads)
{
    db::Query q = everyKindQuery(*conn);
    const db::Dataset& loaded = q.open();
    std::vector<std::vector<QVariant>> want;
    for (int p = 0; p < loaded.rowCount(); ++p) {
        want.emplace_back();
        for (int c = 0; c < loaded.fieldCount() - 1; ++c)
            want.back().push_back(loaded.valueAt(p, c));
    }
    ASSERT_EQ(want.size(), 3u);
    // Columns read in order, backwards, and one of them twice: each one as open() holds it.
    for (bool backwards : {false, true}) {
        std::vector<std::vector<QVariant>> got;
        q.each([&](const db::RowView& row) {
            EXPECT_EQ(row.columnCount(), 9);
            EXPECT_EQ(row.fieldIndex(QStringLiteral("calc")), -1); // no cell for a calculated field
            EXPECT_EQ(row.fieldIndex(QStringLiteral("m")), 5);
            std::vector<QVariant> values(size_t(row.columnCount()));
            for (int k = 0; k < row.columnCount(); ++k) {
                const int c = backwards ? row.columnCount() - 1 - k : k;
                values[size_t(c)] = row.valueAt(c);
            }
            EXPECT_TRUE(same(row.valueAt(2), values[2]));
            got.push_back(values);
        });
        EXPECT_FALSE(q.isActive()); // no data set is loaded
        ASSERT_EQ(got.size(), want.size()) << backwards;
        for (size_t r = 0; r < want.size(); ++r)
            for (size_t c = 0; c < want[r].size(); ++c)
                EXPECT_TRUE(same(got[r][c], want[r][c]))
                    << backwards << " row " << r << " column " << c << ": " << show(got[r][c]) << " for " << show(want[r][c]);
    }
}

TEST_F(QueryCache, EachRefusesASecondResultSetAndLeavesTheConnectionReady)
{
    db::Query two(*conn, QStringLiteral("two"), {QStringLiteral("SELECT 1 AS a"), QStringLiteral("SELECT 2 AS b")});
    int rows = 0;
    EXPECT_THROW(two.each([&](const db::RowView&) { ++rows; }), db::DbError);
    EXPECT_EQ(rows, 1); // the first one's row, nothing of the second

    // A visitor that throws stops the run; the statement runs again from its start.
    db::Query q = everyKindQuery(*conn);
    EXPECT_THROW(q.each([](const db::RowView&) { throw std::runtime_error("stop"); }), std::runtime_error);
    rows = 0;
    q.each([&](const db::RowView& row) {
        if (rows++ == 0) {
            EXPECT_EQ(row.valueAt(0).toLongLong(), 1);
        }
    });
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(q.open().rowCount(), 3);
}

// ---- cells ----

std::vector<QVariant> sampleValues()
{
    QDateTime utc(QDate(2026, 11, 5), QTime(10, 20, 30), Qt::UTC);
    QDateTime offset(QDate(2026, 11, 5), QTime(10, 20, 30), Qt::OffsetFromUTC, 3 * 3600);
    return {
        QVariant(),
        QVariant(QMetaType::fromType<qlonglong>()), // a typed null
        QVariant(true),
        QVariant(false),
        QVariant(qlonglong(0)),
        QVariant(qlonglong(-5)),
        QVariant(std::numeric_limits<qlonglong>::max()),
        QVariant(std::numeric_limits<qlonglong>::min()),
        QVariant(int(7)),
        QVariant(1.5),
        QVariant(-0.0),
        QVariant(std::numeric_limits<double>::infinity()),
        QVariant::fromValue(Money::fromScaled(-123456789)),
        QVariant::fromValue(Money::fromScaled(std::numeric_limits<qint64>::min() + 1)),
        QVariant(QString()),
        QVariant(QStringLiteral("")),
        QVariant(QStringLiteral("Привет, мир")),
        QVariant(QString(70000, u'ж')), // longer than a block of texts
        QVariant(QStringLiteral("*")),
        QVariant(QDateTime(QDate(2026, 11, 5), QTime(10, 20, 30, 123))),
        QVariant(QDateTime(QDate(1753, 1, 1), QTime(0, 0))),
        QVariant(utc),
        QVariant(offset),
        QVariant(QDateTime()),
        QVariant(QDate(2026, 11, 5)),
        QVariant(QByteArray("\x00\x01zz", 4)),
    };
}

TEST(Cells, EveryValueReadsBackAsItWasStored)
{
    const std::vector<QVariant> values = sampleValues();
    db::CellTable t(int(values.size()));
    for (int r = 0; r < 600; ++r) { // more than one block of rows
        db::Cell* cells = t.appendRow();
        for (size_t c = 0; c < values.size(); ++c)
            t.set(cells[c], values[(c + size_t(r)) % values.size()]);
    }
    const db::CellTable copy = t;
    for (const db::CellTable* table : {static_cast<const db::CellTable*>(&t), &copy})
        for (size_t r = 0; r < table->rowCount(); r += 97)
            for (int c = 0; c < table->width(); ++c) {
                const QVariant& want = values[(size_t(c) + r) % values.size()];
                const QVariant got = table->value(r, c);
                EXPECT_TRUE(same(got, want)) << r << "," << c << ": " << show(got) << " for " << show(want);
            }
    // An overwritten cell holds the new value; its neighbours keep theirs.
    t.set(3, 4, QVariant(QStringLiteral("новый")));
    EXPECT_TRUE(same(t.value(3, 4), QVariant(QStringLiteral("новый"))));
    EXPECT_TRUE(same(t.value(3, 5), values[(5 + 3) % values.size()]));
    EXPECT_TRUE(same(copy.value(3, 4), values[(4 + 3) % values.size()])); // the copy is its own
}

TEST(Cells, ConvertingACellAgreesWithConvertingItsValue)
{
    std::vector<QVariant> raws = sampleValues();
    for (const char* text : {"2026-11-05 10:20:30", "2026-11-05 10:20", "2026-11-05", "2026-02-30 00:00:00",
                             "2026-11-05T10:20:30", " 2026-11-05 10:20:30", "2026-11-05 24:00:00", "0000-01-01 00:00:00",
                             "12.34565", "40.36185", " 7 ", "1e3", "abc", "true", "False", "0", "-0", "99999999999999999999",
                             "922337203685477.5808", "5.00"})
        raws.emplace_back(QString::fromLatin1(text));
    for (double d : {40.36185, 0.5, -2.00005, 1e300, 9.2233720368547758e18, std::nan(""), 3.0, -0.0})
        raws.emplace_back(d);
    for (qlonglong i : {qlonglong(1), qlonglong(-1), qlonglong(922337203685477), qlonglong(922337203685478),
                        std::numeric_limits<qlonglong>::min()})
        raws.emplace_back(i);
    const db::FieldType types[] = {db::FieldType::Unknown, db::FieldType::Bool, db::FieldType::Int,
                                   db::FieldType::Float, db::FieldType::Money, db::FieldType::Text,
                                   db::FieldType::DateTime};
    for (const QVariant& raw : raws)
        for (db::FieldType type : types) {
            db::CellTable t(1);
            db::Cell& cell = t.appendRow()[0];
            t.set(cell, raw);
            db::convertCell(t, cell, type);
            const QVariant want = db::convertToFieldType(raw, type);
            const QVariant got = t.value(cell);
            EXPECT_TRUE(same(got, want)) << show(raw) << " as type " << int(type) << ": " << show(got) << " for "
                                         << show(want);
        }
}

TEST(Cells, ADatasetKeepsTheStoredTypesOfItsRows)
{
    // Loaded as rows of QVariants (the in-memory tables do so), edited, sorted: values come
    // back with the types they were given.
    db::Dataset ds;
    std::vector<db::Dataset::Row> rows;
    const std::vector<QVariant> values = sampleValues();
    for (const QVariant& v : values)
        rows.push_back({v});
    ds.load({{QStringLiteral("v"), db::FieldType::Unknown}}, std::move(rows));
    ASSERT_EQ(ds.rowCount(), int(values.size()));
    for (int p = 0; p < ds.rowCount(); ++p)
        EXPECT_TRUE(same(ds.valueAt(p, 0), values[size_t(p)])) << p << ": " << show(ds.valueAt(p, 0));
    ds.setValueAt(2, 0, QVariant(int(3)));
    EXPECT_TRUE(same(ds.valueAt(2, 0), QVariant(qlonglong(3)))); // as convertToFieldType widens it
}

// A value bound from a cell (the copy of a list into its temporary table) is stored as the
// QVariant of the same value converted to the column's type is stored: the same storage
// class and the same value, for every kind of cell and every field type.
TEST_F(QueryCache, ValuesBoundFromCellsAreStoredAsTheirQVariantsAre)
{
    struct Column {
        db::FieldType type;
        const char* name;
    };
    const Column columns[] = {{db::FieldType::Unknown, "vText"}, {db::FieldType::Bool, "vBit"},
                              {db::FieldType::Int, "vInt"},      {db::FieldType::Float, "vFloat"},
                              {db::FieldType::Money, "vMoney"},  {db::FieldType::Text, "vText"},
                              {db::FieldType::DateTime, "vDate"}};
    // What SQLite stored (its storage class and literal) is read on the file beside the
    // connection: the translator takes no SQLite-only function.
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open_v2(demo->mainFile.toUtf8().constData(), &file, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closeFile(file, sqlite3_close);
    const auto stored = [&](const QString& sql) {
        std::vector<QStringList> rows;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(file, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            rows.push_back(row);
        }
        sqlite3_finalize(st);
        return rows;
    };
    db::Query make(*conn, QStringLiteral("make"),
                   {QStringLiteral("CREATE TABLE bound (k int, via int, vBit bit, vInt int, vFloat float,"
                                   " vMoney decimal(18,2), vText varchar(100), vDate datetime)")});
    make.exec();
    std::vector<QVariant> raws = sampleValues();
    for (const char* text : {"2026-11-05 10:20:30", "12.34565", " 7 ", "abc", "true", "5.00"})
        raws.emplace_back(QString::fromLatin1(text));
    raws.emplace_back(QDate(999, 3, 4));
    raws.emplace_back(QDate());
    raws.emplace_back(40.36185);
    raws.emplace_back(qlonglong(922337203685478)); // too large an amount
    int k = 0;
    for (const Column& column : columns) {
        db::Query insert(*conn, QStringLiteral("insert"),
                         {QStringLiteral("INSERT INTO bound (k, via, %1) VALUES (:k, :via, :v)").arg(QLatin1String(column.name))});
        for (const QVariant& raw : raws) {
            ++k;
            // Through the QVariant of the converted value.
            insert.setParam(QStringLiteral("k"), k);
            insert.setParam(QStringLiteral("via"), 0);
            insert.setParam(QStringLiteral("v"), db::convertToFieldType(raw, column.type));
            bool refused = false;
            try {
                insert.exec();
            } catch (const db::DbError&) {
                refused = true; // too long a text for the column: refused the same way below
            }
            // From the cell, without one.
            db::CellTable t(1);
            db::Cell& cell = t.appendRow()[0];
            t.set(cell, raw);
            std::vector<QByteArray> spill;
            std::vector<db::BindValue> values(3);
            values[size_t(insert.paramIndex(QStringLiteral("k")))].kind = db::BindValue::Kind::Int;
            values[size_t(insert.paramIndex(QStringLiteral("k")))].i = k;
            values[size_t(insert.paramIndex(QStringLiteral("via")))].kind = db::BindValue::Kind::Int;
            values[size_t(insert.paramIndex(QStringLiteral("via")))].i = 1;
            values[size_t(insert.paramIndex(QStringLiteral("v")))] = db::bindValueOf(t, cell, column.type, spill);
            if (refused) {
                EXPECT_THROW(insert.execValues(values), db::DbError) << show(raw) << " into " << column.name;
                continue;
            }
            EXPECT_EQ(insert.execValues(values), 1);
            const std::vector<QStringList> rows =
                stored(QStringLiteral("SELECT typeof(%1), quote(%1) FROM bound WHERE k = %2 ORDER BY via")
                           .arg(QLatin1String(column.name))
                           .arg(k));
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(rows[1], rows[0]) << show(raw) << " into " << column.name << " as type " << int(column.type);
        }
    }
    // Some of them pinned: an amount is stored as a number, a bit as 0 or 1, a date-time as its
    // text.
    const auto storedAs = [&](db::FieldType type, const char* column, const QVariant& raw) {
        db::Query insert(*conn, QStringLiteral("insert"),
                         {QStringLiteral("INSERT INTO bound (k, via, %1) VALUES (:k, 2, :v)").arg(QLatin1String(column))});
        insert.setParam(QStringLiteral("k"), ++k);
        insert.setParam(QStringLiteral("v"), QVariant());
        db::CellTable t(1);
        db::Cell& cell = t.appendRow()[0];
        t.set(cell, raw);
        std::vector<QByteArray> spill;
        std::vector<db::BindValue> values(2);
        values[size_t(insert.paramIndex(QStringLiteral("k")))].kind = db::BindValue::Kind::Int;
        values[size_t(insert.paramIndex(QStringLiteral("k")))].i = k;
        values[size_t(insert.paramIndex(QStringLiteral("v")))] = db::bindValueOf(t, cell, type, spill);
        insert.execValues(values);
        const std::vector<QStringList> rows =
            stored(QStringLiteral("SELECT quote(%1) FROM bound WHERE k = %2").arg(QLatin1String(column)).arg(k));
        return rows.empty() ? QString() : rows[0].value(0);
    };
    EXPECT_EQ(storedAs(db::FieldType::Money, "vMoney", QVariant::fromValue(Money::fromScaled(125000))), QStringLiteral("12.5"));
    EXPECT_EQ(storedAs(db::FieldType::Money, "vMoney", QVariant(1.25)), QStringLiteral("1.25"));
    EXPECT_EQ(storedAs(db::FieldType::Bool, "vBit", QVariant(true)), QStringLiteral("1"));
    EXPECT_EQ(storedAs(db::FieldType::DateTime, "vDate", QVariant(QDateTime(QDate(2026, 11, 5), QTime(0, 0)))),
              QStringLiteral("'2026-11-05 00:00:00'"));
    EXPECT_EQ(storedAs(db::FieldType::Text, "vText", QVariant(QStringLiteral("Привет"))), QStringLiteral("'Привет'"));
    EXPECT_EQ(storedAs(db::FieldType::Text, "vText", QVariant()), QStringLiteral("NULL"));
}

} // namespace
