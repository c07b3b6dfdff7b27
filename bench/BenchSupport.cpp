/*
 * Supporting code shared by the benchmarks. It builds demo databases and their settings files in a
 * directory, opens the layer's data module on them, and drives its refresh and invoice paths. It
 * also provides the bare side: a SQLite handle opened as the layer opens its own, translated texts
 * cached per component, prepared statements with named parameter binding, and FlatTable, which
 * copies result rows into reused blocks of cells. Both sides reduce their rows to a Checksum of
 * per-row hashes, and alternate times the two sides in pairs, comparing checksums after every run
 * and reporting median time ratios.
 */
#include "BenchSupport.h"

#include "Benches.h"
#include "BoxOperator.h"
#include "DemoData.h"
#include "BoxOperator.h"
#include "InvoicePreparation.h"
#include "Query.h"
#include "sqlite/SqliteCatalogue.h"
#include "sqlite/SqliteExtensions.h"
#include "sqlite/SqliteRunEnvironment.h"
#include "tsql/Translator.h"

#include <QElapsedTimer>
#include <QFile>

#include <QLocale>

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace bench {

// Prints the failure, flushes stdout and ends the process with status 1; the checks of this file
// report through it.
void failRun(const QString& what)
{
    std::printf("FAIL: %s\n", what.toUtf8().constData());
    std::fflush(stdout);
    std::exit(1);
}

namespace {
// A failed open or a short write ends the run.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        failRun(QStringLiteral("cannot write ") + path);
}
} // namespace

// Both database files live in the demo's directory under fixed names, the ones the settings
// written by writeSettings refer to.
QString Demo::main() const { return dir.filePath(QStringLiteral("sarvik.db")); }
QString Demo::buh() const { return dir.filePath(QStringLiteral("sarvik-buh.db")); }

// Builds both databases for the pinned day with the given number of documents and ten lines each,
// then writes the settings files beside them.
Demo::Demo(int documents)
{
    demo::Options o;
    o.today = demo::pinnedToday();
    o.documents = documents;
    o.linesPerDocument = 10;
    demo::createDemoDatabases(main(), buh(), o);
    writeSettings();
}

// Copies the other demo's two files instead of generating them again. QFile::copy does not
// overwrite, so an existing target ends the run.
Demo::Demo(const Demo& from)
{
    if (!QFile::copy(from.main(), main()) || !QFile::copy(from.buh(), buh()))
        failRun(QStringLiteral("cannot copy the demo"));
    writeSettings();
}

void Demo::writeSettings()
{
    // The connection settings name the files relative to the directory, so a copied demo points at
    // its own files.
    writeFile(dir.filePath(QStringLiteral("MdbConnect.ini")), "Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db\r\n");
    writeFile(dir.filePath(QStringLiteral("Vorn.ini")), "[Path]\r\nPath=\r\n");
    writeFile(dir.filePath(QStringLiteral("blankCode.xml")), "<blankCode><divisionList/></blankCode>\n");
}

// The same period bounds and payer id that BareDocuments binds, so the layer and the bare side
// read the same documents.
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

// A failure of the fill comes back as an exception pointer and is rethrown. The result is the row
// count of the reopened list.
int layerRefreshPath(TDM& dm, DocSide side)
{
    // The worker's run: the copy in one transaction of the temporary table.
    BoxOperator boxes(nullptr);
    if (const std::exception_ptr failed = dm.FillDocumentTable(side, monthFilter(), boxes))
        std::rethrow_exception(failed);
    dm.CloseDocumentList(side);
    return dm.OpenDocumentList(side).rowCount();
}

int prepareListedRows(TDM& dm, int from, int to)
{
    db::Dataset& list = dm.DocumentList(DocSide::Trade);
    const int pick = list.fieldIndex(QStringLiteral("pick"));
    // Marks rows from `from` up to but excluding `to` as picked and clears the rest, e.g. from 2
    // to 5 picks rows 2, 3 and 4.
    for (int p = 0; p < list.rowCount(); ++p)
        list.setValueAt(p, pick, p >= from && p < to);
    // The global DM points at this module only for the call and is then restored.
    TDM* previous = DM;
    DM = &dm;
    // Every box goes to the caller's message hook, as from a window.
    BoxOperator op(nullptr);
    // A result without a value counts as zero prepared invoices.
    const int done = PrepareInvoices(dm, DocSide::Trade, op).value_or(0);
    DM = previous;
    return done;
}

