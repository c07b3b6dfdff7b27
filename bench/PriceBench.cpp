// The line price rules and the document totals: lines priced per
// second by the pure rules, and the whole DataQ / DataQBuh load with the totals against the
// same load without calculated fields (the ratio shows what the rules and their line queries
// cost). Pricing a line must allocate nothing: the bench counts the allocations of the
// pricing loop (malloc, calloc and realloc of the whole program, so operator new and Qt's
// containers alike, Alloc.cpp) and fails the run when there is one.

#include "Benches.h"
#include "BoxOperator.h"
#include "DemoData.h"
#include "DemoFacts.h"
#include "PriceRules.h"
#include "Query.h"
#include "ui/MessageBoxes.h"
#include "uDM.h"

#include <QDate>
#include <functional>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct PricedLine {
    prices::LineInput in;
    bool buh;
};

// Demo lines with the header values of their documents, read through the data module's own
// reading code (as the handlers read them).
std::vector<PricedLine> collectLines(TDM& dm, int maxLines)
{
    std::vector<PricedLine> lines;
    for (bool buh : {false, true}) {
        const size_t limit = size_t(buh ? maxLines : maxLines / 2);
        db::Query docs = db::Query::fromSql(dm.MDBConnect, buh ? QStringLiteral("workstation/DataQBuh")
                                                                : QStringLiteral("workstation/DataQ"));
        docs.setParam("First", QDate(2026, 11, 1));
        docs.setParam("Second", QDate(2026, 11, 30));
        docs.setParam("idPlat", demo::kOwnPayerId);
        db::Dataset& d = docs.open();
        for (d.first(); !d.eof() && lines.size() < limit; d.next()) {
            const prices::DocumentHeader h = prices::readDocumentHeader(d);
            const QString component = buh ? QStringLiteral("SpecQBuh") : QStringLiteral("SpecQ");
            db::Query q(dm.MDBConnect, component, db::SqlText::lines(QStringLiteral("workstation/") + component));
            if (buh) {
                TDM::DefineSpecQBuhFields(q);
                q.setParam("Pr_ONds", h.header.prONds);
            } else {
                TDM::DefineSpecQFields(q);
            }
            q.setParam("Pr_SrCen", h.header.prSrCen);
            q.setParam("IdDoc", h.idDoc);
            db::Dataset& l = q.open();
            for (l.first(); !l.eof(); l.next())
                lines.push_back({prices::readLineInput(l, h.header), buh});
        }
    }
    return lines;
}

void pureRulesBench(const std::vector<PricedLine>& lines, bool smoke)
{
    const double seconds = smoke ? 0.1 : 1.0;
    long long priced = 0;
    qint64 checksum = 0;
    QElapsedTimer t;
    const long long allocationsBefore = bench::allocationCount();
    t.start();
    do {
        prices::PriceContext ctx; // one run per pass, as one long document
        for (const PricedLine& l : lines) {
            const prices::LineResult r = l.buh ? prices::priceBuhLine(l.in, ctx) : prices::priceTradeLine(l.in, ctx);
            checksum += r.cost.scaled() + r.price.scaled();
        }
        priced += qint64(lines.size());
    } while (t.nsecsElapsed() < qint64(seconds * 1e9));
    const qint64 ns = t.nsecsElapsed();
    const long long allocations = bench::allocationCount() - allocationsBefore;
    std::printf("price rules: %zu demo lines, %lld priced in %.3f s: %.2f million lines/s (%.0f ns/line),"
                " %lld allocations (checksum %lld)\n",
                lines.size(), priced, ns / 1e9, priced / (ns / 1e3), double(ns) / double(priced), allocations,
                static_cast<long long>(checksum));
    if (allocations != 0) {
        std::printf("FAIL: pricing a line allocated memory\n");
        std::exit(1);
    }
}

// Times a load of the document query; gives its row count and the number of lines of the
// documents it lists (the lines whose prices the totals compute).
double timeOpen(TDM& dm, const std::function<db::Dataset&()>& open, bool buh, int& rows, qint64& lines,
                long long& allocations)
{
    const long long allocationsBefore = bench::allocationCount();
    QElapsedTimer t;
    t.start();
    db::Dataset& d = open();
    const double s = t.nsecsElapsed() / 1e9;
    allocations = bench::allocationCount() - allocationsBefore;
    rows = d.rowCount();
    const db::RawResult counts = dm.MDBConnect.execute(
        QStringLiteral("bench"),
        buh ? QStringLiteral("SELECT IdDoc, COUNT(*) FROM Buh..tbDocTovOt GROUP BY IdDoc")
            : QStringLiteral("SELECT IdDoc, COUNT(*) FROM DocString GROUP BY IdDoc"),
        {});
    QHash<qint64, qint64> perDoc;
    for (const auto& r : counts.rows)
        perDoc.insert(r[0].toLongLong(), r[1].toLongLong());
    lines = 0;
    const int idCol = d.fieldIndex(QStringLiteral("IdDoc"));
    for (int p = 0; p < rows; ++p)
        lines += perDoc.value(d.valueAt(p, idCol).toLongLong());
    return s;
}

