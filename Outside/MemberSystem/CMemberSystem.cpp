/*
 * Holds one process-wide connection behind a mutex: SetConnection stores a copy and reports
 * whether it is open, and each reader gets its own copy under the lock.
 */
#include "CMemberSystem.h"

#include <QMutex>

namespace {
QMutex gMutex;
QSqlDatabase gMemberConnection;
} // namespace

void CMemberSystem::SetConnection(const QSqlDatabase& conn, bool* ok)
{
    setConnection(conn);
    if (ok) *ok = conn.isValid() && conn.isOpen();
}

void CMemberSystem::setConnection(const QSqlDatabase& conn)
{
    QMutexLocker lock(&gMutex);
    gMemberConnection = conn;
}

QSqlDatabase CMemberSystem::connection()
{
    QMutexLocker lock(&gMutex);
    return gMemberConnection;
}