// ---------------------------------------------------------------- checksum

namespace {
// Scrambles one 64-bit value by an add, two xor-shift-and-multiply rounds and a final xor-shift,
// so nearby inputs spread apart.
quint64 mix(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

quint64 bytesHash(std::string_view s)
{
    quint64 h = 0xcbf29ce484222325ULL; // FNV-1a
    for (unsigned char c : s)
        h = (h ^ c) * 0x100000001b3ULL;
    // The length is folded in after the bytes.
    return h ^ s.size();
}

// Tags start at 1 and differ per kind, so equal payloads of different kinds, e.g. integer 5 and
// money scaled 5, mix differently.
enum Tag : quint64 { kNull = 1, kInteger, kMoney, kReal, kText };
} // namespace

// Chains the values through mix, so their order matters to the row hash.
void Checksum::add(std::initializer_list<qint64> values)
{
    quint64 h = 0;
    for (qint64 v : values)
        h = mix(h ^ quint64(v));
    add(h);
}

void Checksum::add(quint64 rowHash)
{
    // Row hashes are summed with unsigned wraparound, so the total does not depend on the order of
    // the rows.
    sum += rowHash;
    ++rows;
}

QString Checksum::text() const
{
    // The sum is printed as sixteen zero-padded hex digits after the row count.
    return QStringLiteral("%1 rows, %2").arg(rows).arg(sum, 16, 16, QLatin1Char('0'));
}

// Each value is mixed after its tag, so a null, an integer 0 and an empty text give different
// hashes.
void RowHash::mixIn(quint64 tag, quint64 v) { h_ = mix(mix(h_ ^ tag) ^ v); }
void RowHash::null() { mixIn(kNull, 0); }
void RowHash::integer(qint64 v) { mixIn(kInteger, quint64(v)); }
void RowHash::money(Money m) { mixIn(kMoney, quint64(m.scaled())); }
void RowHash::real(double d) { mixIn(kReal, std::bit_cast<quint64>(d)); }
void RowHash::text(std::string_view utf8) { mixIn(kText, bytesHash(utf8)); }
void RowHash::text(const QString& s)
{
    // A null QString hashes as null and an empty one as text.
    if (s.isNull())
        return null();
    const QByteArray u = s.toUtf8();
    text(std::string_view(u.constData(), size_t(u.size())));
}

// Invalid and null variants give an empty Money, and a Money variant is taken as is. Doubles and
// strings go through the rounding conversions, and any other type is read as whole units, e.g. int
// 12 gives fromUnits(12).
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

Checksum datasetChecksum(const db::Dataset& d)
{
    Checksum c;
    const int columns = d.fieldCount();
    for (int p = 0; p < d.rowCount(); ++p) {
        RowHash h;
        for (int col = 0; col < columns; ++col) {
            const db::Cell& cell = d.cellAt(p, col);
            // Bool shares Int's branch, so true hashes as integer 1; date-times hash as text in a
            // fixed format, and other kinds by their string form.
            switch (cell.kind) {
            case db::Cell::Kind::Null: h.null(); break;
            case db::Cell::Kind::Bool:
            case db::Cell::Kind::Int: h.integer(cell.i); break;
            case db::Cell::Kind::Money: h.money(Money::fromScaled(cell.i)); break;
            case db::Cell::Kind::Float: h.real(cell.d); break;
            case db::Cell::Kind::Text: h.text(d.cellText(cell)); break;
            case db::Cell::Kind::DateTime:
                h.text(d.valueAt(p, col).toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                break;
            case db::Cell::Kind::Other: h.text(d.valueAt(p, col).toString()); break;
            }
        }
        c.add(h.value());
    }
    return c;
}

// The declared field types in column order, which FlatTable::checksum needs to hash bare cells as
// the layer's conversion would leave them.
std::vector<db::FieldType> fieldTypes(const db::Dataset& d)
{
    std::vector<db::FieldType> types;
    for (const db::FieldDef& f : d.fieldDefs())
        types.push_back(f.type);
    return types;
}

void checkEqual(const QString& what, const Checksum& layer, const Checksum& bare)
{
    // Any difference ends the run, with both checksums in the message.
    if (layer != bare)
        failRun(QStringLiteral("%1: the layer's rows differ from the bare ones (%2 against %3)")
                    .arg(what, layer.text(), bare.text()));
}

// ---------------------------------------------------------------- the bare side

BareDb::BareDb(const QString& mainFile, const QString& buhFile)
{
    // As the layer opens it: no mutex of SQLite's own (one thread uses the handle), write-ahead
    // log, normal syncing.
    if (sqlite3_open_v2(mainFile.toUtf8().constData(), &h_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                        nullptr)
        != SQLITE_OK)
        failRun(QStringLiteral("bare open: ") + mainFile);
    // Set on the main database; the attached buh file gets its own journal mode below.
    exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
    db::sqlite::registerTsqlExtensions(h_);
    // An empty buh path leaves the main database alone, with no Buh schema attached.
    if (!buhFile.isEmpty()) {
        exec(QStringLiteral("ATTACH DATABASE '%1' AS Buh").arg(buhFile));
        exec("PRAGMA Buh.journal_mode=WAL");
    }
}

BareDb::~BareDb()
{
    // db::sqlite::finalizeStatements runs on the handle before sqlite3_close_v2 closes it.
    db::sqlite::finalizeStatements(h_);
    sqlite3_close_v2(h_);
}

void BareDb::exec(const char* sql)
{
    char* err = nullptr;
    // Any error ends the run with SQLite's message, or '?' when none was given; the message buffer
    // is freed first.
    if (sqlite3_exec(h_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString text = QString::fromUtf8(err ? err : "?");
        sqlite3_free(err);
        failRun(QStringLiteral("bare: ") + text);
    }
}

Translated translated(BareDb& db, const QString& component)
{
    // Once per component and process: a bare run that makes its statements afresh (the first
    // refresh of a session) finds the texts translated already, as the bare engineer's would
    // be written out. The text is the one the layer runs on SQLite (its twin where it has
    // one), typed by the database's columns.
    static std::map<QString, Translated> done;
    // A cached component returns a copy of its stored result.
    if (const auto it = done.find(component); it != done.end())
        return it->second;
    const db::sqlite::Catalogue catalogue(db.handle());
    const db::Params none;
    const db::sqlite::RunEnvironment env(catalogue, none);
    // Translated without the translator's cache, against the database's own catalogue and an empty
    // parameter set.
    const tsql::Program program = tsql::translateUncached(
        db::SqlText::sqliteLines(QStringLiteral("workstation/") + component).join(u'\n'), &env);
    Translated out;
    // Plain statements are collected in order and the last SELECT INTO text is kept. Each variable
    // set from a parameter is recorded as a lower-cased pair, and nested blocks are walked in
    // place, so their statements keep their position.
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
    done.emplace(component, out);
    return out;
}

BareStatement::BareStatement(BareDb& db, const QString& sql, const Translated* from) : db_(db)
{
    const QByteArray u = sql.toUtf8();
    // Prepared with the persistent flag since the statement is kept and stepped many times; a
    // failed prepare ends the run.
    if (sqlite3_prepare_v3(db.handle(), u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &st_, nullptr)
        != SQLITE_OK)
        failRun(QStringLiteral("bare prepare: %1").arg(QString::fromUtf8(sqlite3_errmsg(db.handle()))));
    columns_ = sqlite3_column_count(st_);
    // The text's variable-from-parameter pairs let indexesOf also find parameters that carry a
    // variable set from a named parameter.
    if (from)
        varParams_ = from->varParams;
}

BareStatement::~BareStatement() { sqlite3_finalize(st_); }

// Case-insensitive match on the result column's name; the first match wins, and -1 is returned
// when none matches.
int BareStatement::column(const char* name) const
{
    for (int c = 0; c < columns_; ++c)
        if (sqlite3_stricmp(sqlite3_column_name(st_, c), name) == 0)
            return c;
    return -1;
}

// Collects every parameter number for a name, compared lower-cased: for 'First', both ':first' and
// '@first'. It also takes each parameter whose whole name equals a variable the text sets from
// first; anonymous parameters are skipped.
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
    // An empty list binds nothing, so a parameter the statement lacks is no error.
    for (int i : at)
        sqlite3_bind_int64(st_, i, v);
}

void BareStatement::bindText(const std::vector<int>& at, const QByteArray& v)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's array may go before the
    // statement is stepped.
    for (int i : at)
        sqlite3_bind_text(st_, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

bool BareStatement::step()
{
    // True for a row, false when done; any other result ends the run.
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        failRun(QStringLiteral("bare step: %1").arg(QString::fromUtf8(sqlite3_errmsg(db_.handle()))));
    return false;
}

void BareStatement::reset() { sqlite3_reset(st_); }

void FlatTable::clear(int width)
{
    // Blocks are dropped only when the width changes, since a block's cell count depends on it.
    // Text chunks are kept and written over from the first, while large texts are freed.
    if (width != width_)
        blocks_.clear();
    width_ = width;
    rows_ = 0;
    chunk_ = 0;
    chunkUsed_ = 0;
    large_.clear();
}

const char* FlatTable::keep(const char* text, size_t size)
{
    // A text longer than a chunk gets its own block, and shorter ones go into the current chunk.
    // E.g. with 10 bytes left and a 20-byte text, the next kept chunk is used, or a new one is
    // made, and the text starts at its offset 0.
    if (size > kChunk) {
        large_.push_back(std::make_unique_for_overwrite<char[]>(size));
        std::memcpy(large_.back().get(), text, size);
        return large_.back().get();
    }
    if (chunks_.empty() || chunkUsed_ + size > kChunk) {
        if (!chunks_.empty())
            ++chunk_;
        if (chunk_ == chunks_.size())
            chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunk));
        chunkUsed_ = 0;
    }
    char* at = chunks_[chunk_].get() + chunkUsed_;
    std::memcpy(at, text, size);
    chunkUsed_ += size;
    return at;
}

FlatTable::Cell* FlatTable::append(sqlite3_stmt* st, int count)
{
    // A new block of kBlockRows rows is made only when the row count reaches a boundary beyond the
    // kept blocks, so after clear the old blocks are reused.
    if (rows_ % kBlockRows == 0 && rows_ / kBlockRows == blocks_.size())
        blocks_.push_back(std::make_unique_for_overwrite<Cell[]>(kBlockRows * size_t(width_)));
    Cell* row = this->row(int(rows_++));
    for (int c = 0; c < width_; ++c) {
        Cell& cell = row[c];
        // Cells past the statement's count are NULL; blobs are read through the text accessor and
        // stored as text.
        cell.type = c < count ? sqlite3_column_type(st, c) : SQLITE_NULL;
        switch (cell.type) {
        case SQLITE_INTEGER: cell.i = sqlite3_column_int64(st, c); break;
        case SQLITE_FLOAT: cell.d = sqlite3_column_double(st, c); break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            cell.type = SQLITE_TEXT;
            cell.size = quint32(sqlite3_column_bytes(st, c));
            cell.text = keep(t, cell.size);
            break;
        }
        default: cell.type = SQLITE_NULL; break;
        }
    }
    return row;
}

