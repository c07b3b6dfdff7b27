// Invoices prepared per second from picked demo documents, and the share of the database
// layer's per-statement cost in it.

#include "Benches.h"
#include "BoxOperator.h"
#include "DemoData.h"
#include "DemoFacts.h"
#include "BoxOperator.h"
#include "InvoicePreparation.h"
#include "MessageBoxes.h"
#include "sqlite/SqliteBackend.h"
#include "uDM.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Opens the file write-only, which replaces any earlier contents. If the open fails nothing is
// written and nothing is reported, so a setup file can be missing without the bench stopping.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace

void runPreparationBench(bool smoke)
{
    // A smoke run generates 30 documents and a full run 1000, each with 10 lines (set below), so
    // the full run picks up to 10000 lines.
    const int documents = smoke ? 30 : 1000;
    QTemporaryDir dir;
    demo::Options o;
    o.today = demo::pinnedToday();
    o.documents = documents;
    o.linesPerDocument = 10;
    demo::createDemoDatabases(dir.filePath("sarvik.db"), dir.filePath("sarvik-buh.db"), o);
    // Both database names are given without a directory. They are written into the temporary
    // directory that the data module is created on below.
    write(dir.filePath("MdbConnect.ini"), "Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db\r\n");
    write(dir.filePath("Vorn.ini"), "[Path]\r\nPath=\r\n");
    write(dir.filePath("blankCode.xml"), "<blankCode><divisionList/></blankCode>\n");
    // Every message box is answered Ok at once, so no dialog can stop the timed preparation. The
    // hook is cleared again at the end.
    ui::setMessageHook([](ui::BoxKind, const QString&, const QString&) { return QMessageBox::Ok; });

    TDM dm(dir.path());
    dm.DataModuleCreate();
    TDM* previous = DM;
    DM = &dm;

    // The document list as the refresh builds it.
    DocumentFilter filter;
    filter.first = QDate(2026, 11, 1);
    filter.second = QDate(2026, 11, 30);
    filter.idPlat = demo::kOwnPayerId;
    BoxOperator boxes(nullptr);
    // A non-null exception_ptr is rethrown, so the bench stops instead of timing a preparation
    // over a list that was never filled.
    if (const std::exception_ptr failed = dm.FillDocumentTable(DocSide::Trade, filter, boxes))
        std::rethrow_exception(failed);
    const int picked = dm.OpenDocumentList(DocSide::Trade).rowCount();

    // Profiling is switched on only around PrepareInvoices, and profile() is read before it is
    // switched off again.
    db::SqliteBackend::setProfiling(true);
    QElapsedTimer t;
    t.start();
    BoxOperator op(nullptr);   // every box goes to the message hook above
    // An empty result counts as zero invoices.
    const int done = PrepareInvoices(dm, DocSide::Trade, op).value_or(0);
    const qint64 ns = t.nsecsElapsed();
    const auto p = db::SqliteBackend::profile();
    db::SqliteBackend::setProfiling(false);

    std::printf("preparation: %d picked documents, %d invoices in %.2f s (%.0f invoices/s); %lld batches, "
                "%lld statements\n",
                picked, done, ns / 1e9, done / (ns / 1e9), qlonglong(p.batches), qlonglong(p.statements));
    // Stepping is stepNs/ns and the layer is (batchNs - stepNs)/ns. Outside is the remainder. With
    // ns = 2e9, batchNs = 1.2e9, stepNs = 0.8e9 and transactionNs = 0.2e9, this gives 40%, 20%,
    // 10% and 30%.
    std::printf("preparation: time in SQLite stepping %.0f%%, in the layer around it (translation cache, "
                "binding, conversion) %.0f%%, in BEGIN/COMMIT of the invoices %.0f%%, outside the database %.0f%%\n",
                100.0 * p.stepNs / ns, 100.0 * (p.batchNs - p.stepNs) / ns, 100.0 * p.transactionNs / ns,
                100.0 * (ns - p.batchNs - p.transactionNs) / ns);
    DM = previous;
    ui::setMessageHook({});
}
