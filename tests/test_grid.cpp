// The platform's user-interface layer on real widgets (offscreen): the data grid over a
// dataset (sums, sort markers, check boxes and cell clicks, frozen columns, colours,
// grouping, empty text, search, two-level titles, edits that are posted), its printing,
// sort texts, the combo box, disabled-control holds, the worker thread and the small
// controls.

#include "db/DbError.h"
#include "ui/ComboBox.h"
#include "ui/DataGrid.h"
#include "ui/EnableHolds.h"
#include "ui/GridPrinter.h"
#include "ui/MessageBoxes.h"
#include "ui/RussianLocale.h"
#include "ui/SortText.h"
#include "ui/Widgets.h"
#include "ui/WorkerThread.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QHelpEvent>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WorkstationFixture.h"

#include <atomic>
#include <functional>
#include <optional>

// Google Test finds PrintTo by argument-dependent lookup in the namespace of the printed type, so
// the overload sits inside Qt's namespace; a failed QString comparison then shows the text in
// quotes instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Tests that build widgets without the fixture call this first, so that a QApplication exists
// before any QWidget is created.
QApplication* app() { return testing_support::ensureApplication(); }
using testing_support::clickAt;
using testing_support::inkSpan;
using testing_support::pressKey;
using testing_support::waitFor;

// Wraps the parsed Money in a QVariant so the dataset holds typed amounts; footer and group sums
// are computed from these, e.g. 12.3456 + 0.0044 - 2.35 gives 10.0000, shown as "10.00".
QVariant money(const char* text) { return QVariant::fromValue(*Money::parse(QString::fromLatin1(text))); }

// id, name, amount, qty, flag, grp, sub
using Row = std::vector<QVariant>;

// Builds the seven fields in the order of Row's values and replaces whatever the dataset held
// before; tests call it again with an empty list to get a grid without rows. The name field's
// length of 20 is what the cell editor is limited to further down.
void load(db::Dataset& ds, std::vector<Row> rows)
{
    std::vector<db::FieldDef> fields = {
        {"id", db::FieldType::Int, 0, true},      {"name", db::FieldType::Text, 20},
        {"amount", db::FieldType::Money, 0},       {"qty", db::FieldType::Int, 0},
        {"flag", db::FieldType::Bool, 0},          {"grp", db::FieldType::Text, 10},
        {"sub", db::FieldType::Text, 10},
    };
    ds.load(std::move(fields), std::move(rows));
}

// The column indexes every test relies on: 0 is the flag check box, 1 the id, 2 the name with a
// fixed footer text, 3 the amount summed in the footer and in group footers, 4 the quantity summed
// in the footer only. The grp and sub fields have no column and only serve grouping.
std::vector<ui::GridColumn> standardColumns()
{
    return {
        {.field = "flag", .title = " ", .width = 30, .checkBox = true},
        {.field = "id", .title = "Код", .width = 50},
        {.field = "name", .title = "Наименование", .width = 120, .footer = ui::FooterKind::Text, .footerText = "Итого:"},
        {.field = "amount", .title = "Сумма", .width = 90, .footer = ui::FooterKind::Sum, .groupFooter = ui::FooterKind::Sum},
        {.field = "qty", .title = "Кол.", .width = 60, .footer = ui::FooterKind::Sum},
    };
}

// Nulls are spread over amount (row 2), qty (row 1) and flag (row 2), so sums and check boxes meet
// a NULL; the names mix upper and lower case for the case-blind search and the name sort.
std::vector<Row> sampleRows()
{
    return {
        {1, "альфа", money("12.3456"), 3, true, "A", "x"},
        {2, "Бета", money("0.0044"), QVariant(), false, "B", "y"},
        {3, "гамма", QVariant(), 4, QVariant(), "A", "y"},
        {4, "Дельта", money("-2.35"), -1, false, "A", "x"},
    };
}

// Each test gets a shown 700x300 grid over the four sample rows, with no database connection;
// TearDown destroys the grid before the base class tears down.
class Grid : public testing_support::WorkstationFixture {
protected:
    Grid() : WorkstationFixture({.database = false}) {}

    void SetUp() override
    {
        WorkstationFixture::SetUp();
        load(ds, sampleRows());
        grid = std::make_unique<ui::DataGrid>();
        grid->resize(700, 300);
        grid->setColumns(standardColumns());
        grid->setDataset(&ds);
        grid->show();
        // Lets show and layout settle, so header sections and visual rects are valid before the
        // first click or size check.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        grid.reset();
        WorkstationFixture::TearDown();
    }

    // A column whose visual position lies inside the frozen part is drawn by the frozen view while
    // that view is visible; clicks and rects must go to that view, or they would land on a section
    // covered by it.
    QTableView* viewOf(int column) const
    {
        return grid->visualColumn(column) < grid->frozenColumns() && grid->frozenView()->isVisible() ? grid->frozenView()
                                                                                                  : grid->view();
    }
    void clickCell(int row, int column, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTableView* v = viewOf(column);
        // Clicks the centre of the cell's rectangle in the chosen view's viewport, which is where
        // cell mouse events are delivered.
        clickAt(v->viewport(), v->visualRect(grid->gridModel()->index(row, column)).center(), mods);
    }
    // Reads by dataset position, not grid row, so the value is the stored one whatever grouping
    // the grid shows.
    QVariant value(int position, const char* field) const { return ds.valueAt(position, ds.fieldIndex(field)); }

    db::Dataset ds;
    std::unique_ptr<ui::DataGrid> grid;
};

// ---- sort texts ----

TEST(SortText, ParsesItemsWithOptionalBracketsAndDirections)
{
    struct Case {
        const char* text;
        std::vector<std::pair<const char*, bool>> keys;   // field, descending
    };
    // Empty and blank texts yield no keys; direction words match without regard to case, and
    // brackets around a field name are dropped.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"NameVid ASC, Tarnum DESC", {{"NameVid", false}, {"Tarnum", true}}},
        {"[compilingYear], [number] DESC", {{"compilingYear", false}, {"number", true}}},
        {"a desc,b Asc", {{"a", true}, {"b", false}}},
        {"[invStatus] DESC", {{"invStatus", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<db::SortKey> keys = ui::parseSortText(QString::fromLatin1(c.text));
        ASSERT_EQ(keys.size(), c.keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].field, QLatin1String(c.keys[i].first));
            EXPECT_EQ(keys[i].descending, c.keys[i].second);
        }
    }
    // Each of these must throw DbError: an unknown direction word, an empty item at the start or
    // end, an unclosed or empty bracket, two directions, and text right after a closing bracket.
    for (const char* bad : {"a UP", ", a", "a,", "[x", "[] ASC", "a ASC DESC", "[a]b"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ui::parseSortText(QString::fromLatin1(bad)), db::DbError);
    }
    // Writing back always spells out the direction, ASC included, with items joined by a comma and
    // a space.
    EXPECT_EQ(ui::sortText({{"a", false}, {"b", true}}), QStringLiteral("a ASC, b DESC"));
}

// ---- footers ----

