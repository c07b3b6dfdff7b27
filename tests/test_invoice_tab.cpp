// The invoice tab on the demo database with the demo's invoices: the list of a period, its
// filters, counters, footers, colours, calculated fields, context menu, detail lines,
// select-all, the month rule, a failed refresh and the export through the button.

#include "DemoData.h"
#include "DemoFacts.h"
#include "DemoInvoices.h"
#include "TestSupport.h"
#include "WorkstationFixture.h"
#include "uDM.h"
#include "uMain.h"
#include "ui/ComboBox.h"
#include "ui/MessageBoxes.h"
#include "ui/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QProgressBar>
#include <QToolTip>
#include <QHelpEvent>
#include <QPushButton>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

namespace {

using testing_support::inkSpan;
using testing_support::writeFile;

// Puts a widget's rectangle in screen coordinates, so widgets with different parents can be
// compared for containment and overlap.
QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The demo invoices by number (1000000000 + n): status, and whether issued (3 or 5).
constexpr qint64 kBase = 1000000000;

// The window w, the data module DM, the captured message boxes, writeVorn, demo, outDir and exeDir
// used below all come from WorkstationFixture. This fixture passes it no options and adds helpers
// to drive the invoice tab.
class InvoiceTab : public testing_support::WorkstationFixture {
protected:
    InvoiceTab() : WorkstationFixture({}) {}

    // The window as the user sees it, on the invoice tab.
    void showTab()
    {
        w->show();
        // Processing events lets the layout settle, so the geometry tests measure the tab as it is
        // shown.
        w->MainPageControl->setActivePage(2);
        QCoreApplication::processEvents();
    }
    void refresh()
    {
        // boxes is cleared first, so a test sees only the messages raised by this refresh.
        boxes.clear();
        w->RefreshInvoicesBtn->click();
    }
    // Moves the list to the first row of the invoice; false when it is not listed.
    bool gotoInvoice(int n)
    {
        db::Dataset& rows = DM->InvoiceList();
        // locate moves the dataset's current row to the first row with that number, and
        // syncToDataset makes the grid follow. When the number is not listed, neither the dataset
        // nor the grid is moved.
        if (!rows.locate({"number"}, {kBase + n}))
            return false;
        w->InvoicesDBGridEh->syncToDataset();
        return true;
    }
    std::multiset<int> listed()
    {
        // A multiset, because an invoice on two documents stands on two rows. Numbers are stored
        // less kBase, so 1000000009 counts as 9.
        std::multiset<int> out;
        db::Dataset& rows = DM->InvoiceList();
        for (int p = 0; p < rows.rowCount(); ++p)
            out.insert(int(rows.valueAt(p, rows.fieldIndex("number")).toLongLong() - kBase));
        return out;
    }
    // The names of the lines the detail panel shows.
    QStringList lineNames()
    {
        QStringList out;
        ui::DataGrid* g = w->RosterDBGridEh;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->cellText(r, g->columnOfField("name"));
        return out;
    }
    qint64 currentNumber() { return DM->InvoiceList().field("number").asInt() - kBase; }
    QStringList panels()
    {
        QStringList out;
        // The seven status bar panels, in the order the tests expect them: all invoices, in
        // development, issued, issued and signed, error, not found, and no data.
        for (int i = 0; i < 7; ++i)
            out << w->MainStatusBar->panelText(i);
        return out;
    }
    void choose(ui::ComboBox* combo, int id)
    {
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemObject(i).toInt() == id) {
                combo->setItemIndex(i);
                return;
            }
        FAIL() << "no item " << id;
    }
};

TEST_F(InvoiceTab, ListsThePeriodWithCountersAndIssuedSumsPerInvoice)
{
    refresh();
    EXPECT_TRUE(boxes.empty());
    // Eleven invoices of November; the ninth has two documents (and an act): two rows.
    EXPECT_EQ(listed(), (std::multiset<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 11}));
    // The counts add up as follows: 2 + 3 + 1 + 1 + 1 + 2 = 10 invoices with a counted status,
    // plus invoice 6, whose status is unknown, gives the 11 of the first panel.
    EXPECT_EQ(panels(), (QStringList{"Счёт-фактур: 11", "В разработке: 2", "Выставленных: 3",
                                     "Выставленных.Подписанных: 1", "Ошибка: 1", "Не найдено: 1", "Нет данных: 2"}));
    // No count is cut off: a panel grows to its text.
    for (QLabel* panel : w->MainStatusBar->findChildren<QLabel*>()) {
        if (!panel->text().isEmpty()) {
            // The width is measured with the label's own font metrics; only panels with text are
            // checked.
            EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance(panel->text())) << panel->text().toStdString();
        }
    }
    // Issued: 1 (318.00 + 31.80), 2 (153.00 + 21.00), 7 (279.00 + 33.60), 9 (375.00 + 43.20),
    // the ninth once although it stands on two rows.
    ui::DataGrid* g = w->InvoicesDBGridEh;
    EXPECT_EQ(g->footerText(1), QStringLiteral("Итого по выставленным:"));
    // Columns 7 to 10 hold cost, excise, VAT and cost with VAT. Cost is 318 + 153 + 279 + 375 =
    // 1125, and VAT is 31.80 + 21.00 + 33.60 + 43.20 = 129.6. Excise is 0, so the last column is
    // 1125 + 129.6 = 1254.6.
    EXPECT_EQ(g->footerText(7), QStringLiteral("1125"));
    EXPECT_EQ(g->footerText(8), QStringLiteral("0"));
    EXPECT_EQ(g->footerText(9), QStringLiteral("129.6"));
    EXPECT_EQ(g->footerText(10), QStringLiteral("1254.6"));
    // Every row picked, commands on; not January or February: no year renumbering.
    db::Dataset& rows = DM->InvoiceList();
    // A refresh leaves every row picked.
    for (int p = 0; p < rows.rowCount(); ++p)
        EXPECT_TRUE(rows.valueAt(p, rows.fieldIndex("pick")).toBool());
    for (QWidget* c : std::initializer_list<QWidget*>{w->CreateXMLBtn, w->UpdateStatusBtn, w->SearchPanelBtn,
                                                      w->DeleteInvoiceBtn, w->InvSelAllCB, w->InvSelAllBtn})
        EXPECT_TRUE(c->isEnabled());
    EXPECT_TRUE(w->CopyInvNumberBtn->isEnabled());
    EXPECT_TRUE(w->SelUslInvBtn->isEnabled());
    EXPECT_FALSE(w->UpdateYearInvNumbersBtn->isEnabled());
}

