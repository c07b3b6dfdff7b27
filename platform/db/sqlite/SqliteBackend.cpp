// The SQLite backend's connection: opening, the accounting file, transactions, profiling, running a batch.
#include "SqliteBackend.h"

#include "SqliteBackendParts.h"
#include "SqliteFrame.h"
#include "SqliteInterpreter.h"
#include "SqliteRunEnvironment.h"
#include "SqliteStatements.h"

#include "DbError.h"
#include "tsql/Error.h"
#include "tsql/Token.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>

namespace db {

using namespace sqlite;

namespace {

std::atomic<quint64> nextBackendId{1};

// Whether a T-SQL text names the accounting database ("Buh..table", "Buh.dbo.f", "[Buh].").
// Tokens, so that a comment or a string holding "Buh." does not count.
bool namesBuh(const QString& tsqlText)
{
    std::vector<tsql::Token> tokens;
    try {
        tokens = tsql::tokenize(tsqlText);
    } catch (const tsql::Error&) {
        return false; // the translator reports it
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
        const tsql::Token& t = tokens[i];
        const bool buh = t.isWord("BUH")
            || (t.is(tsql::TokenKind::Quoted)
                && t.text.mid(1, t.text.size() - 2).compare(QLatin1String("Buh"), Qt::CaseInsensitive) == 0);
        if (!buh)
            continue;
        size_t j = i + 1;
        while (j < tokens.size() && tokens[j].isTrivia())
            ++j;
        if (j < tokens.size() && tokens[j].isOp("."))
            return true;
    }
    return false;
}

// A table that every accounting database holds: the accounting documents' headers.
constexpr const char* kAccountingTable = "tbTovOt";

// Whether the attached database `schema` holds the table `name`; Unknown when its catalogue
// cannot be read (the statements that read it then report why).
enum class Holds { Yes, No, Unknown };
Holds holdsTable(sqlite3* h, const char* schema, const char* name)
{
    const QByteArray sql = QByteArray("SELECT 1 FROM ") + schema
        + ".sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE";
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    return rc == SQLITE_ROW ? Holds::Yes : rc == SQLITE_DONE ? Holds::No : Holds::Unknown;
}

} // namespace

SqliteBackend::SqliteBackend(const QString& mainFile, const QString& buhFile) : id_(nextBackendId++)
{
    // Messages name the key, never its value: a value with a ';' left out runs on into the
    // next element ("sarvik.db Password=...").
    if (!QFileInfo::exists(mainFile))
        throw DbError(QStringLiteral("Файл базы данных, указанный в ключе Data Source, не найден"), {},
                      QStringLiteral("open"));
    const QByteArray path = mainFile.toUtf8();
    // URI names are honoured so that ATTACH can ask for an existing file (mode=rw).
    // No mutex of SQLite's own: every use of the handle is under the connection's mutex
    // (see Backend), and SQLite's would be taken again for every value read of every row.
    const int rc = sqlite3_open_v2(path.constData(), &h_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = h_ ? QString::fromUtf8(sqlite3_errmsg(h_)) : QStringLiteral("нет памяти");
        sqlite3_close_v2(h_);
        h_ = nullptr;
        throw DbError(msg, {}, QStringLiteral("open"), {rc, {}});
    }
    sqlite3_extended_result_codes(h_, 1);
    sqlite3_busy_timeout(h_, 30000);
    // Write-ahead log: a committed invoice costs no full sync of the file, and the
    // classifier may read while the workstation writes.
    sqlite3_exec(h_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    try {
        sqlite::registerTsqlExtensions(h_, &session_);
        catalogue_ = std::make_unique<sqlite::Catalogue>(h_);
        statements_ = std::make_unique<SqliteStatements>(h_);
        interpreter_ = std::make_unique<SqliteInterpreter>(*statements_, *catalogue_, session_);
        if (!buhFile.isEmpty())
            attachBuh(buhFile);
        // The catalogue views that T-SQL texts look columns up in.
        statements_->execute("CREATE TEMP VIEW IF NOT EXISTS syscolumns AS "
               "SELECT p.name AS name, m.rowid AS id, 1 - p.\"notnull\" AS isnullable "
               "FROM main.sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table'");
    } catch (...) {
        close();
        throw;
    }
}

void SqliteBackend::attachBuh(const QString& buhFile)
{
    // As on SQL Server, a missing accounting database fails only what reads it. mode=rw:
    // a plain ATTACH would create an empty file in its place.
    if (!QFileInfo::exists(buhFile)) {
        buhUnavailable_ = QStringLiteral("База данных бухгалтерии недоступна: файл, указанный в ключе Buh, не найден");
        return;
    }
    const QByteArray uri = QUrl::fromLocalFile(buhFile).toEncoded() + "?mode=rw";
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(h_, "ATTACH DATABASE ?1 AS Buh", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    // SQLite's text would quote the path, and is English.
    if (rc != SQLITE_DONE) {
        const int why = rc & 0xff;
        buhUnavailable_ = QStringLiteral("База данных бухгалтерии недоступна: файл, указанный в ключе Buh, %1")
                              .arg(why == SQLITE_NOTADB    ? QStringLiteral("повреждён или не является базой данных")
                                   : why == SQLITE_CORRUPT ? QStringLiteral("повреждён")
                                                           : QStringLiteral("не открывается"));
        return;
    }
    // A database file of another kind (the trade database's, when the two keys are swapped)
    // would fail every accounting text with "no such table", in English.
    if (holdsTable(h_, "Buh", kAccountingTable) == Holds::No) {
        buhUnavailable_ = QStringLiteral("База данных бухгалтерии недоступна: файл, указанный в ключе Buh, не является "
                                         "базой данных бухгалтерии");
        return;
    }
    // As the main file: a read then costs no lock of the file and no look for a journal.
    sqlite3_exec(h_, "PRAGMA Buh.journal_mode=WAL", nullptr, nullptr, nullptr);
}

SqliteBackend::~SqliteBackend()
{
    close();
}

void SqliteBackend::close()
{
    interpreter_.reset();
    statements_.reset();
    sqlite::finalizeStatements(h_); // the kept ones and those the registered functions keep
    sqlite3_close_v2(h_);
    h_ = nullptr;
}

void SqliteBackend::beginTransaction() { statements_->execute("BEGIN IMMEDIATE"); }
// Deferred: each database is locked by the first statement that touches it, so writes to the
// temporary database alone leave the shared files free for other workstations.
void SqliteBackend::beginLocalTransaction() { statements_->execute("BEGIN"); }
void SqliteBackend::commit() { statements_->execute("COMMIT"); }
void SqliteBackend::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(h_, milliseconds);
}

// A deferred transaction: the first read takes the read locks (in write-ahead-log mode no
// writer waits for it) and keeps them to the end, instead of once per statement.
bool SqliteBackend::beginRead()
{
    if (!sqlite3_get_autocommit(h_))
        return false;
    statements_->execute("BEGIN");
    return true;
}

void SqliteBackend::endRead()
{
    if (sqlite3_get_autocommit(h_))
        return;
    try {
        statements_->execute("COMMIT");
    } catch (const DbError&) {
        rollback();
    }
}

void SqliteBackend::rollback()
{
    if (!sqlite3_get_autocommit(h_))
        statements_->execute("ROLLBACK");
}

void SqliteBackend::setProfiling(bool on)
{
    profiling = on;
    profBatches = profStatements = profBatchNs = profStepNs = profTransactionNs = 0;
}

SqliteBackend::Profile SqliteBackend::profile()
{
    return Profile{profBatches.load(), profStatements.load(), profBatchNs.load(), profStepNs.load(),
                   profTransactionNs.load()};
}

bool SqliteBackend::stillHolds(sqlite::Batch& batch, const tsql::Environment& env) const
{
    const bool tablesChecked = batch.catalogueGeneration == catalogue_->generation();
    for (const tsql::Fact& f : batch.program->facts)
        if ((f.parameter || !tablesChecked) && !f.holdsIn(env))
            return false;
    batch.catalogueGeneration = catalogue_->generation();
    return true;
}

RawResult SqliteBackend::execute(const QString& component, const QString& text, const Params& params)
{
    std::shared_ptr<BatchCache> once;
    return toRawResult(run(component, text, params, once, 0));
}

Result SqliteBackend::run(const QString& component, const QString& text, const Params& params,
                          std::shared_ptr<BatchCache>& cache, int extra)
{
    Frame f;
    f.params = &params;
    f.extra = extra;
    runBatch(component, text, cache, f);
    return std::move(f.result);
}

void SqliteBackend::each(const QString& component, const QString& text, const Params& params,
                         std::shared_ptr<BatchCache>& cache, RowSink& sink)
{
    Frame f;
    f.params = &params;
    f.sink = &sink;
    runBatch(component, text, cache, f);
}

qint64 SqliteBackend::execValues(const QString& component, const QString& text, const Params& params,
                                 std::shared_ptr<BatchCache>& cache, const std::vector<BindValue>& values)
{
    Frame f;
    f.params = &params;
    f.values = &values;
    runBatch(component, text, cache, f);
    return f.result.rowsAffected;
}

void SqliteBackend::runBatch(const QString& component, const QString& text, std::shared_ptr<BatchCache>& cache, sqlite::Frame& f)
{
    // A setting to mend rather than a database out of reach: shown in its own words, which
    // name the key.
    if (!buhUnavailable_.isEmpty() && namesBuh(text))
        throw DbError(buhUnavailable_, component, QStringLiteral("execute"));
    const sqlite::RunEnvironment env(*catalogue_, *f.params);
    auto* batch = dynamic_cast<Batch*>(cache.get());
    try {
        if (!batch || batch->backendId != id_ || !stillHolds(*batch, env)) {
            auto fresh = std::make_shared<Batch>();
            fresh->backendId = id_;
            fresh->catalogueGeneration = catalogue_->generation();
            fresh->program = tsql::translate(text, &env);
            batch = fresh.get();
            cache = std::move(fresh);
        }
    } catch (const tsql::Error& e) {
        throw DbError(e.message(), component, QStringLiteral("translate"));
    } catch (const DbError& e) { // the catalogue could not be read
        throw DbError(e.message(), component, e.action(), {e.nativeCode(), e.sqlState()});
    }
    QElapsedTimer timer;
    if (profiling)
        timer.start();
    f.component = component;
    f.batch = batch;
    const std::shared_ptr<const tsql::Program> program = batch->program; // alive while it runs
    interpreter_->runNodes(program->nodes, f);
    if (profiling) {
        profBatches += 1;
        profBatchNs += timer.nsecsElapsed();
    }
}

} // namespace db
