#pragma once
// Exact money amount: a signed 64-bit count of ten-thousandths (1.2345 is 12345).
// No implicit conversion to or from double; every rounding point names its mode.

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

class Money {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromScaled(qint64 tenThousandths) { return Money(tenThousandths); }
    static constexpr Money fromUnits(qint64 units) { return Money(units * Scale); }
    // Nearest ten-thousandth, ties away from zero (how a decimal column value read as
    // binary floating point is brought back to its exact decimal).
    static Money fromDoubleNearest(double value);
    // Exact decimal text ("-12.3456", "7", "0.5"); more than four decimals or junk: nullopt.
    static std::optional<Money> parse(QStringView text);

    constexpr qint64 scaled() const { return v_; }
    // Value as double, for binding into SQL and for display only.
    double toDouble() const { return double(v_) / Scale; }
    // '.' decimal separator, exactly `decimals` places (0..4), cut toward zero beyond 4 never needed.
    QString toString(int decimals = 2) const;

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
