/*
 * Drives the till's business operations through a BusinessFixture on each test database engine,
 * then reads the stored rows back with plain SQL to compare amounts, states, counts and who was
 * recorded. Each test builds a fresh fixture, usually opens a bill on table A01, and reaches the
 * bill, dish-line, table, setting and printing operations through the fixture's CBusiness root.
 * Printing tests point printer rows at files, folders, FIFOs or loopback sockets. They call
 * settlePrinting before reading a job's state, because the queue's worker threads report outcomes
 * later. Ticket text is checked by decoding the printer bytes as GB18030.
 */
#include "AppPath.h"
// moc need not read the library headers (it stumbles on <compare>).
#ifndef Q_MOC_RUN
#include "BusinessData.h"
#include "BusinessFixture.h"
#include "PrintQueue.h"
#include "SqlDialect.h"
#endif
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// One dish sent and its kitchen ticket printed; the ticket's job.
static qint64 printedKitchenTicket(BusinessFixture& f)
{
    // Returns 0 when the send does not store exactly one line or the queue does not settle, so a
    // caller's job > 0 check stops a broken setup early. The final SELECT expects a single kind-0
    // job, which holds on a fresh fixture after one send.
    const QString bill = f.open(QStringLiteral("A01"));
    if (f.send(bill, {BusinessFixture::item("M01", "红烧肉", 1, 20, 18)}).size() != 1 || !f.settlePrinting())
        return 0;
    return f.scalar(QStringLiteral("SELECT JobID FROM prn_PrintJob WHERE JobKind = 0")).toLongLong();
}

