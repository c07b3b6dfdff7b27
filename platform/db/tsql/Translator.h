#pragma once
// T-SQL batches onto SQLite. A batch becomes a Program: SQLite statements plus the control
// steps that SQLite lacks (variables, IF, WHILE, cursors, SET DATEFORMAT, SELECT INTO),
// which the SQLite backend interprets. Names are rewritten first; SELECT, INSERT, UPDATE,
// DELETE and expressions are parsed into a tree, typed as SQL Server types them (the
// columns' declared types, the parameters' values, data type precedence) and written out
// construct by construct from one table (Constructs.cpp); table definitions come last.
// What the table does not hold is refused with the fragment; nothing half-translated runs.
// The translator reads no files: a SQLite twin of a text is chosen where the text is loaded.
//
// Parameters come out as ":name" and T-SQL variables as "@name", both lower-case, so that
// they bind without regard to case; "@@FETCH_STATUS" becomes "@__fetch_status".

#include "Environment.h"
#include "Error.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace tsql {

struct Node {
    enum class Kind {
        Sql,            // sql: a SQLite statement (a SELECT's rows become the batch's result)
        Declare,        // var, type
        SetVar,         // var = value of sql ("SELECT <expr>") or of the bare parameter `param`
        SelectAssign,   // vars = columns of the last row of sql
        SelectInto,     // table ("#x") created from the rows of sql, with their declared types
        If,             // sql ("SELECT <cond>") true: body, else elseBody
        While,          // while sql is true: body
        Block,          // body
        SetDateFormat,  // dayFirst
        Ignore,         // SET NOCOUNT and the like
        CursorSet,      // var = cursor over sql
        CursorOpen,     // var
        CursorFetch,    // var, fetch ("first", "next", "prior", "last") into vars
        CursorClose,    // var
    };
    Kind kind = Kind::Sql;
    int line = 0;
    QString sql;
    QString var;
    QString type;
    QString param;
    QString fetch;
    QString table;
    QStringList vars;
    bool dayFirst = false;
    bool changesSchema = false; // CREATE, DROP, ALTER, SELECT INTO: the tables' columns change
    std::vector<Node> body;
    std::vector<Node> elseBody;
};

struct Program {
    std::vector<Node> nodes;
    // The answers of the environment the translation used; the program stands for its text
    // only where they hold.
    std::vector<Fact> facts;
    bool holdsIn(const Environment* env) const;
};

// Translates a batch against the environment (null: no catalogue and no parameters, so
// every column's and parameter's type is unknown). The result is cached per distinct text
// and per set of answers it used (thread-safe). Throws tsql::Error.
std::shared_ptr<const Program> translate(const QString& batch, const Environment* env = nullptr);
Program translateUncached(const QString& batch, const Environment* env = nullptr);

// Rewrites one plain statement or expression (no control flow), for tests and tools.
QString rewriteStatement(const QString& statement, const Environment* env = nullptr);

// The table of what the translator accepts: each T-SQL function and operator with what it
// becomes on SQLite. Anything else is refused.
struct Construct {
    const char* tsql;
    const char* sqlite;
    const char* meaning;
};
const std::vector<Construct>& acceptedConstructs();

} // namespace tsql