void listBench(TDM& dm, bool buh)
{
    const DocSide side = buh ? DocSide::Buh : DocSide::Trade;
    db::Query plain = db::Query::fromSql(dm.MDBConnect, buh ? QStringLiteral("workstation/DataQBuh")
                                                             : QStringLiteral("workstation/DataQ"));
    plain.setParam("First", QDate(2026, 11, 1));
    plain.setParam("Second", QDate(2026, 11, 30));
    plain.setParam("idPlat", demo::kOwnPayerId);
    DocumentFilter filter;
    filter.first = QDate(2026, 11, 1);
    filter.second = QDate(2026, 11, 30);
    filter.idPlat = demo::kOwnPayerId;
    int rowsPlain = 0, rowsTotals = 0;
    qint64 lines = 0;
    long long allocationsPlain = 0, allocationsTotals = 0;
    const double sPlain = timeOpen(dm, [&]() -> db::Dataset& { return plain.open(); }, buh, rowsPlain, lines,
                                   allocationsPlain);
    BoxOperator boxes(nullptr);
    const double sTotals = timeOpen(dm, [&]() -> db::Dataset& { return dm.OpenDocumentSource(side, filter, boxes); },
                                    buh, rowsTotals, lines, allocationsTotals);
    const long long allocations = allocationsTotals - allocationsPlain;
    const double extra = sTotals - sPlain;
    std::printf("%s: %d documents, %lld lines: without calculated fields %.3f s, with totals %.3f s (x%.1f);"
                " the totals take %.1f us per document, %.2f us per line (%.0f lines/s), %.0f allocations"
                " per document (the run of its line statement, SQLite's own included)\n",
                buh ? "DataQBuh" : "DataQ", rowsTotals, static_cast<long long>(lines), sPlain, sTotals,
                sTotals / (sPlain > 0 ? sPlain : 1e-9), extra * 1e6 / (rowsTotals ? rowsTotals : 1),
                extra * 1e6 / double(lines ? lines : 1), double(lines) / (extra > 0 ? extra : 1e-9),
                double(allocations) / (rowsTotals ? rowsTotals : 1));
    plain.close();
    if (rowsPlain != rowsTotals) {
        std::printf("FAIL: %d rows without totals, %d with\n", rowsPlain, rowsTotals);
        std::exit(1);
    }
}

// The data-module side of one line: SpecQCalcFields computing lines of loaded documents
// again (as a re-fetch would), with the header of the current DataQ row. Reading the fields
// and writing cost, price and the flag allocate nothing either; the warning of a
// zero-quantity line builds its text, so those lines are left out.
void handlerBench(TDM& dm, int documents)
{
    db::Dataset& docs = dm.DocumentSource(DocSide::Trade); // left open by listBench
    long long allocations = 0, lines = 0;
    qint64 ns = 0;
    QElapsedTimer t;
    BoxOperator boxes(nullptr);
    int n = 0;
    for (docs.first(); !docs.eof() && n < documents; docs.next(), ++n) {
        bool flag = false;
        db::Dataset& l = dm.OpenAllDocumentLines(DocSide::Trade, qint32(docs.field(QStringLiteral("IdDoc")).asInt()),
                                                 docs.field(QStringLiteral("Pr_SrCen")).asBool(), std::nullopt, boxes,
                                                 flag);
        const int kolFCol = l.fieldIndex(QStringLiteral("KolF"));
        for (int p = 0; p < l.rowCount(); ++p) {
            l.moveTo(p);
            if (l.valueAt(p, kolFCol).value<Money>() == Money())
                continue;
            const long long before = bench::allocationCount();
            t.start();
            dm.SpecQCalcFields(l, flag, boxes);
            ns += t.nsecsElapsed();
            allocations += bench::allocationCount() - before;
            ++lines;
        }
    }
    dm.CloseDocumentLines(DocSide::Trade);
    std::printf("SpecQCalcFields: %lld lines of %d documents computed again: %.2f us per line, %lld allocations\n",
                lines, n, lines ? ns / 1e3 / double(lines) : 0.0, allocations);
    if (allocations != 0) {
        std::printf("FAIL: the line handler allocated memory\n");
        std::exit(1);
    }
}

} // namespace

void runPriceBench(bool smoke)
{
    const int documents = smoke ? 500 : 50000;
    QTemporaryDir dir;
    const QString mainFile = dir.filePath(QStringLiteral("sarvik.db"));
    const QString buhFile = dir.filePath(QStringLiteral("sarvik-buh.db"));
    QElapsedTimer t;
    t.start();
    demo::Options o;
    o.today = demo::pinnedToday();
    o.documents = documents;
    o.linesPerDocument = 10;
    demo::createDemoDatabases(mainFile, buhFile, o);
    std::printf("price bench: demo of %d trade and %d accounting documents x 10 lines, generated in %.2f s\n",
                documents, documents, t.nsecsElapsed() / 1e9);
    {
        QFile ini(dir.filePath(QStringLiteral("MdbConnect.ini")));
        if (!ini.open(QIODevice::WriteOnly)) {
            std::printf("FAIL: cannot write MdbConnect.ini\n");
            std::exit(1);
        }
        ini.write("Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db\r\n");
    }
    // No windows here: the zero-quantity warnings are counted, not shown.
    std::atomic<int> warnings{0};
    ui::setMessageHook([&](ui::BoxKind, const QString&, const QString&) {
        ++warnings;
        return QMessageBox::Ok;
    });
    TDM dm(dir.path());
    dm.DataModuleCreate();

    const std::vector<PricedLine> lines = collectLines(dm, smoke ? 2000 : 20000);
    pureRulesBench(lines, smoke);

    listBench(dm, false);
    handlerBench(dm, smoke ? 100 : 2000);
    listBench(dm, true);
    std::printf("zero-quantity warnings counted: %d\n", warnings.load());
    ui::setMessageHook({});
}
