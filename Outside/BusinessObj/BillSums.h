#pragma once

#include "Currency.h"

#include <QList>
#include <QString>

// The money rules of a bill, in one place. Every write that changes a bill's
// lines, rates, member or discount recomputes the stored sums through
// BillSums::compute, and the tickets print what it returns.
//
// Rules (all money is Currency, four decimals; no floating point):
//  - remaining amount = MenuAmount - CancelAmount (never below 0);
//  - unit price = MenuPrice2 when the bill has a member and the line has a
//    member price (not 0), else MenuPrice;
//  - cooking-way surcharge = the line's CookwayPrice, the money of all its
//    cooking ways, counted once per line while anything of it remains;
//  - line amount = remaining x unit price + surcharge;
//  - free lines (IsSent) add to SumOfSent, never to SumOfConsume;
//  - cancelled money SumOfCancel = CancelAmount x unit price (report only);
//  - service = (SumOfConsume, plus SumOfSent when free dishes carry service)
//    x ServiceRate, rounded to 0.01;
//  - discount = SumOfConsume x (1 - DiscountRate), rounded to 0.01; the
//    service charge is not discounted;
//  - due before carry = SumOfConsume + service - discount, rounded to 0.01;
//  - carry (setting 200): "" keeps it; a threshold t with 0 < t < 1 carries
//    the tail below one unit up to the next unit when tail >= t and drops it
//    otherwise; "1" (or any value >= 1) drops the tail; anything else keeps it.
//    SumOfCarry is the difference, SumToPay the result.
namespace BillSums {

struct Line
{
    Currency menuAmount;
    Currency cancelAmount;
    Currency menuPrice;
    Currency menuPrice2;
    Currency cookwayPrice;
    bool isSent = false;
};

struct Rates
{
    bool hasMember = false;
    Currency serviceRate;       // 0.1 = ten per cent
    Currency discountRate{1};   // 1 = no discount
    bool serviceOnSent = false; // switch 100
    QString carrySetting;       // setting 200
};

struct Totals
{
    Currency sumOfConsume;
    Currency sumOfSent;
    Currency sumOfCancel;
    Currency sumOfService;
    Currency sumForDiscount;
    Currency sumOfCarry;
    Currency sumToPay;
};

Currency remaining(const Line& line);
Currency unitPrice(const Line& line, bool hasMember);
Currency lineAmount(const Line& line, bool hasMember);
Currency applyCarry(Currency amount, const QString& carrySetting);
Totals compute(const QList<Line>& lines, const Rates& rates);
// Service, discount, carry and due from the three line sums.
Totals finish(Currency sumOfConsume, Currency sumOfSent, Currency sumOfCancel, const Rates& rates);

} // namespace BillSums
