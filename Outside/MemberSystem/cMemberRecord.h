#pragma once

#include "CMemberSystem.h"
#include "cColumnRecord.h"
#include "cRecordList.h"
#include "Currency.h"
#include "SchemaRecord.h"

// Records of the member library: field n is column n of their table.
class cMemberRecord : public cColumnRecord
{
public:
    explicit cMemberRecord(const QString& table) : cColumnRecord(Schema::recordTable(table)) {}

    QString lastError() const { return m_error; }

    // How a load reads its row.
    enum class Read
    {
        Plain,
        ToChange // held until the caller's transaction ends: what it saves is what it read
    };

protected:
    // Reads the first row whose column equals value. 1 read, 0 none (the
    // record is then new and empty), -1 the query failed (lastError).
    int loadWhere(const char* column, const QVariant& value, Read read = Read::Plain);

private:
    QString m_error;
};

// Lists of the member library over the connection of CMemberSystem.
template <class T> class cMemberList : public cRecordList<T>
{
public:
    explicit cMemberList(const QString& table) : cRecordList<T>(Schema::recordTable(table)) {}
    QSqlDatabase database() const override { return CMemberSystem::connection(); }
};
