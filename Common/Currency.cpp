/*
 * Exact fixed-point arithmetic on a 64-bit count of ten-thousandths. Every operation widens to
 * __int128 and divides through roundDiv. Results are saturated by clamp, which raises a per-thread
 * overflow flag instead of wrapping. parse validates thousands grouping and rounds the full
 * decimal exactly; fromString and fromVariant pass other inputs through it, and toString writes
 * the digits back without floating point.
 */
#include "Currency.h"

#include <QLocale>

#include <limits>

// One flag per thread, so totals on different threads do not see each other's overflows; it stays
// set until cleared.
thread_local bool Currency::s_overflow = false;

// Saturates instead of wrapping: a result past the 64-bit range gives the largest or smallest
// qint64 and leaves s_overflow set.
qint64 Currency::clamp(__int128 v)
{
    constexpr __int128 hi = std::numeric_limits<qint64>::max();
    constexpr __int128 lo = std::numeric_limits<qint64>::min();
    if (v > hi) {
        s_overflow = true;
        return std::numeric_limits<qint64>::max();
    }
    if (v < lo) {
        s_overflow = true;
        return std::numeric_limits<qint64>::min();
    }
    return qint64(v);
}

// num / den rounded to a whole number.
qint64 Currency::roundDiv(__int128 num, __int128 den, Rounding mode)
{
    // Moving the sign to the numerator leaves a positive divisor; the magnitude is rounded and the
    // sign put back, so rounding is symmetric around zero.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const bool negative = num < 0;
    const __int128 n = negative ? -num : num;
    __int128 q = n / den;
    const __int128 r = n % den;
    const __int128 twice = r * 2;
    // Rounds up on more than half, and on exactly half either always (away from zero) or only when
    // q is odd (to even). Example 25/10: q=2, r=5, a tie; half even keeps 2, away from zero gives
    // 3, and 35/10 gives 4 either way.
    if (twice > den || (twice == den && (mode == Rounding::HalfAwayFromZero || (q % 2) == 1))) ++q;
    return clamp(negative ? -q : q);
}

std::optional<Currency> Currency::parse(const QString& text, Rounding mode)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    int i = 0;
    bool negative = false;
    if (t[0] == '-' || t[0] == '+') {
        negative = t[0] == '-';
        ++i;
    }
    __int128 whole = 0;
    __int128 frac = 0; // the decimals, as an integer of fracDigits digits
    int fracDigits = 0;
    int digits = 0;
    bool point = false;
    bool lastWasComma = false;
    int groupDigits = 0; // digits since the last comma (or the start)
    bool grouped = false;
    bool sticky = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) {
            const int d = c.unicode() - '0';
            if (point) {
                // Fifteen decimals are kept exactly; later nonzero digits only mark that the value
                // lies above what was kept.
                if (fracDigits < 15) {
                    frac = frac * 10 + d;
                    ++fracDigits;
                } else if (d != 0) {
                    sticky = true; // only matters for telling a tie from "just above"
                }
            } else {
                whole = whole * 10 + d;
                if (whole > __int128(std::numeric_limits<qint64>::max())) return std::nullopt;
                ++groupDigits;
                if (grouped && groupDigits > 3) return std::nullopt;
            }
            ++digits;
            lastWasComma = false;
        } else if (c == '.' && !point) {
            // A point may not follow a comma, and after grouping the last group must be full:
            // "1,234.5" passes, "1,23.5" is refused.
            if (lastWasComma || (grouped && groupDigits != 3)) return std::nullopt;
            point = true;
        } else if (c == ',' && !point && digits > 0 && !lastWasComma) {
            // A thousands separator: the group before it has one to three
            // digits (the first) or exactly three.
            if (groupDigits > 3 || (grouped && groupDigits != 3)) return std::nullopt;
            lastWasComma = true;
            grouped = true;
            groupDigits = 0;
        } else {
            return std::nullopt;
        }
    }
    // Example "12,34": grouped, no point, last group of two digits, so nullopt; "1,234" passes.
    if (digits == 0 || lastWasComma || (grouped && !point && groupDigits != 3)) return std::nullopt;
    __int128 num = whole;
    __int128 den = 1;
    for (int k = 0; k < fracDigits; ++k) {
        num *= 10;
        den *= 10;
    }
    num += frac;
    // An appended 1 lifts the value just above a tie: "0.0000500000000000001" keeps the tie
    // 0.000050000000000, and the extra digit makes it round up to 0.0001.
    if (sticky) {
        num = num * 10 + 1;
        den *= 10;
    }
    num *= Scale;
    if (negative) num = -num;
    // Reset so the check below sees only this conversion's overflow; it is cleared again before
    // nullopt is returned.
    s_overflow = false;
    const qint64 raw = roundDiv(num, den, mode);
    if (s_overflow) {
        s_overflow = false;
        return std::nullopt;
    }
    return fromRaw(raw);
}

