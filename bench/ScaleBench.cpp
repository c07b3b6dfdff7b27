// The document lists at scale, against the bare work on the SQLite C API (BareLists.h), at 10k
// and 50k documents a side: the document query with its totals, the whole refresh path in
// its steady state (the second and later refreshes on one connection) and the first refresh
// of a session (a fresh connection). Both sides run in one process, alternated, either side
// first by turns; every run's rows must give the same checksum or the run fails. Then the
// peak memory of a refresh, and invoice preparation at the start and at the end of the long
// list: in the calling thread, and through the document tab's button as the operator runs it.

#include "BareLists.h"
#include "Benches.h"
#include "BoxOperator.h"
#include "ui/DataGrid.h"
#include "ui/MessageBoxes.h"
#include "uMain.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QPushButton>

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
    FlatTable rows;
    BoxOperator boxes(nullptr);
    const Alternated a = alternate(
        QStringLiteral("scale %1: %2 with totals").arg(size, QLatin1String(buh ? "DataQBuh" : "DataQ")), pairs,
        {[&] { dm.OpenDocumentSource(side, monthFilter(), boxes); }, [&] { return datasetChecksum(dm.DocumentSource(side)); }},
        {[&] { docs.load(rows); }, [&] { return rows.checksum(fieldTypes(dm.DocumentSource(side))); }});
    ratioFigure(QStringLiteral("refresh_%1_%2_ratio").arg(QLatin1String(buh ? "buh" : "trade"), size), a);
}

void refreshPathAgainstBare(TDM& dm, BareDb& bare, int pairs, const QString& size)
{
    BareRefresh path(bare, DocSide::Trade);
    // The untimed first pair is each connection's first refresh: the timed ones are the
    // steady state.
    const Alternated a = alternate(
        QStringLiteral("scale %1: whole refresh path (trade), steady").arg(size), pairs,
        {[&] { layerRefreshPath(dm, DocSide::Trade); }, [&] { return datasetChecksum(dm.DocumentList(DocSide::Trade)); }},
        {[&] { path.run(); },
         [&] { return path.list().checksum(fieldTypes(dm.DocumentList(DocSide::Trade))); }});
    ratioFigure(QStringLiteral("refresh_path_trade_%1_steady_ratio").arg(size), a);
}

