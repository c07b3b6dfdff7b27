#pragma once
// Expressions written out for SQLite with each value typed as SQL Server types it: a
// column takes its declared type (through the statement's scopes), a parameter the type of
// its value, a literal and a function theirs; an operator then does on SQLite what it does
// on SQL Server, or the statement is refused with the fragment.

#include "EmitterValues.h"
#include "FunctionEmitter.h"
#include "Scope.h"
#include "ValueConverter.h"

namespace tsql::detail {

class StatementEmitter;

class ExpressionEmitter {
public:
    // `statements` writes the subqueries an expression holds.
    ExpressionEmitter(const Tokens& v, Context& ctx, ValueConverter& values, StatementEmitter& statements)
        : v_(v), ctx_(ctx), values_(values), functions_(values), statements_(statements) {}

    // The expression in scope `s`; `orderBy`: a name may be one of the select's own columns.
    Value expr(const Expr& e, const Scope* s, bool orderBy = false);
    // An expression that must be a condition.
    Value condition(const Expr& e, const Scope* s);

private:
    // Two values made comparable as SQL Server compares them: a text against a number or a
    // date converted to that type; two texts compared under TSQL_CI.
    struct Pair {
        Value a, b;
        bool texts = false;
    };

    Value literal(const Expr& e) const;
    Value column(const Expr& e, const Scope* s, bool orderBy);
    Value parameter(const Expr& e) const;
    Value variable(const Expr& e) const;
    Value paren(const Expr& e, const Scope* s, bool orderBy);
    Value subquery(const Expr& e, const Scope* s);
    Value exists(const Expr& e, const Scope* s);
    Value isNullTest(const Expr& e, const Scope* s);

    Value unary(const Expr& e, const Scope* s);
    Value binary(const Expr& e, const Scope* s);
    Value bitwise(const Expr& e, const Scope* s);
    Value arithmetic(const Expr& e, const Scope* s);
    static Value concatenation(const Value& a, const SqlType& ta, const Value& b, const SqlType& tb);
    Value numberArithmetic(const Expr& e, const Value& a, const SqlType& na, const Value& b, const SqlType& nb) const;
    Pair comparable(Value a, Value b, const Expr& ea, const Expr& eb, const Expr& whole);
    Value comparison(const Expr& e, const Scope* s);
    Value between(const Expr& e, const Scope* s);
    Value inList(const Expr& e, const Scope* s);
    Value inSelect(const Expr& e, const Scope* s);
    Value like(const Expr& e, const Scope* s);

    Value caseExpr(const Expr& e, const Scope* s);
    SqlType branchesType(const Expr& e, std::vector<Value>& thens, const std::vector<const Expr*>& thenExprs);
    Tokens caseOperand(const Expr& e, Value operand, std::vector<Value>& whens,
                       const std::vector<const Expr*>& whenExprs);
    Value castExpr(const Expr& e, const Scope* s);
    Value callExpr(const Expr& e, const Scope* s);

    const Tokens& v_;
    Context& ctx_;
    ValueConverter& values_;
    FunctionEmitter functions_;
    StatementEmitter& statements_;
};

} // namespace tsql::detail
