#include "modLockTable.h"

#include "cRecordBase.h"
#include "modConfig.h"
#include "modPublic.h"
#include "Schema.h"
#include "SqlDialect.h"

#include <QSqlQuery>

namespace {

// The bill's row lock for a change of its lock row: the library's writes
// that move a bill read its lock under the same row lock, so a lock taken or
// given up lands before such a write or after it, never in its middle.
class BillRowLock
{
public:
    BillRowLock(QSqlDatabase db, const QString& billID) : m_db(std::move(db))
    {
        if (!SqlDialect::inTransaction(m_db)) m_own = SqlDialect::beginTransaction(m_db);
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("UPDATE bi_TempBill SET ModifyTime = ModifyTime WHERE BillID = ?"));
        q.addBindValue(billID);
        m_read = q.exec();
        m_billOpen = m_read && q.numRowsAffected() == 1;
    }
    ~BillRowLock()
    {
        if (m_own) m_db.rollback();
    }
    BillRowLock(const BillRowLock&) = delete;
    BillRowLock& operator=(const BillRowLock&) = delete;
    // The bill's row could be locked; it is still open (settled and merged
    // bills leave bi_TempBill).
    bool read() const { return m_read; }
    bool billOpen() const { return m_billOpen; }
    bool commit()
    {
        if (!m_own) return true;
        m_own = false;
        return m_db.commit();
    }

private:
    QSqlDatabase m_db;
    bool m_own = false;
    bool m_read = false, m_billOpen = false;
};

} // namespace

cLockTable::cLockTable()
{
    Connection = [] { return gConnection; };
    ServerTime = [] { return GetSystemDate(); };
    UserID = [] { return gUserID; };
    UserName = [] { return gUserName; };
}

bool cLockTable::prepare(const QSqlDatabase& db)
{
    if (m_prepared) return true;
    if (!db.tables(QSql::Tables).contains(QStringLiteral("tb_LockTable"), Qt::CaseInsensitive)) {
        QSqlDatabase d = db;
        if (!Schema::Ensure(d)) return false;
        m_prepared = true; // a new table needs no purge
        return true;
    }
    // Once a run: the locks of bills that are no longer open go. Marked
    // first, so a purge that fails is not tried again in this run.
    m_prepared = true;
    QSqlQuery q(db);
    return q.exec(QStringLiteral("DELETE FROM tb_LockTable WHERE NOT EXISTS "
                                 "(SELECT 1 FROM bi_TempBill b WHERE b.BillID = tb_LockTable.BillID)"));
}

LockResult cLockTable::Lock(const QString& sBillID)
{
    const QSqlDatabase db = Connection();
    if (sBillID.isEmpty() || !prepare(db)) return LockResult::Failed;
    const QString user = UserID();
    const QVariant when = RecordValue::toDatabase(FieldType::DateTime, ServerTime(), db);
    {
        BillRowLock row(db, sBillID);
        // A bill settled or merged away since the screen showed it gets no
        // lock row.
        if (!row.read()) return LockResult::Failed;
        if (!row.billOpen()) return LockResult::NotOpen;
        // The holder renews the own lock; another user's row stays as it is.
        QSqlQuery q(db);
        q.prepare(
            QStringLiteral("UPDATE tb_LockTable SET UserName = ?, LockTime = ? WHERE BillID = ? AND UserID = ?"));
        q.addBindValue(UserName());
        q.addBindValue(when);
        q.addBindValue(sBillID);
        q.addBindValue(user);
        if (!q.exec()) return LockResult::Failed;
        if (q.numRowsAffected() > 0) return row.commit() ? LockResult::Locked : LockResult::Failed;

        QSqlQuery ins(db);
        ins.prepare(
            QStringLiteral("INSERT INTO tb_LockTable (BillID, UserID, UserName, LockTime) VALUES (?, ?, ?, ?)"));
        ins.addBindValue(sBillID);
        ins.addBindValue(user);
        ins.addBindValue(UserName());
        ins.addBindValue(when);
        if (ins.exec()) return row.commit() ? LockResult::Locked : LockResult::Failed;
    }
    // The key refused a second row: someone holds the bill (or it failed).
    switch (GetBillLock(sBillID)) {
    case LockState::Locked:
        return LockResult::HeldByOther;
    default:
        return LockResult::Failed;
    }
}

UnlockResult cLockTable::Unlock(const QString& sBillID, const QString& sHolderID, BillLock* now)
{
    const QSqlDatabase db = Connection();
    if (!prepare(db)) return UnlockResult::Failed;
    {
        BillRowLock row(db, sBillID);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM tb_LockTable WHERE BillID = ? AND UserID = ?"));
        q.addBindValue(sBillID);
        q.addBindValue(sHolderID);
        if (!q.exec()) return UnlockResult::Failed;
        const bool removed = q.numRowsAffected() > 0;
        if (!row.commit()) return UnlockResult::Failed;
        if (removed) return UnlockResult::Unlocked;
    }
    // Not that holder's lock any more: whose, if anyone's.
    BillLock held;
    switch (GetBillLock(sBillID, &held)) {
    case LockState::Unlocked:
        return UnlockResult::Unlocked;
    case LockState::Locked:
        if (now) *now = held;
        return UnlockResult::HeldByOther;
    default:
        return UnlockResult::Failed;
    }
}

LockState cLockTable::GetBillLock(const QString& sBillID, BillLock* lock)
{
    const QSqlDatabase db = Connection();
    if (!prepare(db)) return LockState::Unknown;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT UserID, UserName, LockTime FROM tb_LockTable WHERE BillID = ?"));
    q.addBindValue(sBillID);
    if (!q.exec()) return LockState::Unknown;
    if (!q.next()) return LockState::Unlocked;
    if (lock) {
        lock->UserID = q.value(0).toString();
        lock->UserName = q.value(1).toString();
        lock->LockTime = RecordValue::normalise(FieldType::DateTime, q.value(2)).toDateTime();
    }
    return LockState::Locked;
}

cLockTable& LockTable()
{
    static cLockTable locks;
    return locks;
}

LockResult LockBillResult(const QString& sBillID)
{
    return LockTable().Lock(sBillID);
}

bool LockBill(const QString& sBillID)
{
    return LockTable().Lock(sBillID) == LockResult::Locked;
}

UnlockResult UnlockBill(const QString& sBillID, const QString& sHolderID, BillLock* now)
{
    return LockTable().Unlock(sBillID, sHolderID, now);
}

LockState GetBillLock(const QString& sBillID, QString& sUserID, QString& sUserName, QDateTime& dLockTime)
{
    BillLock l;
    const LockState s = LockTable().GetBillLock(sBillID, &l);
    if (s == LockState::Locked) {
        sUserID = l.UserID;
        sUserName = l.UserName;
        dLockTime = l.LockTime;
    }
    return s;
}
