// The commodity-code classifier on the demo database: the start with and without
// MdbConnect.ini, the goods-kind list under groups and subgroups, codes written back to
// SprVid by the kind's key (and read by the workstation's line query afterwards), codes
// the column cannot hold, sorting by the grid's markers, and the clearing of "<NULL>".

#include "ui/Guard.h"
#include "DemoFacts.h"
#include "Query.h"
#include "TestSupport.h"
#include "WorkstationFixture.h"
#include "classifier/ClassifierMain.h"
#include "classifier/uMain.h"
#include "ui/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

QApplication* app() { return testing_support::ensureApplication(); }
using testing_support::clickAt;
using testing_support::pressKey;
using testing_support::writeFile;

const QString kTitle = QStringLiteral("Классификатор");

using testing_support::Box;

using Key = std::tuple<int, int, int>; // KodGr, KodPGr, KodVid

// A code as the tests expect it: nullopt for NULL.
using Code = std::optional<QString>;

Code codeOf(const char* tarnum)
{
    return tarnum ? Code(QString::fromUtf8(tarnum)) : std::nullopt;
}

Code codeOf(const QVariant& v)
{
    return v.isNull() ? std::nullopt : Code(v.toString());
}

// What DemoFacts says SprVid holds.
std::map<Key, Code> demoCodes()
{
    std::map<Key, Code> m;
    for (const demo::GoodsKind& k : demo::kGoodsKinds)
        m[{k.kodGr, k.kodPGr, k.kodVid}] = codeOf(k.tarnum);
    return m;
}

const char* groupName(int kodGr)
{
    for (const demo::GoodsGroup& g : demo::kGoodsGroups)
        if (g.kodGr == kodGr)
            return g.name;
    return nullptr;
}

const char* subgroupName(int kodGr, int kodPGr)
{
    for (const demo::GoodsSubgroup& s : demo::kGoodsSubgroups)
        if (s.kodGr == kodGr && s.kodPGr == kodPGr)
            return s.name;
    return nullptr;
}

// One line of the list: group, subgroup, kind, code.
struct Listed {
    QString group;
    QString subgroup;
    QString kind;
    Code code;
    bool operator==(const Listed&) const = default;
};

// The kinds the list shows: those with both their group and their subgroup row.
std::map<Key, Listed> expectedList()
{
    std::map<Key, Listed> m;
    for (const demo::GoodsKind& k : demo::kGoodsKinds) {
        const char* g = groupName(k.kodGr);
        const char* s = subgroupName(k.kodGr, k.kodPGr);
        if (g && s)
            m[{k.kodGr, k.kodPGr, k.kodVid}] = {QString::fromUtf8(g), QString::fromUtf8(s), QString::fromUtf8(k.name),
                                                 codeOf(k.tarnum)};
    }
    return m;
}

class Classifier : public testing_support::WorkstationFixture {
protected:
    Classifier() : WorkstationFixture({.documents = 1, .exportFolder = false, .vorn = std::nullopt, .start = Start::Nothing}) {}

    static void SetUpTestSuite()
    {
        app();
        ui::setApplicationTitle(kTitle);
    }

    void SetUp() override
    {
        WorkstationFixture::SetUp();
        conn = testing_support::openDemo(*demo);
        writeFile(QDir(exeDir).filePath("MdbConnect.ini"),
                  "Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db\r\nProvider=Nonsense\r\n");
    }

    void TearDown() override
    {
        frm.reset();
        WorkstationFixture::TearDown();
    }

    // Creates the window and runs its start; the start must leave the program running.
    tarnum::TfrmMain& start()
    {
        frm = std::make_unique<tarnum::TfrmMain>(exeDir);
        const bool run = frm->FormCreate();
        EXPECT_TRUE(run);
        return *frm;
    }

    void sql(const QString& text, const db::Params& params = {})
    {
        conn->execute(QStringLiteral("test"), text, params);
    }