TEST(GridFooter, SumsComeFromTheTypedValuesOfTheVisibleRows)
{
    // A plain TEST has no fixture, so the application is made here before the DataGrids below.
    app();
    struct Case {
        const char* name;
        std::vector<QVariant> amounts;
        const char* expected;
    };
    // Traces: 12.3456 + 0.0044 - 2.35 with the null skipped is 10.0000; 0.0025 + 0.0025 = 0.005
    // shows "0.01" and -0.005 shows "-0.01", so a half cent goes away from zero; 922337203685.4775
    // + 0.0002 = 922337203685.4777 rounds to two places. Only nulls, or no rows at all, give an
    // empty footer rather than "0.00".
    const Case cases[] = {
        {"four places, a null and a negative", {money("12.3456"), money("0.0044"), QVariant(), money("-2.35")}, "10.00"},
        {"half a cent up", {money("0.0025"), money("0.0025")}, "0.01"},
        {"half a cent down", {money("-0.005")}, "-0.01"},
        {"large", {money("922337203685.4775"), money("0.0002")}, "922337203685.48"},
        {"nulls only", {QVariant(), QVariant()}, ""},
        {"no rows", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::Dataset ds;
        std::vector<Row> rows;
        for (const QVariant& a : c.amounts)
            rows.push_back({int(rows.size()), "x", a, 1, false, "A", "x"});
        load(ds, rows);
        ui::DataGrid grid;
        grid.setColumns(standardColumns());
        grid.setDataset(&ds);
        // Column 3 is summed, column 2 shows its declared footer text whatever the rows, and
        // column 1 declares no footer and stays empty.
        EXPECT_EQ(grid.footerText(3), QString::fromUtf8(c.expected));
        EXPECT_EQ(grid.footerText(2), QStringLiteral("Итого:"));
        EXPECT_EQ(grid.footerText(1), QString());
    }
}

TEST_F(Grid, FooterFollowsTheDatasetFilterAndCodeSetTexts)
{
    // Before any filter: amounts give 10.00 as traced above, and qty sums 3 + null + 4 - 1 = 6.
    EXPECT_EQ(grid->footerText(3), QStringLiteral("10.00"));
    EXPECT_EQ(grid->footerText(4), QStringLiteral("6"));
    // The filter keeps group A (ids 1, 3 and 4); the grid only sees it after reload, and the
    // footers then sum just those rows.
    ds.setFilter([](const db::Dataset& d, int row) { return d.rowValue(row, d.fieldIndex("grp")).toString() == "A"; });
    grid->reload();
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->footerText(3), QStringLiteral("10.00"));   // 12.3456 - 2.35
    EXPECT_EQ(grid->footerText(4), QStringLiteral("6"));       // 3 + 4 - 1
    // With only id 2 left, its amount 0.0044 rounds to "0.00", while its qty is null, so the qty
    // footer is empty rather than "0".
    ds.setFilter([](const db::Dataset& d, int row) { return d.rowValue(row, d.fieldIndex("id")).toInt() == 2; });
    grid->reload();
    EXPECT_EQ(grid->footerText(3), QStringLiteral("0.00"));
    EXPECT_EQ(grid->footerText(4), QString());
    // A text set by code replaces the shown footer, also on column 1, which declares no footer at
    // all.
    grid->setFooterText(2, QStringLiteral("Итого по выставленным:"));
    EXPECT_EQ(grid->footerText(2), QStringLiteral("Итого по выставленным:"));
    grid->setFooterText(1, QStringLiteral("1234.5"));
    EXPECT_EQ(grid->footerText(1), QStringLiteral("1234.5"));
}

TEST_F(Grid, FooterSumsStandRightAndTextsLeft)
{
    std::vector<ui::GridColumn> columns = standardColumns();
    columns[3].footer = ui::FooterKind::Text;   // a sum that the owner writes
    grid->setColumns(columns);
    // Two frozen columns, so footer cells in both the frozen part and the scrolling part are
    // checked.
    grid->setFrozenColumns(2);
    grid->setFooterText(3, QStringLiteral("1234.5"));
    QCoreApplication::processEvents();
    struct Case {
        int column;
        const char* text;
        bool right;
    };
    const Case cases[] = {
        {2, "Итого:", false},
        {3, "1234.5", true},   // a text under amounts
        {4, "6", true},        // a sum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(grid->footerText(c.column), QString::fromUtf8(c.text));
        const QRect cell = grid->footerCellRect(c.column);
        // inkSpan gives the leftmost and rightmost painted pixel columns inside the cell, shrunk
        // by a pixel on each side to skip its frame; a negative left means nothing was painted.
        const auto [left, right] = inkSpan(grid.get(), cell.adjusted(1, 1, -1, -1));
        ASSERT_GE(left, 0);
        // Right-aligned text ends within 8 pixels of the right edge and starts more than 8 past
        // the left; left-aligned is the mirror. So an owner's text over amounts stands right like
        // a sum, while the name footer stands left.
        if (c.right) {
            EXPECT_GE(right, cell.right() - 8);
            EXPECT_GT(left, cell.left() + 8);
        } else {
            EXPECT_LE(left, cell.left() + 8);
            EXPECT_LT(right, cell.right() - 8);
        }
    }
}

// ---- sort markers ----

