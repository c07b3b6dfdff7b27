#pragma once
// The embedded engine: a SQLite file with the accounting database attached as schema Buh.
// Runs the T-SQL batches through the translator; keeps the T-SQL session state
// (DATEFORMAT) and the prepared statements of the connection.

#include "Backend.h"
#include "SqliteCatalogue.h"
#include "SqliteExtensions.h"

#include <QHash>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace tsql { struct Node; }

namespace db {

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
    struct Var {
        QString type;
        QVariant value;
    };
    // A batch's variables: a handful, looked up by their exact name (as QHash did) without
    // a table to allocate for every run.
    class Vars {
    public:
        Var* find(const QString& name)
        {
            for (auto& [k, v] : vars_)
                if (k == name)
                    return &v;
            return nullptr;
        }
        void insert(const QString& name, Var v)
        {
            if (Var* old = find(name))
                *old = std::move(v);
            else
                vars_.emplace_back(name, std::move(v));
        }
    private:
        std::vector<std::pair<QString, Var>> vars_;
    };
    struct Cursor {
        QString sql;
        CellTable rows;
        int pos = -1;
        bool open = false;
    };
    // A prepared statement with what is read of it once: its columns and, for each of its
    // parameters, whether a T-SQL variable or a named parameter feeds it.
    struct Prepared {
        sqlite3_stmt* st = nullptr;   // finalised with the connection (finalizeStatements)
        QString sql;
        std::shared_ptr<const std::vector<FieldDef>> columns;
        int reprepares = 0;           // SQLite's count when the columns were read
        struct Slot {
            bool variable = false;    // "@name"
            QString name;             // the variable with its '@'; a parameter without its ':'
            QString lower;            // a parameter's name in lower case, as a query keeps it
            mutable size_t hint = 0;  // where the parameter stood in the last run's list
        };
        std::vector<Slot> inputs;
    };
    struct Batch;
    struct Frame {
        const Params* params = nullptr;
        QString component;
        Batch* batch = nullptr;
        int extra = 0;
        RowSink* sink = nullptr;                          // each(): takes the result's rows
        bool streamed = false;                            // a result set went to the sink
        const std::vector<BindValue>* values = nullptr;   // execValues(): the parameters' values
        Vars vars;
        QHash<QString, Cursor> cursors;
        Result result;
    };

    // Runs a batch in a frame set up by the caller (params, extra, sink, values).
    void runBatch(const QString& component, const QString& tsql, std::shared_ptr<BatchCache>& cache, Frame& f);
    void runNodes(const std::vector<tsql::Node>& nodes, Frame& f);
    void runNode(const tsql::Node& n, Frame& f);
    Prepared& prepare(const QString& sql, Frame& f);   // kept for the connection's life
    std::shared_ptr<Prepared> compile(const QString& sql, Frame& f); // not kept
    // The statement of a node of the batch being run, looked up by text only the first time.
    Prepared& prepareNode(const tsql::Node& n, Frame& f);
    void bind(const Prepared& p, Frame& f);
    void bindValue(Frame& f, sqlite3_stmt* st, int i, const BindValue& v, const QString& name);
    // Steps a bound statement to the end; rows are collected when it has columns, each
    // `extra` cells wider, or handed to `sink` one by one.
    Result stepAll(Prepared& p, Frame& f, int extra = 0, RowSink* sink = nullptr);
    QVariant scalar(const tsql::Node& n, Frame& f);
    void assign(Frame& f, const QString& var, const QVariant& value);
    void simple(const char* sql);
    void attachBuh(const QString& buhFile);
    [[noreturn]] void fail(Frame& f, const QString& sql);
    // Whether the batch's translation still holds for this run: the types of its parameters'
    // values each run, the tables' columns after a statement changed some.
    bool stillHolds(Batch& batch, const tsql::Environment& env) const;

    sqlite3* h_ = nullptr;
    sqlite::Session session_;
    std::unique_ptr<sqlite::Catalogue> catalogue_; // the columns the translator asks for
    QHash<QString, std::shared_ptr<Prepared>> cache_;
    const quint64 id_;   // tells this connection's batch caches from an earlier one's
    QString buhUnavailable_; // why Buh is not attached; empty when it is (or none was named)
    // The texts of the row a sink reads (each()), kept from one run to the next.
    CellTable rowTexts_;
    bool rowTextsBusy_ = false;
};

// Value of a bound parameter as SQLite stores it: bool as 0/1, dates as
// "yyyy-mm-dd hh:mm:ss", Money as a number, texts as they are (a text never becomes a date).
QVariant toSqliteValue(const QVariant& v);

} // namespace db
