/*
 * Builds the invoices tab of the main window: a button bar, a list grid with a lines grid as its
 * row detail panel, and hidden search and status panels. The data module holds the list;
 * RefreshInvoicesBtnClick builds it for the chosen period, subdivision and counterparty. After a
 * refresh it enables the commands when the list has rows and writes status counters and issued
 * sums into the status bar and the grid footer. Cell colours come per row from
 * InvoicesDBGridEhGetCellParams. The detail panel reads the current invoice's lines whenever the
 * grid asks. CreateXMLBtnClick runs the export with the progress bar, and endingRun_ changes how
 * the lines' read errors are handled while that run ends.
 */
#include "uInvoicesTab.h"

#include "BoxOperator.h"
#include "InvoiceExport.h"
#include "InvoiceListActions.h"
#include "SettingsFiles.h"
#include "db/DbError.h"
#include "UtilUnit.h"
#include "ui/ComboBox.h"
#include "ui/DataGrid.h"
#include "ui/Guard.h"
#include "ui/Widgets.h"
#include "uMain.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

namespace {

// Grid columns of the list by index.
constexpr int kNumberColumn = 1;
// The footer sum columns, in the grid's column order: 7 totalCost, 8 totalExcise, 9 totalVat and
// 10 totalCostVat. ShowInvoiceCounters fills them from sums[0..3] in that same order, so both must
// change together with the columns vector.
constexpr int kSumColumns[] = {7, 8, 9, 10};

// Row colours. InvoicesDBGridEhGetCellParams applies them in turn, so a later rule overrides an
// earlier one.
const QColor kAdditional(174, 174, 255);
const QColor kAdditionalNoReference(216, 164, 255);
const QColor kMissingCode(248, 202, 152);
const QColor kPortalError(240, 66, 62);

} // namespace

// The QObject parent is the main window, so the tab lives as long as the window. The order of the
// build steps matters. BuildMenus needs the grid and the select-all button. ConnectCommands needs
// the grid's menu. InvoiceListActions receives the finished tab last.
TInvoicesTab::TInvoicesTab(TfrmMain& main, TDM& dm) : QObject(&main), main_(main), dm_(dm)
{
    InvoicesSheet = new QWidget(main.MainPageControl);
    auto* layout = new QVBoxLayout(InvoicesSheet);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(BuildButtonBar());
    layout->addWidget(BuildBody());
    main.MainPageControl->addTab(InvoicesSheet, QStringLiteral("Счета-фактуры"));

    BuildMenus();
    ConnectCommands();
    // The input boxes and dialogs of the list's commands belong to the window.
    QWidget* owner = &main;
    InputQuery = [owner](const QString& caption, const QString& prompt, const QString& text) {
        return ui::inputQuery(owner, caption, prompt, text);
    };
    ShowModal = [](QDialog& d) { return d.exec(); };
    ListActions = new InvoiceListActions(*this, main, dm_);
}

QHBoxLayout* TInvoicesTab::BuildButtonBar()
{
    auto* bar = new QHBoxLayout;
    // InvSelAllCB is used right after this call, so the call must fill it through the pointer. The
    // box starts checked and disabled, because there is no list yet.
    InvSelAllBtn = ButtonWithBox(InvoicesSheet, QString(), 42, &InvSelAllCB, QString(), true);
    InvSelAllBtn->setEnabled(false);
    InvSelAllCB->setChecked(true);
    InvSelAllCB->setEnabled(false);
    RefreshInvoicesBtn = new QPushButton(QStringLiteral("Обновить"), InvoicesSheet);
    CreateXMLBtn = new QPushButton(QStringLiteral("Сформировать .xml"), InvoicesSheet);
    UpdateStatusBtn = new QPushButton(QStringLiteral("Обновить статусы"), InvoicesSheet);
    SearchPanelBtn = new QPushButton(QStringLiteral("Поиск"), InvoicesSheet);
    DeleteInvoiceBtn = new QPushButton(QStringLiteral("Удалить"), InvoicesSheet);
    RefreshInvoicesBtn->setIcon(SmallIcon("view-refresh", QStyle::SP_BrowserReload));
    CreateXMLBtn->setIcon(SmallIcon("document-save", QStyle::SP_DialogSaveButton));
    UpdateStatusBtn->setIcon(SmallIcon("view-refresh", QStyle::SP_BrowserReload));
    SearchPanelBtn->setIcon(SmallIcon("edit-find", QStyle::SP_FileDialogContentsView));
    DeleteInvoiceBtn->setIcon(SmallIcon("edit-delete", QStyle::SP_TrashIcon));
    bar->addWidget(InvSelAllBtn);
    for (QPushButton* b : {RefreshInvoicesBtn, CreateXMLBtn, UpdateStatusBtn, SearchPanelBtn}) {
        b->setMinimumHeight(32);
        bar->addWidget(b);
    }
    // Every command except refresh stays disabled until a refresh finds rows;
    // SetInvoiceCommandsEnabled turns them on.
    for (QPushButton* b : {CreateXMLBtn, UpdateStatusBtn, SearchPanelBtn, DeleteInvoiceBtn})
        b->setEnabled(false);
    DeleteInvoiceBtn->setMinimumHeight(32);
    bar->addStretch();
    bar->addWidget(DeleteInvoiceBtn);
    return bar;
}