TEST_F(Grid, TitleClicksSetSortMarkersInMarkingOrder)
{
    // With marking on, title clicks change the markers; the last block turns it off and shows
    // titles then set nothing.
    grid->setSortMarking(true, true);
    int changes = 0;
    QObject::connect(grid.get(), &ui::DataGrid::sortMarkingChanged, grid.get(), [&] { ++changes; });
    struct Click { int column; bool ctrl; };
    struct Case {
        const char* name;
        std::vector<Click> clicks;
        std::vector<std::pair<int, bool>> markers;   // column, descending
    };
    // A plain click leaves only the clicked column, ascending, or turns it round if it was already
    // the sole marker; Ctrl adds a column ascending, turns it descending on the second click and
    // removes it on the third. A plain click on one of several marked columns resets to that
    // column alone, ascending.
    const Case cases[] = {
        {"one click", {{1, false}}, {{1, false}}},
        {"again: turned round", {{1, false}, {1, false}}, {{1, true}}},
        {"another column alone", {{1, false}, {2, false}}, {{2, false}}},
        {"ctrl adds", {{1, false}, {3, true}}, {{1, false}, {3, false}}},
        {"ctrl turns round", {{1, false}, {3, true}, {3, true}}, {{1, false}, {3, true}}},
        {"ctrl third time removes", {{1, false}, {3, true}, {3, true}, {3, true}}, {{1, false}}},
        {"plain click among several", {{1, false}, {3, true}, {3, false}}, {{3, false}}},
        {"ctrl removes the last", {{4, true}, {4, true}, {4, true}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no markers; the counter is reset after this clearing, so only
        // title clicks are counted.
        grid->setSortMarkers({});
        changes = 0;
        for (const Click& k : c.clicks)
            grid->clickTitle(k.column, k.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        std::vector<std::pair<int, bool>> got;
        for (const ui::SortMarker& m : grid->sortMarkers())
            got.emplace_back(m.column, m.descending);
        EXPECT_EQ(got, c.markers);
        // Every title click emits sortMarkingChanged once, including the click that removes the
        // last marker.
        EXPECT_EQ(changes, int(c.clicks.size()));
    }
    // A real click on a title, also on a frozen one.
    grid->setFrozenColumns(2);
    grid->setSortMarkers({});
    for (int column : {2, 1}) {
        QTableView* v = viewOf(column);
        QHeaderView* h = v->horizontalHeader();
        // Clicks the middle of the title section in the header of whichever view shows it: column
        // 1 lies in the frozen part, column 2 in the scrolling part. Each plain click must leave
        // exactly one marker, on that column.
        clickAt(h->viewport(), QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
        ASSERT_EQ(grid->sortMarkers().size(), 1u);
        EXPECT_EQ(grid->sortMarkers()[0].column, column);
    }
    // Off: titles set nothing.
    grid->setSortMarking(false);
    grid->setSortMarkers({});
    grid->clickTitle(1, Qt::NoModifier);
    EXPECT_TRUE(grid->sortMarkers().empty());
}

// ---- check boxes, cell clicks, edits ----

TEST_F(Grid, ACellClickIsReportedBeforeTheCheckBoxToggles)
{
    // Each click stores the flag as the handler read it, so the test can tell whether the toggle
    // happened before or after the signal.
    std::vector<std::pair<ui::CellClick, QVariant>> clicks;   // with the value seen by the handler
    QObject::connect(grid.get(), &ui::DataGrid::cellClicked, grid.get(), [&](const ui::CellClick& c) {
        // A negative position means the click was not on a data row, so no value is read.
        clicks.emplace_back(c, c.position >= 0 ? value(c.position, "flag") : QVariant());
    });
    // Row 0's flag starts true: the handler sees true, then the click turns it false and makes row
    // 0 the dataset's current record.
    clickCell(0, 0);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].first.position, 0);
    EXPECT_EQ(clicks[0].first.column, 0);
    EXPECT_EQ(clicks[0].first.visualColumn, 0);
    EXPECT_EQ(clicks[0].second, QVariant(true)) << "seen before the toggle";
    EXPECT_EQ(value(0, "flag"), QVariant(false));
    EXPECT_EQ(ds.recNo(), 0);

    // NULL is shown without a mark and becomes checked.
    clickCell(2, 0);
    EXPECT_EQ(value(2, "flag"), QVariant(true));
    EXPECT_EQ(ds.recNo(), 2) << "the clicked row is current";

    // The handler may make the field read-only for this click.
    QObject::connect(grid.get(), &ui::DataGrid::cellClicked, grid.get(), [&](const ui::CellClick& c) {
        grid->setFieldReadOnly("flag", c.position == 1);
    });
    clickCell(1, 0);
    EXPECT_EQ(value(1, "flag"), QVariant(false));
    clickCell(3, 0);
    EXPECT_EQ(value(3, "flag"), QVariant(true));

    // Space toggles the current check box; a click elsewhere toggles nothing.
    grid->view()->setCurrentIndex(grid->gridModel()->index(3, 0));
    pressKey(grid->view(), Qt::Key_Space, " ");
    EXPECT_EQ(value(3, "flag"), QVariant(false));
    clickCell(3, 2);
    EXPECT_EQ(value(3, "flag"), QVariant(false));
    EXPECT_EQ(clicks.back().first.column, 2);

    // After a column moved, the visual position is reported.
    grid->moveColumn(grid->visualColumn(2), 0);
    clickCell(3, 2);
    EXPECT_EQ(clicks.back().first.visualColumn, 0);
    EXPECT_EQ(clicks.back().first.column, 2);

    // A read-only grid edits nothing.
    grid->setReadOnly(true);
    clickCell(0, 0);
    EXPECT_EQ(value(0, "flag"), QVariant(false));
}

TEST_F(Grid, EveryNewCurrentRowIsReportedOnceWhoeverMovedIt)
{
    // A shown detail panel makes the grid emit rowDetailPanelShow with a reported move; the
    // counter checks it follows currentRowChanged except when no row is current.
    grid->setRowDetailPanel(new QLabel(QStringLiteral("подробности")), 40);
    grid->setRowDetailPanelVisible(true);
    std::vector<int> moves;   // positions reported
    int details = 0;          // detail panel asked to show the current row
    QObject::connect(grid.get(), &ui::DataGrid::currentRowChanged, grid.get(), [&](int p) { moves.push_back(p); });
    QObject::connect(grid.get(), &ui::DataGrid::rowDetailPanelShow, grid.get(), [&] { ++details; });
    const auto id = [&] { return value(ds.recNo(), "id").toInt(); };

    // A move by code (a search, a pick command) is reported like the user's.
    ASSERT_TRUE(ds.locate({"id"}, {3}));
    grid->syncToDataset();
    EXPECT_EQ(moves, std::vector<int>{2});
    EXPECT_EQ(details, 1);
    EXPECT_EQ(grid->currentPosition(), 2);

    // Nothing moved: nothing reported (a sort keeps the row, a freeze keeps it too).
    grid->syncToDataset();
    grid->reload();
    ds.setSort({{"name", true}});   // Дельта, гамма, Бета, альфа
    grid->reload();
    grid->beginUpdate();
    grid->endUpdate();
    EXPECT_EQ(moves, std::vector<int>{2});
    EXPECT_EQ(details, 1);
    EXPECT_EQ(id(), 3);

    // A frozen grid reports where the row ended up, once, when it thaws.
    grid->beginUpdate();
    ds.first();
    grid->syncToDataset();
    ds.last();
    grid->syncToDataset();
    EXPECT_EQ(moves.size(), 1u);
    grid->endUpdate();
    EXPECT_EQ(moves, (std::vector<int>{2, 3}));
    EXPECT_EQ(details, 2);
    EXPECT_EQ(id(), 1);

    // A re-read row is another row even where the old one stood.
    load(ds, sampleRows());
    ASSERT_TRUE(ds.locate({"id"}, {1}));
    grid->reload();
    EXPECT_EQ(moves, (std::vector<int>{2, 3, 3}));
    EXPECT_EQ(details, 3);

    // The user's move, as before.
    clickCell(0, 1);
    EXPECT_EQ(moves.back(), 0);
    EXPECT_EQ(details, 4);
    EXPECT_EQ(id(), 4);

    // No rows left: reported without a row, the panel is not asked.
    load(ds, {});
    grid->reload();
    EXPECT_EQ(moves.back(), -1);
    EXPECT_EQ(details, 4);
}

TEST_F(Grid, EditsArePostedAndARefusedPostPutsTheOldValueBack)
{
    std::vector<QString> boxes;
    // The hook replaces the message box: it collects error texts and answers Ok, so nothing waits
    // for a user.
    ui::setMessageHook([&](ui::BoxKind kind, const QString&, const QString& text) {
        EXPECT_EQ(kind, ui::BoxKind::Error);
        boxes.push_back(text);
        return QMessageBox::Ok;
    });
    std::vector<std::tuple<int, int, QVariant>> posted;
    // The handler receives the position, the column and the value held before the edit, while the
    // dataset already holds the new one; it refuses the name "нельзя" by throwing.
    grid->setPostHandler([&](int position, int column, const QVariant& old) {
        posted.emplace_back(position, column, old);
        if (value(position, "name").toString() == "нельзя")
            throw db::DbError("Изменение отклонено базой данных");
    });
    ui::GridModel* m = grid->gridModel();
    const QModelIndex name1 = m->index(1, 2);
    ASSERT_TRUE(m->flags(name1) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->setData(name1, QStringLiteral("Бета-2"), Qt::EditRole));
    EXPECT_EQ(value(1, "name").toString(), QStringLiteral("Бета-2"));
    // The refused edit is still posted, but setData returns false, the name is back to "Бета-2"
    // (the old value handed to the handler), and the shown error gains a final period.
    EXPECT_FALSE(m->setData(name1, QStringLiteral("нельзя"), Qt::EditRole));
    EXPECT_EQ(value(1, "name").toString(), QStringLiteral("Бета-2"));
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(std::get<2>(posted[1]).toString(), QStringLiteral("Бета-2"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("Изменение отклонено базой данных."));
    // A read-only field (id) and a read-only column take no edits.
    EXPECT_FALSE(m->flags(m->index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->setData(m->index(1, 1), 7, Qt::EditRole));
    // The editor is limited to the field's width.
    std::unique_ptr<QWidget> editor(grid->view()->itemDelegate()->createEditor(grid->view()->viewport(), {}, name1));
    auto* edit = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), 20);
}

// ---- frozen columns ----

TEST_F(Grid, FrozenColumnsAreTheLeadingOnesByPosition)
{
    // Lists the logical columns the frozen view shows, in visual order, skipping hidden sections.
    const auto frozenShown = [&] {
        std::vector<int> shown;
        QHeaderView* h = grid->frozenView()->horizontalHeader();
        for (int v = 0; v < h->count(); ++v)
            if (!h->isSectionHidden(h->logicalIndex(v)))
                shown.push_back(h->logicalIndex(v));
        return shown;
    };
    grid->setFrozenColumns(2);
    EXPECT_TRUE(grid->frozenView()->isVisible());
    EXPECT_EQ(frozenShown(), (std::vector<int>{0, 1}));
    // The frozen view is exactly as wide as its shown columns: 30 + 50 for flag and id.
    EXPECT_EQ(grid->frozenView()->width(), 30 + 50);
    // Moving amount (90) to position 0 puts amount and flag in front, 90 + 30 wide.
    grid->moveColumn(3, 0);
    EXPECT_EQ(frozenShown(), (std::vector<int>{3, 0}));
    EXPECT_EQ(grid->frozenView()->width(), 90 + 30);
    // Hidden amount still holds position 0, so the two frozen positions now show only the flag;
    // visibleColumns drops column 3 as well.
    grid->setColumnVisible(3, false);
    EXPECT_EQ(frozenShown(), (std::vector<int>{0}));
    EXPECT_EQ(grid->visibleColumns(), (std::vector<int>{0, 1, 2, 4}));
    // Scrolling to a scrolling column never leaves it under the frozen ones.
    grid->resize(220, 300);
    QCoreApplication::processEvents();
    grid->view()->scrollTo(grid->gridModel()->index(0, 4));
    grid->view()->scrollTo(grid->gridModel()->index(0, 2));
    EXPECT_GE(grid->view()->columnViewportPosition(2), grid->frozenView()->width());
    // No rows: the frozen titles stay; the frozen part steps aside for the empty text.
    load(ds, {});
    grid->reload();
    EXPECT_TRUE(grid->frozenView()->isVisible());
    // With no rows the frozen view shrinks to the header's height, so only its titles remain over
    // the empty text.
    EXPECT_EQ(grid->frozenView()->height(), grid->view()->horizontalHeader()->height());
}

// ---- colours ----

TEST_F(Grid, RowsTakeTheAlternatingColoursAndTheCallbacksColour)
{
    // Even rows get their own colour, odd rows the same colour as the background.
    const QColor background(208, 230, 208), even(196, 223, 196), odd(208, 230, 208), marked(174, 174, 255);
    grid->setRowColors(background, even, odd);
    std::vector<ui::CellInfo> asked;
    // The grid asks the handler for each cell's style and takes what it sets; here rows whose qty
    // is 4 get the marked colour.
    grid->setCellParamsHandler([&](const ui::CellInfo& c, ui::CellStyle& s) {
        asked.push_back(c);
        if (c.position >= 0 && value(c.position, "qty").toInt() == 4)
            s.background = marked;
    });
    // Row 2 carries qty 4.
    EXPECT_EQ(grid->cellStyle(0, 2).background, even);
    EXPECT_EQ(grid->cellStyle(1, 2).background, odd);
    EXPECT_EQ(grid->cellStyle(2, 2).background, marked);
    EXPECT_EQ(grid->cellStyle(3, 2).background, odd);
    ASSERT_FALSE(asked.empty());
    // The last cell asked for was row 3, whose dataset position equals its row, since nothing is
    // grouped.
    EXPECT_EQ(asked.back().row, 3);
    EXPECT_EQ(asked.back().position, 3);

    // What is painted: a spot of each row's cell without text.
    grid->view()->setCurrentIndex(grid->gridModel()->index(0, 1));
    const QImage image = grid->view()->viewport()->grab().toImage();
    for (int row : {1, 2, 3}) {
        const QRect cell = grid->view()->visualRect(grid->gridModel()->index(row, 2));
        // Samples 3 pixels left of the cell's right edge at mid height, clear of the name text;
        // the painted colour must be the style the grid reports.
        const QColor painted = image.pixelColor(cell.right() - 3, cell.center().y());
        EXPECT_EQ(painted.rgb(), grid->cellStyle(row, 2).background.rgb()) << "row " << row;
    }
}

// ---- grouping ----

TEST_F(Grid, GroupsByTwoFieldsWithGroupFooters)
{
    grid->setGrouping({"grp", "sub"});
    // One string per grid row: headers with level and the group value from column 0, footers with
    // level and the amount from column 3, data rows with the id from column 1.
    const auto describe = [&] {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r) {
            switch (grid->rowKind(r)) {
            case ui::RowKind::GroupHeader: out << "H" + QString::number(grid->gridModel()->groupLevel(r)) + ":" + grid->cellText(r, 0); break;
            case ui::RowKind::GroupFooter: out << "F" + QString::number(grid->gridModel()->groupLevel(r)) + ":" + grid->cellText(r, 3); break;
            case ui::RowKind::Data: out << "D:" + grid->cellText(r, 1); break;
            }
        }
        return out;
    };
    // Rows: 1 (A,x,12.3456), 2 (B,y,0.0044), 3 (A,y,null), 4 (A,x,-2.35).
    EXPECT_EQ(describe(), (QStringList{"H0:A", "H1:x", "D:1", "D:4", "F1:10.00", "H1:y", "D:3", "F1:", "F0:10.00",
                                       "H0:B", "H1:y", "D:2", "F1:0.00", "F0:0.00"}));
    // A header row spans every column from column 0.
    EXPECT_EQ(grid->view()->columnSpan(0, 0), grid->columnCount());
    // The dataset's own order holds inside a group.
    ds.setSort({{"id", true}});
    grid->reload();
    EXPECT_EQ(describe().mid(0, 4), (QStringList{"H0:A", "H1:x", "D:4", "D:1"}));
    // The grid's current row is the dataset's current row, group rows aside.
    grid->view()->setCurrentIndex(grid->gridModel()->index(3, 1));
    EXPECT_EQ(grid->currentPosition(), ds.recNo());
    EXPECT_EQ(value(ds.recNo(), "id").toInt(), 1);
    grid->view()->setCurrentIndex(grid->gridModel()->index(0, 1));
    EXPECT_EQ(grid->currentPosition(), -1);

    // Collapsing group 0 and reloading leaves only its header; expandAllGroups brings all 14 rows
    // back, collapseAllGroups leaves the two level-0 headers.
    grid->gridModel()->setGroupExpanded(0, false);
    grid->reload();
    EXPECT_EQ(describe(), (QStringList{"H0:A", "H0:B", "H1:y", "D:2", "F1:0.00", "F0:0.00"}));
    grid->expandAllGroups();
    EXPECT_EQ(describe().size(), 14);
    grid->collapseAllGroups();
    EXPECT_EQ(describe(), (QStringList{"H0:A", "H0:B"}));

    // Group rows take the group colour, bold when asked.
    grid->setGrouping({"grp"}, QColor(255, 250, 220), true);
    EXPECT_EQ(describe(), (QStringList{"H0:A", "D:4", "D:3", "D:1", "F0:10.00", "H0:B", "D:2", "F0:0.00"}));
    EXPECT_EQ(grid->cellStyle(0, 2).background, QColor(255, 250, 220));
    EXPECT_TRUE(grid->cellStyle(0, 2).font.bold());
    EXPECT_FALSE(grid->cellStyle(1, 2).font.bold());
}

// ---- lifetime ----

// The views, headers and footer call back into the grid while they are hidden and deleted;
// that must happen while the grid still is a DataGrid, not in ~QWidget after it stopped
// being one. Checked through the base pointer, which stays valid until ~QObject.
TEST(GridLifetime, ThePartsGoWhileTheGridIsStillAGrid)
{
    app();
    db::Dataset ds;
    load(ds, sampleRows());
    auto grid = std::make_unique<ui::DataGrid>();
    grid->resize(500, 200);
    grid->setColumns(standardColumns());
    grid->setDataset(&ds);
    grid->setFrozenColumns(1);
    grid->setSearchPanel(true);
    grid->setRowDetailPanel(new QLabel(QStringLiteral("подробности")), 40);
    grid->setRowDetailPanelVisible(true);
    grid->show();
    QCoreApplication::processEvents();
    const QObject* self = grid.get();
    QStringList late;
    const QList<QWidget*> parts = grid->findChildren<QWidget*>();
    ASSERT_FALSE(parts.isEmpty());
    for (QWidget* w : parts)
        QObject::connect(w, &QObject::destroyed, [&late, self, name = QString::fromLatin1(w->metaObject()->className())] {
            if (!qobject_cast<const ui::DataGrid*>(self))
                late << name;
        });
    grid.reset();
    EXPECT_EQ(late, QStringList());
}

// ---- empty text, search, titles ----

TEST_F(Grid, AnEmptyGridShowsItsText)
{
    load(ds, {});
    grid->reload();
    // Counts pixels darker than mid grey in the viewport; with no rows and no empty text nothing
    // dark is painted.
    const auto ink = [&] {
        const QImage image = grid->view()->viewport()->grab().toImage();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ++dark;
        return dark;
    };
    EXPECT_EQ(ink(), 0);
    grid->setEmptyText(QStringLiteral("Выборка не дала результатов"));
    // More than 20 dark pixels means the text was drawn.
    EXPECT_GT(ink(), 20);
    EXPECT_EQ(grid->currentPosition(), -1);
    // With no rows there is no current row and no amount sum.
    EXPECT_EQ(grid->footerText(3), QString());
}

TEST_F(Grid, SearchMovesToMatchingRowsWithoutRegardToCase)
{
    grid->setSearchPanel(true);
    // A case-blind substring match: "ЕЛЬ" is found in Дельта, id 4.
    grid->setSearchText(QStringLiteral("ЕЛЬ"));
    EXPECT_EQ(value(ds.recNo(), "id").toInt(), 4);
    grid->setSearchText(QStringLiteral("а"));   // альфа, Бета, гамма, Дельта
    EXPECT_EQ(value(ds.recNo(), "id").toInt(), 1);
    // findNext searches on after the current row: the next name containing "а" is Бета, id 2, and
    // "МА" is then found in гамма, id 3.
    EXPECT_TRUE(grid->findNext(QStringLiteral("а")));
    EXPECT_EQ(value(ds.recNo(), "id").toInt(), 2);
    EXPECT_TRUE(grid->findNext(QStringLiteral("МА")));
    EXPECT_EQ(value(ds.recNo(), "id").toInt(), 3);
    // Without a match it returns false and the current row stays where it was.
    EXPECT_FALSE(grid->findNext(QStringLiteral("омега")));
    EXPECT_EQ(value(ds.recNo(), "id").toInt(), 3);
    EXPECT_TRUE(grid->findNext(QStringLiteral("альфа")));   // from the top again
    EXPECT_EQ(value(ds.recNo(), "id").toInt(), 1);
}

TEST_F(Grid, TwoLevelTitlesShareTheirUpperPart)
{
    const int single = grid->view()->horizontalHeader()->sizeHint().height();
    std::vector<ui::GridColumn> columns = standardColumns();
    // The part before '|' is an upper title shared by columns 3 and 4; the header then grows
    // taller than one and a half single-line heights.
    columns[3].title = "Продавец|Номер ЭСЧФ";
    columns[4].title = "Продавец|Дата ";
    grid->setColumns(columns);
    EXPECT_GT(grid->view()->horizontalHeader()->sizeHint().height(), single * 3 / 2);
    ui::GridPrinter printer;
    printer.setGrid(grid.get());
    // The printer splits titles the same way at '|'; column 2 has no '|' and so no upper part, and
    // the trailing space of "Дата " is kept.
    printer.layout(QSizeF(800, 1000), 96);
    ASSERT_EQ(printer.columns().size(), 5u);
    EXPECT_EQ(printer.columns()[3].upper, QStringLiteral("Продавец"));
    EXPECT_EQ(printer.columns()[3].title, QStringLiteral("Номер ЭСЧФ"));
    EXPECT_EQ(printer.columns()[4].title, QStringLiteral("Дата "));
    EXPECT_EQ(printer.columns()[2].upper, QString());
}

TEST_F(Grid, AColumnIsNeverNarrowerThanItsTitle)
{
    struct Case {
        int column;
        const char* title;
        int width;          // declared
        const char* shown;  // the text that must fit
    };
    // The declared widths 10, 20 and 12 are too narrow for their titles, while 50 suffices for
    // "Код"; for a two-level title only its lower part must fit.
    const Case cases[] = {
        {4, "Доп.", 10, "Доп."},
        {2, "Наименование товара", 20, "Наименование товара"},
        {3, "Продавец|Номер ЭСЧФ", 12, "Номер ЭСЧФ"},
        {1, "Код", 50, "Код"},
    };
    std::vector<ui::GridColumn> columns = standardColumns();
    for (const Case& c : cases) {
        columns[size_t(c.column)].title = QString::fromUtf8(c.title);
        columns[size_t(c.column)].width = c.width;
    }
    grid->setColumns(columns);
    grid->setFrozenColumns(2);
    QCoreApplication::processEvents();
    QHeaderView* h = grid->view()->horizontalHeader();
    // The width a title needs: its text advance plus the header margin on both sides.
    const auto needed = [&](const char* shown) {
        return h->fontMetrics().horizontalAdvance(QString::fromUtf8(shown))
            + 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    };
    const auto checkAll = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.title);
            EXPECT_GE(h->sectionSize(c.column), needed(c.shown));
            // Nothing of it is cut off where it is drawn.
            const int room = h->sectionSize(c.column) - 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            // elidedText returns the text unchanged only when it fits the room, so equality means
            // nothing is cut off.
            EXPECT_EQ(h->fontMetrics().elidedText(QString::fromUtf8(c.shown), Qt::ElideRight, room),
                      QString::fromUtf8(c.shown));
            EXPECT_EQ(grid->columnWidth(c.column), h->sectionSize(c.column));
        }
        // The frozen header's section for the id column must match the scrolling header's.
        EXPECT_EQ(grid->frozenView()->horizontalHeader()->sectionSize(1), h->sectionSize(1));
    };
    checkAll("declared");
    EXPECT_EQ(h->sectionSize(1), 50) << "a declared width that is wide enough stays";

    // Three ways to narrow: setColumnWidth by code, a section resize on the scrolling header, and
    // one on the frozen header; each must be widened back to fit.
    grid->setColumnWidth(4, 3);
    h->resizeSection(2, 5);                                  // as a drag does
    grid->frozenView()->horizontalHeader()->resizeSection(1, 4);
    checkAll("set narrower");

    // Doubling the font widens the titles, and the sections must follow.
    QFont bigger = grid->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    grid->setFont(bigger);
    QCoreApplication::processEvents();
    checkAll("in a bigger font");

    // Hiding and showing a column again must not bring back a narrower width.
    grid->setColumnVisible(4, false);
    grid->setColumnVisible(4, true);
    checkAll("hidden and shown again");
}

