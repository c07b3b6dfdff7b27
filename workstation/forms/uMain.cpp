#include "uMain.h"

#include "SettingsFiles.h"
#include "UtilUnit.h"
#include "uDM.h"
#include "ui/ComboBox.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"
#include "ui/Widgets.h"
#include "ui/WorkerThread.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TfrmMain* frmMain = nullptr;

namespace {

const QString kAllSubdivisions = QStringLiteral("<Все подразделения>");
const QString kAllCounterparties = QStringLiteral("<Все контрагенты>");

// The enterprises whose name holds the text as it stands, in any letter case; an empty text
// keeps them all.
std::vector<TDM::Enterprise> matching(std::vector<TDM::Enterprise> rows, const QString& text)
{
    if (!text.isEmpty())
        std::erase_if(rows,
                      [&text](const TDM::Enterprise& e) { return !e.namePredpr.contains(text, Qt::CaseInsensitive); });
    return rows;
}

} // namespace

QPushButton* ButtonWithBox(QWidget* parent, const QString& caption, int width, QCheckBox** box,
                           const QString& boxCaption, bool centred)
{
    auto* button = new QPushButton(caption, parent);
    button->setFixedSize(width, 32);
    auto* cb = new QCheckBox(boxCaption, button);
    if (centred) {
        const QSize hint = cb->sizeHint();
        cb->setGeometry((width - hint.width()) / 2, (32 - hint.height()) / 2, hint.width(), hint.height());
    } else {
        // The box covers the button's own caption, as it lies on the button's face.
        cb->setAutoFillBackground(true);
        cb->setBackgroundRole(QPalette::Button);
        cb->setGeometry(6, 5, width - 12, 22);
    }
    *box = cb;
    return button;
}

QIcon SmallIcon(const char* themeName, int standardPixmap)
{
    return QIcon::fromTheme(QLatin1String(themeName),
                            QApplication::style()->standardIcon(QStyle::StandardPixmap(standardPixmap)));
}

TfrmMain::TfrmMain(TDM& dm, QWidget* parent) : QMainWindow(parent), dm_(dm)
{
    setWindowTitle(QStringLiteral("Электронные счета-фактуры v2.2.5"));
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* filterBar = new QWidget(central);
    filterBar->setFixedHeight(32);
    BuildFilterBar(filterBar);
    layout->addWidget(filterBar);

    MainPageControl = new ui::PageControl(central);
    layout->addWidget(MainPageControl);
    setCentralWidget(central);
    Tov = new TDocumentTab(*this, dm_, DocSide::Trade);
    Buh = new TDocumentTab(*this, dm_, DocSide::Buh);
    Tov->other = Buh;
    Buh->other = Tov;
    BindDocumentTab(Tov);
    BindDocumentTab(Buh);
    BuildInvoicesTab();
    // The layout's active tab; the create handler selects the first.
    MainPageControl->setActivePage(1);
    connect(MainPageControl, &ui::PageControl::userChanging, this, [this](int leaving) { MainPageControlChanging(leaving); });
    connect(MainPageControl, &ui::PageControl::userChanged, this, [this] { MainPageControlChange(); });

    MainStatusBar = new ui::PanelStatusBar({160, 120, 130, 210, 100, 120, 120}, this);
    setStatusBar(MainStatusBar);

    MainProgressBar = new ui::ProgressBar(central);
    MainProgressBar->setFixedHeight(22);
    MainPageControl->installEventFilter(this);
    PlaceProgressBar();

    BuildMenus();

    DocsPrintDBGridEh.options().fitToPageWidth = true;
    DocsPrintDBGridEh.options().marginsMm = QMarginsF(1, 1, 1, 1);

    resize(1020, 601 + menuBar()->sizeHint().height() + MainStatusBar->sizeHint().height());
    setMinimumSize(1036, 396);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ConnectStatusCommands();
    ConnectListCommands();
    ConnectDialogCommands();
}

TfrmMain::~TfrmMain()
{
    // The data module goes after this window; no worker may still use it then.
    ui::WorkerThread::finishAll();
    if (dm_.MainFormHWND == this)
        dm_.MainFormHWND = nullptr;
}

