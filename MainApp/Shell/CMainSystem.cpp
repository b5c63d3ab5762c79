/*
 * Holds the values the shell hands to its plug-in modules and answers their requests. Settings are
 * built fresh on each call from the stored connection and path. When no connection was stored, the
 * first Connection() call makes a privately named one. The version record is made once and then
 * reused.
 */
#include "CMainSystem.h"

#include "modPublic.h"

#include <QCoreApplication>
#include <QUuid>

CMainSystem::~CMainSystem()
{
    // Only a connection made by Connection() is removed; one passed to setConnection belongs to
    // the caller. The handle is cleared first so that no copy is still held when removeDatabase
    // runs.
    if (!m_ownConnection.isEmpty()) {
        m_connection = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_ownConnection);
    }
}

void CMainSystem::setSettings(const std::shared_ptr<CSystemSettings>&)
{
}

std::shared_ptr<CSystemSettings> CMainSystem::Settings()
{
    return std::make_shared<CSystemSettings>(m_connection, m_appPath, gProductTitle);
}

void CMainSystem::setConnection(const QSqlDatabase& vData)
{
    m_connection = vData;
}

QSqlDatabase CMainSystem::Connection()
{
    if (!m_connection.isValid()) {
        // A fresh UUID keeps the name apart from every other named connection.
        m_ownConnection = QStringLiteral("qovMainSystem_") + QUuid::createUuid().toString(QUuid::Id128);
        m_connection = QSqlDatabase::addDatabase(gConnection.isValid() ? gConnection.driverName()
                                                                       : QStringLiteral("QSQLITE"),
                                                 m_ownConnection);
    }
    return m_connection;
}

bool CMainSystem::AddMenu(const QVariant&, const QVariant&, const QVariant&)
{
    return true;
}

std::shared_ptr<CVersion> CMainSystem::Version()
{
    if (!m_version) {
        m_version = std::make_shared<CVersion>();
        m_version->Major = QOV_VERSION_MAJOR;
        m_version->Minor = QOV_VERSION_MINOR;
        m_version->Revision = QOV_VERSION_PATCH;
        m_version->ProductName = gProductTitle;
        m_version->CompanyName = gCompanyName;
        m_version->FileDescription = gAppExeName;
    }
    return m_version;
}

void CMainSystem::setPassword(const QString&)
{
}
