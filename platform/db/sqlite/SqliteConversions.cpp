// The SQLite functions behind T-SQL's conversions and arithmetic: CAST and CONVERT with
// length, precision and scale kept (tsql_convert), decimals exact at a scale (tsql_dec),
// integer overflow (tsql_range), division by zero (tsql_nonzero) and ROUND (tsql_round_to).
// A decimal held as REAL is taken as its shortest round-trip decimal first, so that 2.675
// is the 2.675 the text wrote, never the binary double just below it.
#include "SqliteExtensions.h"
#include "SqliteFunctionValues.h"

#include "tsql/SqlType.h"

#include <QDateTime>
#include <QString>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace db::sqlite {

namespace {

using tsql::SqlType;
using Base = SqlType::Base;
using Int128 = __int128;

// Computes 10^n by repeated multiplication in 128 bits; 10^38 still fits a signed 128-bit integer,
// while 10^39 would not, so the callers check the exponent first where it can exceed 38.
Int128 pow10(int n)
{
    Int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// A decimal's value must stay below this: parseDecimal gives up as soon as the digits reach 10^38,
// and rescaled refuses a result that would reach it.
const Int128 kDecimalLimit = pow10(38); // 38 digits: decimal's widest

// An exact decimal: value × 10^-scale.
struct Decimal {
    // The unscaled digits with their sign: -12.345 is held as value -12345, scale 3.
    Int128 value = 0;
    int scale = 0;
};

Int128 magnitude(Int128 v) { return v < 0 ? -v : v; }

// "  -12.345 ": blanks around, a sign, digits with at most one point; no exponent.
std::optional<Decimal> parseDecimal(QStringView s)
{
    s = s.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    Decimal d;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        // The check above 127 turns away digits of other scripts that QChar::isDigit accepts,
        // whose value would not be c - '0'.
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
        digits = true;
        d.value = d.value * 10 + (c.unicode() - u'0');
        if (point)
            ++d.scale;
        // Checked after each digit, so trailing zeros after the point count too: 39 places fail
        // even when they are all zeros.
        if (d.value >= kDecimalLimit || d.scale > 38)
            return std::nullopt;
    }
    if (!digits)
        return std::nullopt;
    if (negative)
        d.value = -d.value;
    return d;
}

// std::to_chars in fixed format without a precision writes the shortest text that reads back as
// the same double, so 2.675 becomes "2.675". The buffer holds the widest finite double's 309
// integer digits. A value needing more than 38 digits or places gives nullopt through
// parseDecimal.
std::optional<Decimal> decimalOfDouble(double x)
{
    if (!std::isfinite(x))
        return std::nullopt;
    // Magnitudes under 1e-38 are taken as exact zero instead of failing parseDecimal for too many
    // places.
    if (std::fabs(x) < 1e-38) // below decimal's finest place
        return Decimal{0, 0};
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed);
    if (ec != std::errc())
        return std::nullopt;
    return parseDecimal(QString::fromLatin1(text, int(end - text)));
}

// To `scale` places: half away from zero, or toward zero when `truncate`.
std::optional<Decimal> rescaled(Decimal d, int scale, bool truncate = false)
{
    // Scaling up multiplies by 10^(scale - d.scale): 12.3 (123, 1) at scale 3 becomes (12300, 3).
    // Zero can always be rescaled; any other value whose result would reach 10^38 gives nullopt.
    if (scale >= d.scale) {
        if (scale - d.scale > 38)
            return d.value == 0 ? std::optional<Decimal>(Decimal{0, scale}) : std::nullopt;
        const Int128 f = pow10(scale - d.scale);
        // Dividing the limit by f, instead of multiplying the value, tests the overflow without
        // computing the product.
        if (magnitude(d.value) >= kDecimalLimit / f)
            return d.value == 0 ? std::optional<Decimal>(Decimal{0, scale}) : std::nullopt;
        return Decimal{d.value * f, scale};
    }
    // Scaling down: 2.675 (2675, 3) at scale 2 divides by 10, giving quotient 267 and remainder 5;
    // since 5 >= 10 - 5 the quotient moves away from zero to 268, i.e. 2.68. With truncate it
    // stays 267; -2.675 gives -268 the same way.
    const int drop = d.scale - scale;
    // Dropping more than 38 places leaves zero: the value is below 10^38, so under half of any
    // such divisor.
    if (drop > 38)
        return Decimal{0, scale};
    const Int128 div = pow10(drop);
    Int128 q = d.value / div;
    const Int128 r = d.value % div;
    // Comparing |r| with div - |r| means 2|r| >= div, the half-way test, without doubling the
    // remainder.
    if (!truncate && magnitude(r) >= div - magnitude(r))
        q += d.value < 0 ? -1 : 1;
    return Decimal{q, scale};
}