    // SprVid as the database holds it.
    std::map<Key, Code> storedCodes()
    {
        std::map<Key, Code> m;
        const db::RawResult r = conn->execute(QStringLiteral("test"),
                                              QStringLiteral("SELECT KodGr, KodPGr, KodVid, Tarnum FROM SprVid"), {});
        for (const auto& row : r.rows)
            m[{row[0].toInt(), row[1].toInt(), row[2].toInt()}] = codeOf(row[3]);
        return m;
    }

    // The in-memory list by key.
    std::map<Key, Listed> shownList()
    {
        std::map<Key, Listed> m;
        db::Dataset& t = frm->SelGroupMemTable;
        for (int pos = 0; pos < t.rowCount(); ++pos)
            m[keyAt(pos)] = {t.valueAt(pos, t.fieldIndex("NameGr")).toString(),
                             t.valueAt(pos, t.fieldIndex("NamePGr")).toString(),
                             t.valueAt(pos, t.fieldIndex("NameVid")).toString(),
                             codeOf(t.valueAt(pos, t.fieldIndex("Tarnum")))};
        return m;
    }

    Key keyAt(int pos)
    {
        db::Dataset& t = frm->SelGroupMemTable;
        return {int(t.valueAt(pos, t.fieldIndex("KodGr")).toLongLong()),
                int(t.valueAt(pos, t.fieldIndex("KodPGr")).toLongLong()),
                int(t.valueAt(pos, t.fieldIndex("KodVid")).toLongLong())};
    }

    // The grid's Tarnum cell of the kind with key `k`.
    QModelIndex tarnumCell(const Key& k)
    {
        db::Dataset& t = frm->SelGroupMemTable;
        for (int pos = 0; pos < t.rowCount(); ++pos)
            if (keyAt(pos) == k) {
                ui::GridModel* model = frm->GroupsDBGridEh->gridModel();
                return model->index(model->rowOfPosition(pos), frm->GroupsDBGridEh->columnOfField("Tarnum"));
            }
        ADD_FAILURE() << "kind not listed";
        return {};
    }

    // The goods kind's code that the workstation's line query reads for trade document 5,
    // whose line of goods item 1202 is of kind (12, 1, 2).
    Code specQCode()
    {
        db::Query q = db::Query::fromSql(*conn, QStringLiteral("workstation/SpecQ"));
        q.setParam(QStringLiteral("Pr_SrCen"), false);
        q.setParam(QStringLiteral("IdDoc"), 5);
        db::Dataset& d = q.open();
        for (d.first(); !d.eof(); d.next())
            if (d.field("PNT").asInt() == 1202)
                return codeOf(d.field("Tarnum").value());
        ADD_FAILURE() << "no line of goods item 1202 in document 5";
        return std::nullopt;
    }

    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<tarnum::TfrmMain> frm;
};

TEST_F(Classifier, ListsEveryKindUnderItsGroupAndSubgroup)
{
    // The connection file is found beside the executable, not in the current folder.
    QTemporaryDir elsewhere;
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    tarnum::TfrmMain& f = start();
    QDir::setCurrent(cwd);
    ASSERT_TRUE(boxes.empty()) << boxes.front().text.toStdString();

    EXPECT_EQ(f.windowTitle(), QStringLiteral("Классификатор v1.2.1"));
    EXPECT_GE(f.width(), 900);
    EXPECT_GE(f.height(), 512);
    const QList<QAction*> menu = f.MainMenu->actions();
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu.front()->text(), QStringLiteral("Удалить <NULL>"));

    // Kind (20,1,1) has no group row and stays out; the two "Морковь" kinds are both there.
    const std::map<Key, Listed> expected = expectedList();
    ASSERT_FALSE(expected.contains({20, 1, 1}));
    EXPECT_EQ(shownList(), expected);

    // Shown columns: "Вид" (read-only) and "Tarnum" (editable); group and subgroup are the
    // two grouping levels.
    ui::DataGrid* grid = f.GroupsDBGridEh;
    std::vector<QString> shown;
    for (int c : grid->visibleColumns())
        shown.push_back(grid->column(c).title);
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("Вид"), QStringLiteral("Tarnum")}));
    const int vidCol = grid->columnOfField("NameVid");
    const int codeCol = grid->columnOfField("Tarnum");
    EXPECT_EQ(grid->columnWidth(vidCol), 220);
    EXPECT_EQ(grid->columnWidth(codeCol), 146);

    // Walk the grid: every data row sits under the header rows of its group and subgroup.
    ui::GridModel* model = grid->gridModel();
    QString group, subgroup;
    std::map<Key, Listed> walked;
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (grid->rowKind(row) == ui::RowKind::GroupHeader) {
            (model->groupLevel(row) == 0 ? group : subgroup) = grid->cellText(row, vidCol);
            continue;
        }
        ASSERT_EQ(grid->rowKind(row), ui::RowKind::Data);
        const int pos = model->positionOfRow(row);
        const QString code = grid->cellText(row, codeCol);
        walked[keyAt(pos)] = {group, subgroup, grid->cellText(row, vidCol), code.isEmpty() ? Code() : Code(code)};
        EXPECT_FALSE(model->flags(model->index(row, vidCol)) & Qt::ItemIsEditable);
        EXPECT_TRUE(model->flags(model->index(row, codeCol)) & Qt::ItemIsEditable);
    }
    EXPECT_EQ(walked, expected);
}