Currency Currency::fromString(const QString& text, bool* ok)
{
    const auto v = parse(text);
    if (ok) *ok = v.has_value();
    return v.value_or(Currency());
}

Currency Currency::fromVariant(const QVariant& v, bool* ok)
{
    // Null and invalid variants give a zero with ok true.
    if (ok) *ok = true;
    if (v.isNull() || !v.isValid()) return Currency();
    if (v.metaType() == QMetaType::fromType<Currency>()) return v.value<Currency>();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Bool:
        // Integers and bools are whole units: true gives 1.0000.
        return Currency(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest spelling that reads back as the same double is the
        // decimal the database or the caller meant (0.1, not 0.1000000000000000055).
        // Plain digits: the shortest 'g' spelling of 100000 is "1e+05".
        return fromString(QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest), ok);
    default:
        return fromString(v.toString(), ok);
    }
}

QString Currency::toString(int decimals) const
{
    decimals = qBound(0, decimals, 4);
    const Currency r = rounded(decimals);
    const __int128 raw = r.m_raw;
    const bool negative = raw < 0;
    __int128 a = negative ? -raw : raw;
    // Written from the right into one buffer: amounts are bound by the
    // thousand, and separate texts for each part cost more than the digits.
    char16_t buf[48];
    int pos = 48;
    // Example -1234.5 with two decimals: magnitude 12345000, frac 5000 loses two digits to 50,
    // then ".", "1234" and "-" are written leftward, giving "-1234.50".
    qint64 frac = qint64(a % Scale);
    for (int k = decimals; k < 4; ++k)
        frac /= 10;
    for (int k = 0; k < decimals; ++k) {
        buf[--pos] = char16_t(u'0' + frac % 10);
        frac /= 10;
    }
    if (decimals > 0) buf[--pos] = u'.';
    a /= Scale;
    do {
        buf[--pos] = char16_t(u'0' + int(a % 10));
        a /= 10;
    } while (a > 0);
    if (negative) buf[--pos] = u'-';
    return QString(reinterpret_cast<const QChar*>(buf + pos), 48 - pos);
}

Currency Currency::rounded(int decimals, Rounding mode) const
{
    decimals = qBound(0, decimals, 4);
    qint64 step = 1;
    for (int k = decimals; k < 4; ++k)
        step *= 10;
    if (step == 1) return *this;
    // Example two decimals: step 100, raw 12345 gives 123 after rounding, times 100 is 12300;
    // clamped because rounding up at the edge can leave the range.
    return fromRaw(clamp(__int128(roundDiv(m_raw, step, mode)) * step));
}

Currency& Currency::operator+=(Currency o)
{
    m_raw = clamp(__int128(m_raw) + o.m_raw);
    return *this;
}

Currency& Currency::operator-=(Currency o)
{
    m_raw = clamp(__int128(m_raw) - o.m_raw);
    return *this;
}

Currency Currency::multiplied(Currency o, Rounding mode) const
{
    // The product of two raws carries Scale twice, so one division by Scale restores it: 1.5 times
    // 2.25 is 15000 × 22500 / 10000 = 33750, i.e. 3.375.
    return fromRaw(roundDiv(__int128(m_raw) * o.m_raw, Scale, mode));
}

Currency Currency::divided(Currency divisor, bool* ok, Rounding mode) const
{
    // A zero divisor gives zero with ok false; otherwise the dividend is scaled up first so the
    // quotient keeps four decimals.
    if (divisor.m_raw == 0) {
        if (ok) *ok = false;
        return Currency();
    }
    if (ok) *ok = true;
    return fromRaw(roundDiv(__int128(m_raw) * Scale, divisor.m_raw, mode));
}
