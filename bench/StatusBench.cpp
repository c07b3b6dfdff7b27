// Portal statuses: writing a status request file, importing a status answer file in one
// transaction, and the status worker's own cost per row with an instant connector.

#include "Benches.h"
#include "DemoData.h"
#include "MessageBoxes.h"
#include "PortalConnector.h"
#include "StatusFiles.h"
#include "Query.h"
#include "uDM.h"
#include "uThreadStatus.h"
#include "ui/WorkerThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Opens the file write-only, which replaces any earlier contents. If the open fails nothing is
// written and nothing is reported.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Every check passes (Verify returns 0) and the status is always "COMPLETED", so the run never
// waits on a portal.
class InstantStatus : public IInvVatStatus {
public:
    int Verify() override { return 0; }
    QString Message() override { return QStringLiteral("ok"); }
    QString status() override { return QStringLiteral("COMPLETED"); }
};

// Answers at once, always the same status object.
class InstantConnector : public IEVatService {
public:
    // Each call succeeds at once with 0 and does no network work. GetStatus ignores its argument.
    int Login(const QString&, int) override { return 0; }
    void SetProxy(const QString&, const QString&, const QString&, const QString&, const QString&) override {}
    int Connect(const QString&) override { return 0; }
    std::shared_ptr<IInvVatStatus> GetStatus(const QString&) override { return status_; }
    QString LastError() override { return {}; }

private:
    // One status object is made per connector and shared with every GetStatus caller.
    std::shared_ptr<IInvVatStatus> status_ = std::make_shared<InstantStatus>();
};

// Own invoices 1000000001.. dated in November 2026; their history rows come with them.
void seedInvoices(TDM& dm, int count)
{
    // Only the number and the day are bound. Sender 1, year 2026, recipient 102 and zero totals
    // are the same on every row, which is why the list query further down can select by sender 1
    // and a number bound alone.
    db::Query q(dm.MDBConnect, QStringLiteral("bench"),
                {QStringLiteral("INSERT INTO invoices(idSender, compilingYear, number, documentType, dateTransaction,"
                                " idProvider, providerStatus, specialDealGoods, idRecipient, recipientStatus,"
                                " totalCostVat, totalExcise, totalVat, totalCost, completed)"
                                " VALUES (1, 2026, :number, 1, :day, 1, 1, 0, 102, 1, 0, 0, 0, 0, 1)")});
    db::Connection::Transaction t(dm.MDBConnect);
    for (int i = 1; i <= count; ++i) {
        q.setParam(QStringLiteral("number"), qint64(1000000000) + i);
        // The day is 1 + i % 30, so it runs through days 2..30 and then 1. For example, i = 29
        // gives the 30th and i = 30 gives the 1st. Numbers run from 1000000001 to 1000000000 +
        // count.
        q.setParam(QStringLiteral("day"), QDate(2026, 11, 1 + i % 30));
        q.exec();
    }
    t.commit();
}

// Returns 0 when no time was measured, which avoids a division by zero. For example, n = 2000 and
// ns = 5e8 gives 4000 per second.
double perSecond(qint64 n, qint64 ns) { return ns > 0 ? n / (ns / 1e9) : 0; }

} // namespace