QWidget* TInvoicesTab::BuildBody()
{
    // The panels open beside the grid, never over its rows: the search panel above it, the
    // status panel at its right.
    auto* body = new QWidget(InvoicesSheet);
    // The search panel is added to the outer layout before the grid row, so it sits above the
    // grid, centred. The status panel shares the row with the grid, at its right.
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    // The grid gets stretch 1, so the status panel keeps its own width and the grid takes the
    // rest.
    auto* rowsLayout = new QHBoxLayout;
    BuildGrids(body);
    rowsLayout->addWidget(InvoicesDBGridEh, 1);
    BuildStatusPanel(body);
    rowsLayout->addWidget(StatusUpdatePanel);
    BuildSearchPanel(body);
    bodyLayout->addWidget(SearchPanel, 0, Qt::AlignHCenter);
    bodyLayout->addLayout(rowsLayout, 1);
    return body;
}

void TInvoicesTab::BuildStatusPanel(QWidget* body)
{
    StatusUpdatePanel = new QWidget(body);
    auto* statusLayout = new QVBoxLayout(StatusUpdatePanel);
    StatusMemo = new QPlainTextEdit(StatusUpdatePanel);
    StatusMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    StatusMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StatusMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StartUpdateStatusBtn = new QPushButton(QStringLiteral("Запустить обновление"), StatusUpdatePanel);
    StartUpdateStatusBtn->setIcon(SmallIcon("media-playback-start", QStyle::SP_MediaPlay));
    statusLayout->addWidget(StatusMemo);
    statusLayout->addWidget(StartUpdateStatusBtn);
    StatusUpdatePanel->hide();
}

void TInvoicesTab::BuildSearchPanel(QWidget* body)
{
    SearchPanel = new QWidget(body);
    auto* searchLayout = new QHBoxLayout(SearchPanel);
    SearchNumDocLbl = new QLabel(QStringLiteral("Номер документа"), SearchPanel);
    SearchEdit = new QLineEdit(SearchPanel);
    SearchBtn = new QPushButton(QStringLiteral("Найти"), SearchPanel);
    SearchDBNavPrior = new QToolButton(SearchPanel);
    SearchDBNavPrior->setArrowType(Qt::LeftArrow);
    SearchDBNavNext = new QToolButton(SearchPanel);
    SearchDBNavNext->setArrowType(Qt::RightArrow);
    for (QWidget* w : std::initializer_list<QWidget*>{SearchNumDocLbl, SearchEdit, SearchBtn, SearchDBNavPrior, SearchDBNavNext})
        searchLayout->addWidget(w);
    SearchPanel->hide();
}