TEST_F(InvoiceTab, CalculatedFieldsColoursAndTheContextMenu)
{
    refresh();
    const QString unp = QString::fromLatin1(demo::kOwnUnn);
    struct Case {
        int n;
        const char* type;
        const char* status;
        const char* foreign;
        const char* vendor;
        QColor background;     // invalid: the grid's own
        QColor text;
        const char* addDataCaption;
        bool foreignItem;
    };
    const QColor violet(174, 174, 255), lilac(216, 164, 255), orange(248, 202, 152), red(240, 66, 62);
    // An invalid background or text colour in a case means the handler must leave that part of the
    // style unchanged.
    const Case cases[] = {
        {1, "Исходный", "Выставлен", "Не требуется", "", {}, {}, "Добавить продавца", false},
        {3, "Исходный", "В разработке", "Не требуется", "590011223-2026-1000000417", {}, {}, "Изменить/Удалить продавца", false},
        {4, "Исходный", "Не найдено", "Не требуется", "", orange, {}, "Добавить продавца", false},
        {5, "Исходный", "Ошибка", "Не требуется", "", red, Qt::white, "Добавить продавца", false},
        {6, "Исходный", "Неизвестный статус", "Не требуется", "", {}, {}, "Добавить продавца", false},
        {7, "Исходный", "Выставлен", "Заполнена", "", {}, {}, "Добавить продавца", true},
        {8, "Исходный", "Нет данных", "Не заполнена", "", {}, {}, "Добавить продавца", true},
        {10, "Дополнительный", "В разработке", "Не требуется", "", violet, {}, "Изменить ссылку на ЭСЧФ", false},
        // Type 4 keeps the caption of the last type 1 or 2 invoice the menu opened for.
        {11, "Доп. без ссылки", "Нет данных", "Не требуется", "", lilac, {}, "Изменить ссылку на ЭСЧФ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        ASSERT_TRUE(gotoInvoice(c.n));
        db::Dataset& row = DM->InvoiceList();
        EXPECT_EQ(row.field("fullNumber").asString(), unp + "-2026-" + QString::number(kBase + c.n));
        EXPECT_EQ(row.field("invoicesType").asString(), QString::fromUtf8(c.type));
        EXPECT_EQ(row.field("status").asString(), QString::fromUtf8(c.status));
        EXPECT_EQ(row.field("ForeingStatus").asString(), QString::fromUtf8(c.foreign));
        EXPECT_EQ(row.field("fullvendor").asString(), QString::fromUtf8(c.vendor));

        ui::DataGrid* g = w->InvoicesDBGridEh;
        // The sentinel background (1, 2, 3) is one no rule produces, so finding it after the call
        // shows the handler left the background alone.
        const ui::CellStyle plain = [&] {
            ui::CellStyle s;
            s.background = QColor(1, 2, 3);
            return s;
        }();
        ui::CellStyle s = plain;
        // The call passes the grid's current row, the dataset's record number, column 3 and a data
        // row, as the grid would when painting the cell.
        w->Inv->InvoicesDBGridEhGetCellParams({g->currentRow(), row.recNo(), 3, ui::RowKind::Data, false}, s);
        EXPECT_EQ(s.background, c.background.isValid() ? c.background : plain.background);
        if (c.text.isValid()) {
            EXPECT_EQ(s.text, c.text);
        }

        // The popup handler sets the menu's captions and enabled states for the current invoice,
        // so they are read after it runs.
        w->Inv->InvoicesDBEhGridPopupPopup();
        EXPECT_EQ(w->AddVendoInvoiceBtn->text(), QString::fromUtf8(c.addDataCaption));
        // In these cases only invoices 7 and 8, whose ForeingStatus is not "Не требуется", enable
        // the foreign-country item.
        EXPECT_EQ(w->AddForeignCountyInfoBtn->isEnabled(), c.foreignItem);
    }
}

TEST_F(InvoiceTab, TwoColourRulesAtOnceTheLaterOneWins)
{
    // 4: a rate-10 line without a code, now also a portal error; 10 (additional) loses its
    // line's code; 11 (additional without reference) gets a portal error.
    DM->MDBConnect.execute("test", QStringLiteral("UPDATE history SET invStatus = 9 WHERE number IN (%1, %2)")
                                       .arg(kBase + 4).arg(kBase + 11), {});
    // The invoice at kBase + 10 loses its line code here.
    DM->MDBConnect.execute("test", QStringLiteral("UPDATE roster SET code = NULL WHERE number = %1").arg(kBase + 10), {});
    refresh();
    const QColor orange(248, 202, 152), red(240, 66, 62), plainText(1, 2, 3);
    struct Case {
        int n;
        QColor background;
        QColor text;
    };
    // Each case holds two rules at once. Invoice 4 has a missing code (orange) and an error (red).
    // Invoice 10 is additional (violet) and has a missing code (orange). Invoice 11 has no
    // reference (lilac) and an error (red). Where the later rule only sets the background, as for
    // invoice 10, the text keeps its value.
    for (const Case& c : {Case{4, red, Qt::white}, Case{10, orange, plainText}, Case{11, red, Qt::white}}) {
        SCOPED_TRACE(c.n);
        ASSERT_TRUE(gotoInvoice(c.n));
        ui::CellStyle s;
        // Sentinel colours: a background or text left unchanged by the handler shows up as (4, 5,
        // 6) or as plainText.
        s.background = QColor(4, 5, 6);
        s.text = plainText;
        w->Inv->InvoicesDBGridEhGetCellParams({w->InvoicesDBGridEh->currentRow(), DM->InvoiceList().recNo(), 1,
                                          ui::RowKind::Data, false}, s);
        EXPECT_EQ(s.background, c.background);
        EXPECT_EQ(s.text, c.text);
    }
}

TEST_F(InvoiceTab, FiltersBySubdivisionCounterpartyAndDisplayMode)
{
    struct Case {
        const char* what;
        int subdivision, counterparty;
        const char* visible;
        std::multiset<int> expected;
    };
    const Case cases[] = {
        {"subdivision 15", 15, 0, "0", {4, 7}},
        {"counterparty 102", 0, 102, "0", {2, 9, 9}},
        {"both", 11, 101, "0", {1, 10}},
        {"trade documents", 0, 0, "1", {1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 11}},
        {"accounting documents", 0, 0, "2", {}},
        {"an unknown mode lists everything", 0, 0, "3", {1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The display mode is written as the INI section [Visible] with Value 0 to 3, using CRLF
        // line ends. Mode 0 has no restriction, 1 is trade documents and 2 is accounting
        // documents; mode 3 is not a known mode and lists every invoice.
        writeVorn(QByteArray("[Visible]\r\nValue=") + c.visible + "\r\n");
        // Both combos return to item 0 before each case, so one case's filter cannot carry into
        // the next. Item 0 applies no filter, as the cases with 0 show by listing every invoice.
        w->PredprCB->setItemIndex(0);
        w->RecipientCB->setItemIndex(0);
        if (c.subdivision)
            choose(w->PredprCB, c.subdivision);
        if (c.counterparty)
            choose(w->RecipientCB, c.counterparty);
        refresh();
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(listed(), c.expected);
    }
}

TEST_F(InvoiceTab, AnEmptyPeriodClearsTheBarAndTheFootersAndDisablesTheCommands)
{
    refresh();
    w->FirstPicker->setDate(QDate(2026, 10, 1));
    w->SecondPicker->setDate(QDate(2026, 10, 31));
    // October 2026 holds no invoices, so the refresh yields an empty list.
    refresh();
    EXPECT_TRUE(DM->InvoiceList().isEmpty());
    EXPECT_EQ(panels(), QStringList(7, QString()));
    for (int c : {1, 7, 8, 9, 10})
        EXPECT_TRUE(w->InvoicesDBGridEh->footerText(c).isEmpty()) << c;
    for (QWidget* c : std::initializer_list<QWidget*>{w->CreateXMLBtn, w->UpdateStatusBtn, w->SearchPanelBtn,
                                                      w->DeleteInvoiceBtn, w->InvSelAllCB, w->InvSelAllBtn})
        EXPECT_FALSE(c->isEnabled());
    // Refresh stays enabled, so the user can leave the empty state.
    EXPECT_TRUE(w->RefreshInvoicesBtn->isEnabled());
    EXPECT_FALSE(w->CopyInvNumberBtn->isEnabled());
    EXPECT_EQ(w->InvoicesDBGridEh->emptyText(), QStringLiteral("Выборка не дала результатов"));
}

TEST_F(InvoiceTab, MonthRuleRemoteStatusAndSelectAll)
{
    // The date is injected: 28 February still allows renumbering by year and 1 March no longer
    // does, which puts the boundary at the end of February.
    w->Inv->Today = [] { return QDate(2026, 2, 28); };
    refresh();
    EXPECT_TRUE(w->UpdateYearInvNumbersBtn->isEnabled());
    w->Inv->Today = [] { return QDate(2026, 3, 1); };
    refresh();
    EXPECT_FALSE(w->UpdateYearInvNumbersBtn->isEnabled());

    // With RemoteStatus set, a refresh disables the status update while export stays available.
    w->RemoteStatus = true;
    refresh();
    EXPECT_FALSE(w->UpdateStatusBtn->isEnabled());
    EXPECT_TRUE(w->CreateXMLBtn->isEnabled());

    // The box drops every pick and keeps the row; a refresh with the box cleared picks all again.
    ASSERT_TRUE(gotoInvoice(5));
    // The button clears the box and every row's pick, but the current row stays on invoice 5.
    w->InvSelAllBtn->click();
    EXPECT_FALSE(w->InvSelAllCB->isChecked());
    db::Dataset& rows = DM->InvoiceList();
    EXPECT_EQ(rows.field("number").asInt(), kBase + 5);
    for (int p = 0; p < rows.rowCount(); ++p)
        EXPECT_FALSE(rows.valueAt(p, rows.fieldIndex("pick")).toBool());
    // A refresh with the box cleared checks it again and picks every row.
    refresh();
    EXPECT_TRUE(w->InvSelAllCB->isChecked());
    for (int p = 0; p < rows.rowCount(); ++p)
        EXPECT_TRUE(rows.valueAt(p, rows.fieldIndex("pick")).toBool());
}

TEST_F(InvoiceTab, TheDetailPanelShowsTheCurrentInvoicesLines)
{
    refresh();
    ASSERT_TRUE(gotoInvoice(9));
    w->Inv->InvoicesDBGridEhRowDetailPanelShow();
    ui::DataGrid* lines = w->RosterDBGridEh;
    EXPECT_EQ(lines->rowCount(), 3);
    EXPECT_EQ(lines->footerText(2), QStringLiteral("Итого:"));
    // The footer's 375.00 is the same cost as invoice 9's in the issued sums of the list test.
    EXPECT_EQ(lines->footerText(4), QStringLiteral("375.00"));
    ASSERT_TRUE(gotoInvoice(4));
    w->Inv->InvoicesDBGridEhRowDetailPanelShow();
    EXPECT_EQ(lines->rowCount(), 2);
}

TEST_F(InvoiceTab, TheDetailPanelFollowsEveryMoveOfTheCurrentRow)
{
    const QString milk = QStringLiteral("Молоко 3,2% 1 л"), bread = QStringLiteral("Батон нарезной 300 г"),
                  water = QStringLiteral("Вода питьевая 1,5 л"), cake = QStringLiteral("Торт «Наполеон» 1 кг");
    refresh();
    // The panel is visible after a refresh without being opened, and it shows the first row's
    // lines.
    ASSERT_TRUE(w->InvoicesDBGridEh->isRowDetailPanelVisible());
    EXPECT_EQ(currentNumber(), 1);
    EXPECT_EQ(lineNames(), (QStringList{milk, bread}));

    // "Найти": the second document of the ninth invoice.
    w->SearchEdit->setText(QStringLiteral("0009010"));
    w->Inv->SearchBtnClick();
    EXPECT_EQ(currentNumber(), 9);
    EXPECT_EQ(lineNames(), (QStringList{milk, bread, water}));

    // "Выбрать ЭСЧФ с ошибками" re-reads the list, which stands at its first row.
    w->SelInvWithErrorsBtn->trigger();
    EXPECT_EQ(currentNumber(), 1);
    EXPECT_EQ(lineNames(), (QStringList{milk, bread}));

    // A re-read under a sort that moved the current row to where another invoice stood.
    ui::DataGrid* g = w->InvoicesDBGridEh;
    // Two clicks on the pick title give the order in which picked rows come first; after the error
    // selection only invoice 5 is picked.
    g->clickTitle(g->columnOfField("pick"), Qt::NoModifier);
    g->clickTitle(g->columnOfField("pick"), Qt::NoModifier);   // the picked invoice 5 first
    ASSERT_TRUE(gotoInvoice(4));
    EXPECT_EQ(lineNames(), (QStringList{cake, water}));
    // Clearing every pick re-sorts the rows, yet the current row and the panel stay on invoice 4.
    w->InvSelAllBtn->click();
    EXPECT_EQ(currentNumber(), 4);
    EXPECT_EQ(lineNames(), (QStringList{cake, water}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(InvoiceTab, ARereadKeepsTheCurrentInvoiceUnderASortByTheEditedColumn)
{
    refresh();
    ui::DataGrid* g = w->InvoicesDBGridEh;
    g->clickTitle(g->columnOfField("description"), Qt::NoModifier);
    ASSERT_TRUE(gotoInvoice(3));
    db::Dataset& rows = DM->InvoiceList();
    const int before = rows.recNo();
    const QString text = QStringLiteral("Яблоки по отдельному договору");
    // The query dialog is replaced by a function that returns the text, so the command runs
    // without user input.
    w->Inv->InputQuery = [&](const QString&, const QString&, const QString&) { return std::optional<QString>(text); };
    w->AddDescriptionBtn->trigger();
    EXPECT_TRUE(boxes.empty());
    // Sorted after every other description: the invoice moved to the end and stays current.
    EXPECT_EQ(currentNumber(), 3);
    EXPECT_EQ(rows.field("description").asString(), text);
    // Under the sort by description the new text sorts last, so the row moved to the end. The
    // grid's position must follow the dataset, and the single sort marker must survive the
    // re-read.
    EXPECT_NE(rows.recNo(), before);
    EXPECT_EQ(rows.recNo(), rows.rowCount() - 1);
    EXPECT_EQ(g->currentPosition(), rows.recNo());
    ASSERT_EQ(g->sortMarkers().size(), 1u);
    // The next command of the menu acts on it, and the panel shows its line.
    w->CopyInvNumberBtn->trigger();
    // The copied full number has the form UNN-year-number, the same form as the fullNumber field.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromLatin1(demo::kOwnUnn) + "-2026-" + QString::number(kBase + 3));
    EXPECT_EQ(lineNames(), QStringList{QStringLiteral("Молоко 3,2% 1 л")});
}

TEST_F(InvoiceTab, SelectAllKeepsTheCurrentInvoiceUnderASort)
{
    refresh();
    w->SelInvWithErrorsBtn->trigger();   // only invoice 5 (status 9) stays picked
    ui::DataGrid* g = w->InvoicesDBGridEh;
    g->clickTitle(g->columnOfField("pick"), Qt::NoModifier);
    g->clickTitle(g->columnOfField("pick"), Qt::NoModifier);   // picked first
    db::Dataset& rows = DM->InvoiceList();
    // Under the picked-first sort, the first row is invoice 5, the only picked one.
    rows.first();
    ASSERT_EQ(currentNumber(), 5);
    ASSERT_TRUE(gotoInvoice(3));
    const int before = rows.recNo();

    // Nothing picked: invoice 5 goes back among the others, invoice 3 stays current.
    w->InvSelAllBtn->click();
    ASSERT_FALSE(w->InvSelAllCB->isChecked());
    EXPECT_EQ(currentNumber(), 3);
    EXPECT_NE(rows.recNo(), before);
    EXPECT_EQ(g->currentPosition(), rows.recNo());
    // The sort survives, and a second click, which picks every row again, keeps invoice 3 current
    // as well.
    EXPECT_EQ(rows.sort().size(), 1u);
    w->InvSelAllBtn->click();
    EXPECT_EQ(currentNumber(), 3);
    EXPECT_EQ(g->currentPosition(), rows.recNo());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(InvoiceTab, ARefreshThatFailsAfterTheDropClosesTheListAndItsCommands)
{
    refresh();
    ASSERT_FALSE(DM->InvoiceList().isEmpty());
    ASSERT_EQ(panels().at(0), QStringLiteral("Счёт-фактур: 11"));
    ASSERT_EQ(w->InvoicesDBGridEh->footerText(7), QStringLiteral("1125"));
    // Renaming a table the refresh reads makes the next refresh fail after the old list is
    // dropped.
    DM->MDBConnect.execute("test", "ALTER TABLE tbTown RENAME TO tbTownGone", {});
    refresh();
    // The failure ends in exactly one error box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
    EXPECT_FALSE(DM->InvoiceListOpen());
    EXPECT_EQ(w->InvoicesDBGridEh->rowCount(), 0);
    // Nothing counted from the lost list stays over the empty grid.
    EXPECT_EQ(panels(), QStringList(7, QString()));
    for (int c : {1, 7, 8, 9, 10})
        EXPECT_TRUE(w->InvoicesDBGridEh->footerText(c).isEmpty()) << c;
    EXPECT_EQ(w->RosterDBGridEh->rowCount(), 0);
    // Commands that act on the list are disabled, while refresh stays enabled so the user can
    // recover.
    for (QWidget* c : std::initializer_list<QWidget*>{w->CreateXMLBtn, w->DeleteInvoiceBtn, w->InvSelAllCB})
        EXPECT_FALSE(c->isEnabled());
    EXPECT_TRUE(w->RefreshInvoicesBtn->isEnabled());
    // The table gets its name back, and a refresh then restores the list and its commands.
    DM->MDBConnect.execute("test", "ALTER TABLE tbTownGone RENAME TO tbTown", {});
    refresh();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(w->CreateXMLBtn->isEnabled());
}

TEST_F(InvoiceTab, TheButtonExportsThePickedInvoicesInTheGridsOrder)
{
    refresh();
    // Newest first: the run walks the list as the grid shows it and stops on its last row.
    w->InvoicesDBGridEh->clickTitle(1, Qt::NoModifier);
    w->InvoicesDBGridEh->clickTitle(1, Qt::NoModifier);
    db::Dataset& rows = DM->InvoiceList();
    rows.first();
    ASSERT_EQ(rows.field("number").asInt(), kBase + 11);
    for (int p = 0; p < rows.rowCount(); ++p) {
        rows.moveTo(p);
        const qint64 n = rows.field("number").asInt() - kBase;
        // Invoice 9 stands on two rows and both are picked here; the run still reports 4 invoices
        // and writes 4 files.
        rows.field("pick").setValue(n == 1 || n == 9 || n == 10 || n == 11);
    }
    boxes.clear();
    w->CreateXMLBtn->click();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, QStringLiteral("Операция завершена успешно. Счёт-фактур выгружено: 4"));
    EXPECT_EQ(boxes.size(), 1u);
    QStringList files = QDir(outDir).entryList({"*.xml"}, QDir::Files, QDir::Name);
    const QString unp = QString::fromLatin1(demo::kOwnUnn);
    EXPECT_EQ(files, (QStringList{unp + "-2026-1000000001.xml", unp + "-2026-1000000009.xml",
                                  unp + "-2026-1000000010.xml", unp + "-2026-1000000011.xml"}));
    // The run leaves the list on its last row in grid order, which under newest first is invoice
    // 1.
    EXPECT_EQ(rows.field("number").asInt(), kBase + 1);
    EXPECT_EQ(w->MainProgressBar->value(), 100);

    // Every row moves the bar, picked or not: a run whose last row is not picked ends at 100.
    w->MainProgressBar->setValue(0);
    // The last row is invoice 1; unpicking it drops one file from the count and leaves the bar's
    // end at 100.
    rows.last();
    rows.field("pick").setValue(false);
    boxes.clear();
    w->CreateXMLBtn->click();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, QStringLiteral("Операция завершена успешно. Счёт-фактур выгружено: 3"));
    EXPECT_EQ(w->MainProgressBar->value(), 100);
}

TEST_F(InvoiceTab, AnExportThatLosesTheDatabaseStopsWithOneMessage)
{
    refresh();
    db::Dataset& rows = DM->InvoiceList();
    for (int p = 0; p < rows.rowCount(); ++p) {
        rows.moveTo(p);
        rows.field("pick").setValue(true);
    }
    // The file can no longer be opened: each further invoice would fail the same way.
    const QString gone = QDir(exeDir).filePath("gone.db");
    QDir().mkpath(gone);
    DM->MDBConnect.close();
    DM->MDBConnect.setConnectionString("Provider=SQLite;Data Source=" + gone);
    boxes.clear();
    w->CreateXMLBtn->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Нет связи с базой данных. Выгрузка остановлена. Счёт-фактур выгружено: 0"));
    // Although every row is picked, one message is shown and no file is written.
    EXPECT_TRUE(QDir(outDir).entryList({"*.xml"}, QDir::Files).isEmpty());
    DM->MDBConnect.close();
    // The real connection string goes back in, so the rest of the fixture works on the demo
    // database again.
    DM->MDBConnect.setConnectionString(demo->connectionString());
}

// Copies invoice `from` of the own enterprise, with its lines, parties and documents, as
// `count` invoices numbered from `first`.
void cloneInvoice(const testing_support::DemoDb& demo, qint64 from, qint64 first, int count)
{
    QString body;
    // The column names are read through sqlite3 directly, from the demo's main file opened
    // read-only. The copies themselves are made through the application's connection.
    sqlite3* h = nullptr;   // reads the tables' columns
    ASSERT_EQ(sqlite3_open_v2(demo.mainFile.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const char* table : {"invoices", "roster", "consignors", "consignees", "documents"}) {
        QStringList names, values;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, QByteArray("SELECT name FROM pragma_table_info('") + table + "')", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            if (name == "idStr" || name == "idDocument")
                continue;   // numbered by the table
            names << "[" + name + "]";
            // The number becomes first + @i. With first = 1000002001 and 500 copies, @i runs from
            // 0 to 499, giving 1000002001 to 1000002500. Every other column is taken from the
            // source row.
            values << (name == "number" ? QStringLiteral("%1 + @i").arg(first) : "t.[" + name + "]");
        }
        sqlite3_finalize(st);
        // The history table is not in the list, so the copies have no history rows.
        body += QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 t WHERE t.idSender = %4 AND t.number = %5\n")
                    .arg(QLatin1String(table), names.join(", "), values.join(", "))
                    .arg(demo::kOwnPayerId)
                    .arg(from);
    }
    sqlite3_close(h);
    db::Connection::Transaction tx(DM->MDBConnect);
    // The five INSERT statements run once for each value of @i inside one loop batch, within a
    // transaction committed at the end.
    DM->MDBConnect.execute("test", QStringLiteral("DECLARE @i int\nSET @i = 0\nWHILE @i < %1\nBEGIN\n%2SET @i = @i + 1\nEND")
                                       .arg(count)
                                       .arg(body),
                           {});
    tx.commit();
}

// An export of 500 invoices whose database fails half-way ends at the first failure with
// one Russian message that says how many files were written; a lock or a write-protected
// file does not stop it (it writes nothing to the database).
TEST_F(InvoiceTab, AnExportOf500InvoicesEndsAtTheFirstFailureOfTheDatabaseWithOneMessage)
{
    constexpr qint64 kFirstCopy = kBase + 2001;
    constexpr int kCopies = 500;
    // The 500 copies of invoice 1 follow the demo's numbers.
    cloneInvoice(*demo, kBase + 1, kFirstCopy, kCopies);
    for (const testing_support::Unavailability& c : testing_support::kUnavailabilities) {
        SCOPED_TRACE(c.name);
        // The previous kind's files are removed first, so each pass counts only its own output.
        for (const QString& f : QDir(outDir).entryList({"*.xml"}, QDir::Files))
            QFile::remove(QDir(outDir).filePath(f));
        refresh();
        db::Dataset& rows = DM->InvoiceList();
        int picked = 0;
        for (int p = 0; p < rows.rowCount(); ++p) {
            rows.moveTo(p);
            const bool copy = rows.field("number").asInt() >= kFirstCopy;
            rows.field("pick").setValue(copy);
            // Only the copies are picked; the demo's own invoices stay out of the run.
            picked += copy;
        }
        ASSERT_EQ(picked, kCopies);
        testing_support::DatabaseFault fault(c, DM->MDBConnect, *demo);
        // Half-way through the list the database fails.
        const QMetaObject::Connection halfWay =
            QObject::connect(w->MainProgressBar, &QProgressBar::valueChanged, [&](int percent) {
                if (percent >= 50)
                    fault.arm();
            });
        boxes.clear();
        w->CreateXMLBtn->click();
        // The connection is dropped and the fault cleared before the checks, so the next kind
        // starts with a working database.
        QObject::disconnect(halfWay);
        fault.clear();
        const int files = int(QDir(outDir).entryList({"*.xml"}, QDir::Files).size());
        QStringList texts;
        for (const auto& b : boxes)
            texts << b.text;
        ASSERT_EQ(boxes.size(), 1u) << texts.join(u'\n').toStdString();
        const QString text = boxes[0].text;
        // The message must not pass on the database's English text.
        for (const char* english : {"locked", "database", "unable", "disk", "malformed", "readonly"})
            EXPECT_FALSE(text.contains(QLatin1String(english), Qt::CaseInsensitive)) << text.toStdString();
        if (!c.failsReads) {
            // A kind that does not fail reads must let all 500 files be written.
            EXPECT_EQ(files, kCopies) << text.toStdString();
            continue;
        }
        EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.text))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Выгрузка остановлена"))) << text.toStdString();
        // The count at the end of the message must match the files actually on disk, and that
        // count lies strictly between 0 and 500.
        EXPECT_TRUE(text.endsWith(QStringLiteral("Счёт-фактур выгружено: %1").arg(files))) << text.toStdString();
        EXPECT_GT(files, 0);
        EXPECT_LT(files, kCopies);
        // Kinds that reconnect get a fresh list before the next pass.
        if (c.reconnects)
            refresh();
    }
}

TEST_F(InvoiceTab, TheDetailPanelOpensAtItsHeightWithItsTotalsInView)
{
    const QSize initial = w->size();
    showTab();
    refresh();
    ASSERT_TRUE(gotoInvoice(9));   // three lines
    QCoreApplication::processEvents();
    ui::DataGrid* lines = w->RosterDBGridEh;
    ui::DataGrid* list = w->InvoicesDBGridEh;
    const int code = lines->columnOfField("code");
    ASSERT_EQ(lines->rowCount(), 3);
    // Checks that the panel lies inside the window, below the list's rows. Its "Итого:" footer
    // must be taller than a text line, inside the panel and clear of the lines, and the list must
    // keep one row and its totals footer visible.
    const auto inView = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(lines->isVisible());
        // The panel lies inside the window, under the rows of the list.
        EXPECT_TRUE(globalRect(w->centralWidget()).contains(globalRect(lines)));
        EXPECT_GE(lines->mapTo(list, QPoint(0, 0)).y(), list->view()->geometry().bottom());
        // "Итого:" is in view, below the lines.
        const QRect total = lines->footerCellRect(code);
        EXPECT_EQ(lines->footerText(code), QStringLiteral("Итого:"));
        EXPECT_GT(total.height(), lines->fontMetrics().height());
        EXPECT_TRUE(lines->rect().contains(total));
        EXPECT_FALSE(lines->view()->geometry().intersects(total));
        // The list keeps a row and its own totals in view.
        EXPECT_GE(list->view()->viewport()->height(), list->view()->rowHeight(0));
        EXPECT_TRUE(list->rect().contains(list->footerCellRect(1)));
    };
    const auto allLinesShown = [&] {
        QTableView* v = lines->view();
        for (int r = 0; r < lines->rowCount(); ++r)
            EXPECT_TRUE(v->viewport()->rect().contains(v->visualRect(lines->gridModel()->index(r, code)))) << r;
    };

    inView("default size");
    // 202 pixels is the panel's height at the default window size, and it comes back after the
    // window is restored.
    EXPECT_EQ(lines->height(), 202);
    allLinesShown();

    w->resize(w->minimumSize());
    QCoreApplication::processEvents();
    inView("smallest size");
    // At the window's smallest size the panel shrinks but keeps at least one line visible.
    EXPECT_LT(lines->height(), 202);
    EXPECT_GE(lines->view()->viewport()->height(), lines->view()->rowHeight(0)) << "a line in view";

    w->resize(initial);
    QCoreApplication::processEvents();
    inView("default size again");
    EXPECT_EQ(lines->height(), 202);
    allLinesShown();
}

TEST_F(InvoiceTab, TheContextMenuOpensAtThePointer)
{
    showTab();
    // Placing the window at the screen's origin gives the menu room to open where the click is.
    w->move(0, 0);
    refresh();
    QCoreApplication::processEvents();
    ui::DataGrid* g = w->InvoicesDBGridEh;
    QMenu* menu = w->InvoicesDBEhGridPopup;
    // A right click on "Номер" (the frozen part) and on "Статус" (the scrolling one) of the second row.
    for (int column : {g->columnOfField("fullNumber"), g->columnOfField("status")}) {
        SCOPED_TRACE(column);
        // Column 1 is drawn by the grid's frozen view, the other columns by the scrolling one.
        QTableView* v = column == 1 ? g->frozenView() : g->view();
        ASSERT_TRUE(v->isVisible());
        const QRect cell = v->visualRect(g->gridModel()->index(1, column));
        const QPoint at(cell.left() + 4, cell.center().y());
        const QPoint global = v->viewport()->mapToGlobal(at);
        // The menu must fit on the screen at the click point, so that its exact position can be
        // checked below.
        ASSERT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(QRect(global, menu->sizeHint())))
            << "the menu fits the screen where it opens";
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, global);
        QApplication::sendEvent(v->viewport(), &click);
        ASSERT_TRUE(menu->isVisible());
        EXPECT_EQ(menu->geometry().topLeft(), global);
        menu->close();
    }
}

