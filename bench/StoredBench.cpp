// The refresh of a document list and invoice preparation beside no stored invoices and beside
// many. Of the stored invoices a share belongs to the listed period's documents: earlier
// invoices of the documents themselves and of their twins of the other side, cancelled ones
// (which leave the document listed) and a few valid ones (which take it off the list). The
// rest were made from documents outside the period. The two databases are measured
// alternately; with the stored invoices the refresh and the preparation should cost about
// what they cost without.

#include "BenchSupport.h"
#include "Benches.h"
#include "ui/MessageBoxes.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <cstdio>

using namespace bench;

namespace {

qint64 scalar(BareDb& db, const QString& sql)
{
    BareStatement st(db, sql);
    return st.step() ? sqlite3_column_int64(st.get(), 0) : 0;
}

// `count` invoices of the own enterprise in the current year, each with its document,
// consignor, consignee and history row, written in one transaction through the schema's
// triggers.
void storeInvoices(const Demo& d, int count)
{
    BareDb db(d.main());
    db.exec("BEGIN");
    const QString monthStart = kFirst.toString(QStringLiteral("yyyy-MM-dd"));
    const QString monthEnd = kFirst.addMonths(1).toString(QStringLiteral("yyyy-MM-dd"));
    db.exec(QStringLiteral(
        "CREATE TEMP TABLE st(n INTEGER PRIMARY KEY, docDate, docNumber, VidDoc, KodSkl, idPredpr, status);"
        "CREATE TEMP TABLE period AS SELECT row_number() OVER (ORDER BY IdDoc) AS k, NumDoc, VidDoc, KodSkl,"
        " idPredpr, DateDoc FROM DocCaption WHERE DateDoc >= '%1' AND DateDoc < '%2' LIMIT %3;"
        // an earlier invoice of the document itself, cancelled (6 or 7)
        "INSERT INTO st(docDate, docNumber, VidDoc, KodSkl, idPredpr, status)"
        " SELECT DateDoc, printf('%07d', NumDoc), VidDoc, KodSkl, idPredpr, 6 + k % 2 FROM period;"
        // one of its twin of the other side, cancelled
        "INSERT INTO st(docDate, docNumber, VidDoc, KodSkl, idPredpr, status)"
        " SELECT DateDoc, printf('%07d', NumDoc), VidDoc + 8, KodSkl, idPredpr, 7 FROM period;"
        // and for every 25th document a valid one of its twin
        "INSERT INTO st(docDate, docNumber, VidDoc, KodSkl, idPredpr, status)"
        " SELECT DateDoc, printf('%07d', NumDoc), VidDoc + 8, KodSkl, idPredpr, 2 FROM period WHERE k % 25 = 0;")
                .arg(monthStart, monthEnd)
                .arg(count / 8));
    const qint64 matching = scalar(db, QStringLiteral("SELECT COUNT(*) FROM st"));
    const int year = QDate::currentDate().year();
    // The rest: documents of January with numbers no demo document has, on the demo's pairs
    // of warehouse and counterparty, in every status.
    db.exec(QStringLiteral(
        "CREATE TEMP TABLE pairs AS SELECT DISTINCT VidDoc, KodSkl, idPredpr FROM DocCaption;"
        "INSERT INTO st(docDate, docNumber, VidDoc, KodSkl, idPredpr, status)"
        " WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < %1)"
        " SELECT '%2-01-15 00:00:00', printf('%07d', 5000000 + i), p.VidDoc, p.KodSkl, p.idPredpr, i % 8"
        " FROM r JOIN pairs p ON p.rowid = 1 + i % (SELECT COUNT(*) FROM pairs);")
                .arg(std::max<qint64>(count - matching, 0))
                .arg(demo::kDemoYear));
    db.exec(QStringLiteral(
        "INSERT INTO invoices(idSender, compilingYear, number, documentType, dateTransaction, idProvider,"
        " providerStatus, specialDealGoods, idRecipient, recipientStatus, totalCostVat, totalExcise, totalVat,"
        " totalCost, completed)"
        " SELECT %1, %2, 900000000 + n, 1, docDate, %1, 1, 0, idPredpr, 1, 12.5, 0, 2.08, 10.42, 1 FROM st;"
        "INSERT INTO documents(idSender, compilingYear, number, code, docDate, docNumber, VidDoc, KodSkl, idPredpr, refund)"
        " SELECT %1, %2, 900000000 + n, 603, docDate, docNumber, VidDoc, KodSkl, idPredpr, 0 FROM st;"
        "INSERT INTO consignors SELECT %1, %2, 900000000 + n, KodSkl FROM st;"
        "INSERT INTO consignees SELECT %1, %2, 900000000 + n, idPredpr FROM st;"
        "UPDATE history SET invStatus = (SELECT status FROM st WHERE n = history.number - 900000000)"
        " WHERE idSender = %1 AND compilingYear = %2 AND number > 900000000;"
        "DROP TABLE st; DROP TABLE period; DROP TABLE pairs;")
                .arg(demo::kOwnEnterpriseId)
                .arg(year));
    db.exec("COMMIT");
    std::printf("stored: %lld invoices of the period's documents and their twins, %lld of other documents\n",
                matching, std::max<qint64>(count - matching, 0));
}

} // namespace

