// What the library refuses, and why: a checkout that does not pay the bill
// as it stands, a pre-checkout that would go the other way, money beyond the
// limit, texts that do not fit their column, dishes not on the menu; and
// money that must read back exactly whatever its size.

#include "BusinessFixture.h"
#include "CControl.h"

#include <QTest>

namespace {

// "10101=100;30101=50@AC1;40101=100x0.9": subject = amount [@ account]
// [x the subject's rate, as the checkout form copies it] per line.
std::shared_ptr<cPayments> payments(const QString& lines)
{
    // Parses the lines one at a time, splitting at ';', then '=', then 'x', then '@'. For example,
    // "30101=50@AC1" gives subject 30101, amount 50 and account AC1 with no rate. "40101=100x0.9"
    // gives subject 40101, amount 100, no account and rate 0.9. A part that is absent is read as
    // an empty string through value().
    auto list = std::make_shared<cPayments>();
    for (const QString& line : lines.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('='));
        const QStringList rate = parts.value(1).split(QLatin1Char('x'));
        const QStringList amount = rate.value(0).split(QLatin1Char('@'));
        auto p = std::make_shared<cPayment>();
        p->setSubjectID(parts.value(0));
        p->setAmount(Currency::fromString(amount.value(0)));
        p->setAccountID(amount.value(1));
        // A rate is set only when the line has an 'x' part. Other lines keep whatever rate a new
        // cPayment starts with.
        if (rate.size() > 1) p->setRate(Currency::fromString(rate.value(1)));
        list->Add(p);
    }
    return list;
}

// Reads a Latin-1 literal as Currency, so expected sums can be written the way they would be
// typed.
Currency money(const char* text)
{
    return Currency::fromString(QString::fromLatin1(text));
}

// A quantity as the tickets print it: no trailing zeros.
QString plain(Currency c)
{
    // The quantity is printed to four places, then trailing zeros and a trailing point are
    // chopped, but only while a point is present. For example, "2.5000" becomes "2.5" and
    // "100000.0000" becomes "100000", keeping the zeros of the whole part.
    QString s = c.toString(4);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s;
}

// Two dishes of 38 sent to A01 and printed: 83.60 due with ten per cent
// service. The line IDs; bill gets the bill's.
QStringList sentBill(BusinessFixture& f, QString& bill)
{
    // One line of amount 2 at 38 is sent to a bill opened on A01, which gives 76 plus 7.60
    // service. The list comes back empty if the queued printing could not be settled, so callers
    // check its size.
    bill = f.open(QStringLiteral("A01"));
    const QStringList ids = f.send(bill, {BusinessFixture::item("M01", "红烧肉", 2, 38, 35)});
    return f.settlePrinting() ? ids : QStringList();
}

} // namespace