TEST_F(InvoiceTab, ColumnsShowTheirLongestNamesAndTheSumsStandRightUnderTheirColumns)
{
    showTab();
    // At a width of 2400 every column is in view.
    w->resize(2400, w->height());   // every column in view
    refresh();
    QCoreApplication::processEvents();
    ui::DataGrid* g = w->InvoicesDBGridEh;
    QTableView* v = g->view();
    const QFontMetrics fm(v->font());
    // A cell draws its text inside the focus frame's margin and a pixel on each side; the
    // grid line takes its last pixel.
    const int padding = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1) + 1;
    const auto shownWhole = [&](const QString& text, const char* field) {
        const int room = g->columnWidth(g->columnOfField(field)) - padding;
        // A text fits its column when eliding it to the room left by the padding returns it
        // unchanged.
        EXPECT_EQ(fm.elidedText(text, Qt::ElideRight, room), text) << field;
    };
    for (const char* type : {"Исходный", "Дополнительный", "Исправленный", "Доп. без ссылки", "Неизвестный тип ЭСЧФ"})
        shownWhole(QString::fromUtf8(type), "invoicesType");
    for (const char* status : {"Выставлен.Подписан", "Выставлен.Аннулирован", "В разработке.Ошибка",
                               "На согласовании", "Неизвестный статус"})
        shownWhole(QString::fromUtf8(status), "status");
    // Every column of full numbers holds one whole; names and texts show the demo's whole.
    for (const char* field : {"fullNumber", "invoice", "fullvendor"})
        shownWhole(QStringLiteral("999999999-2026-9999999999"), field);
    for (const char* field : {"fullNumber", "invoice", "fullvendor", "pName", "rName", "description"}) {
        const int column = g->columnOfField(field);
        for (int r = 0; r < g->rowCount(); ++r)
            shownWhole(g->cellText(r, column), field);
    }

    // The four sums, each under its column, at its right edge.
    for (int column : {7, 8, 9, 10}) {
        SCOPED_TRACE(column);
        const QRect cell = g->footerCellRect(column);
        QHeaderView* h = v->horizontalHeader();
        // A footer cell must start at its column's header section and be exactly as wide as it.
        EXPECT_EQ(cell.x(), h->viewport()->mapTo(g, QPoint(h->sectionViewportPosition(column), 0)).x());
        EXPECT_EQ(cell.width(), h->sectionSize(column));
        ASSERT_FALSE(g->footerText(column).isEmpty());
        // inkSpan returns the first and last painted columns inside the cell, inset by one pixel;
        // left >= 0 means something was painted. The text counts as right-aligned when it ends
        // within 8 pixels of the right edge and starts more than 8 pixels from the left.
        const auto [left, right] = inkSpan(g, cell.adjusted(1, 1, -1, -1));
        ASSERT_GE(left, 0);
        EXPECT_GE(right, cell.right() - 8);
        EXPECT_GT(left, cell.left() + 8);
    }
}

