#pragma once
// The embedded engine's statements on one connection: prepared once and kept for the
// connection's life, bound from a run's variables and parameters, stepped into a result or a
// row sink. Also runs the connection's plain statements (BEGIN, COMMIT, SAVEPOINT). Throws
// DbError with SQLite's codes. Used under the connection's mutex only.

#include "SqliteFrame.h"

#include <QHash>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class SqliteStatements {
public:
    explicit SqliteStatements(sqlite3* handle) : h_(handle) {}

    sqlite3* handle() const { return h_; }

    sqlite::Prepared& prepare(const QString& sql, sqlite::Frame& f);                 // kept
    std::shared_ptr<sqlite::Prepared> compile(const QString& sql, sqlite::Frame& f); // not kept
    // The statement of a node of the batch being run, looked up by text only the first time.
    sqlite::Prepared& prepareNode(const tsql::Node& n, sqlite::Frame& f);
    void bind(const sqlite::Prepared& p, sqlite::Frame& f);
    // Steps a bound statement to the end; rows are collected when it has columns, each
    // `extra` cells wider, or handed to `sink` one by one.
    Result stepAll(sqlite::Prepared& p, sqlite::Frame& f, int extra = 0, RowSink* sink = nullptr);
    // A statement without parameters or rows; its time counts as the transactions' time.
    void execute(const char* sql);
    // Drops the kept statements (the connection finalises them).
    void clear() { cache_.clear(); }
    [[noreturn]] void fail(sqlite::Frame& f, const QString& sql);

private:
    void readColumns(sqlite::Prepared& p);
    int streamRows(sqlite::Prepared& p, int rc, RowSink& sink);
    void bindValue(sqlite::Frame& f, sqlite3_stmt* st, int i, const BindValue& v, const QString& name);

    sqlite3* h_;
    QHash<QString, std::shared_ptr<sqlite::Prepared>> cache_;
    // The texts of the row a sink reads (each()), kept from one run to the next.
    CellTable rowTexts_;
    bool rowTextsBusy_ = false;
};

} // namespace db
