// moc need not read the library headers (it stumbles on <compare>).
#ifndef Q_MOC_RUN
#include "BusinessData.h"
#include "BusinessFixture.h"
#endif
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
};

QTEST_MAIN(tst_CheckOutRace)
#include "tst_CheckOutRace.moc"
