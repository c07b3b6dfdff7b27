#pragma once
// The environment of one run of a batch on the embedded database: the handle's catalogue and
// the run's parameters, typed by their values as ADO would declare them. Used under the
// connection's lock, like the catalogue.

#include "SqliteCatalogue.h"
#include "Types.h"
#include "tsql/Environment.h"

namespace db::sqlite {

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