int integerDigits(const Decimal& d)
{
    Int128 whole = magnitude(d.value) / pow10(d.scale);
    int n = 0;
    for (; whole > 0; whole /= 10)
        ++n;
    return n;
}

// Trace of (-5, 3): the digits give "5", padding to one more than the scale gives "0005", the
// point goes in before the last three, "0.005", then the sign, "-0.005". A scale of 0 writes no
// point.
QString decimalText(const Decimal& d)
{
    Int128 m = magnitude(d.value);
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(m % 10)));
        m /= 10;
    } while (m > 0);
    while (digits.size() <= d.scale)
        digits.prepend(u'0');
    if (d.scale > 0)
        digits.insert(digits.size() - d.scale, u'.');
    return d.value < 0 ? u'-' + digits : digits;
}

// A decimal as SQLite holds it: an integer where it is whole, else the nearest double.
void resultDecimal(sqlite3_context* ctx, const Decimal& d)
{
    const Int128 unit = pow10(d.scale);
    if (d.value % unit == 0) {
        const Int128 whole = d.value / unit;
        if (whole >= std::numeric_limits<qint64>::min() && whole <= std::numeric_limits<qint64>::max())
            return sqlite3_result_int64(ctx, qint64(whole));
    }
    const QByteArray text = decimalText(d).toLatin1();
    double x = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), x);
    sqlite3_result_double(ctx, x);
}

// The value of a number held by SQLite as a decimal; a text read strictly.
std::optional<Decimal> decimalOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Decimal{sqlite3_value_int64(v), 0};
    case SQLITE_FLOAT: return decimalOfDouble(sqlite3_value_double(v));
    case SQLITE_TEXT: return parseDecimal(textArg(v));
    default: return std::nullopt;
    }
}

QString overflow(const SqlType& to)
{
    return QStringLiteral("Арифметическое переполнение при преобразовании в тип %1").arg(to.name());
}

QString conversionFailed(const QString& value, const SqlType& to)
{
    return QStringLiteral("Ошибка преобразования значения '%1' в тип %2").arg(value, to.name());
}

// The two types of a tsql_convert call, parsed once per statement.
struct Conversion {
    SqlType to;
    SqlType from; // Unknown: decided by the value's storage class
};

void deleteConversion(void* p) { delete static_cast<Conversion*>(p); }

