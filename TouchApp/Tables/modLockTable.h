#pragma once

// Bill locks: a row of tb_LockTable names the locked bill, the user who holds
// the lock and when it was taken (server time). The bill view's lock command
// and its operation guard use these; rights and messages are the bill view's.
//
// BillID is the table's key, so a bill has at most one lock: LockBill takes a
// free lock (or renews the holder's own) of a bill that is still open and
// never takes another user's; the bill view's explicit unlock (right 1023)
// is the only take-over, and it removes only the lock of the holder the
// screen checked. Both write under the bill's row lock, as the library's
// moves that check a bill's lock do.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// What reading a lock can answer. Unknown (the database could not tell)
// never reads as unlocked: the caller refuses the operation.
enum class LockState
{
    Unlocked,
    Locked,
    Unknown
};

// What LockBill did.
enum class LockResult
{
    Locked,      // the lock is now the user's (taken, or the user's own renewed)
    HeldByOther, // another user holds it: nothing changed
    NotOpen,     // the bill is no longer open (settled, merged away): nothing written
    Failed       // database error: nothing changed
};

// What UnlockBill did.
enum class UnlockResult
{
    Unlocked,    // the holder's lock is gone (or the bill had none)
    HeldByOther, // someone other than that holder holds it now: nothing changed
    Failed       // database error: nothing changed
};

struct BillLock
{
    QString UserID;
    QString UserName;
    QDateTime LockTime; // invalid when the row has no time
};

class cLockTable
{
public:
    cLockTable();

    std::function<QSqlDatabase()> Connection; // gConnection
    std::function<QDateTime()> ServerTime;    // GetSystemDate
    std::function<QString()> UserID;          // gUserID
    std::function<QString()> UserName;        // gUserName

    LockResult Lock(const QString& sBillID);
    // Removes the lock only while sHolderID holds it; *now tells who holds
    // it instead.
    UnlockResult Unlock(const QString& sBillID, const QString& sHolderID, BillLock* now = nullptr);
    bool UnlockBill(const QString& sBillID, const QString& sHolderID)
    {
        return Unlock(sBillID, sHolderID) == UnlockResult::Unlocked;
    }
    LockState GetBillLock(const QString& sBillID, BillLock* lock = nullptr);

    bool Prepared() const { return m_prepared; }

private:
    bool prepare(const QSqlDatabase& db);
    bool m_prepared = false;
};

// The program's locks (gConnection, gUserID).
cLockTable& LockTable();

// True when the lock is the current user's now.
bool LockBill(const QString& sBillID);
LockResult LockBillResult(const QString& sBillID);
UnlockResult UnlockBill(const QString& sBillID, const QString& sHolderID, BillLock* now = nullptr);
LockState GetBillLock(const QString& sBillID, QString& sUserID, QString& sUserName, QDateTime& dLockTime);