void TInvoicesTab::ConnectCommands()
{
    QWidget* owner = &main_;
    connect(RefreshInvoicesBtn, &QPushButton::clicked, this,
            [this, owner] { ui::guarded(owner, [this] { RefreshInvoicesBtnClick(); }); });
    connect(CreateXMLBtn, &QPushButton::clicked, this, [this, owner] { ui::guarded(owner, [this] { CreateXMLBtnClick(); }); });
    // The button only flips the check box through the window; the box's toggled signal then runs
    // InvSelAllCBClick.
    connect(InvSelAllBtn, &QPushButton::clicked, this, [this] { main_.AlterCheckBox(InvSelAllCB); });
    // toggled also fires on a setChecked call from code, such as the one in
    // RefreshInvoicesBtnClick, and that is what re-picks every row after a refresh.
    connect(InvSelAllCB, &QCheckBox::toggled, this, [this, owner] { ui::guarded(owner, [this] { InvSelAllCBClick(); }); });
    connect(InvoicesDBGridEh, &ui::DataGrid::sortMarkingChanged, this,
            [this, owner] { ui::guarded(owner, [this] { InvoicesDBGridEhSortMarkingChanged(); }); });
    // The cell handler is not guarded, because it runs for each painted cell.
    InvoicesDBGridEh->setCellParamsHandler(
        [this](const ui::CellInfo& c, ui::CellStyle& s) { InvoicesDBGridEhGetCellParams(c, s); });
    // The panel shows the current invoice's lines: the grid asks when it opens and when the
    // row changes under it.
    connect(InvoicesDBGridEh, &ui::DataGrid::rowDetailPanelShow, this,
            [this, owner] { ui::guarded(owner, [this] { InvoicesDBGridEhRowDetailPanelShow(); }); });
    connect(InvoicesDBEhGridPopup, &QMenu::aboutToShow, this,
            [this, owner] { ui::guarded(owner, [this] { InvoicesDBEhGridPopupPopup(); }); });
}

