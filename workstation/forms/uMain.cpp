/*
 * Builds and runs the workstation's main window: a filter bar, a page control holding two document
 * tabs and the invoice tab, a status bar, a progress bar laid over the tab headers, and the menus.
 * The constructor creates the tab objects and copies their control pointers into the window's own
 * members, so handlers reach every control through the window. FormCreate runs later: it fills the
 * combos, sets both dates to today, reads the settings and selects the first tab. The subdivision
 * combo's type-ahead keeps one filter text per side in SubdivisionFilter, and SubdivisionItems
 * applies it again whenever a tab change refills the combo. Both closing and destruction finish
 * all worker threads.
 */
#include "uMain.h"

#include "DialogCommands.h"
#include "SettingsFiles.h"
#include "StatusCommands.h"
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
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

// Global pointer to the window; nothing in this file sets it.
TfrmMain* frmMain = nullptr;

namespace {

// First item of the subdivision combo, added with no id.
const QString kAllSubdivisions = QStringLiteral("<Все подразделения>");
const QString kAllCounterparties = QStringLiteral("<Все контрагенты>");

// The enterprises whose name holds the text as it stands, in any letter case; an empty text
// keeps them all.
std::vector<Enterprise> matching(std::vector<Enterprise> rows, const QString& text)
{
    // For example, "ab" keeps a name containing "Cab" or "ABC" and drops one without "ab" in any
    // case.
    if (!text.isEmpty())
        std::erase_if(rows,
                      [&text](const Enterprise& e) { return !e.namePredpr.contains(text, Qt::CaseInsensitive); });
    return rows;
}

} // namespace

// The button is always 32 pixels high. Centred example: width 100 and a box hint of 60 by 20 give
// the box x 20 and y 6. Uncentred, the box is inset 6 pixels and is 88 by 22 on a 100-wide button.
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

// The int is cast to QStyle::StandardPixmap, which is used when the theme has no icon of that
// name.
QIcon SmallIcon(const char* themeName, int standardPixmap)
{
    return QIcon::fromTheme(QLatin1String(themeName),
                            QApplication::style()->standardIcon(QStyle::StandardPixmap(standardPixmap)));
}

// Builds all widgets. The two document tabs are linked to each other through other, and all
// controls are bound to window members before the status and dialog command objects are created at
// the end.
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
    Inv = new TInvoicesTab(*this, dm_);
    BindInvoicesTab();
    // The layout's active tab; the create handler selects the first.
    MainPageControl->setActivePage(1);
    connect(MainPageControl, &ui::PageControl::userChanging, this, [this](int leaving) { MainPageControlChanging(leaving); });
    connect(MainPageControl, &ui::PageControl::userChanged, this, [this] { MainPageControlChange(); });

    // Seven status panels with these pixel widths.
    MainStatusBar = new ui::PanelStatusBar({160, 120, 130, 210, 100, 120, 120}, this);
    setStatusBar(MainStatusBar);

    MainProgressBar = new ui::ProgressBar(central);
    MainProgressBar->setFixedHeight(22);
    // The progress bar is a child of the central widget, not of the page control, so it is placed
    // again whenever the page control moves or is resized.
    MainPageControl->installEventFilter(this);
    PlaceProgressBar();

    BuildMenus();

    DocsPrintDBGridEh.options().fitToPageWidth = true;
    DocsPrintDBGridEh.options().marginsMm = QMarginsF(1, 1, 1, 1);

    // The fixed 601 pixels are added to the heights of the menu bar and the status bar.
    resize(1020, 601 + menuBar()->sizeHint().height() + MainStatusBar->sizeHint().height());
    setMinimumSize(1036, 396);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Statuses = new StatusCommands(*this, dm_);
    Dialogs = new DialogCommands(*this, dm_);
}

TfrmMain::~TfrmMain()
{
    // The data module goes after this window; no worker may still use it then.
    ui::WorkerThread::finishAll();
}

void TfrmMain::closeEvent(QCloseEvent* e)
{
    // Workers are finished before the base class handles the close.
    ui::WorkerThread::finishAll();
    QMainWindow::closeEvent(e);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e)
{
    // The event is always passed on to the base filter, so filtering never swallows it.
    if (watched == MainPageControl && (e->type() == QEvent::Resize || e->type() == QEvent::Move))
        PlaceProgressBar();
    return QMainWindow::eventFilter(watched, e);
}

