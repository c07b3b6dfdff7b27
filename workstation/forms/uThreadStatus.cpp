/*
 * Runs the portal status worker. Execute, on the worker thread, disables the tab, logs in to the
 * portal connector, sets the proxy if both address and port are given, connects, freezes the grid
 * and hands over to Walk. Walk moves the data set's cursor row by row, asks the portal for each
 * invoice's status and writes the mapped code into history. Every widget touch goes through sync.
 * The fields it reads (Progress, Name, Status, StatusMessage, ErrorMessageText) are set on the
 * worker thread just before each call.
 */
#include "uThreadStatus.h"

#include "UtilUnit.h"
#include "db/DbError.h"
#include "ui/DataGrid.h"
#include "ui/EnableHolds.h"
#include "ui/MessageBoxes.h"
#include "ui/Widgets.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <array>

namespace {

// A word's code is its position plus one, so IN_PROGRESS is 1, ERROR is 9, and codes 6 and 7 here
// are CANCELLED and ON_AGREEMENT_CANCEL.
constexpr std::array<QStringView, 9> kPortalWords = {
    u"IN_PROGRESS", u"IN_PROGRESS_ERROR", u"COMPLETED", u"ON_AGREEMENT", u"COMPLETED_SIGNED",
    u"CANCELLED", u"ON_AGREEMENT_CANCEL", u"NOT_FOUND", u"ERROR",
};

const QString kInfoCaption = QStringLiteral("Информация");

// A value outside the 16-bit range throws instead of wrapping: 40000 throws, while 2024 passes.
// The throw is not an EStatusReadFault, so it leaves Walk and ends the whole run.
qint16 smallKey(qint64 v, const db::Dataset& d)
{
    if (v < -32768 || v > 32767)
        throw db::DbError(QStringLiteral("Ключ ЭСЧФ вне допустимого диапазона"), d.component());
    return qint16(v);
}

// The window that owns the run's boxes: the main window, the owner of the window that
// shows the run (the statistics dialog is the main window's own).
QWidget* boxOwner(QWidget* tab)
{
    QWidget* w = tab ? tab->window() : nullptr;
    // Climbs from window to parent window until it reaches one with no parent. A destroyed tab
    // gives null through the QPointer, and the box then has no owner.
    while (w && w->parentWidget())
        w = w->parentWidget()->window();
    return w;
}

} // namespace

// The comparison is exact: "COMPLETED" is at index 2 and gives 3, while "completed" gives 0.
int PortalStatusCode(const QString& word)
{
    for (size_t i = 0; i < kPortalWords.size(); ++i)
        if (word == kPortalWords[i])
            return int(i) + 1;
    return 0;
}

TThreadStatus::TThreadStatus(bool CreateSuspended, TDM& dm, db::Dataset& CData, ui::DataGrid* CDisplay,
                             QProgressBar* CProgress, QWidget* CTab, QPlainTextEdit* CMemo, const TConfig& CConfig)
    : Data(CData), ProgressBar(CProgress), Memo(CMemo), HasMemo(CMemo != nullptr), Tab(CTab), Display(CDisplay),
      Config(CConfig), dm_(dm), StatusUpdateQuery(dm.CreateStatusUpdateCommand())
{
    if (!CreateSuspended)
        start();
}

TThreadStatus::~TThreadStatus() = default;

void TThreadStatus::Start(TDM& dm, db::Dataset& Data, ui::DataGrid* Display, QProgressBar* Progress, QWidget* Tab,
                          QPlainTextEdit* Memo, const TConfig& Config)
{
    // Created suspended so that free-on-terminate is set before the run can begin.
    auto* worker = new TThreadStatus(true, dm, Data, Display, Progress, Tab, Memo, Config);
    worker->setFreeOnTerminate(true);
    worker->start(QThread::NormalPriority);
}

void TThreadStatus::ShowProgress()
{
    // The project's own bar takes setPosition and a plain QProgressBar takes setValue. A bar that
    // is already destroyed is skipped.
    if (auto* bar = qobject_cast<ui::ProgressBar*>(ProgressBar.data()))
        bar->setPosition(Progress);
    else if (ProgressBar)
        ProgressBar->setValue(Progress);
}

void TThreadStatus::AddMemoLine()
{
    if (Memo)
        Memo->appendPlainText(Name + QStringLiteral(" - ") + Status + QStringLiteral(" - ") + StatusMessage);
}

void TThreadStatus::ShowError()
{
    ui::showMessage(boxOwner(Tab), ui::BoxKind::Information, kInfoCaption, ErrorMessageText);
}

void TThreadStatus::ShowSummary()
{
    // What was stored: a row whose invoice has no history row is not counted.
    ui::showMessage(boxOwner(Tab), ui::BoxKind::Information, kInfoCaption,
                    QStringLiteral("Операция завершена успешно. Статусов получено: ") + QString::number(Received)
                        + QStringLiteral(" из ") + QString::number(Count));
}

