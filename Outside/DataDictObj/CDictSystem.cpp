/*
 * Keeps one process-wide dictionary connection, with a mutex so threads can set and read it.
 */
#include "CDictSystem.h"

#include <QMutex>

namespace {
QMutex gMutex;
QSqlDatabase gDictConnection;
} // namespace

void CDictSystem::setConnection(const QSqlDatabase& conn)
{
    QMutexLocker lock(&gMutex);
    gDictConnection = conn;
}

QSqlDatabase CDictSystem::connection()
{
    QMutexLocker lock(&gMutex);
    return gDictConnection;
}
