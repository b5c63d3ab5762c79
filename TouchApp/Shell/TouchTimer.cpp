/*
 * Wraps one QTimer per form timer and keeps every live instance in a static list, so the manual
 * clock can re-arm or fire them all; arm is the single place that resets the due time and starts
 * the real QTimer.
 */
#include "TouchTimer.h"

#include <algorithm>
#include <QElapsedTimer>
#include <QList>

namespace {
bool s_manual = false;
qint64 s_now = 0;
QList<TouchTimer*>& timers()
{
    static QList<TouchTimer*> list;
    return list;
}
} // namespace

TouchTimer::TouchTimer(QObject* parent) : QObject(parent)
{
    timers().append(this);
    connect(&m_timer, &QTimer::timeout, this, &TouchTimer::Timer);
}

TouchTimer::~TouchTimer()
{
    timers().removeAll(this);
}

void TouchTimer::setInterval(int ms)
{
    m_interval = std::max(0, ms);
    arm();
}

void TouchTimer::setEnabled(bool on)
{
    m_enabled = on;
    arm();
}

void TouchTimer::restart()
{
    setEnabled(false);
    setEnabled(true);
}

void TouchTimer::arm()
{
    m_timer.stop();
    m_due = s_now + m_interval;
    // The due time is set even for a stopped timer; in manual time the QTimer is never started,
    // and an interval of 0 also leaves it idle.
    if (!m_enabled || m_interval == 0 || s_manual) return;
    m_timer.start(m_interval);
}

void TouchTimer::useManualTime(bool on)
{
    s_manual = on;
    for (TouchTimer* t : std::as_const(timers()))
        t->arm();
}

bool TouchTimer::manualTime()
{
    return s_manual;
}

qint64 TouchTimer::manualNow()
{
    return s_now;
}

qint64 TouchTimer::now()
{
    if (s_manual) return s_now;
    // The steady clock starts on the first real-time call, so now() counts from then.
    static QElapsedTimer steady = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return steady.elapsed();
}

void TouchTimer::advance(qint64 ms)
{
    const qint64 target = s_now + ms;
    for (;;) {
        // The earliest running timer due by the target fires next; a handler
        // may stop, restart or delete timers, so the list is looked at anew.
        TouchTimer* next = nullptr;
        for (TouchTimer* t : std::as_const(timers())) {
            if (t->m_enabled && t->m_interval > 0 && t->m_due <= target && (!next || t->m_due < next->m_due))
                next = t;
        }
        if (!next) break;
        // Example: a 1000 ms timer armed at 0 and advance(2500) fires at 1000 and 2000, leaves the
        // clock at 2500 and the next due time at 3000; on equal due times the earlier timer in the
        // list fires first.
        s_now = next->m_due;
        next->m_due += next->m_interval;
        Q_EMIT next->Timer();
    }
    s_now = target;
}
