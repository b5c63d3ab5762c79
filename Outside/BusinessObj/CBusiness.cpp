/*
 * Implements the business facade and its helpers on a BusinessCore that CBusiness owns. The
 * operations, setting and control objects it hands out live inside that core, so they share its
 * connection and its last-error state. Init has to run first, because it sets that connection.
 * Each settings or control call builds a helper on the core's database for that one call.
 */
#include "CBusiness.h"

#include "BusinessCore.h"
#include "CControl.h"
#include "CSetting.h"

QString COpsBase::LastError() const
{
    return m_core->lastError;
}

COpsBase::ErrorKind COpsBase::LastErrorKind() const
{
    // An empty error reads as None whatever the flags say; being locked outranks BillChanged.
    if (m_core->lastError.isEmpty()) return ErrorKind::None;
    if (m_core->billLocked) return ErrorKind::Locked;
    return m_core->billChanged ? ErrorKind::BillChanged : ErrorKind::Refused;
}

COpsBase::LockHolder COpsBase::LastLock() const
{
    // Gives the holder only after a lock refusal, and an empty record otherwise.
    return m_core->billLocked ? m_core->lockHolder : LockHolder();
}

QString CBusinessSetting::GetSetting(int number, const QString& defaultValue)
{
    CSetting s(m_core->db);
    return s.GetSetting(number, defaultValue);
}

bool CBusinessSetting::SetSetting(int number, const QString& value)
{
    CSetting s(m_core->db);
    return s.SetSetting(number, value);
}

int CBusinessSetting::GetCheckUserMode(int number)
{
    CSetting s(m_core->db);
    const int mode = s.GetCheckUserMode(number);
    // A stored mode of 3 or -1, for example, reads as 0.
    return (mode == 1 || mode == 2) ? mode : 0;
}

bool CBusinessControl::CheckControl(int number)
{
    CControl c(m_core->db);
    return c.CheckControl(number);
}

CBusiness::CBusiness() : m_core(std::make_unique<BusinessCore>()) {}
CBusiness::~CBusiness() = default;

bool CBusiness::Init(const QSqlDatabase& connection)
{
    // Statements are forgotten before the connection changes. The database, print queue and
    // BusinessData then all move to the new one; only the connection's validity is returned.
    m_core->forgetStatements();
    m_core->db = connection;
    m_core->print.setDatabase(connection);
    BusinessData::setConnection(connection);
    return connection.isValid();
}

CBillOps& CBusiness::BillOps()
{
    return m_core->billOps;
}
CTableOps& CBusiness::TableOps()
{
    return m_core->tableOps;
}
CBillItemOps& CBusiness::BillItemOps()
{
    return m_core->itemOps;
}
CBusinessSetting& CBusiness::Setting()
{
    return m_core->setting;
}
CBusinessControl& CBusiness::Control()
{
    return m_core->control;
}
QString CBusiness::UserID() const
{
    return m_core->operatorID;
}
void CBusiness::setUserID(const QString& userID)
{
    m_core->operatorID = userID;
}
void CBusiness::setWorkStationID(const QString& id)
{
    m_core->workStationID = id;
}
PrintQueue& CBusiness::Printing()
{
    return m_core->print;
}
int CBusiness::SendPrintJobs()
{
    return m_core->print.sendQueued();
}
