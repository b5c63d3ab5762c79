#pragma once

#include <QDateTime>

// The time every screen shows and every record takes. Screens never ask the
// PC directly: the program's clock follows the database server (an offset
// kept when the PC clock may not be set), and tests put in a clock they move
// by hand.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    // The program's clock; a SystemClock unless a test put in another.
    static Clock& current();
    // Replaces it (nullptr restores the system clock). The caller keeps ownership.
    static void setCurrent(Clock* clock);
};

// The PC clock plus an offset to the database server's clock.
class SystemClock : public Clock
{
public:
    QDateTime now() const override;
    qint64 serverOffsetMs() const { return m_offsetMs; }
    void setServerOffsetMs(qint64 ms) { m_offsetMs = ms; }

    // The one system clock of the program.
    static SystemClock& instance();

private:
    qint64 m_offsetMs = 0;
};

// A clock that stands still until moved: for tests.
class FixedClock : public Clock
{
public:
    explicit FixedClock(QDateTime t = QDateTime(QDate(2024, 1, 31), QTime(12, 0, 0))) : m_now(std::move(t)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& t) { m_now = t; }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};
