#include "PaintProbe.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QWidget>

namespace {
const QEvent::Type kPainted = QEvent::Type(QEvent::registerEventType());
}

PaintProbe::PaintProbe()
{
    m_clock.start();
    qApp->installEventFilter(this);
}

PaintProbe::~PaintProbe()
{
    qApp->removeEventFilter(this);
}

void PaintProbe::arm(const QString& windowName)
{
    m_name = windowName;
    m_window = nullptr;
    m_painted = false;
    m_doneNs = -1;
    m_armed = true;
    m_clock.restart();
}

void PaintProbe::arm(QWidget* window)
{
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
        // Delivered once the repaint under way, and its flush, have returned.
        QCoreApplication::postEvent(this, new QEvent(kPainted));
    }
    return false;
}

bool PaintProbe::event(QEvent* event)
{
    if (event->type() == kPainted) {
        if (m_armed && m_painted && m_doneNs < 0) {
            m_doneNs = m_clock.nsecsElapsed();
            m_armed = false;
        }
        return true;
    }
    return QObject::event(event);
}

bool PaintProbe::wait(int timeoutMs)
{
    while (!done()) {
        if (m_clock.elapsed() > timeoutMs) {
            m_armed = false;
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