TEST_F(InvoiceTab, ATextLongerThanItsColumnCanTakeShowsWholeAsItsToolTip)
{
    // Six copies of the sentence, trimmed, are far wider than the column's cap allows.
    const QString longText = QStringLiteral("Дополнительные сведения к счёту-фактуре: ").repeated(6).trimmed();
    DM->UpdateIvoiceDescription(InvTable::Permanent, {1, 2026, kBase + 1}, longText);
    showTab();
    refresh();
    QCoreApplication::processEvents();
    ui::DataGrid* g = w->InvoicesDBGridEh;
    QTableView* v = g->view();
    const int column = g->columnOfField("description");
    ASSERT_TRUE(gotoInvoice(1));
    const int row = g->currentRow();
    ASSERT_EQ(g->cellText(row, column), longText);
    EXPECT_LT(g->columnWidth(column), QFontMetrics(v->font()).horizontalAdvance(longText)) << "the column stops at its cap";
    const auto tipAt = [&](int c) {
        // The old tip is hidden and the test waits until it is gone, so a tip left from an earlier
        // cell cannot be read as this one's.
        QToolTip::hideText();
        EXPECT_TRUE(testing_support::waitFor([] { return !QToolTip::isVisible(); }));
        const QModelIndex index = v->model()->index(row, c);
        // The cell is scrolled into view and a tool-tip help event is sent at its centre, as a
        // hovering pointer would.
        v->scrollTo(index);
        const QPoint at = v->visualRect(index).center();
        QHelpEvent help(QEvent::ToolTip, at, v->viewport()->mapToGlobal(at));
        QApplication::sendEvent(v->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(column), longText);
    EXPECT_EQ(tipAt(g->columnOfField("invoicesType")), QString()) << "a whole value has no tool tip";
    QToolTip::hideText();
}

TEST_F(InvoiceTab, TheLineGridGivesTheNameTheRoomLeftAndKeepsEveryTitleWhole)
{
    showTab();
    refresh();
    ASSERT_TRUE(gotoInvoice(9));   // three lines
    w->InvoicesDBGridEh->setRowDetailPanelVisible(true);
    QCoreApplication::processEvents();
    ui::DataGrid* r = w->RosterDBGridEh;
    QTableView* v = r->view();
    ASSERT_EQ(lineNames().size(), 3);
    EXPECT_EQ(testing_support::cutColumns(r), QStringList());
    // The widths the lines' columns are given; the line number as narrow as its numbers.
    const std::map<QString, int> widths = {{"code", 111}, {"count", 94},    {"cost", 100},   {"summaExcise", 100},
                                           {"rate", 100}, {"summaVat", 100}, {"costVat", 100}};
    // These columns have fixed widths, the same before and after the status panel opens.
    for (const auto& [field, width] : widths)
        EXPECT_EQ(r->columnWidth(r->columnOfField(field)), width) << field.toStdString();
    const int number = r->columnOfField("itemNumber");
    // The line number column is at most 20 pixels wider than the wider of its title "№" and the
    // text "999".
    EXPECT_LE(r->columnWidth(number), std::max(QFontMetrics(v->horizontalHeader()->font()).horizontalAdvance("№"),
                                                QFontMetrics(v->font()).horizontalAdvance("999")) + 20);
    // "Наименование" takes the rest of the row.
    const int name = r->columnOfField("name");
    int total = 0;
    for (int c : r->visibleColumns())
        total += r->columnWidth(c);
    EXPECT_GE(r->columnWidth(name), 150);
    // All visible columns together fill the viewport exactly, so the name column takes whatever
    // room the others leave.
    EXPECT_EQ(total, v->viewport()->width());

    // With the status panel beside the list the columns keep their widths and their titles.
    w->UpdateStatusBtn->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->StatusUpdatePanel->isVisible());
    const QFontMetrics titles(v->horizontalHeader()->font());
    for (int c : r->visibleColumns())
        EXPECT_GE(r->columnWidth(c), titles.horizontalAdvance(r->column(c).title) + 6) << r->column(c).title.toStdString();
    for (const auto& [field, width] : widths)
        EXPECT_EQ(r->columnWidth(r->columnOfField(field)), width) << field.toStdString();
}