void TInvoicesTab::BuildGrids(QWidget* body)
{
    InvoicesDBGridEh = new ui::DataGrid(body);
    const auto ro = [](const char* field, const char* title, int width) {
        return ui::GridColumn{.field = field, .title = title, .width = width, .readOnly = true};
    };
    // Names and texts widen to the longest listed one, up to `most` pixels; a longer one
    // shows whole in its tool tip.
    const auto text = [](const char* field, const char* title, int width, int most) {
        return ui::GridColumn{.field = field, .title = title, .width = width, .readOnly = true, .fitContentMax = most};
    };
    // Every full number, type name and status name is shown whole, whatever the font's digits.
    QStringList fullNumbers, typeNames, statusNames;
    // One sample per digit, each 9+1+4+1+10 = 25 characters, such as "777777777-7777-7777777777".
    // The number columns fit the widest of these, whichever digit the font draws widest.
    for (char digit = '0'; digit <= '9'; ++digit) {
        const QString d(QChar::fromLatin1(digit));
        fullNumbers << d.repeated(9) + u'-' + d.repeated(4) + u'-' + d.repeated(10);
    }
    // Type names for types 0 to 4 and status names for statuses 0 to 10, so those columns fit the
    // longest of them.
    for (quint8 type = 0; type <= 4; ++type)
        typeNames << InvoiceTypeName(type);
    for (quint8 status = 0; status <= 10; ++status)
        statusNames << InvoiceStatusName(status);
    // The order of these columns fixes kNumberColumn and kSumColumns, so inserting one here shifts
    // those indices.
    std::vector<ui::GridColumn> columns = {
        {.field = "pick", .title = " ", .checkBox = true, .readOnly = true},
        {.field = "fullNumber", .title = "Номер", .width = 191, .readOnly = true, .fitTexts = fullNumbers,
         .footer = ui::FooterKind::Text},
        {.field = "invoicesType", .title = "Тип ЭСЧФ", .width = 100, .readOnly = true, .fitTexts = typeNames},
        {.field = "status", .title = "Статус", .width = 100, .readOnly = true, .fitTexts = statusNames},
        ro("dateTransaction", "Дата операции", 100),
        text("pName", "Отправитель", 150, 320),
        text("rName", "Получатель", 150, 320),
        {.field = "totalCost", .title = "Стоимость", .width = 100, .readOnly = true, .footer = ui::FooterKind::Text},
        {.field = "totalExcise", .title = "Акциз", .width = 100, .readOnly = true, .footer = ui::FooterKind::Text},
        {.field = "totalVat", .title = "НДС", .width = 100, .readOnly = true, .footer = ui::FooterKind::Text},
        {.field = "totalCostVat", .title = "Стоимость с НДС", .width = 100, .readOnly = true, .footer = ui::FooterKind::Text},
        {.field = "invoice", .title = "Исходная ЭСЧФ", .width = 150, .readOnly = true, .fitTexts = fullNumbers},
        {.field = "fullvendor", .title = "Продавец|Номер ЭСЧФ", .width = 150, .readOnly = true, .fitTexts = fullNumbers},
        ro("vendorDate", "Продавец|Дата ", 100),
        text("description", "Доп. сведения", 300, 480),
        ro("ForeingStatus", "Заруб. инфо.", 114),
    };
    InvoicesDBGridEh->setColumns(std::move(columns));
    InvoicesDBGridEh->setReadOnly(true);
    InvoicesDBGridEh->setRowSelect(true);
    // The first two columns, the pick box and the number, stay in view while the grid scrolls
    // sideways.
    InvoicesDBGridEh->setFrozenColumns(2);
    InvoicesDBGridEh->setSortMarking(true, true);
    InvoicesDBGridEh->setRowColors(QColor(213, 234, 236), QColor(196, 222, 223), QColor(213, 234, 236));
    InvoicesDBGridEh->setEmptyText(QStringLiteral("Выборка не дала результатов"));

    // The lines grid is a child of the list grid and becomes its row detail panel, 202 pixels
    // high.
    RosterDBGridEh = new ui::DataGrid(InvoicesDBGridEh);
    // The line number as narrow as its numbers; the name takes the room the others leave.
    std::vector<ui::GridColumn> roster = {
        {.field = "itemNumber", .title = "№", .width = 1, .readOnly = true, .fitTexts = {QStringLiteral("999")}},
        {.field = "name", .title = "Наименование", .width = 150, .readOnly = true, .fill = true},
        {.field = "code", .title = "Код", .width = 111, .readOnly = true, .footer = ui::FooterKind::Text, .footerText = "Итого:"},
        {.field = "count", .title = "Количество", .width = 94, .readOnly = true, .footer = ui::FooterKind::Sum},
        {.field = "cost", .title = "Сумма", .width = 100, .readOnly = true, .footer = ui::FooterKind::Sum},
        {.field = "summaExcise", .title = "Акциз", .width = 100, .readOnly = true, .footer = ui::FooterKind::Sum},
        ro("rate", "Ставка НДС", 100),
        {.field = "summaVat", .title = "Сумма НДС", .width = 100, .readOnly = true, .footer = ui::FooterKind::Sum},
        {.field = "costVat", .title = "Сумма с НДС", .width = 100, .readOnly = true, .footer = ui::FooterKind::Sum},
    };
    RosterDBGridEh->setColumns(std::move(roster));
    RosterDBGridEh->setReadOnly(true);
    InvoicesDBGridEh->setRowDetailPanel(RosterDBGridEh, 202);
    InvoicesDBGridEh->setDataset(&dm_.InvoiceList());
    RosterDBGridEh->setDataset(&dm_.InvoiceListLines());
}

