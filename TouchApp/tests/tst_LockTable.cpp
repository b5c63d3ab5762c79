#ifndef Q_MOC_RUN // moc cannot parse <compare>
#include "CBusiness.h"
#endif
#include "AppPath.h"
#include "Clock.h"
#include "DemoDb.h"
#include "modLockTable.h"
#include "TestDb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Bill locks between users and terminals: each terminal is a cLockTable on
// its own connection with its own user.
class tst_LockTable : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FixedClock m_clock{QDateTime(QDate(2024, 5, 6), QTime(12, 0, 0))};

    std::unique_ptr<cLockTable> terminal(const QSqlDatabase& db, const QString& user, const QString& name)
    {
        auto t = std::make_unique<cLockTable>();
        t->Connection = [db] { return db; };
        t->ServerTime = [this] { return m_clock.now(); };
        t->UserID = [user] { return user; };
        t->UserName = [name] { return name; };
        return t;
    }
    static QString openBill(const QSqlDatabase& db, const QString& table)
    {
        CBusiness biz;
        if (!biz.Init(db)) return {};
        biz.setUserID("1001");
        QString id;
        bool ok = false;
        biz.TableOps().OpenTable(table, 0, 2, id, QString(), ok);
        return ok ? id : QString();
    }
    static int lockRows(const QSqlDatabase& db, const QString& bill)
    {
        QSqlQuery q(db);
        q.prepare("SELECT COUNT(*) FROM tb_LockTable WHERE BillID = ?");
        q.addBindValue(bill);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

private Q_SLOTS:
    void initTestCase() { SetAppPath(m_dir.path()); }

    // The lock's life between two users on two connections.
    void twoUsers_data() { TestDb::addEngineRows(); }
    void twoUsers()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = DemoDb::open(engine, "lock_users");
        const QString bill = openBill(db, "101");
        QVERIFY(!bill.isEmpty());
        auto a = terminal(db, "2001", "张三");
        auto b = terminal(TestDb::reopen(db, "b"), "3001", "李四");

        BillLock seen{"x", "y", QDateTime()};
        QCOMPARE(a->GetBillLock(bill, &seen), LockState::Unlocked);
        QCOMPARE(seen.UserID, QString("x")); // outputs untouched
        QCOMPARE(a->Lock(bill), LockResult::Locked);
        QCOMPARE(b->GetBillLock(bill, &seen), LockState::Locked);
        QCOMPARE(seen.UserID, QString("2001"));
        QCOMPARE(seen.UserName, QString("张三"));
        QCOMPARE(seen.LockTime, m_clock.now());

        // B cannot take A's lock by locking; the row stays A's.
        m_clock.advanceMs(60000);
        QCOMPARE(b->Lock(bill), LockResult::HeldByOther);
        QCOMPARE(a->GetBillLock(bill, &seen), LockState::Locked);
        QCOMPARE(seen.UserID, QString("2001"));
        QCOMPARE(lockRows(db, bill), 1);
        // A renews the own lock with a new time.
        QCOMPARE(a->Lock(bill), LockResult::Locked);
        QCOMPARE(a->GetBillLock(bill, &seen), LockState::Locked);
        QCOMPARE(seen.LockTime, m_clock.now());
        // The explicit unlock is the take-over: then B locks.
        QVERIFY(b->UnlockBill(bill, "2001"));
        QCOMPARE(b->Lock(bill), LockResult::Locked);
        QCOMPARE(a->GetBillLock(bill, &seen), LockState::Locked);
        QCOMPARE(seen.UserID, QString("3001"));
        QVERIFY(b->UnlockBill(bill, "3001"));
        QVERIFY(b->UnlockBill(bill, "3001")); // nothing to unlock is fine
        QCOMPARE(a->GetBillLock(bill), LockState::Unlocked);
    }

    // An unlock removes only the lock of the holder the screen checked: when
    // the lock passed to another user during the confirmation, it stays,
    // and the new holder is told.
    void unlockOnlyTheCheckedHolder_data() { TestDb::addEngineRows(); }
    void unlockOnlyTheCheckedHolder()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = DemoDb::open(engine, "lock_holder");
        const QString bill = openBill(db, "105");
        QVERIFY(!bill.isEmpty());
        auto a = terminal(db, "3001", "李四");
        auto b = terminal(TestDb::reopen(db, "b"), "2001", "张三");
        QCOMPARE(a->Lock(bill), LockResult::Locked);
        BillLock checked;
        QCOMPARE(a->GetBillLock(bill, &checked), LockState::Locked);
        // Meanwhile: 3001's lock is taken off at B, and 2001 locks.
        QVERIFY(b->UnlockBill(bill, "3001"));
        m_clock.advanceMs(60000);
        QCOMPARE(b->Lock(bill), LockResult::Locked);

        BillLock now;
        QCOMPARE(a->Unlock(bill, checked.UserID, &now), UnlockResult::HeldByOther);
        QCOMPARE(now.UserID, QString("2001"));
        QCOMPARE(now.UserName, QString("张三"));
        QCOMPARE(now.LockTime, m_clock.now());
        BillLock seen;
        QCOMPARE(a->GetBillLock(bill, &seen), LockState::Locked);
        QCOMPARE(seen.UserID, QString("2001"));
        QCOMPARE(lockRows(db, bill), 1);
        // The holder's own unlock still goes.
        QCOMPARE(b->Unlock(bill, "2001"), UnlockResult::Unlocked);
        QCOMPARE(lockRows(db, bill), 0);
    }

    // The lock command confirmed after another terminal settled the bill or
    // merged it into another: refused, no row written.
    void lockOfABillNoLongerOpen_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("meanwhile");
        for (const QString& e : TestDb::engines())
            for (const char* m : {"settled", "merged away"})
                QTest::addRow("%s %s", qPrintable(e), m) << e << QString(m);
    }
    void lockOfABillNoLongerOpen()
    {
        QFETCH(QString, engine);
        QFETCH(QString, meanwhile);
        QSqlDatabase db = DemoDb::open(engine, "lock_gone");
        const QString bill = openBill(db, "106");
        const QString other = openBill(db, "107");
        QVERIFY(!bill.isEmpty() && !other.isEmpty());
        auto waiter = terminal(db, "2001", "张三");
        QCOMPARE(waiter->GetBillLock(bill), LockState::Unlocked); // what the screen read
        {
            CBusiness cashier;
            QVERIFY(cashier.Init(TestDb::reopen(db, "cashier")));
            cashier.setUserID("3001");
            bool ok = false;
            QString out;
            if (meanwhile == "settled")
                cashier.BillOps().NullCheckOut(bill, 0, ok);
            else
                cashier.TableOps().MergeTable("106", "107", 0, 0, out, QString(), ok, bill, other);
            QVERIFY2(ok, qPrintable(cashier.BillOps().LastError() + cashier.TableOps().LastError()));
            cashier.Printing().dropQueued();
        }
        QCOMPARE(waiter->Lock(bill), LockResult::NotOpen);
        QCOMPARE(lockRows(db, bill), 0);
        QCOMPARE(waiter->GetBillLock(bill), LockState::Unlocked);
        // The bill still open takes its lock as before.
        if (meanwhile == "merged away") QCOMPARE(waiter->Lock(other), LockResult::Locked);
    }

    // Locks of closed bills go with the first operation of a later run.
    void purgeOfClosedBills_data() { TestDb::addEngineRows(); }
    void purgeOfClosedBills()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = DemoDb::open(engine, "lock_purge");
        const QString open = openBill(db, "102");
        const QString closed = openBill(db, "103");
        QVERIFY(!open.isEmpty() && !closed.isEmpty());
        auto run1 = terminal(db, "2001", "张三");
        QCOMPARE(run1->Lock(open), LockResult::Locked);
        QCOMPARE(run1->Lock(closed), LockResult::Locked);
        {
            CBusiness biz;
            QVERIFY(biz.Init(db));
            bool ok = false;
            biz.BillOps().NullCheckOut(closed, 0, ok);
            QVERIFY(ok);
        }
        // The checkout may take its own lock away; put it back as a stale row.
        QSqlQuery q(db);
        if (lockRows(db, closed) == 0) {
            q.prepare("INSERT INTO tb_LockTable (BillID, UserID, UserName) VALUES (?, '2001', '张三')");
            q.addBindValue(closed);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        QCOMPARE(run1->GetBillLock(closed), LockState::Locked); // this run keeps it
        auto run2 = terminal(TestDb::reopen(db, "run2"), "3001", "李四");
        QCOMPARE(run2->GetBillLock(open), LockState::Locked);
        QCOMPARE(lockRows(db, closed), 0);
        QCOMPARE(lockRows(db, open), 1);
    }

    // What cannot be read is never "unlocked".
    void couldNotTell_data() { TestDb::addEngineRows(); }
    void couldNotTell()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = DemoDb::open(engine, "lock_unknown");
        const QString bill = openBill(db, "104");
        auto a = terminal(db, "2001", "张三");
        QCOMPARE(a->GetBillLock(bill), LockState::Unlocked);
        // The connection gone: every operation fails, the read says so.
        auto gone = terminal(QSqlDatabase(), "2001", "张三");
        QCOMPARE(gone->GetBillLock(bill), LockState::Unknown);
        QCOMPARE(gone->Lock(bill), LockResult::Failed);
        QVERIFY(!gone->UnlockBill(bill, "2001"));
        // A row without a time is still a lock, held by its user.
        QSqlQuery q(db);
        q.prepare("INSERT INTO tb_LockTable (BillID, UserID, UserName) VALUES (?, '3001', '李四')");
        q.addBindValue(bill);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        BillLock seen;
        QCOMPARE(a->GetBillLock(bill, &seen), LockState::Locked);
        QCOMPARE(seen.UserID, QString("3001"));
        QVERIFY(!seen.LockTime.isValid());
        QCOMPARE(a->Lock(bill), LockResult::HeldByOther);
    }

    // A database without the table: the first operation creates it and acts.
    void createsTheTable_data() { TestDb::addEngineRows(); }
    void createsTheTable()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = DemoDb::open(engine, "lock_create");
        const QString bill = openBill(db, "105");
        QSqlQuery q(db);
        QVERIFY2(q.exec("DROP TABLE tb_LockTable"), qPrintable(q.lastError().text()));
        auto a = terminal(db, "2001", "张三");
        QCOMPARE(a->Lock(bill), LockResult::Locked);
        QCOMPARE(lockRows(db, bill), 1);
    }
};

QTEST_MAIN(tst_LockTable)
#include "tst_LockTable.moc"
