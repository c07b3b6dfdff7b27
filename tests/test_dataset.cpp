// Dataset: cursor, calculated fields, locate, bookmarks, filter, sort, edits, typed values,
// and the grid model over it.

#include "Dataset.h"
#include "DatasetModel.h"
#include "DbError.h"
#include "Money.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <functional>

using db::Dataset;
using db::FieldDef;
using db::FieldType;
using db::SortKey;

namespace {

// Builds a Money value from its scaled integer. The tests treat four decimal places as the scale,
// so money(25000) stands for 2.5, money(-5000) for -0.5 and money(100000) for 10.
QVariant money(qint64 scaled) { return QVariant::fromValue(Money::fromScaled(scaled)); }
// Builds a QDateTime that the conversion test expects to have the local time spec. It is returned
// as a QVariant so it can sit directly in row and case tables.
QVariant dt(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms));
}

// Id, Name, Amount (Money), Day (DateTime), Flag (Bool)
std::vector<FieldDef> fields()
{
    // Column positions matter elsewhere. The filters read rowValue(row, 0) for Id, 2 for Amount
    // and 4 for Flag. Calculated fields added at load land at indices 5 and 6, after these five.
    return {{QStringLiteral("Id"), FieldType::Int},
            {QStringLiteral("Name"), FieldType::Text, 50},
            {QStringLiteral("Amount"), FieldType::Money},
            {QStringLiteral("Day"), FieldType::DateTime},
            {QStringLiteral("Flag"), FieldType::Bool}};
}

// Row index i carries Id i+1, so Id minus one is the row id. The rows are built to cover several
// cases: two names that differ only in case (2 and 4), an ё name, a null Amount (3), a null Day
// (4), and equal amounts of 2.5 on 2 and 5. Rows 2 and 5 share a day and differ by 10:30.
std::vector<Dataset::Row> sampleRows()
{
    return {
        {qlonglong(1), QStringLiteral("Иванов"), money(100000), dt(2024, 3, 1), true},
        {qlonglong(2), QStringLiteral("ПЕТРОВ"), money(25000), dt(2024, 1, 15), false},
        {qlonglong(3), QStringLiteral("ёлкин"), QVariant(), dt(2024, 2, 10), false},
        {qlonglong(4), QStringLiteral("петров"), money(-5000), QVariant(), true},
        {qlonglong(5), QStringLiteral("Абрамов"), money(25000), dt(2024, 1, 15, 10, 30), false},
    };
}

// Has no calculated fields, sort or filter, so the view order is the load order 1..5 until a test
// sets one.
Dataset sample()
{
    Dataset ds;
    ds.load(fields(), sampleRows());
    return ds;
}

// Ids of the visible rows in view order, read through the cursor.
std::vector<qlonglong> ids(Dataset& ds)
{
    // Relies on next() at the last row setting eof without moving. A three-row set goes first→0,
    // next→1, next→2, next→eof and the loop ends. An empty set is eof at once. The cursor is left
    // on the last visible row.
    std::vector<qlonglong> out;
    for (ds.first(); !ds.eof(); ds.next())
        out.push_back(ds.field(QStringLiteral("Id")).asInt());
    return out;
}

using Ids = std::vector<qlonglong>;

} // namespace

// ---------- cursor ----------

TEST(DatasetCursor, EmptySetHasEofAndBof)
{
    Dataset ds;
    ds.load(fields(), {});
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.bof());
    // With no rows the cursor position is -1, not 0.
    EXPECT_EQ(ds.recNo(), -1);
    // Moving an empty set must neither throw nor change its state, which the checks after these
    // calls confirm.
    ds.next();
    ds.prior();
    ds.last();
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), -1);
    // Reading a field with no current row yields a null value rather than an error. Writing one
    // throws, as the last check of this test shows.
    EXPECT_TRUE(ds.field(QStringLiteral("Name")).isNull());
    EXPECT_EQ(ds.field(QStringLiteral("Name")).asString(), QString());
    EXPECT_EQ(ds.bookmark(), -1);
    // No position exists, so moveTo reports failure instead of clamping.
    EXPECT_FALSE(ds.moveTo(0));
    EXPECT_THROW(ds.field(QStringLiteral("Name")).setValue(QStringLiteral("x")), db::DbError);
}

TEST(DatasetCursor, MovesLikeATDataSet)
{
    Dataset ds;
    ds.load(fields(), {{qlonglong(1)}, {qlonglong(2)}, {qlonglong(3)}});
    struct Step {
        const char* move;
        int recNo;
        bool bof;
        bool eof;
    };
    // Each step is applied in order to one cursor, so every expected state depends on the steps
    // before it. first() sets bof, last() sets eof, and moveTo clears both even on row 0.
    const Step steps[] = {
        {"open", 0, true, false},
        {"next", 1, false, false},
        {"next", 2, false, false},
        {"next", 2, false, true},   // past the last row: eof, stays on it
        {"next", 2, false, true},
        {"prior", 1, false, false},
        {"first", 0, true, false},
        {"prior", 0, true, false},  // before the first row: bof, stays on it
        {"last", 2, false, true},   // Last sets eof
        {"prior", 1, false, false},
        {"move0", 0, false, false}, // moveTo clears both
    };
    // The step name picks the move. "open" calls nothing and checks the state load() leaves.
    for (const Step& s : steps) {
        const QString m = QLatin1String(s.move);
        if (m == u"next") ds.next();
        else if (m == u"prior") ds.prior();
        else if (m == u"first") ds.first();
        else if (m == u"last") ds.last();
        else if (m == u"move0") ds.moveTo(0);
        EXPECT_EQ(ds.recNo(), s.recNo) << s.move;
        EXPECT_EQ(ds.bof(), s.bof) << s.move;
        EXPECT_EQ(ds.eof(), s.eof) << s.move;
    }
    // Position 3 is past the three rows. The move fails and the cursor stays on row 0, where the
    // last step put it.
    EXPECT_FALSE(ds.moveTo(3));
    EXPECT_EQ(ds.recNo(), 0);
}

