// The document lists and invoice preparation at scale.
//
// The bare work: the same translated SQL run through the SQLite C API on its own handle, one
// line query per document, the same price rules, rows kept as plain cells; none of our
// layer (no Query, Dataset, QVariant or data module). The layer's figures are ratios to it,
// measured in the same run; both sides give the same totals (a checksum) or the run fails.
// Stored invoices are written with SQL in one transaction, through the schema's triggers.

#include "Benches.h"
#include "DemoData.h"
#include "DemoFacts.h"
#include "InvoicePreparation.h"
#include "PriceRules.h"
#include "Query.h"
#include "sqlite/SqliteExtensions.h"
#include "tsql/Translator.h"
#include "ui/MessageBoxes.h"
#include "uDM.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void failRun(const QString& what)
{
    std::printf("FAIL: %s\n", what.toUtf8().constData());
    std::fflush(stdout);
    std::exit(1);
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        failRun(QStringLiteral("cannot write ") + path);
}

// A demo in a folder of its own, with the files the programs read beside it.
struct Demo {
    QTemporaryDir dir;
    QString main() const { return dir.filePath(QStringLiteral("sarvik.db")); }
    QString buh() const { return dir.filePath(QStringLiteral("sarvik-buh.db")); }

    explicit Demo(int documents)
    {
        demo::Options o;
        o.today = demo::pinnedToday();
        o.documents = documents;
        o.linesPerDocument = 10;
        demo::createDemoDatabases(main(), buh(), o);
        writeSettings();
    }
    Demo(const Demo& from)
    {
        if (!QFile::copy(from.main(), main()) || !QFile::copy(from.buh(), buh()))
            failRun(QStringLiteral("cannot copy the demo"));
        writeSettings();
    }
    void writeSettings()
    {
        write(dir.filePath(QStringLiteral("MdbConnect.ini")), "Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db\r\n");
        write(dir.filePath(QStringLiteral("Vorn.ini")), "[Path]\r\nPath=\r\n");
        write(dir.filePath(QStringLiteral("blankCode.xml")), "<blankCode><divisionList/></blankCode>\n");
    }
};

const QDate kFirst(demo::kDemoYear, demo::kDemoMonth, 1);
const QDate kSecond(demo::kDemoYear, demo::kDemoMonth, demo::kDemoDays);

// ---------------------------------------------------------------- the bare work

struct Cell {
    int type = SQLITE_NULL;
    qint64 i = 0;
    double d = 0;
    std::string s;
};
using BareRow = std::vector<Cell>;

void readRow(sqlite3_stmt* st, int columns, BareRow& row)
{
    row.resize(size_t(columns));
    for (int c = 0; c < columns; ++c) {
        Cell& cell = row[size_t(c)];
        cell.type = sqlite3_column_type(st, c);
        cell.s.clear(); // rows are reused: no text of an earlier row may stay
        switch (cell.type) {
        case SQLITE_INTEGER: cell.i = sqlite3_column_int64(st, c); break;
        case SQLITE_FLOAT: cell.d = sqlite3_column_double(st, c); break;
        case SQLITE_TEXT:
            cell.s.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), size_t(sqlite3_column_bytes(st, c)));
            break;
        default: break;
        }
    }
}

Money moneyOf(const Cell& c)
{
    switch (c.type) {
    case SQLITE_INTEGER: return Money::fromUnits(c.i);
    case SQLITE_FLOAT: return Money::fromDouble(c.d).value_or(Money());
    case SQLITE_TEXT: return Money::parseRounded(QString::fromStdString(c.s)).value_or(Money());
    default: return Money();
    }
}

qint64 intOf(const Cell& c)
{
    return c.type == SQLITE_INTEGER ? c.i : c.type == SQLITE_FLOAT ? qint64(c.d) : 0;
}

bool boolOf(const Cell& c) { return intOf(c) != 0 || (c.type == SQLITE_FLOAT && c.d != 0); }

