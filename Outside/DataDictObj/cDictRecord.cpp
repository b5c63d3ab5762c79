/*
 * Loads one dictionary row by key through the shared connection.
 */
#include "cDictRecord.h"

#include <QSqlDatabase>

bool cDictRecord::loadKey(const QVariantList& key)
{
    m_error.clear();
    const int r = RecordSql::loadByKey(CDictSystem::connection(), *this, key, &m_error);
    if (r == 1) return true;
    // Any result but 1 resets the base record to a fresh one of the same table.
    static_cast<cRecordBase&>(*this) = cRecordBase(table());
    return false;
}
