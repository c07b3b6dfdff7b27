/*
 * Builds the token sequences and T-SQL types that the typed rewrite emits for SQLite, and keeps no
 * state between calls. Small constructors splice calls, parentheses, dotted names, CAST and a
 * TSQL_CI collation onto Tokens. The typing helpers give the type of a number as written, of +, -
 * or * on two numbers, and of a CASE or COALESCE branch. withinRange takes the integer bounds of
 * both operands, a literal's own value or else its type's full range, to decide whether an integer
 * result can leave its type.
 */
#include "EmitterValues.h"

#include <algorithm>

namespace tsql::detail {

namespace {

using Base = SqlType::Base;

// Whether the tokens are one operand that a postfix COLLATE binds to as a whole.
bool isPrimary(const Tokens& t)
{
    // A single token is one operand whatever it is.
    if (t.size() == 1)
        return true;
    // The opening parenthesis must close on the last token: (a + b) passes, but in (a) + (b) it
    // closes early and fails.
    if (t.front().isOp("(") && closeParen(t, 0) == t.size() - 1)
        return true;
    // A function call whose argument list ends the sequence, as in f ( x , y ).
    if (t.front().kind == TokenKind::Word && t.size() >= 3 && t[1].isOp("(") && closeParen(t, 1) == t.size() - 1)
        return true;
    // A dotted name has an odd count of tokens with '.' in each odd position, as in s . t . c (5
    // tokens).
    bool dotted = t.size() % 2 == 1;
    for (size_t k = 1; dotted && k < t.size(); k += 2)
        dotted = t[k].isOp(".") && isName(t[k + 1]);
    return dotted;
}

// The values an integer operand can take: a literal its own, any other its type's range.
std::pair<__int128, __int128> bounds(const Value& x, const SqlType& t)
{
    // The literal 5 gives {5, 5}, while an int column gives the whole int range.
    if (x.literal && x.literal->kind == Expr::Kind::Literal && t.isInteger()) {
        const qlonglong n = x.literal->text.toLongLong();
        return {n, n};
    }
    return {t.minValue(), t.maxValue()};
}

} // namespace

Value made(Tokens toks, const SqlType& type)
{
    Value v;
    v.toks = std::move(toks);
    v.type = type;
    return v;
}

Token typeName(const SqlType& t) { return stringLiteral(t.name()); }

void append(Tokens& out, const Tokens& more) { out.insert(out.end(), more.begin(), more.end()); }
Token numberToken(const QString& text) { return Token{TokenKind::Number, text, -1, -1}; }

// Commas go only between arguments: call("f", {a, b}) gives f ( a , b ).
Tokens call(const char* fn, std::initializer_list<Tokens> args)
{
    Tokens out{word(QLatin1String(fn)), op(QStringLiteral("("))};
    bool first = true;
    for (const Tokens& a : args) {
        if (!first)
            out.push_back(op(QStringLiteral(",")));
        first = false;
        append(out, a);
    }
    out.push_back(op(QStringLiteral(")")));
    return out;
}

Tokens parenthesised(const Tokens& t)
{
    Tokens out{op(QStringLiteral("("))};
    append(out, t);
    out.push_back(op(QStringLiteral(")")));
    return out;
}

Tokens commaSeparated(const std::vector<Tokens>& items)
{
    Tokens out;
    for (size_t k = 0; k < items.size(); ++k) {
        if (k)
            out.push_back(op(QStringLiteral(",")));
        append(out, items[k]);
    }
    return out;
}

Tokens collated(const Tokens& t)
{
    // An operand that is not one whole operand is parenthesised first, so COLLATE binds to all of
    // it and not just its last token.
    Tokens out = isPrimary(t) ? t : parenthesised(t);
    out.push_back(word(QStringLiteral("COLLATE")));
    out.push_back(word(QStringLiteral("TSQL_CI")));
    return out;
}

Tokens nameTokens(const std::vector<Token>& parts)
{
    Tokens out;
    for (const Token& p : parts) {
        if (!out.empty())
            out.push_back(op(QStringLiteral(".")));
        out.push_back(p);
    }
    return out;
}

Tokens castAs(const Tokens& x, const char* sqliteType)
{
    Tokens out{word(QStringLiteral("CAST")), op(QStringLiteral("("))};
    append(out, x);
    out.push_back(word(QStringLiteral("AS")));
    out.push_back(word(QLatin1String(sqliteType)));
    out.push_back(op(QStringLiteral(")")));
    return out;
}

int literalLength(const QString& text)
{
    // The outer quotes are dropped and each doubled quote counts once: 'it''s' has inner text
    // it''s of 5 characters, giving 4.
    const QString inner = text.mid(1, text.size() - 2);
    return int(inner.size() - inner.count(QLatin1String("''")));
}

SqlType numberType(const QString& text)
{
    if (text.contains(u'e') || text.contains(u'E'))
        return SqlType::of(Base::Float);
    const qsizetype point = text.indexOf(u'.');
    QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    // Leading zeros do not count toward precision, though one digit always stays: "007" becomes
    // "7" and "000" becomes "0".
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (point < 0) {
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        // An integer that parses and is at most 2147483647 is int. A larger one, or one too long
        // to parse, becomes decimal with its digit count: 3000000000 gives decimal(10,0).
        if (ok && n <= 2147483647LL)
            return SqlType::of(Base::Int);
        return SqlType::decimal(std::min(38, int(whole.size())), 0);
    }
    // A whole part of 0 adds no digits: "0.25" gives decimal(2,2) and "12.5" gives decimal(3,1).
    // The clamp makes "0." decimal(1,0).
    const int digits = int((whole == QLatin1String("0") ? 0 : whole.size()) + fraction.size());
    return SqlType::decimal(std::clamp(digits, 1, 38), std::min(38, int(fraction.size())));
}

std::optional<qlonglong> integerText(QString s)
{
    s = s.trimmed();
    // A blank or all-space text reads as 0.
    if (s.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong n = s.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // Parsing alone is not enough: any character other than a digit or a sign rejects the text.
    for (QChar c : s)
        if (!(c.isDigit() || c == u'+' || c == u'-'))
            return std::nullopt;
    return n;
}

SqlType arithmeticType(const QString& op, const SqlType& a, const SqlType& b)
{
    // Float takes precedence over real, real over decimal, decimal over money, and anything else
    // falls to higherType.
    if (a.base == Base::Float || b.base == Base::Float)
        return SqlType::of(Base::Float);
    if (a.base == Base::Real || b.base == Base::Real)
        return SqlType::of(Base::Real);
    if (a.isDecimal() || b.isDecimal()) {
        const SqlType x = a.asDecimal(), y = b.asDecimal();
        int p = 0, s = 0;
        if (op == QLatin1String("*")) {
            // decimal(5,2) * decimal(4,1) gives p = 10 and s = 3. For + and -, decimal(5,2) +
            // decimal(4,1) gives s = 2 and p = 2 + 3 + 1 = 6.
            p = x.precision + y.precision + 1;
            s = x.scale + y.scale;
        } else {
            s = std::max(x.scale, y.scale);
            p = s + std::max(x.precision - x.scale, y.precision - y.scale) + 1;
        }
        // Past 38 the scale gives up the excess digits, but not below min(s, 6): p = 45 with s =
        // 10 gives s = max(3, 6) = 6 and p = 38.
        if (p > 38) {
            s = std::max(s - (p - 38), std::min(s, 6));
            p = 38;
        }
        return SqlType::decimal(p, s);
    }
    if (a.isMoney() || b.isMoney())
        return SqlType::of(a.base == Base::SmallMoney && b.base == Base::SmallMoney ? Base::SmallMoney : Base::Money);
    return higherType(a, b);
}

SqlType commonType(const SqlType& result, const SqlType& t)
{
    // varchar(10) with nvarchar(20) gives nvarchar(20), and max on either side gives max.
    if (t.isCharacter() && result.isCharacter())
        return SqlType::character(t.isUnicode() || result.isUnicode() ? Base::NVarChar : Base::VarChar,
                                  t.length == SqlType::kMax || result.length == SqlType::kMax
                                      ? SqlType::kMax
                                      : std::max(t.length, result.length));
    return higherType(result, t);
}

bool withinRange(const QString& o, const Value& a, const SqlType& ta, const Value& b, const SqlType& tb,
                 const SqlType& r)
{
    // Non-integers and bigint always answer false, so the caller keeps its overflow check.
    if (!ta.isInteger() || !tb.isInteger() || ta.base == Base::BigInt || tb.base == Base::BigInt)
        return false;
    const auto [a0, a1] = bounds(a, ta);
    const auto [b0, b1] = bounds(b, tb);
    // The bounds are held in __int128 so that sums and products of two int-range bounds cannot
    // overflow while being compared.
    __int128 lo = 0, hi = 0;
    if (o == QLatin1String("+")) {
        lo = a0 + b0;
        hi = a1 + b1;
    } else if (o == QLatin1String("-")) {
        lo = a0 - b1;
        hi = a1 - b0;
    } else {
        // The signs can flip, so for * the extremes lie among the four corner products.
        const __int128 p[] = {a0 * b0, a0 * b1, a1 * b0, a1 * b1};
        lo = *std::min_element(std::begin(p), std::end(p));
        hi = *std::max_element(std::begin(p), std::end(p));
    }
    // tinyint + tinyint into int spans 0..510 and fits. An int column + 1 reaches one past the int
    // maximum and does not.
    return lo >= r.minValue() && hi <= r.maxValue();
}

} // namespace tsql::detail