void TfrmMain::PlaceProgressBar()
{
    // Over the right part of the tab headers, from 270 pixels to the right edge (further
    // right when the headers need the room: they stay visible).
    const QRect pages = MainPageControl->geometry();
    // Example: a tab bar hint of 300 gives left 308 and, on a 1000-wide page control, a 692-wide
    // bar; a hint of 200 keeps left at 270 and gives 730. qMax(0) keeps the width from going
    // negative.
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
    // Type-ahead for this combo is PredprCBKeyUp, which runs on every key release inside
    // ui::guarded; the combo's own autocomplete is off.
    PredprCB->setAutoComplete(false);
    PredprCB->setFixedWidth(250);
    connect(PredprCB, &ui::ComboBox::keyReleased, this,
            [this](int key, Qt::KeyboardModifiers mods) { ui::guarded(this, [&] { PredprCBKeyUp(key, mods); }); });
    row->addWidget(PredprCB);
    RecipientCB = new ui::ComboBox(bar);
    RecipientCB->setAutoComplete(true);
    RecipientCB->setFixedWidth(250);
    // Shown until FormCreate fills the combo and selects its first item.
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
    // The conditional picks which window member receives each control. Only the trade tab has the
    // only-rep button and box.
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

// The invoice-tab handlers reach their controls only through these members, so they are usable
// only after this binding.
void TfrmMain::BindInvoicesTab()
{
    InvoicesSheet = Inv->InvoicesSheet;
    InvSelAllBtn = Inv->InvSelAllBtn;
    InvSelAllCB = Inv->InvSelAllCB;
    RefreshInvoicesBtn = Inv->RefreshInvoicesBtn;
    CreateXMLBtn = Inv->CreateXMLBtn;
    UpdateStatusBtn = Inv->UpdateStatusBtn;
    SearchPanelBtn = Inv->SearchPanelBtn;
    DeleteInvoiceBtn = Inv->DeleteInvoiceBtn;
    InvoicesDBGridEh = Inv->InvoicesDBGridEh;
    RosterDBGridEh = Inv->RosterDBGridEh;
    StatusUpdatePanel = Inv->StatusUpdatePanel;
    StatusMemo = Inv->StatusMemo;
    StartUpdateStatusBtn = Inv->StartUpdateStatusBtn;
    SearchPanel = Inv->SearchPanel;
    SearchEdit = Inv->SearchEdit;
    SearchBtn = Inv->SearchBtn;
    SearchDBNavPrior = Inv->SearchDBNavPrior;
    SearchDBNavNext = Inv->SearchDBNavNext;
    InvoicesDBEhGridPopup = Inv->InvoicesDBEhGridPopup;
    CopyInvNumberBtn = Inv->CopyInvNumberBtn;
    ChangeInvNumberBtn = Inv->ChangeInvNumberBtn;
    ShowInvDocBtn = Inv->ShowInvDocBtn;
    AddVendoInvoiceBtn = Inv->AddVendoInvoiceBtn;
    AddDescriptionBtn = Inv->AddDescriptionBtn;
    AddForeignCountyInfoBtn = Inv->AddForeignCountyInfoBtn;
    UpdateYearInvNumbersBtn = Inv->UpdateYearInvNumbersBtn;
    SelInvWithErrorsBtn = Inv->SelInvWithErrorsBtn;
    SelNotFoundInvBtn = Inv->SelNotFoundInvBtn;
    SelUslInvBtn = Inv->SelUslInvBtn;
}

// Only the help item is connected here.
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
    // Added to the window itself with a window context, so F1 works wherever focus is in the
    // window, not only through the menu bar.
    MenuHelpBtn->setShortcutContext(Qt::WindowShortcut);
    addAction(MenuHelpBtn);
    connect(MenuHelpBtn, &QAction::triggered, this, [this] { MenuHelpBtnClick(); });
}

