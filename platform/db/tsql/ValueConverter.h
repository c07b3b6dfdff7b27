#pragma once
// Conversions of typed values as SQL Server does them: done here where the result is
// certain (a literal, a widening), else by the runtime's tsql_convert and its kin; a
// conversion SQLite cannot do alike refuses the statement with the fragment.

#include "EmitterValues.h"

namespace tsql::detail {

class ValueConverter {
public:
    ValueConverter(const Tokens& v, Context& ctx) : v_(v), ctx_(ctx) {}

    // Refuses the statement, pointing at the expression's tokens.
    [[noreturn]] void refuseAt(const QString& what, const Expr& e) const;

    // The type of a value, asking for a bare parameter's now: the translation depends on it.
    SqlType typeOf(Value& x);

    // `x` converted to `to` as SQL Server converts it. Explicit: CAST and CONVERT; implicit
    // conversions never cut a text unless `cutText` (ISNULL's replacement).
    Value convert(Value x, const SqlType& to, const Expr& at, bool cutText);

    // A value an operator or function takes as text, converted as SQL Server converts it.
    Value asText(Value x, const Expr& at);

private:
    static Value runtimeConvert(const Value& x, const SqlType& to, const SqlType& from);
    Value fromUnknown(const Value& x, const SqlType& to, const SqlType& from, const Expr& at) const;
    static std::optional<Value> literalConverted(const Expr& literal, const SqlType& from, const SqlType& to,
                                                 const Value& same);
    Value toText(const Value& x, const Value& same, const SqlType& from, const SqlType& to, const Expr& at,
                 bool cutText) const;
    Value toNumberOrDate(const Value& x, const Value& same, const SqlType& from, const SqlType& to,
                         const Expr& at) const;

    const Tokens& v_;
    Context& ctx_;
};

} // namespace tsql::detail