void TInvoicesTab::BuildMenus()
{
    InvoicesDBEhGridPopup = new QMenu(&main_);
    CopyInvNumberBtn = InvoicesDBEhGridPopup->addAction(SmallIcon("edit-copy", QStyle::SP_FileLinkIcon),
                                                        QStringLiteral("Скопировать номер ЭСЧФ"));
    ChangeInvNumberBtn = InvoicesDBEhGridPopup->addAction(QStringLiteral("Изменить номер ЭСЧФ"));
    ShowInvDocBtn = InvoicesDBEhGridPopup->addAction(SmallIcon("document-open", QStyle::SP_FileDialogListView),
                                                     QStringLiteral("Документы"));
    AddVendoInvoiceBtn = InvoicesDBEhGridPopup->addAction(QStringLiteral("Добавить данные"));
    AddDescriptionBtn = InvoicesDBEhGridPopup->addAction(QStringLiteral("Добавить доп. сведения"));
    AddForeignCountyInfoBtn = InvoicesDBEhGridPopup->addAction(QStringLiteral("Добавить зарубежные данные"));
    InvoicesDBEhGridPopup->addSeparator();
    UpdateYearInvNumbersBtn = InvoicesDBEhGridPopup->addAction(QStringLiteral("Обновить прошлогодние номера"));
    // All grid menu actions start disabled. SetInvoiceCommandsEnabled turns on all but the
    // foreign-data action, which InvoicesDBEhGridPopupPopup sets for each row.
    for (QAction* a : InvoicesDBEhGridPopup->actions())
        a->setEnabled(false);
    PickPopup = new QMenu(&main_);
    SelInvWithErrorsBtn = PickPopup->addAction(QStringLiteral("Выбрать ЭСЧФ с ошибками"));
    SelNotFoundInvBtn = PickPopup->addAction(QStringLiteral("Выбрать не выставленные"));
    SelUslInvBtn = PickPopup->addAction(QStringLiteral("Выбрать ЭСЧФ по услугам"));
    for (QAction* a : PickPopup->actions())
        a->setEnabled(false);
    InvoicesDBGridEh->setPopupMenu(InvoicesDBEhGridPopup);
    // Right-clicking the select-all button or its box opens the pick menu at the cursor.
    for (QWidget* w : {static_cast<QWidget*>(InvSelAllBtn), static_cast<QWidget*>(InvSelAllCB)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& p) { PickPopup->popup(w->mapToGlobal(p)); });
    }
}

void TInvoicesTab::SetInvoiceCommandsEnabled(bool notEmpty)
{
    // Status update also needs the window's RemoteStatus to be off.
    UpdateStatusBtn->setEnabled(notEmpty && !main_.RemoteStatus);
    for (QWidget* w : std::initializer_list<QWidget*>{CreateXMLBtn, DeleteInvoiceBtn, SearchPanelBtn, InvSelAllCB, InvSelAllBtn})
        w->setEnabled(notEmpty);
    for (QAction* a : {CopyInvNumberBtn, ChangeInvNumberBtn, ShowInvDocBtn, AddVendoInvoiceBtn, AddDescriptionBtn})
        a->setEnabled(notEmpty);
    for (QAction* a : {SelInvWithErrorsBtn, SelNotFoundInvBtn, SelUslInvBtn})
        a->setEnabled(notEmpty);
    const int month = Today().month();
    // The previous-year numbers action is enabled only in January and February. For example, with
    // Today at 15 March, month 3 disables it even for a full list.
    UpdateYearInvNumbersBtn->setEnabled(notEmpty && (month == 1 || month == 2));
}

void TInvoicesTab::RefreshInvoicesBtnClick()
{
    SearchPanel->hide();
    StatusUpdatePanel->hide();
    // A new list starts with no leftover panels and the progress bar at zero.
    main_.MainProgressBar->setValue(0);

    InvoiceListFilter filter;
    filter.subdivision = ChosenId(main_.PredprCB);
    filter.counterparty = ChosenId(main_.RecipientCB);
    // The filter takes the ids chosen in the window's two combo boxes and the mode that VornIni
    // reads from the program's directory.
    filter.mode = VornIni(dm_.exeDir()).visible();

    InvoicesDBGridEh->beginUpdate();
    // beginUpdate and endUpdate bracket the build, and the failure path below also calls endUpdate
    // before it rethrows.
    try {
        dm_.BuildInvoiceList(dm_.OwnPayerId(), main_.FirstPicker->date(), main_.SecondPicker->date(), filter);
    } catch (...) {
        // The old table may be gone: no command may run against it until a refresh succeeds,
        // and nothing counted from it stays over the empty grid.
        dm_.CloseInvoiceList();
        dm_.CloseInvoiceListLines();
        InvoicesDBGridEh->endUpdate();
        RosterDBGridEh->reload();
        SetInvoiceCommandsEnabled(false);
        ClearInvoiceCounters();
        throw;
    }
    InvoicesDBGridEh->endUpdate();

    if (!InvSelAllCB->isChecked())
        InvSelAllCB->setChecked(true);   // its handler picks every row, as they are already
    SearchEdit->clear();
    // A search over the old list no longer applies, so both its text and its dataset are dropped.
    dm_.CloseInvoiceSearch();

    const bool notEmpty = !dm_.InvoiceList().isEmpty();
    SetInvoiceCommandsEnabled(notEmpty);
    // An empty result closes the lines, empties the counters and footers, and hides the detail
    // panel.
    if (!notEmpty) {
        ClearInvoiceCounters();
        dm_.CloseInvoiceListLines();
        RosterDBGridEh->reload();
        InvoicesDBGridEh->setRowDetailPanelVisible(false);
        return;
    }

    ShowInvoiceCounters();
    // An open panel already followed the new list's first row.
    InvoicesDBGridEh->setRowDetailPanelVisible(true);
}

