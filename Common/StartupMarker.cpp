#include "StartupMarker.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace StartupMarker {

namespace {

class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget* w, const QString& name) : QObject(w), m_name(name.toUtf8()) {}

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && o == parent() && !m_seen) {
            m_seen = true;
            // Written once the paint under way (the window and its children)
            // is done and flushed: the next turn of the event loop.
            QTimer::singleShot(0, this, [this] {
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
                std::fprintf(stderr, "QOV_PAINTED %s %lld\n", m_name.constData(), static_cast<long long>(ns));
                std::fflush(stderr);
                parent()->removeEventFilter(this);
                deleteLater();
            });
        }
        return false;
    }

private:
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
    window->installEventFilter(new FirstPaint(window, name));
}

} // namespace StartupMarker
