// The main window on the demo database: start-up state, the two document tabs with their
// refresh through the document-list worker, filters, select-all, the "Доп." rule, sorting,
// the subdivision combo's type-ahead, tab changes, the help box, print preview, and
// closing the program while a run goes on.

#include "DemoFacts.h"
#include "Query.h"
#include "TestSupport.h"
#include "WorkstationFixture.h"
#include "UtilUnit.h"
#include "uDM.h"
#include "uMain.h"
#include "ui/ComboBox.h"
#include "ui/EnableHolds.h"
#include "ui/MessageBoxes.h"
#include "ui/Widgets.h"
#include "ui/WorkerThread.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>

// Readable QStrings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

QApplication* app() { return testing_support::ensureApplication(); }
using testing_support::clickAt;
using testing_support::pressKey;
using testing_support::waitFor;
using testing_support::writeFile;

bool isGuiThread() { return QThread::currentThread() == app()->thread(); }

void type(QWidget* w, const QString& text)
{
    for (QChar c : text)
        pressKey(w, Qt::Key_A, QString(c));
}

using testing_support::Box;

// ---- what the demo's fixed documents make the lists hold ----

int payerOf(int enterprise)
{
    for (const demo::Counterparty& c : demo::kCounterparties)
        if (c.id == enterprise)
            return c.payer;
    return demo::kOwnPayerId; // subdivisions pay through the own enterprise
}

int subdivisionOfReport(int idTovOt) { return idTovOt / 10; }

struct Filter {
    int firstDay = 1;
    int lastDay = demo::kDemoDays;
    int subdivision = 0;   // 0: all
    int counterparty = 0;  // a payer; 0: all
    bool onlyReport = false;
};

std::set<int> expectedTrade(const Filter& f)
{
    std::set<int> ids;
    for (const demo::TradeDocument& d : demo::kTradeDocuments)
        if (d.offered && d.day >= f.firstDay && d.day <= f.lastDay
            && (f.subdivision == 0 || d.kodSkl == f.subdivision)
            && (f.counterparty == 0 || payerOf(d.idPredpr) == f.counterparty)
            && (!f.onlyReport || d.numOtch != demo::kNullInt))
            ids.insert(d.idDoc);
    return ids;
}

std::set<int> expectedBuh(const Filter& f)
{
    std::set<int> ids;
    for (const demo::BuhDocument& d : demo::kBuhDocuments)
        if (d.offered && d.day >= f.firstDay && d.day <= f.lastDay
            && (f.subdivision == 0 || subdivisionOfReport(d.idTovOt) == f.subdivision)
            && (f.counterparty == 0 || payerOf(d.idPredprPar) == f.counterparty))
            ids.insert(d.idDoc);
    return ids;
}

class MainWindow : public testing_support::WorkstationFixture {
protected:
    MainWindow()
        : WorkstationFixture({.exportFolder = false, .vorn = "[Status]\r\nRemote=-1\r\n", .start = Start::Workstation})
    {
    }

    void SetUp() override
    {
        WorkstationFixture::SetUp();
        setPeriod(1, demo::kDemoDays);
    }

    void setPeriod(int firstDay, int lastDay)
    {
        w->FirstPicker->setDate(QDate(demo::kDemoYear, demo::kDemoMonth, firstDay));
        w->SecondPicker->setDate(QDate(demo::kDemoYear, demo::kDemoMonth, lastDay));
    }

    // The boxes shown since the last call, without the price rules' zero-quantity warnings
    // (the demo month has such lines; their warning is the price rules' own matter).
    std::vector<Box> takeBoxes()
    {
        std::lock_guard lock(boxMutex);
        std::vector<Box> shown;
        for (Box& b : std::exchange(boxes, {}))
            if (!b.text.startsWith(QStringLiteral("Товар с нулевым количеством в накладной №")))
                shown.push_back(std::move(b));
        return shown;
    }

    QPushButton* refreshButton(bool buh) const { return buh ? w->RefreshBuhBtn : w->RefreshTovBtn; }
    static DocSide sideOf(bool buh) { return buh ? DocSide::Buh : DocSide::Trade; }
    db::Dataset& list(bool buh) const { return DM->DocumentList(sideOf(buh)); }
    ui::DataGrid* grid(bool buh) const { return buh ? w->BuhDBGridEh : w->TovDBGridEh; }

    // Clicks "Обновить" and serves the event loop until the run has ended.
    void refresh(bool buh)
    {
        refreshButton(buh)->click();
        ASSERT_TRUE(waitFor([&] { return ui::WorkerThread::runningCount() == 0 && refreshButton(buh)->isEnabled(); }));
        QCoreApplication::processEvents();
    }

    // Chooses the item carrying `id` as the user would (0: the "all" item).
    void choose(ui::ComboBox* combo, int id)
    {
        int index = 0;
        for (int i = 1; i < combo->count(); ++i)
            if (combo->itemObject(i).toInt() == id)
                index = i;
        ASSERT_TRUE(id == 0 || index > 0) << "no item for " << id;
        combo->setCurrentIndex(index == combo->currentIndex() ? (index == 0 ? 1 : 0) : combo->currentIndex());
        combo->setCurrentIndex(index);
        ASSERT_EQ(combo->itemIndex(), index);
    }

    std::vector<int> listedIds(bool buh) const
    {
        std::vector<int> ids;
        db::Dataset& rows = list(buh);
        for (int p = 0; p < rows.rowCount(); ++p)
            ids.push_back(rows.valueAt(p, rows.fieldIndex("IdDoc")).toInt());
        return ids;
    }

    qint64 scalar(const QString& sql)
    {
        return DM->MDBConnect.execute("test", sql, {}).rows.at(0).at(0).toLongLong();
    }

    // Clicks the cell of `field` in the grid row of dataset position `position`.
    void clickCell(ui::DataGrid* g, int position, const QString& field)
    {
        const int row = g->gridModel()->rowOfPosition(position);
        const QModelIndex index = g->gridModel()->index(row, g->columnOfField(field));
        QTableView* v = g->visualColumn(index.column()) < g->frozenColumns() && g->frozenView()->isVisible()
            ? g->frozenView()
            : g->view();
        v->scrollTo(index);
        clickAt(v->viewport(), v->visualRect(index).center());
    }