void TfrmMain::closeEvent(QCloseEvent* e)
{
    ui::WorkerThread::finishAll();
    QMainWindow::closeEvent(e);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == MainPageControl && (e->type() == QEvent::Resize || e->type() == QEvent::Move))
        PlaceProgressBar();
    return QMainWindow::eventFilter(watched, e);
}

void TfrmMain::PlaceProgressBar()
{
    // Over the right part of the tab headers, from 270 pixels to the right edge (further
    // right when the headers need the room: they stay visible).
    const QRect pages = MainPageControl->geometry();
    const int left = qMax(270, MainPageControl->tabBar()->sizeHint().width() + 8);
    MainProgressBar->setGeometry(pages.left() + left, pages.top(), qMax(0, pages.width() - left), 22);
    MainProgressBar->raise();
}

void TfrmMain::BuildFilterBar(QWidget* bar)
{
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    FirstPicker = ui::newDatePicker(bar);
    SecondPicker = ui::newDatePicker(bar);
    for (QDateEdit* p : {FirstPicker, SecondPicker}) {
        p->setFixedWidth(110);
        row->addWidget(p);
    }
    PredprCB = new ui::ComboBox(bar);
    PredprCB->setAutoComplete(false);
    PredprCB->setFixedWidth(250);
    connect(PredprCB, &ui::ComboBox::keyReleased, this,
            [this](int key, Qt::KeyboardModifiers mods) { ui::guarded(this, [&] { PredprCBKeyUp(key, mods); }); });
    row->addWidget(PredprCB);
    RecipientCB = new ui::ComboBox(bar);
    RecipientCB->setAutoComplete(true);
    RecipientCB->setFixedWidth(250);
    RecipientCB->setText(QStringLiteral("Все контрагенты"));
    row->addWidget(RecipientCB);
    FindFormBtn = new QPushButton(QStringLiteral("..."), bar);
    QFont bold = FindFormBtn->font();
    bold.setBold(true);
    FindFormBtn->setFont(bold);
    FindFormBtn->setFixedWidth(28);
    row->addWidget(FindFormBtn);
    row->addStretch();
}

void TfrmMain::BindDocumentTab(TDocumentTab* tab)
{
    const bool buh = tab->side == DocSide::Buh;
    (buh ? BuhSheet : TovSheet) = tab->Sheet;
    (buh ? BuhSelAllBtn : TovSelAllBtn) = tab->SelAllBtn;
    (buh ? BuhSelAllCB : TovSelAllCB) = tab->SelAllCB;
    (buh ? RefreshBuhBtn : RefreshTovBtn) = tab->RefreshBtn;
    (buh ? PrepareBuhBtn : PrepareTovBtn) = tab->PrepareBtn;
    (buh ? PrintBuhBtn : PrintTovBtn) = tab->PrintBtn;
    (buh ? BuhDBGridEh : TovDBGridEh) = tab->Grid;
    if (!buh) {
        OnlyRepBtn = tab->OnlyRepBtn;
        OnlyRepCB = tab->OnlyRepCB;
    }
}

