#pragma once

#include <QString>

// Number conversions with the rules stored settings and typed fields were
// written under; every program reads leading numbers with these.
namespace VbNumber {
// The leading number of a text (blanks first are skipped; "12abc" is 12,
// "abc" and "" are 0).
double Val(const QString& text);
// Nearest whole number, halves to the even one.
double RoundHalfEven(double v);
// Shortest decimal text of a number ("60", "90.5").
QString ToText(double v);
} // namespace VbNumber
