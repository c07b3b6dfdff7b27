#pragma once
// A database engine behind the connection. Called with the connection's mutex held.

#include "Types.h"

#include <QString>

namespace db {

class Backend {
public:
    virtual ~Backend() = default;
    // Runs one T-SQL batch as written in sql/ with its named parameters.
    // Throws DbError naming `component`.
    virtual RawResult execute(const QString& component, const QString& tsql, const Params& params) = 0;
    virtual void beginTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // How long a statement waits for another writer's lock before it fails as busy; a
    // backend without such a setting ignores it.
    virtual void setBusyTimeout(int /*milliseconds*/) {}
};

} // namespace db
