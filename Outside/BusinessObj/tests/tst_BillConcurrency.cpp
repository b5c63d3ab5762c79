// moc need not read the library headers (it stumbles on <compare>).
#ifndef Q_MOC_RUN
#include "BusinessData.h"
#include "BusinessFixture.h"
#endif
#include <QTest>
#include <QThread>

#include <atomic>

// Two terminals add lines to one open bill at the same time: every line is
// stored once, with its own ID, and the bill's sums count all of them.
class tst_BillConcurrency : public QObject
{
    Q_OBJECT

    // One terminal: its own connection and its own business root.
    static QStringList terminal(const QSqlDatabase& mainConnection, const QString& name,
                                const QString& userID, const QString& billID, const QString& menuID,
                                int lines, QString* error)
    {
        // Runs on its own connection through BusinessFixture::asTerminal and returns the IDs of
        // the lines it added, in order. The first refused add stores the ops' error and ends the
        // loop, so a short list always comes with a non-empty error.
        QStringList ids;
        BusinessFixture::asTerminal(
            mainConnection, name, userID,
            [&](CBusiness& biz) {
                for (int i = 0; i < lines; ++i) {
                    // Every line has amount 1, and its price and member price both run from 10 for
                    // i = 0 up to 34 for i = 24. That makes each line's worth distinct, and the
                    // bill's consume sum can then be worked out exactly afterwards.
                    cBillItem item = BusinessFixture::item(menuID, userID, 1, 10 + i, 10 + i);
                    bool ok = false;
                    // The same item object is passed in and read afterwards. The ID collected
                    // below is read from it once AddItem has run, so it is the ID that this add
                    // gave the line.
                    biz.BillItemOps().AddItem(billID, item, ok);
                    if (!ok) {
                        *error = biz.BillItemOps().LastError();
                        break;
                    }
                    ids << item.BillItemID();
                }
            },
            error);
        return ids;
    }

private Q_SLOTS:
    // The data comes from TestDb::addEngineRows, which supplies the engine column fetched below.
    // The same concurrent add is therefore repeated for each engine that the rows name.
    void twoTerminalsAddToOneBill_data() { TestDb::addEngineRows(); }
    void twoTerminalsAddToOneBill()
    {
        QFETCH(QString, engine);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("conc")));
        const QString bill = f.open(QStringLiteral("A01"));
        QVERIFY(!bill.isEmpty());
        const int perTerminal = 25;
        QStringList a, b;
        QString errorA, errorB;
        const QString main = f.db.connectionName();
        // Each thread captures the locals by reference and writes only its own list and its own
        // error. The two connection names differ by suffix, because Qt keys a database connection
        // by its name for the whole process.
        QThread* ta = QThread::create(
            [&] { a = terminal(f.db, main + "_a", "T1", bill, "M01", perTerminal, &errorA); });
        QThread* tb = QThread::create(
            [&] { b = terminal(f.db, main + "_b", "T2", bill, "M03", perTerminal, &errorB); });
        ta->start();
        tb->start();
        // Each thread gets up to 120000 ms, two minutes, to finish. The locals captured by
        // reference are read only after both waits have returned.
        QVERIFY(ta->wait(120000));
        QVERIFY(tb->wait(120000));
        delete ta;
        delete tb;
        // The main business root is set up again on the main connection once both terminals have
        // finished. Only then does the check read back what they stored.
        f.biz->Init(f.db);
        QVERIFY2(errorA.isEmpty(), qPrintable(errorA));
        QVERIFY2(errorB.isEmpty(), qPrintable(errorB));
        QCOMPARE(a.size(), perTerminal);
        QCOMPARE(b.size(), perTerminal);
        // Both ID lists are merged into one set. A size of 50 means no ID repeats, either within
        // one terminal or across the two.
        QSet<QString> all(a.begin(), a.end());
        all.unite(QSet<QString>(b.begin(), b.end()));
        QCOMPARE(all.size(), 2 * perTerminal);
        QCOMPARE(f.count(QStringLiteral("bi_TempBillItem"), QStringLiteral("BillID = ?"), {bill}),
                 2 * perTerminal);
        // Each terminal added 10 + 11 + ... + 34.
        Currency expected;
        // One terminal's lines sum to 10 + 11 + ... + 34 = 550. Adding 2 × (10 + i) covers both
        // terminals, so the stored consume sum must be exactly 1100.
        for (int i = 0; i < perTerminal; ++i)
            expected += Currency(2 * (10 + i));
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfConsume FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 expected);
        // The due is compared with the fixture's own recount of the lines rather than a fixed
        // figure. Whatever service the area adds is then counted the same way on both sides.
        QCOMPARE(f.money(QStringLiteral("SELECT SumToPay FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 f.recount(bill, false).sumToPay);
        // ItemSeq must equal the number of lines added, 50. This shows each add advanced the
        // bill's counter once, and no add overwrote another's step.
        QCOMPARE(f.scalar(QStringLiteral("SELECT ItemSeq FROM bi_TempBill WHERE BillID = ?"), {bill}).toInt(),
                 2 * perTerminal);
    }

    // A terminal adding to the bill it added to last does not read the bill
    // back: whatever changed the bill in between (another terminal, or a
    // rollback of its own transaction) must still be counted, and a bill
    // put into pre-checkout meanwhile refuses the add.
    void addAfterAChange_data()
    {
        // Each engine is paired with nine kinds of change. The "nothing" and "own rollback" rows
        // make no change at the other terminal, so its ok stays true.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("change");
        for (const QString& e : TestDb::engines())
            for (const char* c : {"nothing", "other adds", "other cancels", "other re-prices", "member",
                                  "service rate", "discount", "own rollback", "pre-checkout"})
                QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(c)))
                    << e << QString::fromLatin1(c);
    }
    // Two lines go onto the bill first and one kind of change follows. Then this terminal adds
    // again, and the stored sums must match a full recount.
    void addAfterAChange()
    {
        QFETCH(QString, engine);
        QFETCH(QString, change);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("addchg")));
        const QString bill = f.open(QStringLiteral("A01"));
        QVERIFY(!bill.isEmpty());
        CBillItemOps& items = f.biz->BillItemOps();
        // Each line has amount 2, the menu ID doubling as its name, and a cooking way C1 as a
        // sub-item. The lambda returns an empty string when the add is refused, so callers test
        // for emptiness.
        auto add = [&](const QString& menuID, Currency price, Currency memberPrice) {
            cBillItem it = BusinessFixture::item(menuID, menuID, 2, price, memberPrice);
            it.SubItems().Add(BusinessFixture::cookway("C1", "辣", 3, 1));
            bool ok = false;
            items.AddItem(bill, it, ok);
            return ok ? it.BillItemID() : QString();
        };
        // The first line's ID is kept, because the cancel and re-price rows act on that line from
        // the other connection.
        const QString first = add("M01", 30, 25);
        QVERIFY(!first.isEmpty());
        QVERIFY(!add("M03", 40, 40).isEmpty());

        // A second connection with its own CBusiness and user 9001 stands for another terminal. It
        // makes at most one change to the same bill.
        QSqlDatabase other = TestDb::reopen(f.db, QStringLiteral("other"));
        {
            CBusiness b;
            b.Init(other);
            b.setUserID(QStringLiteral("9001"));
            bool ok = true;
            if (change == "other adds") {
                cBillItem it = BusinessFixture::item("M02", "米饭", 3, 2, 2);
                b.BillItemOps().AddItem(bill, it, ok);
            } else if (change == "other cancels") {
                b.BillItemOps().CancelItem(first, 1, 0, QStringLiteral("客人不要"), QString(), ok);
            } else if (change == "other re-prices") {
                b.BillItemOps().ChangePrice(first, 50, 45, QString(), ok);
            } else if (change == "member") {
                b.BillOps().SetMember(bill, QStringLiteral("V1"), ok);
            } else if (change == "service rate") {
                b.BillOps().ChangeServiceRate(bill, Currency::fromRaw(500), ok);
            } else if (change == "discount") {
                b.BillOps().DoDiscount(bill, QStringLiteral("D9"), Currency::fromRaw(9000), ok);
            } else if (change == "pre-checkout") {
                b.BillOps().PreCheckOut(bill, CBillOps::PreCheck::Check, ok);
            }
            // Both ops objects' errors are joined, because the change went through either the bill
            // ops or the item ops.
            QVERIFY2(ok, qPrintable(b.BillOps().LastError() + b.BillItemOps().LastError()));
            // The other terminal's queued print jobs are discarded, so only this terminal's jobs
            // remain queued.
            b.Printing().dropQueued();
        }
        // The extra line is added inside an outer transaction that is then rolled back. The line,
        // and whatever the add changed on the bill, no longer exists when the next add runs.
        if (change == "own rollback") {
            QVERIFY(f.db.transaction());
            QVERIFY(!add("M01", 99, 99).isEmpty());
            QVERIFY(f.db.rollback());
            f.biz->Printing().dropQueued();
        }

        // This third add is the one under check. In the pre-checkout row it must be refused, with
        // an error text containing "pre-checkout", and nothing further is checked.
        const QString last = add("M01", 30, 25);
        if (change == "pre-checkout") {
            QVERIFY(last.isEmpty());
            QVERIFY(items.LastError().contains(QStringLiteral("pre-checkout")));
            return;
        }
        QVERIFY2(!last.isEmpty(), qPrintable(items.LastError()));
        // Every stored line must have its own ID. So the row count must equal the count of
        // distinct BillItemIDs.
        const int lines = f.count(QStringLiteral("bi_TempBillItem"), QStringLiteral("BillID = ?"), {bill});
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(DISTINCT BillItemID) FROM bi_TempBillItem WHERE "
                                         "BillID = ?"),
                          {bill})
                     .toInt(),
                 lines);
        // The bill's ItemSeq may run ahead of the number of stored lines but never behind it.
        QVERIFY(
            f.scalar(QStringLiteral("SELECT ItemSeq FROM bi_TempBill WHERE BillID = ?"), {bill}).toInt() >=
            lines);
        // The fixture recounts the bill from its stored lines. Each of the six sum columns on
        // bi_TempBill must then equal the matching recounted total.
        const BillSums::Totals want = f.recount(bill, false);
        const auto stored = [&](const char* column) {
            return f.money(
                QStringLiteral("SELECT %1 FROM bi_TempBill WHERE BillID = ?").arg(QLatin1String(column)),
                {bill});
        };
        QCOMPARE(stored("SumOfConsume"), want.sumOfConsume);
        QCOMPARE(stored("SumOfSent"), want.sumOfSent);
        QCOMPARE(stored("SumOfCancel"), want.sumOfCancel);
        QCOMPARE(stored("SumOfService"), want.sumOfService);
        QCOMPARE(stored("SumForDiscount"), want.sumForDiscount);
        QCOMPARE(stored("SumToPay"), want.sumToPay);
    }

    // Two terminals open the same place at once: exactly one gets the bill.
    // SQLite: a write unit takes the write lock when it begins. Begun
    // deferred, its first look-up takes a read snapshot; a terminal that
    // writes meanwhile then makes the unit's own first write fail at once
    // with "database is locked", whatever the busy time-out. (PostgreSQL
    // locks rows and has no such upgrade.)
    void writeUnitTakesTheWriteLockAtOnce()
    {
        BusinessFixture f;
        // This case runs on SQLite only, because the upgrade from a read snapshot to a write that
        // it checks exists only there.
        QVERIFY(f.setUp(QStringLiteral("sqlite"), QStringLiteral("immediate")));
        // The clone is a second connection to the same database. With a busy time-out of 0, a
        // locked database fails its statement at once instead of waiting.
        QSqlDatabase other =
            QSqlDatabase::cloneDatabase(f.db, f.db.connectionName() + QStringLiteral("_other"));
        // No waiting: the other terminal is answered at once.
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(other.open());
        {
            // A write unit on the main connection is begun before anything is read. The checks
            // below expect it to already hold the write lock.
            BusinessData::Tx tx(f.db);
            QVERIFY(tx.ok());
            QSqlQuery read(f.db);
            QVERIFY(read.exec(QStringLiteral("SELECT COUNT(*) FROM sys_User")) && read.next());
            read.finish();
            QSqlQuery meanwhile(other);
            // The other connection's write must fail while the unit is open. This shows the lock
            // was taken when the unit began, not at its first write.
            QVERIFY(!meanwhile.exec(QStringLiteral("UPDATE tb_Table SET TableState = 0")));
            QSqlQuery write(f.db);
            // The unit's own write, made after its read, must succeed. It would fail at once with
            // "database is locked" if the unit held only a read snapshot and the other write had
            // got in.
            QVERIFY2(write.exec(QStringLiteral("UPDATE tb_Table SET TableState = 1")),
                     qPrintable(write.lastError().text()));
            QVERIFY2(tx.commit(), qPrintable(tx.error()));
        }
        // After the commit, every row of tb_Table must carry state 1. The unit's update is
        // complete and the other connection's update left nothing.
        QCOMPARE(f.count(QStringLiteral("tb_Table"), QStringLiteral("TableState = 1")),
                 f.count(QStringLiteral("tb_Table")));
        // Once the unit has committed, the lock is released, so the other connection's write now
        // succeeds.
        QSqlQuery after(other);
        QVERIFY2(after.exec(QStringLiteral("UPDATE tb_Table SET TableState = 0")),
                 qPrintable(after.lastError().text()));
    }

    void twoTerminalsOpenOnePlace_data() { TestDb::addEngineRows(); }
    void twoTerminalsOpenOnePlace()
    {
        QFETCH(QString, engine);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("place")));
        const QString main = f.db.connectionName();
        // The counter is atomic because both threads increment it.
        std::atomic<int> opened{0};
        // The clone lives in an inner scope, so the QSqlDatabase handle is gone before
        // removeDatabase runs. Qt expects no handle to refer to a connection when it is removed.
        auto open = [&](const QString& name) {
            {
                QSqlDatabase db = QSqlDatabase::cloneDatabase(f.db, name);
                // On SQLite, a 20000 ms busy time-out lets a terminal that finds the database
                // locked wait for the other one instead of failing at once.
                if (db.driverName() == QLatin1String("QSQLITE"))
                    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=20000"));
                if (db.open()) {
                    CBusiness biz;
                    biz.Init(db);
                    // Both terminals try to open the same five sub-tables of A01, numbered 1 to 5.
                    // Every successful open adds one to the shared counter.
                    for (int table = 1; table <= 5; ++table) {
                        QString billID;
                        bool ok = false;
                        biz.TableOps().OpenTable(QStringLiteral("A01"), table, 2, billID, QString(), ok);
                        if (ok) ++opened;
                    }
                    db.close();
                }
            }
            QSqlDatabase::removeDatabase(name);
        };
        QThread* ta = QThread::create([&] { open(main + "_a"); });
        QThread* tb = QThread::create([&] { open(main + "_b"); });
        ta->start();
        tb->start();
        QVERIFY(ta->wait(120000));
        QVERIFY(tb->wait(120000));
        delete ta;
        delete tb;
        f.biz->Init(f.db);
        // Exactly five opens succeed out of the ten tries, and five bills with distinct IDs exist.
        // So each sub-table went to one terminal only.
        QCOMPARE(opened.load(), 5);
        QCOMPARE(f.count(QStringLiteral("bi_TempBill")), 5);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(DISTINCT BillID) FROM bi_TempBill")).toInt(), 5);
        // A01's TableState must end at 5, the number of bills opened on it.
        QCOMPARE(f.scalar(QStringLiteral("SELECT TableState FROM tb_Table WHERE TableID = 'A01'")).toInt(),
                 5);
    }
};

// QTEST_GUILESS_MAIN supplies a main that runs every private slot of the class under a
// QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(tst_BillConcurrency)
#include "tst_BillConcurrency.moc"
