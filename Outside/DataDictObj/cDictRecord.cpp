#include "cDictRecord.h"

#include <QSqlDatabase>

bool cDictRecord::loadKey(const QVariantList& key)
{
    m_error.clear();
    const int r = RecordSql::loadByKey(CDictSystem::connection(), *this, key, &m_error);
    if (r == 1) return true;
    static_cast<cRecordBase&>(*this) = cRecordBase(table());
    return false;
}

int cDictRecord::fieldOf(const char* column) const
{
    const QLatin1String name(column);
    for (const RecordField& f : table().fields) {
        QString c = f.column;
        c.remove('"');
        if (c.compare(name, Qt::CaseInsensitive) == 0) return f.number;
    }
    Q_ASSERT_X(false, "cDictRecord", column);
    return 0;
}

QString cDictRecord::text(const char* column) const
{
    return value(fieldOf(column)).toString();
}

Currency cDictRecord::money(const char* column) const
{
    return value(fieldOf(column)).value<Currency>();
}

bool cDictRecord::flag(const char* column) const
{
    return value(fieldOf(column)).toBool();
}

int cDictRecord::integer(const char* column) const
{
    return value(fieldOf(column)).toInt();
}

bool cDictRecord::set(const char* column, const QVariant& v)
{
    return setValue(fieldOf(column), v);
}
