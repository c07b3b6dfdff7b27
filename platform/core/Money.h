#pragma once
// Exact money amount: a signed 64-bit count of ten-thousandths (1.2345 is 12345).
// No implicit conversion to or from double; every rounding point names its mode.

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

// How an amount is brought to fewer decimal places.
enum class Rounding {
    HalfAwayFromZero,   // 0.005 -> 0.01, -0.005 -> -0.01 (SQL Server's decimal, the "0.00" masks)
    TowardZero,         // the magnitude never grows
};

class Money {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromScaled(qint64 tenThousandths) { return Money(tenThousandths); }
    static constexpr Money fromUnits(qint64 units) { return Money(units * Scale); }
    // A binary double as the decimal it stands for: its shortest round-trip decimal text,
    // then to four places half away from zero (40.36185 read as REAL gives 40.3619, as
    // SQL Server's decimal holds it). Not finite or out of range: nullopt.
    static std::optional<Money> fromDouble(double value);
    // Exact decimal text ("-12.3456", "7", "0.5"); more than four decimals or junk: nullopt.
    static std::optional<Money> parse(QStringView text);
    // A decimal text with any number of places ("12.34565"): exact, to four places half
    // away from zero, never through binary floating point. Junk or out of range: nullopt.
    static std::optional<Money> parseRounded(QStringView text);

    constexpr qint64 scaled() const { return v_; }
    // To `decimals` places (0..4) in the named mode.
    constexpr Money rounded(int decimals, Rounding mode) const
    {
        qint64 unit = 1;
        for (int k = decimals < 0 ? 0 : decimals; k < 4; ++k)
            unit *= 10;
        qint64 q = v_ / unit;          // toward zero
        const qint64 rest = v_ % unit; // the sign of v_
        if (mode == Rounding::HalfAwayFromZero) {
            if (rest >= unit - unit / 2 && unit > 1)
                ++q;
            else if (rest <= -(unit - unit / 2) && unit > 1)
                --q;
        }
        return Money(q * unit);
    }
    // Value as double, for binding into SQL and for display only.
    double toDouble() const { return double(v_) / Scale; }
    // '.' decimal separator, exactly `decimals` places (0..4), cut toward zero beyond 4 never needed.
    QString toString(int decimals = 2) const;
    // The shortest exact text: up to four decimals, no trailing zeros, '.' ("1234.5", "1000").
    QString toShortestString() const;

    constexpr Money operator+(Money o) const { return Money(v_ + o.v_); }
    constexpr Money operator-(Money o) const { return Money(v_ - o.v_); }
    constexpr Money operator-() const { return Money(-v_); }
    Money& operator+=(Money o) { v_ += o.v_; return *this; }
    Money& operator-=(Money o) { v_ -= o.v_; return *this; }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(qint64 v) : v_(v) {}
    qint64 v_ = 0;
};

Q_DECLARE_METATYPE(Money)