    int positionOf(bool buh, int idDoc) const
    {
        db::Dataset& rows = list(buh);
        for (int p = 0; p < rows.rowCount(); ++p)
            if (rows.valueAt(p, rows.fieldIndex("IdDoc")).toInt() == idDoc)
                return p;
        return -1;
    }
};

TEST_F(MainWindow, StartsWithTheFilterListsTheFirstTabAndTheSettings)
{
    // Trade subdivisions (groups 25, 39, 40, 41) by name, after the "all" item.
    std::vector<std::pair<QString, int>> items;
    for (int i = 0; i < w->PredprCB->count(); ++i)
        items.emplace_back(w->PredprCB->itemText(i), w->PredprCB->itemObject(i).isNull() ? 0 : w->PredprCB->itemObject(i).toInt());
    const std::vector<std::pair<QString, int>> expected = {
        {"<Все подразделения>", 0},         {"Кафе «Встреча»", 14},        {"Магазин №1 «Центральный»", 11},
        {"Магазин №2 «Заречье»", 12},       {"Магазин №3 «Северный»", 16}, {"Оптовая база «Восток»", 15},
        {"Склад №1 (оптовый)", 13},
    };
    EXPECT_EQ(items, expected);
    EXPECT_EQ(w->PredprCB->itemIndex(), 0);
    EXPECT_TRUE(w->PredprCB->itemObject(0).isNull());

    // Counterparties: the enterprises that are their own payer, the own one excepted.
    EXPECT_EQ(w->RecipientCB->itemText(0), QStringLiteral("<Все контрагенты>"));
    std::set<int> recipients;
    for (int i = 1; i < w->RecipientCB->count(); ++i)
        recipients.insert(w->RecipientCB->itemObject(i).toInt());
    EXPECT_EQ(recipients, (std::set<int>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110}));
    EXPECT_EQ(w->RecipientCB->itemIndex(), 0);

    EXPECT_EQ(w->MainPageControl->currentIndex(), 0);
    EXPECT_EQ(w->MainPageControl->highlightedPage(), 0);
    EXPECT_EQ(w->LastPredprIndex, -1);
    EXPECT_FALSE(w->PredprListIsBuh);
    EXPECT_TRUE(w->RemoteStatus);                       // Remote=-1 in Vorn.ini
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Электронные счета-фактуры v2.2.5"));
    // Controls of the document tabs before the first refresh.
    for (bool buh : {false, true}) {
        EXPECT_TRUE(refreshButton(buh)->isEnabled());
        EXPECT_FALSE((buh ? w->PrepareBuhBtn : w->PrepareTovBtn)->isEnabled());
        EXPECT_FALSE((buh ? w->PrintBuhBtn : w->PrintTovBtn)->isEnabled());
        EXPECT_FALSE((buh ? w->BuhSelAllBtn : w->TovSelAllBtn)->isEnabled());
        EXPECT_TRUE((buh ? w->BuhSelAllCB : w->TovSelAllCB)->isChecked());
        EXPECT_EQ(grid(buh)->rowCount(), 0);
        EXPECT_EQ(grid(buh)->emptyText(), QStringLiteral("Выборка не дала результатов"));
    }
    EXPECT_FALSE(w->OnlyRepCB->isChecked());
    EXPECT_TRUE(w->OnlyRepBtn->isEnabled());
    w->OnlyRepBtn->click();
    EXPECT_TRUE(w->OnlyRepCB->isChecked());
    w->OnlyRepBtn->click();
    EXPECT_FALSE(w->OnlyRepCB->isChecked());
    EXPECT_EQ(w->MainStatusBar->panelCount(), 7);
    EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(MainWindow, ButtonsAndMenuItemsCarryPictures)
{
    for (QPushButton* b : {w->RefreshTovBtn, w->PrepareTovBtn, w->PrintTovBtn, w->RefreshBuhBtn, w->PrepareBuhBtn,
                           w->PrintBuhBtn, w->RefreshInvoicesBtn, w->CreateXMLBtn, w->UpdateStatusBtn,
                           w->SearchPanelBtn, w->DeleteInvoiceBtn, w->StartUpdateStatusBtn})
        EXPECT_FALSE(b->icon().pixmap(16, 16).isNull()) << b->text().toStdString();
    for (QAction* a : {w->MenuCrStatFileBtn->menuAction(), w->AllStatBtn, w->NotAllStatBtn, w->MenuUpdateStatXMLBtn})
        EXPECT_FALSE(a->icon().pixmap(16, 16).isNull()) << a->text().toStdString();
    // The menu bar's own items keep their captions (the bar would show a picture instead).
    for (QAction* a : {w->MenuSettBtn, w->MenuStatBtn, w->MenuStatusBtn->menuAction(), w->MenuHelpBtn})
        EXPECT_TRUE(a->icon().isNull()) << a->text().toStdString();
}

