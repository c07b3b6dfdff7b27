#pragma once
// A value written out for SQLite with the type SQL Server gives it, and the helpers the
// typed rewrite builds its tokens and types with: calls, parentheses, COLLATE, the type of
// a number as written and of arithmetic on two numbers.

#include "TranslatorParts.h"

#include <initializer_list>
#include <optional>

namespace tsql::detail {

// A value written out for SQLite, with its T-SQL type.
struct Value {
    Tokens toks;
    SqlType type;
    bool column = false;    // a column reference: SQLite compares it by the column's collation
    QString param;          // a bare parameter, whose type is asked for only where it decides
    const Expr* literal = nullptr; // a literal as written, for conversions done here
};

Value made(Tokens toks, const SqlType& type);

// The type's name as a string literal, for the runtime functions that take it.
Token typeName(const SqlType& t);
Token numberToken(const QString& text);

void append(Tokens& out, const Tokens& more);
Tokens call(const char* fn, std::initializer_list<Tokens> args);
Tokens parenthesised(const Tokens& t);
Tokens commaSeparated(const std::vector<Tokens>& items);
// The tokens compared under TSQL_CI.
Tokens collated(const Tokens& t);
Tokens nameTokens(const std::vector<Token>& parts);
Tokens castAs(const Tokens& x, const char* sqliteType);

// A string literal's characters ('' counted once).
int literalLength(const QString& text);

// The type T-SQL gives a number as written: int, decimal(p, s) for a point or a value past
// int, float with an exponent.
SqlType numberType(const QString& text);

// An integer as T-SQL reads a text for it: blanks around, a sign, digits; a blank text is 0.
std::optional<qlonglong> integerText(QString s);

// The result type of +, -, * of two numbers, as SQL Server types it.
SqlType arithmeticType(const QString& op, const SqlType& a, const SqlType& b);

// The type that a branch of CASE or an argument of COALESCE of type `t` brings `result`
// to: two texts give the wider text, anything else the type of higher precedence.
SqlType commonType(const SqlType& result, const SqlType& t);

// Whether +, - or * of integers of these types can give nothing outside the result's type
// (a subscription plus a small constant): then no overflow check is needed.
bool withinRange(const QString& o, const Value& a, const SqlType& ta, const Value& b, const SqlType& tb,
                 const SqlType& r);

} // namespace tsql::detail
