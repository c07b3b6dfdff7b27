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
};

class Environment {
public:
    virtual ~Environment() = default;
    // The columns of table or view `name` in `schema` ("" for SQLite's search order: the
    // temporary tables, then main, then the attached databases; "Buh"; "temp"), in order;
    // empty when there is no such table. `name` is as the text writes it, unquoted
    // ("documents", "#invoices").
    virtual std::vector<CatalogueColumn> columns(const QString& schema, const QString& name) const = 0;
    // The type of the value bound to parameter `name` (lower case, without ':'): Null for a
    // bound null, Unknown when none is bound.
    virtual SqlType parameterType(const QString& name) const = 0;
};

// One answer a translation used: the columns of a table ("name:type,...") or the type of a
// parameter.
struct Fact {
    bool parameter = false;
    QString schema;
    QString name;
    QString columns;   // a table's: columnsAnswer()
    SqlType type;      // a parameter's
    // Whether the environment still gives this answer.
    bool holdsIn(const Environment& env) const;
};

// A table's columns as a fact records them.
QString columnsAnswer(const std::vector<CatalogueColumn>& columns);

} // namespace tsql
