#pragma once
// What a translation asks of the database and of the run: the declared columns of the
// tables a text names, and the types of the values bound to its parameters. T-SQL decides
// by these types what '+' does, which operand a comparison converts and what CAST keeps;
// the translator asks instead of guessing. Each answer it used becomes a fact of the
// translated program, which is run again only where its facts still hold.

#include "SqlType.h"

#include <QString>
#include <vector>

namespace tsql {

struct CatalogueColumn {
    QString name;
    QString type; // as declared ("varchar(20)", "INT"); empty when the column has none
    bool operator==(const CatalogueColumn&) const = default;
};

class Environment {
public:
    virtual ~Environment() = default;
    // The columns of table or view `name` in `schema` ("" for SQLite's search order: the
    // temporary tables, then main, then the attached databases; "Buh"; "temp"), in order;
    // empty when there is no such table. `name` is as the text writes it, unquoted
    // ("documents", "#invoices"). The list stays valid until the environment is asked again.
    virtual const std::vector<CatalogueColumn>& columns(const QString& schema, const QString& name) const = 0;
    // The type of the value bound to parameter `name` (lower case, without ':'): Null for a
    // bound null, Unknown when none is bound.
    virtual SqlType parameterType(const QString& name) const = 0;
};

// One answer a translation used: the columns of a table or the type of a parameter.
struct Fact {
    bool parameter = false;
    QString schema;
    QString name;
    std::vector<CatalogueColumn> columns; // a table's
    SqlType type;                         // a parameter's
    // Whether the environment still gives this answer.
    bool holdsIn(const Environment& env) const;
};

} // namespace tsql
