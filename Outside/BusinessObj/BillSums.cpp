/*
 * Turns a bill's lines and rates into its stored sums. compute adds each line's amount to consume
 * or sent, and its cancelled money to cancel. finish then works out service, discount, the amount
 * due and the carry from those three sums.
 */
#include "BillSums.h"

namespace BillSums {

Currency remaining(const Line& line)
{
    // Cancelling more than was ordered (3 ordered, 4 cancelled) gives 0, not -1.
    const Currency r = line.menuAmount - line.cancelAmount;
    return r.isNegative() ? Currency() : r;
}

Currency unitPrice(const Line& line, bool hasMember)
{
    // A member price of 0 counts as no member price, so the line falls back to MenuPrice.
    return (hasMember && !line.menuPrice2.isZero()) ? line.menuPrice2 : line.menuPrice;
}

Currency lineAmount(const Line& line, bool hasMember)
{
    const Currency r = remaining(line);
    // A fully cancelled line adds nothing, not even its cooking-way surcharge.
    if (r.isZero()) return Currency();
    return r * unitPrice(line, hasMember) + line.cookwayPrice;
}

Currency applyCarry(Currency amount, const QString& carrySetting)
{
    const QString text = carrySetting.trimmed();
    if (text.isEmpty()) return amount;
    const auto threshold = Currency::parse(text);
    // A threshold that cannot be parsed, or is zero or negative, leaves the amount unchanged.
    if (!threshold || threshold->isNegative() || threshold->isZero()) return amount;
    const qint64 unit = Currency::Scale;
    const qint64 raw = amount.raw();
    const qint64 sign = raw < 0 ? -1 : 1;
    // Works on the magnitude, so negative amounts round away from zero just as positive ones do.
    const qint64 magnitude = raw < 0 ? -raw : raw;
    const qint64 whole = magnitude / unit * unit;
    const qint64 tail = magnitude - whole;
    if (tail == 0) return amount;
    const Currency down = Currency::fromRaw(sign * whole);
    // With threshold 0.5, 12.60 has tail 0.60 >= 0.5 and becomes 13.00, while 12.34 becomes 12.00.
    // A threshold of 1 or more always drops the tail.
    if (threshold->raw() >= unit || tail < threshold->raw()) return down;
    // Added as money, so the top of the range saturates instead of wrapping.
    return down + Currency::fromRaw(sign * unit);
}

Totals compute(const QList<Line>& lines, const Rates& rates)
{
    Currency consume, sent, cancel;
    for (const Line& line : lines) {
        const Currency amount = lineAmount(line, rates.hasMember);
        if (line.isSent)
            sent += amount;
        else
            consume += amount;
        // Cancelled money is counted for free lines too.
        cancel += line.cancelAmount * unitPrice(line, rates.hasMember);
    }
    return finish(consume, sent, cancel, rates);
}

Totals finish(Currency sumOfConsume, Currency sumOfSent, Currency sumOfCancel, const Rates& rates)
{
    Totals t;
    t.sumOfConsume = sumOfConsume;
    t.sumOfSent = sumOfSent;
    t.sumOfCancel = sumOfCancel;
    const Currency serviceBase = t.sumOfConsume + (rates.serviceOnSent ? t.sumOfSent : Currency());
    t.sumOfService = (serviceBase * rates.serviceRate).rounded(2);
    // With consume 100, service rate 0.1 and discount rate 0.9, service is 10, the discount is 100
    // x 0.1 = 10 and the amount due is 100.
    t.sumForDiscount = (t.sumOfConsume * (Currency(1) - rates.discountRate)).rounded(2);
    const Currency due = (t.sumOfConsume + t.sumOfService - t.sumForDiscount).rounded(2);
    t.sumToPay = applyCarry(due, rates.carrySetting);
    // Positive when rounded up: 13.00 - 12.60 = 0.40.
    t.sumOfCarry = t.sumToPay - due;
    return t;
}

} // namespace BillSums