qint64 FlatTable::intAt(int row, int col) const
{
    const Cell& c = at(row, col);
    // Floats are truncated toward zero, and any other type reads as 0.
    return c.type == SQLITE_INTEGER ? c.i : c.type == SQLITE_FLOAT ? qint64(c.d) : 0;
}

Money FlatTable::moneyAt(int row, int col) const
{
    const Cell& c = at(row, col);
    switch (c.type) {
    // kMoney cells hold the scaled value, while integer cells hold whole units.
    case kMoney: return Money::fromScaled(c.i);
    case SQLITE_INTEGER: return Money::fromUnits(c.i);
    case SQLITE_FLOAT: return Money::fromDouble(c.d).value_or(Money());
    case SQLITE_TEXT: {
        const std::string_view t = text(c);
        return Money::parseRounded(QString::fromUtf8(t.data(), qsizetype(t.size()))).value_or(Money());
    }
    default: return Money();
    }
}

void FlatTable::bind(sqlite3_stmt* st, int param, const Cell& c)
{
    switch (c.type) {
    case SQLITE_INTEGER: sqlite3_bind_int64(st, param, c.i); break;
    case SQLITE_FLOAT: sqlite3_bind_double(st, param, c.d); break;
    // Text is bound SQLITE_STATIC, pointing into the table's chunks, so the table must stay
    // unchanged until the statement has stepped; money is bound as a double.
    case SQLITE_TEXT: sqlite3_bind_text(st, param, c.text, int(c.size), SQLITE_STATIC); break;
    case kMoney: sqlite3_bind_double(st, param, Money::fromScaled(c.i).toDouble()); break;
    default: sqlite3_bind_null(st, param); break;
    }
}