// Every status bar panel is emptied, not only the seven that ShowInvoiceCounters writes.
void TInvoicesTab::ClearInvoiceCounters()
{
    for (int i = 0; i < main_.MainStatusBar->panelCount(); ++i)
        main_.MainStatusBar->setPanelText(i, QString());
    InvoicesDBGridEh->setFooterText(kNumberColumn, QString());
    for (int c : kSumColumns)
        InvoicesDBGridEh->setFooterText(c, QString());
}

void TInvoicesTab::ShowInvoiceCounters()
{
    // An invoice with two documents stands on two rows; it counts once.
    int counters[10] = {};
    Money sums[4];
    std::set<InvoiceKey> counted;
    for (const InvoiceListRow& row : dm_.InvoiceListRows()) {
        // Deduplication keeps the first row of each key; for example, rows A(3), A(3), B(5), C(9)
        // count 3 invoices, one each for statuses 3, 5 and 9.
        if (!counted.insert(row.key).second)
            continue;
        const qint64 s = row.invStatus;
        // A status outside 0..9, such as 10, counts in the total but in no status counter.
        if (s >= 0 && s <= 9)
            ++counters[s];
        // Only statuses 3 and 5, the issued and issued-signed ones, add to the footer sums; in the
        // example above only A and B are summed.
        if (s == 3 || s == 5) {
            sums[0] += row.totalCost;
            sums[1] += row.totalExcise;
            sums[2] += row.totalVat;
            sums[3] += row.totalCostVat;
        }
    }
    ui::PanelStatusBar* bar = main_.MainStatusBar;
    const auto n = [](int v) { return QString::number(v); };
    bar->setPanelText(0, QStringLiteral("Счёт-фактур: ") + n(int(counted.size())));
    bar->setPanelText(1, QStringLiteral("В разработке: ") + n(counters[1]));
    bar->setPanelText(2, QStringLiteral("Выставленных: ") + n(counters[3]));
    bar->setPanelText(3, QStringLiteral("Выставленных.Подписанных: ") + n(counters[5]));
    bar->setPanelText(4, QStringLiteral("Ошибка: ") + n(counters[9]));
    bar->setPanelText(5, QStringLiteral("Не найдено: ") + n(counters[8]));
    bar->setPanelText(6, QStringLiteral("Нет данных: ") + n(counters[0]));
    InvoicesDBGridEh->setFooterText(kNumberColumn, QStringLiteral("Итого по выставленным:"));
    for (int i = 0; i < 4; ++i)
        InvoicesDBGridEh->setFooterText(kSumColumns[i], sums[i].toShortestString());
}

void TInvoicesTab::SearchBtnClick()
{
    ListActions->SearchBtnClick();
}

void TInvoicesTab::ReopenInvoices()
{
    // The grid is frozen while the list reopens, and the freeze is released when it goes out of
    // scope.
    const GridFreeze freeze(InvoicesDBGridEh);
    dm_.ReopenInvoiceList();
}

void TInvoicesTab::InvSelAllCBClick()
{
    // There is nothing to pick while the list is closed or empty, for example when a refresh finds
    // no rows.
    if (!dm_.InvoiceListOpen() || dm_.InvoiceList().isEmpty())
        return;
    {
        // The inner block releases the freeze before the grid takes focus.
        const GridFreeze freeze(InvoicesDBGridEh);
        dm_.SetAllPicks(PickList::Invoices, InvSelAllCB->isChecked());
    }
    InvoicesDBGridEh->setFocus();
}