// Throws on the first failing step, and the steps after it are skipped.
void TfrmMain::FormCreate()
{
    FillCombo(SubdivisionItems(DocSide::Trade), kAllSubdivisions, PredprCB);
    FillCombo(dm_.CounterpartyList(), kAllCounterparties, RecipientCB);
    // Matches the trade list loaded just above.
    PredprListIsBuh = false;
    FirstPicker->setDate(QDate::currentDate());
    SecondPicker->setDate(FirstPicker->date());
    LastPredprIndex = -1;
    // The decimal separator: every amount this program writes into SQL or XML text is
    // formatted without the locale ('.' always), so there is nothing to switch here.
    VornIni settings(dm_.exeDir());
    // Conversion runs before remoteStatus is read.
    settings.convertLegacyIfNeeded();
    RemoteStatus = settings.remoteStatus();
    MainPageControl->setActivePage(0);
}

std::vector<Enterprise> TfrmMain::SubdivisionItems(DocSide side)
{
    // Index 1 holds the accounting side's filter text, index 0 the trade side's.
    return matching(dm_.SubdivisionList(side), SubdivisionFilter[side == DocSide::Buh ? 1 : 0]);
}

void TfrmMain::FillCombo(const std::vector<Enterprise>& rows, const QString& FirstItem, ui::ComboBox* Combo)
{
    // The first item has no object; every enterprise after it carries its id. Index 0 is selected
    // at the end.
    Combo->clearItems();
    Combo->addItemWithObject(FirstItem);
    for (const Enterprise& e : rows)
        Combo->addItemWithObject(e.namePredpr, qint64(e.idPredpr));
    Combo->setItemIndex(0);
}

void TfrmMain::PredprCBKeyUp(int, Qt::KeyboardModifiers)
{
    const DocSide side = PredprListIsBuh ? DocSide::Buh : DocSide::Trade;
    std::vector<Enterprise> rows = dm_.SubdivisionList(side);
    const QString text = PredprCB->text();
    // The handler goes on only when the text changed and the item index still equals the one
    // recorded at the last handled key. While typing, the index stays -1; picking an item changes
    // it and ends the handler.
    if (text == LastPredprText || PredprCB->itemIndex() != LastPredprIndex)
        return;
    // The typed text is matched as it stands, case-insensitively, anywhere in the name:
    // never made into a filter expression, so apostrophes and % are plain characters. The
    // side's list keeps it until the next key changes it.
    SubdivisionFilter[side == DocSide::Buh ? 1 : 0] = text;
    LastPredprText = text;
    // The caret and index are saved before the refill, because FillCombo replaces the items and
    // selects item 0. The typed text and caret are put back afterwards.
    const int caret = PredprCB->caretPosition();
    LastPredprIndex = qint16(PredprCB->itemIndex());
    FillCombo(matching(std::move(rows), text), kAllSubdivisions, PredprCB);
    PredprCB->dropDown();
    PredprCB->setText(LastPredprText);
    PredprCB->setCaretPosition(caret);
}

void TfrmMain::MainPageControlChanging(int leaving)
{
    // Narrowed to a byte, which is enough for three tabs.
    PrevPageIndex = quint8(leaving);
}

void TfrmMain::MainPageControlChange()
{
    ui::guarded(this, [this] {
        // The combo is refilled for the tab's side, except when returning from the invoice tab
        // with that side's list already loaded. That case keeps the typed text and the chosen
        // item. Moving from tab 1 to tab 0 always refills. Any other tab leaves the combo alone.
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
    // Focus returns to the window after the box closes.
    activateWindow();
    setFocus();
}

void TfrmMain::AlterCheckBox(QCheckBox* CheckBox)
{
    // The box's own enabled state (it also looks disabled while its button is).
    if (!CheckBox->testAttribute(Qt::WA_ForceDisabled))
        CheckBox->setChecked(!CheckBox->isChecked());
}

void TfrmMain::StartUpdateStatusBtnClick()
{
    // Forwards to the status commands object created in the constructor.
    Statuses->StartUpdateStatusBtnClick();
}

void TfrmMain::OnlyRepBtnClick()
{
    // Unlike AlterCheckBox, this toggles without checking whether the box is enabled.
    OnlyRepCB->setChecked(!OnlyRepCB->isChecked());
}