TEST_F(Classifier, TheRowIndicatorMarksTheCurrentRow)
{
    tarnum::TfrmMain& f = start();
    f.show();
    QCoreApplication::processEvents();
    ui::DataGrid* grid = f.GroupsDBGridEh;
    QHeaderView* indicator = grid->view()->verticalHeader();
    ASSERT_TRUE(indicator->isVisible());
    EXPECT_GE(indicator->width(), 8);
    std::vector<int> rows;   // data rows in view
    for (int row = 0; row < grid->rowCount() && rows.size() < 3; ++row)
        if (grid->rowKind(row) == ui::RowKind::Data)
            rows.push_back(row);
    ASSERT_EQ(rows.size(), 3u);
    // The indicator's cell of a row, in the grid's picture, without its edges.
    const auto cell = [&](int row) {
        const QPoint top = indicator->viewport()->mapTo(grid, QPoint(0, indicator->sectionViewportPosition(row)));
        return QRect(top, QSize(indicator->width(), indicator->sectionSize(row))).adjusted(2, 2, -2, -2);
    };
    for (int current : {rows[0], rows[2]}) {
        SCOPED_TRACE(current);
        grid->setCurrentPosition(grid->gridModel()->positionOfRow(current));
        QCoreApplication::processEvents();
        for (int row : rows)
            EXPECT_EQ(testing_support::inkSpan(grid, cell(row)).first >= 0, row == current) << row;
    }
}

TEST_F(Classifier, AnEditedCodeReachesSprVidByTheKindsKey)
{
    tarnum::TfrmMain& f = start();
    f.show();
    struct Case {
        Key kind;
        const char* code;
        bool throughEditor; // typed into the cell's editor and confirmed with Enter
    };
    const Case cases[] = {
        // The second "Морковь": its twin (12,1,2) agrees in every shown value and keeps NULL.
        {{12, 1, 3}, "0706100000", true},
        {{12, 1, 2}, "0706100001", false},
        {{10, 1, 1}, "0401201199", false},
        // Ten Cyrillic letters fit the ten characters of the column.
        {{11, 1, 2}, "АБВГДЕЁЖЗИ", true},
    };
    std::map<Key, Code> expected = demoCodes();
    ASSERT_EQ(specQCode(), std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromUtf8(c.code);
        const QModelIndex cell = tarnumCell(c.kind);
        ASSERT_TRUE(cell.isValid());
        if (c.throughEditor) {
            QTableView* view = f.GroupsDBGridEh->view();
            view->setCurrentIndex(cell);
            view->edit(cell);
            const QList<QLineEdit*> editors = view->viewport()->findChildren<QLineEdit*>();
            ASSERT_EQ(editors.size(), 1);
            editors.front()->setText(code);
            pressKey(editors.front(), Qt::Key_Return);
            QCoreApplication::processEvents(); // the delegate commits through a queued call
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(view->viewport()->findChildren<QLineEdit*>().isEmpty());
        } else {
            EXPECT_TRUE(f.GroupsDBGridEh->gridModel()->setData(cell, code, Qt::EditRole));
        }
        EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
        expected[c.kind] = code;
        EXPECT_EQ(storedCodes(), expected);
        EXPECT_EQ(shownList().at(c.kind).code, Code(code));
        EXPECT_EQ(specQCode(), expected.at({12, 1, 2}));
    }
}

