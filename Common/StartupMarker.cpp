#include "StartupMarker.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace StartupMarker {

namespace {

// Watches the whole application: the window itself may paint nothing when
// its children cover it, so the first paint of any widget in it counts.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget* w, const QString& name) : QObject(w), m_window(w), m_name(name.toUtf8()) {}

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_seen && o->isWidgetType() &&
            static_cast<QWidget*>(o)->window() == m_window) {
            m_seen = true;
            // Written once the paint under way (the window and its children)
            // is done and flushed: the next turn of the event loop.
            QTimer::singleShot(0, this, [this] {
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
                std::fprintf(stderr, "QOV_PAINTED %s %lld\n", m_name.constData(), static_cast<long long>(ns));
                std::fflush(stderr);
                qApp->removeEventFilter(this);
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget* m_window;
    QByteArray m_name;
    bool m_seen = false;
};

} // namespace

bool enabled()
{
    static const bool on = !qEnvironmentVariableIsEmpty("QOV_STARTUP_MARKER");
    return on;
}

void watchFirstPaint(QWidget* window, const QString& name)
{
    if (!enabled() || !window) return;
    qApp->installEventFilter(new FirstPaint(window, name));
}

} // namespace StartupMarker
