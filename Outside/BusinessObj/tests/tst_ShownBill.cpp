// moc need not read the library headers (it stumbles on <compare>).
#ifndef Q_MOC_RUN
#include "BusinessFixture.h"
#endif
#include <QTest>
#include <QThread>

// The moves a screen makes (change table, move a dish, merge) carry what the
// screen showed: the bill and its place, the line's bill. Between the screen's read and the
// write another terminal changes things, in the order the test gives; the
// library checks again under the bills' locks and refuses, moving nothing,
// when what the screen showed no longer holds or another user holds a
// bill's lock.
class tst_ShownBill : public QObject
{
    Q_OBJECT

    // What the screen showed: bill X on A01 with two lines, the target bill
    // Y on A02, and B01 free.
    struct Floor
    {
        // line is the line each move acts on, and otherLine is the second line of x. Moving
        // otherLine meanwhile must not make the screen's view of line wrong.
        QString x, y, line, otherLine;
    };
    // Returns true only when x got both lines, y got its one line and both bills were opened.
    static bool lay(BusinessFixture& f, Floor& fl)
    {
        fl.x = f.open(QStringLiteral("A01"));
        fl.y = f.open(QStringLiteral("A02"));
        const QStringList lines = f.send(fl.x, {BusinessFixture::item("M01", "红烧肉", 2, 20, 18),
                                                BusinessFixture::item("M03", "清蒸鱼", 1, 88, 80)});
        if (lines.size() != 2 || f.send(fl.y, {BusinessFixture::item("M02", "米饭", 3, 2, 2)}).size() != 1)
            return false;
        fl.line = lines[0];
        fl.otherLine = lines[1];
        return !fl.x.isEmpty() && !fl.y.isEmpty();
    }
    // Writes the lock row straight into the lock table with a fixed user name, which LastLock is
    // later compared against. A failing QVERIFY here returns only from this helper, and the test
    // goes on.
    static void lockBy(BusinessFixture& f, const QString& bill, const QString& user)
    {
        QVERIFY(f.exec(QStringLiteral("INSERT INTO tb_LockTable (BillID, UserID, UserName) VALUES (?, ?, '李四')"),
                       {bill, user}));
    }

private Q_SLOTS:
    // Every engine runs every row. The expected ErrorKind is stored as an int and compared as an
    // int.
    void movesActOnTheShownBill_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("kind"); // COpsBase::ErrorKind; None: done
        using K = COpsBase::ErrorKind;
        struct Row
        {
            const char *move, *meanwhile;
            K kind;
        };
        // A lock row of user 1001 ("own lock") is expected not to block the move, while one of
        // 3001 gives Locked. A change to the other line is expected to leave the move valid.
        const Row rows[] = {
            {"change table", "nothing", K::None},
            {"change table", "own lock", K::None},
            {"change table", "settled, a new party on the place", K::BillChanged},
            {"change table", "moved to another sub-table", K::BillChanged},
            {"change table", "pre-checkout", K::BillChanged},
            {"change table", "locked by another user", K::Locked},
            {"dish", "nothing", K::None},
            {"dish", "own lock", K::None},
            {"dish", "line moved to another bill", K::BillChanged},
            {"dish", "other line moved", K::None},
            {"dish", "moved to another sub-table", K::BillChanged},
            {"dish", "settled, a new party on the place", K::BillChanged},
            {"dish", "pre-checkout", K::BillChanged},
            {"dish", "locked by another user", K::Locked},
            {"dish", "target locked by another user", K::Locked},
            {"dish", "target settled, a new party there", K::BillChanged},
            {"merge", "nothing", K::None},
            {"merge", "own lock", K::None},
            {"merge", "settled, a new party on the place", K::BillChanged},
            {"merge", "moved to another sub-table", K::BillChanged},
            {"merge", "pre-checkout", K::BillChanged},
            {"merge", "locked by another user", K::Locked},
            {"merge", "target locked by another user", K::Locked},
            {"merge", "target settled, a new party there", K::BillChanged},
        };
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::newRow(qPrintable(e + ": " + r.move + ", " + r.meanwhile))
                    << e << QString::fromLatin1(r.move) << QString::fromLatin1(r.meanwhile) << int(r.kind);
    }
    void movesActOnTheShownBill()
    {
        QFETCH(QString, engine);
        QFETCH(QString, move);
        QFETCH(QString, meanwhile);
        QFETCH(int, kind);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("shown")));
        Floor fl;
        QVERIFY(lay(f, fl));
        // z is a third bill that the "line moved to another bill" cases move lines into, so the
        // screen's line is no longer on x.
        const QString z = f.open(QStringLiteral("B01"), 1);

        // Another terminal, on its own connection, between the read and the write.
        QString newParty;
        {
            // The block ends before the snapshot, so the other terminal's CBusiness and connection
            // are gone before the move under test starts.
            QSqlDatabase other = TestDb::reopen(f.db, QStringLiteral("other"));
            CBusiness b;
            b.Init(other);
            b.setUserID(QStringLiteral("9001"));
            bool ok = true;
            QString out;
            // Lock rows are written through the fixture's own connection; only the bill and table
            // changes go through the other terminal.
            if (meanwhile == "own lock") {
                lockBy(f, fl.x, QStringLiteral("1001"));
            } else if (meanwhile == "settled, a new party on the place") {
                // Settling x and opening a new party on A01 leaves the place holding a different
                // bill from the one the screen showed.
                b.BillOps().NullCheckOut(fl.x, 0, ok);
                if (ok) b.TableOps().OpenTable(QStringLiteral("A01"), 0, 4, newParty, QString(), ok);
            } else if (meanwhile == "target settled, a new party there") {
                b.BillOps().NullCheckOut(fl.y, 0, ok);
                if (ok) b.TableOps().OpenTable(QStringLiteral("A02"), 0, 4, newParty, QString(), ok);
            } else if (meanwhile == "moved to another sub-table") {
                // The same bill is moved within A01, from sub-table 0 to 2, so the place the
                // screen showed no longer matches.
                b.TableOps().ChangeTable(QStringLiteral("A01"), QStringLiteral("A01"), 0, 2, out, ok, fl.x);
            } else if (meanwhile == "pre-checkout") {
                b.BillOps().PreCheckOut(fl.x, CBillOps::PreCheck::Check, ok);
            } else if (meanwhile == "line moved to another bill") {
                b.BillItemOps().TransferItem(fl.line, z, Currency(), ok, fl.x, QStringLiteral("A01"), 0);
            } else if (meanwhile == "other line moved") {
                b.BillItemOps().TransferItem(fl.otherLine, z, Currency(), ok, fl.x, QStringLiteral("A01"), 0);
            } else if (meanwhile == "locked by another user") {
                lockBy(f, fl.x, QStringLiteral("3001"));
            } else if (meanwhile == "target locked by another user") {
                lockBy(f, fl.y, QStringLiteral("3001"));
            }
            // ok starts true, so branches that make no call pass. All three LastErrors are joined
            // because any ops object may be the one that failed.
            QVERIFY2(ok, qPrintable(b.BillOps().LastError() + b.TableOps().LastError() + b.BillItemOps().LastError()));
            // Print jobs queued by the other terminal are dropped so they cannot show up in the
            // snapshot or the later counts.
            b.Printing().dropQueued();
        }

        // A refused move must leave both the snapshot and the line's bill exactly as they were
        // here.
        const QStringList before = f.snapshot();
        const QString lineBill =
            f.scalar(QStringLiteral("SELECT BillID FROM bi_TempBillItem WHERE BillItemID = ?"), {fl.line}).toString();
        bool ok = false;
        QString out;
        // ops is the object whose LastErrorKind and LastLock report on the move; change table and
        // merge both use TableOps.
        COpsBase* ops = nullptr;
        if (move == "change table") {
            ops = &f.biz->TableOps();
            // fl.x is the bill the screen showed on A01, and the library must check it again under
            // the lock.
            f.biz->TableOps().ChangeTable(QStringLiteral("A01"), QStringLiteral("B01"), 0, 0, out, ok, fl.x);
        } else if (move == "dish") {
            ops = &f.biz->BillItemOps();
            f.biz->BillItemOps().TransferItem(fl.line, fl.y, Currency(), ok, fl.x, QStringLiteral("A01"), 0);
        } else {
            ops = &f.biz->TableOps();
            // Merge carries both bills the screen showed: x as the source and y as the target.
            f.biz->TableOps().MergeTable(QStringLiteral("A01"), QStringLiteral("A02"), 0, 0, out, QString(), ok, fl.x,
                                         fl.y);
        }
        QCOMPARE(int(ops->LastErrorKind()), kind);
        if (kind != int(COpsBase::ErrorKind::None)) {
            QVERIFY(!ok);
            QVERIFY(!ops->LastError().isEmpty());
            QCOMPARE(f.snapshot(), before); // nothing moved
            QCOMPARE(f.scalar(QStringLiteral("SELECT BillID FROM bi_TempBillItem WHERE BillItemID = ?"), {fl.line})
                         .toString(),
                     lineBill);
            // When a new party was opened meanwhile, its bill must still sit on sub-table 0 after
            // the refusal.
            if (!newParty.isEmpty())
                QCOMPARE(f.count(QStringLiteral("bi_TempBill"), QStringLiteral("BillID = ? AND SubTableNo = 0"),
                                 {newParty}),
                         1);
            if (kind == int(COpsBase::ErrorKind::Locked)) {
                // LastLock names the lock holder. Rows starting with "target" were locked on y,
                // the others on x.
                QCOMPARE(ops->LastLock().UserID, QString("3001"));
                QCOMPARE(ops->LastLock().UserName, QString("李四"));
                QCOMPARE(ops->LastLock().BillID, meanwhile.startsWith("target") ? fl.y : fl.x);
            }
            return;
        }
        QVERIFY2(ok, qPrintable(ops->LastError()));
        if (move == "change table") {
            QCOMPARE(out, fl.x);
            QCOMPARE(f.billOn(QStringLiteral("B01")), fl.x);
        } else if (move == "dish") {
            QCOMPARE(f.scalar(QStringLiteral("SELECT BillID FROM bi_TempBillItem WHERE BillItemID = ?"), {fl.line})
                         .toString(),
                     fl.y);
            // y's stored due must equal a fresh recount, so the sums moved with the line.
            QCOMPARE(f.money(QStringLiteral("SELECT SumToPay FROM bi_TempBill WHERE BillID = ?"), {fl.y}),
                     f.recount(fl.y, false).sumToPay);
        } else {
            QCOMPARE(out, fl.y);
            // A merge removes x and its lock row.
            QCOMPARE(f.count(QStringLiteral("bi_TempBill"), QStringLiteral("BillID = ?"), {fl.x}), 0);
            QCOMPARE(f.count(QStringLiteral("tb_LockTable"), QStringLiteral("BillID = ?"), {fl.x}), 0);
        }
    }

    // Two terminals show the same line on bill X and move it to two other
    // tables: exactly one is done, the other is refused, the line is on one
    // bill and both bills' sums count it once. First one after the other
    // (the second's write begins after the first committed), then, on
    // PostgreSQL, with the second waiting on the first's uncommitted move.
    void oneLineToTwoTables_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("overlapping");
        for (const QString& e : TestDb::engines()) {
            QTest::newRow(qPrintable(e + ": one after the other")) << e << false;
            // Overlap needs the second write to block on the first's uncommitted rows, so it is
            // run only on PostgreSQL.
            if (e == QLatin1String("postgres")) QTest::newRow(qPrintable(e + ": overlapping")) << e << true;
        }
    }
    void oneLineToTwoTables()
    {
        QFETCH(QString, engine);
        QFETCH(bool, overlapping);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("twice")));
        Floor fl;
        QVERIFY(lay(f, fl));
        const QString z = f.open(QStringLiteral("B01"));
        QVERIFY(!z.isEmpty());

        bool firstOk = false, secondOk = false;
        // secondKind starts at None, so if the second move never ran, the BillChanged check fails.
        COpsBase::ErrorKind secondKind = COpsBase::ErrorKind::None;
        // Both terminals showed the line on x at A01. The second sends it to z, the first to y.
        auto second = [&](CBusiness& b) {
            b.BillItemOps().TransferItem(fl.line, z, Currency(), secondOk, fl.x, QStringLiteral("A01"), 0);
            secondKind = b.BillItemOps().LastErrorKind();
            b.Printing().dropQueued();
        };
        // Without overlap the first move commits on its own before the second terminal even
        // connects.
        if (!overlapping) {
            f.biz->BillItemOps().TransferItem(fl.line, fl.y, Currency(), firstOk, fl.x, QStringLiteral("A01"),
                                              0);
            QSqlDatabase other = TestDb::reopen(f.db, QStringLiteral("other"));
            CBusiness b;
            b.Init(other);
            b.setUserID(QStringLiteral("9001"));
            second(b);
        } else {
            // The first move stays uncommitted in the first terminal's own
            // transaction until the second has reached the bill's lock.
            QVERIFY(f.db.transaction());
            f.biz->BillItemOps().TransferItem(fl.line, fl.y, Currency(), firstOk, fl.x, QStringLiteral("A01"),
                                              0);
            QString error;
            const QString name = f.db.connectionName() + QStringLiteral("_second");
            QThread* t = QThread::create([&] {
                BusinessFixture::asTerminal(f.db, name, QStringLiteral("9001"), second, &error);
            });
            t->start();
            // Watched from a third connection: a transaction sees the
            // server's activity as it was when it first looked.
            QSqlDatabase watch = TestDb::reopen(f.db, QStringLiteral("watch"));
            // Polls for up to 60 s until some session of this database waits on a lock, which
            // shows the second move is blocked behind the first.
            const bool waiting = QTest::qWaitFor(
                [&] {
                    QSqlQuery q(watch);
                    return q.exec(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                 "current_database() AND wait_event_type = 'Lock'")) &&
                           q.next() && q.value(0).toInt() > 0;
                },
                60000);
            // The commit releases the second terminal, which must then find the line gone from x
            // and refuse with BillChanged.
            QVERIFY(f.db.commit());
            f.biz->SendPrintJobs();
            QVERIFY(t->wait(60000));
            delete t;
            // waiting is checked only after the thread is joined, so a timeout here cannot return
            // while the thread still runs.
            QVERIFY(waiting);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        QVERIFY(firstOk);
        QVERIFY(!secondOk);
        QCOMPARE(secondKind, COpsBase::ErrorKind::BillChanged);
        QCOMPARE(f.scalar(QStringLiteral("SELECT BillID FROM bi_TempBillItem WHERE BillItemID = ?"), {fl.line}).toString(),
                 fl.y);
        QCOMPARE(f.count(QStringLiteral("bi_TempBillItem"), QStringLiteral("BillID = ?"), {z}), 0);
        // Each of the three bills' stored due must match a recount, so the line is counted once in
        // all.
        for (const QString& bill : {fl.x, fl.y, z})
            QCOMPARE(f.money(QStringLiteral("SELECT SumToPay FROM bi_TempBill WHERE BillID = ?"), {bill}),
                     f.recount(bill, false).sumToPay);
    }
};

// QThread and qWaitFor need an event loop, which QCoreApplication gives without a GUI.
QTEST_GUILESS_MAIN(tst_ShownBill)
#include "tst_ShownBill.moc"
