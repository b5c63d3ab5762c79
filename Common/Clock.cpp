/*
 * current() answers the clock a test has put in, if any, else the single SystemClock, which adds
 * its server offset to the PC time.
 */
#include "Clock.h"

namespace {
Clock* g_current = nullptr;
}

Clock& Clock::current()
{
    return g_current ? *g_current : SystemClock::instance();
}

void Clock::setCurrent(Clock* clock)
{
    g_current = clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime().addMSecs(m_offsetMs);
}

SystemClock& SystemClock::instance()
{
    static SystemClock clock;
    return clock;
}
