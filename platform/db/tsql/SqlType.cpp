// T-SQL data types: their names, precedence and the decimal each exact numeric stands for.
#include "SqlType.h"

#include <QRegularExpression>
#include <limits>

namespace tsql {

namespace {

using Base = SqlType::Base;

// Type names and their bases; a row per name the texts and the schema write.
struct NameRow {
    const char* name;
    Base base;
};
// parse scans these rows in order and stops at the first name equal to the lower-cased word.
// Several names share a base (character and char, numeric and decimal, integer and bigint,
// datetime2 and datetime), so name() writes only the base's own name, never the alias.
const NameRow kNames[] = {
    {"char", Base::Char}, {"character", Base::Char}, {"varchar", Base::VarChar},
    {"nchar", Base::NChar}, {"nvarchar", Base::NVarChar}, {"sysname", Base::NVarChar},
    {"text", Base::Text}, {"ntext", Base::NText},
    {"bit", Base::Bit}, {"tinyint", Base::TinyInt}, {"smallint", Base::SmallInt}, {"int", Base::Int},
    {"bigint", Base::BigInt},
    // The embedded schema's identity columns ("INTEGER PRIMARY KEY"): the widest integer.
    {"integer", Base::BigInt},
    {"smallmoney", Base::SmallMoney}, {"money", Base::Money}, {"decimal", Base::Decimal}, {"numeric", Base::Decimal},
    {"real", Base::Real}, {"float", Base::Float},
    {"date", Base::Date}, {"smalldatetime", Base::SmallDateTime}, {"datetime", Base::DateTime},
    {"datetime2", Base::DateTime},
};

// Gives the lower-case name that name() starts from, one per enum value; Bool reads "boolean"
// although no T-SQL type carries it.
const char* baseName(Base b)
{
    switch (b) {
    case Base::Unknown: return "unknown";
    case Base::Null: return "null";
    case Base::Bool: return "boolean";
    case Base::Char: return "char";
    case Base::VarChar: return "varchar";
    case Base::NChar: return "nchar";
    case Base::NVarChar: return "nvarchar";
    case Base::Text: return "text";
    case Base::NText: return "ntext";
    case Base::Bit: return "bit";
    case Base::TinyInt: return "tinyint";
    case Base::SmallInt: return "smallint";
    case Base::Int: return "int";
    case Base::BigInt: return "bigint";
    case Base::SmallMoney: return "smallmoney";
    case Base::Money: return "money";
    case Base::Decimal: return "decimal";
    case Base::Real: return "real";
    case Base::Float: return "float";
    case Base::Date: return "date";
    case Base::SmallDateTime: return "smalldatetime";
    case Base::DateTime: return "datetime";
    }
    return "unknown";
}

} // namespace

// Gives a type with its default attributes: text and ntext get length kMax, decimal gets precision
// 18 and scale 0, and every other base keeps length, precision and scale at 0.
SqlType SqlType::of(Base b)
{
    SqlType t;
    t.base = b;
    if (b == Base::Text || b == Base::NText)
        t.length = kMax;
    if (b == Base::Decimal) {
        t.precision = 18;
        t.scale = 0;
    }
    return t;
}

SqlType SqlType::character(Base b, int length)
{
    SqlType t;
    t.base = b;
    t.length = length;
    return t;
}

SqlType SqlType::decimal(int precision, int scale)
{
    SqlType t;
    t.base = Base::Decimal;
    t.precision = precision;
    t.scale = scale;
    return t;
}

// The pattern captures the type word, an optional first argument (digits or "max") and an optional
// second argument (digits). For example, "Decimal(10, 2)" gives word "decimal", first "10" and
// second "2", which yields decimal(10,2). An argument the type does not take makes the whole
// result Unknown; it is never silently dropped.
SqlType SqlType::parse(QStringView declared, int defaultLength)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z_0-9]*)\\s*(?:\\(\\s*(\\d+|max)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(declared.toString());
    if (!m.hasMatch())
        return {};
    const QString word = m.captured(1).toLower();
    const QString first = m.captured(2).toLower();
    const QString second = m.captured(3);
    for (const NameRow& r : kNames) {
        if (word != QLatin1String(r.name))
            continue;
        SqlType t = of(r.base);
        // sysname takes no arguments and always has length 128.
        if (word == QLatin1String("sysname")) {
            t.length = 128;
            return first.isEmpty() ? t : SqlType();
        }
        if (t.isCharacter()) {
            if (t.base == Base::Text || t.base == Base::NText)
                return first.isEmpty() ? t : SqlType();
            // For example, "varchar" with defaultLength 30 gives varchar(30), "nvarchar(MAX)"
            // lowers to "max" and gives kMax, and "char(3,1)" is Unknown because of the second
            // argument.
            t.length = first.isEmpty() ? defaultLength : first == QLatin1String("max") ? kMax : first.toInt();
            return second.isEmpty() ? t : SqlType();
        }
        if (t.base == Base::Decimal) {
            if (first == QLatin1String("max"))
                return {};
            // A bare "decimal" keeps of()'s 18 and 0; "decimal(5)" gives decimal(5,0).
            if (!first.isEmpty()) {
                t.precision = first.toInt();
                t.scale = second.isEmpty() ? 0 : second.toInt();
            }
            // The digits-only pattern keeps the scale at 0 or above, so only these bounds remain
            // to check; for example, decimal(5,6) and decimal(39,0) are both Unknown.
            if (t.precision < 1 || t.precision > 38 || t.scale > t.precision)
                return {};
            return t;
        }
        // For example, "float(24)" gives real and "float(25)" gives float. "float(max)" and
        // "float(10,2)" fall through to the last check and are Unknown.
        if (t.base == Base::Float && !first.isEmpty() && second.isEmpty() && first != QLatin1String("max")) {
            const int bits = first.toInt(); // float(n): n up to 24 is real
            if (bits < 1 || bits > 53)
                return {};
            return of(bits <= 24 ? Base::Real : Base::Float);
        }
        // The integer, money, bit and date types take no arguments, so "int(4)" is Unknown.
        return first.isEmpty() ? t : SqlType();
    }
    return {};
}

// Character types other than text and ntext carry their length, for example "varchar(10)" or
// "nvarchar(max)". A decimal always shows both numbers, for example "decimal(18,0)".
QString SqlType::name() const
{
    const QString n = QLatin1String(baseName(base));
    if (isCharacter() && base != Base::Text && base != Base::NText)
        return n + (length == kMax ? QStringLiteral("(max)") : QStringLiteral("(%1)").arg(length));
    if (base == Base::Decimal)
        return QStringLiteral("decimal(%1,%2)").arg(precision).arg(scale);
    return n;
}

// higherType keeps the larger number. Unknown, Null and Bool all get 0.
int SqlType::precedence() const
{
    switch (base) {
    case Base::DateTime: return 30;
    case Base::SmallDateTime: return 29;
    case Base::Date: return 28;
    case Base::Float: return 27;
    case Base::Real: return 26;
    case Base::Decimal: return 25;
    case Base::Money: return 24;
    case Base::SmallMoney: return 23;
    case Base::BigInt: return 22;
    case Base::Int: return 21;
    case Base::SmallInt: return 20;
    case Base::TinyInt: return 19;
    case Base::Bit: return 18;
    case Base::NText: return 17;
    case Base::Text: return 16;
    case Base::NVarChar: return 15;
    case Base::NChar: return 14;
    case Base::VarChar: return 13;
    case Base::Char: return 12;
    default: return 0;
    }
}

// Each integer type's precision is the digit count of its widest value: int's 2147483647 has 10
// digits, so it becomes decimal(10,0). Money keeps four decimal places. Approximate, character and
// date types give Unknown.
SqlType SqlType::asDecimal() const
{
    switch (base) {
    case Base::Bit: return decimal(1, 0);
    case Base::TinyInt: return decimal(3, 0);
    case Base::SmallInt: return decimal(5, 0);
    case Base::Int: return decimal(10, 0);
    case Base::BigInt: return decimal(19, 0);
    case Base::SmallMoney: return decimal(10, 4);
    case Base::Money: return decimal(19, 4);
    case Base::Decimal: return *this;
    default: return {};
    }
}

// Only bit, tinyint, smallint and int have ranges of their own; bigint and every other base get
// qint64's full range.
qint64 SqlType::minValue() const
{
    switch (base) {
    case Base::Bit:
    case Base::TinyInt: return 0;
    case Base::SmallInt: return -32768;
    case Base::Int: return std::numeric_limits<qint32>::min();
    default: return std::numeric_limits<qint64>::min();
    }
}

qint64 SqlType::maxValue() const
{
    switch (base) {
    case Base::Bit: return 1;
    case Base::TinyInt: return 255;
    case Base::SmallInt: return 32767;
    case Base::Int: return std::numeric_limits<qint32>::max();
    default: return std::numeric_limits<qint64>::max();
    }
}

// This is the length of the type's minimum or maximum written out, sign included: smallint
// "-32768" is 6, tinyint "255" is 3, bigint "-9223372036854775808" is 20. Other types give 0.
int SqlType::textWidth() const
{
    switch (base) {
    case Base::Bit: return 1;
    case Base::TinyInt: return 3;
    case Base::SmallInt: return 6;
    case Base::Int: return 11;
    case Base::BigInt: return 20;
    default: return 0;
    }
}

// For example, Null and int give int, Unknown and Null give Null, and int and Unknown give int. On
// equal precedence `a` wins, so varchar(10) and varchar(20) give varchar(10); lengths are not
// merged.
SqlType higherType(const SqlType& a, const SqlType& b)
{
    if (!a.known() || a.isNull())
        return b.known() ? b : a;
    if (!b.known() || b.isNull())
        return a;
    return b.precedence() > a.precedence() ? b : a;
}

} // namespace tsql
