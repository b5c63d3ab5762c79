#pragma once

// Terminal presence: one row per terminal in sys_OnLine, keyed by its
// address, saying which bill its bill view shows, who works there and when
// the row was last written (server time). Before a screen opens a bill it
// asks CheckOnLine whether another terminal worked on that bill in the last
// 60 seconds.
//
// The module functions work on the program's terminal (gConnection, the
// logged-in user, GetLocalIP). cOnLine holds the state of one terminal, so
// a test can run two terminals on one database in one process.

#include <QDateTime>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

#include "TouchTimer.h"

// What the bill view shows, as the presence row records it.
struct OnLineBill
{
    QString BillID;
    QString TableID;
    QString TableName;
};

// Who works at the terminal.
struct OnLineUser
{
    QString UserID;
    QString UserName;
    QString WorkStationID;
    QString WorkStationName;
};

// The nine texts of the busy-bill warning (section "modOnLine").
struct OnLineMessages
{
    QString At = QStringLiteral("在");
    QString Format = QStringLiteral("HH点MM分SS秒");
    QString In = QStringLiteral("距现在约有");
    QString Second = QStringLiteral("秒，");
    QString StationLeft = QStringLiteral("在【");
    QString StationRight = QStringLiteral("】上");
    QString TableLeft = QStringLiteral("正在操作该台【");
    QString TableRight = QStringLiteral("】");
    QString Confirm = QStringLiteral("请确认是否要进入该台？");
};

// Another terminal's row that makes a bill busy.
struct OnLineBusy
{
    QString IPAddress;
    QString WorkStationName;
    QString UserName;
    QString TableName;
    QDateTime UpdateTime;
    qint64 Age = 0; // whole seconds as the warning shows them (0 reads as 1)
};

class cOnLine
{
public:
    cOnLine();

    // Where and as whom this terminal writes. Each has the program's default.
    std::function<QSqlDatabase()> Connection;         // gConnection
    std::function<QString()> LocalIP;                 // GetLocalIP
    std::function<QDateTime()> ServerTime;            // GetSystemDate
    std::function<OnLineUser()> CurrentUser;          // gUserID ... gWorkStationName
    std::function<OnLineBill()> CurrentBill;          // the bill view's bill while it is shown
    std::function<QString()> ActiveFormName;          // the active window's name
    std::function<bool(const QString&, int)> Confirm; // frmMsgForm::ShowMe

    // Writes this terminal's row; false when nothing was written (loopback
    // terminal, database error, or a write already running).
    bool UpdateOnLine();
    // True = stay out: another terminal worked on the bill within 60 s and
    // the user did not confirm. A failing check lets the user through.
    bool CheckOnLine(const QString& sBillID);
    // The row that makes the bill busy, without asking anyone.
    std::optional<OnLineBusy> FindBusy(const QString& sBillID);
    // The warning for a busy row.
    QString Warning(const OnLineBusy& busy) const;

    OnLineMessages Messages;
    QString LocalAddress() const { return m_localIP; }
    bool TableReady() const { return m_tableReady; }
    // The heartbeat timer switched off while a row is written (may be null).
    QPointer<TouchTimer> Heartbeat; // cleared when its form goes

private:
    bool ensureTable(const QSqlDatabase& db);

    QString m_localIP;
    bool m_tableReady = false;
    bool m_updating = false;
};

// The program's terminal.
cOnLine& OnLine();

bool UpdateOnLine();
bool CheckOnLine(const QString& sBillID);
void LoadOnLineMessages();
// The desktop hands over its heartbeat timer (timOnLine) here.
void SetOnLineTimer(TouchTimer* timOnLine);

// "HH" hour, "MM" after an hour code minutes, "SS" seconds; every other
// character copied.
QString FormatOnLineTime(const QDateTime& t, const QString& pattern);