void runStoredBench(bool smoke)
{
    ui::setMessageHook([](ui::BoxKind, const QString&, const QString&) { return QMessageBox::Ok; });
    const int pairs = smoke ? 3 : 5;
    const int stored = smoke ? 1000 : 100000;
    const Demo empty(smoke ? 200 : 12000);
    const Demo full(empty);
    QElapsedTimer t;
    t.start();
    storeInvoices(full, stored);
    std::printf("stored: %d stored invoices written in %.1f s\n", stored, t.nsecsElapsed() / 1e9);

    auto dmEmpty = openDm(empty);
    auto dmFull = openDm(full);
    // The refresh path, steady on each connection (the first refreshes are not timed), the
    // two databases alternated.
    int listedEmpty = layerRefreshPath(*dmEmpty, DocSide::Trade);
    int listedFull = layerRefreshPath(*dmFull, DocSide::Trade);
    std::vector<double> timesEmpty, timesFull;
    for (int i = 0; i < pairs; ++i) {
        timesEmpty.push_back(seconds([&] { listedEmpty = layerRefreshPath(*dmEmpty, DocSide::Trade); }));
        timesFull.push_back(seconds([&] { listedFull = layerRefreshPath(*dmFull, DocSide::Trade); }));
    }
    const double msEmpty = 1000 * spreadOf(timesEmpty).median, msFull = 1000 * spreadOf(timesFull).median;
    std::printf("stored: trade list refreshed in %.0f ms (%d listed) with no stored invoices, in %.0f ms (%d listed)"
                " with %d (medians of %d alternated)\n",
                msEmpty, listedEmpty, msFull, listedFull, stored, pairs);

    // Preparation: the same slices of both lists, alternated.
    const int slice = smoke ? 6 : 200;
    int doneEmpty = 0, doneFull = 0;
    double sEmpty = 0, sFull = 0;
    const int warm = 5; // the first rows of each, not timed: the first preparation's own start-up
    prepareListedRows(*dmEmpty, 0, warm);
    prepareListedRows(*dmFull, 0, warm);
    for (int k = 0; k < pairs; ++k) {
        const int from = warm + k * slice, to = warm + (k + 1) * slice;
        sEmpty += seconds([&] { doneEmpty += prepareListedRows(*dmEmpty, from, to); });
        sFull += seconds([&] { doneFull += prepareListedRows(*dmFull, from, to); });
    }
    if (doneEmpty == 0 || doneFull == 0)
        failRun(QStringLiteral("stored: no invoice prepared"));
    const double rateEmpty = doneEmpty / sEmpty, rateFull = doneFull / sFull;
    std::printf("stored: %d invoices prepared at %.0f/s with no stored invoices, %d at %.0f/s with %d\n", doneEmpty,
                rateEmpty, doneFull, rateFull, stored);

    const QString k = smoke ? QStringLiteral("smoke") : QStringLiteral("10k");
    const QString s = smoke ? QStringLiteral("smoke") : QStringLiteral("100k");
    figure(QStringLiteral("refresh_%1_stored_0_ms").arg(k), msEmpty);
    figure(QStringLiteral("refresh_%1_stored_%2_ms").arg(k, s), msFull);
    figure(QStringLiteral("prep_rate_stored_0"), rateEmpty);
    figure(QStringLiteral("prep_rate_stored_%1").arg(s), rateFull);
    ui::setMessageHook({});
}