TEST_F(Grid, AColumnShowsItsLongestTextsWhole)
{
    std::vector<ui::GridColumn> columns = standardColumns();
    const QStringList texts = {QStringLiteral("Выставлен.Аннулирован"), QStringLiteral("Неизвестный статус")};
    columns[2].width = 40;
    // Both texts must show whole in column 2, though it declares only 40.
    columns[2].fitTexts = texts;
    grid->setColumns(columns);
    QTableView* v = grid->view();
    const auto checkAll = [&](const char* when) {
        SCOPED_TRACE(when);
        // The text stands inside the focus frame's margin and a pixel on each side; the grid
        // line takes the cell's last pixel.
        const int room = grid->columnWidth(2) - 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1) - 1;
        for (const QString& text : texts)
            EXPECT_EQ(v->fontMetrics().elidedText(text, Qt::ElideRight, room), text);
    };
    checkAll("declared narrower");
    EXPECT_EQ(grid->columnWidth(1), 50) << "a column without such texts keeps its width";
    QFont bigger = grid->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    grid->setFont(bigger);
    QCoreApplication::processEvents();
    checkAll("in a bigger font");
}

TEST_F(Grid, ColumnsWidenToTheirValuesUpToTheirCapAndTheFillColumnTakesTheRoomLeft)
{
    std::vector<ui::GridColumn> columns = standardColumns();
    columns[2].title = QStringLiteral("Имя");
    columns[2].width = 40;
    // Column 2 grows to its longest value, but never past 300; qty takes whatever room the visible
    // columns leave.
    columns[2].fitContentMax = 300;   // "name"
    columns[4].fill = true;           // "qty"
    grid->setColumns(columns);
    QTableView* v = grid->view();
    const QFontMetrics fm(v->font());
    // The text stands inside the focus frame's margin and a pixel on each side; the grid line
    // takes the cell's last pixel.
    const int padding = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1) + 1;
    const auto room = [&] {
        int total = 0;
        for (int c : grid->visibleColumns())
            total += grid->columnWidth(c);
        return total;
    };
    // The longest name ("Дельта") whole; the room left goes to "Кол.", never below its width.
    EXPECT_EQ(grid->columnWidth(2), std::max(40, fm.horizontalAdvance(QStringLiteral("Дельта")) + padding));
    // The visible widths add up to the viewport's width, the rest having gone to qty.
    EXPECT_EQ(room(), v->viewport()->width());
    EXPECT_GT(grid->columnWidth(4), 60);
    // At 200 pixels there is no room left, and qty stays at its declared 60 instead of shrinking.
    grid->resize(200, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->columnWidth(4), 60);
    grid->resize(700, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(room(), v->viewport()->width());

    // A longer value widens the column at the next reload, up to its cap; the rest shows as
    // the cell's tool tip.
    std::vector<Row> rows = sampleRows();
    // Both longer names exceed the cap, so the column stops at 300 and row 3's value is cut.
    rows[1][1] = QStringLiteral("Бета-каротин с длинным названием");
    rows[3][1] = QStringLiteral("Дельта ").repeated(20).trimmed();
    load(ds, rows);
    grid->reload();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->columnWidth(2), 300);
    EXPECT_EQ(room(), v->viewport()->width());
    // Hides any tip and waits until it is gone, so an old tip is not mistaken for the new one;
    // then sends a ToolTip help event at the cell's centre straight to the viewport.
    const auto tipAt = [&](int row, int column) {
        QToolTip::hideText();
        EXPECT_TRUE(testing_support::waitFor([] { return !QToolTip::isVisible(); }));
        const QPoint at = v->visualRect(grid->gridModel()->index(row, column)).center();
        QHelpEvent help(QEvent::ToolTip, at, v->viewport()->mapToGlobal(at));
        QApplication::sendEvent(v->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(3, 2), rows[3][1].toString());
    EXPECT_EQ(tipAt(1, 2), QString()) << "a whole value has no tool tip";
    QToolTip::hideText();

    // At its full width the grid shows every column whole, without the fill column's extra.
    grid->resize(grid->fullWidth(), 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(testing_support::cutColumns(grid.get()), QStringList());
    grid->resize(grid->fullWidth() - 20, 300);
    QCoreApplication::processEvents();
    EXPECT_NE(testing_support::cutColumns(grid.get()), QStringList());
}

TEST_F(Grid, ThePreviewOpensOverMostOfTheScreenWithThePageFittedToItsWidth)
{
    ui::GridPrinter printer;
    printer.setGrid(grid.get());
    QSize size;
    QRect screen;
    std::optional<QPrintPreviewWidget::ZoomMode> mode;
    // preview() blocks in the dialog's own event loop, so a timer polling every 20 ms finds the
    // modal dialog, records its size, its screen and the zoom mode, and rejects it so that
    // preview() returns.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        size = dialog->size();
        screen = dialog->screen()->availableGeometry();
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
            mode = preview->zoomMode();
        dialog->reject();
    });
    poll.start(20);
    printer.preview(grid.get());
    ASSERT_TRUE(mode.has_value());
    // The dialog covers at least four fifths of the available screen in each direction.
    EXPECT_GE(size.width(), screen.width() * 4 / 5);
    EXPECT_GE(size.height(), screen.height() * 4 / 5);
    EXPECT_EQ(*mode, QPrintPreviewWidget::FitToWidth);
}

