/*
 * Writes T-SQL function calls out as SQLite tokens that carry a SQL Server type. rowOf looks up a
 * call's row and checks its argument count and use of star or DISTINCT. argument brings each
 * written argument to the kind the row asks for. emitCall then either writes the plain call, typed
 * by the row's result kind, or hands it to the function's own rule. Those rules collate texts
 * under COUNT DISTINCT and MIN/MAX, wrap SUM and ROUND in helper calls given the target type, and
 * convert ISNULL and COALESCE arguments to a shared type, all through the ValueConverter passed
 * in.
 */
#include "FunctionEmitter.h"

#include <algorithm>

namespace tsql::detail {

using Base = SqlType::Base;

Value FunctionEmitter::argument(const FunctionRow& row, size_t i, const Expr& a, Value x)
{
    // An argument past the third takes the row's third kind, so i = 5 reads args[2].
    const ArgKind kind = row.args[std::min<size_t>(i, 2)];
    switch (kind) {
    case ArgKind::Any:
        return x;
    case ArgKind::Text:
        return values_.asText(x, a);
    // Integers and NULL pass unchanged; any other type, such as a decimal or a text, is converted
    // to bigint.
    case ArgKind::Integer: {
        const SqlType t = values_.typeOf(x);
        if (t.isInteger() || t.isNull())
            return x;
        return values_.convert(x, SqlType::of(Base::BigInt), a, false);
    }
    // A text is converted to datetime and a number is refused as not a date; any other type,
    // including an unknown one, passes as it is.
    case ArgKind::Date: {
        const SqlType t = values_.typeOf(x);
        if (t.isCharacter())
            return values_.convert(x, SqlType::of(Base::DateTime), a, false);
        if (t.isNumeric())
            values_.refuseAt(QStringLiteral("Ожидалась дата"), a);
        return x;
    }
    case ArgKind::Number: {
        const SqlType t = values_.typeOf(x);
        if (t.isNumeric() || t.isNull())
            return x;
        values_.refuseAt(QStringLiteral("Ожидалось число известного типа"), a);
    }
    }
    return x;
}

const FunctionRow& FunctionEmitter::rowOf(const Expr& e) const
{
    const FunctionRow* row = findFunction(e.text);
    if (!row)
        values_.refuseAt(QStringLiteral("Функция %1 не поддерживается").arg(e.text), e);
    // A star counts as one argument, so COUNT(*) has n = 1 against the row's bounds.
    const int n = int(e.args.size()) + (e.star ? 1 : 0);
    if (n < row->minArgs || n > row->maxArgs)
        values_.refuseAt(QStringLiteral("Неверное число аргументов функции %1").arg(e.text), e);
    // Star and DISTINCT are accepted only on the COUNT, SUM and MIN/MAX rows.
    if ((e.star || e.distinct) && row->special != Special::Count && row->special != Special::Sum
        && row->special != Special::MinMax)
        values_.refuseAt(QStringLiteral("Неверные аргументы функции %1").arg(e.text), e);
    return *row;
}

Value FunctionEmitter::emitCall(const Expr& e, const FunctionRow& row, std::vector<Value>& args)
{
    switch (row.special) {
    case Special::IsNull:
        return isNull(e, args);
    case Special::Coalesce:
        return coalesce(e, args);
    case Special::Round:
        return round(e, args);
    case Special::Count:
        return count(e, row, args);
    case Special::MinMax:
        return minMax(e, row, args);
    case Special::Sum:
        return sum(e, row, args);
    // Rows without a rule of their own are written as plain calls and typed by their result kind.
    case Special::None:
        break;
    }
    Value out;
    out.toks = plainCall(e, row, args);
    out.type = resultType(row, args);
    return out;
}

// The call as SQLite writes it: the row's function over the arguments as they are.
Tokens FunctionEmitter::plainCall(const Expr& e, const FunctionRow& row, const std::vector<Value>& args)
{
    // COUNT(DISTINCT x) gives the row's SQLite name, '(', DISTINCT, x, ')'; a star is written
    // before DISTINCT and before any arguments.
    Tokens t{word(QLatin1String(row.sqlite)), op(QStringLiteral("("))};
    if (e.star)
        t.push_back(op(QStringLiteral("*")));
    if (e.distinct)
        t.push_back(word(QStringLiteral("DISTINCT")));
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            t.push_back(op(QStringLiteral(",")));
        append(t, args[i].toks);
    }
    t.push_back(op(QStringLiteral(")")));
    return t;
}

