#include "uPrepInvDataThread.h"

#include "ui/DataGrid.h"
#include "ui/EnableHolds.h"
#include "db/DbError.h"
#include "ui/Guard.h"
#include "ui/Widgets.h"
#include "uDocTabs.h"

#include <QCheckBox>
#include <QPushButton>

TPrepInvDataThread::TPrepInvDataThread(bool CreateSuspended, TDM& dm, TDocumentTab& tab,
                                       const DocumentFilter& filter, QWidget* CInvoicesSheet,
                                       ui::PanelStatusBar* CStatusBar, ui::ProgressBar* CProgressBar)
    : dm_(dm), Boxes(tab.Sheet ? tab.Sheet->window() : nullptr), side_(tab.side),
      filter_(filter), SelAllCB(tab.SelAllCB), SelAllBtn(tab.SelAllBtn),
      PrepareBtn(tab.PrepareBtn), PrintBtn(tab.PrintBtn), WorkSheet(tab.other ? tab.other->Sheet : nullptr),
      InvoicesSheet(CInvoicesSheet),
      RefreshBtn(tab.RefreshBtn), StatusBar(CStatusBar), ProgressBar(CProgressBar), Grid(tab.Grid)
{
    if (!CreateSuspended)
        start();
}

void TPrepInvDataThread::ApplyProgressStyle()
{
    if (ProgressBar)
        ProgressBar->setMarquee(PBStyle == ProgressStyle::Marquee);
}

void TPrepInvDataThread::ShowError()
{
    Boxes.tell(Operator::Notice::Error, QStringLiteral("Ошибка"), ErrorCode);
}

void TPrepInvDataThread::Fail(const std::exception& e)
{
    ErrorCode = QStringLiteral("Тип ошибки: ") + ui::errorClassName(e) + QStringLiteral(", сообщение: ")
        + db::errorMessage(e);
    sync([this] { ShowError(); });
}

void TPrepInvDataThread::Execute()
{
    PBStyle = ProgressStyle::Marquee;
    sync([this] { ApplyProgressStyle(); });
    try {
        // The lock is never held while this thread waits for the main thread: each statement
        // holds it for itself, the documents with their totals for their read (one snapshot,
        // ended while a price warning waits for the operator), the copy for its transaction,
        // which is over before its error is shown.
        const std::exception_ptr failed =
            dm_.FillDocumentTable(side_, filter_, Boxes, [this] { return stopRequested(); });
        if (failed) {
            try {
                std::rethrow_exception(failed);
            } catch (const std::exception& e) {
                Fail(e);   // the rows before it stay copied
            }
        }
        int count = 0;
        // Closed and opened in the main thread: the grid there reads the list's rows.
        sync([this, &count] {
            dm_.CloseDocumentList(side_);
            if (Grid)
                Grid->reload();
            count = dm_.OpenDocumentList(side_).rowCount();
            if (Grid)
                Grid->reload();
        });
        sync([this, count] {
            if (StatusBar)
                StatusBar->setPanelText(0, QStringLiteral("Накладных: ") + QString::number(count));
        });
        sync([this, count] {
            for (QWidget* w : {static_cast<QWidget*>(SelAllCB.data()), static_cast<QWidget*>(SelAllBtn.data()),
                               static_cast<QWidget*>(PrepareBtn.data()), static_cast<QWidget*>(PrintBtn.data())})
                if (w)
                    w->setEnabled(count > 0);
        });
    } catch (const std::exception& e) {
        Fail(e);
    }
    sync([this] {
        ui::releaseDisabled(RefreshBtn);
        ui::releaseDisabled(WorkSheet);
        ui::releaseDisabled(InvoicesSheet);
    });
    PBStyle = ProgressStyle::Normal;
    sync([this] { ApplyProgressStyle(); });
}