// An integer as T-SQL reads a text for it: blanks around, a sign, digits; blanks alone are 0.
std::optional<qint64> integerOfText(QStringView s)
{
    s = s.trimmed();
    if (s.isEmpty())
        return 0;
    qsizetype i = 0;
    bool negative = false;
    if (s[0] == u'+' || s[0] == u'-') {
        negative = s[0] == u'-';
        ++i;
    }
    if (i == s.size())
        return std::nullopt;
    Int128 v = 0;
    for (; i < s.size(); ++i) {
        if (!s[i].isDigit() || s[i].unicode() > 127)
            return std::nullopt;
        v = v * 10 + (s[i].unicode() - u'0');
        if (v > Int128(std::numeric_limits<qint64>::max()) + 1)
            return std::nullopt;
    }
    v = negative ? -v : v;
    if (v > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(v);
}

// A float as T-SQL reads a text for it: blanks around, an optional exponent; blanks alone are 0.
std::optional<double> floatOfText(const QString& text)
{
    // Characters outside Latin-1 become '?' here, which then fails the parse.
    const QByteArray s = text.trimmed().toLatin1();
    if (s.isEmpty())
        return 0.0;
    const char* b = s.constData();
    // std::from_chars accepts a leading '-' but no '+', so one '+' is skipped by hand. "1e3" reads
    // as 1000; "inf" and "nan" are refused by the finiteness check.
    if (*b == '+')
        ++b;
    double x = 0;
    const auto [end, ec] = std::from_chars(b, s.constData() + s.size(), x);
    if (ec != std::errc() || end != s.constData() + s.size() || !std::isfinite(x))
        return std::nullopt;
    return x;
}

// convertValue's parts, one per kind of target type; `from` is known, the value not null.

void convertToText(sqlite3_context* ctx, sqlite3_value* v, const SqlType& from, const SqlType& to)
{
    QString text;
    bool tooLongIsError = true;
    if (from.isCharacter()) {
        text = textArg(v);
        if (to.length != SqlType::kMax && text.size() > to.length)
            text.truncate(to.length);
        tooLongIsError = false;
    } else if (from.isInteger()) {
        text = QString::number(sqlite3_value_int64(v));
        // An integer too long for char or varchar shows as '*'; for nchar or nvarchar it fails.
        if (!to.isUnicode() && to.length != SqlType::kMax && text.size() > to.length)
            text = QStringLiteral("*");
    } else if (from.isDecimal() || from.isMoney()) {
        const auto d = decimalOf(v);
        // money shows two places (style 0); a decimal its scale
        const auto shown = d ? rescaled(*d, from.isMoney() ? 2 : from.scale) : std::nullopt;
        if (!shown)
            return resultError(ctx, conversionFailed(textArg(v), to));
        text = decimalText(*shown);
    } else {
        return resultError(ctx, QStringLiteral("Преобразование %1 в текст не поддерживается").arg(from.name()));
    }
    if (to.length != SqlType::kMax && text.size() > to.length) {
        if (tooLongIsError)
            return resultError(ctx, QStringLiteral("Значение длиннее типа %1").arg(to.name()));
        text.truncate(to.length);
    }
    if (to.isFixedCharacter() && text.size() < to.length)
        text += QString(to.length - text.size(), u' ');
    return resultText(ctx, text);
}

// A text reads as 'true' or 'false' in any case, or as a decimal whose non-zero value gives 1, so
// '0.00' gives 0 and 'abc' fails. Other values give 1 when non-zero, compared as doubles when
// SQLite holds a REAL.
void convertToBit(sqlite3_context* ctx, sqlite3_value* v, const SqlType& from, const SqlType& to)
{
    const int storage = sqlite3_value_type(v);
    if (from.isCharacter()) {
        const QString s = textArg(v).trimmed();
        if (s.compare(u"true", Qt::CaseInsensitive) == 0)
            return sqlite3_result_int(ctx, 1);
        if (s.compare(u"false", Qt::CaseInsensitive) == 0)
            return sqlite3_result_int(ctx, 0);
        const auto d = parseDecimal(s);
        if (!d)
            return resultError(ctx, conversionFailed(s, to));
        return sqlite3_result_int(ctx, d->value != 0);
    }
    return sqlite3_result_int(ctx, storage == SQLITE_FLOAT ? sqlite3_value_double(v) != 0.0 : sqlite3_value_int64(v) != 0);
}

// Texts go through integerOfText, so '1.5' fails. A double is truncated toward zero (2.7 gives 2,
// -2.7 gives -2) after magnitudes of 9.3e18 and more, past the 64-bit range, are turned away; the
// final range check uses the target type's bounds.
void convertToInteger(sqlite3_context* ctx, sqlite3_value* v, const SqlType& from, const SqlType& to)
{
    const int storage = sqlite3_value_type(v);
    Int128 n = 0;
    if (from.isCharacter()) {
        const auto i = integerOfText(textArg(v));
        if (!i)
            return resultError(ctx, conversionFailed(textArg(v), to));
        n = *i;
    } else if (from.isApproximate() || storage == SQLITE_FLOAT) {
        const double x = sqlite3_value_double(v);
        if (!std::isfinite(x) || std::fabs(x) >= 9.3e18)
            return resultError(ctx, overflow(to));
        n = Int128(std::trunc(x));
        // A decimal truncates and money rounds half away from zero, so 2.5 gives 2 as decimal and
        // 3 as money; exact digits keep 2.675 from truncating as the double below it would.
        if (from.isDecimal() || from.isMoney()) { // a decimal held as REAL: exactly
            const auto d = decimalOf(v);
            const auto whole = d ? rescaled(*d, 0, !from.isMoney()) : std::nullopt;
            if (!whole)
                return resultError(ctx, overflow(to));
            n = whole->value;
        }
    } else {
        n = sqlite3_value_int64(v);
    }
    if (n < to.minValue() || n > to.maxValue())
        return resultError(ctx, overflow(to));
    return sqlite3_result_int64(ctx, qint64(n));
}

// Trace of '123.456' into decimal(5,2): rescaled with rounding to (12346, 2), i.e. 123.46, whose 3
// integer digits fit 5 - 2. '1234.5' has 4 and fails with an overflow, as does any value that
// gives no decimal at all.
void convertToDecimal(sqlite3_context* ctx, sqlite3_value* v, const SqlType& from, const SqlType& to)
{
    const SqlType target = to.asDecimal();
    std::optional<Decimal> d;
    if (from.isCharacter()) {
        d = parseDecimal(textArg(v));
        if (!d)
            return resultError(ctx, conversionFailed(textArg(v), to));
    } else {
        d = decimalOf(v);
    }
    const auto r = d ? rescaled(*d, target.scale) : std::nullopt;
    // For smallmoney the limit is on the unscaled digits at the target scale, besides the
    // precision test.
    if (!r || integerDigits(*r) > target.precision - target.scale
        || (to.base == Base::SmallMoney && magnitude(r->value) > Int128(2147483647)))
        return resultError(ctx, overflow(to));
    return resultDecimal(ctx, *r);
}

void convertToFloat(sqlite3_context* ctx, sqlite3_value* v, const SqlType& from, const SqlType& to)
{
    double x = 0;
    if (from.isCharacter()) {
        const auto f = floatOfText(textArg(v));
        if (!f)
            return resultError(ctx, conversionFailed(textArg(v), to));
        x = *f;
    } else {
        x = sqlite3_value_double(v);
    }
    // real narrows through float: 0.1 then comes back as 0.100000001490116...
    if (to.base == Base::Real)
        x = double(float(x));
    return sqlite3_result_double(ctx, x);
}

// Numbers are refused. A character source is read under the session's DATEFORMAT, any other
// through normaliseDateText; both give empty text when the value is not a date. date keeps the
// first ten characters with a zero time.
void convertToDateTime(sqlite3_context* ctx, sqlite3_value* v, const SqlType& from, const SqlType& to, const Session* session)
{
    if (from.isNumeric())
        return resultError(ctx, QStringLiteral("Преобразование числа в дату не поддерживается"));
    const QString text = textArg(v);
    QString norm = from.isCharacter() ? sessionDateText(text, session) : normaliseDateText(text);
    if (norm.isEmpty())
        return resultError(ctx, QStringLiteral("Ошибка преобразования текста '%1' в дату").arg(text));
    if (to.base == Base::Date) {
        norm = norm.left(10) + QStringLiteral(" 00:00:00");
    } else if (to.base == Base::SmallDateTime) {
        // to the minute: 30 seconds and more round up
        QDateTime t = QDateTime::fromString(norm, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const int seconds = t.time().second();
        t = t.addSecs(-seconds + (seconds >= 30 ? 60 : 0));
        norm = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return resultText(ctx, norm);
}

// NULL converts to NULL for every target. An unknown source type is taken from the storage class:
// INTEGER as bigint, REAL as float, TEXT as varchar(max); a BLOB has none and fails. The branches
// are tried in order, and a target none of them takes fails with both type names.
void convertValue(sqlite3_context* ctx, sqlite3_value* v, const Conversion& c, const Session* session)
{
    const int storage = sqlite3_value_type(v);
    if (storage == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    SqlType from = c.from;
    if (!from.known())
        from = storage == SQLITE_INTEGER ? SqlType::of(Base::BigInt)
             : storage == SQLITE_FLOAT   ? SqlType::of(Base::Float)
             : storage == SQLITE_TEXT    ? SqlType::character(Base::VarChar, SqlType::kMax)
                                         : SqlType();
    const SqlType& to = c.to;
    if (!from.known())
        return resultError(ctx, QStringLiteral("Значение не преобразуется в тип %1").arg(to.name()));
    if (to.isCharacter())
        return convertToText(ctx, v, from, to);
    if (to.base == Base::Bit)
        return convertToBit(ctx, v, from, to);
    if (to.isInteger())
        return convertToInteger(ctx, v, from, to);
    if (to.isDecimal() || to.isMoney())
        return convertToDecimal(ctx, v, from, to);
    if (to.isApproximate())
        return convertToFloat(ctx, v, from, to);
    if (to.isDateTime())
        return convertToDateTime(ctx, v, from, to, session);
    resultError(ctx, QStringLiteral("Преобразование %1 в %2 не поддерживается").arg(from.name(), to.name()));
}

// tsql_convert(value, 'to', 'from'): CAST(value AS to) of a value of type `from` ('' when
// the translator does not know it: the value's storage class decides).
void fnConvert(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::unique_ptr<Conversion> fresh;
    auto* c = static_cast<Conversion*>(sqlite3_get_auxdata(ctx, 1));
    if (!c) {
        fresh = std::make_unique<Conversion>();
        fresh->to = SqlType::parse(textArg(argv[1]), 30);
        fresh->from = SqlType::parse(textArg(argv[2]), SqlType::kMax);
        // An unknown target fails before anything is kept; fresh then frees the parsed types on
        // return.
        if (!fresh->to.known())
            return resultError(ctx, QStringLiteral("Неизвестный тип %1").arg(textArg(argv[1])));
        c = fresh.get();
    }
    convertValue(ctx, argv[0], *c, static_cast<const Session*>(sqlite3_user_data(ctx)));
    // Set only after convertValue has used c, because SQLite may discard auxiliary data, calling
    // deleteConversion, during sqlite3_set_auxdata itself.
    if (fresh)
        sqlite3_set_auxdata(ctx, 1, fresh.release(), deleteConversion);
}

// Wraps the type so its auxiliary data has a deleter of its own type.
struct TypeArg {
    SqlType type;
};
void deleteTypeArg(void* p) { delete static_cast<TypeArg*>(p); }

// The type named by a constant argument, parsed once per statement.
const SqlType* typeArg(sqlite3_context* ctx, sqlite3_value** argv, int i, std::unique_ptr<TypeArg>& fresh)
{
    if (auto* t = static_cast<TypeArg*>(sqlite3_get_auxdata(ctx, i)))
        return &t->type;
    fresh = std::make_unique<TypeArg>(TypeArg{SqlType::parse(textArg(argv[i]), SqlType::kMax)});
    return &fresh->type;
}

// tsql_range(x, 'type'): x, or an overflow error where it is outside the integer type (or
// where SQLite's 64-bit arithmetic overflowed into a double).
void fnRange(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::unique_ptr<TypeArg> fresh;
    const SqlType* t = typeArg(ctx, argv, 1, fresh);
    const int storage = sqlite3_value_type(argv[0]);
    if (storage == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else if (storage != SQLITE_INTEGER || sqlite3_value_int64(argv[0]) < t->minValue()
             || sqlite3_value_int64(argv[0]) > t->maxValue())
        resultError(ctx, QStringLiteral("Арифметическое переполнение для типа %1").arg(t->name()));
    else
        sqlite3_result_value(ctx, argv[0]);
    if (fresh)
        sqlite3_set_auxdata(ctx, 1, fresh.release(), deleteTypeArg);
}

// tsql_dec(x, scale): a decimal result of binary arithmetic, exact at its scale.
void fnDec(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int storage = sqlite3_value_type(argv[0]);
    if (storage == SQLITE_NULL || storage == SQLITE_INTEGER)
        return sqlite3_result_value(ctx, argv[0]);
    const auto d = decimalOf(argv[0]);
    const auto r = d ? rescaled(*d, std::clamp(sqlite3_value_int(argv[1]), 0, 38)) : std::nullopt;
    if (!r)
        return resultError(ctx, QStringLiteral("Арифметическое переполнение десятичного числа"));
    resultDecimal(ctx, *r);
}

// tsql_nonzero(x): x, or T-SQL's error for a divisor of zero.
void fnNonZero(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int storage = sqlite3_value_type(argv[0]);
    if ((storage == SQLITE_INTEGER && sqlite3_value_int64(argv[0]) == 0)
        || (storage == SQLITE_FLOAT && sqlite3_value_double(argv[0]) == 0.0))
        return resultError(ctx, QStringLiteral("Деление на ноль"));
    sqlite3_result_value(ctx, argv[0]);
}

// tsql_round_to(x, length, function, 'type'): T-SQL's ROUND of a value of that type.
void fnRoundTo(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::unique_ptr<TypeArg> fresh;
    const SqlType* t = typeArg(ctx, argv, 3, fresh);
    // Hands fresh to SQLite on every return path, after the last use of t.
    struct Keep {
        sqlite3_context* ctx;
        std::unique_ptr<TypeArg>& fresh;
        ~Keep()
        {
            if (fresh)
                sqlite3_set_auxdata(ctx, 3, fresh.release(), deleteTypeArg);
        }
    } keep{ctx, fresh};
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // Clamped to ±64; a negative length rounds left of the point.
    const int length = int(std::clamp<qint64>(sqlite3_value_int64(argv[1]), -64, 64));
    const bool truncate = sqlite3_value_type(argv[2]) != SQLITE_NULL && sqlite3_value_int64(argv[2]) != 0;
    // Keeps the scale and zeroes the dropped places. Trace: 123.456 (123456, 3) at length 1 drops
    // 2 places, quotient 1234 and rest 56; 56 >= 100 - 56 so 1235, giving (123500, 3) = 123.500.
    // At length -1, 125 (125, 0) becomes 130. A length at or above the scale changes nothing.
    const auto roundAt = [&](Decimal d) {
        const int drop = d.scale - length; // places below the one kept
        if (drop > 38)
            return Decimal{0, d.scale};
        if (drop > 0) {
            const Int128 unit = pow10(drop);
            Int128 q = d.value / unit;
            const Int128 rest = d.value % unit;
            if (!truncate && magnitude(rest) >= unit - magnitude(rest))
                q += d.value < 0 ? -1 : 1;
            d.value = q * unit;
        }
        return d;
    };
    // A float is rounded through its shortest decimal text and read back as a double; a value with
    // no decimal form is returned unchanged.
    if (t->isApproximate()) {
        const auto d = decimalOf(argv[0]);
        if (!d)
            return sqlite3_result_value(ctx, argv[0]);
        const QByteArray text = decimalText(roundAt(*d)).toLatin1();
        double x = 0;
        std::from_chars(text.constData(), text.constData() + text.size(), x);
        return sqlite3_result_double(ctx, x);
    }
    // Other types are first brought to their own scale, 0 for integers, and the result keeps that
    // type.
    const int scale = t->isInteger() ? 0 : t->asDecimal().scale;
    const auto d = decimalOf(argv[0]);
    const auto v = d ? rescaled(*d, scale) : std::nullopt;
    if (!v)
        return resultError(ctx, QStringLiteral("Арифметическое переполнение в ROUND"));
    const Decimal out = roundAt(*v);
    // Rounding can add a digit: decimal(5,2) 999.99 at length 0 becomes 1000.00, whose 4 integer
    // digits exceed 3 and fail.
    const bool fits = t->isInteger() ? out.value >= t->minValue() && out.value <= t->maxValue()
                                     : integerDigits(out) <= t->asDecimal().precision - scale;
    if (!fits)
        return resultError(ctx, QStringLiteral("Арифметическое переполнение в ROUND для типа %1").arg(t->name()));
    resultDecimal(ctx, out);
}

// Turns a failed registration into an exception carrying SQLite's message.
void check(sqlite3* h, int rc)
{
    if (rc != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(h));
}

} // namespace

void registerTsqlConversions(sqlite3* h, Session* session)
{
    // Deterministic functions give the same result for the same arguments, which lets SQLite use
    // them in indexes and in the planner's constant handling.
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // tsql_convert reads dates under the session's DATEFORMAT: not deterministic.
    check(h, sqlite3_create_function_v2(h, "tsql_convert", 3, SQLITE_UTF8, session, fnConvert, nullptr, nullptr, nullptr));
    // These four take no user data: they depend on their arguments alone.
    check(h, sqlite3_create_function_v2(h, "tsql_range", 2, det, nullptr, fnRange, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_dec", 2, det, nullptr, fnDec, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_nonzero", 1, det, nullptr, fnNonZero, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_round_to", 4, det, nullptr, fnRoundTo, nullptr, nullptr, nullptr));
}

} // namespace db::sqlite
