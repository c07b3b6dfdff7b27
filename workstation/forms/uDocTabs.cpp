// The document tabs "Товаровед" and "Бухучёт" of the main window.

#include "uDocTabs.h"

#include "BoxOperator.h"
#include "InvoicePreparation.h"
#include "db/DbError.h"
#include "ui/ComboBox.h"
#include "ui/EnableHolds.h"
#include "ui/Guard.h"
#include "ui/SortText.h"
#include "ui/Widgets.h"
#include "uMain.h"
#include "uPrepInvDataThread.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Background of rows whose document kind is the tab's incoming kind: 9 on the accounting tab, 1 on
// the trade tab (see GetCellParams).
const QColor kIncomingKind(174, 174, 255);

// Keeps a window painted while a run holds the GUI thread: step() lets the event loop serve
// what is pending (paints, the region a closed box leaves, timers, posted calls) at most
// every kServeIntervalMs, while the operator's input to that window (mouse, keys, its
// shortcuts, a close request) is dropped, as a modal run drops it. Boxes the run shows
// take their input as usual.
class PaintingRun : public QObject {
public:
    explicit PaintingRun(QWidget* window) : window_(window)
    {
        // On the application object the filter sees the events of every object before they arrive,
        // so input aimed anywhere in the window is caught. The destructor removes it, so input is
        // dropped only while this object lives.
        qApp->installEventFilter(this);
        sinceServed_.start();
    }
    ~PaintingRun() override { qApp->removeEventFilter(this); }
    PaintingRun(const PaintingRun&) = delete;
    PaintingRun& operator=(const PaintingRun&) = delete;

    // Throttles the event loop. Example: progress reports arrive 10 ms and 45 ms after the last
    // serve. The first returns at once; the second serves (45 ≥ 30) and restarts the timer.
    void step()
    {
        if (sinceServed_.elapsed() < kServeIntervalMs)
            return;
        // The filter stays installed during this nested processing, so the window's input that
        // arrives here is dropped rather than run in the middle of the run.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        sinceServed_.restart();
    }

protected:
    // Returning true swallows the event. Input kinds, Close included, are swallowed only when
    // aimed at the watched window. The same kinds aimed at another top-level window, such as a box
    // the run shows, pass.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress: case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick: case QEvent::Wheel: case QEvent::ContextMenu:
        case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::ShortcutOverride: case QEvent::InputMethod:
        case QEvent::TouchBegin: case QEvent::TouchUpdate: case QEvent::TouchEnd: case QEvent::TouchCancel:
        case QEvent::TabletPress: case QEvent::TabletRelease: case QEvent::TabletMove:
        case QEvent::DragEnter: case QEvent::DragMove: case QEvent::Drop: case QEvent::Close:
            return ofWindow(watched);
        // The receiver may be an action or a shortcut object rather than a widget, so ofWindow
        // could not place it. The focus window decides, and with no focus window the shortcut
        // passes.
        case QEvent::Shortcut:
            // Delivered to an action or a shortcut object: the window is the one that has the focus.
            return QGuiApplication::focusWindow() && QGuiApplication::focusWindow() == window_->windowHandle();
        default:
            return false;
        }
    }

private:
    static constexpr qint64 kServeIntervalMs = 30;

    // A widget belongs to the window when its top-level widget is the window, so every child
    // counts. A QWindow belongs only when it is the window's own native handle. Any other object
    // does not belong.
    bool ofWindow(QObject* o) const
    {
        if (o->isWidgetType())
            return static_cast<QWidget*>(o)->window() == window_;
        // A window with no native handle yet gives a null windowHandle(), and no non-null QWindow
        // matches it.
        return o->isWindowType() && o == window_->windowHandle();
    }

    QWidget* window_;
    QElapsedTimer sinceServed_;
};

} // namespace

// Item index 0 (the first entry) or -1 (nothing chosen) gives no id, which leaves that filter
// open. An item whose object does not convert to an integer throws instead.
std::optional<qint32> ChosenId(const ui::ComboBox* combo)
{
    const int index = combo->itemIndex();
    if (index <= 0)
        return std::nullopt;
    bool ok = false;
    const qlonglong id = combo->itemObject(index).toLongLong(&ok);
    if (!ok)
        throw db::DbError(QStringLiteral("У выбранного элемента списка нет кода предприятия"));
    return qint32(id);
}