TEST_F(MainWindow, WithoutVornIniTheCreateHandlerStopsAfterTheLists)
{
    // The second window of this test is made on the same data module.
    QFile::remove(QDir(exeDir).filePath("Vorn.ini"));
    TfrmMain second(*DM);
    bool failed = false;
    try {
        second.FormCreate();
    } catch (const std::exception&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_GT(second.PredprCB->count(), 1);              // the steps before it ran
    EXPECT_EQ(second.FirstPicker->date(), QDate::currentDate());
    EXPECT_FALSE(second.RemoteStatus);                   // the steps after it did not
    EXPECT_EQ(second.MainPageControl->currentIndex(), 1);
}

TEST_F(MainWindow, RefreshListsWhatTheDocumentQueryOffersUnderEachFilter)
{
    struct Case {
        const char* name;
        bool buh;
        Filter filter;
        bool typedText = false;   // subdivision combo holds typed text (index -1): no filter
    };
    const Case cases[] = {
        {"trade, whole month", false, {}},
        {"trade, 2 to 5 November", false, {.firstDay = 2, .lastDay = 5}},
        {"trade, subdivision 13", false, {.subdivision = 13}},
        {"trade, counterparty 101 with its branch", false, {.counterparty = 101}},
        {"trade, only in a report", false, {.onlyReport = true}},
        {"trade, subdivision 15 and counterparty 110", false, {.subdivision = 15, .counterparty = 110}},
        {"trade, typed text in the subdivision combo", false, {}, true},
        {"accounting, whole month", true, {}},
        {"accounting, subdivision 12", true, {.subdivision = 12}},
        {"accounting, counterparty 102", true, {.counterparty = 102}},
        {"accounting, subdivision 13 and counterparty 103", true, {.subdivision = 13, .counterparty = 103}},
        {"accounting, last day", true, {.firstDay = 30, .lastDay = 30}},
    };
    // The machine's locale must not change the period texts.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (w->MainPageControl->currentIndex() != (c.buh ? 1 : 0))
            w->MainPageControl->setCurrentIndex(c.buh ? 1 : 0);   // as the user does: refills the list
        setPeriod(c.filter.firstDay, c.filter.lastDay);
        choose(w->PredprCB, c.filter.subdivision);
        if (c.typedText) {
            w->PredprCB->lineEdit()->selectAll();   // as entering the combo does
            type(w->PredprCB, QStringLiteral("Склад"));
            ASSERT_EQ(w->PredprCB->itemIndex(), -1);
        }
        choose(w->RecipientCB, c.filter.counterparty);
        if (!c.buh)
            w->OnlyRepCB->setChecked(c.filter.onlyReport);
        refresh(c.buh);

        const std::vector<int> ids = listedIds(c.buh);
        const std::set<int> listed(ids.begin(), ids.end());
        EXPECT_EQ(listed, c.buh ? expectedBuh(c.filter) : expectedTrade(c.filter));
        EXPECT_EQ(ids.size(), listed.size());
        EXPECT_EQ(grid(c.buh)->rowCount(), int(ids.size()));
        EXPECT_EQ(w->MainStatusBar->panelText(0), QStringLiteral("Накладных: %1").arg(ids.size()));

        // Every copied row is picked.
        db::Dataset& rows = list(c.buh);
        for (int p = 0; p < rows.rowCount(); ++p)
            EXPECT_EQ(rows.valueAt(p, rows.fieldIndex("pick")), QVariant(true));

        // The list's totals are the document query's (the price rules'), stored to the cent.
        db::Dataset& source = DM->DocumentSource(sideOf(c.buh));
        if (source.fieldIndex("totalCost") >= 0) {
            for (int p = 0; p < rows.rowCount(); ++p) {
                const QVariant id = rows.valueAt(p, rows.fieldIndex("IdDoc"));
                ASSERT_TRUE(source.locate({"IdDoc"}, {id}));
                for (const char* total : {"totalCost", "totalVat", "totalExcise", "totalCostVat"}) {
                    const Money expected = RoundMoney(source.field(total).asMoney());
                    EXPECT_EQ(rows.field(total).isNull(), false) << total;
                    rows.moveTo(p);
                    EXPECT_EQ(rows.field(total).asMoney(), expected) << total << " of " << id.toInt();
                }
            }
        } else {
            for (int p = 0; p < rows.rowCount(); ++p)
                EXPECT_TRUE(rows.valueAt(p, rows.fieldIndex("totalCost")).isNull());
        }

        const bool any = !ids.empty();
        EXPECT_EQ((c.buh ? w->BuhSelAllCB : w->TovSelAllCB)->isEnabled(), any);
        EXPECT_EQ((c.buh ? w->BuhSelAllBtn : w->TovSelAllBtn)->isEnabled(), any);
        EXPECT_EQ((c.buh ? w->PrepareBuhBtn : w->PrepareTovBtn)->isEnabled(), any);
        EXPECT_EQ((c.buh ? w->PrintBuhBtn : w->PrintTovBtn)->isEnabled(), any);
        EXPECT_FALSE(w->MainProgressBar->isMarquee());
        EXPECT_TRUE(takeBoxes().empty());
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(MainWindow, AnEmptyPeriodListsNothingAndDisablesTheListCommands)
{
    refresh(false);   // a list first, so that the commands are enabled
    ASSERT_TRUE(w->PrintTovBtn->isEnabled());
    // The month before the demo's two months holds no documents.
    w->FirstPicker->setDate(QDate(demo::kDemoYear, demo::kDemoMonth - 1, 1));
    w->SecondPicker->setDate(QDate(demo::kDemoYear, demo::kDemoMonth - 1, 28));
    refresh(false);
    EXPECT_EQ(list(false).rowCount(), 0);
    EXPECT_TRUE(DM->DocumentListOpen(sideOf(false)));
    EXPECT_EQ(w->MainStatusBar->panelText(0), QStringLiteral("Накладных: 0"));
    for (QWidget* c : std::initializer_list<QWidget*>{w->TovSelAllCB, w->TovSelAllBtn, w->PrepareTovBtn, w->PrintTovBtn})
        EXPECT_FALSE(c->isEnabled());
    // Sorting an empty list does nothing.
    w->TovDBGridEh->clickTitle(w->TovDBGridEh->columnOfField("DateDoc"), Qt::NoModifier);
    EXPECT_TRUE(takeBoxes().empty());
}

// The documents with their totals are read in one snapshot of the database, which lets the
// connection go while a price warning waits for the operator: another thread's statement
// runs meanwhile instead of waiting for the list (or for ever, if it is the thread that
// shows the box).
TEST_F(MainWindow, APriceWarningOfTheRefreshLeavesTheConnectionFree)
{
    std::vector<std::future<void>> others;   // outlive the hook: a blocked one must not block it
    std::vector<bool> served;
    ui::setMessageHook([&](ui::BoxKind, const QString&, const QString& text) {
        if (text.startsWith(QStringLiteral("Товар с нулевым количеством")) && (served.empty() || served.back())) {
            others.push_back(std::async(std::launch::async, [] {
                DM->MDBConnect.execute(QStringLiteral("test"), QStringLiteral("SELECT count(*) FROM invoices"), {});
            }));
            served.push_back(others.back().wait_for(std::chrono::seconds(5)) == std::future_status::ready);
        }
        return QMessageBox::Ok;
    });
    for (bool buh : {false, true})
        refresh(buh);
    ASSERT_FALSE(served.empty());
    for (bool s : served)
        EXPECT_TRUE(s);
    EXPECT_EQ(list(false).rowCount(), int(expectedTrade({}).size()));
}

// Without a hook: the refresh's price warning is a real box of the main thread, without
// icon, owned by the main window, shown while the worker waits for it.
TEST_F(MainWindow, APriceWarningOfTheRefreshIsABoxOwnedByTheMainWindow)
{
    ui::setMessageHook({});
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon;
        bool ownedByMainWindow, inMainThread, workerRunning;
    };
    std::vector<Seen> seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible())
                continue;
            seen.push_back({box->windowTitle(), box->text(), box->icon(), box->parentWidget() == w, isGuiThread(),
                            ui::WorkerThread::runningCount() == 1});
            box->done(QMessageBox::Ok);
        }
    });
    poll.start();
    refresh(false);
    poll.stop();
    ASSERT_FALSE(seen.empty());
    for (const Seen& s : seen) {
        EXPECT_EQ(s.title, QStringLiteral("Ошибка"));
        EXPECT_TRUE(s.text.startsWith(QStringLiteral("Товар с нулевым количеством в накладной №")))
            << s.text.toStdString();
        EXPECT_EQ(s.icon, QMessageBox::NoIcon);
        EXPECT_TRUE(s.ownedByMainWindow);
        EXPECT_TRUE(s.inMainThread);
        EXPECT_TRUE(s.workerRunning);
    }
    EXPECT_EQ(list(false).rowCount(), int(expectedTrade({}).size()));
}