// The first refresh of a session: each run on a connection opened just before (not timed),
// whose statements are all still to be prepared.
void firstRefreshAgainstBare(const Demo& d, int pairs, const QString& size)
{
    std::unique_ptr<TDM> dm;
    std::unique_ptr<BareDb> bare;
    std::unique_ptr<BareRefresh> path;   // before its handle goes
    std::vector<db::FieldType> types;
    const Alternated a = alternate(
        QStringLiteral("scale %1: whole refresh path (trade), first of a session").arg(size), pairs,
        {[&] { layerRefreshPath(*dm, DocSide::Trade); },
         [&] {
             types = fieldTypes(dm->DocumentList(DocSide::Trade));
             return datasetChecksum(dm->DocumentList(DocSide::Trade));
         },
         [&] {
             dm.reset();
             dm = openDm(d);
         }},
        {[&] {
             path = std::make_unique<BareRefresh>(*bare, DocSide::Trade);
             path->run();
         },
         [&] { return path->list().checksum(types); },
         [&] {
             path.reset();
             bare.reset();
             bare = std::make_unique<BareDb>(d.main(), d.buh());
             // Ready as the layer's connection is when its window opens: the schemas read.
             bare->exec("SELECT 1 FROM main.sqlite_master LIMIT 1; SELECT 1 FROM Buh.sqlite_master LIMIT 1");
             for (const char* text : {"DataQ", "SpecQ", "CreateQ", "InsertQ", "SelectDocs"})
                 translated(*bare, QLatin1String(text)); // written out before the session, not timed
         }},
        false);
    ratioFigure(QStringLiteral("refresh_path_trade_%1_first_ratio").arg(size), a);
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
void preparationAlongTheList(TDM& dm, int block, const QString& of)
{
    const int listed = layerRefreshPath(dm, DocSide::Trade);
    // A few rows from the middle first, not timed: the first preparation's own start-up
    // (statements prepared, settings read) counts in neither block.
    prepareListedRows(dm, listed / 2, listed / 2 + 5);
    const double first = prepareRate(dm, 0, block);
    const double last = prepareRate(dm, listed - block, listed);
    figure(QStringLiteral("prep_rate_first_%1").arg(of), first);
    figure(QStringLiteral("prep_rate_last_%1").arg(of), last);
}

// ---------------------------------------------------------------- through the button

qint64 invoiceCount(TDM& dm)
{
    const db::RawResult r = dm.MDBConnect.execute(QStringLiteral("bench"), QStringLiteral("SELECT COUNT(*) FROM invoices"), {});
    return r.rows.empty() ? 0 : r.rows[0][0].toLongLong();
}

// The main window on a copy of the demo, its period the demo month, shown (offscreen).
struct Window {
    Demo demo;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TfrmMain> main;
    TDM* previous = DM;

    explicit Window(const Demo& from) : demo(from), dm(openDm(demo))
    {
        DM = dm.get();
        main = std::make_unique<TfrmMain>(*dm);
        main->FormCreate();
        main->FirstPicker->setDate(kFirst);
        main->SecondPicker->setDate(kSecond);
        main->show();
    }
    ~Window()
    {
        main.reset();
        DM = previous;
    }
    TDocumentTab& tab() { return *main->Tov; }

    // "Обновить", served until the list worker gives the button back; the rows listed.
    int refresh()
    {
        tab().RefreshBtn->click();
        QElapsedTimer guard;
        guard.start();
        while (!tab().RefreshBtn->isEnabled()) {
            if (guard.elapsed() > 600000)
                failRun(QStringLiteral("the refresh through the button did not end"));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        if (!dm->DocumentListOpen(DocSide::Trade))
            failRun(QStringLiteral("the refresh through the button left no list"));
        return dm->DocumentList(DocSide::Trade).rowCount();
    }

    // Rows [from, to) picked as the operator's clicks pick them, then "Подготовить ЭСЧФ";
    // the invoices made and the run's timing.
    std::pair<qint64, Timing> prepare(int from, int to)
    {
        db::Dataset& list = dm->DocumentList(DocSide::Trade);
        const int pick = list.fieldIndex(QStringLiteral("pick"));
        for (int p = 0; p < list.rowCount(); ++p)
            list.setValueAt(p, pick, p >= from && p < to);
        tab().Grid->reload();
        const qint64 before = invoiceCount(*dm);
        const Timing t = timed([&] { tab().PrepareBtn->click(); });
        return {invoiceCount(*dm) - before, t};
    }
};

// The first and the last `block` rows of the long list prepared through the button, each on
// a fresh copy of the demo refreshed through its own button (not timed): invoices per
// second of CPU time (and of wall-clock time), medians of `runs` with their spread.
void preparationThroughTheButton(const Demo& d, int block, int runs, const QString& of)
{
    std::vector<double> firstCpu, firstWall, lastCpu, lastWall;
    for (int run = 0; run < runs; ++run) {
        Window w(d);
        int listed = w.refresh();
        // The first preparation's own start-up, as in the thread's figure: a few rows from the
        // middle, not timed.
        w.prepare(listed / 2, listed / 2 + 5);
        listed = w.refresh();
        const auto [first, tFirst] = w.prepare(0, block);
        listed = w.refresh();
        const auto [last, tLast] = w.prepare(listed - block, listed);
        if (first == 0 || last == 0)
            failRun(QStringLiteral("no invoice prepared through the button"));
        firstCpu.push_back(first / tFirst.cpu);
        firstWall.push_back(first / tFirst.wall);
        lastCpu.push_back(last / tLast.cpu);
        lastWall.push_back(last / tLast.wall);
        std::printf("scale: through the button, rows 1-%d: %lld invoices at %.0f/s CPU, %.0f/s wall; rows %d-%d:"
                    " %lld invoices at %.0f/s CPU, %.0f/s wall\n",
                    block, qlonglong(first), firstCpu.back(), firstWall.back(), listed - block + 1, listed,
                    qlonglong(last), lastCpu.back(), lastWall.back());
    }
    spreadFigure(QStringLiteral("prep_rate_button_first_%1").arg(of), spreadOf(firstCpu));
    spreadFigure(QStringLiteral("prep_rate_button_first_%1_wall").arg(of), spreadOf(firstWall));
    spreadFigure(QStringLiteral("prep_rate_button_last_%1").arg(of), spreadOf(lastCpu));
    spreadFigure(QStringLiteral("prep_rate_button_last_%1_wall").arg(of), spreadOf(lastWall));
}

void listsAgainstBare(const Demo& d, int pairs, const QString& size)
{
    {
        auto dm = openDm(d);
        BareDb bare(d.main(), d.buh());
        documentsAgainstBare(*dm, bare, DocSide::Trade, pairs, size);
        documentsAgainstBare(*dm, bare, DocSide::Buh, pairs, size);
        refreshPathAgainstBare(*dm, bare, pairs, size);
    }
    firstRefreshAgainstBare(d, pairs, size);
}

} // namespace

void runScaleBench(bool smoke)
{
    const int pairs = smoke ? 3 : 5;
    // No windows here: the zero-quantity warnings and the end of a preparation are answered
    // at once.
    ui::setMessageHook([](ui::BoxKind, const QString&, const QString&) { return QMessageBox::Ok; });
    if (!smoke) {
        QElapsedTimer gen;
        gen.start();
        const Demo d(10000);
        std::printf("scale: demo of %d documents a side generated in %.1f s\n", 10000, gen.nsecsElapsed() / 1e9);
        listsAgainstBare(d, pairs, QStringLiteral("10k"));
    }
    QElapsedTimer gen;
    gen.start();
    const int documents = smoke ? 300 : 50000;
    const Demo d(documents);
    std::printf("scale: demo of %d documents a side generated in %.1f s\n", documents, gen.nsecsElapsed() / 1e9);
    const QString size = smoke ? QStringLiteral("smoke") : QStringLiteral("50k");

    const double kib = refreshPeakKib(d);
    listsAgainstBare(d, pairs, size);
    figure(QStringLiteral("refresh_%1_peak_kib_per_doc").arg(size), kib);
    // Preparation writes invoices: it comes last, the button's on copies of the demo.
    const int block = smoke ? 20 : 800;
    const QString of = smoke ? QStringLiteral("smoke") : QStringLiteral("800_of_42k");
    preparationThroughTheButton(d, block, smoke ? 1 : 3, of);
    auto dm = openDm(d);
    preparationAlongTheList(*dm, block, of);
    ui::setMessageHook({});
}
