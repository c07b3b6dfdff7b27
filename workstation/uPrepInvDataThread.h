#pragma once
// The document-list worker: recreates a document tab's temporary table, copies every row
// of the document query into it (the price rules of the query's calculated totals run in
// this thread while the rows load) and has the main thread open the tab's list.
// Created and started by the tab's refresh in the main thread; frees itself when it ends;
// nobody waits for it. Every effect on the window goes through the synchronised call.
// The controls it is given belong to the main window and the queries to the data module;
// both outlive the run (the main window ends every worker before it goes, and the data
// module goes after the main window). A control that is gone already is left alone.

#include "ui/WorkerThread.h"

#include <QPointer>
#include <QString>

class QCheckBox;
class QPushButton;
class QWidget;
namespace db { class Query; }
namespace ui { class DataGrid; class PanelStatusBar; class ProgressBar; }

class TPrepInvDataThread : public ui::WorkerThread {
    Q_OBJECT
public:
    enum class ProgressStyle { Normal, Marquee };

    // Main thread. The refresh has disabled (held) CRefreshBtn, CWorkSheet and
    // CInvoicesSheet; the run releases them at its end. CGrid shows CSelectDocs and is
    // reloaded when the list opens. Not started unless CreateSuspended is false.
    TPrepInvDataThread(bool CreateSuspended, db::Query& CCreateQ, db::Query& CDataQ, db::Query& CInsertQ,
                       db::Query& CSelectDocs, QCheckBox* CSelAllCB, QPushButton* CSelAllBtn,
                       QPushButton* CPrepareBtn, QPushButton* CRefreshBtn, QPushButton* CPrintBtn,
                       QWidget* CWorkSheet, QWidget* CInvoicesSheet, ui::PanelStatusBar* CStatusBar,
                       ui::ProgressBar* CProgressBar, ui::DataGrid* CGrid);

protected:
    void Execute() override;

private:
    // Main thread.
    void ApplyProgressStyle();
    void ShowError();
    void Fail(const std::exception& e);

    QString ErrorCode;
    db::Query& CreateQ;
    db::Query& DataQ;
    db::Query& InsertQ;
    db::Query& SelectDocs;
    QPointer<QCheckBox> SelAllCB;
    QPointer<QPushButton> SelAllBtn;
    QPointer<QPushButton> PrepareBtn;
    QPointer<QPushButton> PrintBtn;
    QPointer<QWidget> WorkSheet;
    QPointer<QWidget> InvoicesSheet;
    QPointer<QPushButton> RefreshBtn;
    QPointer<ui::PanelStatusBar> StatusBar;
    QPointer<ui::ProgressBar> ProgressBar;
    QPointer<ui::DataGrid> Grid;
    ProgressStyle PBStyle = ProgressStyle::Normal;
};