TEST_F(MainWindow, TheWorkersEffectsRunInTheMainThreadWhileItsControlsAreHeld)
{
    std::vector<std::pair<QString, bool>> effects;   // what, in the GUI thread
    QObject::connect(w->MainStatusBar, &ui::PanelStatusBar::panelTextChanged, w,
                     [&](int, const QString& t) { effects.emplace_back("status " + t, isGuiThread()); },
                     Qt::DirectConnection);
    QObject::connect(w->MainProgressBar, &ui::ProgressBar::styleChanged, w,
                     [&](bool marquee) { effects.emplace_back(marquee ? "marquee" : "normal", isGuiThread()); },
                     Qt::DirectConnection);
    QObject::connect(w->TovDBGridEh->gridModel(), &QAbstractItemModel::modelReset, w,
                     [&] { effects.emplace_back("grid", isGuiThread()); }, Qt::DirectConnection);

    // Another run holds the invoice tab (as the status worker does): this run's end must
    // not give it back.
    ui::holdDisabled(w->InvoicesSheet);
    w->RefreshTovBtn->click();
    // The handler has returned; the worker cannot give anything back before the event loop
    // serves its synchronised calls.
    EXPECT_FALSE(w->RefreshTovBtn->isEnabled());
    EXPECT_FALSE(ui::isControlEnabled(w->BuhSheet));
    EXPECT_FALSE(ui::isControlEnabled(w->InvoicesSheet));
    EXPECT_TRUE(ui::isControlEnabled(w->TovSheet));
    EXPECT_EQ(w->MainStatusBar->panelText(0), QStringLiteral("Получение данных...."));
    EXPECT_FALSE(DM->DocumentListOpen(sideOf(false)));
    EXPECT_EQ(ui::WorkerThread::runningCount(), 1);

    ASSERT_TRUE(waitFor([&] { return ui::WorkerThread::runningCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->RefreshTovBtn->isEnabled());
    EXPECT_TRUE(ui::isControlEnabled(w->BuhSheet));
    EXPECT_FALSE(ui::isControlEnabled(w->InvoicesSheet)) << "still held by the other run";
    ui::releaseDisabled(w->InvoicesSheet);
    EXPECT_TRUE(ui::isControlEnabled(w->InvoicesSheet));

    ASSERT_FALSE(effects.empty());
    for (const auto& [what, gui] : effects)
        EXPECT_TRUE(gui) << what.toStdString();
    const auto has = [&](const QString& what) {
        return std::any_of(effects.begin(), effects.end(), [&](const auto& e) { return e.first == what; });
    };
    EXPECT_TRUE(has("marquee"));
    EXPECT_TRUE(has("normal"));
    EXPECT_TRUE(has("grid"));
    EXPECT_TRUE(has(QStringLiteral("status Накладных: %1").arg(expectedTrade({}).size())));
    EXPECT_EQ(effects.back().first, QStringLiteral("normal"));
    EXPECT_FALSE(w->MainProgressBar->isMarquee());
}

TEST_F(MainWindow, AFailingRowStopsTheCopyWithOneBoxAndKeepsTheRowsBeforeIt)
{
    // The payer of the fifth row of the document query loses its country: its documents
    // cannot go into the table (ReCountryCode is NOT NULL there).
    db::Query probe = db::Query::fromSql(DM->MDBConnect, "workstation/DataQ");
    probe.setParam("First", QDate(2026, 11, 1));
    probe.setParam("Second", QDate(2026, 11, 30));
    probe.setParam("idPlat", demo::kOwnPayerId);
    db::Dataset& order = probe.open();
    std::set<qint64> earlier;
    qint64 failing = 0;
    for (order.first(); !order.eof(); order.next()) {
        const qint64 payer = order.field("idPlat").asInt();
        if (order.recNo() >= 4 && !earlier.contains(payer)) {
            failing = payer;
            break;
        }
        earlier.insert(payer);
    }
    ASSERT_NE(failing, 0);
    DM->MDBConnect.execute("test", "UPDATE tbPredpr SET idCountry = NULL WHERE idPredpr = :p", {{"p", failing}});
    refresh(false);

    // What the document query gave, in its order, up to the first failing row.
    db::Dataset& source = DM->DocumentSource(DocSide::Trade);
    std::vector<int> before;
    bool failed = false;
    for (source.first(); !source.eof(); source.next()) {
        if (source.field("ReCountryCode").isNull()) {
            failed = true;
            break;
        }
        before.push_back(int(source.field("IdDoc").asInt()));
    }
    ASSERT_TRUE(failed);
    ASSERT_GE(before.size(), 4u);
    std::vector<int> listed = listedIds(false);
    std::sort(listed.begin(), listed.end());
    std::sort(before.begin(), before.end());
    EXPECT_EQ(listed, before);
    EXPECT_EQ(w->MainStatusBar->panelText(0), QStringLiteral("Накладных: %1").arg(before.size()));

    const std::vector<Box> shown = takeBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, ui::BoxKind::Error);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Тип ошибки: DbError, сообщение: "))) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].inGuiThread);
    EXPECT_TRUE(w->RefreshTovBtn->isEnabled());
    EXPECT_TRUE(w->PrintTovBtn->isEnabled());
}

// The database fails while the list is being filled (when the price rules warn of a line
// without quantity, half-way through the documents): the refresh ends with one Russian
// message and leaves the list closed. A lock, a full disk or a write-protected file do not
// stop it: it writes only the connection's own list.
TEST_F(MainWindow, EveryWayTheDatabaseStopsEndsARefreshWithOneMessage)
{
    for (const testing_support::Unavailability& c : testing_support::kUnavailabilities) {
        SCOPED_TRACE(c.name);
        testing_support::DatabaseFault fault(c, DM->MDBConnect, *demo);
        // A file opened for reading only is opened so before the run: a connection made anew
        // in the middle of it would lose the list it fills.
        const bool before = c.fault == testing_support::Fault::ReadOnlyFile;
        if (before)
            fault.arm();
        bool warned = false;
        std::vector<Box> shown;
        ui::setMessageHook([&](ui::BoxKind kind, const QString& caption, const QString& text) {
            std::lock_guard lock(boxMutex);
            if (text.startsWith(QStringLiteral("Товар с нулевым количеством"))) {
                if (!warned && !before)
                    fault.arm();   // in the thread that fills the list, its connection let go
                warned = true;
            } else {
                shown.push_back({kind, caption, text, isGuiThread()});
            }
            return QMessageBox::Ok;
        });
        refresh(false);
        ui::setMessageHook({});
        fault.clear();
        EXPECT_TRUE(warned);
        QStringList texts;
        for (const Box& b : shown)
            texts << b.text;
        if (!c.failsReads) {
            EXPECT_TRUE(shown.empty()) << texts.join(u'\n').toStdString();
            EXPECT_TRUE(DM->DocumentListOpen(DocSide::Trade));
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << texts.join(u'\n').toStdString();
        EXPECT_EQ(shown[0].kind, ui::BoxKind::Error);
        EXPECT_TRUE(shown[0].text.contains(QString::fromUtf8(c.text))) << shown[0].text.toStdString();
        for (const char* english : {"locked", "database", "unable", "disk", "malformed", "readonly"})
            EXPECT_FALSE(shown[0].text.contains(QLatin1String(english), Qt::CaseInsensitive)) << shown[0].text.toStdString();
        EXPECT_FALSE(DM->DocumentListOpen(DocSide::Trade));
        EXPECT_TRUE(w->RefreshTovBtn->isEnabled());
    }
}

TEST_F(MainWindow, AnUnreadableDocumentQueryLeavesTheListClosed)
{
    DM->MDBConnect.execute("test", "DROP TABLE sprTovar", {});
    refresh(false);
    const std::vector<Box> shown = takeBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, ui::BoxKind::Error);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Тип ошибки: DbError, сообщение: "))) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains("sprTovar", Qt::CaseInsensitive)) << shown[0].text.toStdString();
    EXPECT_FALSE(DM->DocumentListOpen(sideOf(false)));
    EXPECT_EQ(w->TovDBGridEh->rowCount(), 0);
    EXPECT_EQ(w->MainStatusBar->panelText(0), QStringLiteral("Получение данных...."));
    EXPECT_TRUE(w->RefreshTovBtn->isEnabled());
    EXPECT_TRUE(ui::isControlEnabled(w->BuhSheet));
    EXPECT_TRUE(ui::isControlEnabled(w->InvoicesSheet));
    EXPECT_FALSE(w->PrepareTovBtn->isEnabled());
    EXPECT_FALSE(w->MainProgressBar->isMarquee());
}

TEST_F(MainWindow, SelectAllSetsAndClearsEveryPickAndDropsTheClientEdits)
{
    // Disabled before a list exists: the button leaves the box alone.
    w->TovSelAllBtn->setEnabled(true);
    w->TovSelAllBtnClick();
    EXPECT_TRUE(w->TovSelAllCB->isChecked());
    w->TovSelAllBtn->setEnabled(false);

    refresh(false);
    db::Dataset& rows = list(false);
    const int n = rows.rowCount();
    ASSERT_GT(n, 3);
    // The operator unticks a row, marks "Доп." on an incoming document and types a blank
    // code: all of it stays in the client's rows.
    const int unticked = positionOf(false, 2);
    clickCell(w->TovDBGridEh, unticked, "pick");
    EXPECT_EQ(rows.valueAt(unticked, rows.fieldIndex("pick")), QVariant(false));
    const int incoming = positionOf(false, 1);
    clickCell(w->TovDBGridEh, incoming, "doppick");
    EXPECT_EQ(rows.valueAt(incoming, rows.fieldIndex("doppick")), QVariant(true));
    ui::GridModel* m = w->TovDBGridEh->gridModel();
    ASSERT_TRUE(m->setData(m->index(m->rowOfPosition(incoming), w->TovDBGridEh->columnOfField("blankCode")),
                           QStringLiteral("401951"), Qt::EditRole));
    EXPECT_EQ(rows.valueAt(incoming, rows.fieldIndex("blankCode")).toString(), QStringLiteral("401951"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM #invoices WHERE pick = 1"), n);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM #invoices WHERE doppick = 1"), 0);

    w->TovDBGridEh->setCurrentPosition(positionOf(false, 5));
    w->TovSelAllBtnClick();   // box enabled after the run: unticked now
    EXPECT_FALSE(w->TovSelAllCB->isChecked());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM #invoices WHERE pick = 0"), n);
    ASSERT_EQ(rows.rowCount(), n);
    for (int p = 0; p < n; ++p)
        EXPECT_EQ(rows.valueAt(p, rows.fieldIndex("pick")), QVariant(false));
    EXPECT_EQ(rows.valueAt(rows.recNo(), rows.fieldIndex("IdDoc")).toInt(), 5) << "the current row stays";

    w->TovSelAllBtnClick();
    EXPECT_TRUE(w->TovSelAllCB->isChecked());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM #invoices WHERE pick = 1"), n);
    for (int p = 0; p < n; ++p)
        EXPECT_EQ(rows.valueAt(p, rows.fieldIndex("pick")), QVariant(true)) << "the unticked row too";
    const int again = positionOf(false, 1);
    EXPECT_EQ(rows.valueAt(again, rows.fieldIndex("doppick")), QVariant(false));
    EXPECT_NE(rows.valueAt(again, rows.fieldIndex("blankCode")).toString(), QStringLiteral("401951"));
    EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(MainWindow, SelectAllKeepsTheCurrentDocumentUnderASortOnEachTab)
{
    for (bool buh : {false, true}) {
        SCOPED_TRACE(buh ? "Бухучёт" : "Товаровед");
        refresh(buh);
        ui::DataGrid* g = grid(buh);
        db::Dataset& rows = list(buh);
        const int n = rows.rowCount();
        ASSERT_GT(n, 2);
        const auto currentId = [&] { return rows.valueAt(rows.recNo(), rows.fieldIndex("IdDoc")).toInt(); };
        // The operator unticks the last document and sorts by the pick: it comes first.
        const int idDoc = rows.valueAt(n - 1, rows.fieldIndex("IdDoc")).toInt();
        ASSERT_NE(rows.valueAt(0, rows.fieldIndex("IdDoc")).toInt(), idDoc);
        clickCell(g, n - 1, "pick");
        g->clickTitle(g->columnOfField("pick"), Qt::NoModifier);
        ASSERT_EQ(rows.recNo(), 0);
        ASSERT_EQ(currentId(), idDoc);

        // Select-all drops the client's pick: the document goes back among the others and
        // stays current, in the sorted list.
        buh ? w->BuhSelAllBtnClick() : w->TovSelAllBtnClick();
        EXPECT_FALSE((buh ? w->BuhSelAllCB : w->TovSelAllCB)->isChecked());
        EXPECT_EQ(currentId(), idDoc);
        EXPECT_NE(rows.recNo(), 0);
        EXPECT_EQ(g->currentPosition(), rows.recNo());
        ASSERT_EQ(g->sortMarkers().size(), 1u);
        EXPECT_EQ(rows.sort().size(), 1u);

        buh ? w->BuhSelAllBtnClick() : w->TovSelAllBtnClick();
        EXPECT_EQ(currentId(), idDoc);
        EXPECT_EQ(g->currentPosition(), rows.recNo());
    }
    EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(MainWindow, DopMarkFollowsTheClickRuleByColumnPosition)
{
    // Trade: a "Доп." click is refused exactly on the second column of a kind-2 row.
    refresh(false);
    db::Dataset& trade = list(false);
    const int doppick = trade.fieldIndex("doppick");
    const int incoming = positionOf(false, 1);    // kind 1: doppick 0
    const int outgoing = positionOf(false, 4);    // kind 2: doppick NULL
    EXPECT_EQ(trade.valueAt(incoming, doppick), QVariant(false));
    EXPECT_TRUE(trade.valueAt(outgoing, doppick).isNull());
    clickCell(w->TovDBGridEh, incoming, "doppick");
    EXPECT_EQ(trade.valueAt(incoming, doppick), QVariant(true));
    clickCell(w->TovDBGridEh, outgoing, "doppick");
    EXPECT_TRUE(trade.valueAt(outgoing, doppick).isNull());

    // Accounting: only a kind-9 row on the second column can change it.
    w->MainPageControl->setCurrentIndex(1);
    refresh(true);
    db::Dataset& buh = list(true);
    const int bdop = buh.fieldIndex("doppick");
    const int in9 = positionOf(true, 1);          // kind 9
    const int out10 = positionOf(true, 5);        // kind 10
    clickCell(w->BuhDBGridEh, out10, "doppick");
    EXPECT_TRUE(buh.valueAt(out10, bdop).isNull());
    clickCell(w->BuhDBGridEh, in9, "doppick");
    EXPECT_EQ(buh.valueAt(in9, bdop), QVariant(true));
    clickCell(w->BuhDBGridEh, in9, "doppick");
    EXPECT_EQ(buh.valueAt(in9, bdop), QVariant(false));

    // Moved away from the second position, the column is read-only in the accounting grid.
    w->BuhDBGridEh->moveColumn(1, 4);
    ASSERT_NE(w->BuhDBGridEh->visualColumn(w->BuhDBGridEh->columnOfField("doppick")), 1);
    clickCell(w->BuhDBGridEh, in9, "doppick");
    EXPECT_EQ(buh.valueAt(in9, bdop), QVariant(false));
}

TEST_F(MainWindow, RowsOfIncomingDocumentsAreViolet)
{
    refresh(false);
    const QColor violet(174, 174, 255);
    for (bool buh : {false, true}) {
        if (buh) {
            w->MainPageControl->setCurrentIndex(1);
            refresh(true);
        }
        ui::DataGrid* g = grid(buh);
        db::Dataset& rows = list(buh);
        const int vid = rows.fieldIndex("VidDoc");
        ASSERT_GT(rows.rowCount(), 0);
        for (int p = 0; p < rows.rowCount(); ++p) {
            const int row = g->gridModel()->rowOfPosition(p);
            const bool incoming = rows.valueAt(p, vid).toInt() == (buh ? 9 : 1);
            const QColor plain = row % 2 == 0 ? QColor(196, 223, 196) : QColor(208, 230, 208);
            EXPECT_EQ(g->cellStyle(row, 4).background, incoming ? violet : plain) << "position " << p;
        }
    }
}

TEST_F(MainWindow, SortMarkersOrderTheListAndKeepTheCurrentRow)
{
    refresh(false);
    ui::DataGrid* g = w->TovDBGridEh;
    g->setCurrentPosition(positionOf(false, 5));
    // By date, then (Ctrl) by number descending.
    g->clickTitle(g->columnOfField("DateDoc"), Qt::NoModifier);
    g->clickTitle(g->columnOfField("NumDocWithZeros"), Qt::ControlModifier);
    g->clickTitle(g->columnOfField("NumDocWithZeros"), Qt::ControlModifier);

    std::vector<std::pair<int, QString>> keys;   // day, number text
    std::map<std::pair<int, QString>, int> idOf;
    for (const demo::TradeDocument& d : demo::kTradeDocuments)
        if (d.offered) {
            const QString number = QString::number(d.numDoc).rightJustified(7, u'0').right(7);
            keys.emplace_back(d.day, number);
            idOf[{d.day, number}] = d.idDoc;
        }
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    std::vector<int> expected;
    for (const auto& k : keys)
        expected.push_back(idOf[k]);
    EXPECT_EQ(listedIds(false), expected);
    db::Dataset& rows = list(false);
    EXPECT_EQ(rows.valueAt(rows.recNo(), rows.fieldIndex("IdDoc")).toInt(), 5);
    EXPECT_EQ(g->currentPosition(), rows.recNo());

    // Ctrl on a marked column turns it round, then removes it; removing the last marker
    // leaves the list in its last order.
    g->clickTitle(g->columnOfField("NumDocWithZeros"), Qt::ControlModifier);
    g->clickTitle(g->columnOfField("DateDoc"), Qt::ControlModifier);
    ASSERT_EQ(g->sortMarkers().size(), 1u);
    EXPECT_TRUE(g->sortMarkers()[0].descending);
    const std::vector<int> last = listedIds(false);
    EXPECT_EQ(rows.valueAt(0, rows.fieldIndex("IdDoc")).toInt(), 20) << "the last day first";
    g->clickTitle(g->columnOfField("DateDoc"), Qt::ControlModifier);
    EXPECT_TRUE(g->sortMarkers().empty());
    EXPECT_EQ(listedIds(false), last);
    EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(MainWindow, SubdivisionTypeAheadMatchesPlainTextAnywhereIgnoringCase)
{
    ui::ComboBox* cb = w->PredprCB;
    const auto names = [&] {
        QStringList out;
        for (int i = 0; i < cb->count(); ++i)
            out << cb->itemText(i);
        return out;
    };
    struct Step {
        const char* typed;      // keys sent (one character each); "\b" = backspace
        QStringList items;      // after the step
        QString text;
    };
    const QString all = QStringLiteral("<Все подразделения>");
    cb->lineEdit()->selectAll();   // as entering the combo does: the first key replaces the text
    const Step steps[] = {
        {"м", {all, "Магазин №1 «Центральный»", "Магазин №2 «Заречье»", "Магазин №3 «Северный»"}, "м"},
        {"АГАЗИН №2", {all, "Магазин №2 «Заречье»"}, "мАГАЗИН №2"},
        {"'", {all}, "мАГАЗИН №2'"},
        {"%", {all}, "мАГАЗИН №2'%"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        type(cb, QString::fromUtf8(s.typed));
        EXPECT_EQ(names(), s.items);
        EXPECT_EQ(cb->text(), s.text);
        EXPECT_EQ(cb->caretPosition(), s.text.size());
        EXPECT_EQ(cb->itemIndex(), -1);
        EXPECT_TRUE(cb->isDroppedDown());
    }
    // Erasing everything brings the whole list back.
    for (int i = 0; i < 12; ++i)
        pressKey(cb, Qt::Key_Backspace);
    EXPECT_EQ(cb->text(), QString());
    EXPECT_EQ(names().size(), 7);

    // A key that leaves the text as it is refills nothing; an arrow key in the dropped list
    // chooses an item and does not filter.
    type(cb, QStringLiteral("склад"));
    ASSERT_EQ(names(), (QStringList{all, "Склад №1 (оптовый)"}));
    pressKey(cb, Qt::Key_Left);
    EXPECT_EQ(names(), (QStringList{all, "Склад №1 (оптовый)"}));
    pressKey(cb->view(), Qt::Key_Down);
    EXPECT_EQ(names(), (QStringList{all, "Склад №1 (оптовый)"}));
    EXPECT_EQ(cb->itemIndex(), 1);
    EXPECT_EQ(cb->itemObject(cb->itemIndex()).toInt(), 13);
    EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(MainWindow, TabChangesRefillTheSubdivisionListAsTheTabsNeedIt)
{
    const auto objects = [&] {
        std::set<int> ids;
        for (int i = 1; i < w->PredprCB->count(); ++i)
            ids.insert(w->PredprCB->itemObject(i).toInt());
        return ids;
    };
    const std::set<int> trade = {11, 12, 13, 14, 15, 16};   // groups 25, 39, 40, 41
    const std::set<int> buh = {11, 12, 13, 14, 15, 16};     // paid by the own enterprise
    // 0 -> 2 -> 0 keeps the chosen subdivision.
    choose(w->PredprCB, 13);
    w->MainPageControl->setCurrentIndex(2);
    EXPECT_EQ(w->PrevPageIndex, 0);
    w->MainPageControl->setCurrentIndex(0);
    EXPECT_EQ(w->PrevPageIndex, 2);
    EXPECT_EQ(w->PredprCB->itemObject(w->PredprCB->itemIndex()).toInt(), 13);
    EXPECT_EQ(w->MainPageControl->highlightedPage(), 0);
    // 0 -> 1 loads the accounting list; 1 -> 2 -> 0 the trade list with "all" chosen.
    w->MainPageControl->setCurrentIndex(1);
    EXPECT_TRUE(w->PredprListIsBuh);
    EXPECT_EQ(objects(), buh);
    choose(w->PredprCB, 12);
    w->MainPageControl->setCurrentIndex(2);
    w->MainPageControl->setCurrentIndex(0);
    EXPECT_FALSE(w->PredprListIsBuh);
    EXPECT_EQ(objects(), trade);
    EXPECT_EQ(w->PredprCB->itemIndex(), 0);
    EXPECT_EQ(w->PredprCB->text(), QStringLiteral("<Все подразделения>"));
    // Selecting a tab from code fires nothing.
    w->PrevPageIndex = 7;
    w->MainPageControl->setActivePage(1);
    EXPECT_EQ(w->PrevPageIndex, 7);
    EXPECT_FALSE(w->PredprListIsBuh);
}

TEST_F(MainWindow, HelpShowsTheColourLegend)
{
    w->MenuHelpBtn->trigger();
    const std::vector<Box> shown = takeBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, ui::BoxKind::Information);
    // One entry a line, no blank line between them (a box breaks lines at \n and at \r).
    EXPECT_EQ(shown[0].text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))),
              (QStringList{QStringLiteral("Фиолетовый - накладная по вычетам. (Дополнительная ЭСЧФ)"),
                           QStringLiteral("Сиреневый - дополнительная ЭСЧФ без ссылки."),
                           QStringLiteral("Оранжевый - нет кода ТНВЕД у товара со ставкой НДС 10%."),
                           QStringLiteral("Красный - ошибка загрузки на портал.")}));
    EXPECT_EQ(w->MenuHelpBtn->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(MainWindow, PrintPreviewShowsTheListWithoutThePickColumns)
{
    refresh(false);
    ui::DataGrid* g = w->TovDBGridEh;
    std::vector<QString> numbers;   // as the list shows them, in its order
    db::Dataset& rows = list(false);
    for (int p = 0; p < rows.rowCount(); ++p)
        numbers.push_back(rows.valueAt(p, rows.fieldIndex("NumDocWithZeros")).toString());

    bool inspected = false;
    int previewPages = 0;
    bool pickColumnsHidden = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
            previewPages = preview->pageCount();
        pickColumnsHidden = !g->isColumnVisible(0) && !g->isColumnVisible(1);
        inspected = true;
        dialog->reject();
    });
    poll.start(20);
    w->PrintTovBtn->click();
    ASSERT_TRUE(inspected);
    EXPECT_TRUE(pickColumnsHidden);
    EXPECT_GE(previewPages, 1);
    EXPECT_TRUE(g->isColumnVisible(0) && g->isColumnVisible(1)) << "shown again after the preview";

    // The pages hold every row in the list's order, from "№ документа" on.
    const ui::GridPrinter& printer = w->DocsPrintDBGridEh;
    ASSERT_FALSE(printer.columns().empty());
    EXPECT_EQ(printer.columns().front().title, QStringLiteral("№ документа"));
    EXPECT_EQ(printer.columns().size(), 11u);
    std::vector<QString> printed;
    for (const auto& page : printer.pages())
        for (const auto& line : page.lines)
            if (line.kind == ui::GridPrinter::LineKind::Data)
                printed.push_back(line.cells.value(0));
    EXPECT_EQ(printed, numbers);
    EXPECT_EQ(int(printer.pages().size()), previewPages);

    // Rendered to an image, the first page carries ink where its rows are.
    QImage image(800, 1100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        w->DocsPrintDBGridEh.layout(QSizeF(image.size()), 96);
        w->DocsPrintDBGridEh.paintPage(&p, 0);
    }
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 100)
                ++dark;
    EXPECT_GT(dark, 200);
}

// Printing to a file from either tab's preview: Qt's print dialog browses with Qt's file
// dialog and completes a typed path from a file model of its own. Opened on the database's
// folder during a read, neither opens a database file nor takes a lock of the engine away.
TEST_F(MainWindow, ChoosingThePrintFileOnTheDatabaseFolderKeepsItsLocks)
{
    const QString folder = demo->dir.path();
    const QStringList files = testing_support::databaseFiles(*demo);
    QStringList names;
    for (const QString& f : files)
        names << QFileInfo(f).fileName();
    for (bool buh : {false, true}) {
        SCOPED_TRACE(buh ? "Бухучёт" : "Товаровед");
        refresh(buh);
        ASSERT_TRUE((buh ? w->PrintBuhBtn : w->PrintTovBtn)->isEnabled());
        // A read in progress: its snapshot keeps the read locks of the log.
        db::Connection::Snapshot reading(DM->MDBConnect);
        scalar("SELECT count(*) FROM invoices");
        const QStringList locks = testing_support::locksHeldOn(files);
        ASSERT_FALSE(locks.isEmpty());

        testing_support::OpenWatch opens(folder, names);
        const testing_support::PrintFileChoice met =
            testing_support::choosePrintFile(folder, [&] { (buh ? w->PrintBuhBtn : w->PrintTovBtn)->click(); });
        EXPECT_TRUE(met.printDialog);
        EXPECT_EQ(met.browsedIn, folder);
        EXPECT_TRUE(met.listed) << "the file dialog did not list the folder";
        EXPECT_TRUE(met.completed) << "the output-file field did not complete in the folder";
        EXPECT_EQ(opens.opened(), QStringList());
        EXPECT_EQ(testing_support::locksHeldOn(files), locks);
        EXPECT_TRUE(takeBoxes().empty());
    }
}

TEST_F(MainWindow, ClosingDuringARunEndsTheWorkerBeforeTheDataModuleGoes)
{
    w->show();
    w->RefreshTovBtn->click();
    ASSERT_EQ(ui::WorkerThread::runningCount(), 1);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(ui::WorkerThread::runningCount(), 0);
    ws->stop();
    w = nullptr;
    QCoreApplication::processEvents();   // the worker's own deletion
    EXPECT_EQ(ui::WorkerThread::runningCount(), 0);
}

} // namespace