TEST_F(Classifier, ACodeTheColumnCannotHoldIsRefused)
{
    tarnum::TfrmMain& f = start();
    struct Case {
        Key kind;
        const char* code;
    };
    const Case cases[] = {
        {{10, 1, 1}, "04012011001"},   // eleven digits over a code
        {{11, 1, 2}, "Одиннадцать"},   // eleven letters over NULL
        {{12, 1, 3}, "07061000000000000000"},
    };
    const std::map<Key, Code> stored = demoCodes();
    const std::map<Key, Listed> listed = expectedList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        boxes.clear();
        const QModelIndex cell = tarnumCell(c.kind);
        EXPECT_FALSE(f.GroupsDBGridEh->gridModel()->setData(cell, QString::fromUtf8(c.code), Qt::EditRole));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
        EXPECT_EQ(boxes[0].caption, kTitle);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Код не записан: в поле Tarnum помещается не более 10 символов."));
        EXPECT_EQ(storedCodes(), stored);
        EXPECT_EQ(shownList(), listed);
    }
}

TEST_F(Classifier, AnUpdateThatFindsNoRowIsRefused)
{
    tarnum::TfrmMain& f = start();
    // Another program deletes the kind after the list was read.
    sql(QStringLiteral("DELETE FROM SprVid WHERE KodGr = 12 AND KodPGr = 1 AND KodVid = 3"));
    std::map<Key, Code> stored = demoCodes();
    stored.erase({12, 1, 3});

    EXPECT_FALSE(f.GroupsDBGridEh->gridModel()->setData(tarnumCell({12, 1, 3}), QStringLiteral("0706100000"), Qt::EditRole));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Строка для обновления не найдена в базе данных: возможно, она удалена."));
    EXPECT_EQ(storedCodes(), stored);
    EXPECT_EQ(shownList(), expectedList());
}

