/*
 * Rewrites one T-SQL token list into SQLite tokens while recording the declared type of every
 * result column. statement() parses the list and dispatches on its first word to select, insert,
 * update or remove, or else writes it as a bare expression. Each clause builds a Scope of its FROM
 * sources: a table's columns come from the catalogue through Context, and a derived table's
 * columns come from its own nested select. The owned ExpressionEmitter writes and types every
 * expression against that scope. select() chains the outer scope into subqueries, merges column
 * types across set operators and writes ORDER BY and TOP last.
 */
#include "StatementEmitter.h"

namespace tsql::detail {

using Base = SqlType::Base;

// values_ is handed to exprs_. The members are built in header declaration order, which puts
// values_ first; swapping them there would give exprs_ an unbuilt converter.
StatementEmitter::StatementEmitter(const Tokens& v, Context& ctx)
    : v_(v), ctx_(ctx), values_(v, ctx), exprs_(v, ctx, values_, *this)
{
}

Tokens StatementEmitter::statement(std::vector<OutputColumn>* columns)
{
    // An empty list is refused at token 0, because front() below needs at least one token.
    if (v_.empty())
        refuse(QStringLiteral("Пустой оператор"), v_, 0);
    const Token& first = v_.front();
    if (first.isWord("SELECT")) {
        const std::shared_ptr<Select> s = parseSelect(v_);
        std::vector<OutputColumn> out;
        Tokens t = select(*s, nullptr, out);
        if (columns)
            *columns = std::move(out);
        return t;
    }
    if (first.isWord("INSERT"))
        return insert(parseInsert(v_));
    if (first.isWord("UPDATE"))
        return update(parseUpdate(v_));
    if (first.isWord("DELETE"))
        return remove(parseDelete(v_));
    // Any other first word is read as an expression typed with no scope, so no source columns are
    // visible to it.
    const Expr e = parseExpression(v_);
    return exprs_.expr(e, nullptr).toks;
}

// The qualifier of a table source: its alias, else the last part of its name.
QString StatementEmitter::qualifierOf(const TableRef& t)
{
    // For example, "Buh.tbTovOt t" gives "t", and "Buh.tbTovOt" with no alias gives "tbtovot".
    // Lower case matches the form that Source and the lookups compare.
    return (t.alias ? unquoted(*t.alias) : unquoted(t.name.back())).toLower();
}

// The part before the table name is the schema, and "dbo" is treated as none, so "dbo.T" and "T"
// read the same catalogue columns. Catalogue types are parsed with default length kMax, so a
// length-less "varchar" reads as varchar(max), and unrecognised types become Unknown.
std::vector<OutputColumn> StatementEmitter::tableColumns(const TableRef& t)
{
    QString schema;
    const QString name = unquoted(t.name.back());
    if (t.name.size() >= 2) {
        schema = unquoted(t.name[t.name.size() - 2]);
        if (schema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0)
            schema.clear();
    }
    std::vector<OutputColumn> out;
    for (const CatalogueColumn& c : ctx_.columns(schema, name))
        out.push_back({c.name, SqlType::parse(c.type, SqlType::kMax)});
    return out;
}

Tokens StatementEmitter::tableTokens(const TableRef& t) { return nameTokens(t.name); }

// The FROM clause: every source's columns first (a derived table is written and typed
// before), then the joins' conditions in the scope of all of them.
Tokens StatementEmitter::from(const std::vector<FromItem>& items, Scope& scope)
{
    // The first pass pushes every source into the scope before any ON condition is typed, so an ON
    // may name a source joined after it. A derived table is typed with only scope.outer and cannot
    // see its sibling sources.
    std::vector<Tokens> tables;
    for (const FromItem& item : items) {
        Tokens t;
        if (item.table.derived) {
            std::vector<OutputColumn> cols;
            t = parenthesised(select(*item.table.derived, scope.outer, cols));
            scope.sources.push_back({qualifierOf(item.table), std::move(cols)});
        } else {
            t = tableTokens(item.table);
            scope.sources.push_back({qualifierOf(item.table), tableColumns(item.table)});
        }
        if (item.table.alias)
            t.push_back(*item.table.alias);
        tables.push_back(std::move(t));
    }
    Tokens out;
    for (size_t k = 0; k < items.size(); ++k) {
        // The join words are copied as written; the first item's join is empty.
        append(out, items[k].join);
        append(out, tables[k]);
        if (items[k].on) {
            out.push_back(word(QStringLiteral("ON")));
            append(out, exprs_.condition(*items[k].on, &scope).toks);
        }
    }
    return out;
}

Tokens StatementEmitter::core(const Select& sel, const Scope* outer, std::vector<OutputColumn>& columns, Scope& scope)
{
    // outer is set before from() runs, because derived tables read scope.outer.
    scope.outer = outer;
    Tokens fromTokens;
    // FROM is built before the select list so that its sources are in the scope when the items are
    // typed; its tokens are still written after the list.
    if (!sel.from.empty())
        fromTokens = from(sel.from, scope);
    Tokens out{word(QStringLiteral("SELECT"))};
    if (sel.distinct)
        out.push_back(word(QStringLiteral("DISTINCT")));
    bool first = true;
    for (const SelectItem& item : sel.items) {
        if (!first)
            out.push_back(op(QStringLiteral(",")));
        first = false;
        append(out, selectItem(item, scope, columns));
    }
    if (!sel.from.empty()) {
        out.push_back(word(QStringLiteral("FROM")));
        append(out, fromTokens);
    }
    if (sel.where) {
        out.push_back(word(QStringLiteral("WHERE")));
        append(out, exprs_.condition(*sel.where, &scope).toks);
    }
    if (!sel.groupBy.empty())
        append(out, groupBy(sel.groupBy, scope));
    if (sel.having) {
        out.push_back(word(QStringLiteral("HAVING")));
        append(out, exprs_.condition(*sel.having, &scope).toks);
    }
    return out;
}

// One item of the select list; its columns added to `columns`.
Tokens StatementEmitter::selectItem(const SelectItem& item, const Scope& scope, std::vector<OutputColumn>& columns)
{
    Tokens out;
    // `*` adds every source's columns in FROM order, or none when there is no FROM. `t.*` matches
    // only the qualifier's last part in lower case, and adds every source with that qualifier.
    if (item.kind == SelectItem::Kind::Star) {
        out.push_back(op(QStringLiteral("*")));
        for (const Source& src : scope.sources)
            columns.insert(columns.end(), src.columns.begin(), src.columns.end());
        return out;
    }
    if (item.kind == SelectItem::Kind::TableStar) {
        append(out, nameTokens(item.qualifier));
        out.push_back(op(QStringLiteral(".")));
        out.push_back(op(QStringLiteral("*")));
        const QString qual = unquoted(item.qualifier.back()).toLower();
        for (const Source& src : scope.sources)
            if (src.qualifier == qual)
                columns.insert(columns.end(), src.columns.begin(), src.columns.end());
        return out;
    }
    Value x = exprs_.expr(item.value, &scope);
    // A Bool-typed value, which is a predicate, is refused as a result column unless the Value has
    // a param set; INSERT values and SET values apply the same rule.
    if (x.param.isEmpty() && values_.typeOf(x).base == Base::Bool)
        values_.refuseAt(QStringLiteral("Условие не может быть значением"), item.value);
    append(out, x.toks);
    if (item.alias) {
        out.push_back(word(QStringLiteral("AS")));
        out.push_back(*item.alias);
    }
    // The name may be empty; the type is the one the expression emitter gave.
    columns.push_back({item.outputName(), x.type});
    return out;
}

// GROUP BY: texts grouped under TSQL_CI.
Tokens StatementEmitter::groupBy(const std::vector<Expr>& terms, const Scope& scope)
{
    Tokens out{word(QStringLiteral("GROUP")), word(QStringLiteral("BY"))};
    for (size_t k = 0; k < terms.size(); ++k) {
        if (k)
            out.push_back(op(QStringLiteral(",")));
        Value g = exprs_.expr(terms[k], &scope);
        append(out, values_.typeOf(g).isCharacter() ? collated(g.toks) : g.toks);
    }
    return out;
}

Tokens StatementEmitter::select(const Select& sel, const Scope* outer, std::vector<OutputColumn>& columns)
{
    // This scope outlives core() so that ORDER BY can reuse its sources.
    Scope firstScope;
    Tokens out = core(sel, outer, columns, firstScope);
    // Each later part of the chain is typed in a fresh Scope with the same outer scope. Its
    // columns come only from its own FROM.
    for (const Select* part = &sel; part->next; part = part->next.get()) {
        append(out, part->setOperator);
        Scope scope;
        std::vector<OutputColumn> more;
        append(out, core(*part->next, outer, more, scope));
        // Merging is positional, and names stay the first part's. For example, Null then int gives
        // int, and int then decimal(10,2) gives decimal(10,2). An Unknown on either side leaves
        // the column unchanged, and columns past the shorter list are ignored.
        for (size_t k = 0; k < columns.size() && k < more.size(); ++k)
            if (columns[k].type.known() && more[k].type.known() && !more[k].type.isNull())
                columns[k].type = columns[k].type.isNull() ? more[k].type : higherType(columns[k].type, more[k].type);
    }
    if (!sel.orderBy.empty()) {
        // ORDER BY sees the result's column names and, in a single select, its sources.
        Scope orderScope;
        // A single select's ORDER BY may also name its FROM columns; a chain's ORDER BY sees only
        // the result columns and the outer scope.
        if (!sel.next)
            orderScope = firstScope;
        orderScope.outer = sel.next ? outer : firstScope.outer;
        // This points at `columns`, which lives past the loop below, so the pointer stays valid
        // while it is used.
        orderScope.aliases = &columns;
        out.push_back(word(QStringLiteral("ORDER")));
        out.push_back(word(QStringLiteral("BY")));
        for (size_t k = 0; k < sel.orderBy.size(); ++k) {
            if (k)
                out.push_back(op(QStringLiteral(",")));
            Value o = exprs_.expr(sel.orderBy[k].value, &orderScope, true);
            append(out, values_.typeOf(o).isCharacter() ? collated(o.toks) : o.toks);
            if (sel.orderBy[k].direction)
                out.push_back(*sel.orderBy[k].direction);
        }
    }
    // TOP becomes LIMIT after ORDER BY and is typed in the outer scope, not the select's own. For
    // example, "SELECT TOP 5 a FROM t ORDER BY a" ends "ORDER BY a LIMIT 5".
    if (sel.top) {
        Value n = exprs_.expr(*sel.top, outer);
        out.push_back(word(QStringLiteral("LIMIT")));
        append(out, n.toks);
    }
    return out;
}

Tokens StatementEmitter::insert(const Insert& ins)
{
    Tokens out{word(QStringLiteral("INSERT")), word(QStringLiteral("INTO"))};
    append(out, tableTokens(ins.table));
    // The column list is copied as written, comma-separated, and is not checked against the
    // catalogue.
    if (!ins.columns.empty()) {
        Tokens cols;
        for (const Token& c : ins.columns) {
            if (!cols.empty())
                cols.push_back(op(QStringLiteral(",")));
            cols.push_back(c);
        }
        append(out, parenthesised(cols));
    }
    if (ins.select) {
        std::vector<OutputColumn> cols;
        // INSERT ... SELECT is typed as a top-level select, and its result columns are discarded.
        append(out, select(*ins.select, nullptr, cols));
        return out;
    }
    out.push_back(word(QStringLiteral("VALUES")));
    for (size_t r = 0; r < ins.rows.size(); ++r) {
        if (r)
            out.push_back(op(QStringLiteral(",")));
        Tokens row;
        for (size_t k = 0; k < ins.rows[r].size(); ++k) {
            if (k)
                row.push_back(op(QStringLiteral(",")));
            // VALUES expressions are typed with no scope, so they can name no columns.
            Value x = exprs_.expr(ins.rows[r][k], nullptr);
            if (x.param.isEmpty() && values_.typeOf(x).base == Base::Bool)
                values_.refuseAt(QStringLiteral("Условие не может быть значением"), ins.rows[r][k]);
            append(row, x.toks);
        }
        append(out, parenthesised(row));
    }
    return out;
}

Tokens StatementEmitter::assignments(const std::vector<Assignment>& sets, const Scope& scope)
{
    Tokens out;
    for (size_t k = 0; k < sets.size(); ++k) {
        if (k)
            out.push_back(op(QStringLiteral(",")));
        // For example, "t.qty = 1" is written "qty = 1".
        out.push_back(sets[k].column.back()); // SQLite's SET names the column alone
        out.push_back(op(QStringLiteral("=")));
        Value x = exprs_.expr(sets[k].value, &scope);
        if (x.param.isEmpty() && values_.typeOf(x).base == Base::Bool)
            values_.refuseAt(QStringLiteral("Условие не может быть значением"), sets[k].value);
        append(out, x.toks);
    }
    return out;
}

// UPDATE alias SET ... FROM table alias JOIN ... WHERE ... becomes
// UPDATE table AS alias SET ... WHERE alias.rowid IN (SELECT alias.rowid FROM ... WHERE ...),
// which keeps the joins' meaning.
Tokens StatementEmitter::update(const Update& u)
{
    Scope scope;
    // Without FROM, the scope holds just the target table, and the UPDATE is written directly.
    if (u.from.empty()) {
        scope.sources.push_back({qualifierOf(u.target), tableColumns(u.target)});
        Tokens out{word(QStringLiteral("UPDATE"))};
        append(out, tableTokens(u.target));
        out.push_back(word(QStringLiteral("SET")));
        append(out, assignments(u.sets, scope));
        if (u.where) {
            out.push_back(word(QStringLiteral("WHERE")));
            append(out, exprs_.condition(*u.where, &scope).toks);
        }
        return out;
    }
    // With FROM, the target must be a one-part name that equals some non-derived FROM item's alias
    // or, when that item has no alias, its table's name; the first match is the table that gets
    // updated.
    if (u.target.name.size() != 1)
        refuse(QStringLiteral("Ожидалось UPDATE <имя> SET"), v_, u.at);
    const QString target = unquoted(u.target.name.front()).toLower();
    const FromItem* named = nullptr;
    for (const FromItem& item : u.from)
        if (!item.table.derived && qualifierOf(item.table) == target) {
            named = &item;
            break;
        }
    if (!named)
        refuse(QStringLiteral("UPDATE ... FROM без изменяемой таблицы в FROM"), v_, u.at);
    // This fills the scope with every FROM source before SET and WHERE are typed, so both can name
    // joined columns. The target token is reused as written, brackets included, as the alias.
    const Tokens fromTokens = from(u.from, scope);
    const Token alias = u.target.name.front();
    Tokens out{word(QStringLiteral("UPDATE"))};
    append(out, tableTokens(named->table));
    out.push_back(word(QStringLiteral("AS")));
    out.push_back(alias);
    out.push_back(word(QStringLiteral("SET")));
    append(out, assignments(u.sets, scope));
    out.push_back(word(QStringLiteral("WHERE")));
    out.push_back(alias);
    out.push_back(op(QStringLiteral(".")));
    out.push_back(word(QStringLiteral("rowid")));
    out.push_back(word(QStringLiteral("IN")));
    Tokens sub{word(QStringLiteral("SELECT")), alias, op(QStringLiteral(".")), word(QStringLiteral("rowid")),
               word(QStringLiteral("FROM"))};
    append(sub, fromTokens);
    if (u.where) {
        sub.push_back(word(QStringLiteral("WHERE")));
        append(sub, exprs_.condition(*u.where, &scope).toks);
    }
    append(out, parenthesised(sub));
    return out;
}

Tokens StatementEmitter::remove(const Delete& d)
{
    Scope scope;
    // DELETE has a single-source scope; it takes no FROM joins.
    scope.sources.push_back({qualifierOf(d.table), tableColumns(d.table)});
    Tokens out{word(QStringLiteral("DELETE")), word(QStringLiteral("FROM"))};
    append(out, tableTokens(d.table));
    if (d.where) {
        out.push_back(word(QStringLiteral("WHERE")));
        append(out, exprs_.condition(*d.where, &scope).toks);
    }
    return out;
}

// Builds a fresh emitter for each statement; it keeps references to `v` and `ctx`, so both must
// outlive the call.
Tokens emitStatement(const Tokens& v, Context& ctx, std::vector<OutputColumn>* columns)
{
    return StatementEmitter(v, ctx).statement(columns);
}

} // namespace tsql::detail