TEST_F(Grid, TheEmptyAreaHasTheGridsColourAndAnEmptyGridKeepsFrozenTitlesAndFooter)
{
    const QColor background(213, 234, 236);
    grid->setRowColors(background, QColor(196, 222, 223), background);
    grid->setFrozenColumns(2);
    // At 260 pixels the columns are wider than the grid, so the non-frozen ones scroll.
    grid->resize(260, 300);   // narrower than the columns: the others scroll
    QCoreApplication::processEvents();

    // Grabs the whole grid and reads the pixel at a point given in a part's own coordinates.
    const auto pixelAt = [&](QWidget* w, QPoint p) {
        return QColor(grid->grab().toImage().pixel(w->mapTo(grid.get(), p)));
    };
    // Over the footer cell of each column its title, in the frozen part or the scrolling one.
    const auto checkFooter = [&] {
        for (int column : grid->visibleColumns()) {
            SCOPED_TRACE(column);
            const bool frozen = grid->visualColumn(column) < 2 && grid->frozenView()->isVisible();
            QHeaderView* h = (frozen ? grid->frozenView() : grid->view())->horizontalHeader();
            const QPoint title = h->viewport()->mapTo(grid.get(), QPoint(h->sectionViewportPosition(column), 0));
            EXPECT_EQ(grid->footerCellRect(column).x(), title.x());
            EXPECT_EQ(grid->footerCellRect(column).width(), h->sectionSize(column));
        }
    };

    // With rows: below the last row, in the scrolling part and in the frozen one.
    QWidget* vp = grid->view()->viewport();
    QWidget* frozenVp = grid->frozenView()->viewport();
    // The viewport is taller than four rows plus 20 pixels, so the points sampled near its bottom
    // lie below the last row.
    ASSERT_GT(vp->height(), 4 * grid->view()->rowHeight(0) + 20);
    EXPECT_EQ(pixelAt(vp, QPoint(vp->width() - 3, vp->height() - 3)), background);
    EXPECT_EQ(pixelAt(frozenVp, QPoint(5, vp->height() - 3)), background);
    checkFooter();

    // Without rows.
    load(ds, {});
    grid->reload();
    QCoreApplication::processEvents();
    EXPECT_EQ(pixelAt(vp, QPoint(vp->width() - 3, vp->height() - 3)), background);
    EXPECT_EQ(pixelAt(vp, QPoint(5, vp->height() / 2)), background);
    EXPECT_TRUE(grid->frozenView()->isVisible()) << "the frozen titles stay";
    EXPECT_EQ(grid->frozenView()->width(), 30 + 50);
    checkFooter();
    // Scrolled fully right, the footer cells still follow their titles, and the frozen header
    // starts where the scrolling one does.
    QScrollBar* bar = grid->view()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    checkFooter();
    const QPoint frozenTitle = grid->frozenView()->horizontalHeader()->mapTo(grid.get(), QPoint(0, 0));
    EXPECT_EQ(frozenTitle, grid->view()->horizontalHeader()->mapTo(grid.get(), QPoint(0, 0)));
    // The empty text is not hidden under the frozen part.
    EXPECT_LE(grid->frozenView()->height(), grid->view()->horizontalHeader()->height());
}