void hashRaw(RowHash& h, const FlatTable::Cell& c, db::FieldType type)
{
    using db::FieldType;
    // As the layer's conversion of a raw value to the field's type leaves it.
    switch (c.type) {
    case SQLITE_NULL: return h.null();
    case FlatTable::kMoney: return h.money(Money::fromScaled(c.i));
    case SQLITE_INTEGER:
        switch (type) {
        case FieldType::Bool: return h.integer(c.i != 0);
        case FieldType::Money: return h.money(Money::fromUnits(c.i));
        case FieldType::Float: return h.real(double(c.i));
        case FieldType::Text: return h.text(QString::number(c.i));
        default: return h.integer(c.i);
        }
    case SQLITE_FLOAT:
        switch (type) {
        case FieldType::Bool: return h.integer(c.d != 0);
        case FieldType::Money: return h.money(Money::fromDouble(c.d).value_or(Money()));
        case FieldType::Int:
            // A whole float below 9e18 in magnitude, within qint64's range, hashes as an integer,
            // e.g. 3.0 as 3; 3.5 stays real.
            if (c.d == std::trunc(c.d) && std::abs(c.d) < 9e18)
                return h.integer(qint64(c.d));
            return h.real(c.d);
        case FieldType::Text: return h.text(QString::number(c.d, 'f', QLocale::FloatingPointShortest));
        default: return h.real(c.d);
        }
    case SQLITE_TEXT: {
        const std::string_view t = FlatTable::text(c);
        const QString s = QString::fromUtf8(t.data(), qsizetype(t.size()));
        switch (type) {
        case FieldType::Money:
            // Text that parses as the field's type hashes as that type; otherwise it falls through
            // to the raw text.
            if (const std::optional<Money> m = Money::parseRounded(s))
                return h.money(*m);
            break;
        case FieldType::Int: {
            bool ok = false;
            // Surrounding spaces are ignored, so ' 42 ' hashes as integer 42.
            const qint64 v = s.trimmed().toLongLong(&ok);
            if (ok)
                return h.integer(v);
            break;
        }
        default: break;
        }
        return h.text(t);
    }
    }
}