class tst_BillGuards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two dishes of 38 with ten per cent service: 83.60 due. The payments
    // must cover what is due under the lock, and the change is exactly what
    // they pay beyond it, from subjects that can give change.
    void checkOutPaysTheDue_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("carry");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("paid"); // SumOfPaid when settled; "" refused
        // Each row gives the carry setting, the payment lines in the format of payments(), the
        // change asked for, and the SumOfPaid expected once the bill is settled.
        struct Row
        {
            const char *name, *carry, *lines, *change, *paid;
        };
        // Worked rows: 100 cash against 83.60 gives 16.40 change. 100 at rate 0.9 counts as 90, so
        // 6.40 change. 92.89 × 0.9 = 83.601 is stored as paid. 50 on the account plus 50 cash can
        // give 16.40 change from the cash, but 90 plus 5 cannot give 11.40. A carry of 0.5 raises
        // the due to 84.
        const Row rows[] = {
            {"exact cash", "", "10101=83.6", "0", "83.6"},
            {"cash with its change", "", "10101=100", "16.4", "83.6"},
            {"a cent short", "", "10101=83.59", "0", ""},
            {"nothing paid", "", "10101=0", "0", ""},
            {"overpaid without change", "", "10101=100", "0", ""},
            {"too much change", "", "10101=100", "20", ""},
            {"too little change", "", "10101=100", "10", ""},
            {"foreign money gives change", "", "40101=100x0.9", "6.4", "83.6"},
            {"a rate's fourth decimal is rounding", "", "40101=92.89x0.9", "0", "83.601"},
            {"an account pays exactly", "", "30101=83.6@AC1", "0", "83.6"},
            {"an account gives no change", "", "30101=100@AC1", "16.4", ""},
            {"change from the cash beside an account", "", "30101=50@AC1;10101=50", "16.4", "83.6"},
            {"change beyond the cash", "", "30101=90@AC1;10101=5", "11.4", ""},
            {"the carry raises the due", "0.5", "10101=83.6", "0", ""},
            {"the carried due paid", "0.5", "10101=84", "0", "84"},
        };
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::newRow(qPrintable(e + ": " + r.name))
                    << e << QString::fromLatin1(r.carry) << QString::fromLatin1(r.lines)
                    << QString::fromLatin1(r.change) << QString::fromLatin1(r.paid);
    }
    void checkOutPaysTheDue()
    {
        QFETCH(QString, engine);
        QFETCH(QString, carry);
        QFETCH(QString, lines);
        QFETCH(QString, change);
        QFETCH(QString, paid);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("pays")));
        // Setting 200 is written with the row's carry before the bill is made, so the due counted
        // later already includes it.
        f.biz->Setting().SetSetting(200, carry);
        QString bill;
        QCOMPARE(sentBill(f, bill).size(), 1);
        // The snapshot taken before the call must equal the one after a refusal, so a refused
        // checkout writes nothing.
        const QStringList before = f.snapshot();
        bool ok = false;
        f.biz->BillOps().CheckOut(bill, *payments(lines), Currency::fromString(change), true, ok);
        if (paid.isEmpty()) {
            QVERIFY(!ok);
            QCOMPARE(f.biz->BillOps().LastErrorKind(), COpsBase::ErrorKind::Refused);
            QCOMPARE(f.snapshot(), before);
            return;
        }
        QVERIFY2(ok, qPrintable(f.biz->BillOps().LastError()));
        // Once settled, the bill's paid and change sums are read from bi_Bill and must equal the
        // row's figures.
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfPaid FROM bi_Bill WHERE BillID = ?"), {bill}),
                 Currency::fromString(paid));
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfChange FROM bi_Bill WHERE BillID = ?"), {bill}),
                 Currency::fromString(change));
    }

    // Another terminal changes the bill after the cashier's screen read its
    // due: the checkout is refused as a changed bill when the screen passes
    // that due, and still refused (the payment no longer fits) when it does
    // not; after reading the bill again it settles. The zero checkout, which
    // takes no payment, is refused by the due shown alone.
    void changedBillIsRefused_data()
    {
        // Per engine and per change there are three rows: the due shown, no due passed, and the
        // zero checkout, which always passes the due shown.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("zero");
        for (const QString& e : TestDb::engines())
            for (const char* change : {"other sends", "other cancels"}) {
                for (bool shown : {true, false})
                    QTest::newRow(qPrintable(e + ": " + change + (shown ? ", due shown" : "")))
                        << e << QString::fromLatin1(change) << shown << false;
                QTest::newRow(qPrintable(e + ": " + change + ", zero checkout"))
                    << e << QString::fromLatin1(change) << true << true;
            }
    }
    void changedBillIsRefused()
    {
        QFETCH(QString, engine);
        QFETCH(QString, change);
        QFETCH(bool, shown);
        QFETCH(bool, zero);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("changed")));
        QString bill;
        const QStringList ids = sentBill(f, bill);
        QCOMPARE(ids.size(), 1);
        // The cBill loaded here stands for the cashier's screen. Its due, 83.60, is read before
        // the other terminal acts.
        cBill read;
        QVERIFY(read.Load(bill));
        const Currency shownDue = read.SumToPay();
        QCOMPARE(shownDue, money("83.6"));
        {
            QSqlDatabase other = TestDb::reopen(f.db, QStringLiteral("other"));
            CBusiness b;
            b.Init(other);
            b.setUserID(QStringLiteral("9001"));
            bool ok = false;
            if (change == QLatin1String("other sends")) {
                // The other terminal either adds a dish at 542 or cancels one of the two dishes
                // first sent. Either way, the due read above is no longer the bill's due.
                cBillItem dish = BusinessFixture::item("M03", "清蒸鱼", 1, 542, 542);
                b.BillItemOps().AddItem(bill, dish, ok);
            } else {
                b.BillItemOps().CancelItem(ids[0], 1, 0, QStringLiteral("客人不要"), QString(), ok);
            }
            QVERIFY2(ok, qPrintable(b.BillItemOps().LastError()));
            b.Printing().dropQueued();
        }
        QVERIFY(f.settlePrinting());
        const QStringList before = f.snapshot();
        bool ok = true;
        CBillOps& bills = f.biz->BillOps();
        // The zero checkout passes the old due. The normal checkout pays the old 83.60 and passes
        // that due only in the shown rows; otherwise it passes std::nullopt.
        if (zero)
            bills.NullCheckOut(bill, 0, ok, shownDue);
        else
            bills.CheckOut(bill, *payments(QStringLiteral("10101=83.6")), 0, true, ok,
                           shown ? std::optional<Currency>(shownDue) : std::nullopt);
        QVERIFY(!ok);
        // With a due passed, the refusal is BillChanged and its text contains "changed". Without
        // one, the payment no longer fits the new due and the refusal is Refused.
        QCOMPARE(bills.LastErrorKind(),
                 shown ? COpsBase::ErrorKind::BillChanged : COpsBase::ErrorKind::Refused);
        if (shown)
            QVERIFY2(bills.LastError().contains(QStringLiteral("changed")), qPrintable(bills.LastError()));
        QCOMPARE(f.snapshot(), before);

        // The screen reads the bill again and the cashier takes the new due.
        QVERIFY(read.Load(bill));
        // After reloading, the screen's due must differ from the old one. Paying exactly that new
        // due, formatted to two places, then succeeds and leaves no error kind.
        const Currency now = read.SumToPay();
        QVERIFY(now != shownDue);
        if (zero)
            bills.NullCheckOut(bill, 0, ok, now);
        else
            bills.CheckOut(bill, *payments(QStringLiteral("10101=") + now.toString(2)), 0, true, ok, now);
        QVERIFY2(ok, qPrintable(bills.LastError()));
        QCOMPARE(bills.LastErrorKind(), COpsBase::ErrorKind::None);
    }

    // A bill stored, or pre-checked, before the back office changed the
    // carry (200) or the service on free dishes (switch 100): the recount
    // under the lock refuses the due shown as a changed bill and tells the
    // due it counted; a checkout of that due settles, storing the recount's
    // sums.
    void settingChangedSinceStored_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("change"); // "carry" or "switch 100"
        QTest::addColumn<bool>("preChecked");
        QTest::addColumn<QString>("variant"); // checkout, received, zero
        QTest::addColumn<QString>("was");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("service"); // stored when settled
        // Each row gives the setting changed, whether the bill was pre-checked, the checkout
        // variant, the due before and after the change, and the service stored once settled.
        struct Row
        {
            const char *change;
            bool preChecked;
            const char *variant, *was, *now, *service;
        };
        // Two dishes of 38 with ten per cent service; for switch 100 one of
        // them is free.
        const Row rows[] = {
            {"carry", false, "checkout", "83.6", "84", "7.6"},
            {"carry", true, "checkout", "83.6", "84", "7.6"},
            {"carry", true, "received", "83.6", "84", "7.6"},
            {"carry", false, "zero", "83.6", "84", "7.6"},
            {"switch 100", true, "checkout", "41.8", "45.6", "7.6"},
            {"switch 100", false, "received", "41.8", "45.6", "7.6"},
            {"switch 100", true, "zero", "41.8", "45.6", "7.6"},
        };
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2, %3, %4")
                                             .arg(e, QLatin1String(r.change),
                                                  QLatin1String(r.preChecked ? "pre-checked" : "stored"),
                                                  QLatin1String(r.variant))))
                    << e << QString::fromLatin1(r.change) << r.preChecked << QString::fromLatin1(r.variant)
                    << QString::fromLatin1(r.was) << QString::fromLatin1(r.now) << QString::fromLatin1(r.service);
    }
    void settingChangedSinceStored()
    {
        QFETCH(QString, engine);
        QFETCH(QString, change);
        QFETCH(bool, preChecked);
        QFETCH(QString, variant);
        QFETCH(QString, was);
        QFETCH(QString, now);
        QFETCH(QString, service);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("setting")));
        QString bill;
        const QStringList ids = sentBill(f, bill);
        QCOMPARE(ids.size(), 1);
        bool ok = false;
        if (change == QLatin1String("switch 100")) {
            // One of the two dishes on the line is made free before the switch changes, so the
            // stored due counts service on the paid dish only.
            f.biz->BillItemOps().SentItem(ids[0], 1, QString(), ok);
            QVERIFY(ok);
        }
        if (preChecked) {
            f.biz->BillOps().PreCheckOut(bill, CBillOps::PreCheck::Check, ok);
            QVERIFY(ok);
        }
        QVERIFY(f.settlePrinting());
        cBill read;
        QVERIFY(read.Load(bill));
        const Currency shownDue = read.SumToPay();
        QCOMPARE(shownDue, Currency::fromString(was));
        {
            // The back office, on a connection of its own.
            QSqlDatabase office = TestDb::reopen(f.db, QStringLiteral("office"));
            CBusiness b;
            b.Init(office);
            QVERIFY(change == QLatin1String("carry") ? b.Setting().SetSetting(200, QStringLiteral("0.5"))
                                                     : CControl(office).SaveControl(100, true));
        }
        QSqlDatabase::removeDatabase(f.db.connectionName() + QStringLiteral("_office"));
        // The till's library once its settings cache ran out.
        f.biz = std::make_unique<CBusiness>();
        f.biz->Init(f.db);
        f.biz->setUserID(QStringLiteral("1001"));
        CBillOps& bills = f.biz->BillOps();
        // The three variants pass the due differently. The zero checkout passes it directly. The
        // received and normal checkouts pay that due in cash, formatted to two places, and pass it
        // as the due shown.
        auto settle = [&](Currency due) {
            ok = false;
            if (variant == QLatin1String("zero"))
                bills.NullCheckOut(bill, 0, ok, due);
            else if (variant == QLatin1String("received"))
                bills.JustCheckOut(bill, *payments(QStringLiteral("10101=") + due.toString(2)), due, ok);
            else
                bills.CheckOut(bill, *payments(QStringLiteral("10101=") + due.toString(2)), 0, true, ok, due);
        };
        const QStringList before = f.snapshot();
        // The due stored before the change is refused as a changed bill. RecountedDue reports the
        // due under the new setting, and nothing is written.
        settle(shownDue);
        QVERIFY(!ok);
        QCOMPARE(bills.LastErrorKind(), COpsBase::ErrorKind::BillChanged);
        QCOMPARE(bills.RecountedDue(), Currency::fromString(now));
        QCOMPARE(f.snapshot(), before);

        // Settling again with the recounted due succeeds. It stores that due, the service and, in
        // the carry rows, a carry of 84 − 83.60 = 0.40.
        settle(bills.RecountedDue());
        QVERIFY2(ok, qPrintable(bills.LastError()));
        QCOMPARE(f.money(QStringLiteral("SELECT SumToPay FROM bi_Bill WHERE BillID = ?"), {bill}),
                 Currency::fromString(now));
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfService FROM bi_Bill WHERE BillID = ?"), {bill}),
                 Currency::fromString(service));
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfCarry FROM bi_Bill WHERE BillID = ?"), {bill}),
                 change == QLatin1String("carry") ? money("0.4") : Currency());
        if (variant != QLatin1String("zero"))
            QCOMPARE(f.money(QStringLiteral("SELECT SumOfPaid FROM bi_Bill WHERE BillID = ?"), {bill}),
                     Currency::fromString(now));
    }

    // The member is bound with the card that was read, as it stands under
    // the bill's lock: another member's card, or one reported lost at
    // another terminal since it was read, is refused. A member-card payment
    // charges the card bound, adding to its total as to its count.
    void memberCardAsRead_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("card");    // as read
        QTest::addColumn<QString>("meanwhile"); // at another terminal
        QTest::addColumn<bool>("bound");
        // Each row gives the card as read, the SQL run meanwhile at another terminal, and whether
        // the bind succeeds. The third field is a string, and any non-empty text in it counts as
        // bound.
        const char* rows[][3] = {
            {"C2", "", "1"},        {"C1", "", "1"},
            {"", "", "1"}, // no card given: the member's first
            {"C3", "", ""}, // another member's
            {"C2", "UPDATE mb_MemberCard SET IsLost = 1 WHERE MemberCardID = 'C2'", ""},
            {"C2", "UPDATE mb_MemberCard SET IsStop = 1 WHERE MemberCardID = 'C2'", ""},
            {"C2", "UPDATE mb_MemberCard SET MemberID = 'V2' WHERE MemberCardID = 'C2'", ""},
        };
        for (const QString& e : TestDb::engines())
            for (const auto& r : rows)
                QTest::newRow(qPrintable(QStringLiteral("%1: card '%2'%3")
                                             .arg(e, QLatin1String(r[0]),
                                                  QLatin1String(*r[1] ? ", changed meanwhile" : ""))))
                    << e << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]) << (*r[2] != 0);
    }
    void memberCardAsRead()
    {
        QFETCH(QString, engine);
        QFETCH(QString, card);
        QFETCH(QString, meanwhile);
        QFETCH(bool, bound);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("card")));
        // Card C2 belongs to member V1 and already has a count of 2 and a total of 100. Card C3
        // belongs to a second member, V2, which the rows use as another member's card.
        QVERIFY(f.exec(QStringLiteral("INSERT INTO mb_MemberCard (MemberCardID, CardNo, MemberID, Balance, "
                                      "ConsumeCount, ConsumeTotal) VALUES ('C2', 'CARD002', 'V1', 300, 2, 100)")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO mb_Member (MemberID, MemberName, DiscountRate) VALUES "
                                      "('V2', '李四', 1)")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO mb_MemberCard (MemberCardID, CardNo, MemberID, Balance) "
                                      "VALUES ('C3', 'CARD003', 'V2', 300)")));
        QString bill;
        QCOMPARE(sentBill(f, bill).size(), 1);
        if (!meanwhile.isEmpty()) {
            QSqlDatabase other = TestDb::reopen(f.db, QStringLiteral("other"));
            QVERIFY(TestDb::exec(other, meanwhile));
        }
        // The other terminal's connection is removed whether or not a change was run on it.
        QSqlDatabase::removeDatabase(f.db.connectionName() + QStringLiteral("_other"));
        const QStringList before = f.snapshot();
        bool ok = false;
        CBillOps& bills = f.biz->BillOps();
        // A refused bind must leave the snapshot unchanged. An accepted one stores the card given,
        // or C1 when none was given.
        bills.SetMember(bill, QStringLiteral("V1"), card, ok);
        QCOMPARE(ok, bound);
        if (!bound) {
            QCOMPARE(f.snapshot(), before);
            return;
        }
        const QString charged = card.isEmpty() ? QStringLiteral("C1") : card;
        QCOMPARE(f.scalar(QStringLiteral("SELECT MemberCardID FROM bi_TempBill WHERE BillID = ?"), {bill})
                     .toString(),
                 charged);
        auto cardRow = [&](const QString& id) {
            return QStringLiteral("%1/%2/%3")
                .arg(f.money(QStringLiteral("SELECT Balance FROM mb_MemberCard WHERE MemberCardID = ?"), {id})
                         .toString(2))
                .arg(f.scalar(QStringLiteral("SELECT COALESCE(ConsumeCount, 0) FROM mb_MemberCard WHERE "
                                             "MemberCardID = ?"),
                              {id})
                         .toInt())
                .arg(f.money(QStringLiteral("SELECT COALESCE(ConsumeTotal, 0) FROM mb_MemberCard WHERE "
                                            "MemberCardID = ?"),
                             {id})
                         .toString(2));
        };
        const QString other = charged == QLatin1String("C1") ? QStringLiteral("C2") : QStringLiteral("C1");
        const QString otherBefore = cardRow(other);
        const Currency due = f.money(QStringLiteral("SELECT SumToPay FROM bi_TempBill WHERE BillID = ?"), {bill});
        // Fifty is paid with subject 20101 and the rest of the due in cash, so the checkout
        // settles exactly.
        bills.CheckOut(bill, *payments(QStringLiteral("20101=50;10101=") + (due - Currency(50)).toString(2)), 0,
                       true, ok, due);
        QVERIFY2(ok, qPrintable(bills.LastError()));
        // The bound card is charged 50. For C2 that means 300 − 50 = 250, a count of 2 + 1 = 3 and
        // a total of 100 + 50 = 150. The card not bound must read exactly as before.
        QCOMPARE(cardRow(charged),
                 charged == QLatin1String("C1") ? QStringLiteral("150.00/1/50.00") : QStringLiteral("250.00/3/150.00"));
        QCOMPARE(cardRow(other), otherBefore);
    }

    // The actual-received checkout takes the lines as the whole settlement:
    // less than the due is let go, more is refused (that needs change).
    void justCheckOutTakesWhatWasReceived_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("result"); // an ErrorKind
        struct Row
        {
            const char *name, *lines, *shown;
            COpsBase::ErrorKind result;
        };
        // Row "the whole due" pays 50 in cash plus 33.60 from the account AC1, which makes 83.60.
        // In row "the bill changed", the screen passes 70 against a due of 83.60.
        const Row rows[] = {
            {"less than the due", "10101=80", "83.6", COpsBase::ErrorKind::None},
            {"the whole due", "10101=50;30101=33.6@AC1", "83.6", COpsBase::ErrorKind::None},
            {"more than the due", "10101=90", "83.6", COpsBase::ErrorKind::Refused},
            {"the bill changed", "10101=80", "70", COpsBase::ErrorKind::BillChanged},
        };
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::newRow(qPrintable(e + ": " + r.name))
                    << e << QString::fromLatin1(r.lines) << QString::fromLatin1(r.shown) << int(r.result);
    }
    void justCheckOutTakesWhatWasReceived()
    {
        QFETCH(QString, engine);
        QFETCH(QString, lines);
        QFETCH(QString, shown);
        QFETCH(int, result);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("just")));
        QString bill;
        QCOMPARE(sentBill(f, bill).size(), 1);
        const QStringList before = f.snapshot();
        // The collection is read with indexes from 1 to Count. The amounts are summed to get the
        // SumOfPaid that an accepted settlement must store.
        auto pays = payments(lines);
        Currency total;
        for (int i = 1; i <= pays->Count(); ++i)
            total += pays->Item(i)->Amount();
        bool ok = false;
        f.biz->BillOps().setUserID(QStringLiteral("9001"));
        f.biz->BillOps().JustCheckOut(bill, *pays, Currency::fromString(shown), ok);
        // The expected kind is compared as an int, because the data column holds the enum cast to
        // int.
        QCOMPARE(int(f.biz->BillOps().LastErrorKind()), result);
        if (result != int(COpsBase::ErrorKind::None)) {
            QVERIFY(!ok);
            QCOMPARE(f.snapshot(), before);
            return;
        }
        QVERIFY(ok);
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfPaid FROM bi_Bill WHERE BillID = ?"), {bill}), total);
        QCOMPARE(f.money(QStringLiteral("SELECT SumOfChange FROM bi_Bill WHERE BillID = ?"), {bill}),
                 Currency());
        // The bill's due stays 83.60 even when less was received, with no change recorded. The
        // JustCheckOut log entry carries user 9001, as set on the bill ops.
        QCOMPARE(f.money(QStringLiteral("SELECT SumToPay FROM bi_Bill WHERE BillID = ?"), {bill}),
                 money("83.6"));
        QCOMPARE(f.scalar(QStringLiteral("SELECT AuthUserID FROM bi_ItemLog WHERE BillID = ? AND Operation = "
                                         "'JustCheckOut'"),
                          {bill})
                     .toString(),
                 QStringLiteral("9001"));
    }

    // The call says which way it goes: a second cashier who also means to
    // pre-check the bill is refused instead of taking it back.
    void preCheckOutGoesOneWay_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("checkedFirst"); // by another terminal
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("accepted");
        for (const QString& e : TestDb::engines()) {
            // A check is accepted only on an open bill, and an undo only on a checked one. Any
            // call going the same way as the bill's state is refused.
            QTest::newRow(qPrintable(e + ": check an open bill")) << e << false << false << true;
            QTest::newRow(qPrintable(e + ": undo an open bill")) << e << false << true << false;
            QTest::newRow(qPrintable(e + ": check a checked bill")) << e << true << false << false;
            QTest::newRow(qPrintable(e + ": undo a checked bill")) << e << true << true << true;
        }
    }
    void preCheckOutGoesOneWay()
    {
        QFETCH(QString, engine);
        QFETCH(bool, checkedFirst);
        QFETCH(bool, undo);
        QFETCH(bool, accepted);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("precheck")));
        const QString bill = f.open(QStringLiteral("A01"));
        QCOMPARE(f.send(bill, {BusinessFixture::item("M01", "红烧肉", 1, 20, 18)}).size(), 1);
        if (checkedFirst) {
            QSqlDatabase other = TestDb::reopen(f.db, QStringLiteral("other"));
            CBusiness b;
            b.Init(other);
            b.setUserID(QStringLiteral("9001"));
            bool ok = false;
            b.BillOps().PreCheckOut(bill, CBillOps::PreCheck::Check, ok);
            QVERIFY2(ok, qPrintable(b.BillOps().LastError()));
            // The other root's print jobs must drain, within 10000 ms, before the main root
            // settles its own printing.
            QVERIFY(QTest::qWaitFor([&] { return b.Printing().pending() == 0; }, 10000));
        }
        QVERIFY(f.settlePrinting());
        const QStringList before = f.snapshot();
        bool ok = false;
        f.biz->BillOps().PreCheckOut(bill, undo ? CBillOps::PreCheck::Undo : CBillOps::PreCheck::Check, ok);
        QCOMPARE(ok, accepted);
        cBill b;
        QVERIFY(b.Load(bill));
        if (!accepted) {
            // A refusal has exactly this error text and leaves the snapshot as it was.
            QCOMPARE(f.biz->BillOps().LastError(), QStringLiteral("不允许埋单"));
            QCOMPARE(f.snapshot(), before);
            return;
        }
        QCOMPARE(b.IsChecked(), !undo);
        // CheckCount is 1 in both accepted rows. Checking an open bill counts once, and undoing
        // another terminal's check does not add to the count.
        QCOMPARE(b.CheckCount(), 1);
    }

    // Money and quantities read back exactly on both engines, round, tiny
    // and large: in the line, in the bill's sums after another terminal adds
    // a dish and after a recount, and on the kitchen and total tickets.
    void numbersReadBackExactly_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("price");
        // Each row gives an amount and a price, ranging from 0.0001 up to 99999999999.9999.
        const char* const rows[][2] = {
            {"1", "100000"},      {"1", "1000000"},          {"1", "2000000"},  {"1", "10000000"},
            {"1", "12000000"},    {"1", "0.0005"},           {"1", "0.0001"},   {"100000", "1"},
            {"1000000", "0.01"},  {"12000000", "1"},         {"0.0005", "100"}, {"0.0001", "1"},
            {"2.5", "1234.5678"}, {"99999999999.9999", "0"},
        };
        for (const QString& e : TestDb::engines())
            for (const auto& r : rows)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2 x %3").arg(e, r[0], r[1])))
                    << e << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]);
    }
    void numbersReadBackExactly()
    {
        QFETCH(QString, engine);
        QFETCH(QString, amount);
        QFETCH(QString, price);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("numbers")));
        // With the area's service rate at 0, the due is just the consume sum rounded to two
        // places.
        QVERIFY(f.exec(QStringLiteral("UPDATE tb_TableArea SET ServiceRate = 0")));
        const Currency a = Currency::fromString(amount), p = Currency::fromString(price);
        const QString bill = f.open(QStringLiteral("A01"));
        const QStringList ids = f.send(bill, {BusinessFixture::item("M01", "红烧肉", a, p, p)});
        QCOMPARE(ids.size(), 1);
        QVERIFY(f.settlePrinting());
        cBillItem line;
        QVERIFY(line.Load(ids[0]));
        QCOMPARE(line.MenuAmount(), a);
        QCOMPARE(line.MenuPrice(), p);
        // The line's worth is amount × price, kept to four places. For example, 2.5 × 1234.5678 =
        // 3086.4195.
        const Currency first = a * p;
        cBill b;
        QVERIFY(b.Load(bill));
        QCOMPARE(b.SumOfConsume(), first);

        // Another terminal reads the bill's sums and adds a dish of 38.
        {
            // This root shares the main connection. It adds a dish of 38, so the stored sums must
            // carry the first line's worth through a second write exactly.
            CBusiness other;
            other.Init(f.db);
            other.setUserID(QStringLiteral("9001"));
            cBillItem dish = BusinessFixture::item("M03", "清蒸鱼", 1, 38, 38);
            bool ok = false;
            other.BillItemOps().AddItem(bill, dish, ok);
            QVERIFY2(ok, qPrintable(other.BillItemOps().LastError()));
            other.Printing().dropQueued();
        }
        QVERIFY(b.Load(bill));
        QCOMPARE(b.SumOfConsume(), first + Currency(38));
        // A recount reads every line back.
        bool ok = false;
        // Setting the service rate to zero again makes the library recount every line. Its due is
        // then checked as the consume sum rounded to two places, for example 3124.4195 as 3124.42.
        f.biz->BillOps().ChangeServiceRate(bill, Currency(), ok);
        QVERIFY2(ok, qPrintable(f.biz->BillOps().LastError()));
        QVERIFY(b.Load(bill));
        QCOMPARE(b.SumOfConsume(), first + Currency(38));
        QCOMPARE(b.SumToPay(), (first + Currency(38)).rounded(2));

        const QString kitchen =
            f.scalar(
                 QStringLiteral("SELECT i.LineText FROM prn_PrintJobItem i JOIN prn_PrintJob j ON j.JobID = "
                                "i.JobID WHERE j.JobKind = 0 AND i.LineText LIKE ?"),
                 {QStringLiteral("红烧肉%")})
                .toString();
        // The kitchen ticket names the dish and its amount with trailing zeros stripped, for
        // example "2.5" for 2.5.
        QCOMPARE(kitchen, QStringLiteral("红烧肉 %1份").arg(plain(a)));
        f.biz->BillOps().RePrintTotalBill(bill, ok);
        QVERIFY(ok);
        const QString total =
            f.scalar(
                 QStringLiteral("SELECT i.LineText FROM prn_PrintJobItem i JOIN prn_PrintJob j ON j.JobID = "
                                "i.JobID WHERE j.Title = ? AND i.LineText LIKE ?"),
                 {QStringLiteral("总单(重印)"), QStringLiteral("红烧肉%")})
                .toString();
        // The reprinted total ticket adds the line's worth to two places after the amount.
        QCOMPARE(total, QStringLiteral("红烧肉 %1份 %2").arg(plain(a), first.toString(2)));
        QVERIFY(f.settlePrinting());
    }

    // One limit for prices, quantities and every sum: at it a value is
    // stored and read back exactly; an operation that would go beyond it is
    // refused with the limit named, and nothing changes.
    void moneyLimit_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("accepted");
        struct Row
        {
            const char* op;
            bool accepted;
        };
        const Row rows[] = {
            {"price at the limit", true},
            {"quantity at the limit", true},
            {"price beyond the limit", false},
            {"quantity beyond the limit", false},
            {"cooking-way price beyond the limit", false},
            {"product beyond the limit", false},
            {"product beyond the 64-bit range", false},
            {"due rounds beyond the limit", false},
            {"second send beyond the limit", false},
            {"service beyond the limit", false},
            {"new price beyond the limit", false},
            {"new amount beyond the limit", false},
            {"payment beyond the limit", false},
        };
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::newRow(qPrintable(e + ": " + r.op)) << e << QString::fromLatin1(r.op) << r.accepted;
    }
    void moneyLimit()
    {
        QFETCH(QString, engine);
        QFETCH(QString, op);
        QFETCH(bool, accepted);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("limit")));
        QVERIFY(f.exec(QStringLiteral("UPDATE tb_TableArea SET ServiceRate = 0")));
        const QString bill = f.open(QStringLiteral("A01"));
        // The limit itself must be within range. One raw unit above it, or one below its negative,
        // must not be.
        const Currency limit = Currency::limit();
        // The largest two-place value below the limit, 99999999999.99.
        const Currency cents = money("99999999999.99");
        QVERIFY(limit.withinLimit());
        QVERIFY(!(limit + Currency::fromRaw(1)).withinLimit());
        QVERIFY(!(-limit - Currency::fromRaw(1)).withinLimit());
        // A line worth 60000000000 is already on the bill, so the rows that double it can be
        // checked against the limit.
        QStringList ids = f.send(bill, {BusinessFixture::item("M01", "红烧肉", 1, 60'000'000'000LL, 0)});
        QCOMPARE(ids.size(), 1);
        QVERIFY(f.settlePrinting());
        const QStringList before = f.snapshot();
        CBillItemOps& items = f.biz->BillItemOps();
        CBillOps& bills = f.biz->BillOps();
        bool ok = false;
        QString error;
        auto add = [&](Currency amount, Currency price) {
            cBillItem it = BusinessFixture::item("M03", "清蒸鱼", amount, price, 0);
            items.AddItem(bill, it, ok);
            error = items.LastError();
            return it.BillItemID();
        };
        Currency expectAmount, expectPrice;
        QString added;
        if (op == "price at the limit") {
            // What is on the bill already is taken back first.
            items.CancelItem(ids[0], 1, 0, QString(), QString(), ok);
            QVERIFY(ok);
            added = add(1, cents);
            expectAmount = 1;
            expectPrice = cents;
        } else if (op == "quantity at the limit") {
            // A quantity at the limit is priced 0, so it adds nothing to the due, which stays at
            // 60000000000.
            added = add(limit, 0);
            expectAmount = limit;
        } else if (op == "price beyond the limit") {
            add(1, limit + Currency::fromRaw(1));
        } else if (op == "quantity beyond the limit") {
            add(limit + Currency::fromRaw(1), 0);
        } else if (op == "cooking-way price beyond the limit") {
            cBillItem it = BusinessFixture::item("M03", "清蒸鱼", 1, 1, 0);
            it.SubItems().Add(BusinessFixture::cookway("C1", "加辣", limit + Currency::fromRaw(1), 1));
            items.AddItem(bill, it, ok);
            error = items.LastError();
        } else if (op == "product beyond the limit") {
            add(3, money("20000000000"));
        } else if (op == "product beyond the 64-bit range") {
            // 99999999999 × 99999999999 is about 10^22, which exceeds the 64-bit integer range of
            // about 9.2 × 10^18 even before any decimal scaling.
            add(money("99999999999"), money("99999999999"));
        } else if (op == "due rounds beyond the limit") {
            items.CancelItem(ids[0], 1, 0, QString(), QString(), ok);
            QVERIFY(ok);
            // After the cancel, a second snapshot is taken, so the refused add below is compared
            // with the bill as cancelled rather than with the one before.
            const QStringList cancelled = f.snapshot();
            add(1, limit); // 99999999999.9999 is due as 100000000000.00
            QVERIFY(!ok);
            QCOMPARE(f.snapshot(), cancelled);
            QVERIFY2(error.contains(limit.toString()), qPrintable(error));
            return;
        } else if (op == "second send beyond the limit") {
            // Sending a second line of 60000000000 must fail. An empty ID list counts as the
            // refusal, and the error is taken from the item ops.
            QVERIFY(f.send(bill, {BusinessFixture::item("M03", "清蒸鱼", 1, 60'000'000'000LL, 0)}).isEmpty());
            error = items.LastError();
            ok = false;
        } else if (op == "service beyond the limit") {
            bills.ChangeServiceRate(bill, Currency::fromRaw(7000), ok);
            error = bills.LastError();
        } else if (op == "new price beyond the limit") {
            items.ChangePrice(ids[0], limit + Currency::fromRaw(1), 0, QString(), ok);
            error = items.LastError();
        } else if (op == "new amount beyond the limit") {
            // Raising the existing line's amount to 2 makes it worth 2 × 60000000000 =
            // 120000000000, which is beyond the limit.
            items.ChangeAmount(ids[0], 2, QStringLiteral("1"), QStringLiteral("份"), QString(), ok);
            error = items.LastError();
        } else if (op == "payment beyond the limit") {
            // A single payment of 100000000000 exceeds 99999999999.9999.
            bills.CheckOut(bill, *payments(QStringLiteral("10101=100000000000")), 0, true, ok);
            error = bills.LastError();
        }
        QVERIFY2(ok == accepted, qPrintable(error));
        if (!accepted) {
            // Every refusal names the limit as printed by limit.toString() and leaves the snapshot
            // unchanged.
            QVERIFY2(error.contains(limit.toString()), qPrintable(error));
            QCOMPARE(f.snapshot(), before);
            return;
        }
        cBillItem line;
        QVERIFY(line.Load(added));
        QCOMPARE(line.MenuAmount(), expectAmount);
        QCOMPARE(line.MenuPrice(), expectPrice);
        cBill b;
        QVERIFY(b.Load(bill));
        // The only accepted rows are the two at the limit. After the price row the bill holds just
        // the cents line; after the quantity row it holds the 60000000000 line plus a line priced
        // 0.
        QCOMPARE(b.SumToPay(), op == "price at the limit" ? cents : money("60000000000"));
    }

    // Texts that do not fit their column, or hold control characters, are
    // refused before anything is written, with their own reason naming the
    // field and its limit, the same way on both engines; those that fit are
    // stored whole.
    void textsAreStoredWholeOrRefused_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("why"); // "" accepted, else in the refusal
        struct Row
        {
            const char* op;
            int length;
            const char* why;
        };
        // Lengths on each side of the column limits: 255 for reasons and remarks, 40 for the paper
        // bill number and 100 for dish names. The last rows use short texts to check a control
        // character and a menu ID that does not exist.
        const Row rows[] = {
            {"cancel reason", 120, ""},
            {"cancel reason", 255, ""},
            {"cancel reason", 256, "cancel reason is 256 characters long; at most 255"},
            {"cancel reason", 10000, "cancel reason is 10000 characters long; at most 255"},
            {"cancel remark", 255, ""},
            {"cancel remark", 256, "remark is 256 characters long; at most 255"},
            {"hurry remark", 255, ""},
            {"hurry remark", 300, "remark is 300 characters long; at most 255"},
            {"merge remark", 256, "remark is 256 characters long; at most 255"},
            {"paper bill number", 40, ""},
            {"paper bill number", 41, "paper bill number is 41 characters long; at most 40"},
            {"dish name", 100, ""},
            {"dish name", 101, "MenuName is 101 characters long; at most 100"},
            {"request with a NUL", 5, "Request holds a control character"},
            {"cancel reason with a line feed", 5, "cancel reason holds a control character"},
            {"dish not on the menu", 0, "the dish NOPE-999 is not on the menu"},
        };
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2 of %3").arg(e, r.op).arg(r.length)))
                    << e << QString::fromLatin1(r.op) << r.length << QString::fromLatin1(r.why);
    }
    void textsAreStoredWholeOrRefused()
    {
        QFETCH(QString, engine);
        QFETCH(QString, op);
        QFETCH(int, length);
        QFETCH(QString, why);
        BusinessFixture f;
        QVERIFY(f.setUp(engine, QStringLiteral("texts")));
        QString bill;
        const QStringList ids = sentBill(f, bill);
        QCOMPARE(ids.size(), 1);
        // A second bill on A02 receives the dish rows and is the source of the merge.
        const QString other = f.open(QStringLiteral("A02"));
        const QStringList before = f.snapshot();
        // Chinese text: a column's limit counts characters, not bytes.
        const QString text = QString(length, QChar(0x83DC));
        bool ok = false;
        QString error;
        QString stored; // SQL reading back what was stored
        QVariantList key;
        CBillItemOps& items = f.biz->BillItemOps();
        if (op == "cancel reason" || op == "cancel remark") {
            const bool reason = op == "cancel reason";
            // CancelItem takes the reason before the remark. Each row fills only the one being
            // checked and leaves the other as an empty QString.
            items.CancelItem(ids[0], 1, 0, reason ? text : QString(), reason ? QString() : text, ok);
            error = items.LastError();
            stored = reason ? QStringLiteral("SELECT Reason FROM bi_ItemLog WHERE Operation = 'Cancel'")
                            : QStringLiteral("SELECT Remark FROM bi_ItemLog WHERE Operation = 'Cancel'");
        } else if (op == "cancel reason with a line feed") {
            items.CancelItem(ids[0], 1, 0, QStringLiteral("不要\n辣"), QString(), ok);
            error = items.LastError();
        } else if (op == "hurry remark") {
            items.HurryItem(ids[0], text, ok);
            error = items.LastError();
            stored = QStringLiteral("SELECT Remark FROM bi_ItemLog WHERE Operation = 'Hurry'");
        } else if (op == "merge remark") {
            QString merged;
            // The remark text is passed to the merge of A02 into A01, together with both bills'
            // IDs as the fixture reads them.
            f.biz->TableOps().MergeTable(QStringLiteral("A02"), QStringLiteral("A01"), 0, 0, merged, text,
                                         ok, f.billOn(QStringLiteral("A02")), f.billOn(QStringLiteral("A01")));
            error = f.biz->TableOps().LastError();
        } else if (op == "paper bill number") {
            QString opened;
            // The paper bill number is a string of '9' characters of the row's length. It is
            // stored as OriginalID on the bill of sub-table 1.
            f.biz->TableOps().OpenTable(QStringLiteral("A01"), 1, 2, opened,
                                        QString(length, QLatin1Char('9')), ok);
            error = f.biz->TableOps().LastError();
            stored = QStringLiteral("SELECT OriginalID FROM bi_TempBill WHERE SubTableNo = 1");
        } else if (op == "dish name" || op == "request with a NUL" || op == "dish not on the menu") {
            cBillItem it =
                BusinessFixture::item(op == "dish not on the menu" ? "NOPE-999" : "M03", "清蒸鱼", 1, 8, 8);
            if (op == "dish name") it.setMenuName(text);
            if (op == "request with a NUL")
                it.setRequest(QStringLiteral("少辣") + QChar(0) + QStringLiteral("糖"));
            items.AddItem(other, it, ok);
            error = items.LastError();
            stored = QStringLiteral("SELECT MenuName FROM bi_TempBillItem WHERE MenuID = 'M03'");
        }
        // Any queued print jobs are discarded before the checks.
        f.biz->Printing().dropQueued();
        if (!why.isEmpty()) {
            QVERIFY(!ok);
            QVERIFY2(error.contains(why), qPrintable(error));
            QCOMPARE(f.snapshot(), before);
            return;
        }
        QVERIFY2(ok, qPrintable(error));
        // Only rows with a read-back query check the stored text. Its length must equal the row's
        // length, and for the paper bill number only the length is compared, since that value is
        // digits rather than the generated text.
        if (!stored.isEmpty()) {
            const QString back = f.scalar(stored).toString();
            QCOMPARE(back.size(), length);
            if (op != "paper bill number") QCOMPARE(back, text);
        }
        if (op == "cancel reason") {
            // An accepted cancel reason must also be stored whole on the line, and must appear
            // exactly once among the printed ticket lines, prefixed with "原因: ".
            QCOMPARE(f.scalar(QStringLiteral("SELECT CancelReason FROM bi_TempBillItem WHERE BillItemID = ?"),
                              {ids[0]})
                         .toString(),
                     text);
            // The reason is printed whole on the kitchen's cancel ticket.
            QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM prn_PrintJobItem WHERE LineText = ?"),
                              {QStringLiteral("原因: ") + text})
                         .toInt(),
                     1);
        }
    }

    // A number typed with a comma that is not a thousands separator is
    // refused by the record, not read as a bigger number.
    void numberTextIsReadCleanly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored"); // "" refused
        QTest::newRow("decimal comma") << "1,5"
                                       << "";
        QTest::newRow("two-digit group") << "12,34"
                                         << "";
        QTest::newRow("point") << "1.5"
                               << "1.5";
        QTest::newRow("thousands") << "1,234.5"
                                   << "1234.5";
        QTest::newRow("letters") << "1.5kg"
                                 << "";
    }
    void numberTextIsReadCleanly()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        cBillItem item;
        // The amount starts at 7, so a refused put can be seen to leave it unchanged.
        item.setMenuAmount(7);
        // put returns whether the text was accepted. "1,234.5" is read as 1234.5, while "1,5",
        // "12,34" and "1.5kg" are refused.
        QCOMPARE(item.put("MenuAmount", text), !stored.isEmpty());
        QCOMPARE(item.MenuAmount(), stored.isEmpty() ? Currency(7) : Currency::fromString(stored));
    }
};

// QTEST_GUILESS_MAIN supplies a main that runs each private slot of this class under a
// QCoreApplication.
QTEST_GUILESS_MAIN(tst_BillGuards)
#include "tst_BillGuards.moc"
