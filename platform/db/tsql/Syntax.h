#pragma once
// The syntax tree of the statements whose expressions the translator types: SELECT, INSERT,
// UPDATE and DELETE, and bare expressions (conditions, values of variables). Every node
// keeps the index of its first token, so that a refusal quotes the fragment.

#include "SqlType.h"
#include "Token.h"

#include <memory>
#include <optional>
#include <vector>

namespace tsql::detail {

struct Select;

struct Expr {
    enum class Kind : unsigned char {
        Literal,   // text: the token as written ('a', N'a', 12, 1.5, 1e5, NULL)
        Column,    // name: the name's tokens without the dots ("inv", "number")
        Param,     // text: the name, lower case
        Variable,  // text: "@name", lower case
        Call,      // text: the function's name, upper case; args; star: COUNT(*)
        Cast,      // args[0]: the value (args[1]: CONVERT's style); target; text "CAST" or "CONVERT"
        Case,      // args: [operand], WHEN, THEN, ..., [ELSE]; hasOperand, hasElse
        Unary,     // text: "-", "+", "~", "NOT"; args[0]
        Binary,    // text: the operator ("+", "=", "AND", ...); args[0], args[1]
        Between,   // args: value, low, high; negated
        InList,    // args: value, items...; negated
        InSelect,  // args: value; select; negated
        Like,      // args: value, pattern[, escape]; negated
        IsNull,    // args: value; negated (IS NOT NULL)
        Exists,    // select
        Subquery,  // select: a scalar subquery
        Paren,     // args[0]
    };
    Kind kind = Kind::Literal;
    size_t at = 0;   // index of the first token
    size_t end = 0;  // one past the last token
    QString text;
    std::vector<Token> name;
    std::vector<Expr> args;
    std::shared_ptr<Select> select;
    SqlType target;
    bool negated = false;
    bool distinct = false;
    bool star = false;
    bool hasOperand = false;
    bool hasElse = false;
};

struct TableRef {
    size_t at = 0;
    std::vector<Token> name;          // the name's parts without the dots (Buh, tbTovOt)
    std::shared_ptr<Select> derived;  // ( SELECT ... ) alias
    std::optional<Token> alias;
};

struct FromItem {
    std::vector<Token> join;          // empty for the first; "," or the JOIN words as written
    TableRef table;
    std::optional<Expr> on;
};

struct SelectItem {
    enum class Kind : unsigned char { Value, Star, TableStar };
    Kind kind = Kind::Value;
    Expr value;
    std::vector<Token> qualifier;     // TableStar: the name before ".*"
    std::optional<Token> alias;       // [AS] alias or alias = value
    QString outputName() const;       // the column's name in the result; empty when it has none
};

struct OrderTerm {
    Expr value;
    std::optional<Token> direction;   // ASC, DESC
};

struct Select {
    size_t at = 0;
    bool distinct = false;
    std::optional<Expr> top;          // TOP n
    std::vector<SelectItem> items;
    std::vector<FromItem> from;
    std::optional<Expr> where;
    std::vector<Expr> groupBy;
    std::optional<Expr> having;
    std::vector<Token> setOperator;   // UNION [ALL], EXCEPT, INTERSECT before `next`
    std::shared_ptr<Select> next;
    std::vector<OrderTerm> orderBy;   // of the whole chain, on its first select
};

struct Insert {
    size_t at = 0;
    TableRef table;
    std::vector<Token> columns;       // the column list's names
    std::vector<std::vector<Expr>> rows;
    std::shared_ptr<Select> select;
};

struct Assignment {
    std::vector<Token> column;        // the name's parts
    Expr value;
};

struct Update {
    size_t at = 0;
    TableRef target;                  // the table, or the alias that FROM names
    std::vector<Assignment> sets;
    std::vector<FromItem> from;
    std::optional<Expr> where;
};

struct Delete {
    size_t at = 0;
    TableRef table;
    std::optional<Expr> where;
};

// A name token's text without its brackets or quotes.
QString unquoted(const Token& t);

} // namespace tsql::detail