void TfrmMain::BuildInvoicesTab()
{
    InvoicesSheet = new QWidget(MainPageControl);
    auto* layout = new QVBoxLayout(InvoicesSheet);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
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
    for (QPushButton* b : {CreateXMLBtn, UpdateStatusBtn, SearchPanelBtn, DeleteInvoiceBtn})
        b->setEnabled(false);
    DeleteInvoiceBtn->setMinimumHeight(32);
    bar->addStretch();
    bar->addWidget(DeleteInvoiceBtn);
    layout->addLayout(bar);

    // The panels open beside the grid, never over its rows: the search panel above it, the
    // status panel at its right.
    auto* body = new QWidget(InvoicesSheet);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto* rowsLayout = new QHBoxLayout;
    InvoicesDBGridEh = new ui::DataGrid(body);
    const auto ro = [](const char* field, const char* title, int width) {
        return ui::GridColumn{.field = field, .title = title, .width = width, .readOnly = true};
    };
    // Every full number, type name and status name is shown whole, whatever the font's digits.
    QStringList fullNumbers, typeNames, statusNames;
    for (char digit = '0'; digit <= '9'; ++digit) {
        const QString d(QChar::fromLatin1(digit));
        fullNumbers << d.repeated(9) + u'-' + d.repeated(4) + u'-' + d.repeated(10);
    }
    for (quint8 type = 0; type <= 4; ++type)
        typeNames << InvoiceTypeName(type);
    for (quint8 status = 0; status <= 10; ++status)
        statusNames << InvoiceStatusName(status);
    std::vector<ui::GridColumn> columns = {
        {.field = "pick", .title = " ", .checkBox = true, .readOnly = true},
        {.field = "fullNumber", .title = "Номер", .width = 191, .readOnly = true, .fitTexts = fullNumbers,
         .footer = ui::FooterKind::Text},
        {.field = "invoicesType", .title = "Тип ЭСЧФ", .width = 100, .readOnly = true, .fitTexts = typeNames},
        {.field = "status", .title = "Статус", .width = 100, .readOnly = true, .fitTexts = statusNames},
        ro("dateTransaction", "Дата операции", 100),
        ro("pName", "Отправитель", 150),
        ro("rName", "Получатель", 150),
        {.field = "totalCost", .title = "Стоимость", .width = 100, .readOnly = true, .footer = ui::FooterKind::Text},
        {.field = "totalExcise", .title = "Акциз", .width = 100, .readOnly = true, .footer = ui::FooterKind::Text},
        {.field = "totalVat", .title = "НДС", .width = 100, .readOnly = true, .footer = ui::FooterKind::Text},
        {.field = "totalCostVat", .title = "Стоимость с НДС", .width = 100, .readOnly = true, .footer = ui::FooterKind::Text},
        ro("invoice", "Исходная ЭСЧФ", 150),
        ro("fullvendor", "Продавец|Номер ЭСЧФ", 150),
        ro("vendorDate", "Продавец|Дата ", 100),
        ro("description", "Доп. сведения", 300),
        ro("ForeingStatus", "Заруб. инфо.", 114),
    };
    InvoicesDBGridEh->setColumns(std::move(columns));
    InvoicesDBGridEh->setReadOnly(true);
    InvoicesDBGridEh->setRowSelect(true);
    InvoicesDBGridEh->setFrozenColumns(2);
    InvoicesDBGridEh->setSortMarking(true, true);
    InvoicesDBGridEh->setRowColors(QColor(213, 234, 236), QColor(196, 222, 223), QColor(213, 234, 236));
    InvoicesDBGridEh->setEmptyText(QStringLiteral("Выборка не дала результатов"));

    RosterDBGridEh = new ui::DataGrid(InvoicesDBGridEh);
    std::vector<ui::GridColumn> roster = {
        ro("itemNumber", "№", 0),
        ro("name", "Наименование", 150),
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
    RosterDBGridEh->view()->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    InvoicesDBGridEh->setRowDetailPanel(RosterDBGridEh, 202);
    InvoicesDBGridEh->setDataset(&dm_.InvoiceList());
    RosterDBGridEh->setDataset(&dm_.InvoiceListLines());
    rowsLayout->addWidget(InvoicesDBGridEh, 1);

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
    rowsLayout->addWidget(StatusUpdatePanel);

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
    bodyLayout->addWidget(SearchPanel, 0, Qt::AlignHCenter);
    bodyLayout->addLayout(rowsLayout, 1);
    layout->addWidget(body);
    MainPageControl->addTab(InvoicesSheet, QStringLiteral("Счета-фактуры"));

    InvoicesDBEhGridPopup = new QMenu(this);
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
    for (QAction* a : InvoicesDBEhGridPopup->actions())
        a->setEnabled(false);
    PickPopup = new QMenu(this);
    SelInvWithErrorsBtn = PickPopup->addAction(QStringLiteral("Выбрать ЭСЧФ с ошибками"));
    SelNotFoundInvBtn = PickPopup->addAction(QStringLiteral("Выбрать не выставленные"));
    SelUslInvBtn = PickPopup->addAction(QStringLiteral("Выбрать ЭСЧФ по услугам"));
    for (QAction* a : PickPopup->actions())
        a->setEnabled(false);
    InvoicesDBGridEh->setPopupMenu(InvoicesDBEhGridPopup);
    for (QWidget* w : {static_cast<QWidget*>(InvSelAllBtn), static_cast<QWidget*>(InvSelAllCB)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& p) { PickPopup->popup(w->mapToGlobal(p)); });
    }

    connect(RefreshInvoicesBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { RefreshInvoicesBtnClick(); }); });
    connect(CreateXMLBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { CreateXMLBtnClick(); }); });
    connect(InvSelAllBtn, &QPushButton::clicked, this, [this] { InvSelAllBtnClick(); });
    connect(InvSelAllCB, &QCheckBox::toggled, this, [this] { ui::guarded(this, [this] { InvSelAllCBClick(); }); });
    connect(InvoicesDBGridEh, &ui::DataGrid::sortMarkingChanged, this,
            [this] { ui::guarded(this, [this] { InvoicesDBGridEhSortMarkingChanged(); }); });
    InvoicesDBGridEh->setCellParamsHandler(
        [this](const ui::CellInfo& c, ui::CellStyle& s) { InvoicesDBGridEhGetCellParams(c, s); });
    // The panel shows the current invoice's lines: the grid asks when it opens and when the
    // row changes under it.
    connect(InvoicesDBGridEh, &ui::DataGrid::rowDetailPanelShow, this,
            [this] { ui::guarded(this, [this] { InvoicesDBGridEhRowDetailPanelShow(); }); });
    connect(InvoicesDBEhGridPopup, &QMenu::aboutToShow, this, [this] { ui::guarded(this, [this] { InvoicesDBEhGridPopupPopup(); }); });
}

