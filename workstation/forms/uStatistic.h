#pragma once
// The statistics dialog "Статистика": for the period of its two pickers, on tab "Статусы"
// the invoice counts by portal status of incoming and issued invoices and the portal status
// run over the invoices of the period; on tab "Печать" the own enterprise's invoices by
// source document, grouped by recipient, with a status filter and a print preview.
// While a status run that it started is under way the dialog cannot be closed, so the run
// never reaches its freed widgets. GUI thread only.

#include "ui/GridPrinter.h"

#include <QDialog>
#include <QPointer>
#include <QThread>

class LookupComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;
class TDM;
namespace db { class Dataset; }
namespace ui { class DataGrid; class ProgressBar; }

class TfrmStatistic : public QDialog {
    Q_OBJECT
public:
    // `Remote`: statuses come through files only; the portal status run is not offered.
    // Throws when the own enterprise is not loaded (the dialog does not open); the other
    // creation steps that fail are shown in the error box and the dialog opens all the same.
    TfrmStatistic(TDM& dm, bool Remote, QWidget* parent = nullptr);

    QDateEdit* FirstPicker;
    QDateEdit* SecondPicker;
    QTabWidget* PageControl;
    // "Статусы"
    QWidget* StatusSheet;
    QRadioButton* AllRB;
    QRadioButton* NotFinalRB;
    QPushButton* UpdateStatusBtn;
    ui::ProgressBar* StatusProgressBar;
    QPlainTextEdit* StatisticMemo;
    QPushButton* GetStatisticBtn;
    QPlainTextEdit* StatusMemo;
    // "Печать"
    QWidget* PrintSheet;
    LookupComboBox* PrintComboBox;
    QPushButton* FindForm;
    QPushButton* UpdatePrintButton;
    QLabel* PrintPredprLabel;
    ui::DataGrid* InvDBGridEh;
    QWidget* FiltersPanel;
    QListWidget* StatusCheckLB;        // item index = status code
    QPushButton* FilterButton;
    QPushButton* ShowFiltersBtn;
    QPushButton* PrintButton;
    ui::GridPrinter InvPrintDBGridEh;

    // The own enterprise, taken once at creation.
    qint32 idPlat = 0;
    QString namePredpr;

    // Handlers; they throw what they meet (the connected slots show it in the error box).
    void GetStatisticBtnClick();
    void UpdateStatusBtnClick();
    void UpdatePrintButtonClick();
    void FilterButtonClick();
    void ShowFiltersBtnClick();
    void PrintButtonClick();
    void FindFormClick();

    // Starts the portal status worker over the opened status-run list (StatusRunList of the
    // data module), with StatusProgressBar, StatusSheet (disabled for the run), StatusMemo
    // and the four Proxy keys of Vorn.ini; the started worker goes into StatusRun.
    void StartStatusRun();
    // The status run started from this dialog, while it runs.
    QPointer<QThread> StatusRun;
    bool StatusRunActive() const { return StatusRun && StatusRun->isRunning(); }

    // Closing is refused with a message while StatusRunActive().
    void done(int result) override;

protected:
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void BuildStatusSheet();
    void BuildPrintSheet();
    // The print list of the chosen recipients' invoices, grouped by recipient.
    void BuildPrintGrid(QVBoxLayout* layout);
    // The hidden panel of status check boxes that filters the print list.
    void BuildStatusFilters(QVBoxLayout* layout);
    // The print list's first row current, the list scrolled to its top.
    void ShowTop();
    // One line of a block: the count of the direction in the status, added to `total`.
    QString CountByStatus(bool issued, int status, qint64& total);
    void WriteStatistic(bool issued);

    TDM& dm_;
    bool filtersShown_ = false;
    bool opened_ = false;
};