TEST_F(Classifier, SortsTheListByTheGridsMarkers)
{
    tarnum::TfrmMain& f = start();
    ui::DataGrid* grid = f.GroupsDBGridEh;
    const int vid = grid->columnOfField("NameVid");
    const int code = grid->columnOfField("Tarnum");

    // The listed names and codes, sorted here by hand: names alphabetically (case-insensitive),
    // codes with NULL first, then as text.
    std::vector<QString> names;
    std::vector<Code> codes;
    for (const auto& [k, l] : expectedList()) {
        names.push_back(l.kind);
        codes.push_back(l.code);
    }
    auto byName = [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; };
    std::vector<QString> namesUp = names;
    std::sort(namesUp.begin(), namesUp.end(), byName);
    std::vector<Code> codesUp = codes;
    std::sort(codesUp.begin(), codesUp.end());   // nullopt first
    std::vector<Code> codesDown(codesUp.rbegin(), codesUp.rend());

    struct Click {
        int column;
        Qt::KeyboardModifiers modifiers;
    };
    struct Case {
        const char* name;
        std::vector<Click> clicks;
        std::vector<db::SortKey> keys;
        const char* firstField;
        std::vector<QString> names;   // expected order of the first key, when it is NameVid
        std::vector<Code> codes;      // likewise for Tarnum
    };
    const Case cases[] = {
        {"kind up", {{vid, Qt::NoModifier}}, {{"NameVid", false}}, "NameVid", namesUp, {}},
        {"code up", {{code, Qt::NoModifier}}, {{"Tarnum", false}}, "Tarnum", {}, codesUp},
        {"code down", {{code, Qt::NoModifier}, {code, Qt::NoModifier}}, {{"Tarnum", true}}, "Tarnum", {}, codesDown},
        {"kind up, then code down",
         {{vid, Qt::NoModifier}, {code, Qt::ControlModifier}, {code, Qt::ControlModifier}},
         {{"NameVid", false}, {"Tarnum", true}}, "NameVid", namesUp, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->setSortMarkers({});
        f.SelGroupMemTable.moveTo(5);
        for (const Click& k : c.clicks)
            grid->clickTitle(k.column, k.modifiers);
        const std::vector<db::SortKey>& keys = f.SelGroupMemTable.sort();
        ASSERT_EQ(keys.size(), c.keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].field, c.keys[i].field);
            EXPECT_EQ(keys[i].descending, c.keys[i].descending);
        }
        EXPECT_EQ(f.SelGroupMemTable.recNo(), 0);
        db::Dataset& t = f.SelGroupMemTable;
        if (!c.names.empty()) {
            std::vector<QString> got;
            for (int pos = 0; pos < t.rowCount(); ++pos)
                got.push_back(t.valueAt(pos, t.fieldIndex("NameVid")).toString());
            EXPECT_EQ(got, c.names);
        } else {
            std::vector<Code> got;
            for (int pos = 0; pos < t.rowCount(); ++pos)
                got.push_back(codeOf(t.valueAt(pos, t.fieldIndex("Tarnum"))));
            EXPECT_EQ(got, c.codes);
        }
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Classifier, AnEmptyListSortsNothing)
{
    sql(QStringLiteral("DELETE FROM SprVid"));
    tarnum::TfrmMain& f = start();
    ASSERT_EQ(f.SelGroupMemTable.rowCount(), 0);
    f.GroupsDBGridEh->clickTitle(f.GroupsDBGridEh->columnOfField("NameVid"), Qt::NoModifier);
    EXPECT_TRUE(f.SelGroupMemTable.sort().empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Classifier, DeleteNullClearsExactlyThePlaceholderCodes)
{
    // Besides the demo's two "<NULL>" codes: what SQL Server also finds equal to "<NULL>"
    // (other letter case, trailing blanks), and codes that merely contain it.
    struct Extra {
        Key kind;
        const char* code;
        bool cleared;
    };
    const Extra extras[] = {
        {{10, 2, 2}, "<null>", true},
        {{11, 2, 1}, "<NULL>  ", true},
        {{14, 2, 1}, "x<NULL>", false},
        {{17, 1, 1}, " <NULL>", false},
    };
    std::map<Key, Code> expected = demoCodes();
    for (auto& [k, code] : expected)
        if (code == QStringLiteral("<NULL>"))
            code.reset();
    for (const Extra& e : extras) {
        sql(QStringLiteral("UPDATE SprVid SET Tarnum = :code WHERE KodGr = :g AND KodPGr = :p AND KodVid = :v"),
            {{"code", QString::fromUtf8(e.code)}, {"g", std::get<0>(e.kind)}, {"p", std::get<1>(e.kind)}, {"v", std::get<2>(e.kind)}});
        expected[e.kind] = e.cleared ? Code() : Code(QString::fromUtf8(e.code));
    }

    tarnum::TfrmMain& f = start();
    // A sort set with the markers lasts only until the list is read again.
    f.GroupsDBGridEh->clickTitle(f.GroupsDBGridEh->columnOfField("Tarnum"), Qt::NoModifier);
    ASSERT_FALSE(f.SelGroupMemTable.sort().empty());
    f.SelGroupMemTable.moveTo(7);

    f.DeleteNullMMBtn->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, ui::BoxKind::Plain);
    EXPECT_EQ(boxes[0].caption, kTitle);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Обновление таблицы завершено"));
    EXPECT_EQ(storedCodes(), expected);

    // The list is read again: the new codes, in the query's order, at its first row.
    std::map<Key, Listed> listed = expectedList();
    for (auto& [k, l] : listed)
        l.code = expected.at(k);
    EXPECT_EQ(shownList(), listed);
    EXPECT_TRUE(f.SelGroupMemTable.sort().empty());
    EXPECT_TRUE(f.GroupsDBGridEh->sortMarkers().empty());
    EXPECT_EQ(f.SelGroupMemTable.recNo(), 0);
    std::vector<std::tuple<QString, QString, QString>> order, queryOrder;
    for (int pos = 0; pos < f.SelGroupMemTable.rowCount(); ++pos) {
        const Listed& l = listed.at(keyAt(pos));
        order.emplace_back(l.group, l.subgroup, l.kind);
    }
    for (const auto& [k, l] : listed)
        queryOrder.emplace_back(l.group, l.subgroup, l.kind);
    std::sort(queryOrder.begin(), queryOrder.end(), [](const auto& a, const auto& b) {
        for (int i : {0, 1, 2}) {
            const QString& x = i == 0 ? std::get<0>(a) : i == 1 ? std::get<1>(a) : std::get<2>(a);
            const QString& y = i == 0 ? std::get<0>(b) : i == 1 ? std::get<1>(b) : std::get<2>(b);
            if (const int c = QString::compare(x, y, Qt::CaseInsensitive))
                return c < 0;
        }
        return false;
    });
    EXPECT_EQ(order, queryOrder);

    // Without placeholders left the command changes nothing and still reports.
    boxes.clear();
    f.DeleteNullMMBtn->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Обновление таблицы завершено"));
    EXPECT_EQ(storedCodes(), expected);
}