TEST(DatasetCursor, SingleRowIsBothFirstAndLast)
{
    Dataset ds;
    ds.load(fields(), {{qlonglong(7)}});
    // After load a single row is bof but not eof. eof only comes with a move past it.
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    ds.next();
    EXPECT_TRUE(ds.eof());
    // At eof the cursor still stands on the row, so its fields remain readable.
    EXPECT_EQ(ds.field(QStringLiteral("Id")).asInt(), 7);
    EXPECT_EQ(ids(ds), Ids({7}));
}

TEST(DatasetLoad, ShortRowsArePaddedWideRowsRefused)
{
    Dataset ds;
    // Only two values for five fields: the missing trailing ones read as null.
    ds.load(fields(), {{qlonglong(1), QStringLiteral("a")}});
    EXPECT_EQ(ds.field(QStringLiteral("Id")).asInt(), 1);
    EXPECT_TRUE(ds.field(QStringLiteral("Flag")).isNull());
    // Six values for five fields.
    std::vector<Dataset::Row> wide = {{qlonglong(1), QVariant(), QVariant(), QVariant(), QVariant(), qlonglong(9)}};
    EXPECT_THROW(ds.load(fields(), wide), db::DbError);
    // The failed load leaves no rows behind, including those of the earlier successful load.
    EXPECT_TRUE(ds.isEmpty());
}

TEST(DatasetLoad, FieldNamesAreCaseInsensitive)
{
    Dataset ds = sample();
    // Lookup ignores case. An unknown name gives -1 from fieldIndex but throws from field(), and
    // value() resolves names the same case-insensitive way.
    EXPECT_EQ(ds.fieldIndex(QStringLiteral("NAME")), 1);
    EXPECT_EQ(ds.fieldIndex(QStringLiteral("amount")), 2);
    EXPECT_EQ(ds.fieldIndex(QStringLiteral("Nope")), -1);
    EXPECT_THROW(ds.field(QStringLiteral("Nope")), db::DbError);
    EXPECT_EQ(ds.value(QStringLiteral("iD")).toLongLong(), 1);
}

// ---------- calculated fields ----------

TEST(DatasetCalc, FilledPerRowInLoadOrderBeforeTheNextRowLoads)
{
    // Records what the handler sees at each call, to prove it runs once per row, in load order,
    // right after that row is added.
    struct Seen {
        qlonglong id;
        int loadedSoFar;
        Dataset::Bookmark bookmark;
    };
    std::vector<Seen> seen;
    Dataset ds;
    const std::vector<FieldDef> calc = {{QStringLiteral("Double"), FieldType::Money},
                                        {QStringLiteral("Label"), FieldType::Text}};
    // Descending false means ascending by Name. The sort takes effect only after the calculated
    // fields are filled.
    ds.setSort({{QStringLiteral("Name"), false}}); // a sort set before load must not change the calc order
    // The handler writes the calculated fields through the cursor. Its fourth argument is called
    // once per row with the dataset positioned on that row.
    ds.load(fields(), sampleRows(), calc, [&](Dataset& d) {
        seen.push_back({d.field(QStringLiteral("Id")).asInt(), d.totalRowCount(), d.bookmark()});
        const Money a = d.field(QStringLiteral("Amount")).asMoney();
        d.field(QStringLiteral("Double")).setValue(QVariant::fromValue(a + a));
        d.field(QStringLiteral("Label")).setValue(d.field(QStringLiteral("Name")).asString() + u'#'
                                                  + QString::number(d.field(QStringLiteral("Id")).asInt()));
    });
    // For the i-th call, the Id is i+1, the row count so far is i+1 (the row is already counted)
    // and the bookmark is i. So bookmarks equal the load index.
    ASSERT_EQ(seen.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(seen[size_t(i)].id, i + 1);
        EXPECT_EQ(seen[size_t(i)].loadedSoFar, i + 1);
        EXPECT_EQ(seen[size_t(i)].bookmark, i);
    }
    // The five loaded fields plus the two calculated ones. The calculated flag starts at index 5.
    ASSERT_EQ(ds.fieldCount(), 7);
    EXPECT_FALSE(ds.fieldDef(4).calculated);
    EXPECT_TRUE(ds.fieldDef(5).calculated);
    EXPECT_EQ(ds.fieldDef(5).name, QStringLiteral("Double"));
    EXPECT_TRUE(ds.fieldDef(6).calculated);

    // Sorted by name after load: Абрамов, ёлкин, Иванов, ПЕТРОВ, петров (see the sort tests).
    const struct { qlonglong id; qint64 doubled; const char* label; } expect[] = {
        {5, 50000, "Абрамов#5"}, {3, 0, "ёлкин#3"} /* null amount read as 0 */, {1, 200000, "Иванов#1"},
        {2, 50000, "ПЕТРОВ#2"}, {4, -10000, "петров#4"}};
    // Walks the sorted view (5, 3, 1, 2, 4). This checks that each calculated value stayed with
    // its own row through the sort.
    ds.first();
    for (const auto& e : expect) {
        ASSERT_FALSE(ds.eof());
        EXPECT_EQ(ds.field(QStringLiteral("Id")).asInt(), e.id);
        EXPECT_EQ(ds.field(QStringLiteral("Double")).asMoney().scaled(), e.doubled);
        EXPECT_EQ(ds.field(QStringLiteral("Label")).asString(), QString::fromUtf8(e.label));
        ds.next();
    }
}

TEST(DatasetCalc, AThrowingHandlerLeavesTheDatasetEmpty)
{
    Dataset ds;
    int calls = 0;
    // The handler throws on its second call, after the first row was already loaded and filled.
    EXPECT_THROW(ds.load(fields(), sampleRows(), {{QStringLiteral("C"), FieldType::Int}},
                         [&](Dataset&) {
                             if (++calls == 2)
                                 throw db::DbError(QStringLiteral("calc failed"));
                         }),
                 db::DbError);
    // Rows added before the throw are dropped too, so a failed load never leaves a partial set.
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(ds.totalRowCount(), 0);
}

