#include "BenchSupport.h"

#include "Benches.h"
#include "DemoData.h"
#include "InvoicePreparation.h"
#include "Query.h"
#include "sqlite/SqliteCatalogue.h"
#include "sqlite/SqliteExtensions.h"
#include "tsql/Translator.h"

#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

void failRun(const QString& what)
{
    std::printf("FAIL: %s\n", what.toUtf8().constData());
    std::fflush(stdout);
    std::exit(1);
}

namespace {
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        failRun(QStringLiteral("cannot write ") + path);
}
} // namespace

QString Demo::main() const { return dir.filePath(QStringLiteral("sarvik.db")); }
QString Demo::buh() const { return dir.filePath(QStringLiteral("sarvik-buh.db")); }

Demo::Demo(int documents)
{
    demo::Options o;
    o.today = demo::pinnedToday();
    o.documents = documents;
    o.linesPerDocument = 10;
    demo::createDemoDatabases(main(), buh(), o);
    writeSettings();
}

Demo::Demo(const Demo& from)
{
    if (!QFile::copy(from.main(), main()) || !QFile::copy(from.buh(), buh()))
        failRun(QStringLiteral("cannot copy the demo"));
    writeSettings();
}

void Demo::writeSettings()
{
    writeFile(dir.filePath(QStringLiteral("MdbConnect.ini")), "Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db\r\n");
    writeFile(dir.filePath(QStringLiteral("Vorn.ini")), "[Path]\r\nPath=\r\n");
    writeFile(dir.filePath(QStringLiteral("blankCode.xml")), "<blankCode><divisionList/></blankCode>\n");
}

DocumentFilter monthFilter()
{
    DocumentFilter f;
    f.first = kFirst;
    f.second = kSecond;
    f.idPlat = demo::kOwnPayerId;
    return f;
}

std::unique_ptr<TDM> openDm(const Demo& d)
{
    auto dm = std::make_unique<TDM>(d.dir.path());
    dm->DataModuleCreate();
    return dm;
}

int layerRefreshPath(TDM& dm, DocSide side)
{
    // The worker's run: the copy in one transaction of the temporary table.
    if (const std::exception_ptr failed = dm.FillDocumentTable(side, monthFilter()))
        std::rethrow_exception(failed);
    dm.CloseDocumentList(side);
    return dm.OpenDocumentList(side).rowCount();
}

int prepareListedRows(TDM& dm, int from, int to)
{
    db::Dataset& list = dm.DocumentList(DocSide::Trade);
    const int pick = list.fieldIndex(QStringLiteral("pick"));
    for (int p = 0; p < list.rowCount(); ++p)
        list.setValueAt(p, pick, p >= from && p < to);
    TDM* previous = DM;
    DM = &dm;
    const int done = PrepareInvoices(dm, DocSide::Trade, nullptr).value_or(0);
    DM = previous;
    return done;
}

// ---------------------------------------------------------------- checksum

namespace {
quint64 mix(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}
} // namespace

void Checksum::add(std::initializer_list<qint64> values)
{
    quint64 h = 0;
    for (qint64 v : values)
        h = mix(h ^ quint64(v));
    sum += h;
    ++rows;
}

QString Checksum::text() const
{
    return QStringLiteral("%1 rows, %2").arg(rows).arg(sum, 16, 16, QLatin1Char('0'));
}

Money moneyOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return Money();
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    switch (v.metaType().id()) {
    case QMetaType::Double: return Money::fromDouble(v.toDouble()).value_or(Money());
    case QMetaType::QString: return Money::parseRounded(v.toString()).value_or(Money());
    default: return Money::fromUnits(v.toLongLong());
    }
}

Checksum documentChecksum(const db::Dataset& d)
{
    const int id = d.fieldIndex(QStringLiteral("IdDoc"));
    const int cols[] = {d.fieldIndex(QStringLiteral("totalCost")), d.fieldIndex(QStringLiteral("totalVat")),
                        d.fieldIndex(QStringLiteral("totalExcise")), d.fieldIndex(QStringLiteral("totalCostVat"))};
    Checksum c;
    for (int p = 0; p < d.rowCount(); ++p)
        c.add({d.valueAt(p, id).toLongLong(), moneyOf(d.valueAt(p, cols[0])).scaled(),
               moneyOf(d.valueAt(p, cols[1])).scaled(), moneyOf(d.valueAt(p, cols[2])).scaled(),
               moneyOf(d.valueAt(p, cols[3])).scaled()});
    return c;
}

