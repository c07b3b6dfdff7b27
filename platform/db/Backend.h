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

// The current row of a statement being stepped, read a column at a time as it is asked for
// (Backend::each): a column nobody asks for is never read.
class RowReader {
public:
    virtual ~RowReader() = default;
    // Reads a column of the current row into `out` (its kind and value), its text into table().
    virtual void read(int column, Cell& out) const = 0;
    // Where the row's texts are (and where a conversion of a cell may keep a value).
    virtual CellTable& table() const = 0;
};

// Takes the rows of a result one at a time while a backend steps its statement
// (Backend::each), keeping none of them.
class RowSink {
public:
    virtual ~RowSink() = default;
    // The fields of the rows to come; the same list object for every run of one statement.
    virtual void fields(const std::shared_ptr<const std::vector<FieldDef>>& fields) = 0;
    // One row, readable during the call only.
    virtual void row(const RowReader& row) = 0;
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
    // The same, the rows of the result handed to `sink` as they are read instead of kept. A
    // batch with more than one result set throws DbError (this default, which reads the
    // result whole first, hands over the last one).
    virtual void each(const QString& component, const QString& tsql, const Params& params,
                      std::shared_ptr<BatchCache>& cache, RowSink& sink)
    {
        Result r = run(component, tsql, params, cache, 0);
        if (!r.hasResultSet)
            return;
        sink.fields(r.fields);
        struct Fetched : RowReader {
            CellTable& rows;
            const Cell* cells = nullptr;
            explicit Fetched(CellTable& t) : rows(t) {}
            void read(int column, Cell& out) const override { out = cells[column]; }
            CellTable& table() const override { return rows; }
        } reader(r.rows);
        for (size_t i = 0; i < r.rows.rowCount(); ++i) {
            reader.cells = r.rows.row(i);
            sink.row(reader);
        }
    }
    // Runs a batch whose parameters take `values`, one for each entry of `params` in its order
    // (whose QVariants are not read then): a statement run for many rows binds them without a
    // QVariant each. The rows affected by the last data statement.
    virtual qint64 execValues(const QString& component, const QString& tsql, const Params& params,
                              std::shared_ptr<BatchCache>& cache, const std::vector<BindValue>& values)
    {
        Params typed = params;
        for (size_t i = 0; i < typed.size() && i < values.size(); ++i)
            typed[i].second = variantOf(values[i]);
        return run(component, tsql, typed, cache, 0).rowsAffected;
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