// ---------- locate ----------

TEST(DatasetLocate, Cases)
{
    Dataset ds = sample();
    struct Case {
        QStringList fields;
        QVariantList values;
        bool ci;
        bool found;
        qlonglong id; // where the cursor is afterwards
    };
    // The cases run in order on one cursor. A failed locate leaves the cursor where the previous
    // case put it, so ЕЛКИН and иванов both end on Id 3. In the two-field case, "-0.5" is
    // converted to Money and matches only Id 4. The last case fails because Id 4 has Flag true,
    // and the cursor stays on Id 1.
    const Case cases[] = {
        {{"Name"}, {QStringLiteral("петров")}, true, true, 2},     // first match in view order
        {{"Name"}, {QStringLiteral("петров")}, false, true, 4},    // exact case
        {{"Name"}, {QStringLiteral("ЁЛКИН")}, true, true, 3},      // Ё folds to ё
        {{"Name"}, {QStringLiteral("ЕЛКИН")}, true, false, 3},     // Е is not Ё: stays put
        {{"Name"}, {QStringLiteral("иванов")}, false, false, 3},
        {{"name", "AMOUNT"}, {QStringLiteral("ПЕТРОВ"), QStringLiteral("-0.5")}, true, true, 4},
        {{"Amount"}, {QVariant::fromValue(Money::fromScaled(25000))}, false, true, 2},
        {{"Amount"}, {2.5}, false, true, 2},                       // double 2.5 == Money 2.5000
        {{"Amount"}, {QVariant()}, false, true, 3},                // null matches null
        {{"Id"}, {5}, false, true, 5},                             // int against a qlonglong field
        {{"Id"}, {QStringLiteral("1")}, false, true, 1},           // text converted to the field type
        {{"Day"}, {QDate(2024, 1, 15)}, false, true, 2},           // midnight; row 5 has 10:30
        {{"Day"}, {dt(2024, 1, 15, 10, 30)}, false, true, 5},
        {{"Flag"}, {1}, false, true, 1},
        {{"Id", "Flag"}, {4, false}, false, false, 1},
    };
    for (const Case& c : cases) {
        const bool found = ds.locate(c.fields, c.values, c.ci);
        EXPECT_EQ(found, c.found) << c.fields.join(u',').toStdString() << " " << c.values.first().toString().toStdString();
        EXPECT_EQ(ds.field(QStringLiteral("Id")).asInt(), c.id) << c.fields.join(u',').toStdString();
        // A locate never leaves the cursor at eof, whether it finds a row or not.
        EXPECT_FALSE(ds.eof());
    }
    // Naming an unknown field throws, and so does a value list whose length differs from the field
    // list.
    EXPECT_THROW(ds.locate({QStringLiteral("Nope")}, {1}), db::DbError);
    EXPECT_THROW(ds.locate({QStringLiteral("Id"), QStringLiteral("Name")}, {1}), db::DbError);
}

TEST(DatasetLocate, SearchesOnlyVisibleRowsInViewOrder)
{
    Dataset ds = sample();
    // The Id descending view is 5, 4, 3, 2, 1. The case-insensitive search for ПЕТРОВ therefore
    // meets Id 4 before Id 2.
    ds.setSort({{QStringLiteral("Id"), true}});
    ASSERT_TRUE(ds.locate({QStringLiteral("Name")}, {QStringLiteral("ПЕТРОВ")}, true));
    EXPECT_EQ(ds.field(QStringLiteral("Id")).asInt(), 4); // first in descending order
    // The filter hides Id 1 (Иванов), so locate cannot find it even though the row is still
    // loaded.
    ds.setFilter([](const Dataset& d, int row) { return d.rowValue(row, 0).toLongLong() != 1; });
    EXPECT_FALSE(ds.locate({QStringLiteral("Name")}, {QStringLiteral("Иванов")}));
}

