// The embedded engine's interpreter of a translated batch: variables, control flow, cursors, SELECT INTO.
#include "SqliteInterpreter.h"

#include "SqliteBackend.h"
#include "SqliteBackendParts.h"
#include "SqliteCatalogue.h"
#include "SqliteExtensions.h"
#include "SqliteStatements.h"

#include "DbError.h"

#include <sqlite3.h>

#include <algorithm>

namespace db {

using namespace sqlite;
using tsql::Node;

namespace {

// A condition holds only when its value is non-null and reads as a nonzero integer, so NULL (from
// a comparison with NULL, for instance) is false, and so is a text that does not read as a number.
bool isTrue(const QVariant& v) { return !v.isNull() && v.toLongLong() != 0; }

} // namespace

// Reads every row of the statement, although only the cell at row 0, column 0 is used. A statement
// with no columns gives null too.
QVariant SqliteInterpreter::scalar(const Node& n, Frame& f)
{
    Prepared& p = statements_.prepareNode(n, f);
    statements_.bind(p, f);
    Result r = statements_.stepAll(p, f);
    if (r.rows.empty() || r.rows.width() == 0)
        return QVariant();
    return r.rows.value(0, 0);
}

// The value is first brought to its SQLite storage form and then converted to the variable's
// declared type. A name with no DECLARE before it in this run throws.
void SqliteInterpreter::assign(Frame& f, const QString& var, const QVariant& value)
{
    Var* it = f.vars.find(var);
    if (!it)
        throw DbError(QStringLiteral("Не объявлена переменная %1").arg(var), f.component);
    it->value = convertForType(it->type, toSqliteValue(value));
}

void SqliteInterpreter::runNodes(const std::vector<Node>& nodes, Frame& f)
{
    for (const Node& n : nodes)
        runNode(n, f);
}

// Declare stores a null value under the name; a second DECLARE of the same name replaces the first
// along with its value.
void SqliteInterpreter::runNode(const Node& n, Frame& f)
{
    switch (n.kind) {
    case Node::Kind::Sql: runSql(n, f); break;
    case Node::Kind::Declare: f.vars.insert(n.var, Var{n.type, QVariant()}); break;
    case Node::Kind::SetVar: setVar(n, f); break;
    case Node::Kind::SelectAssign: selectAssign(n, f); break;
    case Node::Kind::SelectInto: selectInto(n, f); break;
    // The condition's statement runs on each pass, and its truth picks the body or the else body;
    // an empty else body does nothing.
    case Node::Kind::If: runNodes(isTrue(scalar(n, f)) ? n.body : n.elseBody, f); break;
    case Node::Kind::While: runWhile(n, f); break;
    case Node::Kind::Block: runNodes(n.body, f); break;
    // This changes the connection's session, not the frame, so the date format stays in force
    // after this run ends.
    case Node::Kind::SetDateFormat: session_.dayFirst = n.dayFirst; break;
    case Node::Kind::Ignore: break;
    case Node::Kind::CursorSet: cursorSet(n, f); break;
    case Node::Kind::CursorOpen: cursorOpen(n, f); break;
    case Node::Kind::CursorFetch: cursorFetch(n, f); break;
    case Node::Kind::CursorClose: cursorClose(n, f); break;
    }
}

// The rows go to the frame's sink only when there is a sink and the statement has columns;
// otherwise they are collected into the result. A later statement with a result set replaces the
// earlier result but keeps the row count set so far.
void SqliteInterpreter::runSql(const Node& n, Frame& f)
{
    Prepared& p = statements_.prepareNode(n, f);
    RowSink* sink = nullptr;
    // The column count is known once the statement is prepared, before any step, so a second
    // result set is refused before it runs.
    if (f.sink && sqlite3_column_count(p.st) > 0) {
        if (f.streamed)
            throw DbError(QStringLiteral("Запрос вернул больше одного набора данных"), f.component);
        sink = f.sink;
        f.streamed = true;
    }
    statements_.bind(p, f);
    Result r = statements_.stepAll(p, f, f.extra, sink);
    // The catalogue's cached table facts are dropped after a schema change, so later lookups read
    // the new columns.
    if (n.changesSchema)
        catalogue_.forget();
    if (r.hasResultSet) {
        const qint64 affected = f.result.rowsAffected;
        f.result = std::move(r);
        f.result.rowsAffected = affected;
    } else {
        f.result.rowsAffected = r.rowsAffected;
    }
}

// A SET either takes the first cell of its own statement or, when the node names a parameter, that
// parameter's value. The loop does not stop at the first match, so with duplicate names the last
// one wins. execValues() supplies the values from f.values; other runs use the parameters'
// QVariants.
void SqliteInterpreter::setVar(const Node& n, Frame& f)
{
    if (n.param.isEmpty()) {
        assign(f, n.var, scalar(n, f));
        return;
    }
    QVariant value;
    bool found = false;
    for (size_t i = 0; i < f.params->size(); ++i)
        if ((*f.params)[i].first.size() == n.param.size() // names of another length differ anyway
            && (*f.params)[i].first.compare(n.param, Qt::CaseInsensitive) == 0) {
            value = f.values ? variantOf((*f.values)[i]) : (*f.params)[i].second;
            found = true;
        }
    if (!found)
        throw DbError(QStringLiteral("Не задан параметр :%1").arg(n.param), f.component);
    assign(f, n.var, value);
}

// The last row's cells are assigned. With no rows the variables keep their values, and variables
// beyond the result's width are left alone.
void SqliteInterpreter::selectAssign(const Node& n, Frame& f)
{
    Prepared& p = statements_.prepareNode(n, f);
    statements_.bind(p, f);
    Result r = statements_.stepAll(p, f);
    if (!r.rows.empty())
        for (int i = 0; i < n.vars.size() && i < r.rows.width(); ++i)
            assign(f, n.vars[i], r.rows.value(r.rows.rowCount() - 1, i));
}

void SqliteInterpreter::selectInto(const Node& n, Frame& f)
{
    Prepared& p = statements_.prepareNode(n, f);
    statements_.bind(p, f);
    // The declared types are read before the statement is stepped (and reset).
    QStringList decls;
    const int cols = sqlite3_column_count(p.st);
    for (int c = 0; c < cols; ++c) {
        const char* d = sqlite3_column_decltype(p.st, c);
        decls << (d ? QString::fromUtf8(d) : QString());
    }
    const Result r = statements_.stepAll(p, f);
    // The target table's name is wrapped in double quotes so it is used as an identifier.
    const QString quoted = u'"' + n.table + u'"';
    createTable(quoted, intoColumns(decls, r), f);
    insertRows(quoted, cols, r, f);
    f.result.rowsAffected = qint64(r.rows.rowCount());
}

// A column with an empty declared type gets one from its values. Any text makes it varchar;
// otherwise any float makes it float; otherwise any integer makes it int; with only NULLs or blobs
// it gets no type. For example, values 1 and 2.5 give float. Text columns get TSQL_CI so later
// comparisons ignore case.
QStringList SqliteInterpreter::intoColumns(const QStringList& decls, const Result& r)
{
    QStringList defs;
    for (int c = 0; c < decls.size(); ++c) {
        QString type = decls[c];
        if (type.isEmpty()) {
            // An expression column: the type its values have.
            bool anyInt = false, anyReal = false, anyText = false;
            for (size_t row = 0; row < r.rows.rowCount(); ++row) {
                const Cell::Kind k = r.rows.row(row)[c].kind;
                if (k == Cell::Kind::Int) anyInt = true;
                else if (k == Cell::Kind::Float) anyReal = true;
                else if (k == Cell::Kind::Text) anyText = true;
            }
            type = anyText ? QStringLiteral("varchar") : anyReal ? QStringLiteral("float") : anyInt ? QStringLiteral("int") : QString();
        }
        QString def = u'"' + (*r.fields)[size_t(c)].name + QStringLiteral("\" ") + type;
        if (fieldTypeFromDeclared(type) == FieldType::Text)
            def += QStringLiteral(" COLLATE TSQL_CI");
        defs << def;
    }
    return defs;
}

// The inner frame carries no parameters, batch or values. Errors still name the caller's
// component. The compiled statement is not placed in the connection's cache, and Fin finalizes it
// even when stepping throws, for instance when the table already exists.
void SqliteInterpreter::createTable(const QString& quoted, const QStringList& defs, Frame& f)
{
    Frame inner;
    Params none;
    inner.params = &none;
    inner.component = f.component;
    // The create statement is not reused: its text names the columns of this run.
    const QString createSql = QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(quoted, defs.join(QStringLiteral(", ")));
    const std::shared_ptr<Prepared> create = statements_.compile(createSql, inner);
    struct Fin { sqlite3_stmt* s; ~Fin() { sqlite3_finalize(s); } } fin{create->st};
    statements_.stepAll(*create, inner);
    catalogue_.forget();
}

// A single-use INSERT with one ? per column goes into the temp schema. If preparing fails, fail()
// throws after the partly made statement has been finalized.
void SqliteInterpreter::insertRows(const QString& quoted, int cols, const Result& r, Frame& f)
{
    sqlite3* const h = statements_.handle();
    QStringList marks;
    for (int c = 0; c < cols; ++c)
        marks << QStringLiteral("?");
    const QString insertSql = QStringLiteral("INSERT INTO temp.%1 VALUES (%2)").arg(quoted, marks.join(u','));
    sqlite3_stmt* ins = nullptr;
    const QByteArray u = insertSql.toUtf8();
    if (sqlite3_prepare_v2(h, u.constData(), int(u.size()), &ins, nullptr) != SQLITE_OK) {
        sqlite3_finalize(ins);
        statements_.fail(f, insertSql);
    }
    struct Fin { sqlite3_stmt* s; ~Fin() { sqlite3_finalize(s); } } fin{ins};
    // One savepoint for all rows: each insert on its own would be a transaction of the
    // temporary database with its journal, and the statement is all or nothing as in
    // T-SQL. It touches only the temporary table, so no shared file is locked.
    statements_.execute("SAVEPOINT select_into");
    // On any throw before the release, the savepoint is rolled back, so no row of this SELECT INTO
    // stays in the table.
    struct Undo {
        sqlite3* h;
        bool done = false;
        ~Undo()
        {
            if (!done)
                sqlite3_exec(h, "ROLLBACK TO select_into; RELEASE select_into", nullptr, nullptr, nullptr);
        }
    } undo{h};
    for (size_t row = 0; row < r.rows.rowCount(); ++row) {
        const Cell* cells = r.rows.row(row);
        for (int c = 0; c < cols; ++c) {
            const Cell& v = cells[c];
            // Each cell is bound by its kind. Texts are copied from the table's own storage, since
            // that storage is reused.
            if (v.kind == Cell::Kind::Null) sqlite3_bind_null(ins, c + 1);
            else if (v.kind == Cell::Kind::Int) sqlite3_bind_int64(ins, c + 1, v.i);
            else if (v.kind == Cell::Kind::Float) sqlite3_bind_double(ins, c + 1, v.d);
            else if (v.kind == Cell::Kind::Text) {
                const std::string_view t = r.rows.textOf(v);
                sqlite3_bind_text(ins, c + 1, t.data(), int(t.size()), SQLITE_TRANSIENT);
            } else {
                const QByteArray t = r.rows.value(v).toString().toUtf8();
                sqlite3_bind_text(ins, c + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(ins) != SQLITE_DONE)
            statements_.fail(f, insertSql);
        // A reset lets the same statement run for the next row; the next row's bindings overwrite
        // these.
        sqlite3_reset(ins);
    }
    statements_.execute("RELEASE select_into");
    undo.done = true;
}

// The condition is evaluated again before each pass. After 100,000,000 passes the loop is taken as
// endless and throws.
void SqliteInterpreter::runWhile(const Node& n, Frame& f)
{
    long guard = 0;
    while (isTrue(scalar(n, f))) {
        if (++guard > 100000000L)
            throw DbError(QStringLiteral("Бесконечный цикл WHILE"), f.component);
        runNodes(n.body, f);
    }
}

// The cursor's variable must already be declared. Setting a cursor again replaces the old one,
// together with its rows and its open state.
void SqliteInterpreter::cursorSet(const Node& n, Frame& f)
{
    if (!f.vars.find(n.var))
        throw DbError(QStringLiteral("Не объявлена переменная %1").arg(n.var), f.component);
    Cursor c;
    c.sql = n.sql;
    f.cursors.insert(n.var, c);
}

// The whole query runs at OPEN and all of its rows are kept in memory, so later changes to the
// tables are not seen. The statement is cached by its text, not per node. Position -1 means before
// the first row.
void SqliteInterpreter::cursorOpen(const Node& n, Frame& f)
{
    auto it = f.cursors.find(n.var);
    if (it == f.cursors.end())
        throw DbError(QStringLiteral("Курсор %1 не задан").arg(n.var), f.component);
    Prepared& p = statements_.prepare(it->sql, f);
    statements_.bind(p, f);
    Result r = statements_.stepAll(p, f);
    it->rows = std::move(r.rows);
    it->pos = -1;
    it->open = true;
}

void SqliteInterpreter::cursorFetch(const Node& n, Frame& f)
{
    auto it = f.cursors.find(n.var);
    if (it == f.cursors.end() || !it->open)
        throw DbError(QStringLiteral("Курсор %1 не открыт").arg(n.var), f.component);
    const int count = int(it->rows.rowCount());
    int pos = it->pos;
    if (n.fetch == QLatin1String("first")) pos = 0;
    else if (n.fetch == QLatin1String("last")) pos = count - 1;
    else if (n.fetch == QLatin1String("prior")) pos = pos - 1;
    else pos = pos + 1;
    const bool ok = pos >= 0 && pos < count;
    // The position is clamped to [-1, count], so PRIOR after running off the end finds the last
    // row. With 3 rows at position 2, NEXT gives 3 (status -1) and then PRIOR gives 2.
    it->pos = std::clamp(pos, -1, count);
    // @__fetch_status is written on every FETCH, 0 when a row was found and -1 otherwise. A miss
    // leaves the INTO variables unchanged.
    f.vars.insert(QStringLiteral("@__fetch_status"), Var{QStringLiteral("int"), qlonglong(ok ? 0 : -1)});
    if (ok) {
        if (n.vars.size() != it->rows.width())
            throw DbError(QStringLiteral("Число переменных в FETCH не совпадает с числом столбцов курсора"), f.component);
        for (int i = 0; i < n.vars.size(); ++i)
            assign(f, n.vars[i], it->rows.value(size_t(pos), i));
    }
}

// Closing a cursor that was never set does nothing. The rows are freed but the query text stays,
// so the cursor can be opened again.
void SqliteInterpreter::cursorClose(const Node& n, Frame& f)
{
    auto it = f.cursors.find(n.var);
    if (it != f.cursors.end()) {
        it->open = false;
        it->rows.clear();
    }
}

} // namespace db