void TfrmMain::BuildMenus()
{
    QMenuBar* bar = menuBar();
    MenuSettBtn = bar->addAction(QStringLiteral("Настройки"));
    MenuStatBtn = bar->addAction(QStringLiteral("Статистика"));
    MenuStatusBtn = bar->addMenu(QStringLiteral("Статусы"));
    MenuCrStatFileBtn = MenuStatusBtn->addMenu(QStringLiteral("Сформировать файл статусов"));
    AllStatBtn = MenuCrStatFileBtn->addAction(QStringLiteral("Все ЭСЧФ"));
    NotAllStatBtn = MenuCrStatFileBtn->addAction(QStringLiteral("Неподписанные ЭСЧФ"));
    MenuUpdateStatXMLBtn = MenuStatusBtn->addAction(QStringLiteral("Обновить статусы через XML"));
    MenuHelpBtn = bar->addAction(QStringLiteral("Справка(F1)"));
    MenuHelpBtn->setShortcut(QKeySequence(Qt::Key_F1));
    // The menu bar shows a picture in place of a caption, so its own items keep their
    // captions only; the items of its menus carry pictures.
    MenuCrStatFileBtn->setIcon(SmallIcon("document-new", QStyle::SP_FileIcon));
    AllStatBtn->setIcon(SmallIcon("document-save", QStyle::SP_DialogSaveButton));
    NotAllStatBtn->setIcon(SmallIcon("document-save-as", QStyle::SP_DialogSaveButton));
    MenuUpdateStatXMLBtn->setIcon(SmallIcon("document-open", QStyle::SP_DialogOpenButton));
    MenuHelpBtn->setShortcutContext(Qt::WindowShortcut);
    addAction(MenuHelpBtn);
    connect(MenuHelpBtn, &QAction::triggered, this, [this] { MenuHelpBtnClick(); });
}