// The type a function of the table gives by its result kind.
SqlType FunctionEmitter::resultType(const FunctionRow& row, std::vector<Value>& args)
{
    switch (row.result) {
    case ResultKind::Int: return SqlType::of(Base::Int);
    case ResultKind::BigInt: return SqlType::of(Base::BigInt);
    case ResultKind::DateTime: return SqlType::of(Base::DateTime);
    case ResultKind::SameAsFirst: return values_.typeOf(args[0]);
    case ResultKind::TextOfFirst:
    case ResultKind::LongText: {
        const SqlType t = args.empty() ? SqlType() : values_.typeOf(args[0]);
        const bool unicode = t.isUnicode();
        // With a first argument of nvarchar(20), TextOfFirst gives nvarchar(20) and LongText
        // nvarchar(max); a first argument that is not a text gives length max for both.
        int length = row.result == ResultKind::LongText ? SqlType::kMax : t.isCharacter() ? t.length : SqlType::kMax;
        return SqlType::character(unicode ? Base::NVarChar : Base::VarChar, length);
    }
    // Special rows are typed by their own rule, so reaching here leaves the type unknown.
    case ResultKind::Special: break;
    }
    return SqlType();
}

// COUNT: DISTINCT over texts compares them under TSQL_CI.
Value FunctionEmitter::count(const Expr& e, const FunctionRow& row, std::vector<Value>& args)
{
    // Only COUNT(DISTINCT text) is collated, so distinct values match as TSQL_CI compares them;
    // COUNT(*) has no arguments and is left alone.
    if (!args.empty() && e.distinct && values_.typeOf(args[0]).isCharacter())
        args[0].toks = collated(args[0].toks);
    Value out;
    out.toks = plainCall(e, row, args);
    out.type = SqlType::of(Base::Int);
    return out;
}

// MIN and MAX: a text that is no column compared under TSQL_CI; the argument's type.
Value FunctionEmitter::minMax(const Expr& e, const FunctionRow& row, std::vector<Value>& args)
{
    const SqlType t = values_.typeOf(args[0]);
    // A column is left as it is; any other text expression is wrapped so that the minimum or
    // maximum follows TSQL_CI.
    if (t.isCharacter() && !args[0].column)
        args[0].toks = collated(args[0].toks);
    Value out;
    out.toks = plainCall(e, row, args);
    out.type = t;
    return out;
}

// SUM: of integers int or bigint checked for overflow, of decimals decimal(38, s) at the
// scale, otherwise float.
Value FunctionEmitter::sum(const Expr& e, const FunctionRow& row, std::vector<Value>& args)
{
    const SqlType t = values_.typeOf(args[0]);
    Value out;
    // An integer type other than bigint sums to int and bigint stays bigint; tsql_range gets that
    // type's name along with the total.
    if (t.isInteger()) {
        out.type = SqlType::of(t.base == Base::BigInt ? Base::BigInt : Base::Int);
        out.toks = call("tsql_range", {plainCall(e, row, args), {typeName(out.type)}});
    } else if (t.isDecimal() || t.isMoney()) {
        out.type = t.isDecimal() ? SqlType::decimal(38, t.scale) : SqlType::of(Base::Money);
        out.toks = call("tsql_dec", {plainCall(e, row, args), {numberToken(QString::number(out.type.asDecimal().scale))}});
    } else {
        // A NULL argument sums to int; any other type, unknown included, sums to float with no
        // wrapper.
        out.type = t.isNull() ? SqlType::of(Base::Int) : SqlType::of(Base::Float);
        out.toks = plainCall(e, row, args);
    }
    return out;
}

