// The document lists at scale, against the bare work on the SQLite C API (BareLists.h): the
// document query with its totals, and the whole refresh path in its steady state (the second
// and later refreshes on one connection). Both sides run in one process, alternated; each
// run's listed rows must give the same checksum or the run fails. Then the peak memory of a
// refresh, and invoice preparation at the start and at the end of the long list.

#include "BareLists.h"
#include "Benches.h"
#include "ui/MessageBoxes.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace bench;

namespace {

// The live heap's peak over a first refresh on a fresh data module, per listed document.
double refreshPeakKib(const Demo& d)
{
    auto dm = openDm(d);
    bench::trackLive(true);
    const long long before = bench::liveBytes();
    bench::resetPeak();
    const int listed = layerRefreshPath(*dm, DocSide::Trade);
    const double kib = double(bench::peakBytes() - before) / 1024.0 / std::max(listed, 1);
    bench::trackLive(false);
    std::printf("scale: refresh peak memory %.2f KiB per listed document (%d listed)\n", kib, listed);
    return kib;
}

void documentsAgainstBare(TDM& dm, BareDb& bare, DocSide side, int pairs, const QString& size)
{
    const bool buh = side == DocSide::Buh;
    BareDocuments docs(bare, side);
    FlatTable rows(0);
    const Alternated a = alternate(
        QStringLiteral("scale: %1 with totals").arg(QLatin1String(buh ? "DataQBuh" : "DataQ")), pairs,
        {[&] { dm.OpenDocumentSource(side, monthFilter()); }, [&] { return documentChecksum(dm.DocumentSource(side)); }},
        {[&] { rows = docs.load(); }, [&] { return docs.checksum(rows); }});
    ratioFigure(QStringLiteral("refresh_%1_%2_ratio").arg(QLatin1String(buh ? "buh" : "trade"), size), a.ratio);
}

void refreshPathAgainstBare(TDM& dm, BareDb& bare, int pairs, const QString& size)
{
    BareRefresh path(bare, DocSide::Trade);
    // The untimed first pair is each connection's first refresh: the timed ones are the
    // steady state.
    const Alternated a = alternate(
        QStringLiteral("scale: whole refresh path (trade), steady"), pairs,
        {[&] { layerRefreshPath(dm, DocSide::Trade); }, [&] { return documentChecksum(dm.DocumentList(DocSide::Trade)); }},
        {[&] { path.run(); }, [&] { return path.checksum(); }});
    ratioFigure(QStringLiteral("refresh_path_trade_%1_steady_ratio").arg(size), a.ratio);
}

// Prepares the listed rows [from, to) of the trade list alone; invoices per second.
double prepareRate(TDM& dm, int from, int to)
{
    int done = 0;
    const double s = seconds([&] { done = prepareListedRows(dm, from, to); });
    std::printf("scale: rows %d-%d of the list prepared: %d invoices at %.0f/s\n", from + 1, to, done, done / s);
    if (done == 0)
        failRun(QStringLiteral("no invoice prepared from rows %1-%2").arg(from + 1).arg(to));
    return done / s;
}

// The first and the last `block` rows of the long list, each prepared alone: the source
// document of a row near the end must be found as fast as one near the start.
void preparationAlongTheList(TDM& dm, int block, bool smoke)
{
    const int listed = layerRefreshPath(dm, DocSide::Trade);
    // A few rows from the middle first, not timed: the first preparation's own start-up
    // (statements prepared, settings read) counts in neither block.
    prepareListedRows(dm, listed / 2, listed / 2 + 5);
    const double first = prepareRate(dm, 0, block);
    const double last = prepareRate(dm, listed - block, listed);
    const QString of = smoke ? QStringLiteral("smoke") : QStringLiteral("800_of_42k");
    figure(QStringLiteral("prep_rate_first_%1").arg(of), first);
    figure(QStringLiteral("prep_rate_last_%1").arg(of), last);
}

} // namespace

void runScaleBench(bool smoke)
{
    const int pairs = smoke ? 3 : 5;
    // No windows here: the zero-quantity warnings and the end of a preparation are answered
    // at once.
    ui::setMessageHook([](ui::BoxKind, const QString&, const QString&) { return QMessageBox::Ok; });
    QElapsedTimer gen;
    gen.start();
    const int documents = smoke ? 300 : 50000;
    const Demo d(documents);
    std::printf("scale: demo of %d documents a side generated in %.1f s\n", documents, gen.nsecsElapsed() / 1e9);
    const QString size = smoke ? QStringLiteral("smoke") : QStringLiteral("50k");

    const double kib = refreshPeakKib(d);
    {
        auto dm = openDm(d);
        BareDb bare(d.main(), d.buh());
        documentsAgainstBare(*dm, bare, DocSide::Trade, pairs, size);
        documentsAgainstBare(*dm, bare, DocSide::Buh, pairs, size);
        refreshPathAgainstBare(*dm, bare, pairs, size);
    }
    figure(QStringLiteral("refresh_%1_peak_kib_per_doc").arg(size), kib);
    // Preparation writes invoices: it comes last on this demo.
    auto dm = openDm(d);
    preparationAlongTheList(*dm, smoke ? 20 : 800, smoke);
    ui::setMessageHook({});
}