void TfrmMain::FormCreate()
{
    FillCombo(SubdivisionItems(DocSide::Trade), kAllSubdivisions, PredprCB);
    FillCombo(dm_.CounterpartyList(), kAllCounterparties, RecipientCB);
    PredprListIsBuh = false;
    FirstPicker->setDate(QDate::currentDate());
    SecondPicker->setDate(FirstPicker->date());
    LastPredprIndex = -1;
    // The decimal separator: every amount this program writes into SQL or XML text is
    // formatted without the locale ('.' always), so there is nothing to switch here.
    VornIni settings(dm_.exeDir());
    settings.convertLegacyIfNeeded();
    RemoteStatus = settings.remoteStatus();
    MainPageControl->setActivePage(0);
    dm_.MainFormHWND = this;
}

std::vector<TDM::Enterprise> TfrmMain::SubdivisionItems(DocSide side)
{
    return matching(dm_.SubdivisionList(side), SubdivisionFilter[side == DocSide::Buh ? 1 : 0]);
}

void TfrmMain::FillCombo(const std::vector<TDM::Enterprise>& rows, const QString& FirstItem, ui::ComboBox* Combo)
{
    Combo->clearItems();
    Combo->addItemWithObject(FirstItem);
    for (const TDM::Enterprise& e : rows)
        Combo->addItemWithObject(e.namePredpr, qint64(e.idPredpr));
    Combo->setItemIndex(0);
}

void TfrmMain::PredprCBKeyUp(int, Qt::KeyboardModifiers)
{
    const DocSide side = PredprListIsBuh ? DocSide::Buh : DocSide::Trade;
    std::vector<TDM::Enterprise> rows = dm_.SubdivisionList(side);
    const QString text = PredprCB->text();
    if (text == LastPredprText || PredprCB->itemIndex() != LastPredprIndex)
        return;
    // The typed text is matched as it stands, case-insensitively, anywhere in the name:
    // never made into a filter expression, so apostrophes and % are plain characters. The
    // side's list keeps it until the next key changes it.
    SubdivisionFilter[side == DocSide::Buh ? 1 : 0] = text;
    LastPredprText = text;
    const int caret = PredprCB->caretPosition();
    LastPredprIndex = qint16(PredprCB->itemIndex());
    FillCombo(matching(std::move(rows), text), kAllSubdivisions, PredprCB);
    PredprCB->dropDown();
    PredprCB->setText(LastPredprText);
    PredprCB->setCaretPosition(caret);
}

void TfrmMain::MainPageControlChanging(int leaving)
{
    PrevPageIndex = quint8(leaving);
}

void TfrmMain::MainPageControlChange()
{
    ui::guarded(this, [this] {
        switch (MainPageControl->currentIndex()) {
        case 0:
            if (!(PrevPageIndex == 2 && !PredprListIsBuh)) {
                FillCombo(SubdivisionItems(DocSide::Trade), kAllSubdivisions, PredprCB);
                PredprListIsBuh = false;
            }
            break;
        case 1:
            if (!(PrevPageIndex == 2 && PredprListIsBuh)) {
                FillCombo(SubdivisionItems(DocSide::Buh), kAllSubdivisions, PredprCB);
                PredprListIsBuh = true;
            }
            break;
        default:
            break;
        }
    });
}

void TfrmMain::MenuHelpBtnClick()
{
    // One line break between the entries: a box shows "\n\r" as two.
    const QString separator = QStringLiteral("\n");
    const QString legend = QStringLiteral("Фиолетовый - накладная по вычетам. (Дополнительная ЭСЧФ)") + separator
        + QStringLiteral("Сиреневый - дополнительная ЭСЧФ без ссылки.") + separator
        + QStringLiteral("Оранжевый - нет кода ТНВЕД у товара со ставкой НДС 10%.") + separator
        + QStringLiteral("Красный - ошибка загрузки на портал.");
    ui::showMessage(this, ui::BoxKind::Information, QStringLiteral("Информация"), legend);
    activateWindow();
    setFocus();
}

void TfrmMain::AlterCheckBox(QCheckBox* CheckBox)
{
    // The box's own enabled state (it also looks disabled while its button is).
    if (!CheckBox->testAttribute(Qt::WA_ForceDisabled))
        CheckBox->setChecked(!CheckBox->isChecked());
}

void TfrmMain::OnlyRepBtnClick()
{
    OnlyRepCB->setChecked(!OnlyRepCB->isChecked());
}
