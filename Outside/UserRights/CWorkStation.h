#pragma once

#include <QSqlDatabase>
#include <QString>

// One work station (terminal) of sys_WorkStation.
class CWorkStation
{
public:
    explicit CWorkStation(const QSqlDatabase& db) : m_db(db) {}

    // True when the station exists; then its fields are loaded.
    bool Load(const QString& workStationID);

    QString WorkStationID() const { return m_id; }
    QString WorkStationName() const { return m_name; }
    QString IPAddress() const { return m_ip; }
    QString lastError() const { return m_error; }

private:
    QSqlDatabase m_db;
    QString m_id;
    QString m_name;
    QString m_ip;
    QString m_error;
};
