#pragma once
// The typed rewrite of one statement for SQLite: SELECT (with its FROM, WHERE, GROUP BY,
// ORDER BY and set operators), INSERT, UPDATE (a joined UPDATE ... FROM through rowid),
// DELETE, or a bare expression. Each clause's names are resolved through its scope; the
// expressions are written by the ExpressionEmitter it owns.

#include "ExpressionEmitter.h"
#include "Scope.h"
#include "ValueConverter.h"

namespace tsql::detail {

class StatementEmitter {
public:
    StatementEmitter(const Tokens& v, Context& ctx);
    StatementEmitter(const StatementEmitter&) = delete;
    StatementEmitter& operator=(const StatementEmitter&) = delete;

    // The statement `v`; `columns`, when given, receives a SELECT's result columns.
    Tokens statement(std::vector<OutputColumn>* columns);

    // A select (a subquery where `outer` is given); its result columns go to `columns`.
    Tokens select(const Select& sel, const Scope* outer, std::vector<OutputColumn>& columns);

private:
    static QString qualifierOf(const TableRef& t);
    std::vector<OutputColumn> tableColumns(const TableRef& t);
    static Tokens tableTokens(const TableRef& t);
    Tokens from(const std::vector<FromItem>& items, Scope& scope);
    Tokens core(const Select& sel, const Scope* outer, std::vector<OutputColumn>& columns, Scope& scope);
    Tokens selectItem(const SelectItem& item, const Scope& scope, std::vector<OutputColumn>& columns);
    Tokens groupBy(const std::vector<Expr>& terms, const Scope& scope);
    Tokens insert(const Insert& ins);
    Tokens assignments(const std::vector<Assignment>& sets, const Scope& scope);
    Tokens update(const Update& u);
    Tokens remove(const Delete& d);

    const Tokens& v_;
    Context& ctx_;
    ValueConverter values_;
    ExpressionEmitter exprs_;
};

} // namespace tsql::detail