void checkEqual(const QString& what, const Checksum& layer, const Checksum& bare)
{
    if (layer != bare)
        failRun(QStringLiteral("%1: the layer's rows differ from the bare ones (%2 against %3)")
                    .arg(what, layer.text(), bare.text()));
}

// ---------------------------------------------------------------- the bare side

BareDb::BareDb(const QString& mainFile, const QString& buhFile)
{
    if (sqlite3_open_v2(mainFile.toUtf8().constData(), &h_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        failRun(QStringLiteral("bare open: ") + mainFile);
    db::sqlite::registerTsqlExtensions(h_);
    if (!buhFile.isEmpty())
        exec(QStringLiteral("ATTACH DATABASE '%1' AS Buh").arg(buhFile));
}

BareDb::~BareDb()
{
    db::sqlite::finalizeStatements(h_);
    sqlite3_close_v2(h_);
}

void BareDb::exec(const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(h_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString text = QString::fromUtf8(err ? err : "?");
        sqlite3_free(err);
        failRun(QStringLiteral("bare: ") + text);
    }
}

Translated translated(BareDb& db, const QString& component)
{
    // The text the layer runs on SQLite (its twin where it has one), typed by the database's columns.
    const db::sqlite::Catalogue catalogue(db.handle());
    const db::Params none;
    const db::sqlite::RunEnvironment env(catalogue, none);
    const tsql::Program program = tsql::translateUncached(
        db::SqlText::sqliteLines(QStringLiteral("workstation/") + component).join(u'\n'), &env);
    Translated out;
    const std::function<void(const std::vector<tsql::Node>&)> walk = [&](const std::vector<tsql::Node>& nodes) {
        for (const tsql::Node& n : nodes) {
            if (n.kind == tsql::Node::Kind::Sql)
                out.sql.push_back(n.sql);
            else if (n.kind == tsql::Node::Kind::SelectInto)
                out.selectInto = n.sql;
            else if (n.kind == tsql::Node::Kind::SetVar && !n.param.isEmpty())
                out.varParams.emplace_back(n.var.toLower().toStdString(), n.param.toLower().toStdString());
            else if (n.kind == tsql::Node::Kind::Block)
                walk(n.body);
        }
    };
    walk(program.nodes);
    return out;
}

BareStatement::BareStatement(BareDb& db, const QString& sql, const Translated* from) : db_(db)
{
    const QByteArray u = sql.toUtf8();
    if (sqlite3_prepare_v2(db.handle(), u.constData(), int(u.size()), &st_, nullptr) != SQLITE_OK)
        failRun(QStringLiteral("bare prepare: %1").arg(QString::fromUtf8(sqlite3_errmsg(db.handle()))));
    columns_ = sqlite3_column_count(st_);
    if (from)
        varParams_ = from->varParams;
}

BareStatement::~BareStatement() { sqlite3_finalize(st_); }

int BareStatement::column(const char* name) const
{
    for (int c = 0; c < columns_; ++c)
        if (sqlite3_stricmp(sqlite3_column_name(st_, c), name) == 0)
            return c;
    return -1;
}

std::vector<int> BareStatement::indexesOf(const char* param) const
{
    const std::string p = QString::fromLatin1(param).toLower().toStdString();
    std::vector<int> out;
    for (int i = 1; i <= sqlite3_bind_parameter_count(st_); ++i) {
        const char* n = sqlite3_bind_parameter_name(st_, i);
        if (!n)
            continue;
        const std::string name = QString::fromUtf8(n).toLower().toStdString();
        if (name == ":" + p || name == "@" + p)
            out.push_back(i);
        for (const auto& [var, from] : varParams_)
            if (from == p && name == var)
                out.push_back(i);
    }
    return out;
}

void BareStatement::bindInt(const std::vector<int>& at, qint64 v)
{
    for (int i : at)
        sqlite3_bind_int64(st_, i, v);
}

void BareStatement::bindText(const std::vector<int>& at, const QByteArray& v)
{
    for (int i : at)
        sqlite3_bind_text(st_, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

bool BareStatement::step()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        failRun(QStringLiteral("bare step: %1").arg(QString::fromUtf8(sqlite3_errmsg(db_.handle()))));
    return false;
}

void BareStatement::reset() { sqlite3_reset(st_); }

void FlatTable::append(sqlite3_stmt* st, int count)
{
    const size_t base = cells_.size();
    cells_.resize(base + size_t(width_), Cell{{0}, 0, 0, SQLITE_NULL});
    for (int c = 0; c < count; ++c) {
        Cell& cell = cells_[base + size_t(c)];
        cell.type = sqlite3_column_type(st, c);
        switch (cell.type) {
        case SQLITE_INTEGER: cell.i = sqlite3_column_int64(st, c); break;
        case SQLITE_FLOAT: cell.d = sqlite3_column_double(st, c); break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            cell.type = SQLITE_TEXT;
            cell.offset = quint32(texts_.size());
            cell.size = quint32(sqlite3_column_bytes(st, c));
            texts_.append(t, cell.size);
            break;
        }
        default: break;
        }
    }
}

void FlatTable::setDouble(int row, int col, double v)
{
    Cell& c = cells_[size_t(row) * size_t(width_) + size_t(col)];
    c.type = SQLITE_FLOAT;
    c.d = v;
}

qint64 FlatTable::intAt(int row, int col) const
{
    const Cell& c = at(row, col);
    return c.type == SQLITE_INTEGER ? c.i : c.type == SQLITE_FLOAT ? qint64(c.d) : 0;
}

Money FlatTable::moneyAt(int row, int col) const
{
    const Cell& c = at(row, col);
    switch (c.type) {
    case SQLITE_INTEGER: return Money::fromUnits(c.i);
    case SQLITE_FLOAT: return Money::fromDouble(c.d).value_or(Money());
    case SQLITE_TEXT: {
        const std::string_view t = text(c);
        return Money::parseRounded(QString::fromUtf8(t.data(), qsizetype(t.size()))).value_or(Money());
    }
    default: return Money();
    }
}

void FlatTable::bind(sqlite3_stmt* st, int param, int row, int col) const
{
    const Cell& c = at(row, col);
    switch (c.type) {
    case SQLITE_INTEGER: sqlite3_bind_int64(st, param, c.i); break;
    case SQLITE_FLOAT: sqlite3_bind_double(st, param, c.d); break;
    case SQLITE_TEXT: sqlite3_bind_text(st, param, texts_.data() + c.offset, int(c.size), SQLITE_STATIC); break;
    default: sqlite3_bind_null(st, param); break;
    }
}

// ---------------------------------------------------------------- alternated timing

Spread spreadOf(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.front(), v.back()};
}

double seconds(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e9;
}

Alternated alternate(const QString& what, int pairs, const Side& layer, const Side& bare)
{
    Alternated out;
    bool first = true;
    const auto check = [&](const Side& s) {
        const Checksum c = s.checksum();
        if (first)
            out.checksum = c;
        else
            checkEqual(what, out.checksum, c);
        first = false;
    };
    // The first pair warms both sides up and is not timed.
    layer.run();
    check(layer);
    bare.run();
    check(bare);
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        out.layerS.push_back(seconds(layer.run));
        check(layer);
        out.bareS.push_back(seconds(bare.run));
        check(bare);
        ratios.push_back(out.layerS.back() / std::max(out.bareS.back(), 1e-9));
    }
    out.ratio = spreadOf(ratios);
    std::printf("%s: %lld rows; layer %.3f s, bare %.3f s (medians of %d alternated pairs); ratio %.2f"
                " (%.2f-%.2f)\n",
                what.toUtf8().constData(), out.checksum.rows, spreadOf(out.layerS).median, spreadOf(out.bareS).median,
                pairs, out.ratio.median, out.ratio.min, out.ratio.max);
    return out;
}

void figure(const QString& key, double value) { bench::figure(key.toUtf8().constData(), value); }

void ratioFigure(const QString& key, const Spread& s)
{
    figure(key, s.median);
    figure(key + QStringLiteral("_min"), s.min);
    figure(key + QStringLiteral("_max"), s.max);
}

} // namespace bench
