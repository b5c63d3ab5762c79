#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Times a tap until a window is painted. arm() before the finger lands
// names the window that must show the answer; the first paint of that window
// (or of any widget inside it) after arm() ends the wait, and the time taken
// is the moment the event loop next comes round: the repaint that holds the
// paint, and the flush of the window's backing store that closes it, are
// then done. Works inside the nested loop of a modal window too.
class PaintProbe : public QObject
{
    Q_OBJECT
public:
    PaintProbe();
    ~PaintProbe() override;

    // Watches the top-level window named windowName (objectName), or the
    // window of widget when given, from now on.
    void arm(const QString& windowName);
    void arm(QWidget* window);
    // Waits (running the event loop) until the armed window was painted;
    // false when it was not within timeoutMs of the arm.
    bool wait(int timeoutMs = 30000);
    bool done() const { return m_doneNs >= 0; }
    // Nanoseconds from the arm to the painted window, -1 before.
    qint64 elapsedNs() const { return m_doneNs; }
    const QString& watched() const { return m_name; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool isWatched(QObject* o) const;

    QElapsedTimer m_clock;
    QString m_name;
    QPointer<QWidget> m_window;
    bool m_armed = false;
    bool m_painted = false;
    qint64 m_doneNs = -1;
};
