#pragma once

#include <QSqlDatabase>
#include <QString>

// A terminal's presence row in sys_OnLine, keyed by its address: who works
// there, on which bill and window, and when it last said so (server time).
struct OnLineRow
{
    QString IPAddress;
    QString BillID;
    QString TableID;
    QString TableName;
    QString UserID;
    QString UserName;
    QString WorkStationID;
    QString WorkStationName;
    QString ActiveForm;
};

// Writes or refreshes the row of row.IPAddress; false with the reason.
bool WriteOnLine(const QSqlDatabase& db, const OnLineRow& row, QString* error = nullptr);
