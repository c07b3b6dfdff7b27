#include "uPrepInvDataThread.h"

#include "db/Query.h"
#include "db/tsql/Token.h"
#include "ui/DataGrid.h"
#include "ui/EnableHolds.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"
#include "ui/Widgets.h"
#include "uDM.h"
#include "uDocLists.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// Names of the statement's parameters in the order they stand, each once.
QStringList parameterNames(const db::Query& q)
{
    QStringList names;
    for (const tsql::Token& t : tsql::tokenize(q.text())) {
        if (t.kind != tsql::TokenKind::Param)
            continue;
        QString name = t.text;
        if (name.startsWith(u'[') && name.endsWith(u']'))
            name = name.mid(1, name.size() - 2);
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

} // namespace

TPrepInvDataThread::TPrepInvDataThread(bool CreateSuspended, db::Query& CCreateQ, db::Query& CDataQ,
                                       db::Query& CInsertQ, db::Query& CSelectDocs, QCheckBox* CSelAllCB,
                                       QPushButton* CSelAllBtn, QPushButton* CPrepareBtn, QPushButton* CRefreshBtn,
                                       QPushButton* CPrintBtn, QWidget* CWorkSheet, QWidget* CInvoicesSheet,
                                       ui::PanelStatusBar* CStatusBar, ui::ProgressBar* CProgressBar,
                                       ui::DataGrid* CGrid)
    : CreateQ(CCreateQ), DataQ(CDataQ), InsertQ(CInsertQ), SelectDocs(CSelectDocs), SelAllCB(CSelAllCB),
      SelAllBtn(CSelAllBtn), PrepareBtn(CPrepareBtn), PrintBtn(CPrintBtn), WorkSheet(CWorkSheet),
      InvoicesSheet(CInvoicesSheet), RefreshBtn(CRefreshBtn), StatusBar(CStatusBar), ProgressBar(CProgressBar),
      Grid(CGrid)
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
    ui::showMessage(DM ? DM->MainFormHWND.data() : nullptr, ui::BoxKind::Error, QStringLiteral("Ошибка"), ErrorCode);
}

void TPrepInvDataThread::Fail(const std::exception& e)
{
    ErrorCode = QStringLiteral("Тип ошибки: ") + ui::errorClassName(e) + QStringLiteral(", сообщение: ")
        + ui::errorMessage(e);
    sync([this] { ShowError(); });
}

void TPrepInvDataThread::Execute()
{
    PBStyle = ProgressStyle::Marquee;
    sync([this] { ApplyProgressStyle(); });
    try {
        // Each statement holds the connection's lock for itself only: the lock is never held
        // while this thread waits for the main thread (the price rules may show a box).
        CreateQ.exec();
        db::Dataset& rows = DataQ.open();
        // The insert's parameters stand in the table's column order and bear the names of
        // the document query's fields; each value takes the type of its column. A field the
        // query lacks stays NULL.
        const QStringList names = parameterNames(InsertQ);
        const std::vector<TempTableColumn> columns = TempTableColumns(CreateQ.sql(), CreateQ.component());
        for (rows.first(); !rows.eof() && !stopRequested(); rows.next()) {
            for (qsizetype i = 0; i < names.size(); ++i) {
                QVariant v;
                if (i == 0) {
                    v = true;   // every copied row is picked
                } else if (const int f = rows.fieldIndex(names[i]); f >= 0) {
                    v = rows.valueAt(rows.recNo(), f);
                    if (size_t(i) < columns.size() && v.isValid() && !v.isNull())
                        v = db::convertToFieldType(v, columns[size_t(i)].type);
                }
                InsertQ.setParam(names[i], v);
            }
            try {
                InsertQ.exec();
            } catch (const std::exception& e) {
                Fail(e);
                break;   // the rows before it stay copied
            }
        }
        int count = 0;
        // Closed and opened in the main thread: the grid there reads the list's rows.
        sync([this, &count] {
            SelectDocs.close();
            if (Grid)
                Grid->reload();
            SelectDocs.open();
            count = SelectDocs.data().rowCount();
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
