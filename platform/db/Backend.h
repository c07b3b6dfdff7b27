#pragma once
// A database engine behind the connection. Called with the connection's mutex held.

#include "Types.h"

#include <QString>
#include <memory>

namespace db {

// What a backend keeps for one query object between runs of its unchanged text (the
// translated batch, its prepared statements). The query owns it and drops it when its
// text changes; a backend recognises only its own (a reopened connection starts afresh).
class BatchCache {
public:
    virtual ~BatchCache() = default;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Runs one T-SQL batch as written in sql/ with its named parameters.
    // Throws DbError naming `component`.
    virtual RawResult execute(const QString& component, const QString& tsql, const Params& params) = 0;
    // The same for a query object: the result in cells, each row `extra` cells wider for
    // the calculated fields; `cache` is the query's (empty at first, filled by the backend).
    virtual Result run(const QString& component, const QString& tsql, const Params& params,
                       std::shared_ptr<BatchCache>& /*cache*/, int extra)
    {
        return toResult(execute(component, tsql, params), extra);
    }
    virtual void beginTransaction() = 0;
    // A transaction that writes only the connection's own temporary tables: it must take no
    // lock on the shared tables (the embedded database's BEGIN IMMEDIATE would). Where the
    // engine locks per object anyway, the ordinary one.
    virtual void beginLocalTransaction() { beginTransaction(); }
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // One read transaction over several statements (Connection::Snapshot). beginRead says
    // whether it began one: not inside another transaction, nor on a backend where it
    // would gain nothing.
    virtual bool beginRead() { return false; }
    virtual void endRead() {}
    // How long a statement waits for another writer's lock before it fails as busy; a
    // backend without such a setting ignores it.
    virtual void setBusyTimeout(int /*milliseconds*/) {}
};

} // namespace db
