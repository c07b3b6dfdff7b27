#include "Money.h"

#include <algorithm>
#include <cmath>

#include <charconv>

std::optional<Money> Money::fromDouble(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e14)
        return std::nullopt;
    // Away from a half ten-thousandth the nearest one is the answer; only near a tie does
    // the decimal the double stands for decide (40.36185 is stored just below the tie).
    const double scaled = value * Scale;
    if (std::fabs(std::fabs(scaled - std::trunc(scaled)) - 0.5) > 1e-6)
        return Money(static_cast<qint64>(std::round(scaled)));
    // The shortest decimal that reads back as the same double, written without allocating
    // (this runs for decimal cells read from SQLite).
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (ec != std::errc())
        return std::nullopt;
    char16_t wide[64];
    const qsizetype n = end - text;
    for (qsizetype i = 0; i < n; ++i)
        wide[i] = char16_t(text[i]);
    return parseRounded(QStringView(wide, n));
}

std::optional<Money> Money::parseRounded(QStringView text)
{
    if (auto exact = parse(text))
        return exact;
    text = text.trimmed();
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0 || text.size() - dot - 1 <= 4)
        return std::nullopt;
    for (qsizetype i = dot + 5; i < text.size(); ++i)
        if (!text[i].isDigit())
            return std::nullopt;
    std::optional<Money> cut = parse(text.left(dot + 5));
    if (!cut)
        return std::nullopt;
    if (text[dot + 5].digitValue() < 5)
        return cut;
    const bool negative = text.startsWith(u'-');
    if (cut->v_ == (negative ? INT64_MIN : INT64_MAX))
        return std::nullopt;
    return Money(cut->v_ + (negative ? -1 : 1));
}

std::optional<Money> Money::parse(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    qsizetype i = 0;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    qint64 whole = 0;
    int digits = 0;
    for (; i < text.size() && text[i].isDigit(); ++i, ++digits) {
        if (whole > (INT64_MAX / Scale - 9) / 10)
            return std::nullopt;
        whole = whole * 10 + text[i].digitValue();
    }
    qint64 frac = 0;
    int fracDigits = 0;
    if (i < text.size() && text[i] == u'.') {
        for (++i; i < text.size() && text[i].isDigit(); ++i, ++fracDigits) {
            if (fracDigits == 4)
                return std::nullopt;
            frac = frac * 10 + text[i].digitValue();
        }
    }
    if (i != text.size() || digits + fracDigits == 0)
        return std::nullopt;
    for (int k = fracDigits; k < 4; ++k)
        frac *= 10;
    const qint64 v = whole * Scale + frac;
    return Money::fromScaled(negative ? -v : v);
}

QString Money::toShortestString() const
{
    QString s = toString(4);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

QString Money::toString(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    // The magnitude unsigned: the most negative amount has no positive counterpart.
    const quint64 a = v_ < 0 ? 0 - quint64(v_) : quint64(v_);
    quint64 unit = 1;
    for (int k = decimals; k < 4; ++k)
        unit *= 10;
    const quint64 shown = a / unit; // cut toward zero to the places shown
    QString s = QString::number(shown / (Scale / unit));
    if (decimals > 0)
        s += u'.' + QString::number(shown % (Scale / unit)).rightJustified(decimals, u'0');
    if (v_ < 0 && shown != 0)
        s.prepend(u'-');
    return s;
}