TEST_F(Classifier, AFailedClearingShowsTheErrorAndKeepsTheList)
{
    tarnum::TfrmMain& f = start();
    sql(QStringLiteral("DROP TABLE SprVid"));
    f.DeleteNullMMBtn->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
    EXPECT_EQ(boxes[0].caption, kTitle);
    EXPECT_EQ(shownList(), expectedList());
}

TEST_F(Classifier, WithoutMdbConnectIniTheProgramEnds)
{
    // A MdbConnect.ini in the current folder does not count.
    QTemporaryDir exeDir, cwdDir;
    writeFile(QDir(cwdDir.path()).filePath("MdbConnect.ini"), demo->connectionString().toUtf8());
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(cwdDir.path());
    tarnum::TfrmMain f(exeDir.path());
    const bool run = f.FormCreate();
    QDir::setCurrent(cwd);

    EXPECT_FALSE(run);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, ui::BoxKind::Plain);
    EXPECT_EQ(boxes[0].caption, tarnum::ClassifierTitle());
    EXPECT_EQ(boxes[0].caption, kTitle);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Нет файла MdbConnect.ini"));
    EXPECT_FALSE(f.MDBConnection.isOpen());
    EXPECT_EQ(f.SelGroupMemTable.rowCount(), 0);
}

TEST_F(Classifier, AFailedStartShowsTheDriversMessageAndRunsOn)
{
    const QString password = QStringLiteral("Tajna-42");
    struct Case {
        const char* firstLine;
        const char* message;   // nullptr: the driver's own words
    };
    const Case cases[] = {
        {"", "Строка подключения к базе данных не задана."},
        {"Provider=SQLite;Data Source=no-such-folder/x.db;Password=Tajna-42", nullptr},
        {"Provider=Nonsense;User ID=sa;Password=Tajna-42", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        boxes.clear();
        writeFile(QDir(exeDir).filePath("MdbConnect.ini"), QByteArray(c.firstLine) + "\r\n");
        tarnum::TfrmMain& f = start();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
        EXPECT_EQ(boxes[0].caption, kTitle);
        EXPECT_FALSE(boxes[0].text.isEmpty());
        EXPECT_FALSE(boxes[0].text.contains(password)) << boxes[0].text.toStdString();
        if (c.message) {
            EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.message));
        }
        EXPECT_EQ(f.SelGroupMemTable.rowCount(), 0);
        EXPECT_EQ(f.GroupsDBGridEh->rowCount(), 0);
    }
}