void TInvoicesTab::InvoicesDBGridEhGetCellParams(const ui::CellInfo& Cell, ui::CellStyle& Style)
{
    // A negative position has no list row to read, so the default style stays.
    if (Cell.position < 0)
        return;
    const InvoiceListRow row = dm_.InvoiceListRowAt(Cell.position);
    // Document types 2 and 4 get their own colour. A row with badR10Count > 0 overrides that, and
    // status 9 overrides everything, with white text: a type 2 row with status 9 is shown red.
    if (row.documentType == 2)
        Style.background = kAdditional;
    else if (row.documentType == 4)
        Style.background = kAdditionalNoReference;
    if (row.badR10Count > 0)
        Style.background = kMissingCode;
    if (row.invStatus == 9) {
        Style.background = kPortalError;
        Style.text = Qt::white;
    }
}

void TInvoicesTab::InvoicesDBGridEhSortMarkingChanged()
{
    if (!dm_.InvoiceListOpen() || dm_.InvoiceList().isEmpty())
        return;
    db::Dataset& rows = dm_.InvoiceList();
    // The current row is bookmarked before sorting and restored after, so the sort keeps the same
    // invoice current.
    const db::Dataset::Bookmark mark = rows.bookmark();
    ApplyGridSort(*InvoicesDBGridEh);
    rows.gotoBookmark(mark);
    InvoicesDBGridEh->reload();
}

void TInvoicesTab::InvoicesDBGridEhRowDetailPanelShow()
{
    try {
        const std::optional<InvoiceListRow> row = dm_.CurrentInvoiceRow();
        // With no current row, no lines are opened.
        if (!row)
            return;
        dm_.OpenInvoiceListLines(row->key);
    } catch (const db::DbError& e) {
        // On any failure the lines are closed and the lines grid reloaded, so it never shows
        // another invoice's lines.
        dm_.CloseInvoiceListLines();
        RosterDBGridEh->reload();
        // While an export run ends, an unavailable database is not reported again, because the run
        // has already reported it; every other error is rethrown to the guard.
        if (endingRun_ && e.isUnavailable())
            return;
        throw;
    } catch (...) {
        dm_.CloseInvoiceListLines();
        RosterDBGridEh->reload();
        throw;
    }
    RosterDBGridEh->reload();
}

void TInvoicesTab::InvoicesDBEhGridPopupPopup()
{
    const std::optional<InvoiceListRow> row = dm_.CurrentInvoiceRow();
    if (!row)
        return;
    // The data action's text follows the row's document type: a seller for type 1, a source
    // invoice link for type 2. Other types keep whatever text was set last.
    if (row->documentType == 1)
        AddVendoInvoiceBtn->setText(row->fullvendor.trimmed().isEmpty() ? QStringLiteral("Добавить продавца")
                                                                         : QStringLiteral("Изменить/Удалить продавца"));
    else if (row->documentType == 2)
        AddVendoInvoiceBtn->setText(row->invoice.trimmed().isEmpty() ? QStringLiteral("Добавить ссылку на ЭСЧФ")
                                                                     : QStringLiteral("Изменить ссылку на ЭСЧФ"));
    // Foreign data can be added only when the sender's and recipient's country codes differ.
    AddForeignCountyInfoBtn->setEnabled(row->rCountryCode != row->pCountryCode);
}

void TInvoicesTab::CreateXMLBtnClick()
{
    if (!dm_.InvoiceListOpen())
        return;
    // The run moves the list from row to row; the grid follows when it ends.
    struct EndingRun {
        bool& flag;
        ~EndingRun() { flag = false; }
    } ending{endingRun_};
    // freeze is declared after ending, so it is destroyed first. Anything its release sets off
    // therefore runs while endingRun_ is still true, and ending then resets the flag.
    const GridFreeze freeze(InvoicesDBGridEh);
    // The operator reports its progress as a percentage in the window's progress bar.
    BoxOperator op(&main_, [this](int percent) { main_.MainProgressBar->setValue(percent); });
    ExportInvoices(dm_.InvoiceList(), dm_, op);
    // The flag is set only after a run completes. If the export throws, the flag stays false, and
    // errors raised while the grid is released are shown as usual.
    endingRun_ = true;
}
