#pragma once
// The tab "Счета-фактуры" of the main window: its controls, the invoice list of a period
// in the data module with its colours, status counters, footer sums and line details, and
// the XML export. The list's commands (context menu, picks, deletion, search) are
// InvoiceListActions; the status panel's controls are built here, its commands are the
// window's StatusCommands. GUI thread only. Owned by the main window.

#include "uDM.h"

#include <QDate>
#include <QObject>
#include <functional>
#include <optional>

class InvoiceListActions;
class QAction;
class QCheckBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;
class TfrmMain;
namespace ui { class DataGrid; struct CellInfo; struct CellStyle; }

class TInvoicesTab : public QObject {
    Q_OBJECT
public:
    // Builds the tab's sheet and its menus and adds the sheet to the main window's page control.
    TInvoicesTab(TfrmMain& main, TDM& dm);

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
    QLabel* SearchNumDocLbl;
    QLineEdit* SearchEdit;
    QPushButton* SearchBtn;
    QToolButton* SearchDBNavPrior;
    QToolButton* SearchDBNavNext;
    // Pop-up menus of the grid and of the select-all button
    QMenu* InvoicesDBEhGridPopup;
    QAction* CopyInvNumberBtn;
    QAction* ChangeInvNumberBtn;
    QAction* ShowInvDocBtn;
    QAction* AddVendoInvoiceBtn;
    QAction* AddDescriptionBtn;
    QAction* AddForeignCountyInfoBtn;
    QAction* UpdateYearInvNumbersBtn;
    QMenu* PickPopup;
    QAction* SelInvWithErrorsBtn;
    QAction* SelNotFoundInvBtn;
    QAction* SelUslInvBtn;

    // The platform's input box: the entered text, none on Cancel (tests answer it).
    std::function<std::optional<QString>(const QString& caption, const QString& prompt, const QString& text)> InputQuery;
    // Shows a dialog modally and gives its result (tests drive the dialog instead).
    std::function<int(QDialog&)> ShowModal;
    // Today's date for the rules that depend on it (tests set their own).
    std::function<QDate()> Today = [] { return QDate::currentDate(); };

    // The list.
    void RefreshInvoicesBtnClick();
    // Reads the list again at the invoice that was current.
    void ReopenInvoices();
    void InvSelAllCBClick();
    void InvoicesDBGridEhGetCellParams(const ui::CellInfo& Cell, ui::CellStyle& Style);
    void InvoicesDBGridEhSortMarkingChanged();
    void InvoicesDBGridEhRowDetailPanelShow();
    void InvoicesDBEhGridPopupPopup();
    void CreateXMLBtnClick();
    // The list's commands and their dialogs.
    InvoiceListActions* ListActions;
    // The search panel's "Найти", as the list actions run it.
    void SearchBtnClick();

private:
    // The buttons over the list.
    QHBoxLayout* BuildButtonBar();
    // The list with its line details and the status and search panels.
    QWidget* BuildBody();
    void BuildGrids(QWidget* body);
    void BuildStatusPanel(QWidget* body);
    void BuildSearchPanel(QWidget* body);
    void BuildMenus();
    // The list's own commands; the list actions connect theirs.
    void ConnectCommands();
    // The tab's commands after a refresh: enabled for a list with rows.
    void SetInvoiceCommandsEnabled(bool notEmpty);
    // The status counters and the issued invoices' sums of a non-empty list, per invoice.
    void ShowInvoiceCounters();
    // Empties the status panels and the footers of the list's number and sums.
    void ClearInvoiceCounters();

    TfrmMain& main_;
    TDM& dm_;
    // While a run ends: the lines of the row it ended on are read again, and a database
    // that cannot be used has been told by the run itself.
    bool endingRun_ = false;
};
