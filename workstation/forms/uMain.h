#pragma once
// The main window of the workstation: the filter bar shared by the three tabs, the tabs
// "Товаровед", "Бухучёт" (document lists, TDocumentTab) and "Счета-фактуры" (invoice
// list, TInvoicesTab), the status bar, the progress bar over the tab headers and the menus,
// whose dialog and status commands are DialogCommands and StatusCommands.
// GUI thread only. Closing the window ends every running worker before it goes.

#include "ui/DataGrid.h"
#include "ui/GridPrinter.h"
#include "uDocTabs.h"
#include "uInvoicesTab.h"

#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <optional>

class DialogCommands;
class QAction;
class QIcon;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class StatusCommands;
class TDM;
namespace db { class Dataset; }
namespace ui { class ComboBox; class PageControl; class PanelStatusBar; class ProgressBar; }

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(TDM& dm, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The create handler; throws on the first failure (the caller shows it; the steps
    // after the failing one are skipped).
    void FormCreate();
    // The data module the window works on.
    TDM& dataModule() const { return dm_; }

    // Statuses come only through status files (Status/Remote of Vorn.ini).
    bool RemoteStatus = false;

    // Filter bar
    QDateEdit* FirstPicker;
    QDateEdit* SecondPicker;
    ui::ComboBox* PredprCB;
    ui::ComboBox* RecipientCB;
    QPushButton* FindFormBtn;

    ui::PageControl* MainPageControl;
    // The document tabs; the members below name their controls as the window's own.
    TDocumentTab* Tov;
    TDocumentTab* Buh;
    // "Товаровед"
    QWidget* TovSheet;
    QPushButton* TovSelAllBtn;
    QCheckBox* TovSelAllCB;
    QPushButton* OnlyRepBtn;
    QCheckBox* OnlyRepCB;
    QPushButton* RefreshTovBtn;
    QPushButton* PrepareTovBtn;
    QPushButton* PrintTovBtn;
    ui::DataGrid* TovDBGridEh;
    // "Бухучёт"
    QWidget* BuhSheet;
    QPushButton* BuhSelAllBtn;
    QCheckBox* BuhSelAllCB;
    QPushButton* RefreshBuhBtn;
    QPushButton* PrepareBuhBtn;
    QPushButton* PrintBuhBtn;
    ui::DataGrid* BuhDBGridEh;
    // The invoice tab; the members below name its controls as the window's own.
    TInvoicesTab* Inv;
    // "Счета-фактуры"
    QWidget* InvoicesSheet;
    QPushButton* InvSelAllBtn;
    QCheckBox* InvSelAllCB;
    QPushButton* RefreshInvoicesBtn;
    QPushButton* CreateXMLBtn;
    QPushButton* UpdateStatusBtn;
    QPushButton* SearchPanelBtn;
    QPushButton* DeleteInvoiceBtn;
    ui::DataGrid* InvoicesDBGridEh;
    ui::DataGrid* RosterDBGridEh;
    QWidget* StatusUpdatePanel;
    QPlainTextEdit* StatusMemo;
    QPushButton* StartUpdateStatusBtn;
    QWidget* SearchPanel;
    QLineEdit* SearchEdit;
    QPushButton* SearchBtn;
    QToolButton* SearchDBNavPrior;
    QToolButton* SearchDBNavNext;

    ui::PanelStatusBar* MainStatusBar;
    ui::ProgressBar* MainProgressBar;

    // Main menu
    QAction* MenuSettBtn;
    QAction* MenuStatBtn;
    QMenu* MenuStatusBtn;
    QMenu* MenuCrStatFileBtn;
    QAction* AllStatBtn;
    QAction* NotAllStatBtn;
    QAction* MenuUpdateStatXMLBtn;
    QAction* MenuHelpBtn;
    // Pop-up menus of the invoice grid and of the invoice select-all button
    QMenu* InvoicesDBEhGridPopup;
    QAction* CopyInvNumberBtn;
    QAction* ChangeInvNumberBtn;
    QAction* ShowInvDocBtn;
    QAction* AddVendoInvoiceBtn;
    QAction* AddDescriptionBtn;
    QAction* AddForeignCountyInfoBtn;
    QAction* UpdateYearInvNumbersBtn;
    QAction* SelInvWithErrorsBtn;
    QAction* SelNotFoundInvBtn;
    QAction* SelUslInvBtn;

    // Print preview of the document lists.
    ui::GridPrinter DocsPrintDBGridEh;

    // Inverts the box's check mark when the box is enabled (which runs its handler).
    void AlterCheckBox(QCheckBox* CheckBox);

    // Handlers (public so that tests and later parts of the window can drive them).
    void PredprCBKeyUp(int Key, Qt::KeyboardModifiers Shift);
    void MainPageControlChanging(int leaving);
    void MainPageControlChange();
    void MenuHelpBtnClick();
    // The document tabs' select-all buttons; the tabs' other commands are their own.
    void TovSelAllBtnClick() { AlterCheckBox(TovSelAllCB); }
    void BuhSelAllBtnClick() { AlterCheckBox(BuhSelAllCB); }
    void OnlyRepBtnClick();

    // The settings, statistics and enterprise search dialogs.
    DialogCommands* Dialogs;
    // Portal statuses: the status panel and its run through the portal's connector, and the
    // status request and answer files of the "Статусы" menu.
    StatusCommands* Statuses;
    // The status panel's start button, as the status commands run it.
    void StartUpdateStatusBtnClick();
    // The file choosers of the status commands (save: true for the request); empty text
    // when cancelled. Unset: the file dialogs. Tests set their own.
    std::function<QString(bool save)> ChooseStatusFile;

    // Window state of the subdivision combo's type-ahead and of the tab change.
    bool PredprListIsBuh = false;
    QString LastPredprText;
    qint16 LastPredprIndex = -1;
    // The type-ahead's text of each side's list (trade, accounting); empty: the whole list.
    QString SubdivisionFilter[2];
    quint8 PrevPageIndex = 0;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FillCombo(const std::vector<Enterprise>& Rows, const QString& FirstItem, ui::ComboBox* Combo);
    // The subdivisions of a side that the type-ahead's last text for that side lets through.
    std::vector<Enterprise> SubdivisionItems(DocSide side);
    void BuildFilterBar(QWidget* bar);
    void BindDocumentTab(TDocumentTab* tab);
    void BindInvoicesTab();
    void BuildMenus();
    void PlaceProgressBar();

    TDM& dm_;
};

// The id (item object) of the item chosen in a combo of enterprises; none when no item after
// the first ("all") is chosen: index 0, or -1 for typed text. Throws when the item has no id.
std::optional<qint32> ChosenId(const ui::ComboBox* combo);

// Keeps a grid frozen (no repaint, not following its data) for its scope, then reloads it.
class GridFreeze {
public:
    explicit GridFreeze(ui::DataGrid* grid) : grid_(grid) { grid_->beginUpdate(); }
    ~GridFreeze() { grid_->endUpdate(); }
    GridFreeze(const GridFreeze&) = delete;
    GridFreeze& operator=(const GridFreeze&) = delete;

private:
    ui::DataGrid* grid_;
};

// A 16-pixel picture for a button or menu item: the desktop theme's icon of that name, else
// the style's standard picture.
QIcon SmallIcon(const char* themeName, int standardPixmap);

// A button that carries a check box on its face: centred, or covering the button's caption.
QPushButton* ButtonWithBox(QWidget* parent, const QString& caption, int width, QCheckBox** box,
                           const QString& boxCaption, bool centred);

// Gives the data set behind the grid the order of the grid's sort markers: "<field> ASC|DESC"
// per marked column in marking order, the invoice list's calculated columns replaced by the
// stored columns they are built from. No marker: the order stays.
void ApplyGridSort(ui::DataGrid& Grid);

extern TfrmMain* frmMain;