// ---- printing ----

TEST(GridPrinting, PagesRepeatTheTitlesAndHoldEveryRowInOrder)
{
    app();
    db::Dataset ds;
    std::vector<Row> rows;
    for (int i = 1; i <= 120; ++i)
        rows.push_back({i, QStringLiteral("строка %1").arg(i), money("1.25"), i, i % 2 == 0, i <= 70 ? "A" : "B", "x"});
    load(ds, rows);
    ui::DataGrid grid;
    grid.setColumns(standardColumns());
    grid.setDataset(&ds);
    // With the id hidden, printed cells are flag, name, amount and qty.
    grid.setColumnVisible(1, false);

    ui::GridPrinter printer;
    printer.setGrid(&grid);
    printer.options().title = QStringLiteral("Выставленные ЭСЧФ");
    const QSizeF page(700, 900);
    printer.layout(page, 96);
    const int width = 30 + 120 + 90 + 60;   // the visible columns
    // The 300 pixels of visible columns are scaled to the 700-wide page: 700 / 300 ≈ 2.33.
    EXPECT_DOUBLE_EQ(printer.scale(), page.width() / width);
    ASSERT_GT(printer.pages().size(), 1u);
    std::vector<int> ids;
    for (size_t p = 0; p < printer.pages().size(); ++p) {
        const auto& lines = printer.pages()[p].lines;
        ASSERT_FALSE(lines.empty());
        size_t first = 0;
        // Only the first page opens with the title line; every page then repeats the column
        // titles.
        if (p == 0) {
            EXPECT_EQ(lines[0].kind, ui::GridPrinter::LineKind::Title);
            EXPECT_EQ(lines[0].cells.value(0), QStringLiteral("Выставленные ЭСЧФ"));
            first = 1;
        }
        EXPECT_EQ(lines[first].kind, ui::GridPrinter::LineKind::ColumnTitles);
        EXPECT_EQ(lines[first].cells, (QStringList{" ", "Наименование", "Сумма", "Кол."}));
        for (const auto& line : lines)
            if (line.kind == ui::GridPrinter::LineKind::Data) {
                // The number after the space in "строка N" is the row's id; the check mark of
                // column 0 is 1 on even ids.
                ids.push_back(line.cells.value(1).section(u' ', 1).toInt());
                EXPECT_EQ(line.checks.at(0), ids.back() % 2 == 0 ? 1 : 0);
            }
    }
    std::vector<int> expected(120);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(ids, expected);
    const auto& last = printer.pages().back().lines.back();
    EXPECT_EQ(last.kind, ui::GridPrinter::LineKind::Footer);
    // The last line is the footer: nothing under the flag, the text under the name, 120 × 1.25 =
    // 150.00, and 1 + … + 120 = 7260.
    EXPECT_EQ(last.cells, (QStringList{"", "Итого:", "150.00", "7260"}));

    // Groups and their footers are printed too.
    grid.setGrouping({"grp"});
    printer.layout(page, 96);
    QStringList groupLines;
    for (const auto& pg : printer.pages())
        for (const auto& line : pg.lines)
            if (line.kind == ui::GridPrinter::LineKind::GroupHeader)
                groupLines << "H:" + line.cells.value(0);
            else if (line.kind == ui::GridPrinter::LineKind::GroupFooter)
                groupLines << "F:" + line.cells.value(2);
    // Group A has 70 rows, 70 × 1.25 = 87.50; B has 50, 62.50; the footer's amount is cell 2
    // because the id is hidden.
    EXPECT_EQ(groupLines, (QStringList{"H:A", "F:87.50", "H:B", "F:62.50"}));

    // To a PDF file: one page each.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("list.pdf");
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(pdf);
    device.setPageMargins(QMarginsF(1, 1, 1, 1), QPageLayout::Millimeter);
    printer.print(&device);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Counts page objects: "/Type /Page" followed by a newline, space, slash or '>' leaves out
    // "/Type /Pages".
    const qsizetype pageObjects = bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page ")
        + bytes.count("/Type /Page/") + bytes.count("/Type /Page>");
    EXPECT_EQ(pageObjects, qsizetype(printer.pages().size()));
}