void TThreadStatus::Report(const QString& name, const QString& status, const QString& message)
{
    // HasMemo is fixed at construction, so a run without a memo skips even the sync. A memo
    // destroyed later is caught by AddMemoLine's null check.
    if (!HasMemo)
        return;
    Name = name;
    Status = status;
    StatusMessage = message;
    sync([this] { AddMemoLine(); });
}

// The connector's texts may quote what it was given; the proxy password is never shown.
// A text that holds it is left out whole: masking inside it would damage the message and
// tell where the password's letters stand.
QString TThreadStatus::Masked(const QString& text) const
{
    // An empty password never masks, since every text contains the empty string.
    if (Config.ProxyPassword.isEmpty() || !text.contains(Config.ProxyPassword))
        return text;
    return QStringLiteral("Сообщение портала не показано: в нём есть пароль прокси.");
}

void TThreadStatus::Execute()
{
    bool held = false;
    bool frozen = false;
    // held and frozen record which steps took place, so the closing sync undoes only those.
    sync([this, &held] {
        if (Tab)
            ui::holdDisabled(Tab);
        held = true;
    });
    // A run that the closing program stops before it began asks nothing.
    if (!stopRequested()) {
        try {
            EVatService = CreateConnector(kConnectorProgId.toString());
            if (EVatService->Login(QString(), 0) != 0)
                throw EAuthException(QStringLiteral("Не удалось авторизироваться на портале."));
            if (!Config.ProxyIp.isEmpty() && !Config.ProxySocket.isEmpty())
                EVatService->SetProxy(Config.ProxyIp, Config.ProxySocket, Config.ProxyLogin, Config.ProxyPassword,
                                      QStringLiteral("1"));
            if (EVatService->Connect(kPortalServiceAddress.toString()) != 0)
                throw EConnectException(QStringLiteral("Не удалось подключится к порталу."));
            sync([this, &frozen] {
                if (Display)
                    Display->beginUpdate();
                frozen = true;
            });
            Walk();
            sync([this] { ShowSummary(); });
        } catch (const std::exception& e) {
            ErrorMessageText = Masked(db::errorMessage(e));
            sync([this] { ShowError(); });
        }
    }
    // Runs on every path: a stopped run, an error or a finished walk.
    sync([this, held, frozen] {
        if (frozen && Display)
            Display->endUpdate();
        if (held && Tab)
            ui::releaseDisabled(Tab);
    });
    // The status object is released before the connector that produced it.
    StatusUpdateQuery.reset();
    InvVatStatus.reset();
    EVatService.reset();
}

void TThreadStatus::Walk()
{
    // The columns are resolved once per run.
    const TDM::StatusRunReader reader(Data);
    const int rows = Data.rowCount();
    int errors = 0;
    int position = 0;
    const QString unreadable = QStringLiteral("Ошибка получения статуса");
    for (Data.first(); !Data.eof(); Data.next()) {
        if (stopRequested())
            break;   // the program is closing
        ++position;
        // For example, row 3 of 8 gives 300 / 8 = 37. The 64-bit product keeps large lists from
        // overflowing.
        Progress = int(qint64(position) * 100 / rows);
        sync([this] { ShowProgress(); });

        const StatusRunItem invoice = reader.Current();
        if (invoice.invStatus == 6 || invoice.invStatus == 7)
            continue;   // final statuses are not asked again
        InvName = TDM::FullInvoiceNumber(invoice.senderUNP, invoice.compilingYear, invoice.number);
        InvVatStatus = EVatService->GetStatus(InvName);
        try {
            if (!InvVatStatus)
                throw EStatusReadFault(QStringLiteral("Нет объекта статуса"));
            // A failed check shows the connector's last error and stops the walk. The rows after
            // it are not asked, yet Execute still shows the summary.
            if (InvVatStatus->Verify() != 0) {
                ErrorMessageText = Masked(EVatService->LastError());
                sync([this] { ShowError(); });
                break;
            }
            const QString word = InvVatStatus->status();
            const QString message = InvVatStatus->Message();
            Report(InvName, word, message);
            // An unknown word maps to 0 and is still written.
            const int code = PortalStatusCode(InvVatStatus->status());
            const InvoiceKey key{smallKey(invoice.idSender, Data), smallKey(invoice.compilingYear, Data),
                                 invoice.number};
            // Only writes that report success count toward Received.
            if (StatusUpdateQuery->Write(key, code, QDateTime::currentDateTime()))
                ++Received;
        } catch (const EStatusReadFault&) {
            ++errors;
            // The memo line carries the sender id in the status column.
            Report(InvName, QString::number(invoice.idSender), unreadable);
        }
    }
    Error = errors;
    // Count is every row of the list, including skipped rows and rows never reached.
    Count = rows;
}
