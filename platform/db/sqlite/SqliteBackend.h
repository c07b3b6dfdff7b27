#pragma once
// The embedded engine: a SQLite file with the accounting database attached as schema Buh.
// Runs the T-SQL batches through the translator; keeps the T-SQL session state
// (DATEFORMAT) and the prepared statements of the connection.

#include "Backend.h"
#include "SqliteExtensions.h"

#include <QHash>

struct sqlite3;
struct sqlite3_stmt;

namespace tsql { struct Node; }

namespace db {

class SqliteBackend : public Backend {
public:
    // Opens an existing database file (never creates one). Throws DbError. A missing or
    // unopenable accounting file does not fail the open: every batch that names Buh then
    // fails with a message naming the file, and the file is never created.
    SqliteBackend(const QString& mainFile, const QString& buhFile);
    ~SqliteBackend() override;

    RawResult execute(const QString& component, const QString& tsql, const Params& params) override;
    void beginTransaction() override;
    void commit() override;
    void rollback() override;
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
    struct Cursor {
        QString sql;
        std::vector<std::vector<QVariant>> rows;
        int pos = -1;
        bool open = false;
    };
    struct Frame {
        const Params* params = nullptr;
        QString component;
        QHash<QString, Var> vars;
        QHash<QString, Cursor> cursors;
        RawResult result;
    };

    void run(const std::vector<tsql::Node>& nodes, Frame& f);
    void runNode(const tsql::Node& n, Frame& f);
    sqlite3_stmt* prepare(const QString& sql, Frame& f);
    void bind(sqlite3_stmt* st, Frame& f);
    // Steps a bound statement to the end; rows are collected when it has columns.
    RawResult stepAll(sqlite3_stmt* st, Frame& f, const QString& sql);
    QVariant scalar(const QString& sql, Frame& f);
    void assign(Frame& f, const QString& var, const QVariant& value);
    void simple(const char* sql);
    void attachBuh(const QString& buhFile);
    [[noreturn]] void fail(Frame& f, const QString& sql);

    sqlite3* h_ = nullptr;
    sqlite::Session session_;
    QHash<QString, sqlite3_stmt*> cache_;
    QString buhUnavailable_; // why Buh is not attached; empty when it is (or none was named)
};

// Value of a bound parameter as SQLite stores it: bool as 0/1, dates as
// "yyyy-mm-dd hh:mm:ss", Money as a number, texts as they are (a text never becomes a date).
QVariant toSqliteValue(const QVariant& v);

} // namespace db
