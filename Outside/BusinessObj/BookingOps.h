#pragma once

// Bookings of one business day, as the reservation board lists them.

#include "BusinessRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

class CBillOps;

namespace BookingOps {

// A period's begin time read as "H:mm" or "H:mm:ss"; invalid when it is neither.
QTime ParseBeginTime(const QString& text);

// Meal periods in the order of their begin time (parsed, so 9:00 comes
// before 10:00); periods without a readable time come last, in list order.
QList<std::shared_ptr<cPeriod>> PeriodsByBeginTime();

// A business day: from the earliest period's begin on the business date to
// the same time of the next day. Start is in the day, End is not.
struct DayWindow
{
    QDateTime Start;
    QDateTime End;
    bool isValid() const { return Start.isValid() && End.isValid(); }
};
// Invalid when no period has a readable begin time (then no window applies).
DayWindow BookingDay(CBillOps& billOps, const QDateTime& now);

// Booking states and the board's state filter (0 all, 1 not yet seated,
// 2 seated, 3 cancelled).
enum BookState
{
    bsWaiting = 0,
    bsSeated = 1,
    bsCancelled = 2
};

// Loads into books the bookings of the window (all dates when it is
// invalid), of the period name when one is given (it is kept in Remark),
// of the state filter, by booking time. False for an unknown filter or a
// database error; books is then empty.
bool QueryBookings(cBooks& books, const DayWindow& window, const QString& periodName, int statusFilter);

} // namespace BookingOps