TEST(DatasetLocate, ARowIsFoundAgainByItsValuesAfterARead)
{
    // Year, Number: the row's key; Note: a text the re-read may change.
    const std::vector<FieldDef> keyed = {{QStringLiteral("Year"), FieldType::Int},
                                         {QStringLiteral("Number"), FieldType::Int},
                                         {QStringLiteral("Note"), FieldType::Text, 20}};
    using Rows = std::vector<Dataset::Row>;
    // The rows give Year, Number as the key and Note as a changing text. Equal keys can repeat, to
    // test which duplicate is found.
    const auto row = [](int year, int number, const char* note) {
        return Dataset::Row{qlonglong(year), qlonglong(number), QString::fromUtf8(note)};
    };
    struct Case {
        const char* what;
        Rows before;
        bool sortByNote;
        int current;                 // position before the read; -1: empty list
        Rows after;
        bool found;
        int position;                // afterwards; -1: no row
    };
    // Case 1: sorted by Note, (2026,7) moves from position 1 to 2 when в becomes я, and the year
    // keeps (2025,7) from matching. Case 2: the second of two equal rows stays the second, at
    // position 2. Case 3: with only one equal row left, that row is found at 0. Cases 4 and 5: a
    // vanished row lands on the nearest row, or on the row now at its place. Cases 6 and 7: an
    // empty list before gives row 0 unfound, and an empty list after gives -1.
    const Case cases[] = {
        {"the row moved by the sort on the edited text; another year shares its number",
         {row(2025, 7, "б"), row(2026, 7, "в"), row(2026, 8, "г")}, true, 1,
         {row(2025, 7, "б"), row(2026, 7, "я"), row(2026, 8, "г")}, true, 2},
        {"the second of two equal rows stays the second",
         {row(2026, 9, "а"), row(2026, 9, "а"), row(2026, 10, "в")}, false, 1,
         {row(2026, 10, "в"), row(2026, 9, "а"), row(2026, 9, "а")}, true, 2},
        {"fewer equal rows: the last of them",
         {row(2026, 9, "а"), row(2026, 9, "а"), row(2026, 10, "в")}, false, 1,
         {row(2026, 9, "а"), row(2026, 10, "в")}, true, 0},
        {"gone from the end: the nearest row",
         {row(2026, 1, "а"), row(2026, 2, "б"), row(2026, 3, "в")}, false, 2,
         {row(2026, 1, "а"), row(2026, 2, "б")}, false, 1},
        {"gone from the middle: the row now at its place",
         {row(2026, 1, "а"), row(2026, 2, "б"), row(2026, 3, "в")}, false, 1,
         {row(2026, 1, "а"), row(2026, 3, "в")}, false, 1},
        {"an empty list before: the first row", {}, false, -1,
         {row(2026, 2, "б"), row(2026, 1, "а")}, false, 0},
        {"an empty list after: no row", {row(2026, 1, "а")}, false, 0, {}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dataset ds;
        if (c.sortByNote)
            ds.setSort({{QStringLiteral("Note")}});
        ds.load(keyed, c.before);
        if (c.current >= 0) {
            ASSERT_TRUE(ds.moveTo(c.current));
        }
        // Taken on the list before the reload, including when that list is empty (case 6). Only a
        // dataset never loaded throws.
        const db::RowIdentity id = ds.identity({QStringLiteral("Year"), QStringLiteral("Number")});
        // The current position is a view position. rowIdAt maps it to the load index, so the
        // expected key is read from c.before even when the view is sorted.
        const Dataset::Row was = c.current >= 0 ? c.before[size_t(ds.rowIdAt(c.current))] : Dataset::Row{};
        // The reload keeps the sort set before the first load. That sort is how case 1 moves the
        // row.
        ds.load(keyed, c.after);
        EXPECT_EQ(ds.locateIdentity(id), c.found);
        EXPECT_EQ(ds.recNo(), c.position);
        if (c.found) {
            // When the row is found, the cursor's key must be the one captured before the reload.
            EXPECT_EQ(ds.field(QStringLiteral("Year")).asInt(), was[0].toLongLong());
            EXPECT_EQ(ds.field(QStringLiteral("Number")).asInt(), was[1].toLongLong());
        }
    }
    Dataset closed;
    // Unlike the empty list of case 6, a dataset that never loaded has nothing to take an identity
    // of.
    EXPECT_THROW(closed.identity({QStringLiteral("Year")}), db::DbError);
}

TEST(DatasetLoad, EveryLoadAndClearHasAnIdOfItsOwn)
{
    Dataset a = sample();
    Dataset b = sample();
    const quint64 first = a.loadId();
    // Two datasets loaded with the same rows still get different load ids.
    EXPECT_NE(first, b.loadId());
    a.setSort({{QStringLiteral("Name")}});
    a.moveTo(3);
    // Sorting and moving keep the same rows, so the id is unchanged. Each load and each clear
    // gives a new id.
    EXPECT_EQ(a.loadId(), first);   // sorting and moving keep the rows
    a.load(fields(), sampleRows());
    EXPECT_NE(a.loadId(), first);
    const quint64 second = a.loadId();
    a.clear();
    EXPECT_NE(a.loadId(), second);
}

// ---------- bookmarks, filter, sort ----------

TEST(DatasetBookmark, SurvivesSortAndFailsWhenFilteredOut)
{
    Dataset ds = sample();
    ASSERT_TRUE(ds.locate({QStringLiteral("Id")}, {3}));
    // The bookmark is Id 3's load index (2). It does not depend on the cursor's view position.
    const Dataset::Bookmark b = ds.bookmark();
    ds.first();
    ds.setSort({{QStringLiteral("Amount"), true}});
    ASSERT_TRUE(ds.gotoBookmark(b));
    EXPECT_EQ(ds.field(QStringLiteral("Id")).asInt(), 3);
    // Amount descending gives 1, 2, 5, 4, then 3. A null sorts first ascending and so last
    // descending, which puts Id 3 at position 4.
    EXPECT_EQ(ds.recNo(), 4); // null amount: last when descending

    // Hides the row with the null amount, which is the bookmarked Id 3.
    ds.setFilter([](const Dataset& d, int row) { return !d.rowValue(row, 2).isNull(); });
    const qlonglong before = ds.field(QStringLiteral("Id")).asInt();
    // A bookmark to a hidden row fails and leaves the cursor on the row it was on.
    EXPECT_FALSE(ds.gotoBookmark(b));
    EXPECT_EQ(ds.field(QStringLiteral("Id")).asInt(), before); // stays put
    // Bookmarks outside the load indices 0..4 fail the same way.
    EXPECT_FALSE(ds.gotoBookmark(99));
    EXPECT_FALSE(ds.gotoBookmark(-1));

    ds.clearFilter();
    // Once the filter is cleared the same bookmark reaches Id 3 again.
    ASSERT_TRUE(ds.gotoBookmark(b));
    EXPECT_EQ(ds.field(QStringLiteral("Name")).asString(), QStringLiteral("ёлкин"));
}

TEST(DatasetFilter, CursorGoesToTheFirstVisibleRow)
{
    Dataset ds = sample();
    // The cursor is on the last row before the filter. Setting a filter moves it to the first
    // visible row with bof set, rather than keeping its row.
    ds.last();
    ds.setFilter([](const Dataset& d, int row) { return d.rowValue(row, 4).toBool(); });
    // rowCount counts visible rows and totalRowCount counts loaded ones: Ids 1 and 4 of 5.
    EXPECT_EQ(ds.rowCount(), 2);
    EXPECT_EQ(ds.totalRowCount(), 5);
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ids(ds), Ids({1, 4}));

    // When a filter hides every row, the set behaves like an empty one.
    ds.setFilter([](const Dataset&, int) { return false; });
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.eof() && ds.bof());
    EXPECT_EQ(ds.recNo(), -1);

    // A throwing filter leaves the previous one in force.
    ds.setFilter([](const Dataset& d, int row) { return d.rowValue(row, 0).toLongLong() > 3; });
    // The filter is evaluated when it is set. If it throws, the previous filter keeps its effect.
    EXPECT_THROW(ds.setFilter([](const Dataset&, int) -> bool { throw db::DbError(QStringLiteral("bad")); }),
                 db::DbError);
    EXPECT_EQ(ids(ds), Ids({4, 5}));
}