Checksum FlatTable::checksum(const std::vector<db::FieldType>& types) const
{
    // The field types must match the width one for one, or the run ends.
    if (types.size() != size_t(width_))
        failRun(QStringLiteral("checksum: %1 columns against %2 field types").arg(width_).arg(types.size()));
    Checksum c;
    for (int r = 0; r < rows(); ++r) {
        RowHash h;
        const Cell* cells = row(r);
        for (int col = 0; col < width_; ++col)
            hashRaw(h, cells[col], types[size_t(col)]);
        c.add(h.value());
    }
    return c;
}

// ---------------------------------------------------------------- alternated timing

Spread spreadOf(std::vector<double> v)
{
    // An empty list gives a default Spread.
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // An even count takes the mean of the middle two, e.g. {1, 2, 4, 9} gives 3.
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.front(), v.back()};
}

double cpuSeconds()
{
    timespec t{};
    // CPU time of the whole process, all threads included.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

Timing timed(const std::function<void()>& work)
{
    QElapsedTimer wall;
    // CPU time is read before the wall clock starts and again after the work, so both figures
    // cover the same work.
    const double cpu = cpuSeconds();
    wall.start();
    work();
    return {double(wall.nsecsElapsed()) / 1e9, cpuSeconds() - cpu};
}

double seconds(const std::function<void()>& work) { return timed(work).wall; }

Alternated alternate(const QString& what, int pairs, const Side& layer, const Side& bare, bool warmUp)
{
    Alternated out;
    bool first = true;
    // The first checksum of any run, warm-up included, becomes the reference, and every later run
    // of either side must equal it.
    const auto check = [&](const Side& s) {
        const Checksum c = s.checksum();
        if (first)
            out.checksum = c;
        else
            checkEqual(what, out.checksum, c);
        first = false;
    };
    const auto once = [&](const Side& s) {
        if (s.setup)
            s.setup();
        const Timing t = timed(s.run);
        check(s);
        return t;
    };
    // The first pair warms both sides up and is not timed.
    if (warmUp) {
        once(layer);
        once(bare);
    }
    std::vector<double> cpu, wall;
    for (int i = 0; i < pairs; ++i) {
        // Even pairs run the layer first and odd pairs the bare side first, so the order effect
        // falls on both sides.
        if (i % 2 == 0) {
            out.layer.push_back(once(layer));
            out.bare.push_back(once(bare));
        } else {
            out.bare.push_back(once(bare));
            out.layer.push_back(once(layer));
        }
        // Per-pair ratios of layer over bare, with the divisor held at 1e-9 s or more so a zero
        // time cannot divide by zero.
        cpu.push_back(out.layer.back().cpu / std::max(out.bare.back().cpu, 1e-9));
        wall.push_back(out.layer.back().wall / std::max(out.bare.back().wall, 1e-9));
    }
    out.ratio = spreadOf(cpu);
    out.wallRatio = spreadOf(wall);
    // The median of one Timing member, picked by a pointer to member, e.g. &Timing::cpu.
    const auto median = [](const std::vector<Timing>& v, double Timing::*m) {
        std::vector<double> x;
        for (const Timing& t : v)
            x.push_back(t.*m);
        return spreadOf(x).median;
    };
    std::printf("%s: %lld rows; CPU layer %.3f s, bare %.3f s, ratio %.3f (%.3f-%.3f); wall layer %.3f s,"
                " bare %.3f s, ratio %.3f (%.3f-%.3f) (medians of %d pairs, either side first by turns)\n",
                what.toUtf8().constData(), out.checksum.rows, median(out.layer, &Timing::cpu),
                median(out.bare, &Timing::cpu), out.ratio.median, out.ratio.min, out.ratio.max,
                median(out.layer, &Timing::wall), median(out.bare, &Timing::wall), out.wallRatio.median,
                out.wallRatio.min, out.wallRatio.max, pairs);
    return out;
}

// Passes the key as UTF-8 to the char-pointer overload.
void figure(const QString& key, double value) { bench::figure(key.toUtf8().constData(), value); }

// Writes three figures: the median under the key, and the extremes under key_min and key_max.
void spreadFigure(const QString& key, const Spread& s)
{
    figure(key, s.median);
    figure(key + QStringLiteral("_min"), s.min);
    figure(key + QStringLiteral("_max"), s.max);
}

void ratioFigure(const QString& key, const Alternated& a)
{
    // CPU ratios go under the key and wall ratios under key_wall, e.g. key_wall_min.
    spreadFigure(key, a.ratio);
    spreadFigure(key + QStringLiteral("_wall"), a.wallRatio);
}

} // namespace bench
