/*
 * Lists the bookings for the reservation board. Meal periods are sorted by their parsed begin
 * time, and the earliest one sets where a business day starts. QueryBookings then filters bookings
 * by that window, by period name and by state.
 */
#include "BookingOps.h"

#include "CBusiness.h"

#include <algorithm>

namespace BookingOps {

QTime ParseBeginTime(const QString& text)
{
    const QString t = text.trimmed();
    // "H:mm" is tried first. Both "9:05" and "09:05:30" parse.
    for (const char* f : {"H:mm", "H:mm:ss"}) {
        const QTime time = QTime::fromString(t, QLatin1String(f));
        if (time.isValid()) return time;
    }
    return {};
}

QList<std::shared_ptr<cPeriod>> PeriodsByBeginTime()
{
    cPeriods periods;
    QList<std::shared_ptr<cPeriod>> out;
    if (!periods.Query()) return out;
    for (int i = 1; i <= periods.Count(); ++i)
        out << periods.Item(i);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        const QTime ta = ParseBeginTime(a->BeginTime()), tb = ParseBeginTime(b->BeginTime());
        // Readable times sort before unreadable ones. Two unreadable times compare as equal, so
        // stable_sort keeps their list order.
        if (ta.isValid() != tb.isValid()) return ta.isValid();
        return ta.isValid() && ta < tb;
    });
    return out;
}

DayWindow BookingDay(CBillOps& billOps, const QDateTime& now)
{
    const QList<std::shared_ptr<cPeriod>> periods = PeriodsByBeginTime();
    if (periods.isEmpty()) return {};
    const QTime begin = ParseBeginTime(periods.first()->BeginTime());
    if (!begin.isValid()) return {};
    const QDate day = billOps.GetBusinessDate(now);
    if (!day.isValid()) return {};
    return {QDateTime(day, begin), QDateTime(day.addDays(1), begin)};
}

bool QueryBookings(cBooks& books, const DayWindow& window, const QString& periodName, int statusFilter)
{
    books.clearItems();
    books.clearPending();
    // The list is cleared before this check, so a refused filter returns false with books empty.
    if (statusFilter < 0 || statusFilter > 3) return false;
    books.AddOrder(8, RecordOrder::Asc);
    if (window.isValid()) {
        books.AddCondition(8, RecordOp::MoreThan_Equals, window.Start);
        books.AddCondition(8, RecordOp::LessThan, window.End);
    }
    if (!periodName.isEmpty()) books.AddCondition(11, RecordOp::Equals, periodName);
    // Filter values are shifted down by one to match the stored state: filter 1 becomes bsWaiting
    // (0) and filter 3 becomes bsCancelled (2).
    if (statusFilter > 0) books.AddCondition(18, RecordOp::Equals, statusFilter - 1);
    return books.Query();
}

} // namespace BookingOps
