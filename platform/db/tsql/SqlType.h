#pragma once
// A T-SQL data type as the translator reasons about it: the base type with its length,
// precision and scale, and SQL Server's data type precedence. The SQLite functions that
// convert values read the same names ("decimal(10,2)", "varchar(3)").

#include <QString>
#include <QStringView>

namespace tsql {

struct SqlType {
    enum class Base : unsigned char {
        Unknown,        // a type the translator cannot see
        Null,           // the literal NULL, a parameter bound to no value
        Bool,           // a predicate's truth value (no T-SQL value type)
        Char, VarChar, NChar, NVarChar, Text, NText,
        Bit, TinyInt, SmallInt, Int, BigInt,
        SmallMoney, Money, Decimal,
        Real, Float,
        Date, SmallDateTime, DateTime,
    };
    static constexpr int kMax = -1; // (max), text: no length

    Base base = Base::Unknown;
    int length = 0;     // characters of a character type; kMax for none
    int precision = 0;  // decimal
    int scale = 0;      // decimal

    static SqlType of(Base b);
    static SqlType character(Base b, int length);
    static SqlType decimal(int precision, int scale);
    // A declared type: "varchar(10)", "decimal(18, 3)", "int", "INTEGER", "datetime",
    // "nvarchar(max)". A character type written without a length takes `defaultLength`
    // (30 in CAST and CONVERT, 1 in a declaration). Unknown for a type we do not handle.
    static SqlType parse(QStringView declared, int defaultLength = 1);

    QString name() const; // "varchar(10)", "decimal(18,3)", "int"

    bool known() const { return base != Base::Unknown; }
    bool isNull() const { return base == Base::Null; }
    bool isCharacter() const { return base >= Base::Char && base <= Base::NText; }
    bool isUnicode() const { return base == Base::NChar || base == Base::NVarChar || base == Base::NText; }
    bool isFixedCharacter() const { return base == Base::Char || base == Base::NChar; }
    bool isInteger() const { return base >= Base::Bit && base <= Base::BigInt; } // bit counts as the narrowest
    bool isDecimal() const { return base == Base::Decimal; }
    bool isMoney() const { return base == Base::Money || base == Base::SmallMoney; }
    bool isExactNumeric() const { return base >= Base::Bit && base <= Base::Decimal; }
    bool isApproximate() const { return base == Base::Real || base == Base::Float; }
    bool isNumeric() const { return isExactNumeric() || isApproximate(); }
    bool isDateTime() const { return base >= Base::Date && base <= Base::DateTime; }

    // SQL Server's data type precedence: an operation of two types converts the operand
    // of lower precedence to the other's type.
    int precedence() const;
    // The decimal(p, s) an exact numeric of this type takes in decimal arithmetic.
    SqlType asDecimal() const;
    // The inclusive range of an integer type.
    qint64 minValue() const;
    qint64 maxValue() const;
    // Characters that the longest value of an integer type takes as text ("-2147483648").
    int textWidth() const;

    bool operator==(const SqlType&) const = default;
};

// The type of higher precedence; Null and Unknown yield to the other one.
SqlType higherType(const SqlType& a, const SqlType& b);

} // namespace tsql
