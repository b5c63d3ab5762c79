/*
 * Measures how long one window takes to show a change: wall time and this thread's CPU time from
 * arming until the event that led to the window's first paint has been fully delivered.
 * ProbedApplication counts how deeply notify calls are nested on the application's thread and
 * reports the new depth to the probe after each one returns. PaintProbe, installed as an
 * application event filter, records the depth of the watched window's first paint and stops both
 * clocks once delivery has unwound two levels below it. Call arm before the action that should
 * repaint, then wait to pump events until the measurement is taken or times out.
 */
#include "PaintProbe.h"

#include <QEvent>
#include <QThread>
#include <QWidget>

#include <ctime>

namespace {
// Reads the calling thread's CPU time in nanoseconds from the POSIX thread clock, so time spent
// waiting or running on other threads is not counted.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}
} // namespace

ProbedApplication::ProbedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ProbedApplication::notify(QObject* receiver, QEvent* event)
{
    // Events delivered on other threads pass through uncounted, so the depth only tracks nesting
    // on the application's own thread.
    if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
    ++m_depth;
    const bool result = QApplication::notify(receiver, event);
    --m_depth;
    if (m_probe) m_probe->returned(m_depth);
    return result;
}

PaintProbe::PaintProbe(ProbedApplication& app) : m_app(app)
{
    m_clock.start();
    app.installEventFilter(this);
    app.setProbe(this);
}

PaintProbe::~PaintProbe()
{
    m_app.setProbe(nullptr);
    m_app.removeEventFilter(this);
}

void PaintProbe::arm(const QString& windowName)
{
    m_name = windowName;
    m_window = nullptr;
    m_painted = false;
    m_paintDepth = 0;
    m_doneNs = -1;
    m_cpuNs = -1;
    m_armed = true;
    m_cpuStartNs = threadCpuNs();
    m_clock.restart();
}

void PaintProbe::arm(QWidget* window)
{
    // Arming by widget watches its top-level window by pointer. Arming by name matches any
    // top-level window with that object name, which also works for a window that does not exist
    // yet.
    arm(window->window()->objectName());
    m_window = window->window();
}

bool PaintProbe::isWatched(QObject* o) const
{
    if (!o->isWidgetType()) return false;
    QWidget* w = static_cast<QWidget*>(o)->window();
    if (m_window) return w == m_window;
    return w->objectName() == m_name;
}

bool PaintProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (m_armed && !m_painted && event->type() == QEvent::Paint && isWatched(watched)) {
        m_painted = true;
        m_paintDepth = m_app.depth();
    }
    // Always false: the probe only observes and never stops an event from being delivered.
    return false;
}

void PaintProbe::returned(int depth)
{
    // The paint's own delivery returns to depth - 1; the event that caused it
    // (an expose, an update request, a tap that repainted at once) to below.
    if (m_armed && m_painted && depth <= m_paintDepth - 2) {
        m_doneNs = m_clock.nsecsElapsed();
        m_cpuNs = threadCpuNs() - m_cpuStartNs;
        m_armed = false;
    }
}

bool PaintProbe::wait(int timeoutMs)
{
    while (!done()) {
        // The timeout is counted from arming, not from this call. Disarming keeps a late paint
        // from recording a time after wait has already failed.
        if (m_clock.elapsed() > timeoutMs) {
            m_armed = false;
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
