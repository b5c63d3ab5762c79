/*
 * Loads one sys_WorkStation row by its trimmed code into the fields, keeping a failed query's
 * error text for lastError.
 */
#include "CWorkStation.h"

#include <QSqlError>
#include <QSqlQuery>

bool CWorkStation::Load(const QString& workStationID)
{
    m_error.clear();
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT WorkStationID, WorkStationName, IPAddress FROM sys_WorkStation "
                             "WHERE WorkStationID = ?"));
    q.addBindValue(workStationID.trimmed());
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    // No such station: false with lastError empty, and the fields of an earlier Load are kept.
    if (!q.next()) return false;
    m_id = q.value(0).toString();
    m_name = q.value(1).toString();
    m_ip = q.value(2).toString();
    return true;
}
