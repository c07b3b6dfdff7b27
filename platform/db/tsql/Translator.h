#pragma once
// T-SQL batches onto SQLite. A batch becomes a Program: SQLite statements plus the control
// steps that SQLite lacks (variables, IF, WHILE, cursors, SET DATEFORMAT, SELECT INTO),
// which the SQLite backend interprets. Each rewrite of an expression is a named pass,
// applied in a fixed order: names, concatenation, casts, functions, select-list aliases,
// temporary tables, UPDATE ... FROM. What the translator does not know fails here or in
// SQLite's parser; nothing half-translated runs.
//
// Parameters come out as ":name" and T-SQL variables as "@name", both lower-case, so that
// they bind without regard to case; "@@FETCH_STATUS" becomes "@__fetch_status".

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
    std::vector<Node> body;
    std::vector<Node> elseBody;
};

struct Program {
    std::vector<Node> nodes;
};

// Translates a batch; the result is cached per distinct text (thread-safe). A built-in text
// with a twin planned for SQLite ("<Component>.sqlite.sql") translates as its twin (a twin
// of the same length line for line, with the lines its caller wrote).
// Throws tsql::Error.
std::shared_ptr<const Program> translate(const QString& batch);
Program translateUncached(const QString& batch);

// Rewrites one plain statement or expression (no control flow), for tests and tools.
QString rewriteStatement(const QString& statement);

} // namespace tsql
