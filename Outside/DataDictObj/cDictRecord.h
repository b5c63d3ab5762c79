#pragma once

#include "cColumnRecord.h"
#include "CDictSystem.h"
#include "cRecordList.h"
#include "Currency.h"
#include "SchemaRecord.h"

// Records of the dictionary: one field per column of their table (field n
// is column n), properties read and written by column name (QOV_TEXT ...).
class cDictRecord : public cColumnRecord
{
public:
    explicit cDictRecord(const QString& table) : cColumnRecord(Schema::recordTable(table)) {}

    QString lastError() const { return m_error; }

protected:
    // Reads the row of that key. Not found (false) leaves a new, empty
    // record, so nothing of an earlier row is taken for this one.
    bool loadKey(const QVariantList& key);

private:
    QString m_error;
};

// Lists of the dictionary over the connection of CDictSystem.
template <class T> class cDictList : public cRecordList<T>
{
public:
    explicit cDictList(const QString& table) : cRecordList<T>(Schema::recordTable(table)) {}
    QSqlDatabase database() const override { return CDictSystem::connection(); }
};