void runStatusBench(bool smoke)
{
    const int invoices = smoke ? 2000 : 100000;
    // Only the first `walked` invoices go through the status worker and the update loop. The
    // request and the import cover all `invoices`.
    const int walked = smoke ? 500 : 10000;
    QTemporaryDir dir;
    demo::Options o;
    o.today = demo::pinnedToday();
    // No demo documents are generated. The only invoices are the ones seedInvoices inserts.
    o.documents = 0;
    demo::createDemoDatabases(dir.filePath("sarvik.db"), dir.filePath("sarvik-buh.db"), o);
    write(dir.filePath("MdbConnect.ini"), "Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db\r\n");
    write(dir.filePath("Vorn.ini"), "[Path]\r\nPath=\r\n");
    ui::setMessageHook([](ui::BoxKind, const QString&, const QString&) { return QMessageBox::Ok; });

    TDM dm(dir.path());
    dm.DataModuleCreate();
    TDM* previous = DM;
    DM = &dm;
    seedInvoices(dm, invoices);

    // Request file.
    QElapsedTimer t;
    t.start();
    // The request time covers both building and saving the file. A request with no value is saved
    // as an empty file and counts as 0 bytes.
    const std::optional<QByteArray> request = BuildStatusRequest(dm, QDate(2026, 11, 1), QDate(2026, 11, 30), true);
    const QString requestPath = dir.filePath("request.xml");
    SaveStatusFile(requestPath, request.value_or(QByteArray()));
    const qint64 requestNs = t.nsecsElapsed();
    std::printf("status request: %d invoices written in %.2f s (%.0f invoices/s), %lld bytes\n", invoices,
                requestNs / 1e9, perSecond(invoices, requestNs), qlonglong(request ? request->size() : 0));

    // Answer file: the request with every status filled.
    QByteArray answer = request.value_or(QByteArray());
    // Every empty status pair becomes status 3 with a fixed date. If the request writes these
    // attributes any other way, they stay empty in the answer.
    answer.replace("invstatus=\"\" statusdate=\"\"", "invstatus=\"3\" statusdate=\"17.11.2026 12:00\"");
    const QString answerPath = dir.filePath("answer.xml");
    write(answerPath, answer);
    t.restart();
    const StatusAnswer read = ReadStatusAnswer(answerPath);
    const qint64 readNs = t.nsecsElapsed();
    const StatusImportResult imported = ImportStatusAnswer(dm, read);
    // The timer is not restarted between the read and the import, so importNs covers both. The
    // printed percentage is the reading's share of that total.
    const qint64 importNs = t.nsecsElapsed();
    std::printf("status answer: %lld of %d invoices stored in %.2f s (%.0f invoices/s, target 20000); "
                "reading and checking the file %.0f%%\n",
                qlonglong(imported.stored), invoices, importNs / 1e9, perSecond(imported.stored, importNs),
                importNs > 0 ? 100.0 * readNs / importNs : 0.0);

    // Status run over the first rows with an instant connector, no widgets: what remains
    // is the worker's own cost, its history update and its two waits on the main thread.
    RegisterConnectorMaker(kConnectorProgId.toString(), [] { return std::make_unique<InstantConnector>(); });
    // The left joins keep invoices that have no sender row or no history row, and ISNULL gives
    // those a status of 0.
    db::Query list(dm.MDBConnect, QStringLiteral("bench"),
                   {QStringLiteral("SELECT inv.idSender, p.UNN AS senderUNP, inv.compilingYear, inv.number,"
                                   " ISNULL(h.invStatus, 0) AS invStatus"),
                    QStringLiteral("FROM invoices inv LEFT JOIN tbPredpr p ON p.idPredpr = inv.idSender"
                                   " LEFT JOIN history h ON h.idSender = inv.idSender"
                                   " AND h.compilingYear = inv.compilingYear AND h.number = inv.number"),
                    QStringLiteral("WHERE inv.idSender = 1 AND inv.number <= :last")});
    // The bound 1000000000 + walked selects exactly the first `walked` seeded numbers.
    list.setParam(QStringLiteral("last"), qint64(1000000000) + walked);
    db::Dataset& rows = list.open();
    t.restart();
    TThreadStatus::Start(dm, rows, nullptr, nullptr, nullptr, nullptr, TConfig{});
    // Events are processed in slices of at most 5 ms until no worker is running. The worker waits
    // on the main thread, so without this loop it would not finish.
    while (ui::WorkerThread::runningCount() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 runNs = t.nsecsElapsed();
    // Events posted as the worker ended are delivered here, after the time has been taken.
    QCoreApplication::processEvents();

    // The same updates without the worker, for comparison.
    std::unique_ptr<TDM::StatusUpdateCommand> update = dm.CreateStatusUpdateCommand();
    const QDateTime now = QDateTime::currentDateTime();
    t.restart();
    for (int i = 1; i <= walked; ++i)
        update->Write(InvoiceKey{1, 2026, qint64(1000000000) + i}, 3, now);
    const qint64 updateNs = t.nsecsElapsed();
    // The command is released before its rate is printed and before the list is closed.
    update.reset();
    std::printf("status run: %d rows in %.2f s (%.0f rows/s; the history updates alone %.0f rows/s)\n",
                rows.rowCount(), runNs / 1e9, perSecond(rows.rowCount(), runNs), perSecond(walked, updateNs));

    // Registering an empty maker drops InstantConnector for this program id.
    RegisterConnectorMaker(kConnectorProgId.toString(), {});
    list.close();
    // Restores the data module that was global before the run.
    DM = previous;
    ui::setMessageHook({});
}
