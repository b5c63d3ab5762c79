/*
 * Keeps the name of the library's one connection behind a mutex and builds the business records'
 * loads on it. setConnection stores only the connection name, and connection() copies that name
 * under the lock and looks the connection up by it, giving an invalid QSqlDatabase before any
 * setConnection. cBusinessRecord reads a row by key through RecordSql::loadByKey, either from its
 * own table or from another table with the same layout. cMember loads its member row first and
 * then the card row that readCard picks.
 */
#include "BusinessRecords.h"

#include "BusinessData.h"

#include <QHash>
#include <QMutex>
#include <QSqlQuery>

namespace BusinessData {

namespace {
// Set by a business root's Init, maybe on another thread than a reader's
// (tests run several terminals in one process): the name is copied under
// the lock, never read while it is written.
QMutex gMutex;
// Empty until setConnection runs; connection() treats empty as no connection at all.
QString gConnectionName;
} // namespace

void setConnection(const QSqlDatabase& db)
{
    QMutexLocker lock(&gMutex);
    gConnectionName = db.connectionName();
}

QSqlDatabase connection()
{
    QString name;
    {
        QMutexLocker lock(&gMutex);
        name = gConnectionName;
    }
    // The second argument false fetches the named connection without opening it.
    return name.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(name, false);
}

} // namespace BusinessData

cBusinessRecord::cBusinessRecord(const QString& tableName) : cColumnRecord(BusinessData::table(tableName)) {}

bool cBusinessRecord::loadKey(const QVariantList& key)
{
    QString error;
    // Only a result of exactly 1 counts as found. The error text is not passed on, so a failed
    // statement and a missing row both give false.
    return RecordSql::loadByKey(BusinessData::connection(), *this, key, &error) == 1;
}

bool cBusinessRecord::loadFrom(const QString& tableName, const QVariantList& key)
{
    // Open and settled tables share one layout: read the row under the other
    // name, then take its values.
    RecordTable other = table();
    // The copy keeps this record's fields and field numbers but names the other table, e.g.
    // bi_Bill for a cBill loaded with LoadSettled.
    other.name = tableName;
    cRecordBase row(other);
    QString error;
    if (RecordSql::loadByKey(BusinessData::connection(), row, key, &error) != 1) return false;
    for (const RecordField& f : table().fields)
        setValue(f.number, row.GetFieldValue(f.number));
    // The values just came from the database, so they are marked clean, and the stored key is
    // taken from the row that was read.
    markClean();
    setStoredKey(row.storedKey());
    return true;
}

bool cMember::readCard(const QString& where, const QVariantList& values)
{
    QSqlQuery q(BusinessData::connection());
    QString error;
    if (!BusinessData::exec(
            q,
            QStringLiteral("SELECT MemberCardID, CardNo, MemberID, ValidDate, Balance, IsLost, IsStop "
                           "FROM mb_MemberCard WHERE ") +
                where + QStringLiteral(" ORDER BY IsStop, IsLost, MemberCardID"),
            values, &error) ||
        !q.next())
        return false;
    m_cardID = q.value(0).toString();
    m_cardNo = q.value(1).toString();
    // ValidDate goes through RecordValue::normalise as a DateTime before it is converted.
    m_validDate = RecordValue::normalise(FieldType::DateTime, q.value(3)).toDateTime();
    m_balance = Currency::fromVariant(q.value(4));
    m_isLost = q.value(5).toInt() != 0;
    m_isStop = q.value(6).toInt() != 0;
    return true;
}

bool cMember::Load(const QString& memberID, const QString& memberCardID)
{
    // An empty card ID falls back to the one-argument Load, which keeps the member even when it
    // has no card.
    if (memberCardID.isEmpty()) return Load(memberID);
    return loadKey({memberID}) &&
           readCard(QStringLiteral("MemberID = ? AND MemberCardID = ?"), {memberID, memberCardID});
}

bool cMember::Load(const QString& memberID)
{
    if (!loadKey({memberID})) return false;
    // A member without a matching card still loads. The card fields are reset so that values from
    // an earlier load on this object do not remain.
    if (!readCard(QStringLiteral("MemberID = ?"), {memberID})) {
        m_cardID.clear();
        m_cardNo.clear();
        m_validDate = {};
        m_balance = {};
        m_isLost = m_isStop = false;
    }
    return true;
}

bool cMember::LoadByCardNo(const QString& cardNo)
{
    QSqlQuery q(BusinessData::connection());
    QString error;
    if (!BusinessData::exec(q, QStringLiteral("SELECT MemberID FROM mb_MemberCard WHERE CardNo = ?"),
                            {cardNo}, &error) ||
        !q.next())
        return false;
    // The member ID is taken from the first row whose CardNo matches. The card itself is then
    // chosen again by number through readCard's ordering.
    if (!loadKey({q.value(0)})) return false;
    return readCard(QStringLiteral("CardNo = ?"), {cardNo});
}