// ISNULL(a, b): the type of a, b converted to it (a text cut to its length); with a
// NULL literal for a, the type of b.
Value FunctionEmitter::isNull(const Expr& e, std::vector<Value>& args)
{
    Value out;
    const SqlType ta = values_.typeOf(args[0]);
    Value b = args[1];
    // For ISNULL(NULL, b), b's type is taken and b is left unchanged; an unknown type for a leaves
    // the result type unknown and b unconverted.
    if (ta.isNull()) {
        out.type = values_.typeOf(b);
    } else if (ta.known()) {
        b = values_.convert(b, ta, e.args[1], true);
        out.type = ta;
    } else {
        out.type = SqlType();
    }
    out.toks = call("ifnull", {args[0].toks, b.toks});
    return out;
}

// COALESCE is typed as the common type of its known arguments, folded starting from NULL, and each
// argument whose kind differs from that type is converted to it.
Value FunctionEmitter::coalesce(const Expr& e, std::vector<Value>& args)
{
    SqlType result = SqlType::of(Base::Null);
    bool unknown = false;
    for (Value& a : args) {
        const SqlType t = values_.typeOf(a);
        // An unknown argument makes the result unknown. It is allowed only when every other
        // argument is unknown or NULL; otherwise the call is refused with a request for a CAST.
        if (!t.known())
            unknown = true;
        else
            result = commonType(result, t);
    }
    Tokens inner;
    for (size_t i = 0; i < args.size(); ++i) {
        Value a = args[i];
        if (unknown && values_.typeOf(a).known() && !values_.typeOf(a).isNull())
            values_.refuseAt(QStringLiteral("Неизвестен тип аргумента COALESCE: укажите его (CAST)"), e);
        // An argument is converted when it differs from the result in being text, in being a date,
        // or, among numbers, in being integer: an int against a non-integer result is converted,
        // while decimal(10,2) against decimal(18,4) is not.
        if (!unknown && (values_.typeOf(a).isCharacter() != result.isCharacter() || values_.typeOf(a).isDateTime() != result.isDateTime()
                         || (values_.typeOf(a).isNumeric() && values_.typeOf(a).isInteger() != result.isInteger())))
            a = values_.convert(a, result, e.args[i], false);
        if (i)
            inner.push_back(op(QStringLiteral(",")));
        append(inner, a.toks);
    }
    Value out;
    out.toks = {word(QStringLiteral("coalesce"))};
    append(out.toks, parenthesised(inner));
    out.type = unknown ? SqlType() : result;
    return out;
}

// ROUND(x, length[, function]): of an exact number at its type's scale, half away from
// zero or truncated; the result keeps the type (tinyint and smallint give int).
Value FunctionEmitter::round(const Expr& e, std::vector<Value>& args)
{
    // A NULL first argument is rounded as int.
    SqlType t = values_.typeOf(args[0]);
    if (t.isNull())
        t = SqlType::of(Base::Int);
    if (t.base == Base::Bit)
        values_.refuseAt(QStringLiteral("ROUND от bit не поддерживается"), e);
    if (t.base == Base::TinyInt || t.base == Base::SmallInt)
        t = SqlType::of(Base::Int);
    if (t.base == Base::Real)
        t = SqlType::of(Base::Float);
    if (t.base == Base::SmallMoney)
        t = SqlType::of(Base::Money);
    // Without a third argument the function token is 0, as in T-SQL's ROUND, which then rounds
    // instead of truncating.
    const Tokens function = args.size() > 2 ? args[2].toks : Tokens{numberToken(QStringLiteral("0"))};
    Value out;
    // tsql_round_to gets the value, the length, the function and the name of the result type.
    out.toks = call("tsql_round_to", {args[0].toks, args[1].toks, function, {typeName(t)}});
    out.type = t;
    return out;
}

} // namespace tsql::detail