// Builds "field ASC, field DESC" from the markers in their order and stops at the first marker
// whose column has no field. If that is the first marker, the dataset's sort is left as it was.
// Example: markers on status (descending) and DateDoc give "status DESC, DateDoc ASC", which the
// replacements turn into "[invStatus] DESC, DateDoc ASC".
void ApplyGridSort(ui::DataGrid& Grid)
{
    const std::vector<ui::SortMarker>& markers = Grid.sortMarkers();
    if (markers.empty() || !Grid.dataset())
        return;
    QString text;
    for (size_t i = 0; i < markers.size(); ++i) {
        const QString field = Grid.column(markers[i].column).field;
        if (field.isEmpty()) {
            if (i == 0)
                return;
            break;   // the items before it stand
        }
        if (i > 0)
            text += QStringLiteral(", ");
        text += field + (markers[i].descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    // Calculated columns of the invoice list sort by the stored columns they are built from
    // (plain, case-sensitive replacement, in this order).
    const std::pair<const char*, const char*> replacements[] = {
        {"fullNumber", "[compilingYear], [number]"},
        {"status", "[invStatus]"},
        {"fullvendor", "[vendorId], [vendorYear], [vendorNumber]"},
        {"invoicesType", "[documentType]"},
        {"ForeingStatus", "[pTaxesNumber], [pDeclaration]"},
    };
    for (const auto& [from, to] : replacements)
        text.replace(QLatin1String(from), QLatin1String(to), Qt::CaseSensitive);
    Grid.dataset()->setSort(ui::parseSortText(text));
}

// `other` is still null after construction. The owner must set it before Refresh or Prepare runs,
// since both dereference it.
TDocumentTab::TDocumentTab(TfrmMain& main, TDM& dm, DocSide s) : QObject(&main), side(s), main_(main), dm_(dm)
{
    const bool buh = side == DocSide::Buh;
    Sheet = new QWidget(main.MainPageControl);
    auto* layout = new QVBoxLayout(Sheet);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    // The select-all box and its button start checked and disabled. Prepare puts them back in this
    // state after a run that did something.
    SelAllBtn = ButtonWithBox(Sheet, QString(), 42, &SelAllCB, QString(), true);
    SelAllBtn->setEnabled(false);
    SelAllCB->setChecked(true);
    SelAllCB->setEnabled(false);
    bar->addWidget(SelAllBtn);
    if (!buh) {
        // Only the trade tab has this box; Refresh treats its absence as unchecked.
        OnlyRepBtn = ButtonWithBox(Sheet, QStringLiteral("    Только в отчёте"), 150, &OnlyRepCB,
                                   QStringLiteral("Только в отчёте"), false);
        bar->addWidget(OnlyRepBtn);
        connect(OnlyRepBtn, &QPushButton::clicked, this, [this] { main_.OnlyRepBtnClick(); });
    }
    RefreshBtn = new QPushButton(QStringLiteral("Обновить"), Sheet);
    PrepareBtn = new QPushButton(QStringLiteral("Подготовить ЭСЧФ"), Sheet);
    PrepareBtn->setEnabled(false);
    PrintBtn = new QPushButton(QStringLiteral("Печать"), Sheet);
    PrintBtn->setEnabled(false);
    RefreshBtn->setIcon(SmallIcon("view-refresh", QStyle::SP_BrowserReload));
    PrepareBtn->setIcon(SmallIcon("document-new", QStyle::SP_FileDialogNewFolder));
    PrintBtn->setIcon(SmallIcon("document-print", QStyle::SP_DesktopIcon));
    for (QPushButton* b : {RefreshBtn, PrepareBtn, PrintBtn})
        b->setMinimumHeight(32);
    bar->addWidget(RefreshBtn);
    bar->addWidget(PrepareBtn);
    bar->addStretch();
    bar->addWidget(PrintBtn);
    layout->addLayout(bar);

    Grid = new ui::DataGrid(Sheet);
    std::vector<ui::GridColumn> columns = {
        {.field = "pick", .title = " ", .width = 35, .checkBox = true},
        {.field = "doppick", .title = "Доп.", .width = 35, .checkBox = true},
        {.field = "NumDocWithZeros", .title = "№ документа", .width = 100, .readOnly = true},
        {.field = "DateDoc", .title = "Дата", .width = 82, .readOnly = true},
        {.field = "Seria", .title = "Серия", .width = 50, .readOnly = true},
        {.field = "blankCode", .title = "Код бланка", .width = 82},
        {.field = "nameSkl", .title = "Подразделение", .width = 150, .readOnly = true},
        {.field = "namePredpr", .title = "Контрагент", .width = 150, .readOnly = true},
        {.field = "nameGrOper", .title = "Операция", .width = 150, .readOnly = true},
        {.field = "totalCost", .title = "Стоимость", .width = 100, .readOnly = true},
        {.field = "totalExcise", .title = "Акциз", .width = 90, .readOnly = true},
        {.field = "totalVat", .title = "НДС", .width = 100, .readOnly = true},
        {.field = "totalCostVat", .title = "Стоимость с НДС", .width = 115, .readOnly = true, .wrapText = !buh},
    };
    Grid->setColumns(std::move(columns));
    Grid->setFrozenColumns(3);
    Grid->setSortMarking(true, true);
    Grid->setFindDialog(true);
    Grid->setColumnsMovable(true);
    Grid->setColumnsResizable(true);
    Grid->setRowColors(QColor(208, 230, 208), QColor(196, 223, 196), QColor(208, 230, 208));
    Grid->setEmptyText(QStringLiteral("Выборка не дала результатов"));
    // The grid shows the data module's list for this side. CloseDocumentList acts on that same
    // list, so a reload after closing shows the grid empty.
    Grid->setDataset(&dm_.DocumentList(side));
    layout->addWidget(Grid);
    main.MainPageControl->addTab(Sheet, buh ? QStringLiteral("Бухучёт") : QStringLiteral("Товаровед"));

    QWidget* owner = &main;
    // Commands that can throw run through ui::guarded with the main window as owner. CellClick and
    // the cell-style handler are called directly.
    connect(RefreshBtn, &QPushButton::clicked, this, [this, owner] { ui::guarded(owner, [this] { Refresh(); }); });
    connect(SelAllBtn, &QPushButton::clicked, this, [this] { main_.AlterCheckBox(SelAllCB); });
    connect(SelAllCB, &QCheckBox::toggled, this, [this, owner] { ui::guarded(owner, [this] { SelAllCBClick(); }); });
    connect(PrintBtn, &QPushButton::clicked, this, [this, owner] { ui::guarded(owner, [this] { Print(); }); });
    connect(PrepareBtn, &QPushButton::clicked, this, [this, owner] { ui::guarded(owner, [this] { Prepare(); }); });
    connect(Grid, &ui::DataGrid::cellClicked, this, [this](const ui::CellClick& c) { CellClick(c); });
    connect(Grid, &ui::DataGrid::sortMarkingChanged, this,
            [this, owner] { ui::guarded(owner, [this] { SortMarkingChanged(); }); });
    Grid->setCellParamsHandler([this](const ui::CellInfo& c, ui::CellStyle& st) { GetCellParams(c, st); });
}

// ---- refresh ----

void TDocumentTab::Refresh()
{
    ui::holdDisabled(RefreshBtn);
    ui::holdDisabled(main_.InvoicesSheet);
    ui::holdDisabled(other->Sheet);
    try {
        // The old list is closed and the grid emptied before the worker starts, so no earlier rows
        // stay on screen during the query.
        dm_.CloseDocumentList(side);
        Grid->reload();
        main_.MainStatusBar->setPanelText(0, QStringLiteral("Получение данных...."));
        DocumentFilter filter;
        filter.first = main_.FirstPicker->date();
        filter.second = main_.SecondPicker->date();
        filter.idPlat = dm_.OwnPayerId();
        // A subdivision or counterparty left unchosen adds no condition on it.
        filter.subdivision = ChosenId(main_.PredprCB);
        filter.counterparty = ChosenId(main_.RecipientCB);
        filter.onlyReport = OnlyRepCB && OnlyRepCB->isChecked();
        auto* worker = new TPrepInvDataThread(true, dm_, *this, filter, main_.InvoicesSheet, main_.MainStatusBar,
                                              main_.MainProgressBar);
        // The worker frees itself when it ends; this method keeps no pointer to it.
        worker->setFreeOnTerminate(true);
        worker->start(QThread::NormalPriority);
    } catch (...) {
        // No run was started: nothing else would give the controls back.
        ui::releaseDisabled(RefreshBtn);
        ui::releaseDisabled(main_.InvoicesSheet);
        ui::releaseDisabled(other->Sheet);
        throw;
    }
}

// ---- select all ----

void TDocumentTab::SelAllCBClick()
{
    // A closed or empty list has no picks to write.
    if (!dm_.DocumentListOpen(side) || dm_.DocumentList(side).isEmpty())
        return;
    {
        // The freeze ends with this block, before the grid takes the focus.
        const GridFreeze freeze(Grid);
        dm_.SetAllPicks(side == DocSide::Buh ? PickList::Buh : PickList::Trade, SelAllCB->isChecked());
    }
    Grid->setFocus();
}

// ---- grid ----

void TDocumentTab::CellClick(const ui::CellClick& Click)
{
    // By position, not field: after the columns were moved the rule follows the position.
    // Trade: "Доп." is editable except on outgoing documents (kind 2); accounting: only on
    // incoming ones (kind 9).
    const std::optional<int> kind = dm_.DocumentKindAt(side, Click.position);
    // Example on the trade tab: visual column 1 with kind 2 is read-only, and any other kind or
    // column is editable. On the accounting tab only visual column 1 with kind 9 is editable. A
    // row with no kind equals neither number. The flag is set on the whole field at each click, so
    // the last clicked cell decides it.
    const bool editable = side == DocSide::Buh ? Click.visualColumn == 1 && kind == 9
                                               : !(Click.visualColumn == 1 && kind == 2);
    Grid->setFieldReadOnly(QStringLiteral("doppick"), !editable);
}

void TDocumentTab::GetCellParams(const ui::CellInfo& Cell, ui::CellStyle& Style)
{
    const int incoming = side == DocSide::Buh ? 9 : 1;
    // A negative position skips the look-up, and no row is coloured for it.
    if (Cell.position >= 0 && dm_.DocumentKindAt(side, Cell.position) == incoming)
        Style.background = kIncomingKind;
}

void TDocumentTab::SortMarkingChanged()
{
    if (!dm_.DocumentListOpen(side) || dm_.DocumentList(side).isEmpty())
        return;
    db::Dataset& rows = dm_.DocumentList(side);
    // The bookmark keeps the current row through the new sort. The reload then redraws the grid in
    // the new order.
    const db::Dataset::Bookmark mark = rows.bookmark();
    ApplyGridSort(*Grid);
    rows.gotoBookmark(mark);
    Grid->reload();
}

// ---- print ----

void TDocumentTab::Print()
{
    // The Restore object's destructor runs on return and when preview throws. It gives back the
    // visibility each column had, which need not be visible.
    ui::GridPrinter& printer = main_.DocsPrintDBGridEh;
    printer.setGrid(Grid);
    // The first two columns by position (initially the pick box and "Доп.") stay off the
    // pages and come back afterwards, whatever happens in the preview.
    const int first = Grid->columnAtVisual(0);
    const int second = Grid->columnAtVisual(1);
    struct Restore {
        ui::DataGrid* grid;
        int a, b;
        bool showA, showB;
        ~Restore()
        {
            grid->setColumnVisible(a, showA);
            grid->setColumnVisible(b, showB);
        }
    } restore{Grid, first, second, Grid->isColumnVisible(first), Grid->isColumnVisible(second)};
    Grid->setColumnVisible(first, false);
    Grid->setColumnVisible(second, false);
    printer.preview(&main_);
}

// ---- prepare ----

void TDocumentTab::Prepare()
{
    // When PrepareInvoices returns a value, this tab's list and controls are reset below. When it
    // returns none, they stay as they were.
    std::optional<int> done;
    {
        // The freeze and the painting run both end with this block. The window gets its input back
        // before the list is closed.
        const GridFreeze freeze(Grid);
        // The run stays in this thread; the window keeps being painted while it goes on.
        PaintingRun painting(&main_);
        // Each progress report sets the progress bar and, at most every 30 ms, lets pending paints
        // and timers run.
        BoxOperator op(&main_, [this, &painting](int percent) {
            main_.MainProgressBar->setValue(percent);
            painting.step();
        });
        done = PrepareInvoices(dm_, side, op);
    }
    if (done) {
        main_.MainStatusBar->setPanelText(0, QStringLiteral("Накладных: 0"));
        dm_.CloseDocumentList(side);
        Grid->reload();
        PrepareBtn->setEnabled(false);
        {
            // Blocking the signal keeps the re-check from running SelAllCBClick through toggled.
            const QSignalBlocker block(SelAllCB);
            SelAllCB->setChecked(true);
        }
        // As in the constructor, the select-all controls and the prepare button stay off until
        // something else enables them.
        SelAllCB->setEnabled(false);
        SelAllBtn->setEnabled(false);
    }
    // The other tab's list goes too, even when nothing was done: its documents may have
    // been invoiced as well.
    dm_.CloseDocumentList(other->side);
    other->Grid->reload();
}
