#pragma once

#include "CDictSystem.h"
#include "cRecordList.h"
#include "Currency.h"
#include "SchemaRecord.h"

// Records of the dictionary: one field per column of their table (field n
// is column n), properties read and written by column name.
class cDictRecord : public cRecordBase
{
public:
    explicit cDictRecord(const QString& table) : cRecordBase(Schema::recordTable(table)) {}

    QString lastError() const { return m_error; }

protected:
    // Reads the row of that key. Not found (false) leaves a new, empty
    // record, so nothing of an earlier row is taken for this one.
    bool loadKey(const QVariantList& key);

    QString text(const char* column) const;
    Currency money(const char* column) const;
    bool flag(const char* column) const;
    int integer(const char* column) const;
    bool set(const char* column, const QVariant& v);

private:
    int fieldOf(const char* column) const;
    QString m_error;
};

// Lists of the dictionary over the connection of CDictSystem.
template <class T> class cDictList : public cRecordList<T>
{
public:
    explicit cDictList(const QString& table) : cRecordList<T>(Schema::recordTable(table)) {}
    QSqlDatabase database() const override { return CDictSystem::connection(); }
};

#define QOV_DICT_TEXT(Name)                                                                                  \
    QString Name() const                                                                                     \
    {                                                                                                        \
        return text(#Name);                                                                                  \
    }                                                                                                        \
    void set##Name(const QString& v)                                                                         \
    {                                                                                                        \
        set(#Name, v);                                                                                       \
    }
#define QOV_DICT_MONEY(Name)                                                                                 \
    Currency Name() const                                                                                    \
    {                                                                                                        \
        return money(#Name);                                                                                 \
    }                                                                                                        \
    void set##Name(const Currency& v)                                                                        \
    {                                                                                                        \
        set(#Name, QVariant::fromValue(v));                                                                  \
    }
#define QOV_DICT_FLAG(Name)                                                                                  \
    bool Name() const                                                                                        \
    {                                                                                                        \
        return flag(#Name);                                                                                  \
    }                                                                                                        \
    void set##Name(bool v)                                                                                   \
    {                                                                                                        \
        set(#Name, v);                                                                                       \
    }
#define QOV_DICT_INT(Name)                                                                                   \
    int Name() const                                                                                         \
    {                                                                                                        \
        return integer(#Name);                                                                               \
    }                                                                                                        \
    void set##Name(int v)                                                                                    \
    {                                                                                                        \
        set(#Name, v);                                                                                       \
    }
