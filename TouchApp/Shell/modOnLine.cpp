/*
 * Builds the terminal's presence row from the operator, station and active-window globals and
 * writes it through WriteOnLine on the shared gConnection.
 */
#include "modOnLine.h"

#include "COnLine.h"
#include "modMain.h"
#include "modPublic.h"

#include <QApplication>
#include <QWidget>

bool PresenceBill(QString* billID, QString* tableID, QString* tableName)
{
    Q_UNUSED(billID)
    Q_UNUSED(tableID)
    Q_UNUSED(tableName)
    return false;
}

bool UpdateOnLine()
{
    // While one call is under way, a nested call returns false at once instead of writing a second
    // row.
    static bool busy = false;
    if (busy) return false;
    const QString address = GetLocalIP();
    if (address.isEmpty() || address == QLatin1String("127.0.0.1")) return false;
    if (!gConnection.isValid() || !gConnection.isOpen()) return false;
    busy = true;
    OnLineRow row;
    row.IPAddress = address;
    // PresenceBill as shown always returns false and leaves the bill fields empty.
    if (gBillInfoLoaded) PresenceBill(&row.BillID, &row.TableID, &row.TableName);
    row.UserID = gUserID;
    row.UserName = gUserName;
    row.WorkStationID = gWorkStationID;
    row.WorkStationName = gWorkStationName;
    if (QWidget* w = QApplication::activeWindow()) row.ActiveForm = w->objectName();
    const bool ok = WriteOnLine(gConnection, row);
    busy = false;
    return ok;
}
