#pragma once
// What the translator asks of an embedded database: the declared columns of its tables,
// read from the handle once per table, and the types of one run's parameters. Used under
// the connection's lock, like the handle.

#include "Types.h"
#include "tsql/Environment.h"

#include <QHash>

struct sqlite3;

namespace db::sqlite {

class Catalogue {
public:
    explicit Catalogue(sqlite3* handle) : h_(handle) {}
    // Columns of `name` in `schema` ("" for SQLite's search order), as declared.
    const std::vector<tsql::CatalogueColumn>& columns(const QString& schema, const QString& name) const;
    // A statement changed some table's columns: every table is read again when next asked.
    void forget();
    // Counts forget(): a translation checked against one generation holds while it lasts.
    quint64 generation() const { return generation_; }

private:
    sqlite3* h_;
    mutable QHash<QString, std::vector<tsql::CatalogueColumn>> tables_;
    quint64 generation_ = 0;
};

// The environment of one run: the handle's catalogue and the run's parameters, typed by
// their values as ADO would declare them.
class RunEnvironment : public tsql::Environment {
public:
    RunEnvironment(const Catalogue& catalogue, const Params& params) : catalogue_(catalogue), params_(params) {}
    const std::vector<tsql::CatalogueColumn>& columns(const QString& schema, const QString& name) const override;
    tsql::SqlType parameterType(const QString& name) const override;

private:
    const Catalogue& catalogue_;
    const Params& params_;
};

// The T-SQL type a bound value stands for: a text nvarchar, an int int, a 64-bit integer
// bigint, a double float, Money money, a bool bit, a date datetime, a null value Null.
tsql::SqlType parameterTypeOf(const QVariant& value);

} // namespace db::sqlite