TEST_F(InvoiceTab, TheSearchAndStatusPanelsNeverCoverTheRows)
{
    showTab();
    refresh();
    w->SearchPanelBtn->click();
    w->UpdateStatusBtn->click();
    QCoreApplication::processEvents();
    ui::DataGrid* g = w->InvoicesDBGridEh;
    for (QWidget* panel : {w->SearchPanel, w->StatusUpdatePanel}) {
        SCOPED_TRACE(panel == w->SearchPanel ? "search" : "status");
        ASSERT_TRUE(panel->isVisible());
        // Each panel must lie inside the invoice sheet without overlapping the grid.
        EXPECT_FALSE(globalRect(panel).intersects(globalRect(g)));
        EXPECT_TRUE(globalRect(w->InvoicesSheet).contains(globalRect(panel)));
    }
    EXPECT_TRUE(w->SearchEdit->isVisible());
    EXPECT_TRUE(w->StartUpdateStatusBtn->isVisible());
    // With both panels open, the list still shows at least three rows and more than half the
    // grid's width.
    EXPECT_GE(g->view()->viewport()->height(), 3 * g->view()->rowHeight(0));
    EXPECT_GT(g->view()->viewport()->width(), g->width() / 2);
}

// The display mode keeps the invoices of its side's documents: trade kinds 1 (incoming) and 2
// (outgoing) for "Товаровед", accounting kinds 6, 9 (incoming) and 10 (outgoing) for
// "Бухучёт"; "Все" keeps both. Each kind stands on the documents of an invoice of its own.
TEST_F(InvoiceTab, EachDisplayModeKeepsEveryDocumentKindOfItsSide)
{
    // The values of Side equal the display modes 1 and 2, so a mode can be compared with a kind's
    // side directly.
    enum Side { Trade = 1, Accounting = 2 };
    struct Kind {
        int vidDoc;
        Side side;
        int invoice;
    };
    const Kind kinds[] = {
        {1, Trade, 1}, {2, Trade, 2}, {6, Accounting, 3}, {9, Accounting, 4}, {10, Accounting, 5},
    };
    // Invoices 1 to 5 each get one kind; the condition VidDoc <> 7 leaves their rows of kind 7
    // unchanged.
    for (const Kind& k : kinds)
        DM->MDBConnect.execute("test", "UPDATE documents SET VidDoc = :kind WHERE number = :number AND VidDoc <> 7",
                               {{"kind", k.vidDoc}, {"number", kBase + k.invoice}});
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        writeVorn("[Visible]\r\nValue=" + QByteArray::number(mode) + "\r\n");
        refresh();
        EXPECT_TRUE(boxes.empty());
        const std::multiset<int> got = listed();
        for (const Kind& k : kinds)
            EXPECT_EQ(got.count(k.invoice), mode == 0 || mode == k.side ? 1u : 0u) << "kind " << k.vidDoc;
        // The demo's other invoices stand on trade documents; the ninth on two of them.
        for (int n : {6, 7, 8, 9, 10, 11})
            EXPECT_EQ(got.count(n), mode == Accounting ? 0u : n == 9 ? 2u : 1u) << "invoice " << n;
    }
}

} // namespace