// The single operations beyond the main road, each checked for what it
// stores, what it recounts and who it records.
class tst_BillOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A dish line of 3 x 20 with a cooking way of 4 goes through one
    // operation; the line and the bill are then what the rules say.
    void itemOperation_data()
    {
        // QTest binds the values of each newRow to these columns by position, so the order of the
        // << chain below must match the order of the columns here.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("amount");  // MenuAmount afterwards
        QTest::addColumn<QString>("cancel");  // CancelAmount afterwards
        QTest::addColumn<QString>("consume"); // bill SumOfConsume afterwards
        QTest::addColumn<int>("lines");       // lines on the bill afterwards
        QTest::addColumn<QString>("logged");  // operation written to the log ("" none)
        struct Row
        {
            const char *name, *amount, *cancel, *consume;
            int lines;
            const char* logged;
        };
        const Row rows[] = {
            {"more of the line", "5", "0", "104", 1, "ChangeAmount"},
            {"less of the line", "3", "1", "44", 1, "Cancel"},
            {"other unit only", "3", "0", "64", 1, "ChangeAmount"},
            {"new price", "3", "0", "49", 1, "ChangePrice"},
            {"serve two", "3", "0", "64", 1, "Serve"},
            {"hold", "3", "0", "64", 1, "Hold"},
            {"all free", "3", "0", "0", 1, "Sent"},
            {"free and back", "3", "0", "64", 1, "UnSent"},
            {"cancel all", "3", "3", "0", 1, "Cancel"},
            {"move part away", "2", "0", "44", 1, "TransferOut"},
        };
        // Every engine is crossed with every row, so a failure's row name carries both the engine
        // and the operation.
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::newRow(qPrintable(e + ": " + r.name)) << e << QString::fromLatin1(r.name) << r.amount
                                                             << r.cancel << r.consume << r.lines << r.logged;
    }
    // The line is sent before it is changed, so every operation acts on a line the kitchen already
    // holds, and some of them must queue a change ticket.
    void itemOperation()
    {
        QFETCH(QString, engine);
        QFETCH(QString, op);
        QFETCH(QString, amount);
        QFETCH(QString, cancel);
        QFETCH(QString, consume);
        QFETCH(int, lines);
        QFETCH(QString, logged);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("ops")));
        const QString bill = f.open(QStringLiteral("A01"));
        // A02 is only the target of the move. For the other operations it stays empty, yet its
        // SumToPay is still checked against a recount further down.
        const QString other = f.open(QStringLiteral("A02"));
        cBillItem line = BusinessFixture::item("M01", "红烧肉", 3, 20, 18);
        // The cooking way adds 4 to the line. That is why the untouched bill counts 64 and not 60.
        line.SubItems().Add(BusinessFixture::cookway("C1", "加辣", 4, 1));
        const QStringList ids = f.send(bill, {line});
        QCOMPARE(ids.size(), 1);
        const QString id = ids[0];
        bool ok = false;
        CBillItemOps& items = f.biz->BillItemOps();
        // The operations object acts as 9001 while the fixture's own user is 1001. The log check
        // expects 1001 as UserID and 9001 as AuthUserID, so the two must differ.
        items.setUserID(QStringLiteral("9001"));
        // ChangeAmount takes the new amount, then the unit's id and name. The third row passes the
        // same amount 3 with another unit, so only the unit changes and consumption stays 64.
        if (op == "more of the line")
            items.ChangeAmount(id, 5, "1", "份", QString(), ok);
        else if (op == "less of the line")
            items.ChangeAmount(id, 2, "1", "份", QString(), ok);
        else if (op == "other unit only")
            items.ChangeAmount(id, 3, "2", "例", QString(), ok);
        else if (op == "new price")
            items.ChangePrice(id, 15, 12, QString(), ok);
        else if (op == "serve two")
            items.ServeItem(id, 2, QString(), ok);
        else if (op == "hold")
            items.HoldItem(id, QString(), ok);
        else if (op == "all free")
            items.SentItem(id, 3, QString(), ok);
        else if (op == "free and back") {
            // The line is first made free for all 3 units and this is checked. Then the freed
            // amount is set back to 0, which the expected 64 and the UnSent log show undoes the
            // free.
            items.SentItem(id, 3, QString(), ok);
            QVERIFY(ok);
            items.SentItem(id, 0, QString(), ok);
        } else if (op == "cancel all")
            items.CancelItem(id, 3, 1, QStringLiteral("做错了"), QString(), ok);
        else if (op == "move part away")
            items.TransferItem(id, other, 1, ok, bill, QStringLiteral("A01"), 0);
        // A single check after the branch chain covers every operation. An op name with no branch
        // leaves ok false and fails here.
        QVERIFY2(ok, qPrintable(items.LastError()));
        const Currency money = Currency::fromString(amount);
        // Stored amounts are compared as Currency, so each expected string passes through
        // Currency::fromString before comparing.
        QCOMPARE(f.money(QStringLiteral("SELECT MenuAmount FROM bi_TempBillItem WHERE BillItemID = ?"), {id}),
                 money);
        QCOMPARE(
            f.money(QStringLiteral("SELECT CancelAmount FROM bi_TempBillItem WHERE BillItemID = ?"), {id}),
            Currency::fromString(cancel));
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfConsume FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 Currency::fromString(consume));
        QCOMPARE(f.count(QStringLiteral("bi_TempBillItem"), QStringLiteral("BillID = ?"), {bill}), lines);
        // The stored SumToPay of both bills must equal a fresh recount of their lines. An
        // operation that changes lines without refreshing the bill's totals fails here even when
        // SumOfConsume happens to be right.
        QCOMPARE(f.money(QStringLiteral("SELECT SumToPay FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 f.recount(bill, false).sumToPay);
        QCOMPARE(f.money(QStringLiteral("SELECT SumToPay FROM bi_TempBill WHERE BillID = ?"), {other}),
                 f.recount(other, false).sumToPay);
        // Every row names a log operation, so this branch runs for all of them. The query finds
        // the row by operation and line, not by order.
        if (!logged.isEmpty()) {
            QCOMPARE(f.scalar(QStringLiteral(
                                  "SELECT UserID FROM bi_ItemLog WHERE Operation = ? AND BillItemID = ?"),
                              {logged, id})
                         .toString(),
                     QStringLiteral("1001"));
            QCOMPARE(f.scalar(QStringLiteral(
                                  "SELECT AuthUserID FROM bi_ItemLog WHERE Operation = ? AND BillItemID = ?"),
                              {logged, id})
                         .toString(),
                     QStringLiteral("9001"));
        }
        // The one unit moved to A02 counts 20 there and brings one cooking-way row along. A01
        // keeps 44, as the table above gives.
        if (op == "move part away") {
            QCOMPARE(
                f.money(QStringLiteral("SELECT SumOfConsume FROM bi_TempBill WHERE BillID = ?"), {other}),
                Currency(20));
            QCOMPARE(f.count(QStringLiteral("bi_TempSubItem"), QStringLiteral("BillID = ?"), {other}), 1);
        }
        // Exactly one job of the listed kinds must exist for these four operations. The send's own
        // kitchen ticket is kind 0 and is not counted.
        if (op == "less of the line" || op == "cancel all" || op == "hold" || op == "more of the line")
            QVERIFY(f.count(QStringLiteral("prn_PrintJob"), QStringLiteral("JobKind IN (1, 2, 5)")) == 1);
    }

    void changeTableKeepsTheBill_data() { TestDb::addEngineRows(); }
    // Moving the bill keeps its BillID. The old table goes back to state 0 and the new one to
    // state 1. The caption joins the new table's name with sub-table 3, as A01 opened with 2 reads
    // "一号台*2" in fieldNumbers.
    void changeTableKeepsTheBill()
    {
        QFETCH(QString, engine);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("chg")));
        const QString bill = f.open(QStringLiteral("A01"));
        QCOMPARE(f.send(bill, {BusinessFixture::item("M01", "红烧肉", 1, 20, 18)}).size(), 1);
        QString moved;
        bool ok = false;
        // The arguments are the source table and the target table, then their sub-table numbers 0
        // and 3. The moved bill's id comes back through moved.
        f.biz->TableOps().ChangeTable(QStringLiteral("A01"), QStringLiteral("B01"), 0, 3, moved, ok, bill);
        QVERIFY2(ok, qPrintable(f.biz->TableOps().LastError()));
        QCOMPARE(moved, bill);
        QVERIFY(!f.biz->TableOps().TableInUse(QStringLiteral("A01"), 0));
        QVERIFY(f.biz->TableOps().TableInUse(QStringLiteral("B01"), 3));
        QCOMPARE(f.scalar(QStringLiteral("SELECT TableCaption FROM bi_TempBill WHERE BillID = ?"), {bill})
                     .toString(),
                 QStringLiteral("包房*3"));
        QCOMPARE(f.scalar(QStringLiteral("SELECT TableState FROM tb_Table WHERE TableID = 'A01'")).toInt(),
                 0);
        QCOMPARE(f.scalar(QStringLiteral("SELECT TableState FROM tb_Table WHERE TableID = 'B01'")).toInt(),
                 1);
        // Loading the bill again reads TableID and SubTableNo from storage, so the change must
        // have been written and not only held in memory.
        cBill b;
        QVERIFY(b.Load(bill));
        QCOMPARE(b.TableID(), QStringLiteral("B01"));
        QCOMPARE(b.SubTableNo(), 3);
    }

    // Pre-checkout closes the bill to changes and prints; the undo takes it
    // back; zero checkout settles it with nothing paid.
    void preCheckOutAndBack_data() { TestDb::addEngineRows(); }
    // Pre-checkout locks the bill and the undo unlocks it. The people count change is refused in
    // between and accepted after, which shows this.
    void preCheckOutAndBack()
    {
        QFETCH(QString, engine);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("pre")));
        const QString bill = f.open(QStringLiteral("A01"));
        QCOMPARE(f.send(bill, {BusinessFixture::item("M01", "红烧肉", 1, 20, 18)}).size(), 1);
        bool ok = false;
        f.biz->BillOps().PreCheckOut(bill, CBillOps::PreCheck::Check, ok);
        QVERIFY(ok);
        cBills checked;
        // The condition on field 19 must match only this one bill once it is pre-checked out. The
        // charge person stored is the one the fixture sets up.
        checked.AddCondition(19, 1, true);
        QVERIFY(checked.Query());
        QCOMPARE(checked.Count(), 1);
        QCOMPARE(checked.Item(1)->ChargePerson(), QStringLiteral("王小二"));
        f.biz->BillOps().ChangePeopleCount(bill, 3, ok);
        QVERIFY(!ok);
        // The undo runs as 9001 and is recorded as the bill's AuthUserID. The user goes back to
        // 1001 at once, so the later operations run as the fixture's user. CheckCount stays 1
        // after the undo.
        f.biz->BillOps().setUserID(QStringLiteral("9001"));
        f.biz->BillOps().PreCheckOut(bill, CBillOps::PreCheck::Undo, ok);
        f.biz->BillOps().setUserID(QStringLiteral("1001"));
        QVERIFY(ok);
        cBill b;
        QVERIFY(b.Load(bill));
        QVERIFY(!b.IsChecked());
        QCOMPARE(b.CheckCount(), 1);
        QCOMPARE(b.AuthUserID(), QStringLiteral("9001"));
        f.biz->BillOps().ChangePeopleCount(bill, 3, ok);
        QVERIFY(ok);
        // Null checkout moves the bill out of the open bills, so Load fails and LoadSettled
        // succeeds. The people count of 3, set after the undo, is kept, and nothing is paid.
        f.biz->BillOps().NullCheckOut(bill, 0, ok);
        QVERIFY(ok);
        QVERIFY(!b.Load(bill));
        QVERIFY(b.LoadSettled(bill));
        QVERIFY(b.IsNullCheckOut());
        QCOMPARE(b.PeopleCount(), 3);
        QCOMPARE(b.SumOfPaid(), Currency());
    }

    // Payment lines of other kinds: a foreign currency at its rate and an
    // account that is charged.
    void checkOutOtherSubjects_data() { TestDb::addEngineRows(); }
    // The two payments must exactly meet SumToPay 110. The foreign one is 100 at a rate of 0.9,
    // since fromRaw(9000) is 0.9 at 10000 raw per unit (335000 is 33.50 below), which makes 90
    // local. The account adds 20, and its balance shows the 20 charged.
    void checkOutOtherSubjects()
    {
        QFETCH(QString, engine);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("pay")));
        const QString bill = f.open(QStringLiteral("A01"));
        QCOMPARE(f.send(bill, {BusinessFixture::item("M01", "红烧肉", 5, 20, 18)}).size(), 1);
        QCOMPARE(f.money(QStringLiteral("SELECT SumToPay FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 Currency(110));
        cPayments pays;
        auto hk = std::make_shared<cPayment>();
        hk->setSubjectID(QStringLiteral("40101"));
        hk->setRate(Currency::fromRaw(9000)); // as the checkout form takes it from the subject
        hk->setAmount(100);                   // 90 in local money
        auto account = std::make_shared<cPayment>();
        account->setSubjectID(QStringLiteral("30101"));
        account->setAccountID(QStringLiteral("AC1"));
        account->setAmount(20);
        pays.Add(hk);
        pays.Add(account);
        bool ok = false;
        f.biz->BillOps().CheckOut(bill, pays, 0, true, ok);
        // CheckOut takes the bill, the payments, a number 0 and a flag. On failure LastError
        // explains why.
        QVERIFY2(ok, qPrintable(f.biz->BillOps().LastError()));
        QCOMPARE(f.money(QStringLiteral("SELECT LocalAmount FROM bi_BillPayment WHERE SubjectID = '40101'")),
                 Currency(90));
        QCOMPARE(f.money(QStringLiteral("SELECT Balance FROM dd_Account WHERE AccountID = 'AC1'")),
                 Currency(20));
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfPaid FROM bi_Bill WHERE BillID = ?"), {bill}),
                 Currency(110));
    }

    // The callers' field numbers: lines by bill (2) and split mark (33),
    // cooking-way lines by dish line (1), open bills by place (2, 3).
    void fieldNumbers_data() { TestDb::addEngineRows(); }
    // The bill is opened on sub-table 2. One line with a cooking way is sent. A second line is
    // added in its own transaction without a send, so it stays unsplit and is the only line the
    // split-mark condition false finds.
    void fieldNumbers()
    {
        QFETCH(QString, engine);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("fields")));
        const QString bill = f.open(QStringLiteral("A01"), 2);
        cBillItem line = BusinessFixture::item("M01", "红烧肉", 1, 20, 18);
        line.SubItems().Add(BusinessFixture::cookway("C1", "加辣", 4, 1));
        QCOMPARE(f.send(bill, {line}).size(), 1);
        QVERIFY(f.db.transaction());
        cBillItem late = BusinessFixture::item("M03", "清蒸鱼", 1, 88, 80);
        bool ok = false;
        f.biz->BillItemOps().AddItem(bill, late, ok);
        QVERIFY(ok && f.db.commit());

        cBillItems unsent;
        QVERIFY(unsent.AddCondition(2, 1, bill));
        QVERIFY(unsent.AddCondition(33, 1, false));
        QVERIFY(unsent.Query());
        QCOMPARE(unsent.Count(), 1);
        QCOMPARE(unsent.Item(1)->BillItemID(), late.BillItemID());

        cBillItems all;
        all.AddCondition(2, 1, bill);
        // With this order the first-sent line comes out as Item(2). Items are numbered from 1, as
        // every Item(1) in this file shows.
        all.AddOrder(30, 2);
        QVERIFY(all.Query());
        QCOMPARE(all.Count(), 2);
        const QString first = all.Item(2)->BillItemID();
        cSubItems ways;
        ways.AddCondition(1, 1, first);
        QVERIFY(ways.Query());
        QCOMPARE(ways.Count(), 1);
        QCOMPARE(ways.Item(1)->Cookway(), QStringLiteral("加辣"));

        cBills bills;
        bills.AddCondition(2, 1, QStringLiteral("A01"));
        bills.AddCondition(3, 1, 2);
        QVERIFY(bills.Query());
        QCOMPARE(bills.Count(), 1);
        QCOMPARE(bills.Item(1)->BillID(), bill);
        QCOMPARE(bills.Item(1)->TableCaption(), QStringLiteral("一号台*2"));
    }

    // The carry setting reaches the stored amount due.
    void carryFromSetting_data() { TestDb::addEngineRows(); }
    // The carry threshold is stored as setting 200. It reaches the totals only through a new
    // CBusiness root, which reads the setting when it starts.
    void carryFromSetting()
    {
        QFETCH(QString, engine);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("carry")));
        QVERIFY(f.biz->Setting().SetSetting(200, QStringLiteral("0.5")));
        CBusiness fresh; // a new root reads the setting anew
        fresh.Init(f.db);
        fresh.setUserID(QStringLiteral("1001"));
        QString bill;
        bool ok = false;
        fresh.TableOps().OpenTable(QStringLiteral("B01"), 0, 2, bill, QString(), ok);
        QVERIFY(ok);
        cBillItem line = BusinessFixture::item("M01", "红烧肉", 1, Currency::fromRaw(335000), 30); // 33.50
        fresh.BillItemOps().AddItem(bill, line, ok);
        QVERIFY(ok);
        // 33.50 + 15% service 5.03 (rounded) = 38.53: the tail 0.53 reaches 0.5, so 39.
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfService FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 Currency::fromRaw(50300));
        // Service is fromRaw(50300), which is 5.03. Pay is 39. The carry is 39 - 38.53 = 0.47,
        // stored as fromRaw(4700).
        QCOMPARE(f.money(QStringLiteral("SELECT SumToPay FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 Currency(39));
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfCarry FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 Currency::fromRaw(4700));
    }

    // A forward-only read of the program's own that is still alive on the
    // connection does not make the library mistake it for a transaction.
    void pendingReadOfTheCaller_data() { TestDb::addEngineRows(); }
    // The forward-only query is stepped once and left unfinished, so it still holds an active
    // statement on the connection. Opening a bill must still store its row, and afterwards the
    // connection must not report an open transaction, except on postgres, where that check is not
    // made.
    void pendingReadOfTheCaller()
    {
        QFETCH(QString, engine);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("pend")));
        QSqlQuery tables(f.db);
        tables.setForwardOnly(true);
        QVERIFY(tables.exec(QStringLiteral("SELECT TableID FROM tb_Table ORDER BY TableID")));
        QVERIFY(tables.next());
        QVERIFY(!f.open(QStringLiteral("A01")).isEmpty());
        QCOMPARE(f.count(QStringLiteral("bi_TempBill")), 1);
        QVERIFY(!SqlDialect::inTransaction(f.db) || engine == QLatin1String("postgres"));
    }

    // One operations object of each kind per root: an operator set on one
    // fetch holds for the next.
    void operationsObjectsAreKept()
    {
        // No database and no setUp are needed. A default-built root still hands out its operations
        // objects, and equal addresses show that each accessor returns the same object every time.
        CBusiness biz;
        biz.BillOps().setUserID(QStringLiteral("9001"));
        QCOMPARE(biz.BillOps().UserID(), QStringLiteral("9001"));
        QCOMPARE(&biz.TableOps(), &biz.TableOps());
        QCOMPARE(&biz.BillItemOps(), &biz.BillItemOps());
    }

    // 15:00 falls between periods and gets no name. 01:30 belongs to the late-night period of the
    // business day before, and 03:00 has no period but still counts toward the previous day.
    // dayShift is the expected difference from the calendar day.
    void periods_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("dayShift");
        QTest::newRow("breakfast") << "07:30"
                                   << "早餐" << 0;
        QTest::newRow("lunch starts") << "10:00"
                                      << "午餐" << 0;
        QTest::newRow("between periods") << "15:00"
                                         << "" << 0;
        QTest::newRow("late evening") << "22:00"
                                      << "夜宵" << 0;
        QTest::newRow("after midnight") << "01:30"
                                        << "夜宵" << -1;
        QTest::newRow("before the first period") << "03:00"
                                                 << "" << -1;
    }
    void periods()
    {
        QFETCH(QString, time);
        QFETCH(QString, period);
        QFETCH(int, dayShift);
        BusinessFixture f;
        QVERIFY(f.setUp(QStringLiteral("sqlite"), QStringLiteral("period")));
        // A fixed day is combined with each row's time, parsed as HH:mm, so the expected business
        // date is that day plus dayShift.
        const QDateTime t(QDate(2026, 5, 2), QTime::fromString(time, QStringLiteral("HH:mm")));
        QCOMPARE(f.biz->BillOps().GetPeriodName(t), period);
        QCOMPARE(f.biz->BillOps().GetBusinessDate(t), QDate(2026, 5, 2).addDays(dayShift));
    }

    void checkUserMode_data()
    {
        // Setting 307 stores the mode as text. Only 0, 1 and 2 are kept. Any other number, or text
        // that is not a number, reads back as mode 0.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("mode");
        QTest::newRow("own right or supervisor") << "0" << 0;
        QTest::newRow("always supervisor") << "1" << 1;
        QTest::newRow("own right only") << "2" << 2;
        QTest::newRow("unknown value") << "7" << 0;
        QTest::newRow("text") << "abc" << 0;
    }
    void checkUserMode()
    {
        QFETCH(QString, stored);
        QFETCH(int, mode);
        BusinessFixture f;
        QVERIFY(f.setUp(QStringLiteral("sqlite"), QStringLiteral("mode")));
        QVERIFY(f.biz->Setting().SetSetting(307, stored));
        QCOMPARE(f.biz->Setting().GetCheckUserMode(307), mode);
    }

    // A kitchen printer that does not answer leaves its ticket queued as
    // failed; the send itself succeeds, and the ticket prints again later.
    void printerOffKeepsTheTicket_data() { TestDb::addEngineRows(); }
    void printerOffKeepsTheTicket()
    {
        QFETCH(QString, engine);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("prn")));
        quint16 port = 0;
        {
            // The probe borrows a free loopback port from the system and closes when the block
            // ends. Connecting to that port is then refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        } // closed again: nothing answers there now
        QVERIFY(f.exec(
            QStringLiteral("UPDATE prn_Printer SET DriverType = 2, Address = ? WHERE PrinterID = 'P1'"),
            {QStringLiteral("127.0.0.1:%1").arg(port)}));
        // The send timeout of 500 ms keeps a dead printer from holding the test long.
        f.biz->Printing().setTimeoutMs(500);
        const QString bill = f.open(QStringLiteral("A01"));
        const QStringList ids = f.send(bill, {BusinessFixture::item("M01", "红烧肉", 1, 20, 18)});
        QCOMPARE(ids.size(), 1);
        // The line is stored even though the printer fails. The print outcome does not undo the
        // send.
        QCOMPARE(f.count(QStringLiteral("bi_TempBillItem"), QStringLiteral("BillID = ?"), {bill}), 1);
        QVERIFY(f.settlePrinting());
        const qint64 job =
            f.scalar(QStringLiteral("SELECT JobID FROM prn_PrintJob WHERE JobKind = 0")).toLongLong();
        QCOMPARE(f.scalar(QStringLiteral("SELECT State FROM prn_PrintJob WHERE JobID = ?"), {job}).toInt(),
                 int(PrintQueue::Failed));
        // A failed job keeps the reason in LastError. Further down, a successful print clears that
        // reason again.
        QVERIFY(!f.scalar(QStringLiteral("SELECT LastError FROM prn_PrintJob WHERE JobID = ?"), {job})
                     .toString()
                     .isEmpty());

        // The printer is back (a real socket on loopback).
        QTcpServer printer;
        QVERIFY(printer.listen(QHostAddress::LocalHost, 0));
        QVERIFY(f.exec(QStringLiteral("UPDATE prn_Printer SET Address = ? WHERE PrinterID = 'P1'"),
                       {QStringLiteral("127.0.0.1:%1").arg(printer.serverPort())}));
        QByteArray received;
        // The server lives on this thread, so connections and reads arrive only while the event
        // loop runs. The QTRY macros below run it. Each socket's read handler uses the socket as
        // its context and collects into received.
        connect(&printer, &QTcpServer::newConnection, &printer, [&] {
            QTcpSocket* s = printer.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [&, s] { received += s->readAll(); });
        });
        QString error;
        // Reprint claims the failed job again and returns true. While that claim is fresh, a
        // second reprint is refused with a reason.
        QVERIFY2(f.biz->Printing().reprint(job, &error), qPrintable(error));
        // Being sent: a second reprint does not print it twice.
        QVERIFY(!f.biz->Printing().reprint(job, &error));
        QVERIFY(!error.isEmpty());
        // QTRY_VERIFY keeps polling and running events until the loopback server has received the
        // dish's name.
        QTRY_VERIFY(QString(QStringDecoder("GB18030").decode(received)).contains(QStringLiteral("红烧肉")));
        QVERIFY(f.settlePrinting());
        QCOMPARE(f.scalar(QStringLiteral("SELECT State FROM prn_PrintJob WHERE JobID = ?"), {job}).toInt(),
                 int(PrintQueue::Printed));
        QVERIFY(f.scalar(QStringLiteral("SELECT LastError FROM prn_PrintJob WHERE JobID = ?"), {job})
                    .toString()
                    .isEmpty());
    }

    // A kitchen printer that fails or is stopped hands its ticket to its
    // backup printer, then to the backup's: a ticket one of them printed is
    // printed, and the waiter is told nothing; only a ticket none of them
    // took is told, once, with the kitchen printer's own name. A chain that
    // comes back to a printer ends there.
    void backupPrinterTakesTheTicket_data()
    {
        // Each backups entry is one printer in the chain. "back" points the last backup at the
        // kitchen printer again instead of adding another printer.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("kitchen");   // the kitchen printer: "ok", "failing" or "stopped"
        QTest::addColumn<QString>("backups");   // its backups in turn, each "ok" or "failing"
        QTest::addColumn<int>("printedBy");     // 0 the kitchen printer, n its n-th backup, -1 none
        for (const QString& e : TestDb::engines()) {
            const QByteArray name = e.toUtf8();
            const char* n = name.constData();
            QTest::addRow("%s kitchen prints", n) << e << "ok" << "ok" << 0;
            QTest::addRow("%s failing, backup prints", n) << e << "failing" << "ok" << 1;
            QTest::addRow("%s stopped, backup prints", n) << e << "stopped" << "ok" << 1;
            QTest::addRow("%s backup's backup prints", n) << e << "failing" << "failing ok" << 2;
            QTest::addRow("%s no backup", n) << e << "failing" << "" << -1;
            QTest::addRow("%s every backup failing", n) << e << "failing" << "failing failing" << -1;
            QTest::addRow("%s backups come back round", n) << e << "failing" << "failing back" << -1;
        }
    }
    void backupPrinterTakesTheTicket()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kitchen);
        QFETCH(QString, backups);
        QFETCH(int, printedBy);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("backup")));
        // A printer that fails: its file is a folder.
        const auto address = [&](int i, const QString& state) {
            const QString file = f.dir.filePath(QStringLiteral("printer%1.prn").arg(i));
            if (state == QLatin1String("failing")) QDir().mkpath(file);
            return file;
        };
        QStringList files{address(0, kitchen)};
        // A stopped kitchen printer keeps a writable path, so only IsStop makes the ticket pass to
        // its backup.
        QVERIFY(f.exec(QStringLiteral("UPDATE prn_Printer SET Address = ?, IsStop = ? WHERE PrinterID = 'P1'"),
                       {files[0], kitchen == QLatin1String("stopped") ? 1 : 0}));
        QString previous = QStringLiteral("P1");
        // Each backup Bn is added as a file printer with DriverType 0, and the printer before it
        // points to it. For "failing back", B1 fails and is pointed back at P1, which makes the
        // loop P1 to B1 to P1, and the ticket ends failed.
        const QStringList chain = backups.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 1; i <= chain.size(); ++i) {
            const QString id = QStringLiteral("B%1").arg(i);
            if (chain[i - 1] == QLatin1String("back")) {
                QVERIFY(f.exec(QStringLiteral("UPDATE prn_Printer SET BackupPrinterID = 'P1' WHERE PrinterID = ?"),
                               {previous}));
                break;
            }
            files << address(i, chain[i - 1]);
            QVERIFY(f.exec(QStringLiteral("INSERT INTO prn_Printer (PrinterID, PrinterName, DriverType, Address) "
                                          "VALUES (?, ?, 0, ?)"),
                           {id, QStringLiteral("后备%1").arg(i), files.last()}));
            QVERIFY(f.exec(QStringLiteral("UPDATE prn_Printer SET BackupPrinterID = ? WHERE PrinterID = ?"),
                           {id, previous}));
            previous = id;
        }
        // The spy is set before the bill opens, so it records every ticketFailed signal of the
        // send.
        QSignalSpy told(&f.biz->Printing(), &PrintQueue::ticketFailed);
        const QString bill = f.open(QStringLiteral("A01"));
        QCOMPARE(f.send(bill, {BusinessFixture::item("M01", "红烧肉", 1, 20, 18)}).size(), 1);
        QVERIFY(f.settlePrinting());
        const int state = f.scalar(QStringLiteral("SELECT State FROM prn_PrintJob WHERE JobKind = 0")).toInt();
        QCOMPARE(state, int(printedBy < 0 ? PrintQueue::Failed : PrintQueue::Printed));
        // The only file that may hold the dish is the one at index printedBy. When printedBy is
        // -1, no file holds it. A folder path cannot be opened, so it reads as empty text.
        for (int i = 0; i < files.size(); ++i) {
            QFile ticket(files[i]);
            const QString got =
                ticket.open(QIODevice::ReadOnly) ? QStringDecoder("GB18030").decode(ticket.readAll()) : QString();
            QCOMPARE(got.contains(QStringLiteral("红烧肉")), i == printedBy);
        }
        // The kitchen's ticket (the send's total ticket takes the same printers).
        QStringList toldOf;
        // In each recorded signal, argument 1 is the ticket kind and argument 2 is the name that
        // is reported. Only kind 0, the kitchen ticket, is kept here.
        for (const QList<QVariant>& t : std::as_const(told))
            if (t[1].toInt() == 0) toldOf << t[2].toString();
        QCOMPARE(toldOf, printedBy < 0 ? QStringList{QStringLiteral("热菜")} : QStringList());
    }

    // A file printer named by a relative path prints into the program
    // folder, whatever folder the program was started from; its folder is
    // made with the first ticket.
    void relativeFilePrinterIsInTheProgramFolder_data() { TestDb::addEngineRows(); }
    void relativeFilePrinterIsInTheProgramFolder()
    {
        QFETCH(QString, engine);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("prnrel")));
        // The program folder is set to the fixture folder, so 'Print/kitchen.prn' is looked up
        // there. The Print folder does not exist yet. It is reset to empty once printing has
        // settled.
        SetAppPath(f.dir.path());
        QVERIFY(f.exec(QStringLiteral("UPDATE prn_Printer SET Address = 'Print/kitchen.prn' WHERE PrinterID = 'P1'")));
        const QString bill = f.open(QStringLiteral("A01"));
        QCOMPARE(f.send(bill, {BusinessFixture::item("M01", "红烧肉", 1, 20, 18)}).size(), 1);
        QVERIFY(f.settlePrinting());
        SetAppPath(QString());
        QCOMPARE(f.scalar(QStringLiteral("SELECT State FROM prn_PrintJob WHERE JobKind = 0")).toInt(),
                 int(PrintQueue::Printed));
        QFile ticket(f.dir.filePath(QStringLiteral("Print/kitchen.prn")));
        QVERIFY(ticket.open(QIODevice::ReadOnly));
        QVERIFY(QString(QStringDecoder("GB18030").decode(ticket.readAll())).contains(QStringLiteral("红烧肉")));
    }

    // The till never waits for a printer: the send hands the tickets over
    // and returns with them still being sent; the outcome is stored when the
    // printer's worker reports. A device nobody reads (a pipe without a
    // reader blocks its writer) holds the worker for as long as the test
    // wants; a refused TCP printer fails.
    void sendDoesNotWaitForThePrinter_data()
    {
        // Each engine runs two rows: a FIFO with no reader, which holds the worker, and a refused
        // TCP port, which fails at once.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("printer");
        for (const QString& e : TestDb::engines()) {
            QTest::newRow(qPrintable(e + QStringLiteral(" blocked device"))) << e << QStringLiteral("pipe");
            QTest::newRow(qPrintable(e + QStringLiteral(" refused tcp"))) << e << QStringLiteral("tcp");
        }
    }
    void sendDoesNotWaitForThePrinter()
    {
        QFETCH(QString, engine);
        QFETCH(QString, printer);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("async")));
        const QString pipe = f.dir.filePath(QStringLiteral("lp0"));
        const bool blocked = printer == QLatin1String("pipe");
        if (blocked) {
            // Opening a FIFO for writing blocks until a reader opens it. The device printer's
            // worker therefore waits until the test opens the read end.
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            QVERIFY(f.exec(
                QStringLiteral("UPDATE prn_Printer SET DriverType = 1, Address = ? WHERE PrinterID = 'P1'"),
                {pipe}));
        } else {
            quint16 port = 0;
            {
                QTcpServer probe;
                QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
                port = probe.serverPort();
            }
            QVERIFY(f.exec(
                QStringLiteral("UPDATE prn_Printer SET DriverType = 2, Address = ? WHERE PrinterID = 'P1'"),
                {QStringLiteral("127.0.0.1:%1").arg(port)}));
        }
        // Whatever happens below, the blocked writer is let go before the
        // queue waits for its threads.
        QFile reader(pipe);
        // If the test ends before it reads the FIFO, the guard first opens the read end without
        // blocking, so the worker's open returns and it can write. Then it resets the root, which
        // waits for the worker. It closes the read end last. Without the read end, the reset would
        // wait for ever.
        auto release = qScopeGuard([&] {
            if (!blocked || reader.isOpen()) return;
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
            f.biz.reset(); // waits for the worker, which can write now
            if (fd >= 0) ::close(fd);
        });
        const QString bill = f.open(QStringLiteral("A01"));
        QVERIFY(!bill.isEmpty());
        // Tickets from opening the bill are settled here, so the spy below sees only the send's
        // job.
        QVERIFY(f.settlePrinting()); // the opening's own tickets, if any

        // From the jobFinished signal the test reads the job id, whether it printed, and the error
        // text, in that order.
        QSignalSpy finished(&f.biz->Printing(), &PrintQueue::jobFinished);
        // The line and the print request are written in one transaction and committed before
        // SendPrintJobs hands the claimed job to the worker.
        QVERIFY(f.db.transaction());
        bool ok = false;
        cBillItem a = BusinessFixture::item("M01", "红烧肉", 1, 20, 18);
        f.biz->BillItemOps().AddItem(bill, a, ok);
        QVERIFY(ok);
        f.biz->BillOps().PrintSubBill(0, bill, 0, 0, false, ok);
        QVERIFY(ok);
        QVERIFY(f.db.commit());
        const qint64 job =
            f.scalar(QStringLiteral("SELECT JobID FROM prn_PrintJob WHERE JobKind = 0")).toLongLong();
        QVERIFY(job > 0);
        // SendPrintJobs returns as soon as the job is handed over, with a count of 1. The job is
        // then Sending and one job is pending.
        QCOMPARE(f.biz->SendPrintJobs(), 1);

        // Returned at once: the job is claimed and not yet decided.
        QCOMPARE(f.scalar(QStringLiteral("SELECT State FROM prn_PrintJob WHERE JobID = ?"), {job}).toInt(),
                 int(PrintQueue::Sending));
        QCOMPARE(f.biz->Printing().pending(), 1);
        QCOMPARE(finished.size(), 0);
        // The till goes on working meanwhile.
        cBillItem b = BusinessFixture::item("M02", "清蒸鱼", 1, 30, 30);
        // A new line is stored while the worker is still blocked or failing, which shows the
        // database is not held by the print.
        f.biz->BillItemOps().AddItem(bill, b, ok);
        QVERIFY2(ok, qPrintable(f.biz->BillItemOps().LastError()));

        QByteArray received;
        if (blocked) {
            // The read end is unbuffered. Each poll adds whatever arrived so far to received,
            // until the dish's name appears.
            QVERIFY(reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
            QTRY_VERIFY(QString(QStringDecoder("GB18030").decode(received += reader.readAll()))
                            .contains(QStringLiteral("红烧肉")));
        }
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toLongLong(), job);
        QCOMPARE(finished[0][1].toBool(), blocked);
        QCOMPARE(f.biz->Printing().pending(), 0);
        QCOMPARE(f.scalar(QStringLiteral("SELECT State FROM prn_PrintJob WHERE JobID = ?"), {job}).toInt(),
                 blocked ? int(PrintQueue::Printed) : int(PrintQueue::Failed));
        const QString reason =
            f.scalar(QStringLiteral("SELECT LastError FROM prn_PrintJob WHERE JobID = ?"), {job}).toString();
        QCOMPARE(reason.isEmpty(), blocked);
        QCOMPARE(finished[0][2].toString().isEmpty(), blocked);
        if (!blocked) {
            // Failed with its reason, and it can be sent again.
            QString error;
            // After the failure, reprint claims the job again. Once it has failed a second time,
            // Tries is 2.
            QVERIFY2(f.biz->Printing().reprint(job, &error), qPrintable(error));
            QCOMPARE(
                f.scalar(QStringLiteral("SELECT State FROM prn_PrintJob WHERE JobID = ?"), {job}).toInt(),
                int(PrintQueue::Sending));
            QTRY_COMPARE(finished.size(), 2);
            QCOMPARE(
                f.scalar(QStringLiteral("SELECT Tries FROM prn_PrintJob WHERE JobID = ?"), {job}).toInt(), 2);
        }
    }

    // A send's kitchen ticket holds what is left of the lines not split yet:
    // a line already on an earlier ticket, or cancelled altogether, is not
    // printed again.
    void kitchenTicketHoldsWhatIsLeftOfNewLines_data()
    {
        // cancel is how many of the 3 pork are cancelled before the send. pork is the pork row the
        // send's kitchen ticket must hold.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("cancel");      // of the 3 pork before the send
        QTest::addColumn<bool>("splitFirst"); // pork on a ticket before the send
        QTest::addColumn<QString>("pork");    // its line on the send's ticket ("" none)
        for (const QString& e : TestDb::engines()) {
            QTest::newRow(qPrintable(e + ": new")) << e << 0 << false << QStringLiteral("红烧肉 3份");
            QTest::newRow(qPrintable(e + ": partly cancelled"))
                << e << 1 << false << QStringLiteral("红烧肉 2份");
            QTest::newRow(qPrintable(e + ": all cancelled")) << e << 3 << false << QString();
            QTest::newRow(qPrintable(e + ": split before")) << e << 0 << true << QString();
        }
    }
    void kitchenTicketHoldsWhatIsLeftOfNewLines()
    {
        QFETCH(QString, engine);
        QFETCH(int, cancel);
        QFETCH(bool, splitFirst);
        QFETCH(QString, pork);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("split")));
        const QString bill = f.open(QStringLiteral("A01"));
        cBillItem first = BusinessFixture::item("M01", "红烧肉", 3, 20, 18);
        bool ok = false;
        // The pork is added without a send, so it stays unsplit until the fish's send prints it,
        // unless splitFirst has already put it on an earlier ticket.
        f.biz->BillItemOps().AddItem(bill, first, ok);
        QVERIFY2(ok, qPrintable(f.biz->BillItemOps().LastError()));
        if (cancel) {
            f.biz->BillItemOps().CancelItem(first.BillItemID(), cancel, 0, QStringLiteral("点错"), QString(),
                                            ok);
            QVERIFY2(ok, qPrintable(f.biz->BillItemOps().LastError()));
        }
        if (splitFirst) {
            f.biz->BillOps().PrintSubBill(0, bill, 0, 0, false, ok);
            QVERIFY2(ok, qPrintable(f.biz->BillOps().LastError()));
        }
        // The send's ticket is the latest kind-0 job, which MAX(JobID) picks out. The fish must
        // always be on it.
        QCOMPARE(f.send(bill, {BusinessFixture::item("M03", "清蒸鱼", 1, 88, 80)}).size(), 1);
        QVERIFY(f.settlePrinting());
        QSqlQuery q(f.db);
        QVERIFY(
            q.exec(QStringLiteral("SELECT LineText FROM prn_PrintJobItem WHERE JobID = (SELECT MAX(JobID) "
                                  "FROM prn_PrintJob WHERE JobKind = 0) ORDER BY LineNo")));
        QStringList lines;
        while (q.next())
            lines << q.value(0).toString();
        QVERIFY2(lines.contains(QStringLiteral("清蒸鱼 1份")), qPrintable(lines.join('|')));
        const QStringList porkLines = lines.filter(QStringLiteral("红烧肉"));
        QCOMPARE(porkLines, pork.isEmpty() ? QStringList() : QStringList{pork});
        // After the send, no line of the bill is left unsplit, not even a fully cancelled one.
        QCOMPARE(f.count(QStringLiteral("bi_TempBillItem"), QStringLiteral("BillID = ? AND IsSubBill = 0"),
                         {bill}),
                 0);
    }

    // A return or a change of amount tells the kitchen how many to stop or
    // make on the dish line, under its cooking way; a hurry names what is
    // left of the line. The amounts differ from what is left, so the two
    // readings cannot be mistaken.
    void changeTicketCarriesTheChange_data()
    {
        // In the "fewer" row, 3 become 1: the title reads -2.00 and the dish row 2份, while 1份 is
        // what is left and must not appear. In "more after a return", 3 ordered and 1 returned
        // leave 2, and 5 new give +3.00. A hurry names the 2 that are left.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("ordered");
        QTest::addColumn<int>("returnedFirst"); // returned on an earlier ticket
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("value");     // amount returned, or the new amount
        QTest::addColumn<QString>("title"); // of the ticket
        QTest::addColumn<QString>("dish");  // its dish line
        QTest::addColumn<QString>("wrong"); // what the line must not read
        struct Row
        {
            const char* name;
            int ordered, returnedFirst;
            const char* op;
            int value;
            const char *title, *dish, *wrong;
        };
        const Row rows[] = {
            {"return part", 3, 0, "return", 1, "退菜单 -1.00", "红烧肉 1份", "红烧肉 2份"},
            {"return whole", 2, 0, "return", 2, "退菜单 -2.00", "红烧肉 2份", "红烧肉 0份"},
            {"return the rest", 3, 1, "return", 2, "退菜单 -2.00", "红烧肉 2份", "红烧肉 0份"},
            {"fewer", 3, 0, "amount", 1, "退菜单 -2.00", "红烧肉 2份", "红烧肉 1份"},
            {"one more", 1, 0, "amount", 2, "加菜单 +1.00", "红烧肉 1份", "红烧肉 2份"},
            {"more after a return", 3, 1, "amount", 5, "加菜单 +3.00", "红烧肉 3份", "红烧肉 5份"},
            {"hurry after a return", 3, 1, "hurry", 0, "催菜单", "红烧肉 2份", "红烧肉 1份"},
        };
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::newRow(qPrintable(e + ": " + r.name))
                    << e << r.ordered << r.returnedFirst << QString::fromLatin1(r.op) << r.value
                    << QString::fromUtf8(r.title) << QString::fromUtf8(r.dish) << QString::fromUtf8(r.wrong);
    }
    void changeTicketCarriesTheChange()
    {
        QFETCH(QString, engine);
        QFETCH(int, ordered);
        QFETCH(int, returnedFirst);
        QFETCH(QString, op);
        QFETCH(int, value);
        QFETCH(QString, title);
        QFETCH(QString, dish);
        QFETCH(QString, wrong);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("change")));
        const QString bill = f.open(QStringLiteral("A01"));
        cBillItem pork = BusinessFixture::item("M01", "红烧肉", ordered, 20, 18);
        pork.SubItems().Add(BusinessFixture::cookway("C1", "加辣", 4, 1));
        const QStringList ids = f.send(bill, {pork});
        QCOMPARE(ids.size(), 1);
        CBillItemOps& items = f.biz->BillItemOps();
        bool ok = false;
        if (returnedFirst) {
            items.CancelItem(ids[0], returnedFirst, 1, QStringLiteral("点错"), QString(), ok);
            QVERIFY2(ok, qPrintable(items.LastError()));
        }
        QVERIFY(f.settlePrinting());
        // The file size before the operation is kept, so only the bytes of this operation's ticket
        // are read further down.
        const qint64 before = QFileInfo(f.kitchenFile()).size();
        if (op == QLatin1String("return"))
            items.CancelItem(ids[0], value, 1, QStringLiteral("客人退菜"), QString(), ok);
        else if (op == QLatin1String("amount"))
            items.ChangeAmount(ids[0], value, QStringLiteral("1"), QStringLiteral("份"), QString(), ok);
        else
            items.HurryItem(ids[0], QString(), ok);
        QVERIFY2(ok, qPrintable(items.LastError()));
        // The change ticket is queued by the item operation, then handed to the printer and
        // settled before the file is read.
        f.biz->SendPrintJobs();
        QVERIFY(f.settlePrinting());
        QFile kitchen(f.kitchenFile());
        QVERIFY(kitchen.open(QIODevice::ReadOnly));
        QVERIFY(kitchen.seek(before));
        // What the kitchen reads: the printer's bytes without their styles
        // (bold, large, start, cut), one row a line.
        static const QRegularExpression styles(
            QStringLiteral("\\x1b@|\\x1bE[\\x00\\x01]|\\x1d![\\x00\\x11]|\\x1dVB\\x00"));
        const QString printed = QStringDecoder("GB18030").decode(kitchen.readAll());
        QStringList rows;
        // Each printed row has its style bytes removed and is trimmed, so rows compare with plain
        // text such as "(加辣)".
        for (const QString& row : printed.split(QLatin1Char('\n')))
            rows << QString(row).remove(styles).trimmed();
        const QString ticket = rows.join(QLatin1Char('|'));
        QVERIFY2(ticket.contains(title), qPrintable(ticket));
        // at > 0 is required because the title comes before the dish row. rows.value gives an
        // empty string past the end, so a missing cooking-way row fails the compare rather than
        // overrunning.
        const int at = rows.indexOf(dish);
        QVERIFY2(at > 0, qPrintable(ticket));
        QVERIFY2(!rows.contains(wrong), qPrintable(ticket));
        QCOMPARE(rows.value(at + 1), QStringLiteral("(加辣)"));
    }

    // A ticket's lines are written several to a statement: whatever their
    // number, every line is stored once, in its place, with its style, and
    // the next ticket's lines never mix with it.
    void ticketLinesKeepTheirPlaces_data()
    {
        // The counts run from 0 to 40 and include neighbouring values, so statements with whole
        // and partial groups of lines are both written.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("count");
        for (const QString& e : TestDb::engines())
            for (int n : {0, 1, 2, 15, 16, 17, 31, 33, 40})
                QTest::newRow(qPrintable(e + QStringLiteral(" %1 lines").arg(n))) << e << n;
    }
    void ticketLinesKeepTheirPlaces()
    {
        QFETCH(QString, engine);
        QFETCH(int, count);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("lines")));
        // Each line's text carries the ticket's tag and its 1-based number, and its style cycles
        // through 0, 1 and 2. Both text and style therefore tell lines apart.
        auto ticket = [](int n, const QString& tag) {
            QList<PrintLine> lines;
            for (int i = 0; i < n; ++i)
                lines << PrintLine{tag + QStringLiteral(" 第%1行").arg(i + 1), i % 3};
            return lines;
        };
        QList<qint64> jobs;
        QList<QList<PrintLine>> sent{ticket(count, QStringLiteral("甲")),
                                     ticket(count + 3, QStringLiteral("乙"))};
        // The second ticket has 3 more lines and another tag, so any line that slipped between the
        // two jobs would show. Nothing is printed here: dropQueued runs right after the commit.
        QVERIFY(f.db.transaction());
        for (const QList<PrintLine>& lines : sent) {
            QString error;
            const qint64 job =
                f.biz->Printing().queue(0, QString(), QStringLiteral("P1"), QStringLiteral("t"), lines,
                                        QStringLiteral("1001"), &error);
            // queue returns 0 on failure and fills error.
            QVERIFY2(job, qPrintable(error));
            jobs << job;
        }
        QVERIFY(f.db.commit());
        f.biz->Printing().dropQueued();
        for (int j = 0; j < jobs.size(); ++j) {
            QSqlQuery q(f.db);
            q.prepare(QStringLiteral("SELECT LineNo, LineText, Style FROM prn_PrintJobItem WHERE JobID = ? "
                                     "ORDER BY LineNo"));
            q.addBindValue(jobs[j]);
            QVERIFY(q.exec());
            int n = 0;
            while (q.next()) {
                // LineNo counts from 1 in the order the lines were given. Extra rows fail the
                // first check, and missing rows fail the count after the loop.
                QVERIFY(n < sent[j].size());
                QCOMPARE(q.value(0).toInt(), n + 1);
                QCOMPARE(q.value(1).toString(), sent[j][n].text);
                QCOMPARE(q.value(2).toInt(), sent[j][n].style);
                ++n;
            }
            QCOMPARE(n, int(sent[j].size()));
        }
    }

    // The tickets of one write are claimed together right after the commit
    // and printed as they were stored (a reprint prints the same bytes); one
    // that another terminal's sweep took first is left to that terminal.
    void writeTicketsGoOutOnce_data() { TestDb::addEngineRows(); }
    // Three tickets are queued in one transaction. Before sending, the middle one is marked as
    // taken by another terminal, so SendPrintJobs claims only the other two, and the file gets
    // exactly those two rendered tickets, in order and with nothing between them.
    void writeTicketsGoOutOnce()
    {
        QFETCH(QString, engine);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("together")));
        QFile file(f.kitchenFile());
        const qint64 before = file.exists() ? file.size() : 0;
        QList<QList<PrintLine>> sent;
        for (const QString& dish : {QStringLiteral("红烧肉"), QStringLiteral("清蒸鱼"), QStringLiteral("炒青菜")})
            sent << QList<PrintLine>{{QStringLiteral("厨房"), PrintLine::Large}, {dish + QStringLiteral(" 1份"), PrintLine::Bold}};
        QList<qint64> jobs;
        QVERIFY(f.db.transaction());
        for (const QList<PrintLine>& lines : sent) {
            QString error;
            const qint64 job = f.biz->Printing().queue(0, QString(), QStringLiteral("P1"), QStringLiteral("厨房"),
                                                       lines, QStringLiteral("1001"), &error);
            QVERIFY2(job, qPrintable(error));
            jobs << job;
        }
        QVERIFY(f.db.commit());
        QVERIFY(f.exec(QStringLiteral("UPDATE prn_PrintJob SET State = 3, Tries = Tries + 1 WHERE JobID = ?"), {jobs[1]}));

        QCOMPARE(f.biz->SendPrintJobs(), 2);
        QVERIFY(f.settlePrinting());
        auto state = [&](qint64 job) {
            return f.scalar(QStringLiteral("SELECT State FROM prn_PrintJob WHERE JobID = ?"), {job}).toInt();
        };
        QCOMPARE(state(jobs[0]), int(PrintQueue::Printed));
        QCOMPARE(state(jobs[1]), int(PrintQueue::Sending));
        QCOMPARE(state(jobs[2]), int(PrintQueue::Printed));
        QVERIFY(file.open(QIODevice::ReadOnly));
        file.seek(before);
        QCOMPARE(file.readAll(), PrintQueue::render(sent[0]) + PrintQueue::render(sent[2]));
        file.close();

        // A reprint reads the stored ticket: the same bytes again.
        QVERIFY(f.biz->Printing().reprint(jobs[0]));
        QVERIFY(f.settlePrinting());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith(PrintQueue::render(sent[0])));
    }

    // A terminal that dies between claiming a ticket and its printer's answer
    // leaves the job being sent: once the claim is old enough the ticket can
    // be sent again, while a fresh claim (another terminal printing it right
    // now) is still respected. Claim times are set on the server's clock.
    void staleClaimCanBeReprinted_data()
    {
        // A claim 20 s inside the limit stays fresh however long the test takes to reach the
        // reprint. A claim 60 s past the limit is plainly stale.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("claimAge"); // seconds; -1 no claim time
        QTest::addColumn<bool>("accepted");
        struct Row
        {
            const char* name;
            int state, claimAge;
            bool accepted;
        };
        const Row rows[] = {
            {"fresh claim", PrintQueue::Sending, 0, false},
            {"claim just inside the limit", PrintQueue::Sending, PrintQueue::StaleClaimSeconds - 20, false},
            {"stale claim", PrintQueue::Sending, PrintQueue::StaleClaimSeconds + 60, true},
            {"claim without a time", PrintQueue::Sending, -1, true},
            {"printed", PrintQueue::Printed, 0, true},
            {"failed", PrintQueue::Failed, 0, true},
        };
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::newRow(qPrintable(e + ": " + r.name)) << e << r.state << r.claimAge << r.accepted;
    }
    void staleClaimCanBeReprinted()
    {
        QFETCH(QString, engine);
        QFETCH(int, state);
        QFETCH(int, claimAge);
        QFETCH(bool, accepted);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("stale")));
        const qint64 job = printedKitchenTicket(f);
        QVERIFY(job > 0);
        // The claim time is a database expression or NULL, so it is put into the text. State and
        // job are bound values.
        const QString claimTime =
            claimAge < 0 ? QStringLiteral("NULL") : SqlDialect::nowMinusSeconds(f.db, claimAge);
        QVERIFY(f.exec(
            QStringLiteral("UPDATE prn_PrintJob SET State = ?, Tries = 1, ClaimTime = %1 WHERE JobID = ?")
                .arg(claimTime),
            {state, job}));
        // Sent again: failed ones and stale claims; never a printed one.
        PrintQueue& queue = f.biz->Printing();
        QString error;
        // Reprint accepts a printed ticket, but the failed list never shows one.
        const bool listed = accepted && state != PrintQueue::Printed;
        QCOMPARE(queue.failedJobs(&error).contains(job), listed);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        QCOMPARE(queue.reprint(job, &error), accepted);
        auto value = [&](const char* column) {
            return f.scalar(
                QStringLiteral("SELECT %1 FROM prn_PrintJob WHERE JobID = ?").arg(QLatin1String(column)),
                {job});
        };
        // A refused reprint leaves State and Tries as they were.
        if (!accepted) {
            QVERIFY(!error.isEmpty());
            QCOMPARE(value("State").toInt(), state);
            QCOMPARE(value("Tries").toInt(), 1);
            return;
        }
        // Claimed afresh: nobody else takes it now, and it prints.
        QCOMPARE(value("State").toInt(), int(PrintQueue::Sending));
        // The new claim raises Tries to 2 and is itself fresh, so a second reprint is refused and
        // the job is not listed while it is being sent.
        QCOMPARE(value("Tries").toInt(), 2);
        QVERIFY(!queue.reprint(job, &error));
        QVERIFY(!queue.failedJobs().contains(job));
        QVERIFY(f.settlePrinting());
        QCOMPARE(value("State").toInt(), int(PrintQueue::Printed));
        QVERIFY(!queue.failedJobs().contains(job));
    }

    // The terminal that took over a stale claim decides the outcome: a late
    // report of the earlier claim does not overwrite it.
    // A terminal that dies after its send committed but before it handed
    // the ticket to its printer leaves it queued: once nobody has claimed it
    // for a few seconds it is listed for reprint and another terminal's
    // worker prints it, once, however many terminals try.
    void unclaimedTicketIsPrintedOnce_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("age"); // seconds since it was queued
        QTest::addColumn<bool>("orphaned");
        for (const QString& e : TestDb::engines()) {
            QTest::newRow(qPrintable(e + ": just queued")) << e << 0 << false;
            QTest::newRow(qPrintable(e + ": inside the limit"))
                << e << PrintQueue::UnclaimedSeconds - 5 << false;
            QTest::newRow(qPrintable(e + ": past the limit"))
                << e << PrintQueue::UnclaimedSeconds + 5 << true;
        }
    }
    void unclaimedTicketIsPrintedOnce()
    {
        QFETCH(QString, engine);
        QFETCH(int, age);
        QFETCH(bool, orphaned);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("orphan")));
        // The line and the ticket are committed together, then dropped from this terminal's queue.
        // CreateTime is set back by age around UnclaimedSeconds, 5 s either way.
        const QString bill = f.open(QStringLiteral("A01"));
        QVERIFY(f.db.transaction());
        QList<cBillItem> items{BusinessFixture::item("M01", "红烧肉", 1, 20, 18)};
        bool ok = false;
        f.biz->BillItemOps().AddItems(bill, items, ok);
        QVERIFY(ok);
        f.biz->BillOps().PrintSubBill(0, bill, 0, 0, false, ok);
        QVERIFY(ok);
        QVERIFY(f.db.commit());
        f.biz->Printing().dropQueued(); // the terminal dies here
        const qint64 job =
            f.scalar(QStringLiteral("SELECT JobID FROM prn_PrintJob WHERE JobKind = 0")).toLongLong();
        QVERIFY(job > 0);
        QVERIFY(f.exec(QStringLiteral("UPDATE prn_PrintJob SET CreateTime = %1 WHERE JobID = ?")
                           .arg(SqlDialect::nowMinusSeconds(f.db, age)),
                       {job}));

        // Two more connections, each with its own root, stand for two other terminals sharing the
        // database.
        QSqlDatabase db1 = TestDb::reopen(f.db, QStringLiteral("t1")),
                     db2 = TestDb::reopen(f.db, QStringLiteral("t2"));
        CBusiness t1, t2;
        t1.Init(db1);
        t2.Init(db2);
        QString error;
        QCOMPARE(t1.Printing().failedJobs(&error).contains(job), orphaned);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The first terminal's next send sweeps; the second finds it taken.
        QCOMPARE(t1.SendPrintJobs(), orphaned ? 1 : 0);
        QCOMPARE(t2.Printing().sendUnclaimed(&error), 0);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Both terminals' workers must be idle, waiting up to 10 s, before the job state and the
        // file are read.
        QVERIFY(QTest::qWaitFor([&] { return t1.Printing().pending() == 0 && t2.Printing().pending() == 0; },
                                10000));
        const int state =
            f.scalar(QStringLiteral("SELECT State FROM prn_PrintJob WHERE JobID = ?"), {job}).toInt();
        QCOMPARE(state, orphaned ? int(PrintQueue::Printed) : int(PrintQueue::Queued));
        QFile file(f.kitchenFile());
        const QString printed =
            file.open(QIODevice::ReadOnly) ? QStringDecoder("GB18030").decode(file.readAll()) : QString();
        // The ticket appears exactly once when orphaned and not at all otherwise. Either way, t2
        // does not list it for reprint.
        QCOMPARE(printed.count(QStringLiteral("红烧肉 1份")), orphaned ? 1 : 0);
        QVERIFY(!t2.Printing().failedJobs().contains(job));
    }

    void lateReportLeavesATakenOverClaim_data() { TestDb::addEngineRows(); }
    // Once reprint has claimed the job, it is claimed again the way another terminal would do it.
    // This terminal's printer report then comes after that new claim and must not change the job,
    // so it stays Sending and, being freshly claimed, is not listed for reprint.
    void lateReportLeavesATakenOverClaim()
    {
        QFETCH(QString, engine);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("late")));
        const qint64 job = printedKitchenTicket(f);
        QVERIFY(job > 0);
        QString error;
        QVERIFY2(f.biz->Printing().reprint(job, &error), qPrintable(error));
        // Another terminal's claim before this one's printer reports.
        QVERIFY(
            f.exec(QStringLiteral("UPDATE prn_PrintJob SET Tries = Tries + 1, ClaimTime = %1 WHERE JobID = ?")
                       .arg(SqlDialect::nowExpression(f.db)),
                   {job}));
        QVERIFY(f.settlePrinting());
        QCOMPARE(f.scalar(QStringLiteral("SELECT State FROM prn_PrintJob WHERE JobID = ?"), {job}).toInt(),
                 int(PrintQueue::Sending));
        QVERIFY(!f.biz->Printing().failedJobs().contains(job));
    }

    // The tickets follow the front-of-house print settings: the guest's
    // tickets name the restaurant with the date and time and print the
    // footer lines whose flag is set; the order summary prints the
    // cooking ways and requests only when asked; the receipt printer's
    // paper and margins shape its tickets.
    void printSettings_data()
    {
        // A name goes in as a prn_Setting row. A number goes through SetSetting.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("setting"); // prn_Setting name, or a setting number
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("ticket"); // pre-checkout, order total
        QTest::addColumn<QString>("printed"); // text that must be there ("" none)
        QTest::addColumn<QString>("absent");  // text that must not be there ("" none)
        struct Row
        {
            const char *name, *setting, *value, *ticket, *printed, *absent;
        };
        // The lower-case "true" row expects the text to be absent, so only the exact value True
        // switches a footer line on.
        const Row rows[] = {
            {"phone printed", "ToPrintPhoneNumber", "True", "pre-checkout", "订座电话 020-1", ""},
            {"phone not printed", "ToPrintPhoneNumber", "False", "pre-checkout", "", "订座电话 020-1"},
            {"welcome printed", "ToPrintWelcome", "True", "pre-checkout", "欢迎光临", ""},
            {"welcome not printed", "ToPrintWelcome", "False", "pre-checkout", "", "欢迎光临"},
            {"advert printed", "ToPrintAboutUs", "True", "pre-checkout", "本店地址", ""},
            {"advert not printed", "ToPrintAboutUs", "true", "pre-checkout", "", "本店地址"},
            {"remarks on the summary", "ToPrintRemark", "True", "order total", "(加辣:鱼头)(不要葱)[微辣]", ""},
            {"no remarks on the summary", "ToPrintRemark", "False", "order total", "", "不要葱"},
            // 58 mm paper with 2 mm and 3 mm margins: 16 dots in, 448 dots
            // wide, 24 dots down, 37 characters a row.
            {"paper width and margins", "1102", "58", "pre-checkout", "paper", ""},
            {"printer's own paper", "1102", "0", "pre-checkout", "", "\x1d" "W"},
        };
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::newRow(qPrintable(e + ": " + r.name))
                    << e << QString::fromLatin1(r.setting) << QString::fromLatin1(r.value) << r.ticket
                    << QString::fromUtf8(r.printed) << QString::fromUtf8(r.absent);
    }
    void printSettings()
    {
        QFETCH(QString, engine);
        QFETCH(QString, setting);
        QFETCH(QString, value);
        QFETCH(QString, ticket);
        QFETCH(QString, printed);
        QFETCH(QString, absent);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("prnset")));
        // This station's paper lives in its MAIN.INI.
        SetAppPath(f.dir.path());
        auto restore = qScopeGuard([] { SetAppPath(QString()); });
        // The restaurant's name, phone, welcome and address are always stored. Each row then
        // switches only its own flag.
        for (const auto& [name, text] : {std::pair{"CompanyName", "川粤小馆"},
                                         {"PhoneNumber", "订座电话 020-12345678"},
                                         {"Welcome", "欢迎光临"},
                                         {"AboutUs", "本店地址：天河路1号"}})
            QVERIFY(f.exec(QStringLiteral("INSERT INTO prn_Setting (SettingName, SettingValue) VALUES (?, ?)"),
                           {QString::fromLatin1(name), QString::fromUtf8(text)}));
        // For the paper row, 1102 carries the 58 and settings 1103 and 1104 carry the 2 mm and 3
        // mm margins of the row's comment.
        bool number = false;
        const int settingNo = setting.toInt(&number);
        if (number) {
            QVERIFY(f.biz->Setting().SetSetting(settingNo, value));
            QVERIFY(f.biz->Setting().SetSetting(1103, QStringLiteral("2")));
            QVERIFY(f.biz->Setting().SetSetting(1104, QStringLiteral("3")));
        } else {
            QVERIFY(f.exec(QStringLiteral("INSERT INTO prn_Setting (SettingName, SettingValue) VALUES (?, ?)"),
                           {setting, value}));
        }
        const QString bill = f.open(QStringLiteral("A01"));
        cBillItem fish = BusinessFixture::item("M03", "清蒸鱼", 1, 60, 50);
        // The cooking way has its part, request and taste set. The summary prints them as
        // "(加辣:鱼头)(不要葱)[微辣]".
        auto line = BusinessFixture::cookway("C2", "加辣", 0, 1);
        line->setMenuPart(QStringLiteral("鱼头"));
        line->setRequest(QStringLiteral("(不要葱)"));
        line->setTaste(QStringLiteral("[微辣]"));
        fish.SubItems().Add(line);
        QCOMPARE(f.send(bill, {fish}).size(), 1);
        QVERIFY(f.settlePrinting());
        // The offset is taken after the send has settled. The pre-checkout ticket is read from
        // there. The order summary was printed during the send, so it is read from the start.
        QFile local(f.localFile());
        const qint64 from = local.exists() ? local.size() : 0;
        if (ticket == QLatin1String("pre-checkout")) {
            bool ok = false;
            f.biz->BillOps().PreCheckOut(bill, CBillOps::PreCheck::Check, ok);
            QVERIFY2(ok, qPrintable(f.biz->BillOps().LastError()));
            QVERIFY(f.settlePrinting());
        }
        QVERIFY(local.open(QIODevice::ReadOnly));
        local.seek(ticket == QLatin1String("pre-checkout") ? from : 0);
        const QByteArray bytes = local.readAll();
        const QString text = QStringDecoder("GB18030").decode(bytes);
        if (ticket == QLatin1String("pre-checkout")) {
            // The guest's ticket names the restaurant, with the date and time.
            QVERIFY2(text.contains(QStringLiteral("川粤小馆")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("时间: ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))),
                     qPrintable(text));
        } else {
            QVERIFY2(text.contains(QStringLiteral("点菜总单")), qPrintable(text));
            QVERIFY(!text.contains(QStringLiteral("川粤小馆")));
        }
        if (printed == QLatin1String("paper")) {
            // The margin, width and feed sequences must appear, and the rule must be exactly 37
            // dashes, one row of the 448-dot width. Finding no 38 dashes shows the rule was cut to
            // that width.
            for (const QByteArray& code : {QByteArray("\x1d" "L\x10\x00", 4), QByteArray("\x1d" "W\xc0\x01", 4),
                                           QByteArray("\x1b" "J\x18", 3), QByteArray(37, '-') + '\n'})
                QVERIFY2(bytes.contains(code), code.toHex().constData());
            QVERIFY(!bytes.contains(QByteArray(38, '-')));
        } else if (!printed.isEmpty()) {
            QVERIFY2(bytes.contains(QByteArray(QStringEncoder("GB18030").encode(printed))),
                     qPrintable(printed + QStringLiteral(" missing from:\n") + text));
        }
        if (!absent.isEmpty())
            QVERIFY2(!bytes.contains(QByteArray(QStringEncoder("GB18030").encode(absent))), qPrintable(text));
    }

    void renderIsEscPosInGb18030()
    {
        // A Large line must bring its style bytes into the output. The output must begin with the
        // printer reset and end with the paper cut.
        const QByteArray bytes =
            PrintQueue::render({PrintLine{QStringLiteral("分单"), PrintLine::Large},
                                PrintLine{QStringLiteral("红烧肉 2份"), PrintLine::Normal}});
        QVERIFY(bytes.startsWith("\x1b\x40"));
        QVERIFY(bytes.contains(QByteArray("\x1d\x21\x11", 3)));
        QVERIFY(bytes.contains(QByteArray(QStringEncoder("GB18030").encode(QStringLiteral("红烧肉 2份")))));
        QVERIFY(bytes.endsWith(QByteArray("\x1d\x56\x42\x00", 4)));
    }

    void deliverRefusesBadAddresses_data()
    {
        QTest::addColumn<int>("driver");
        QTest::addColumn<QString>("address");
        // Each row must fail before anything is sent. The port is above 65535, the queue name
        // starts with a dash as an option would, and driver 9 is not a known kind.
        QTest::newRow("file without path") << int(PrintQueue::FilePrinter) << "";
        QTest::newRow("missing device") << int(PrintQueue::DevicePrinter) << "/nonexistent/qov/lp0";
        // Its folder is there, the device is not (unplugged).
        QTest::newRow("unplugged device") << int(PrintQueue::DevicePrinter) << "{dir}/lp0";
        QTest::newRow("bad port") << int(PrintQueue::TcpPrinter) << "127.0.0.1:99999";
        QTest::newRow("queue looking like an option") << int(PrintQueue::CupsPrinter) << "-h evil";
        QTest::newRow("unknown driver") << 9 << "x";
    }
    void deliverRefusesBadAddresses()
    {
        QFETCH(int, driver);
        QFETCH(QString, address);
        QTemporaryDir dir;
        // {dir} becomes a real, empty folder, so the device's folder exists but lp0 does not.
        address.replace(QLatin1String("{dir}"), dir.path());
        QString error;
        // deliver is static and needs no database. It takes the driver, address, bytes and a
        // number, and returns false with a reason for each row.
        QVERIFY(!PrintQueue::deliver(driver, address, "x", 200, &error));
        QVERIFY(!error.isEmpty());
        // Nothing is made where the device was.
        if (driver == PrintQueue::DevicePrinter) QVERIFY(!QFileInfo::exists(address));
    }
};

// The test runs without a GUI application, but the event loop still runs, which the QTRY waits and
// the loopback server's signals need.
QTEST_GUILESS_MAIN(tst_BillOps)
#include "tst_BillOps.moc"
