#pragma once
// The embedded engine's interpreter of a translated batch: runs its nodes one by one, each
// kind by its own handler (statements, variables, control flow, cursors, SELECT INTO), over
// the connection's statements. Throws DbError naming the query component. Used under the
// connection's mutex only.

#include "SqliteFrame.h"

struct sqlite3_stmt;

namespace db {

class SqliteStatements;

namespace sqlite {
class Catalogue;
struct Session;
} // namespace sqlite

class SqliteInterpreter {
public:
    SqliteInterpreter(SqliteStatements& statements, sqlite::Catalogue& catalogue, sqlite::Session& session)
        : statements_(statements), catalogue_(catalogue), session_(session)
    {
    }

    void runNodes(const std::vector<tsql::Node>& nodes, sqlite::Frame& f);

private:
    void runNode(const tsql::Node& n, sqlite::Frame& f);
    void runSql(const tsql::Node& n, sqlite::Frame& f);
    void setVar(const tsql::Node& n, sqlite::Frame& f);
    void selectAssign(const tsql::Node& n, sqlite::Frame& f);
    void selectInto(const tsql::Node& n, sqlite::Frame& f);
    void runWhile(const tsql::Node& n, sqlite::Frame& f);
    void cursorSet(const tsql::Node& n, sqlite::Frame& f);
    void cursorOpen(const tsql::Node& n, sqlite::Frame& f);
    void cursorFetch(const tsql::Node& n, sqlite::Frame& f);
    void cursorClose(const tsql::Node& n, sqlite::Frame& f);

    // SELECT INTO's parts: the new table's column definitions (a column without a declared
    // type takes the type of its values), the table made, and its rows inserted as one.
    QStringList intoColumns(const QStringList& decls, const Result& r);
    void createTable(const QString& quoted, const QStringList& defs, sqlite::Frame& f);
    void insertRows(const QString& quoted, int cols, const Result& r, sqlite::Frame& f);

    // The first cell of a node's statement; null without rows.
    QVariant scalar(const tsql::Node& n, sqlite::Frame& f);
    void assign(sqlite::Frame& f, const QString& var, const QVariant& value);

    SqliteStatements& statements_;
    sqlite::Catalogue& catalogue_;
    sqlite::Session& session_;
};

} // namespace db