// One translated statement of a T-SQL text: its last SQL statement, with the T-SQL
// variables that the text sets from parameters bound from those parameters.
class BareStatement {
public:
    BareStatement(sqlite3* h, const QString& component, const QStringList& lines = {})
    {
        const QString text = (lines.isEmpty() ? db::SqlText::lines(QStringLiteral("workstation/") + component) : lines)
                                 .join(u'\n');
        const tsql::Program program = tsql::translateUncached(text);
        QString sql;
        for (const tsql::Node& n : program.nodes) {
            if (n.kind == tsql::Node::Kind::Sql)
                sql = n.sql;
            else if (n.kind == tsql::Node::Kind::SetVar && !n.param.isEmpty())
                varParam_.emplace_back(n.var.toLower().toStdString(), n.param.toLower().toStdString());
        }
        const QByteArray u = sql.toUtf8();
        if (sqlite3_prepare_v2(h, u.constData(), int(u.size()), &st_, nullptr) != SQLITE_OK)
            failRun(QStringLiteral("bare %1: %2").arg(component, QString::fromUtf8(sqlite3_errmsg(h))));
        columns_ = sqlite3_column_count(st_);
    }
    ~BareStatement() { sqlite3_finalize(st_); }
    BareStatement(const BareStatement&) = delete;
    BareStatement& operator=(const BareStatement&) = delete;