// ---- combo box ----

TEST(ComboBoxSemantics, TheIndexIsTheChosenItemAndOnlyTheUserChangesFireEvents)
{
    app();
    ui::ComboBox cb;
    // Autocomplete is off, so typed text is not completed to an item.
    cb.setAutoComplete(false);
    std::vector<int> userChanges;
    std::vector<int> released;
    QObject::connect(&cb, &ui::ComboBox::userChanged, [&](int i) { userChanges.push_back(i); });
    QObject::connect(&cb, &ui::ComboBox::keyReleased, [&](int k, Qt::KeyboardModifiers) { released.push_back(k); });
    cb.clearItems();
    cb.addItemWithObject("<все>");
    cb.addItemWithObject("Один", 11);
    cb.addItemWithObject("Два", 12);
    // Setting the index by code fires no userChanged; an item added without an object, and an
    // index out of range, both give a null object.
    cb.setItemIndex(0);
    EXPECT_TRUE(userChanges.empty());
    EXPECT_EQ(cb.itemIndex(), 0);
    EXPECT_TRUE(cb.itemObject(0).isNull());
    EXPECT_EQ(cb.itemObject(2).toInt(), 12);
    EXPECT_TRUE(cb.itemObject(7).isNull());

    // Typing over selected text replaces it with "д"; no item matches exactly, so the index is -1,
    // and the key release is reported.
    cb.lineEdit()->selectAll();
    pressKey(&cb, Qt::Key_A, QStringLiteral("д"));
    EXPECT_EQ(cb.text(), QStringLiteral("д"));
    EXPECT_EQ(cb.itemIndex(), -1);
    EXPECT_EQ(released, (std::vector<int>{Qt::Key_A}));

    // setCurrentIndex is taken as the user's pick and fires userChanged.
    cb.setCurrentIndex(2);   // the user's pick
    EXPECT_EQ(cb.itemIndex(), 2);
    EXPECT_EQ(userChanges, (std::vector<int>{2}));
    // setText selects an item only on an exact match: "Два" gives 2, "Дв" gives -1.
    cb.setText("Два");
    EXPECT_EQ(cb.itemIndex(), 2);
    cb.setText("Дв");
    EXPECT_EQ(cb.itemIndex(), -1);

    // Dropped down: the edit keeps text, caret and typing; arrow keys choose.
    cb.setText("Од");
    cb.setCaretPosition(1);
    cb.dropDown();
    EXPECT_TRUE(cb.isDroppedDown());
    EXPECT_EQ(cb.text(), QStringLiteral("Од"));
    EXPECT_EQ(cb.caretPosition(), 1);
    released.clear();
    // A key pressed in the open list goes to the edit at the caret: "О" + "x" + "д".
    pressKey(cb.view(), Qt::Key_A, QStringLiteral("x"));
    EXPECT_EQ(cb.text(), QStringLiteral("Оxд"));
    EXPECT_EQ(released, (std::vector<int>{Qt::Key_A}));
    userChanges.clear();
    // From item 0, Down chooses item 1, copies its text into the edit and fires userChanged once.
    cb.view()->setCurrentIndex(cb.model()->index(0, 0));
    pressKey(cb.view(), Qt::Key_Down);
    EXPECT_EQ(cb.itemIndex(), 1);
    EXPECT_EQ(cb.text(), QStringLiteral("Один"));
    EXPECT_EQ(userChanges, (std::vector<int>{1}));
    EXPECT_EQ(released.back(), int(Qt::Key_Down));
    cb.hidePopup();
    EXPECT_FALSE(cb.isDroppedDown());

    // Enter never adds the typed text as an item.
    cb.lineEdit()->selectAll();
    pressKey(&cb, Qt::Key_A, QStringLiteral("z"));
    pressKey(&cb, Qt::Key_Return);
    EXPECT_EQ(cb.count(), 3);
}

// ---- disabled-control holds ----

TEST(EnableHolds, AControlStaysDisabledWhileAnyHolderKeepsIt)
{
    app();
    QTabWidget tabs;
    auto* page = new QWidget;
    tabs.addTab(new QWidget, "a");
    tabs.addTab(page, "b");
    QPushButton button;
    // Two holds need two releases; the control is enabled again only when its count is back to 0,
    // for a plain button as for a tab page.
    for (QWidget* w : {static_cast<QWidget*>(&button), page}) {
        ui::holdDisabled(w);
        ui::holdDisabled(w);
        EXPECT_FALSE(ui::isControlEnabled(w));
        EXPECT_EQ(ui::disabledHolds(w), 2);
        ui::releaseDisabled(w);
        EXPECT_FALSE(ui::isControlEnabled(w));
        ui::releaseDisabled(w);
        EXPECT_TRUE(ui::isControlEnabled(w));
        EXPECT_EQ(ui::disabledHolds(w), 0);
    }
    // A held page is disabled in its contents; its tab stays selectable and current.
    tabs.setCurrentWidget(page);
    ui::holdDisabled(page);
    EXPECT_FALSE(page->isEnabled());
    EXPECT_TRUE(tabs.isTabEnabled(1));
    EXPECT_EQ(tabs.currentIndex(), 1);
    ui::releaseDisabled(page);
    EXPECT_TRUE(page->isEnabled());
    EXPECT_EQ(tabs.currentIndex(), 1);
    ui::releaseDisabled(&button);   // no hold: enables
    EXPECT_TRUE(button.isEnabled());
}

// ---- worker thread ----

class Probe : public ui::WorkerThread {
public:
    std::function<void(Probe&)> body;
    // Makes the protected sync callable from the body; its result is false when the call was
    // refused.
    bool call(const std::function<void()>& f) { return sync(f); }
    bool stopping() const { return stopRequested(); }
protected:
    // Runs on the worker thread and hands the thread itself to body.
    void Execute() override { body(*this); }
};

