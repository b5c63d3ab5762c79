#pragma once

#include <cstdint>
#include <optional>
#include <QMetaType>
#include <QString>
#include <QVariant>

// Money and quantities: a 64-bit count of ten-thousandths (four decimals),
// exact like the currency type of the stored data. No floating point holds
// a value at any step; results that need more than four decimals are rounded.
class Currency
{
public:
    static constexpr qint64 Scale = 10000;

    // How a value between two steps is rounded: half away from zero (what
    // number formats and receipts show) or half to even (conversions into
    // the currency type, so sums of many conversions carry no bias).
    enum class Rounding
    {
        HalfAwayFromZero,
        HalfEven
    };

    constexpr Currency() = default;
    constexpr Currency(int units) : m_raw(qint64(units) * Scale) {}
    constexpr Currency(qint64 units) : m_raw(units * Scale) {}

    static constexpr Currency fromRaw(qint64 tenThousandths)
    {
        Currency c;
        c.m_raw = tenThousandths;
        return c;
    }
    constexpr qint64 raw() const { return m_raw; }

    // The largest price, quantity or sum the suite stores: fifteen
    // significant digits, 99,999,999,999.9999. Both engines keep such a
    // value exactly (SQLite holds a NUMERIC with a fraction as a double,
    // which is exact to fifteen digits); writes refuse anything beyond it.
    static constexpr qint64 LimitRaw = 999'999'999'999'999;
    static constexpr Currency limit() { return fromRaw(LimitRaw); }
    constexpr bool withinLimit() const { return m_raw >= -LimitRaw && m_raw <= LimitRaw; }

    // Parses "12", "-3.5", "+0.125", "1,234.56", " 7.00 ". More than four
    // decimals round half to even. A comma only groups thousands (one to
    // three digits, then groups of exactly three before the point), so "1,5"
    // and "12,34" are refused rather than read as 15 or 1234. Nothing else
    // is accepted: an empty text, letters, two points, an exponent or a
    // value beyond the 64-bit range give nullopt.
    static std::optional<Currency> parse(const QString& text, Rounding mode = Rounding::HalfEven);
    // The same, with 0 for text that is not a number (ok tells which).
    static Currency fromString(const QString& text, bool* ok = nullptr);

    // From what a database driver or a caller hands over: integers, decimal
    // text (NUMERIC as text), Currency itself, and floating values, which are
    // taken by their shortest exact decimal spelling in plain digits (never
    // "1e+05"), never by arithmetic.
    static Currency fromVariant(const QVariant& v, bool* ok = nullptr);
    // For binding to a NUMERIC(19,4) column: the exact decimal text.
    QVariant toVariant() const { return QVariant(toString()); }

    // Plain decimal text with exactly `decimals` digits (0-4), rounded half
    // away from zero: "-1234.50".
    QString toString(int decimals = 4) const;

    // Rounded to `decimals` digits (0-4).
    Currency rounded(int decimals, Rounding mode = Rounding::HalfAwayFromZero) const;

    qint64 wholeUnits() const { return m_raw / Scale; } // truncated toward zero
    bool isZero() const { return m_raw == 0; }
    bool isNegative() const { return m_raw < 0; }
    Currency abs() const { return fromRaw(m_raw < 0 ? -m_raw : m_raw); }

    Currency operator-() const { return fromRaw(-m_raw); }
    Currency& operator+=(Currency o);
    Currency& operator-=(Currency o);
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    // Products and quotients are rounded to four decimals (half even, like
    // the currency arithmetic of the stored data).
    friend Currency operator*(Currency a, Currency b) { return a.multiplied(b); }
    friend Currency operator*(Currency a, qint64 n) { return a.multiplied(Currency(n)); }
    friend Currency operator*(qint64 n, Currency a) { return a.multiplied(Currency(n)); }
    // Division by zero gives zero and sets the flag; use divided() to see it.
    friend Currency operator/(Currency a, Currency b) { return a.divided(b); }

    Currency multiplied(Currency o, Rounding mode = Rounding::HalfEven) const;
    Currency divided(Currency divisor, bool* ok = nullptr, Rounding mode = Rounding::HalfEven) const;

    // Spelled out rather than <=>: moc cannot read the <compare> header.
    friend constexpr bool operator==(Currency a, Currency b) { return a.m_raw == b.m_raw; }
    friend constexpr bool operator!=(Currency a, Currency b) { return a.m_raw != b.m_raw; }
    friend constexpr bool operator<(Currency a, Currency b) { return a.m_raw < b.m_raw; }
    friend constexpr bool operator<=(Currency a, Currency b) { return a.m_raw <= b.m_raw; }
    friend constexpr bool operator>(Currency a, Currency b) { return a.m_raw > b.m_raw; }
    friend constexpr bool operator>=(Currency a, Currency b) { return a.m_raw >= b.m_raw; }

    // True when an operation ran out of the 64-bit range (the result is then
    // clamped); checked by the routines that total many values.
    static bool overflowed() { return s_overflow; }
    static void clearOverflow() { s_overflow = false; }

private:
    static qint64 roundDiv(__int128 num, __int128 den, Rounding mode);
    static qint64 clamp(__int128 v);

    qint64 m_raw = 0;
    static thread_local bool s_overflow;
};

Q_DECLARE_METATYPE(Currency)
