/*
 * Holds one Backend, chosen by the connection string's Provider and created when first needed, and
 * guards it with a recursive mutex so that a thread holding a Lock, Transaction or Snapshot can
 * still run statements through the same calls. Each query call takes the mutex, opens on demand
 * and forwards to the backend, so no other thread can close or replace the backend between the
 * open and the statement. A failed open is kept in openFailure_ and thrown again by later calls
 * until open, close, setBaseDir or setConnectionString clears it. The busy timeout is stored so
 * each newly created backend receives it. Transaction and Snapshot begin their work in the
 * constructor and undo or end it in the destructor.
 */
#include "Connection.h"

#include "DbError.h"
#include "odbc/OdbcBackend.h"
#include "sqlite/SqliteBackend.h"

#include <QDir>

#include <algorithm>

namespace db {

Connection::Connection()
{
    settleLocalTimeZone();
}
Connection::~Connection() = default;

void Connection::setBaseDir(const QString& dir)
{
    std::lock_guard lock(mutex_);
    baseDir_ = dir;
    // Cleared so that the next statement makes a fresh attempt with the new folder instead of
    // throwing the old error.
    openFailure_.reset();
}

void Connection::setConnectionString(const QString& text)
{
    std::lock_guard lock(mutex_);
    connectionString_ = text;
    openFailure_.reset();
    try {
        // Parsed here only to answer isEmbedded without opening; the Provider value is trimmed and
        // compared ignoring case.
        embedded_ = ConnectionString::parse(text).value(QStringLiteral("Provider")).trimmed().compare(
                        QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
    } catch (const DbError&) {
        embedded_ = false; // opening reports the malformed string
    }
}

bool Connection::isOpen() const
{
    std::lock_guard lock(mutex_);
    return backend_ != nullptr;
}

bool Connection::isEmbedded() const
{
    std::lock_guard lock(mutex_);
    return embedded_;
}

void Connection::close()
{
    std::lock_guard lock(mutex_);
    backend_.reset();
    openFailure_.reset();
}

void Connection::open()
{
    std::lock_guard lock(mutex_);
    // The old backend is dropped before the attempt, so a failed reopen leaves the connection
    // closed rather than on the previous backend.
    backend_.reset();
    openFailure_.reset();
    try {
        openBackend();
    } catch (const DbError& e) {
        // The copy kept here is what openOnDemand throws for every later statement.
        openFailure_ = e;
        throw;
    }
}

void Connection::openOnDemand()
{
    // Runs with the mutex already held by the caller; while a failure is remembered, no new
    // attempt is made.
    if (openFailure_)
        throw *openFailure_;
    open();
}

void Connection::openBackend()
{
    // An empty or blanks-only string is rejected before parsing.
    if (connectionString_.trimmed().isEmpty())
        throw DbError(QStringLiteral("Строка подключения к базе данных не задана"), {}, QStringLiteral("open"));
    const ConnectionString cs = ConnectionString::parse(connectionString_);
    const QString provider = cs.value(QStringLiteral("Provider")).trimmed();
    auto is = [&](const char* p) { return provider.compare(QLatin1String(p), Qt::CaseInsensitive) == 0; };
    if (is("SQLite")) {
        const QString main = cs.value(QStringLiteral("Data Source"));
        if (main.isEmpty())
            throw DbError(QStringLiteral("В строке подключения нет ключа Data Source"), {}, QStringLiteral("open"));
        auto resolve = [&](const QString& f) {
            // A relative name is resolved against baseDir_, or the current folder when none is
            // set; an absolute name passes through absoluteFilePath unchanged, and an empty one
            // (an absent key) stays empty, e.g. "data.db" with baseDir_ "/opt/app" gives
            // "/opt/app/data.db".
            return f.isEmpty() ? f : QDir(baseDir_.isEmpty() ? QDir::currentPath() : baseDir_).absoluteFilePath(f);
        };
        backend_ = std::make_unique<SqliteBackend>(resolve(main), resolve(cs.value(QStringLiteral("Buh"))));
    } else if (is("SQLOLEDB") || is("SQLOLEDB.1") || is("MSOLEDBSQL") || is("MSOLEDBSQL19")
               || provider.startsWith(QLatin1String("SQLNCLI"), Qt::CaseInsensitive)) {
        // The listed OLE DB provider names and any beginning with SQLNCLI all go to the ODBC
        // backend, which gets the parsed pairs.
        backend_ = std::make_unique<OdbcBackend>(cs);
    } else if (provider.isEmpty()) {
        throw DbError(QStringLiteral("В строке подключения не указан поставщик данных (Provider)"), {}, QStringLiteral("open"));
    } else {
        // The value itself is never quoted: with a ';' left out it runs on into the next
        // element ("SQLOLEDB.1Password=..."), and what follows may be a password.
        const bool runsOn = std::any_of(provider.cbegin(), provider.cend(), [](QChar c) {
            return c.isSpace() || c == u';' || c == u',' || c == u'=';
        });
        throw DbError(runsOn ? QStringLiteral("Неверная строка подключения: значение ключа Provider не отделено "
                                              "знаком «;» от следующего ключа")
                             : QStringLiteral("Поставщик данных, указанный в ключе Provider, не поддерживается"),
                      {}, QStringLiteral("open"));
    }
    // -1 means never set, so the backend keeps its own default; otherwise the stored value is
    // applied to every backend this creates.
    if (busyTimeoutMs_ >= 0)
        backend_->setBusyTimeout(busyTimeoutMs_);
}

void Connection::setBusyTimeout(int milliseconds)
{
    std::lock_guard lock(mutex_);
    // Stored even when closed, so a later open applies it.
    busyTimeoutMs_ = milliseconds;
    if (backend_)
        backend_->setBusyTimeout(milliseconds);
}

RawResult Connection::execute(const QString& component, const QString& tsql, const Params& params)
{
    std::lock_guard lock(mutex_);
    if (!backend_)
        openOnDemand();
    return backend_->execute(component, tsql, params);
}

Result Connection::run(const QString& component, const QString& tsql, const Params& params,
                       std::shared_ptr<BatchCache>& cache, int extra)
{
    std::lock_guard lock(mutex_);
    if (!backend_)
        openOnDemand();
    return backend_->run(component, tsql, params, cache, extra);
}

void Connection::each(const QString& component, const QString& tsql, const Params& params,
                      std::shared_ptr<BatchCache>& cache, RowSink& sink)
{
    std::lock_guard lock(mutex_);
    if (!backend_)
        openOnDemand();
    backend_->each(component, tsql, params, cache, sink);
}

qint64 Connection::execValues(const QString& component, const QString& tsql, const Params& params,
                              std::shared_ptr<BatchCache>& cache, const std::vector<BindValue>& values)
{
    std::lock_guard lock(mutex_);
    if (!backend_)
        openOnDemand();
    return backend_->execValues(component, tsql, params, cache, values);
}

// lock_ is declared after c_, so the connection's mutex is taken before the body opens and begins;
// if begin throws, lock_ is released as the member is destroyed.
Connection::Transaction::Transaction(Connection& c, Scope scope) : c_(c), lock_(c)
{
    if (!c_.backend_)
        c_.openOnDemand();
    if (scope == Scope::Local)
        c_.backend_->beginLocalTransaction();
    else
        c_.backend_->beginTransaction();
}

Connection::Transaction::~Transaction()
{
    // Nothing to undo after commit, or when the backend was closed while the transaction was
    // alive.
    if (done_ || !c_.backend_)
        return;
    try {
        c_.backend_->rollback();
    } catch (...) {
        // A destructor never throws; the connection reports the failure on its next use.
    }
}

void Connection::Transaction::commit()
{
    c_.backend_->commit();
    // Set only after commit returns, so a commit that throws still leaves the destructor to roll
    // back.
    done_ = true;
}

Connection::Snapshot::Snapshot(Connection& c) : c_(c), lock_(c.mutex_)
{
    begin();
}

Connection::Snapshot::~Snapshot()
{
    end();
}

void Connection::Snapshot::begin()
{
    if (!c_.backend_)
        c_.openOnDemand();
    // reading_ records whether the backend actually began a read transaction; the default backend
    // returns false and end then does nothing.
    reading_ = c_.backend_->beginRead();
}

void Connection::Snapshot::end() noexcept
{
    if (!reading_ || !c_.backend_)
        return;
    // Cleared before endRead, so a second end, or one after a throwing endRead, does not call the
    // backend again.
    reading_ = false;
    try {
        c_.backend_->endRead();
    } catch (...) {
        // Only reads ran in it; the connection reports a failure on its next use.
    }
}

} // namespace db
