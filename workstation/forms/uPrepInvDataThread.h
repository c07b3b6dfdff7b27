#pragma once
// The document-list worker: recreates a document tab's temporary table, copies every row
// of the document query into it (the price rules of the query's calculated totals run in
// this thread while the rows load) and has the main thread open the tab's list.
// Created and started by the tab's refresh in the main thread; frees itself when it ends;
// nobody waits for it. Every effect on the window goes through the synchronised call.
// The controls it is given belong to the main window, which ends every worker before it
// goes; the data module goes after the main window. A control that is gone already is
// left alone.

#include "BoxOperator.h"
#include "uDM.h"
#include "ui/WorkerThread.h"

#include <QPointer>
#include <QString>

class QCheckBox;
class QPushButton;
class QWidget;
class TDocumentTab;
namespace ui { class DataGrid; class PanelStatusBar; class ProgressBar; }

class TPrepInvDataThread : public ui::WorkerThread {
    Q_OBJECT
public:
    enum class ProgressStyle { Normal, Marquee };

    // Main thread. The refresh has disabled (held) the tab's refresh button, the other
    // tab's sheet and CInvoicesSheet; the run releases the holds at its end and reads the
    // side's documents by `filter`, a copy of its own. Not started unless CreateSuspended is
    // false.
    TPrepInvDataThread(bool CreateSuspended, TDM& dm, TDocumentTab& tab, const DocumentFilter& filter,
                       QWidget* CInvoicesSheet, ui::PanelStatusBar* CStatusBar, ui::ProgressBar* CProgressBar);

protected:
    void Execute() override;

private:
    // Main thread.
    void ApplyProgressStyle();
    void ShowError();
    void Fail(const std::exception& e);

    QString ErrorCode;
    TDM& dm_;
    // The boxes of the run, owned by the tab's window (the main window).
    BoxOperator Boxes;
    const DocSide side_;
    const DocumentFilter filter_;
    QPointer<QCheckBox> SelAllCB;
    QPointer<QPushButton> SelAllBtn;
    QPointer<QPushButton> PrepareBtn;
    QPointer<QPushButton> PrintBtn;
    QPointer<QWidget> WorkSheet;   // the other tab's sheet
    QPointer<QWidget> InvoicesSheet;
    QPointer<QPushButton> RefreshBtn;
    QPointer<ui::PanelStatusBar> StatusBar;
    QPointer<ui::ProgressBar> ProgressBar;
    QPointer<ui::DataGrid> Grid;
    ProgressStyle PBStyle = ProgressStyle::Normal;
};