    sqlite3_stmt* get() const { return st_; }
    int columns() const { return columns_; }
    int column(const char* name) const
    {
        for (int c = 0; c < columns_; ++c)
            if (QString::fromUtf8(sqlite3_column_name(st_, c)).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    }
    // The statement's indexes that a parameter of the T-SQL text reaches (":name" or a
    // variable set from it).
    std::vector<int> indexesOf(const char* param) const
    {
        const std::string p = QString::fromLatin1(param).toLower().toStdString();
        std::vector<int> out;
        for (int i = 1; i <= sqlite3_bind_parameter_count(st_); ++i) {
            const std::string n = sqlite3_bind_parameter_name(st_, i);
            if (n == ":" + p)
                out.push_back(i);
            for (const auto& [var, from] : varParam_)
                if (from == p && n == var)
                    out.push_back(i);
        }
        return out;
    }
    void bindInt(const std::vector<int>& at, qint64 v)
    {
        for (int i : at)
            sqlite3_bind_int64(st_, i, v);
    }
    void bindText(const std::vector<int>& at, const char* v)
    {
        for (int i : at)
            sqlite3_bind_text(st_, i, v, -1, SQLITE_TRANSIENT);
    }

private:
    sqlite3_stmt* st_ = nullptr;
    int columns_ = 0;
    std::vector<std::pair<std::string, std::string>> varParam_;
};

struct Bare {
    sqlite3* h = nullptr;
    explicit Bare(const Demo& d)
    {
        const QByteArray path = d.main().toUtf8();
        if (sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            failRun(QStringLiteral("bare open"));
        db::sqlite::registerTsqlExtensions(h);
        exec(("ATTACH DATABASE '" + d.buh().toStdString() + "' AS Buh").c_str());
    }
    ~Bare()
    {
        db::sqlite::finalizeStatements(h);
        sqlite3_close_v2(h);
    }
    void exec(const char* sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(h, sql, nullptr, nullptr, &err) != SQLITE_OK)
            failRun(QStringLiteral("bare: %1").arg(QString::fromUtf8(err ? err : "?")));
    }
};

struct BareList {
    std::vector<BareRow> rows;   // the document query's columns, then the four totals
    qint64 checksum = 0;
};

qint64 totalsChecksum(qint64 idDoc, const prices::DocumentTotals& t)
{
    return (idDoc % 97 + 1)
        * (t.totalCost.scaled() + 3 * t.totalVat.scaled() + 7 * t.totalExcise.scaled() + 11 * t.totalCostVat.scaled());
}

// The document query of a side with the totals of each document, as the list's refresh
// computes them.
BareList bareDocuments(Bare& b, bool buh)
{
    BareStatement docs(b.h, buh ? QStringLiteral("DataQBuh") : QStringLiteral("DataQ"));
    BareStatement lines(b.h, buh ? QStringLiteral("SpecQBuh") : QStringLiteral("SpecQ"));
    const QByteArray first = kFirst.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
    const QByteArray second = kSecond.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
    docs.bindText(docs.indexesOf("First"), first.constData());
    docs.bindText(docs.indexesOf("Second"), second.constData());
    docs.bindInt(docs.indexesOf("idPlat"), demo::kOwnPayerId);
    const int vidDoc = docs.column("VidDoc"), schCen = docs.column("Pr_SchCenPriobr"), oNds = docs.column("Pr_ONds"),
              srCen = docs.column("Pr_SrCen"), skidOv = docs.column("Pr_SkidOv"), socRound = docs.column("socRound"),
              idDoc = docs.column("IdDoc");
    const std::vector<int> lineDoc = lines.indexesOf("IdDoc"), lineSrCen = lines.indexesOf("Pr_SrCen"),
                           lineONds = lines.indexesOf("Pr_ONds");
    struct { int idPrizLog, kodGr, prLogBKS, idColor, priznSyria, prRazl, cenPriobr, cenO, cenRoz, kolF, nds, sumNDS,
             sumNDS2, nacRozn, nalTr, nacObpit, nacOpt, nacPosr, skidPokup, skidOv, kolOv, usl, nalProd, kolPor,
             sumExcise; } c{};
    c.idPrizLog = lines.column("idPrizLog"); c.kodGr = lines.column("KodGr"); c.prLogBKS = lines.column("PrLogBKS");
    c.idColor = lines.column("idColor"); c.priznSyria = lines.column("PriznSyria"); c.prRazl = lines.column("PrRazl");
    c.cenPriobr = lines.column("CenPriobr"); c.cenO = lines.column("CenO"); c.cenRoz = lines.column("CenRoz");
    c.kolF = lines.column("KolF"); c.nds = lines.column("NDS"); c.sumNDS = lines.column("SumNDS");
    c.sumNDS2 = lines.column("SumNDS2"); c.nacRozn = lines.column("NacRozn"); c.nalTr = lines.column("NalTr");
    c.nacObpit = lines.column("NacObpit"); c.nacOpt = lines.column("NacOpt"); c.nacPosr = lines.column("NacPosr");
    c.skidPokup = lines.column("SkidPokup"); c.skidOv = lines.column("SkidOv"); c.kolOv = lines.column("KolOv");
    c.usl = lines.column("usl"); c.nalProd = lines.column("NalProd"); c.kolPor = lines.column("KolPor");
    c.sumExcise = lines.column("SumExcise");

    BareList out;
    BareRow line;
    const Cell none;
    auto at = [&](const BareRow& r, int col) -> const Cell& { return col < 0 ? none : r[size_t(col)]; };
    for (;;) {
        const int rc = sqlite3_step(docs.get());
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            failRun(QStringLiteral("bare documents: %1").arg(QString::fromUtf8(sqlite3_errmsg(b.h))));
        BareRow& row = out.rows.emplace_back();
        row.reserve(size_t(docs.columns() + 4));
        readRow(docs.get(), docs.columns(), row);
        prices::LineInput header;
        header.vidDoc = int(intOf(at(row, vidDoc)));
        header.prSchCenPriobr = boolOf(at(row, schCen));
        header.prONds = boolOf(at(row, oNds));
        header.prSrCen = boolOf(at(row, srCen));
        header.prSkidOv = boolOf(at(row, skidOv));
        header.socRound = boolOf(at(row, socRound));
        const qint64 id = intOf(at(row, idDoc));
        lines.bindInt(lineDoc, id);
        lines.bindInt(lineSrCen, header.prSrCen ? 1 : 0);
        lines.bindInt(lineONds, header.prONds ? 1 : 0);
        prices::PriceContext run;
        prices::DocumentTotals t;
        while (sqlite3_step(lines.get()) == SQLITE_ROW) {
            readRow(lines.get(), lines.columns(), line);
            prices::LineInput in = header;
            in.idPrizLog = int(intOf(at(line, c.idPrizLog)));
            in.kodGr = int(intOf(at(line, c.kodGr)));
            in.prLogBKS = int(intOf(at(line, c.prLogBKS)));
            in.idColor = int(intOf(at(line, c.idColor)));
            const Cell& syria = at(line, c.priznSyria); // any value but Null and "" (a number is text too)
            in.priznSyria = syria.type != SQLITE_NULL && !(syria.type == SQLITE_TEXT && syria.s.empty());
            in.perPortion = at(line, c.prRazl).type == SQLITE_TEXT && at(line, c.prRazl).s == "*";
            in.cenPriobr = moneyOf(at(line, c.cenPriobr));
            in.cenO = moneyOf(at(line, c.cenO));
            in.cenRoz = moneyOf(at(line, c.cenRoz));
            in.kolF = moneyOf(at(line, c.kolF));
            in.nds = moneyOf(at(line, c.nds));
            in.sumNDS = moneyOf(at(line, c.sumNDS));
            in.sumNDS2 = moneyOf(at(line, c.sumNDS2));
            in.nacRozn = moneyOf(at(line, c.nacRozn));
            in.nalTr = moneyOf(at(line, c.nalTr));
            in.nacObpit = moneyOf(at(line, c.nacObpit));
            in.nacOpt = moneyOf(at(line, c.nacOpt));
            in.nacPosr = moneyOf(at(line, c.nacPosr));
            in.skidPokup = moneyOf(at(line, c.skidPokup));
            in.skidOv = moneyOf(at(line, c.skidOv));
            in.kolOv = moneyOf(at(line, c.kolOv));
            in.usl = moneyOf(at(line, c.usl));
            in.nalProd = moneyOf(at(line, c.nalProd));
            in.kolPor = moneyOf(at(line, c.kolPor));
            const prices::LineResult r = buh ? prices::priceBuhLine(in, run) : prices::priceTradeLine(in, run);
            t.addLine(r.costSet ? r.cost : Money(), in.sumNDS, moneyOf(at(line, c.sumExcise)));
        }
        sqlite3_reset(lines.get());
        t.finish(run);
        for (Money m : {t.totalCost, t.totalVat, t.totalExcise, t.totalCostVat}) {
            Cell& cell = row.emplace_back();
            cell.type = SQLITE_FLOAT;
            cell.d = m.toDouble();
        }
        out.checksum += totalsChecksum(id, t);
    }
    return out;
}

// The whole refresh path of the trade side: the temporary table made again, the documents
// with their totals, each copied with one insert, and the list read back.
BareList bareRefreshPath(Bare& b)
{
    const tsql::Program create = tsql::translateUncached(db::SqlText::lines(QStringLiteral("workstation/CreateQ")).join(u'\n'));
    b.exec("DROP TABLE IF EXISTS temp.\"#invoices\"");
    const std::function<void(const std::vector<tsql::Node>&)> run = [&](const std::vector<tsql::Node>& nodes) {
        for (const tsql::Node& n : nodes)
            if (n.kind == tsql::Node::Kind::Sql)
                b.exec(n.sql.toUtf8().constData());
            else if (n.kind == tsql::Node::Kind::Block)
                run(n.body);
    };
    run(create.nodes); // the IF's DROP stays out: done above
    const int totalsColumns = 4;
    BareList docs = bareDocuments(b, false);
    {
        BareStatement source(b.h, QStringLiteral("DataQ"));
        BareStatement insert(b.h, QStringLiteral("InsertQ"));
        // Each parameter of the insert takes the document query's column of its name.
        std::vector<int> from(size_t(sqlite3_bind_parameter_count(insert.get())) + 1, -2);
        for (int i = 1; i < int(from.size()); ++i) {
            const QString name = QString::fromUtf8(sqlite3_bind_parameter_name(insert.get(), i)).mid(1);
            if (name == QLatin1String("pick"))
                continue; // -2: every copied row is picked
            from[size_t(i)] = source.column(name.toUtf8().constData());
            static const char* totals[] = {"totalcost", "totalvat", "totalexcise", "totalcostvat"};
            for (int k = 0; k < totalsColumns; ++k)
                if (name == QLatin1String(totals[k]))
                    from[size_t(i)] = source.columns() + k;
        }
        b.exec("BEGIN");
        for (const BareRow& row : docs.rows) {
            for (int i = 1; i < int(from.size()); ++i) {
                const int col = from[size_t(i)];
                if (col == -2) {
                    sqlite3_bind_int(insert.get(), i, 1);
                    continue;
                }
                const Cell none;
                const Cell& c = col < 0 ? none : row[size_t(col)];
                switch (c.type) {
                case SQLITE_INTEGER: sqlite3_bind_int64(insert.get(), i, c.i); break;
                case SQLITE_FLOAT: sqlite3_bind_double(insert.get(), i, c.d); break;
                case SQLITE_TEXT: sqlite3_bind_text(insert.get(), i, c.s.data(), int(c.s.size()), SQLITE_STATIC); break;
                default: sqlite3_bind_null(insert.get(), i); break;
                }
            }
            if (sqlite3_step(insert.get()) != SQLITE_DONE)
                failRun(QStringLiteral("bare insert: %1").arg(QString::fromUtf8(sqlite3_errmsg(b.h))));
            sqlite3_reset(insert.get());
        }
        b.exec("COMMIT");
    }
    BareStatement list(b.h, QStringLiteral("SelectDocs"));
    BareList out;
    out.checksum = docs.checksum;
    out.rows = std::move(docs.rows); // the window keeps the documents' rows too
    std::vector<BareRow> listed;
    while (sqlite3_step(list.get()) == SQLITE_ROW)
        readRow(list.get(), list.columns(), listed.emplace_back());
    out.rows.insert(out.rows.end(), std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
    return out;
}

// ---------------------------------------------------------------- the layer

qint64 layerChecksum(db::Dataset& d)
{
    const int id = d.fieldIndex(QStringLiteral("IdDoc"));
    const int cols[] = {d.fieldIndex(QStringLiteral("totalCost")), d.fieldIndex(QStringLiteral("totalVat")),
                        d.fieldIndex(QStringLiteral("totalExcise")), d.fieldIndex(QStringLiteral("totalCostVat"))};
    qint64 sum = 0;
    for (int p = 0; p < d.rowCount(); ++p) {
        prices::DocumentTotals t;
        Money* m[] = {&t.totalCost, &t.totalVat, &t.totalExcise, &t.totalCostVat};
        for (int k = 0; k < 4; ++k) {
            const QVariant v = d.valueAt(p, cols[k]);
            *m[k] = v.isNull() ? Money() : v.value<Money>();
        }
        sum += totalsChecksum(d.valueAt(p, id).toLongLong(), t);
    }
    return sum;
}

void setFilter(TDM& dm, DocSide side)
{
    TDM::DocumentFilter f;
    f.first = kFirst;
    f.second = kSecond;
    f.idPlat = demo::kOwnPayerId;
    dm.SetDocumentFilter(side, f);
}

// The refresh path as the list worker runs it; the listed rows.
int layerRefreshPath(TDM& dm, DocSide side, qint64& checksum)
{
    dm.RecreateDocumentTable(side);
    db::Dataset& rows = dm.OpenDocumentSource(side);
    checksum = layerChecksum(rows);
    for (rows.first(); !rows.eof(); rows.next())
        dm.CopyDocumentRow(side, rows);
    dm.CloseDocumentList(side);
    return dm.OpenDocumentList(side).rowCount();
}

double seconds(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e9;
}

double best(int runs, const std::function<void()>& work)
{
    double s = 1e300;
    for (int i = 0; i < runs; ++i)
        s = std::min(s, seconds(work));
    return s;
}

std::unique_ptr<TDM> openDm(const Demo& d)
{
    auto dm = std::make_unique<TDM>(d.dir.path());
    dm->DataModuleCreate();
    setFilter(*dm, DocSide::Trade);
    setFilter(*dm, DocSide::Buh);
    return dm;
}

void checkEqual(const char* what, qint64 layer, qint64 bare)
{
    if (layer != bare)
        failRun(QStringLiteral("%1: the layer's totals differ from the bare ones (checksum %2 against %3)")
                    .arg(QLatin1String(what)).arg(layer).arg(bare));
}

void listsAgainstBare(int documents, bool smoke)
{
    const int runs = smoke ? 1 : 3;
    QElapsedTimer gen;
    gen.start();
    Demo d(documents);
    std::printf("scale: demo of %d documents a side generated in %.1f s\n", documents, gen.nsecsElapsed() / 1e9);
    const QString suffix = smoke ? QStringLiteral("smoke") : QStringLiteral("%1k").arg(documents / 1000);

    // Memory first, each side in a fresh state: the live heap's peak over the refresh,
    // against what stayed before it.
    double layerKib = 0, bareKib = 0;
    {
        auto dm = openDm(d);
        bench::trackLive(true);
        const long long before = bench::liveBytes();
        bench::resetPeak();
        qint64 sum = 0;
        const int listed = layerRefreshPath(*dm, DocSide::Trade, sum);
        layerKib = double(bench::peakBytes() - before) / 1024.0 / std::max(listed, 1);
        bench::trackLive(false);
    }
    {
        Bare b(d);
        bench::trackLive(true);
        const long long before = bench::liveBytes();
        bench::resetPeak();
        const BareList l = bareRefreshPath(b);
        bareKib = double(bench::peakBytes() - before) / 1024.0 / std::max<double>(double(l.rows.size()) / 2, 1);
        bench::trackLive(false);
    }
    std::printf("scale: refresh peak memory %.2f KiB per listed document (bare %.2f KiB)\n", layerKib, bareKib);

    auto dm = openDm(d);
    for (DocSide side : {DocSide::Trade, DocSide::Buh}) {
        const bool buh = side == DocSide::Buh;
        qint64 layerSum = 0, bareSum = 0;
        int rows = 0;
        const double layerS = best(runs, [&] {
            db::Dataset& ds = dm->OpenDocumentSource(side);
            rows = ds.rowCount();
            layerSum = layerChecksum(ds);
        });
        Bare b(d);
        const double bareS = best(runs, [&] { bareSum = bareDocuments(b, buh).checksum; });
        checkEqual(buh ? "DataQBuh" : "DataQ", layerSum, bareSum);
        std::printf("scale: %s with totals, %d documents: layer %.3f s, bare %.3f s, ratio %.2f\n",
                    buh ? "DataQBuh" : "DataQ", rows, layerS, bareS, layerS / bareS);
        bench::figure(QStringLiteral("refresh_%1_%2_ratio").arg(QLatin1String(buh ? "buh" : "trade"), suffix).toUtf8().constData(),
                      layerS / bareS);
    }
    {
        qint64 layerSum = 0, bareSum = 0;
        int listed = 0;
        const double layerS = best(runs, [&] { listed = layerRefreshPath(*dm, DocSide::Trade, layerSum); });
        Bare b(d);
        const double bareS = best(runs, [&] { bareSum = bareRefreshPath(b).checksum; });
        checkEqual("refresh path", layerSum, bareSum);
        std::printf("scale: whole refresh path (trade), %d listed: layer %.3f s, bare %.3f s, ratio %.2f\n", listed,
                    layerS, bareS, layerS / bareS);
        bench::figure(QStringLiteral("refresh_path_trade_%1_ratio").arg(suffix).toUtf8().constData(), layerS / bareS);
    }
    bench::figure(QStringLiteral("refresh_%1_peak_kib_per_doc").arg(suffix).toUtf8().constData(), layerKib);
    bench::figure(QStringLiteral("refresh_%1_bare_peak_kib_per_doc").arg(suffix).toUtf8().constData(), bareKib);
}

// ---------------------------------------------------------------- stored invoices

// Invoices of the own enterprise in the current year, with their documents, consignors and
// consignees, on the demo's warehouses and counterparties, numbered after what is there and
// with document numbers that no demo document has.
void storeInvoices(const Demo& d, int count)
{
    Bare b(d);
    b.exec("BEGIN");
    const QByteArray sql = QStringLiteral(
        "CREATE TEMP TABLE pairs AS SELECT DISTINCT VidDoc, KodSkl, idPredpr FROM DocCaption;"
        "CREATE TEMP TABLE n AS WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1)"
        " SELECT i, (SELECT COUNT(*) FROM history WHERE idSender = %2) AS base FROM k;"
        "INSERT INTO invoices(idSender, compilingYear, number, documentType, dateTransaction, idProvider,"
        " providerStatus, specialDealGoods, idRecipient, recipientStatus, totalCostVat, totalExcise, totalVat,"
        " totalCost, completed)"
        " SELECT %2, %3, 900000000 + base + i, 1, '%3-01-15 00:00:00', %2, 1, 0, 101, 1, 12.5, 0, 2.08, 10.42, 1 FROM n;"
        "INSERT INTO documents(idSender, compilingYear, number, code, docDate, docNumber, VidDoc, KodSkl, idPredpr, refund)"
        " SELECT %2, %3, 900000000 + base + i, 603, '%3-01-15 00:00:00', CAST(5000000 + i AS text),"
        "  p.VidDoc, p.KodSkl, p.idPredpr, 0"
        " FROM n JOIN pairs p ON p.rowid = 1 + i % (SELECT COUNT(*) FROM pairs);"
        "INSERT INTO consignors SELECT idSender, compilingYear, number, KodSkl FROM documents WHERE number > 900000000;"
        "INSERT INTO consignees SELECT idSender, compilingYear, number, idPredpr FROM documents WHERE number > 900000000;"
        "UPDATE history SET invStatus = CASE WHEN number % 10 = 0 THEN 6 ELSE 2 END WHERE number > 900000000;"
        "DROP TABLE n; DROP TABLE pairs;")
                               .arg(count)
                               .arg(demo::kOwnEnterpriseId)
                               .arg(QDate::currentDate().year())
                               .toUtf8();
    b.exec(sql.constData());
    b.exec("COMMIT");
}

struct StoredFigures {
    double refreshMs = 0;
    double prepRate = 0;
};

StoredFigures refreshAndPrepare(const Demo& d, int prepare, bool smoke)
{
    StoredFigures out;
    auto dm = openDm(d);
    TDM* previous = DM;
    DM = dm.get();
    qint64 sum = 0;
    int listed = 0;
    out.refreshMs = 1000 * best(smoke ? 1 : 2, [&] { listed = layerRefreshPath(*dm, DocSide::Trade, sum); });
    // Only the first `prepare` documents stay picked.
    db::Dataset& list = dm->DocumentList(DocSide::Trade);
    const int pick = list.fieldIndex(QStringLiteral("pick"));
    for (int p = prepare; p < list.rowCount(); ++p)
        list.setValueAt(p, pick, false);
    QElapsedTimer t;
    t.start();
    const int done = PrepareInvoices(*dm, DocSide::Trade, nullptr).value_or(0);
    out.prepRate = done / (t.nsecsElapsed() / 1e9);
    std::printf("scale: %d listed documents refreshed in %.0f ms; %d invoices prepared at %.0f/s\n", listed,
                out.refreshMs, done, out.prepRate);
    DM = previous;
    return out;
}

// A period of about 10k listed documents (`documents` a side in the demo), refreshed and
// prepared beside no stored invoices and beside `stored` of them.
void storedInvoices(int documents, int stored, int prepare, bool smoke)
{
    Demo empty(documents);
    Demo full(empty);
    QElapsedTimer t;
    t.start();
    storeInvoices(full, stored);
    std::printf("scale: %d stored invoices written in %.1f s\n", stored, t.nsecsElapsed() / 1e9);
    const StoredFigures none = refreshAndPrepare(empty, prepare, smoke);
    const StoredFigures many = refreshAndPrepare(full, prepare, smoke);
    const QString k = smoke ? QStringLiteral("smoke") : QStringLiteral("10k");
    const QString s = smoke ? QStringLiteral("smoke") : QStringLiteral("%1k").arg(stored / 1000);
    bench::figure(QStringLiteral("refresh_%1_stored_0_ms").arg(k).toUtf8().constData(), none.refreshMs);
    bench::figure(QStringLiteral("refresh_%1_stored_%2_ms").arg(k, s).toUtf8().constData(), many.refreshMs);
    bench::figure("prep_rate_stored_0", none.prepRate);
    bench::figure(QStringLiteral("prep_rate_stored_%1").arg(s).toUtf8().constData(), many.prepRate);
}

} // namespace

void runScaleBench(bool smoke)
{
    // Every listed document of the period is prepared (about 10k); SARVIK_BENCH_PREPARE asks
    // for fewer.
    const int asked = qEnvironmentVariableIntValue("SARVIK_BENCH_PREPARE");
    const int prepare = smoke ? 20 : asked > 0 ? asked : 1000000;
    // No windows here: the zero-quantity warnings are answered at once.
    ui::setMessageHook([](ui::BoxKind, const QString&, const QString&) { return QMessageBox::Ok; });
    listsAgainstBare(smoke ? 300 : 50000, smoke);
    storedInvoices(smoke ? 200 : 12000, smoke ? 1000 : 100000, prepare, smoke);
    ui::setMessageHook({});
}