TEST(WorkerThread, SynchronisedCallsRunInTheGuiThreadAndBringErrorsBack)
{
    app();
    // Atomic, since the worker writes these and the GUI thread reads them.
    std::atomic<bool> ranInGui = false;
    std::atomic<bool> errorCameBack = false;
    std::atomic<bool> workerThread = false;
    QPointer<Probe> probe = new Probe;
    probe->body = [&](Probe& p) {
        workerThread = QThread::currentThread() != app()->thread();
        // The function passed to sync runs in the GUI thread while the worker waits.
        p.call([&] { ranInGui = QThread::currentThread() == app()->thread(); });
        try {
            // An exception thrown in the GUI thread comes back to the worker as a DbError with the
            // same message.
            p.call([] { throw db::DbError("нет связи"); });
        } catch (const db::DbError& e) {
            errorCameBack = e.message() == QStringLiteral("нет связи");
        }
    };
    // The thread deletes itself when done, which clears the QPointer.
    probe->setFreeOnTerminate(true);
    probe->start();
    // runningCount counts started workers: 1 while this one runs, 0 once it finished.
    EXPECT_EQ(ui::WorkerThread::runningCount(), 1);
    ASSERT_TRUE(waitFor([&] { return probe.isNull(); })) << "frees itself";
    EXPECT_TRUE(workerThread);
    EXPECT_TRUE(ranInGui);
    EXPECT_TRUE(errorCameBack);
    EXPECT_EQ(ui::WorkerThread::runningCount(), 0);
}

TEST(WorkerThread, FinishAllServesTheCallsOfAWaitingWorkerAndStopsIt)
{
    app();
    std::atomic<int> served = 0;
    std::atomic<bool> refused = false;
    QPointer<Probe> probe = new Probe;
    probe->body = [&](Probe& p) {
        // Keeps waiting in synchronised calls until it is asked to stop.
        while (!p.stopping())
            p.call([&] { ++served; });
        // Once a stop was requested, sync returns false without running the function, so served
        // does not grow.
        refused = !p.call([&] { ++served; });
    };
    probe->setFreeOnTerminate(true);
    probe->start();
    ASSERT_TRUE(waitFor([&] { return served > 0; }));
    // Only finishAll's own loop serves the worker's calls now; it must not hang.
    ui::WorkerThread::finishAll();
    EXPECT_EQ(ui::WorkerThread::runningCount(), 0);
    EXPECT_TRUE(refused) << "no call runs once a stop was asked";
    ASSERT_TRUE(waitFor([&] { return probe.isNull(); }));
}

TEST(WorkerThread, FinishAllInsideAPostedEventServesTheWaitingCalls)
{
    app();
    // A window closed by a queued call runs finishAll inside the delivery of a posted event;
    // the calls a worker posts meanwhile must still be served. The race is short: many rounds.
    for (int round = 0; round < 100; ++round) {
        std::atomic<int> served = 0;
        QPointer<Probe> probe = new Probe;
        probe->body = [&](Probe& p) {
            while (!p.stopping())
                p.call([&] { ++served; });
        };
        probe->setFreeOnTerminate(true);
        probe->start();
        ASSERT_TRUE(waitFor([&] { return served > 0; }));
        bool finished = false;
        // Queued to the application, so finishAll runs while waitFor's event processing delivers
        // that posted event.
        QMetaObject::invokeMethod(
            app(), [&finished] {
                ui::WorkerThread::finishAll();
                finished = true;
            },
            Qt::QueuedConnection);
        ASSERT_TRUE(waitFor([&] { return finished; })) << "round " << round;
        EXPECT_EQ(ui::WorkerThread::runningCount(), 0);
        ASSERT_TRUE(waitFor([&] { return probe.isNull(); }));
    }
}

// ---- small controls ----

TEST(Controls, PageControlStatusBarAndProgressBar)
{
    app();
    ui::PageControl pages;
    for (const char* t : {"Товаровед", "Бухучёт", "Счета-фактуры"})
        pages.addTab(new QWidget, QString::fromUtf8(t));
    std::vector<std::pair<int, int>> events;   // leaving, entered
    // Set by userChanging; -9 in the events would mean userChanged came without userChanging.
    std::optional<int> leaving;
    QObject::connect(&pages, &ui::PageControl::userChanging, [&](int i) { leaving = i; });
    QObject::connect(&pages, &ui::PageControl::userChanged, [&](int i) { events.emplace_back(leaving.value_or(-9), i); });
    // Activating by code fires neither signal, but the highlight moves to page 1.
    pages.setActivePage(1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(pages.highlightedPage(), 1);
    // userChanging reports leaving page 1, then userChanged page 2; only the highlighted tab is
    // drawn in (0, 0, 160).
    pages.setCurrentIndex(2);   // as a click on the tab does
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(pages.highlightedPage(), 2);
    EXPECT_EQ(pages.tabBar()->tabTextColor(2), QColor(0, 0, 160));
    EXPECT_NE(pages.tabBar()->tabTextColor(1), QColor(0, 0, 160));

    // Three panels from three widths; setting panel 5 is ignored, and reading it gives an empty
    // text.
    ui::PanelStatusBar bar({160, 120, 130});
    EXPECT_EQ(bar.panelCount(), 3);
    bar.setPanelText(1, QStringLiteral("Выставленных: 3"));
    bar.setPanelText(5, QStringLiteral("мимо"));
    EXPECT_EQ(bar.panelText(1), QStringLiteral("Выставленных: 3"));
    EXPECT_EQ(bar.panelText(0), QString());
    EXPECT_EQ(bar.panelText(5), QString());

    ui::ProgressBar progress;
    progress.setPosition(40);
    // The marquee sets the maximum to 0; turning it off restores 100 and keeps 55, the position
    // set during the marquee.
    progress.setMarquee(true);
    EXPECT_EQ(progress.maximum(), 0);
    progress.setPosition(55);
    progress.setMarquee(false);
    EXPECT_EQ(progress.maximum(), 100);
    EXPECT_EQ(progress.value(), 55);
}

TEST(RussianLocale, CalendarsAndQtDialogsSpeakRussianWhileAmountsKeepThePoint)
{
    QApplication* a = app();
    ui::setUpRussian(*a);
    // Restores the C locale and removes and deletes the translators owned by the application when
    // the test ends, also after a failed ASSERT, so later tests in the process see no Russian.
    struct Restore {
        QApplication* a;
        ~Restore()
        {
            QLocale::setDefault(QLocale::c());
            for (QTranslator* t : a->findChildren<QTranslator*>()) {
                QCoreApplication::removeTranslator(t);
                delete t;
            }
        }
    } restore{a};

    // The date picker's calendar popup names its month in Russian.
    QDateEdit picker;
    picker.setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    picker.setCalendarPopup(true);
    picker.setDate(QDate(2026, 3, 14));
    QCalendarWidget* calendar = picker.calendarWidget();
    ASSERT_NE(calendar, nullptr);
    calendar->setCurrentPage(2026, 3);
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    // The month button shows "март", while the locale's long name for December is "декабря".
    EXPECT_EQ(month->text(), QStringLiteral("март"));
    EXPECT_EQ(calendar->locale().monthName(12), QStringLiteral("декабря"));
    EXPECT_EQ(picker.text(), QStringLiteral("14.03.2026"));

    // Qt's own standard buttons.
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Cancel);
    // Qt's own standard Cancel button is translated.
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));

    // Amounts and sums in the grid keep '.'.
    db::Dataset ds;
    load(ds, sampleRows());
    ui::DataGrid grid;
    grid.setColumns(standardColumns());
    grid.setDataset(&ds);
    // 12.3456 shows with two places and a point, "12.35", and the sum keeps the point too.
    EXPECT_EQ(grid.cellText(0, 3), QStringLiteral("12.35"));
    EXPECT_EQ(grid.footerText(3), QStringLiteral("10.00"));
}

} // namespace
