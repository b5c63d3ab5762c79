#pragma once

#include "Currency.h"

#include <QDateTime>
#include <QString>

// The format function of the original programs, for the patterns their texts
// carry (and the language files may replace):
//
// Dates and times: yyyy yy (year), m mm (month), mmm mmmm (month name),
// d dd (day), ddd dddd (weekday name), y (day of the year), h hh (hour 0-23,
// 12-hour when the pattern holds AM/PM or am/pm), n nn (minute), s ss
// (second). Letters compare case-insensitively, so "HH:MM" and "hh:mm" are
// the same pattern: an m/mm right after an hour token (literals between them
// do not count, so "HH点MM分" reads minutes) or right before a seconds token
// is the minute. '\' takes the next character literally, "..." is literal
// text; every other character (年, ：, -, space) is copied.
//
// Numbers: 0 (digit, always shown), # (digit, shown when significant),
// '.' (decimal point), ',' between digit placeholders (thousands), '%'
// (times 100); up to three sections "positive;negative;zero". Values are
// rounded half away from zero, as receipts show them; other characters
// (such as a currency sign) are copied. An empty pattern gives the plain
// number without trailing zeros.
QString Format(const QDateTime& value, const QString& pattern);
QString Format(const QDate& value, const QString& pattern);
QString Format(const QTime& value, const QString& pattern);
QString Format(Currency value, const QString& pattern);
QString Format(qint64 value, const QString& pattern);
inline QString Format(int value, const QString& pattern)
{
    return Format(qint64(value), pattern);
}
// Not money: minutes, rates and the like. Taken by their shortest decimal
// spelling, so 2.675 formats as 2.68 with "0.00".
QString Format(double value, const QString& pattern);
