// moc need not read the library headers (it stumbles on <compare>).
#ifndef Q_MOC_RUN
#include "BusinessCore.h"
#include "BusinessData.h"
#include "BusinessFixture.h"
#endif
#include "SqlDialect.h"
#include "SqlSession.h"

#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <latch>

// Two terminals settle the same bill at the same moment, each with its own
// connection: one checkout is stored, the other refused, and the payment,
// the account's charge and the settled bill exist once.
class tst_CheckOutRace : public QObject
{
    Q_OBJECT

    struct Outcome
    {
        bool ok = false;
        QString error;
    };

    static Outcome terminal(const QSqlDatabase& mainConnection, const QString& name, const QString& userID,
                            const QString& billID, Currency due, std::latch& ready)
    {
        Outcome out;
        bool arrived = false;
        const bool opened = BusinessFixture::asTerminal(
            mainConnection, name, userID,
            [&](CBusiness& biz) {
                ready.arrive_and_wait(); // both terminals are connected: go
                arrived = true;
                cPayments lines;
                auto p = std::make_shared<cPayment>();
                p->setBillID(billID);
                p->setSubjectID(QStringLiteral("30101"));
                p->setAccountID(QStringLiteral("AC1"));
                p->setRate(Currency(1));
                p->setAmount(due);
                p->setLocalAmount(due);
                lines.Add(p);
                biz.BillOps().CheckOut(billID, lines, Currency(), true, out.ok, due);
                out.error = biz.BillOps().LastError();
            },
            &out.error);
        if (!opened && !arrived) ready.count_down();
        return out;
    }

    // A bill of member V1 (card C1) at the table, with one dish; "" when refused.
    static QString memberBill(BusinessFixture& f, const QString& table)
    {
        const QString bill = f.open(table);
        if (bill.isEmpty() || f.send(bill, {BusinessFixture::item("M02", "米饭", 1, 30, 30)}).isEmpty())
            return {};
        bool ok = false;
        f.biz->BillOps().SetMember(bill, QStringLiteral("V1"), QStringLiteral("C1"), ok);
        return ok ? bill : QString();
    }

    static Currency due(BusinessFixture& f, const QString& bill)
    {
        return f.money(QStringLiteral("SELECT SumToPay FROM bi_TempBill WHERE BillID = ?"), {bill});
    }

    static Currency membersTotal(BusinessFixture& f)
    {
        return f.money(QStringLiteral("SELECT SumOfConsume FROM mb_Member WHERE MemberID = 'V1'"));
    }

