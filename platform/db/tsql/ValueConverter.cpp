/*
 * Decides, for each conversion of a typed value, whether it is written as the value itself, a
 * SQLite CAST, a runtime helper call or a refusal. convert is the entry point: it settles the
 * source type through typeOf and returns the value retyped when nothing changes. Otherwise it
 * hands off to fromUnknown, literalConverted, toText or toNumberOrDate by the kinds of source and
 * target. asText funnels values into convert with a varchar(max) target. Every refusal goes
 * through refuseAt, which throws via refuse with the statement's tokens held in v_.
 */
#include "ValueConverter.h"

#include <algorithm>
#include <cstdlib>

namespace tsql::detail {

using Base = SqlType::Base;

void ValueConverter::refuseAt(const QString& what, const Expr& e) const
{
    // The refusal quotes the expression's own tokens, e.at up to e.end; when that span is empty or
    // reversed it shows 8 tokens from e.at.
    refuse(what, v_, e.at, std::max<size_t>(1, e.end > e.at ? e.end - e.at : 8));
}

SqlType ValueConverter::typeOf(Value& x)
{
    // A bare parameter's type is asked for once and the name cleared, so a later typeOf on this
    // value returns the stored type without asking again.
    if (!x.param.isEmpty()) {
        x.type = ctx_.parameterType(x.param);
        x.param.clear();
    }
    return x.type;
}

Value ValueConverter::runtimeConvert(const Value& x, const SqlType& to, const SqlType& from)
{
    Value out;
    out.type = to;
    out.toks = call("tsql_convert", {x.toks, {typeName(to)}, {stringLiteral(from.known() ? from.name() : QString())}});
    return out;
}

Value ValueConverter::convert(Value x, const SqlType& to, const Expr& at, bool cutText)
{
    const SqlType from = typeOf(x);
    // The unchanged result: the same tokens under the target type, no longer marked as a column.
    Value same = x;
    same.type = to;
    same.column = false;
    if (from.isNull() || from == to)
        return same;
    if (from.base == Base::Bool)
        refuseAt(QStringLiteral("Условие не может быть значением"), at);
    if (!from.known())
        return fromUnknown(x, to, from, at);
    // Only a literal node is folded here; one that does not fit falls through to the general paths
    // below.
    if (x.literal && x.literal->kind == Expr::Kind::Literal)
        if (std::optional<Value> exact = literalConverted(*x.literal, from, to, same))
            return *exact;
    if (to.isCharacter())
        return toText(x, same, from, to, at, cutText);
    return toNumberOrDate(x, same, from, to, at);
}

// A value whose type is not known: converted at run time where the target allows.
Value ValueConverter::fromUnknown(const Value& x, const SqlType& to, const SqlType& from, const Expr& at) const
{
    if (to.isCharacter())
        refuseAt(QStringLiteral("Неизвестен тип значения, преобразуемого в текст: укажите его (CAST)"), at);
    if (to.base == Base::Bit)
        return made(call("tsql_bit", {x.toks}), to);
    if (to.base == Base::DateTime)
        return made(call("tsql_datetime", {x.toks}), to);
    return runtimeConvert(x, to, from);
}

// A literal converted here, where the conversion is exact.
std::optional<Value> ValueConverter::literalConverted(const Expr& literal, const SqlType& from, const SqlType& to,
                                                      const Value& same)
{
    const QString& text = literal.text;
    if (from.isCharacter() && to.isInteger() && to.base != Base::Bit) {
        // The quotes are stripped before reading the integer: '42' to smallint becomes the number
        // 42, while '70000' is out of range and goes on to a runtime conversion.
        if (const auto n = integerText(text.mid(1, text.size() - 2)); n && *n >= to.minValue() && *n <= to.maxValue())
            return made({numberToken(QString::number(*n))}, to);
    }
    if (from.base == Base::Int && to.isExactNumeric() && to.base != Base::Bit) {
        const qlonglong n = text.toLongLong();
        // For a decimal target only the integer digits count: 123 into decimal(5,2) fits (3 ≤
        // 5−2), 1234 does not.
        const bool fits = to.isDecimal() ? QString::number(std::llabs(n)).size() <= to.precision - to.scale
                                         : n >= to.minValue() && n <= to.maxValue();
        if (fits)
            return same;
    }
    if (from.isDecimal() && to.isDecimal() && from.scale <= to.scale
        && from.precision - from.scale <= to.precision - to.scale)
        return same;
    return std::nullopt;
}

Value ValueConverter::toText(const Value& x, const Value& same, const SqlType& from, const SqlType& to,
                             const Expr& at, bool cutText) const
{
    if (from.isCharacter()) {
        // A varchar(10) value into varchar(5) is longer; it is cut at run time only when cutText,
        // else kept whole.
        const bool longer = to.length != SqlType::kMax
                            && (from.length == SqlType::kMax || from.length > to.length);
        // A fixed-width target needs padding unless the source is fixed-width of the same length.
        const bool pad = to.isFixedCharacter() && !(from.isFixedCharacter() && from.length == to.length);
        if ((longer && cutText) || pad)
            return runtimeConvert(x, to, from);
        return same;
    }
    if (from.isInteger()) {
        // An integer becomes text by a plain CAST only when a variable-width target can hold its
        // widest text (textWidth).
        if (!to.isFixedCharacter() && (to.length == SqlType::kMax || to.length >= from.textWidth()))
            return made(castAs(x.toks, "TEXT"), to);
        return runtimeConvert(x, to, from);
    }
    if (from.isDecimal() || from.isMoney())
        return runtimeConvert(x, to, from);
    refuseAt(QStringLiteral("Преобразование %1 в текст не поддерживается").arg(from.name()), at);
}

Value ValueConverter::toNumberOrDate(const Value& x, const Value& same, const SqlType& from, const SqlType& to,
                                     const Expr& at) const
{
    if (to.base == Base::Bit) {
        if (from.isDateTime())
            refuseAt(QStringLiteral("Преобразование даты в bit не поддерживается"), at);
        return made(call("tsql_bit", {x.toks}), to);
    }
    if (to.isInteger()) {
        if (from.isInteger() && from.minValue() >= to.minValue() && from.maxValue() <= to.maxValue())
            return same;
        if (from.isDateTime())
            refuseAt(QStringLiteral("Преобразование даты в число не поддерживается"), at);
        return runtimeConvert(x, to, from);
    }
    if (to.isDecimal() || to.isMoney()) {
        if (from.isDateTime())
            refuseAt(QStringLiteral("Преобразование даты в число не поддерживается"), at);
        const SqlType wide = to.asDecimal();
        if (from.isInteger() || from.isDecimal() || from.isMoney()) {
            const SqlType d = from.asDecimal();
            // Both sides are compared as decimals: the target must keep at least the source's
            // scale and integer digits, so the widening needs no runtime call.
            if (d.scale <= wide.scale && d.precision - d.scale <= wide.precision - wide.scale)
                return same;
        }
        return runtimeConvert(x, to, from);
    }
    if (to.isApproximate()) {
        if (from.isDateTime())
            refuseAt(QStringLiteral("Преобразование даты в число не поддерживается"), at);
        if (to.base == Base::Float && from.isNumeric())
            return made(castAs(x.toks, "REAL"), to);
        return runtimeConvert(x, to, from);
    }
    if (to.isDateTime()) {
        if (from.isNumeric())
            refuseAt(QStringLiteral("Преобразование числа в дату не поддерживается"), at);
        // Text reaches datetime through tsql_datetime; other date targets and sources go to
        // tsql_convert.
        if (to.base == Base::DateTime && from.isCharacter())
            return made(call("tsql_datetime", {x.toks}), to);
        if (to.base == Base::DateTime && from.isDateTime())
            return same;
        return runtimeConvert(x, to, from);
    }
    refuseAt(QStringLiteral("Преобразование %1 в %2 не поддерживается").arg(from.name(), to.name()), at);
}

Value ValueConverter::asText(Value x, const Expr& at)
{
    const SqlType t = typeOf(x);
    if (t.isCharacter() || t.isNull())
        return x;
    if (!t.known())
        refuseAt(QStringLiteral("Неизвестен тип значения, которое берётся как текст: укажите его (CAST)"), at);
    // Any other known type goes through convert to varchar(max) with cutText false, so nothing is
    // cut.
    return convert(x, SqlType::character(Base::VarChar, SqlType::kMax), at, false);
}

} // namespace tsql::detail