TEST(DatasetFilter, FilterAndSortTogetherAndAcrossReload)
{
    Dataset ds = sample();
    ds.setFilter([](const Dataset& d, int row) { return d.rowValue(row, 0).toLongLong() != 3; });
    // The view is Amount ascending, with ties broken by Name descending.
    ds.setSort({{QStringLiteral("Amount"), false}, {QStringLiteral("Name"), true}});
    // amounts: 4:-0.5, 2:2.5 ПЕТРОВ, 5:2.5 Абрамов (names descending), 1:10
    EXPECT_EQ(ids(ds), Ids({4, 2, 5, 1}));
    ds.clearFilter();
    // Dropping the filter brings back Id 3. Its null amount sorts first ascending.
    EXPECT_EQ(ids(ds), Ids({3, 4, 2, 5, 1}));

    ds.setFilter([](const Dataset& d, int row) { return d.rowValue(row, 0).toLongLong() != 3; });
    ds.last();
    // Reloading keeps the filter and the sort. The cursor restarts at the first visible row
    // instead of keeping the last position.
    ds.load(fields(), sampleRows()); // filter and sort stay set
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ids(ds), Ids({4, 2, 5, 1}));
}

TEST(DatasetSort, StableMultiKeyNullFirstTyped)
{
    struct Case {
        std::vector<SortKey> keys;
        Ids expected;
    };
    // Null is lowest, and equal keys keep load order. Name descending is the exact reverse of
    // ascending, so петров comes before ПЕТРОВ. For Day, the null of Id 4 comes first, and 2 sorts
    // before 5 by its earlier time. Flag descending then Id descending gives true rows 4, 1, then
    // false rows 5, 3, 2. Flag ascending with Amount descending gives 2, 5, 3, then 1, 4.
    const Case cases[] = {
        {{}, {1, 2, 3, 4, 5}},
        // Cyrillic order, case-insensitive, then upper before lower: Абрамов, ёлкин, Иванов, ПЕТРОВ, петров
        {{{"Name", false}}, {5, 3, 1, 2, 4}},
        {{{"Name", true}}, {4, 2, 1, 3, 5}},
        // null first ascending; equal amounts keep load order (2 before 5)
        {{{"Amount", false}}, {3, 4, 2, 5, 1}},
        {{{"Amount", true}}, {1, 2, 5, 4, 3}},
        {{{"Day", false}}, {4, 2, 5, 3, 1}},
        {{{"Flag", true}, {"Id", true}}, {4, 1, 5, 3, 2}},
        {{{"Flag", false}, {"Amount", true}}, {2, 5, 3, 1, 4}},
    };
    for (const Case& c : cases) {
        Dataset ds = sample();
        ds.setSort(c.keys);
        EXPECT_EQ(ids(ds), c.expected) << (c.keys.empty() ? "load order" : c.keys[0].field.toStdString());
    }
    Dataset ds = sample();
    // An unknown sort field throws when the sort is set, not later when rows are read.
    EXPECT_THROW(ds.setSort({{QStringLiteral("Nope"), false}}), db::DbError);
}

TEST(DatasetSort, CursorStaysOnItsRow)
{
    Dataset ds = sample();
    ASSERT_TRUE(ds.locate({QStringLiteral("Id")}, {2}));
    // Name ascending is 5, 3, 1, 2, 4, so Id 2 is kept under the cursor and now sits at position
    // 3.
    ds.setSort({{QStringLiteral("Name"), false}});
    EXPECT_EQ(ds.field(QStringLiteral("Id")).asInt(), 2);
    EXPECT_EQ(ds.recNo(), 3);
    // An empty key list returns to load order, where Id 2 is at position 1.
    ds.setSort({});
    EXPECT_EQ(ds.field(QStringLiteral("Id")).asInt(), 2);
    EXPECT_EQ(ds.recNo(), 1);
}