// After a sort the in-memory table's order is no longer the query's: an edited code still
// reaches the kind's own SprVid row and the query's row of that kind, and no other row.
TEST_F(Classifier, AfterASortTheCodeReachesTheKindsRowsAndNoOther)
{
    tarnum::TfrmMain& f = start();
    ui::DataGrid* grid = f.GroupsDBGridEh;
    // Kinds down: the table's order runs against the query's group, subgroup, kind order.
    grid->clickTitle(grid->columnOfField("NameVid"), Qt::NoModifier);
    grid->clickTitle(grid->columnOfField("NameVid"), Qt::NoModifier);
    ASSERT_EQ(f.SelGroupMemTable.sort().size(), 1u);
    ASSERT_TRUE(f.SelGroupMemTable.sort().front().descending);

    db::Dataset& provider = f.SelGroup.data();
    const auto providerKey = [&](int pos) {
        return Key{int(provider.valueAt(pos, provider.fieldIndex("KodGr")).toLongLong()),
                   int(provider.valueAt(pos, provider.fieldIndex("KodPGr")).toLongLong()),
                   int(provider.valueAt(pos, provider.fieldIndex("KodVid")).toLongLong())};
    };
    const auto providerCodes = [&] {
        std::map<Key, Code> m;
        for (int pos = 0; pos < provider.rowCount(); ++pos)
            m[providerKey(pos)] = codeOf(provider.valueAt(pos, provider.fieldIndex("Tarnum")));
        return m;
    };
    const auto tablePosition = [&](const Key& k) {
        for (int pos = 0; pos < f.SelGroupMemTable.rowCount(); ++pos)
            if (keyAt(pos) == k)
                return pos;
        return -1;
    };

    struct Case {
        Key kind;
        const char* code;
    };
    const Case cases[] = {
        {{10, 1, 1}, "0401201111"},   // "Молоко", a code over a code
        {{12, 1, 3}, "0706100000"},   // the second "Морковь", over NULL; its twin keeps NULL
        {{99, 2, 2}, "3923210011"},   // "Пакет", last group of the query
        {{17, 2, 1}, "2106909800"},   // "Горячие блюда", over NULL
    };
    std::map<Key, Code> expected = demoCodes();
    std::map<Key, Listed> listed = expectedList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The kind stands at another position in the table than in the query, so the row at
        // its grid position in the query is another kind's.
        const int pos = tablePosition(c.kind);
        ASSERT_GE(pos, 0);
        ASSERT_NE(providerKey(pos), c.kind);

        const QString code = QString::fromUtf8(c.code);
        EXPECT_TRUE(grid->gridModel()->setData(tarnumCell(c.kind), code, Qt::EditRole));
        EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
        expected[c.kind] = code;
        listed[c.kind].code = code;
        std::map<Key, Code> inList;
        for (const auto& [k, l] : listed)
            inList[k] = l.code;
        EXPECT_EQ(storedCodes(), expected);
        EXPECT_EQ(shownList(), listed);
        EXPECT_EQ(providerCodes(), inList);
        EXPECT_EQ(keyAt(pos), c.kind) << "the edit keeps the table's order";
    }
}

// A database file that cannot be used is told once, in Russian, naming the key of
// MdbConnect.ini that leads to it; the engine's English never reaches the operator.
TEST_F(Classifier, AnUnusableDatabaseFileIsToldInRussianNamingItsKey)
{
    const QString dir = exeDir;
    const auto file = [&](const char* name) { return QDir(dir).filePath(QString::fromUtf8(name)); };
    QDir().mkpath(file("gone.db"));   // a folder where the file should be
    testing_support::writeDamagedCopy(*demo, file("damaged.db"));
    testing_support::writeForeignFile(file("foreign.db"));
    const struct {
        const char* file;
        const char* told;   // besides the key
    } cases[] = {
        {"gone.db", "не открывается"},
        {"damaged.db", "поврежд"},
        {"foreign.db", "не является базой данных"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        boxes.clear();
        writeFile(file("MdbConnect.ini"), QByteArray("Provider=SQLite;Data Source=") + c.file + ";Buh=sarvik-buh.db\r\n");
        tarnum::TfrmMain& f = start();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
        const QString& text = boxes[0].text;
        EXPECT_TRUE(text.contains(QStringLiteral("ключе Data Source"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.told))) << text.toStdString();
        for (const char* english : {"database", "unable", "malformed", "file is"})
            EXPECT_FALSE(text.contains(QLatin1String(english), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_EQ(f.SelGroupMemTable.rowCount(), 0);
    }
}

} // namespace
