#pragma once
// The embedded engine: a SQLite file with the accounting database attached as schema Buh.
// Runs the T-SQL batches through the translator and hands them to its interpreter; keeps
// the T-SQL session state (DATEFORMAT); its statements keep the prepared statements.

#include "Backend.h"
#include "SqliteCatalogue.h"
#include "SqliteExtensions.h"

#include <memory>

struct sqlite3;

namespace tsql { class Environment; }

namespace db {

class SqliteInterpreter;
class SqliteStatements;

namespace sqlite {
struct Batch;
struct Frame;
} // namespace sqlite

class SqliteBackend : public Backend {
public:
    // Opens an existing database file (never creates one). Throws DbError. A missing or
    // unopenable accounting file does not fail the open: every batch that names Buh then
    // fails with a message naming the key Buh, and the file is never created.
    SqliteBackend(const QString& mainFile, const QString& buhFile);
    ~SqliteBackend() override;

    RawResult execute(const QString& component, const QString& tsql, const Params& params) override;
    Result run(const QString& component, const QString& tsql, const Params& params,
               std::shared_ptr<BatchCache>& cache, int extra) override;
    void each(const QString& component, const QString& tsql, const Params& params, std::shared_ptr<BatchCache>& cache,
              RowSink& sink) override;
    qint64 execValues(const QString& component, const QString& tsql, const Params& params,
                      std::shared_ptr<BatchCache>& cache, const std::vector<BindValue>& values) override;
    void beginTransaction() override;
    void beginLocalTransaction() override;
    void commit() override;
    void rollback() override;
    bool beginRead() override;
    void endRead() override;
    void setBusyTimeout(int milliseconds) override;

    sqlite3* handle() const { return h_; }

    // Time spent, over all connections, in whole batches and in SQLite's own stepping of
    // their statements (for benchmarks: the difference is the layer's per-statement cost).
    struct Profile {
        qint64 batches = 0;
        qint64 statements = 0;
        qint64 batchNs = 0;
        qint64 stepNs = 0;
        qint64 transactionNs = 0; // BEGIN, COMMIT, ROLLBACK
    };
    static void setProfiling(bool on);
    static Profile profile();

private:
    // Runs a batch in a frame set up by the caller (params, extra, sink, values).
    void runBatch(const QString& component, const QString& tsql, std::shared_ptr<BatchCache>& cache,
                  sqlite::Frame& f);
    void attachBuh(const QString& buhFile);
    // Whether the batch's translation still holds for this run: the types of its parameters'
    // values each run, the tables' columns after a statement changed some.
    bool stillHolds(sqlite::Batch& batch, const tsql::Environment& env) const;
    // Closes the handle after its statements (the kept ones and the registered functions').
    void close();

    sqlite3* h_ = nullptr;
    sqlite::Session session_;
    std::unique_ptr<sqlite::Catalogue> catalogue_; // the columns the translator asks for
    std::unique_ptr<SqliteStatements> statements_;
    std::unique_ptr<SqliteInterpreter> interpreter_;
    const quint64 id_;   // tells this connection's batch caches from an earlier one's
    QString buhUnavailable_; // why Buh is not attached; empty when it is (or none was named)
};

// Value of a bound parameter as SQLite stores it: bool as 0/1, dates as
// "yyyy-mm-dd hh:mm:ss", Money as a number, texts as they are (a text never becomes a date).
QVariant toSqliteValue(const QVariant& v);

} // namespace db