TEST(DatasetSort, CompareValuesTable)
{
    struct Case {
        QVariant a, b;
        int sign;
    };
    // Numbers compare by value across int, double and Money, so money(25000) equals 2.5. INT64_MAX
    // and INT64_MAX-1 map to the same double, so these must be compared exactly for the sign to be
    // 1. A date equals the midnight of the same day. Numbers come before texts, and texts compare
    // as text, so "10" precedes "9".
    const Case cases[] = {
        {QVariant(), QVariant(), 0},
        {QVariant(), qlonglong(-5), -1},
        {QStringLiteral(""), QVariant(), 1},
        {qlonglong(2), 2.5, -1},
        {money(25000), 2.5, 0},
        {money(25001), qlonglong(2), 1},
        {qlonglong(INT64_MAX), qlonglong(INT64_MAX - 1), 1},
        {qlonglong(INT64_MIN), money(-1), -1},
        {money(-1), money(0), -1},
        {true, false, 1},
        {QStringLiteral("абв"), QStringLiteral("АБВ"), 1},       // equal ignoring case: lower after upper
        {QStringLiteral("абв"), QStringLiteral("АБГ"), -1},
        {QStringLiteral("ё"), QStringLiteral("ж"), -1},          // Ё between Е and Ж
        {QStringLiteral("Ё"), QStringLiteral("е"), 1},
        {QStringLiteral("z"), QStringLiteral("а"), -1},          // Latin before Cyrillic
        {QStringLiteral("10"), QStringLiteral("9"), -1},         // texts compare as texts
        {dt(2024, 1, 2), dt(2024, 1, 1, 23, 59), 1},
        {QDate(2024, 1, 2), dt(2024, 1, 2), 0},
        {qlonglong(5), QStringLiteral("1"), -1},                 // numbers before texts
    };
    for (const Case& c : cases) {
        const int r = db::compareValues(c.a, c.b);
        // Only the sign is checked, since the magnitude of the result is not fixed. Swapping the
        // arguments must flip the sign.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.toString().toStdString() << " vs " << c.b.toString().toStdString();
        const int back = db::compareValues(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << "antisymmetry";
    }
}

// ---------- edits ----------

TEST(DatasetEdit, EditsAreConvertedAndSurviveSortAndFilter)
{
    std::vector<FieldDef> f = fields();
    // Marks Id read-only, so the setValue on it below must throw while the other fields accept
    // edits.
    f[0].readOnly = true;
    Dataset ds;
    ds.load(f, sampleRows());
    ASSERT_TRUE(ds.locate({QStringLiteral("Id")}, {3}));
    // The text is converted to the field's type as it is stored: "12.5" becomes Money 125000, 1
    // becomes a Bool, and a QDate becomes a midnight DateTime.
    ds.field(QStringLiteral("Amount")).setValue(QStringLiteral("12.5"));
    ds.field(QStringLiteral("Flag")).setValue(1);
    ds.field(QStringLiteral("Day")).setValue(QDate(2023, 12, 31));
    EXPECT_THROW(ds.field(QStringLiteral("Id")).setValue(9), db::DbError);

    const QVariant stored = ds.field(QStringLiteral("Amount")).value();
    ASSERT_EQ(stored.metaType(), QMetaType::fromType<Money>());
    EXPECT_EQ(stored.value<Money>().scaled(), 125000);
    EXPECT_EQ(ds.field(QStringLiteral("Flag")).value().typeId(), QMetaType::Bool);

    // With Id 3 now at 12.5 the descending order is 3, 1, 2, 5, 4. So the sort reads the edited
    // values, not the loaded ones.
    ds.setSort({{QStringLiteral("Amount"), true}});
    EXPECT_EQ(ids(ds), Ids({3, 1, 2, 5, 4}));
    // Flag was set on Id 3, so the visible rows become 3, 1, 4.
    ds.setFilter([](const Dataset& d, int row) { return d.rowValue(row, 4).toBool(); });
    EXPECT_EQ(ids(ds), Ids({3, 1, 4}));
    ASSERT_TRUE(ds.locate({QStringLiteral("Id")}, {3}));
    EXPECT_EQ(ds.field(QStringLiteral("Day")).asDateTime(), QDateTime(QDate(2023, 12, 31), QTime(0, 0)));

    // valueAt and setValueAt take a view position, while rowValue takes a row id. View position 1
    // here is Id 1, whose row id is 0.
    ds.setValueAt(1, 1, QStringLiteral("Новое имя"));
    EXPECT_EQ(ds.valueAt(1, 1).toString(), QStringLiteral("Новое имя"));
    EXPECT_EQ(ds.rowValue(0, 1).toString(), QStringLiteral("Новое имя")); // row id 0 is Id 1
    // Only three rows are visible, so position 5 throws, and so does column 9 of five.
    EXPECT_THROW(ds.setValueAt(5, 1, 1), db::DbError);
    EXPECT_THROW(ds.valueAt(0, 9), db::DbError);
}

// ---------- typed values ----------

TEST(DatasetTypes, DeclaredTypeNames)
{
    // Matching ignores case, spacing and size arguments, and a COLLATE suffix is allowed.
    // "integers" and "datetimeoffset" are unknown, so a name must match as a whole word, not as a
    // prefix.
    const struct { const char* declared; FieldType type; } cases[] = {
        {"bit", FieldType::Bool},
        {"BIT", FieldType::Bool},
        {"tinyint", FieldType::Int},
        {"smallint", FieldType::Int},
        {"int", FieldType::Int},
        {"int identity", FieldType::Int},
        {"INTEGER", FieldType::Int},
        {"bigint", FieldType::Int},
        {"decimal(18,3)", FieldType::Money},
        {"Decimal (19, 4)", FieldType::Money},
        {"numeric", FieldType::Money},
        {"money", FieldType::Money},
        {"smallmoney", FieldType::Money},
        {"float", FieldType::Float},
        {"real", FieldType::Float},
        {"double precision", FieldType::Float},
        {"datetime", FieldType::DateTime},
        {"date", FieldType::DateTime},
        {"smalldatetime", FieldType::DateTime},
        {"datetime2(7)", FieldType::DateTime},
        {"char(3)", FieldType::Text},
        {"varchar(50)", FieldType::Text},
        {"varchar(50) COLLATE TSQL_CI", FieldType::Text},
        {"nchar(10)", FieldType::Text},
        {"nvarchar(max)", FieldType::Text},
        {"text", FieldType::Text},
        {"ntext", FieldType::Text},
        {"", FieldType::Unknown},
        {"uniqueidentifier", FieldType::Unknown},
        {"varbinary(10)", FieldType::Unknown},
        {"integers", FieldType::Unknown},
        {"datetimeoffset", FieldType::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::fieldTypeFromDeclared(QString::fromLatin1(c.declared)), c.type) << c.declared;
}

TEST(DatasetTypes, ConversionTable)
{
    const struct {
        QVariant raw;
        const char* declared;
        QVariant expected; // null QVariant: null; compared by type and value
    } cases[] = {
        {12.345, "decimal(18,3)", money(123450)},
        {QStringLiteral("12.345"), "decimal(18,3)", money(123450)},
        {QStringLiteral("-0.00005"), "decimal(18,5)", money(-1)},      // half away from zero
        {QStringLiteral("0.00004"), "decimal(18,5)", money(0)},
        {QStringLiteral("1.23455"), "decimal(18,5)", money(12346)},
        {QStringLiteral("12.3400"), "money", money(123400)},
        {qlonglong(7), "money", money(70000)},
        {0.1 + 0.2, "money", money(3000)},
        // A REAL read as the decimal it stands for: its shortest text, then half away from zero
        // (the nearest binary value of 40.36185 lies just below it).
        {40.36185, "decimal(18,4)", money(403619)},
        {-40.36185, "decimal(18,4)", money(-403619)},
        {1.00005, "decimal(18,4)", money(10001)},
        {2.00004999, "decimal(18,4)", money(20000)},
        {qlonglong(INT64_MAX), "money", qlonglong(INT64_MAX)},          // does not fit: kept
        {QStringLiteral("abc"), "money", QStringLiteral("abc")},        // junk: kept
        {qlonglong(1), "bit", true},
        {qlonglong(0), "bit", false},
        {qlonglong(-1), "bit", true},
        {QStringLiteral("1"), "bit", true},
        {QStringLiteral("true"), "bit", true},
        {QStringLiteral("False"), "bit", false},
        {QStringLiteral("yes?"), "bit", QStringLiteral("yes?")},
        {5.0, "int", qlonglong(5)},
        {5.5, "int", 5.5},                                              // not cut
        {QStringLiteral("42"), "int", qlonglong(42)},
        {true, "int", qlonglong(1)},
        {qlonglong(3), "float", 3.0},
        {QStringLiteral("2.5"), "float", 2.5},
        {QStringLiteral("2024-03-01 13:45:07"), "datetime", dt(2024, 3, 1, 13, 45, 7)},
        {QStringLiteral("2024-03-01T13:45:07.250"), "datetime", dt(2024, 3, 1, 13, 45, 7, 250)},
        {QStringLiteral("2024-03-01 13:45:07.123"), "datetime", dt(2024, 3, 1, 13, 45, 7, 123)},
        {QStringLiteral("2024-03-01"), "date", dt(2024, 3, 1)},
        {QStringLiteral("2024-02-30"), "date", QStringLiteral("2024-02-30")}, // no such day: kept
        {QStringLiteral("01.03.2024"), "date", QStringLiteral("01.03.2024")}, // not the stored form: kept
        {QDate(2024, 3, 1), "datetime", dt(2024, 3, 1)},
        {qlonglong(12), "varchar(10)", QStringLiteral("12")},
        {qlonglong(-9), "varchar(10)", QStringLiteral("-9")},
        {12.5, "varchar(10)", QStringLiteral("12.5")},
        {0.1, "varchar(10)", QStringLiteral("0.1")},
        {1e20, "varchar(30)", QStringLiteral("100000000000000000000")},
        {QByteArray("абв"), "varchar(10)", QStringLiteral("абв")},
        {qlonglong(5), "uniqueidentifier", qlonglong(5)},
        {int(5), "", qlonglong(5)},
        {QVariant(), "int", QVariant()},
        {QVariant(), "varchar(5)", QVariant()},
    };
    for (const auto& c : cases) {
        const QVariant got = db::convertToFieldType(c.raw, db::fieldTypeFromDeclared(QString::fromLatin1(c.declared)));
        const std::string what = c.raw.toString().toStdString() + " as " + c.declared;
        // An invalid expected value means the conversion must give null.
        if (!c.expected.isValid()) {
            EXPECT_FALSE(got.isValid()) << what;
            continue;
        }
        // The type is asserted first, because comparing values of different types would be
        // meaningless.
        ASSERT_EQ(got.metaType(), c.expected.metaType()) << what << " got " << got.metaType().name();
        // Money is compared by its scaled integer.
        if (c.expected.metaType() == QMetaType::fromType<Money>())
            EXPECT_EQ(got.value<Money>().scaled(), c.expected.value<Money>().scaled()) << what;
        else if (c.expected.typeId() == QMetaType::QDateTime) {
            EXPECT_EQ(got.toDateTime(), c.expected.toDateTime()) << what;
            // Parsed date-times must carry local time, the same spec as dt() builds.
            EXPECT_EQ(got.toDateTime().timeSpec(), Qt::LocalTime) << what;
        } else
            EXPECT_EQ(got, c.expected) << what;
    }
}

TEST(DatasetTypes, TypedAccessors)
{
    Dataset ds;
    // With the Unknown type nothing is converted at load, so each accessor gets the raw value and
    // does the conversion itself.
    ds.load({{QStringLiteral("V"), FieldType::Unknown}}, {
        {QVariant()},
        {QVariant::fromValue(Money::fromScaled(123450))},
        {QVariant::fromValue(Money::fromScaled(-25000))},
        {2.5},
        {-2.5},
        {true},
        {QStringLiteral("17")},
        {dt(2024, 3, 1)},
        {dt(2024, 3, 1, 9, 5, 0)},
        {QStringLiteral("abc")},
    });
    struct Expect {
        bool b;
        qint64 i;
        double f;
        qint64 m;
        const char* s;
    };
    // Null reads as false, 0 or an empty text. Conversion to an integer rounds half away from
    // zero, so 2.5 gives 3 and -2.5 gives -3. A Bool true reads as 1 and as the text "True". The
    // text "17" reads as a number.
    const Expect e[] = {
        {false, 0, 0.0, 0, ""},
        {true, 12, 12.345, 123450, "12.345"},
        {true, -3, -2.5, -25000, "-2.5"},            // half away from zero
        {true, 3, 2.5, 25000, "2.5"},
        {true, -3, -2.5, -25000, "-2.5"},
        {true, 1, 1.0, 10000, "True"},
        {true, 17, 17.0, 170000, "17"},
    };
    ds.first();
    for (const Expect& x : e) {
        const db::Field f = ds.field(0);
        EXPECT_EQ(f.asBool(), x.b) << ds.recNo();
        EXPECT_EQ(f.asInt(), x.i) << ds.recNo();
        EXPECT_DOUBLE_EQ(f.asFloat(), x.f) << ds.recNo();
        EXPECT_EQ(f.asMoney().scaled(), x.m) << ds.recNo();
        EXPECT_EQ(f.asString(), QString::fromUtf8(x.s)) << ds.recNo();
        ds.next();
    }
    // A midnight DateTime shows only the date, and a date cannot be read as money.
    EXPECT_EQ(ds.field(0).asString(), QStringLiteral("01.03.2024"));
    EXPECT_EQ(ds.field(0).asDateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_THROW(ds.field(0).asMoney(), db::DbError);
    ds.next();
    // When the time is not midnight it is shown as well.
    EXPECT_EQ(ds.field(0).asString(), QStringLiteral("01.03.2024 09:05:00"));
    ds.next();
    EXPECT_EQ(ds.field(0).asString(), QStringLiteral("abc"));
    // "abc" cannot be read as money, an integer, a bool or a date, yet it is not null.
    EXPECT_THROW(ds.field(0).asMoney(), db::DbError);
    EXPECT_THROW(ds.field(0).asInt(), db::DbError);
    EXPECT_THROW(ds.field(0).asBool(), db::DbError);
    EXPECT_THROW(ds.field(0).asDateTime(), db::DbError);
    EXPECT_FALSE(ds.field(0).isNull());
}

TEST(DatasetTypes, AValueThatDoesNotConvertIsNamedInRussian)
{
    Dataset ds;
    ds.load({{QStringLiteral("Сумма"), FieldType::Unknown}}, {{QStringLiteral("abc")}});
    ds.first();
    const db::Field f = ds.field(0);
    struct Case {
        std::function<void()> read;
        const char* message;
    };
    // Each message names the value in «» and the field, and states the type in the form that
    // matches the accessor.
    const Case cases[] = {
        {[&] { f.asBool(); }, "Значение «abc» поля Сумма не читается как логическое значение"},
        {[&] { f.asInt(); }, "Значение «abc» поля Сумма не читается как целое число"},
        {[&] { f.asFloat(); }, "Значение «abc» поля Сумма не читается как число"},
        {[&] { f.asMoney(); }, "Значение «abc» поля Сумма не читается как сумму"},
        {[&] { f.asDateTime(); }, "Значение «abc» поля Сумма не читается как дату"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.read();
            ADD_FAILURE() << "no error";
        } catch (const db::DbError& e) {
            // Compared as std::string, so a mismatch prints readable text.
            EXPECT_EQ(e.message().toStdString(), std::string(c.message));
        }
    }
}

// ---------- model ----------

TEST(DatasetModel, RolesAndEdits)
{
    std::vector<FieldDef> f = fields();
    // Name is made read-only, so the model must refuse to edit column 1.
    f[1].readOnly = true;
    Dataset ds;
    ds.load(f, {
        {qlonglong(1), QStringLiteral("А"), money(12345650), dt(2024, 3, 1, 13, 0), true},
        {qlonglong(2), QStringLiteral("Б"), money(-12345650), QVariant(), QVariant()},
        {qlonglong(3), QStringLiteral("В"), money(5), dt(2024, 12, 31), false},
    });
    db::DatasetModel model(ds);
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Amount"));

    auto text = [&](int r, int c) { return model.data(model.index(r, c)).toString(); };
    EXPECT_EQ(text(0, 0), QStringLiteral("1"));
    // Money is displayed with two places, rounding half away from zero. 12345650 scaled is
    // 1234.5650, which shows as 1234.57. The value 5 scaled is 0.0005 and shows as 0.00.
    EXPECT_EQ(text(0, 2), QStringLiteral("1234.57"));   // 1234.5650 half away from zero
    EXPECT_EQ(text(1, 2), QStringLiteral("-1234.57"));
    EXPECT_EQ(text(2, 2), QStringLiteral("0.00"));
    EXPECT_EQ(text(0, 3), QStringLiteral("01.03.2024"));
    // A null date displays as empty text.
    EXPECT_EQ(text(1, 3), QString());
    EXPECT_EQ(text(0, 4), QString());                   // bits show as a check box
    EXPECT_EQ(model.data(model.index(0, 4), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Row 1 has a null Flag, which the check-state role reports as Unchecked.
    EXPECT_EQ(model.data(model.index(1, 4), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // A column that is not a bool has no check state.
    EXPECT_FALSE(model.data(model.index(0, 2), Qt::CheckStateRole).isValid());
    // EditRole returns the stored Money rather than its display text.
    EXPECT_EQ(model.data(model.index(0, 2), Qt::EditRole).value<Money>().scaled(), 12345650);
    // RowIdRole gives the row id of view row 2, which is load index 2 while no sort or filter is
    // set.
    EXPECT_EQ(model.data(model.index(2, 0), db::DatasetModel::RowIdRole).toInt(), 2);

    EXPECT_TRUE(model.flags(model.index(0, 4)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    // Setting a check state on a bool column stores true in the dataset.
    EXPECT_TRUE(model.setData(model.index(1, 4), int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_EQ(ds.valueAt(1, 4), QVariant(true));
    // Text set through the model is converted like a field edit, so "7.1" becomes Money 71000.
    EXPECT_TRUE(model.setData(model.index(2, 2), QStringLiteral("7.1")));
    EXPECT_EQ(ds.valueAt(2, 2).value<Money>().scaled(), 71000);
    // A read-only column refuses the edit and keeps its old value.
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("X")));   // read-only
    EXPECT_EQ(ds.valueAt(0, 1).toString(), QStringLiteral("А"));
    // The check-state role is refused on a column that is not a bool.
    EXPECT_FALSE(model.setData(model.index(0, 2), true, Qt::CheckStateRole));

    ds.setFilter([](const Dataset& d, int row) { return d.rowValue(row, 0).toLongLong() > 1; });
    // The dataset's new filter does not reach the model until reset() is called. After that, model
    // row 0 is Id 2.
    model.reset();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(text(0, 0), QStringLiteral("2"));
}
