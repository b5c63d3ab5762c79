#pragma once

#include <QObject>
#include <QTimer>

// A form timer with the forms runtime's rules: it fires every Interval
// milliseconds while Enabled, and an interval of 0 never fires (a QTimer with 0
// would fire at once).
//
// Its time can be taken over by a test: after useManualTime(true) no timer
// follows the real clock any more, and advance(ms) moves the time on, firing
// each timer that falls due in order. So a four-second countdown is checked
// without waiting four seconds.
class TouchTimer : public QObject
{
    Q_OBJECT
public:
    explicit TouchTimer(QObject* parent = nullptr);
    ~TouchTimer() override;

    int Interval() const { return m_interval; }
    void setInterval(int ms);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on);
    // Timer off, then on: the full interval starts again.
    void restart();

    // Test time.
    static void useManualTime(bool on);
    static bool manualTime();
    static void advance(qint64 ms);
    static qint64 manualNow();
    // The timers' clock in milliseconds: test time while it is on, else a
    // steady clock.
    static qint64 now();

Q_SIGNALS:
    void Timer();

private:
    void arm();

    int m_interval = 0;
    bool m_enabled = false;
    qint64 m_due = 0; // manual time only
    QTimer m_timer;
};
