// moc need not read the library headers (it stumbles on <compare>).
#ifndef Q_MOC_RUN
#include "BusinessFixture.h"
#endif
#include <QTest>

#include <QStringDecoder>

// The whole road of a bill on both engines: open, send with kitchen tickets,
// hurry, cancel, give free, transfer, merge, member, discount, pre-checkout
// and a checkout with several payment lines and change.
class tst_BillRoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Adds one data row per engine, so the whole road below runs once for each engine and reads it
    // back through QFETCH.
    void wholeRoad_data() { TestDb::addEngineRows(); }
    void wholeRoad()
    {
        QFETCH(QString, engine);
        BusinessFixture f;
        // Every test builds its own fixture and checks setUp first, because each later query
        // assumes that fixture's database and printing output exist.
        QVERIFY(f.setUp(engine, QStringLiteral("road")));

        // The table must show TableState 1 right after opening; after checkout it must show 0
        // again.
        const QString bill = f.open(QStringLiteral("A01"), 0, 4);
        QVERIFY(!bill.isEmpty());
        // Only the form of the bill ID is checked here: it must not be empty and must be at least
        // 12 characters long.
        QVERIFY(bill.size() >= 12);
        QCOMPARE(f.scalar(QStringLiteral("SELECT TableState FROM tb_Table WHERE TableID = 'A01'")).toInt(),
                 1);
        QCOMPARE(f.scalar(QStringLiteral("SELECT CreateUserID FROM bi_TempBill WHERE BillID = ?"), {bill})
                     .toString(),
                 QStringLiteral("1001"));

        // With these item arguments, pork counts 2 × 38 = 76, fish counts 88 and rice counts 4 × 2
        // = 8, which totals 172 before cookways.
        cBillItem pork = BusinessFixture::item("M01", "红烧肉", 2, 38, 35);
        pork.SubItems().Add(BusinessFixture::cookway("C1", "加辣", 2, 1));
        // The two cookways on the pork add 2 × 1 + 3 × 2 = 8, which is the CookwayPrice checked
        // below. That gives a SumOfConsume of 172 + 8 = 180.
        pork.SubItems().Add(BusinessFixture::cookway("C2", "加蛋", 3, 2));
        cBillItem fish = BusinessFixture::item("M03", "清蒸鱼", 1, 88, 80);
        cBillItem rice = BusinessFixture::item("M02", "米饭", 4, 2, 2);
        const QStringList ids = f.send(bill, {pork, fish, rice});
        QCOMPARE(ids.size(), 3);
        // Putting the IDs into a set shows that send returned three different line IDs, not one ID
        // repeated.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 3);
        QCOMPARE(f.money(QStringLiteral("SELECT CookwayPrice FROM bi_TempBillItem WHERE BillItemID = ?"),
                         {ids[0]}),
                 Currency(8));
        QCOMPARE(f.count(QStringLiteral("bi_TempSubItem"), QStringLiteral("BillItemID = ?"), {ids[0]}), 2);
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfConsume FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 Currency(180));
        // SumToPay is asserted at 198, which is 18 above the consume sum of 180.
        QCOMPARE(f.money(QStringLiteral("SELECT SumToPay FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 Currency(198));
        // Every line is split; the rice never reaches a kitchen ticket.
        QCOMPARE(f.count(QStringLiteral("bi_TempBillItem"), QStringLiteral("BillID = ? AND IsSubBill = 0"),
                         {bill}),
                 0);
        // All three lines go onto a single sub-bill, so exactly one bi_TempSubBill row is expected
        // for this bill.
        QCOMPARE(f.count(QStringLiteral("bi_TempSubBill"), QStringLiteral("BillID = ?"), {bill}), 1);
        // settlePrinting must run before prn_PrintJob is counted and before the kitchen file is
        // read. The State check then requires every job to have reached State 1.
        QVERIFY(f.settlePrinting());
        QCOMPARE(f.count(QStringLiteral("prn_PrintJob"), QStringLiteral("JobKind = 0")), 1);
        QCOMPARE(f.count(QStringLiteral("prn_PrintJob"), QStringLiteral("JobKind = 10")), 2);
        QCOMPARE(f.count(QStringLiteral("prn_PrintJob"), QStringLiteral("State <> 1")), 0);
        QFile kitchen(f.kitchenFile());
        QVERIFY(kitchen.open(QIODevice::ReadOnly));
        // The kitchen output is read as GB18030 bytes, so the Chinese dish names can be matched as
        // text.
        const QString printed = QStringDecoder("GB18030").decode(kitchen.readAll());
        QVERIFY(printed.contains(QStringLiteral("红烧肉 2份")));
        QVERIFY(printed.contains(QStringLiteral("清蒸鱼")));
        // The rice must not appear in any print line of a JobKind 0 job, even though it was sent
        // together with the other dishes.
        QCOMPARE(f.count(QStringLiteral("prn_PrintJobItem"),
                         QStringLiteral("LineText LIKE '%米饭%' AND JobID IN (SELECT JobID FROM prn_PrintJob "
                                        "WHERE JobKind = 0)")),
                 0);

        bool ok = false;
        // ok is an out-parameter on every operation, so each call is followed by a check of it. If
        // the check fails, LastError supplies the message.
        f.biz->BillItemOps().HurryItem(ids[0], QString(), ok);
        QVERIFY2(ok, qPrintable(f.biz->BillItemOps().LastError()));
        // After the hurry, the pork line must report ServingState 3.
        QCOMPARE(f.scalar(QStringLiteral("SELECT ServingState FROM bi_TempBillItem WHERE BillItemID = ?"),
                          {ids[0]})
                     .toInt(),
                 3);

        // A supervisor authorises the return of a bowl of rice.
        f.biz->BillItemOps().setUserID(QStringLiteral("9001"));
        // Cancels one of the four rice bowls. That lowers the consume sum by 2 to 178.
        f.biz->BillItemOps().CancelItem(ids[2], 1, 1, QStringLiteral("客人不要"), QString(), ok);
        // The user is set back to 1001 before the checks. The log must record 9001 as AuthUserID
        // and 1001 as UserID, and all later calls then run as 1001 again.
        f.biz->BillItemOps().setUserID(QStringLiteral("1001"));
        QVERIFY2(ok, qPrintable(f.biz->BillItemOps().LastError()));
        QCOMPARE(f.scalar(QStringLiteral("SELECT AuthUserID FROM bi_ItemLog WHERE Operation = 'Cancel'"))
                     .toString(),
                 QStringLiteral("9001"));
        QCOMPARE(
            f.scalar(QStringLiteral("SELECT UserID FROM bi_ItemLog WHERE Operation = 'Cancel'")).toString(),
            QStringLiteral("1001"));

        // One of the two portions of pork free: the line splits.
        f.biz->BillItemOps().SentItem(ids[0], 1, QString(), ok);
        // Giving one pork portion free splits the line into a sent part and a charged part. That
        // is why exactly one IsSent = 1 line is expected.
        QVERIFY(ok);
        QCOMPARE(
            f.count(QStringLiteral("bi_TempBillItem"), QStringLiteral("BillID = ? AND IsSent = 1"), {bill}),
            1);
        // 178 − 38 for the free portion = 140. The 38 moves into SumOfSent.
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfConsume FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 Currency(140));
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfSent FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 Currency(38));

        // A second table; the fish moves there and keeps its ID; then the
        // second table is merged back.
        const QString bill2 = f.open(QStringLiteral("A02"), 0, 2);
        // A02 gets its own bill with its own fish line. After the transfer it holds two fish
        // lines.
        QVERIFY(!bill2.isEmpty());
        QVERIFY(bill2 != bill);
        QCOMPARE(f.send(bill2, {BusinessFixture::item("M03", "清蒸鱼", 1, 88, 80)}).size(), 1);
        // Moving the fish (88) takes the first bill from 140 to 52. The second bill goes from 88
        // to 176, and the line keeps its BillItemID.
        f.biz->BillItemOps().TransferItem(ids[1], bill2, 0, ok, bill, QStringLiteral("A01"), 0);
        QVERIFY(ok);
        QCOMPARE(f.scalar(QStringLiteral("SELECT BillID FROM bi_TempBillItem WHERE BillItemID = ?"), {ids[1]})
                     .toString(),
                 bill2);
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfConsume FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 Currency(52));
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfConsume FROM bi_TempBill WHERE BillID = ?"), {bill2}),
                 Currency(176));

        QString merged;
        // The first two arguments name A02 and A01, and the last two are bill2 and bill. The
        // result must be the first bill, and bill2 must be deleted.
        f.biz->TableOps().MergeTable(QStringLiteral("A02"), QStringLiteral("A01"), 0, 0, merged, QString(),
                                     ok, bill2, bill);
        QVERIFY2(ok, qPrintable(f.biz->TableOps().LastError()));
        QCOMPARE(merged, bill);
        QCOMPARE(f.count(QStringLiteral("bi_TempBill"), QStringLiteral("BillID = ?"), {bill2}), 0);
        // The guests add up, 4 + 2 = 6. A02 goes back to TableState 0 while A01 stays in use.
        QCOMPARE(
            f.scalar(QStringLiteral("SELECT PeopleCount FROM bi_TempBill WHERE BillID = ?"), {bill}).toInt(),
            6);
        QCOMPARE(f.scalar(QStringLiteral("SELECT TableState FROM tb_Table WHERE TableID = 'A02'")).toInt(),
                 0);
        // 52 + 176 = 228 after the merge.
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfConsume FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 Currency(228));

        // Member prices, then a discount of ten per cent.
        f.biz->BillOps().SetMember(bill, QStringLiteral("V1"), ok);
        QVERIFY2(ok, qPrintable(f.biz->BillOps().LastError()));
        // The discount rate is passed in raw Currency units. This test treats fromRaw(9000) as ten
        // per cent off.
        f.biz->BillOps().DoDiscount(bill, QStringLiteral("D9"), Currency::fromRaw(9000), ok);
        QVERIFY(ok);
        // The 209 fits the fifth item argument serving as the member price: 35 for the charged
        // pork, 2 × 80 for the fish, 3 × 2 for the rice and 8 for cookways. SumOfService is
        // asserted in raw units, and SumToPay stays at 209.
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfConsume FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 Currency(209));
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfService FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 Currency::fromRaw(209000));
        QCOMPARE(f.money(QStringLiteral("SELECT SumToPay FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 Currency(209));

        // The pre-checkout must set IsChecked to 1 and raise CheckCount to 1.
        f.biz->BillOps().PreCheckOut(bill, CBillOps::PreCheck::Check, ok);
        QVERIFY(ok);
        QCOMPARE(
            f.scalar(QStringLiteral("SELECT IsChecked FROM bi_TempBill WHERE BillID = ?"), {bill}).toInt(),
            1);
        QCOMPARE(
            f.scalar(QStringLiteral("SELECT CheckCount FROM bi_TempBill WHERE BillID = ?"), {bill}).toInt(),
            1);
        cBillItem late = BusinessFixture::item("M03", "清蒸鱼", 1, 88, 80);
        f.biz->BillItemOps().AddItem(bill, late, ok);
        // Adding a line after the pre-checkout must fail. The fish added here must not reach the
        // bill.
        QVERIFY(!ok);

        // Two payment lines add up to 100 + 120 = 220. Passing 11 as change leaves SumOfPaid at
        // 220 − 11 = 209, which equals the amount due.
        cPayments pays;
        auto card = std::make_shared<cPayment>();
        card->setSubjectID(QStringLiteral("20101"));
        card->setAmount(100);
        auto cash = std::make_shared<cPayment>();
        cash->setSubjectID(QStringLiteral("10101"));
        cash->setAmount(120);
        pays.Add(card);
        pays.Add(cash);
        f.biz->BillOps().CheckOut(bill, pays, 11, true, ok);
        QVERIFY2(ok, qPrintable(f.biz->BillOps().LastError()));
        // The receipt is printed after CheckOut. The receipt file is only checked at the end,
        // after a second settlePrinting.
        f.biz->BillOps().PrintCheckOutBill(bill, ok);
        QVERIFY(ok);

        // After checkout every bi_Temp* table is empty, because the lines now live in bi_BillItem
        // and bi_SubItem.
        QCOMPARE(f.count(QStringLiteral("bi_TempBill")), 0);
        QCOMPARE(f.count(QStringLiteral("bi_TempBillItem")), 0);
        QCOMPARE(f.count(QStringLiteral("bi_TempSubItem")), 0);
        // 5 lines = the two halves of the split pork, the two fish lines and the rice. The 4
        // sub-items are the two cookways copied onto each pork half.
        QCOMPARE(f.count(QStringLiteral("bi_BillItem"), QStringLiteral("BillID = ?"), {bill}), 5);
        // The transferred fish is stored under its original ID, once.
        QCOMPARE(f.count(QStringLiteral("bi_BillItem"), QStringLiteral("BillItemID = ?"), {ids[1]}), 1);
        QCOMPARE(f.count(QStringLiteral("bi_SubItem"), QStringLiteral("BillID = ?"), {bill}), 4);
        QCOMPARE(f.count(QStringLiteral("bi_BillPayment"), QStringLiteral("BillID = ?"), {bill}), 2);
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfPaid FROM bi_Bill WHERE BillID = ?"), {bill}),
                 Currency(209));
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfChange FROM bi_Bill WHERE BillID = ?"), {bill}),
                 Currency(11));
        // Checkout must leave the balance of member card C1 at 100. Checkout must also write
        // exactly one mb_Consume row for the bill.
        QCOMPARE(f.money(QStringLiteral("SELECT Balance FROM mb_MemberCard WHERE MemberCardID = 'C1'")),
                 Currency(100));
        QCOMPARE(f.count(QStringLiteral("mb_Consume"), QStringLiteral("BillID = ?"), {bill}), 1);
        QCOMPARE(f.scalar(QStringLiteral("SELECT TableState FROM tb_Table WHERE TableID = 'A01'")).toInt(),
                 0);

        // The stored sums are what the rules give for the stored lines.
        const BillSums::Totals t = f.recount(bill, true);
        QCOMPARE(f.money(QStringLiteral("SELECT SumToPay FROM bi_Bill WHERE BillID = ?"), {bill}),
                 t.sumToPay);
        QCOMPARE(f.money(QStringLiteral("SELECT SumForDiscount FROM bi_Bill WHERE BillID = ?"), {bill}),
                 t.sumForDiscount);
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfSent FROM bi_Bill WHERE BillID = ?"), {bill}),
                 t.sumOfSent);

        QVERIFY(f.settlePrinting());
        QFile local(f.localFile());
        QVERIFY(local.open(QIODevice::ReadOnly));
        // The local receipt is decoded as GB18030 like the kitchen file. The amount due must
        // appear in it formatted with two decimals.
        const QString receipt = QStringDecoder("GB18030").decode(local.readAll());
        QVERIFY(receipt.contains(QStringLiteral("结帐单")));
        QVERIFY(receipt.contains(QStringLiteral("应收金额: 209.00")));
        QVERIFY(receipt.contains(QStringLiteral("埋单")));
    }

    // A send that fails part-way is rolled back by its caller: no line, no
    // ticket, no sum changed, and nothing printed.
    void failedSendLeavesNothing_data() { TestDb::addEngineRows(); }
    // The caller opens and rolls back the transaction here. The library's writes and queued prints
    // must both vanish with it.
    void failedSendLeavesNothing()
    {
        QFETCH(QString, engine);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("fail")));
        const QString bill = f.open(QStringLiteral("A01"));
        QVERIFY(!bill.isEmpty());
        // snapshot records the database state, and a plain equality check later proves that
        // nothing changed.
        const QStringList before = f.snapshot();

        QVERIFY(f.db.transaction());
        bool ok = false;
        cBillItem a = BusinessFixture::item("M01", "红烧肉", 1, 38, 35);
        f.biz->BillItemOps().AddItem(bill, a, ok);
        QVERIFY(ok);
        // The total bill and a sub-bill are printed inside the transaction. This queues print jobs
        // that a rollback alone would not remove.
        f.biz->BillOps().PrintTotalBill(bill, ok);
        QVERIFY(ok);
        f.biz->BillOps().PrintSubBill(0, bill, 0, 0, false, ok);
        QVERIFY(ok);
        // A menu ID left empty makes AddItem fail, and this failure is what triggers the rollback.
        cBillItem bad = BusinessFixture::item("", "无菜号", 1, 10, 10);
        f.biz->BillItemOps().AddItem(bill, bad, ok);
        QVERIFY(!ok);
        QVERIFY(f.db.rollback());
        // The printing queue must be cleared by hand after the rollback. Otherwise settlePrinting
        // would still produce the kitchen file checked below.
        f.biz->Printing().dropQueued();
        QVERIFY(f.settlePrinting());
        QCOMPARE(f.snapshot(), before);
        QVERIFY(!QFile::exists(f.kitchenFile()));

        // A failure inside the library keeps the caller's earlier writes usable.
        QVERIFY(f.db.transaction());
        cBillItem b = BusinessFixture::item("M01", "红烧肉", 1, 38, 35);
        f.biz->BillItemOps().AddItem(bill, b, ok);
        QVERIFY(ok);
        // This call fails because the bill does not exist, yet the same transaction must still
        // accept the next AddItem.
        f.biz->BillItemOps().AddItem(QStringLiteral("no-such-bill"), bad, ok);
        QVERIFY(!ok);
        cBillItem c = BusinessFixture::item("M03", "清蒸鱼", 1, 88, 80);
        f.biz->BillItemOps().AddItem(bill, c, ok);
        QVERIFY2(ok, qPrintable(f.biz->BillItemOps().LastError()));
        QVERIFY(f.db.commit());
        QCOMPARE(f.count(QStringLiteral("bi_TempBillItem"), QStringLiteral("BillID = ?"), {bill}), 2);
        // 38 + 88 = 126, so the failed call left no trace in the sum.
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfConsume FROM bi_TempBill WHERE BillID = ?"), {bill}),
                 Currency(126));
    }

    // Bad input is refused with a reason and changes nothing.
    void badInput_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("op");
        // Each case names one refusal. Together with the engines below, this gives one row per
        // engine and case.
        const QStringList ops{"unknown table",
                              "stopped table",
                              "negative guests",
                              "second bill on place",
                              "cancel negative",
                              "cancel more than left",
                              "cancel unknown line",
                              "add to settled bill",
                              "add negative price",
                              "amount to zero",
                              "free more than left",
                              "transfer to own bill",
                              "transfer unknown bill",
                              "discount rate zero",
                              "unknown discount",
                              "service rate above one",
                              "unknown member",
                              "checkout without lines",
                              "checkout negative change",
                              "change above paid",
                              "card over balance",
                              "account over credit",
                              "unknown subject",
                              "merge into itself",
                              "change to busy place",
                              "hurry unsent line"};
        for (const QString& e : TestDb::engines())
            for (const QString& op : ops)
                QTest::newRow(qPrintable(e + ": " + op)) << e << op;
    }
    void badInput()
    {
        QFETCH(QString, engine);
        QFETCH(QString, op);
        BusinessFixture f;
        // Each row starts fresh. It opens A01 with one pork line of 2 × 38 = 76, opens A02, and
        // settles an empty bill on B01.
        QVERIFY(f.setUp(engine, QStringLiteral("bad")));
        const QString bill = f.open(QStringLiteral("A01"));
        const QString other = f.open(QStringLiteral("A02"));
        const QStringList ids = f.send(bill, {BusinessFixture::item("M01", "红烧肉", 2, 38, 35)});
        QCOMPARE(ids.size(), 1);
        // A settled bill to write to.
        const QString settled = f.open(QStringLiteral("B01"));
        bool ok = false;
        // NullCheckOut with 0 settles B01 at once, so "add to settled bill" has a closed bill to
        // write to.
        f.biz->BillOps().NullCheckOut(settled, 0, ok);
        QVERIFY(ok);
        // An unsent line (no kitchen ticket yet).
        QVERIFY(f.db.transaction());
        cBillItem unsent = BusinessFixture::item("M03", "清蒸鱼", 1, 88, 80);
        // The fish is added to A02's bill but never sent, so it has no kitchen ticket for "hurry
        // unsent line" to act on. Its ok is not checked here.
        f.biz->BillItemOps().AddItem(other, unsent, ok);
        QVERIFY(f.db.commit());

        // The baseline is taken only after all setup, so only the operation under test is judged.
        const QStringList before = f.snapshot();
        // ok starts true, so a failing branch must set it to false itself for the check at the end
        // to pass.
        ok = true;
        QString out;
        // Builds a shared cPayments from (subject, amount, account) triples. The ones with "" pass
        // an empty account ID.
        auto payments = [&](std::initializer_list<std::tuple<const char*, int, const char*>> lines) {
            auto list = std::make_shared<cPayments>();
            for (const auto& [subject, amount, account] : lines) {
                auto p = std::make_shared<cPayment>();
                p->setSubjectID(QString::fromLatin1(subject));
                p->setAmount(amount);
                p->setAccountID(QString::fromLatin1(account));
                list->Add(p);
            }
            return list;
        };
        cBillItem item = BusinessFixture::item("M01", "红烧肉", 1, 38, 35);
        CTableOps& tables = f.biz->TableOps();
        CBillItemOps& items = f.biz->BillItemOps();
        CBillOps& bills = f.biz->BillOps();
        if (op == "unknown table")
            tables.OpenTable("ZZ", 0, 2, out, QString(), ok);
        else if (op == "stopped table")
            tables.OpenTable("X9", 0, 2, out, QString(), ok);
        else if (op == "negative guests")
            tables.OpenTable("A01", 1, -1, out, QString(), ok);
        else if (op == "second bill on place")
            tables.OpenTable("A01", 0, 2, out, QString(), ok);
        else if (op == "cancel negative")
            items.CancelItem(ids[0], -1, 1, QString(), QString(), ok);
        else if (op == "cancel more than left")
            items.CancelItem(ids[0], 3, 1, QString(), QString(), ok);
        else if (op == "cancel unknown line")
            items.CancelItem("nothing", 1, 1, QString(), QString(), ok);
        else if (op == "add to settled bill")
            items.AddItem(settled, item, ok);
        else if (op == "add negative price") {
            // A negative menu price must be refused by AddItem.
            item.setMenuPrice(-1);
            items.AddItem(bill, item, ok);
        } else if (op == "amount to zero")
            items.ChangeAmount(ids[0], 0, "1", "份", QString(), ok);
        else if (op == "free more than left")
            items.SentItem(ids[0], 3, QString(), ok);
        else if (op == "transfer to own bill")
            items.TransferItem(ids[0], bill, 0, ok, bill, QStringLiteral("A01"), 0);
        else if (op == "transfer unknown bill")
            items.TransferItem(ids[0], "nothing", 0, ok, bill, QStringLiteral("A01"), 0);
        else if (op == "discount rate zero")
            bills.DoDiscount(bill, "D9", 0, ok);
        else if (op == "unknown discount")
            bills.DoDiscount(bill, "NONE", Currency::fromRaw(9000), ok);
        else if (op == "service rate above one")
            bills.ChangeServiceRate(bill, 2, ok);
        else if (op == "unknown member")
            bills.SetMember(bill, "NOBODY", ok);
        else if (op == "checkout without lines") {
            // An empty payment list on a bill that still has lines.
            cPayments none;
            bills.CheckOut(bill, none, 0, true, ok);
        } else if (op == "checkout negative change")
            bills.CheckOut(bill, *payments({{"10101", 100, ""}}), -1, true, ok);
        else if (op == "change above paid")
            bills.CheckOut(bill, *payments({{"10101", 10, ""}}), 11, true, ok);
        else if (op == "card over balance") {
            // The whole 76 is paid on subject 20101, which the main test also used for the card
            // payment.
            bills.CheckOut(bill, *payments({{"20101", 76, ""}}), 0, true, ok); // no member on the bill
            QVERIFY(!ok);
            // The card balance is cut to 10 before the member is bound. The second checkout, for
            // 70 on the card, must then fail too.
            f.exec("UPDATE mb_MemberCard SET Balance = 10");
            const QStringList reset = f.snapshot();
            bool bound = false;
            bills.SetMember(bill, "V1", bound);
            QVERIFY(bound);
            const QStringList withMember = f.snapshot();
            bills.CheckOut(bill, *payments({{"20101", 70, ""}}), 0, true, ok);
            QVERIFY(!ok);
            // This case compares against the state after SetMember, because binding the member is
            // itself a write. It then returns early and skips the shared checks below.
            QCOMPARE(f.snapshot(), withMember);
            Q_UNUSED(reset);
            return;
        } else if (op == "account over credit")
            bills.CheckOut(bill, *payments({{"30101", 600, "AC1"}}), 0, true, ok);
        else if (op == "unknown subject")
            bills.CheckOut(bill, *payments({{"99999", 100, ""}}), 0, true, ok);
        else if (op == "merge into itself")
            tables.MergeTable("A01", "A01", 0, 0, out, QString(), ok, bill, bill);
        else if (op == "change to busy place")
            tables.ChangeTable("A01", "A02", 0, 0, out, ok, bill);
        else if (op == "hurry unsent line")
            items.HurryItem(unsent.BillItemID(), QString(), ok);
        else
            QFAIL("no such case");
        // Every other case must end refused, with an error text read from BillOps. The database
        // must also be unchanged from the baseline.
        QVERIFY(!ok);
        QVERIFY(!f.biz->BillOps().LastError().isEmpty());
        QCOMPARE(f.snapshot(), before);
    }
};

// Runs the test without a GUI application object. The moc output is included because the class is
// declared in this file.
QTEST_GUILESS_MAIN(tst_BillRoad)
#include "tst_BillRoad.moc"
