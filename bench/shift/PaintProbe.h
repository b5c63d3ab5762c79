#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class PaintProbe;

// The benchmark's application: it tells the probe when the delivery of an
// event has returned, so the probe knows when the repaint that held a paint
// (with the flush of the window's backing store that closes it) is over.
// Only the main thread's deliveries count: the screens paint there, while
// worker threads (the kitchen printers) deliver their own events at any time.
class ProbedApplication : public QApplication
{
public:
    ProbedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Nesting of the main thread's event deliveries.
    int depth() const { return m_depth; }
    void setProbe(PaintProbe* probe) { m_probe = probe; }

private:
    int m_depth = 0; // touched by the main thread only
    PaintProbe* m_probe = nullptr;
};

// Times a tap until a window is painted. arm() before the finger lands
// names the window that must show the answer; the first paint of that window
// (or of any widget inside it) after arm() ends the wait once the event that
// caused the paint has been handled: the window's repaint is then done and
// flushed. Works inside the nested loop of a modal window too.
class PaintProbe : public QObject
{
    Q_OBJECT
public:
    explicit PaintProbe(ProbedApplication& app);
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
    // Of those, the processor time of this thread (the program's screens):
    // what the machine's load cannot lengthen.
    qint64 cpuNs() const { return m_cpuNs; }
    const QString& watched() const { return m_name; }

    // From the application: a main-thread delivery returned, leaving depth.
    void returned(int depth);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isWatched(QObject* o) const;

    ProbedApplication& m_app;
    QElapsedTimer m_clock;
    QString m_name;
    QPointer<QWidget> m_window;
    bool m_armed = false;
    bool m_painted = false; // the watched window was painted since the arm
    int m_paintDepth = 0;   // delivery depth of that first paint
    qint64 m_doneNs = -1;
    qint64 m_cpuStartNs = 0;
    qint64 m_cpuNs = -1;
};