    // Settles the bill with one line of the subject for what is due; "" when
    // settled, else why not.
    static QString pay(CBusiness& biz, const QString& bill, Currency amount, const char* subjectID)
    {
        cPayments lines;
        auto p = std::make_shared<cPayment>();
        p->setSubjectID(QLatin1String(subjectID));
        p->setAmount(amount);
        lines.Add(p);
        bool ok = false;
        biz.BillOps().CheckOut(bill, lines, Currency(), true, ok);
        return ok ? QString() : biz.BillOps().LastError();
    }

private Q_SLOTS:
    void twoTerminalsSettleOneBill_data() { TestDb::addEngineRows(); }
    void twoTerminalsSettleOneBill()
    {
        QFETCH(QString, engine);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("race")));
        const QString main = f.db.connectionName();
        for (int round = 0; round < 4; ++round) {
            const QString bill = f.open(QStringLiteral("A01"));
            QVERIFY(!bill.isEmpty());
            QCOMPARE(f.send(bill, {BusinessFixture::item("M01", "红烧肉", 1, 20, 18)}).size(), 1);
            const Currency due =
                f.money(QStringLiteral("SELECT SumToPay FROM bi_TempBill WHERE BillID = ?"), {bill});
            const Currency accountBefore =
                f.money(QStringLiteral("SELECT Balance FROM dd_Account WHERE AccountID = 'AC1'"));
            std::latch ready(2);
            Outcome a, b;
            QThread* ta = QThread::create([&] { a = terminal(f.db, main + "_a", "T1", bill, due, ready); });
            QThread* tb = QThread::create([&] { b = terminal(f.db, main + "_b", "T2", bill, due, ready); });
            ta->start();
            tb->start();
            QVERIFY(ta->wait(120000));
            QVERIFY(tb->wait(120000));
            delete ta;
            delete tb;
            f.biz->Init(f.db);
            QVERIFY2(
                a.ok != b.ok,
                qPrintable(
                    QStringLiteral("a: %1 (%2) b: %3 (%4)").arg(a.ok).arg(a.error).arg(b.ok).arg(b.error)));
            QVERIFY(!(a.ok ? b.error : a.error).isEmpty());
            QCOMPARE(f.count(QStringLiteral("bi_Bill"), QStringLiteral("BillID = ?"), {bill}), 1);
            QCOMPARE(f.count(QStringLiteral("bi_TempBill"), QStringLiteral("BillID = ?"), {bill}), 0);
            QCOMPARE(f.count(QStringLiteral("bi_BillPayment"), QStringLiteral("BillID = ?"), {bill}), 1);
            QCOMPARE(f.count(QStringLiteral("bi_TempBillPayment"), QStringLiteral("BillID = ?"), {bill}), 0);
            QCOMPARE(f.money(QStringLiteral("SELECT Balance FROM dd_Account WHERE AccountID = 'AC1'")),
                     accountBefore + due);
            QCOMPARE(f.scalar(QStringLiteral("SELECT ChargeUserID FROM bi_Bill WHERE BillID = ?"), {bill})
                         .toString(),
                     a.ok ? QString("T1") : QString("T2"));
        }
    }
    // Bills of one member settled at once by two tills both count in the
    // member's total: the second till waits for the first one's commit and
    // adds to the total that left. A total never set counts from 0.
    void membersTotalCountsEveryBill_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("before"); // the member's total; "" never set
        QTest::addColumn<bool>("twoTills");
        for (const QString& e : TestDb::engines()) {
            QTest::newRow(qPrintable(e + ", never set")) << e << QString() << false;
            if (e != QLatin1String("postgres")) continue; // SQLite lets one writer in at a time
            QTest::newRow("postgres, two tills at once") << e << QStringLiteral("100") << true;
            QTest::newRow("postgres, two tills at once, never set") << e << QString() << true;
        }
    }
    void membersTotalCountsEveryBill()
    {
        QFETCH(QString, engine);
        QFETCH(QString, before);
        QFETCH(bool, twoTills);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("total")));
        if (!before.isEmpty())
            QVERIFY(f.exec(QStringLiteral("UPDATE mb_Member SET SumOfConsume = ? WHERE MemberID = 'V1'"),
                           {before}));
        const QString first = memberBill(f, QStringLiteral("A01"));
        const QString second = twoTills ? memberBill(f, QStringLiteral("A02")) : QString();
        QVERIFY(!first.isEmpty() && (!twoTills || !second.isEmpty()));
        const Currency dueFirst = due(f, first), dueSecond = twoTills ? due(f, second) : Currency();

        // The first till's checkout, its transaction held open by the test.
        BusinessFixture::Till till(f.db, QStringLiteral("till"));
        QVERIFY(SqlDialect::beginTransaction(till.db));
        QString refused, error;
        std::unique_ptr<QThread> other;
        const auto join = qScopeGuard([&] {
            if (SqlDialect::inTransaction(till.db)) till.db.rollback();
            if (other) other->wait();
        });
        QCOMPARE(pay(*till.biz, first, dueFirst, "10101"), QString());
        if (twoTills) {
            other.reset(QThread::create([&] {
                BusinessFixture::asTerminal(
                    f.db, f.db.connectionName() + QStringLiteral("_other"), QStringLiteral("1001"),
                    [&](CBusiness& b) { refused = pay(b, second, dueSecond, "10101"); }, &error);
            }));
            other->start();
            QVERIFY(TestDb::lockWaiters(f.db, 1)); // at the member's row
        }
        QVERIFY(till.db.commit());
        if (other) {
            QVERIFY(other->wait(120000));
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(refused, QString());
        }
        QCOMPARE(membersTotal(f).toString(),
                 (Currency::fromString(before) + dueFirst + dueSecond).toString());
    }

    // PostgreSQL: a checkout that the server ends as a deadlock is tried
    // once more in a new transaction and settles; one that meets a deadlock
    // on that try too is refused in our own words and stores nothing. The
    // deadlocks are made on purpose: another session holds the member and
    // reaches for the card the till has just written (a trigger holds the
    // till there until that session waits), then the till reaches for the
    // member. That session never looks for deadlocks itself, so the till's
    // transaction is the one the server ends.
    void deadlockedCheckOutIsTriedAgain_data()
    {
        QTest::addColumn<int>("deadlocks");
        QTest::newRow("one deadlock: settled on the second try") << 1;
        QTest::newRow("a deadlock on each try: refused") << 2;
    }
    void deadlockedCheckOutIsTriedAgain()
    {
        if (!TestDb::engines().contains(QStringLiteral("postgres"))) QSKIP("no PostgreSQL server");
        QFETCH(int, deadlocks);
        BusinessFixture f;
        QVERIFY(f.setUp(QStringLiteral("postgres"), QStringLiteral("deadlock")));
        const QString bill = memberBill(f, QStringLiteral("A01"));
        QVERIFY(!bill.isEmpty());
        const Currency owed = due(f, bill), totalBefore = membersTotal(f);
        QVERIFY(f.settlePrinting());
        const QStringList before = f.snapshot();
        constexpr int kHold = 4711;
        QVERIFY(TestDb::holdUpdatesOf(f.db, QStringLiteral("mb_MemberCard"), kHold));
        bool held = false;
        const auto holdTill = [&](bool on) {
            if (held == on) return true;
            held = on;
            return TestDb::exec(f.db, QStringLiteral("SELECT pg_advisory_%1(%2)")
                                          .arg(QLatin1String(on ? "lock" : "unlock"))
                                          .arg(kHold));
        };
        QVERIFY(holdTill(true));
        auto other = std::make_optional<SqlSession>(f.db, f.db.connectionName() + QStringLiteral("_other"));
        for (const char* sql : {"BEGIN", "SET LOCAL deadlock_timeout = '1h'",
                                "UPDATE mb_Member SET SumOfConsume = SumOfConsume WHERE MemberID = 'V1'"})
            QCOMPARE(other->run(QLatin1String(sql)), QString());
        QString refused = QStringLiteral("not run"), error;
        std::unique_ptr<QThread> till(QThread::create([&] {
            BusinessFixture::asTerminal(
                f.db, f.db.connectionName() + QStringLiteral("_till"), QStringLiteral("1001"),
                [&](CBusiness& b) { refused = pay(b, bill, owed, "20101"); }, &error);
        }));
        till->start();
        const auto join = qScopeGuard([&] {
            other.reset();
            holdTill(false);
            till->wait();
        });
        for (int round = 1; round <= deadlocks; ++round) {
            // The till has written the card and waits at the trigger; the
            // other session reaches for the card and waits for the till.
            QVERIFY(TestDb::lockWaiters(f.db, 1, QStringLiteral("advisory")));
            QCOMPARE(other->run(QStringLiteral("SAVEPOINT card")), QString());
            std::future<QString> card = other->start(
                QStringLiteral("UPDATE mb_MemberCard SET Balance = Balance WHERE MemberCardID = 'C1'"));
            QVERIFY(TestDb::lockWaiters(f.db, 2));
            // On to the member: the server ends the till's transaction, and
            // the other session has the card.
            QVERIFY(holdTill(false));
            QCOMPARE(card.get(), QString());
            if (round == deadlocks) break;
            // The next try waits for the card; the other session lets it
            // go, keeping the member, and the till is held at the trigger again.
            QVERIFY(TestDb::lockWaiters(f.db, 1, QStringLiteral("transactionid")));
            QVERIFY(holdTill(true));
            QCOMPARE(other->run(QStringLiteral("ROLLBACK TO SAVEPOINT card")), QString());
        }
        QCOMPARE(other->run(QStringLiteral("ROLLBACK")), QString());
        QVERIFY(till->wait(120000));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        if (deadlocks == 1) {
            QCOMPARE(refused, QString());
            QCOMPARE(f.count(QStringLiteral("bi_Bill"), QStringLiteral("BillID = ?"), {bill}), 1);
            QCOMPARE(f.money(QStringLiteral("SELECT Balance FROM mb_MemberCard WHERE MemberCardID = 'C1'"))
                         .toString(),
                     (Currency(200) - owed).toString());
            QCOMPARE(f.count(QStringLiteral("mb_Consume"), QStringLiteral("BillID = ?"), {bill}), 1);
            QCOMPARE(membersTotal(f).toString(), (totalBefore + owed).toString());
        } else {
            QCOMPARE(refused, BusinessCore::conflictRefusal());
            QCOMPARE(f.snapshot(), before);
            QCOMPARE(f.count(QStringLiteral("mb_Consume")), 0);
            QCOMPARE(membersTotal(f).toString(), totalBefore.toString());
        }
    }
};

QTEST_MAIN(tst_CheckOutRace)
#include "tst_CheckOutRace.moc"
