/*
 * Drives the checkout dialog frmCheckOut through its buttons and keypad on the demo restaurant,
 * once for each engine in TestDb::engines(). Each case checks both what the dialog shows and what
 * the library then holds in the bill, payment, card, account and print tables. The checkout opens
 * modal dialogs: the account picker, alerts, questions, the supervisor check and the member swipe.
 * Each is answered by a handler queued with ModalAnswerer before the click that opens it, and
 * cleanup fails the case if a queued answer is never used. Helpers build a one-line bill on table
 * 101, type amounts on the keypad and play payment steps from a short text. Shown and stored
 * payments are rendered in one "subject=amount/local@account" form, so both compare as plain
 * strings.
 */
#include "AppPath.h"
#include "CControl.h"
#include "CSetting.h"
#include "frmAccounts.h"
#include "frmCheckOut.h"
#include "frmDoDiscount.h"
#include "frmMemberCheck.h"
#include "IniFile.h"
#include "KeypadScript.h"
#include "modBillView.h"
#include "modControls.h"
#include "modDisplay.h"
#include "PtyPair.h"
#include "TestDb.h"
#include "TouchTest.h"
#include "TouchTimer.h"

#include "CCustomerDisplay.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace KeypadScript;

// The checkout dialog on the demo restaurant, on every engine: payment
// lines in every kind of subject, the four ways to settle, the rights and
// supervisors they ask for, the drawer after a stored settlement and the
// receipt. Users: 1001 every right, 2001 a waiter (no checkout right),
// 3001 a cashier (25-27, not 28). Demo subjects: 10101 人民币, 10102 港币
// 0.92, 10103 美元 7.1, 20101 会员卡, 30101 挂帐, 40101 银行卡, 40102 移动支付;
// accounts 001 (credit 5000), 002 (balance 320, credit 3000); member
// M0001 with card C0001 (balance 500).
class tst_CheckOut : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The test database. use() switches it to an engine, and its prepare hook, set in
    // initTestCase, redirects the printers into m_dir and clears setting 200.
    TouchDb m_db;
    // Bills the till reports as shown, collected through TouchTest::NoteBillsShown; init empties
    // the list before each case.
    QStringList m_shown;

    // A bill on 101 whose lines come to the due (one line of that price).
    QString billFor(const QString& price, const QString& menuID = QStringLiteral("1001"))
    {
        // An empty ID means no bill could be opened on table 101, and every caller checks for it.
        const QString billID = m_db.openBill(QStringLiteral("101"));
        if (billID.isEmpty()) return {};
        // One line of amount 1 with both prices set to the given price, so the bill's due is that
        // price. While setting 200 is empty, billFor("128.5") gives a due of 128.50.
        cBillItem i;
        i.setMenuID(menuID);
        i.setMenuName(QStringLiteral("宫保鸡丁"));
        i.setMenuUnitID(QStringLiteral("01"));
        i.setMenuUnitName(QStringLiteral("份"));
        i.setMenuAmount(Currency(1));
        i.setMenuPrice(Currency::fromString(price));
        i.setMenuPrice2(Currency::fromString(price));
        bool ok = false;
        // AddItem reports through ok; a refused line returns an empty ID, so the caller's check
        // fails instead of running on an empty bill.
        gBusiness->BillItemOps().AddItem(billID, i, ok);
        return ok ? billID : QString();
    }
    static void type(frmCheckOut* f, const QString& amount)
    {
        // Clearing first makes every amount start from an empty field. An empty amount leaves the
        // field empty, which the payment cases read as "pay what is owed". "1.5" becomes Cls, key
        // 1, point, key 5.
        f->btnCls->click();
        for (QChar c : amount) {
            if (c == '.')
                f->btnPoint->click();
            else
                f->btnNum[c.digitValue()]->click();
        }
    }
    // Answers the account picker: "001" chooses it, "-" cancels; "!" after
    // it accepts the credit warning, "?" refuses it (then cancels).
    static void answerAccounts(const QString& answer)
    {
        // The first three characters are the account ID: "002?" gives "002", and "-" stays "-".
        const QString id = answer.left(3);
        // The picker is modal and the click that opens it does not return until it closes, so the
        // answer must be queued beforehand.
        ModalAnswerer::enqueue(
            [id](QWidget* w) {
                auto* dlg = static_cast<frmAccounts*>(w);
                if (id == "-") return dlg->cmdCancel->click();
                // Selects the row whose item holds the ID in its user-role data. If no row
                // matches, nothing is selected and OK is still clicked.
                for (int r = 0; r < dlg->lvwAccounts->topLevelItemCount(); ++r)
                    if (dlg->lvwAccounts->topLevelItem(r)->data(0, Qt::UserRole).toString() == id)
                        dlg->lvwAccounts->setCurrentItem(dlg->lvwAccounts->topLevelItem(r));
                dlg->cmdOK->click();
                // If OK left the picker open, Cancel closes it so the modal loop ends.
                if (dlg->isVisible()) dlg->cmdCancel->click();
            },
            "frmAccounts");
        // The credit warning comes up after the picker closes, so its answer is queued after the
        // picker's. nullptr drops its text.
        if (answer.endsWith('!')) answerBox("frmMsgForm", "cmdOK", nullptr);
        if (answer.endsWith('?')) answerBox("frmMsgForm", "cmdCancel", nullptr);
    }
    // Plays "subject:amount[@account][#]" steps separated by ";"; "#" marks
    // a step that is refused with a message (kept in alerts).
    static void addLines(frmCheckOut* f, const QString& steps, QStringList* alerts = nullptr)
    {
        // "30101:3000@002!" gives subject 30101, amount 3000 and account answer "002!". Empty
        // steps are skipped, so an empty string plays nothing.
        for (QString step : steps.split(';', Qt::SkipEmptyParts)) {
            // The '#' is stripped first so it never reaches the amount or the account.
            const bool refused = step.endsWith('#');
            if (refused) step.chop(1);
            const QString subject = step.section(':', 0, 0);
            // section(':', 1) keeps everything after the first colon; the '@' part is then split
            // off. "10101:" gives an empty amount and no account.
            QString amount = step.section(':', 1);
            const QString account = amount.section('@', 1);
            amount = amount.section('@', 0, 0);
            if (!account.isEmpty()) answerAccounts(account);
            // The refusal alert is answered and its text appended to alerts, which the caller
            // compares with the expected messages.
            if (refused) answerBox("frmAlert", "cmdOK", alerts);
            // QVERIFY2 fails with the subject ID in its message when the subject cannot be chosen.
            QVERIFY2(f->SelectSubject(subject), qPrintable(subject));
            type(f, amount);
            f->cmdAdd->click();
        }
    }
    // Renders the lines in display order, for example "10101=200.00/200.00" or
    // "30101=100.00/100.00@001". The first amount is in the subject's money and the second in
    // local money.
    static QString linesOf(const frmCheckOut& f)
    {
        QStringList out;
        for (const auto& p : f.Payments())
            out << QStringLiteral("%1=%2/%3%4")
                       .arg(p->SubjectID(), p->Amount().toString(2), p->LocalAmount().toString(2),
                            p->AccountID().isEmpty() ? QString() : QLatin1Char('@') + p->AccountID());
        return out.join(' ');
    }
    // Same format as linesOf, read from the stored payments ordered by PaymentID. An exact match
    // therefore also checks that storage keeps the screen's order.
    QString storedPayments(const QString& billID)
    {
        QSqlQuery q(m_db.db);
        q.prepare("SELECT SubjectID, Amount, LocalAmount, AccountID FROM bi_BillPayment WHERE BillID = ? "
                  "ORDER BY PaymentID");
        q.addBindValue(billID);
        q.exec();
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1=%2/%3%4")
                       .arg(q.value(0).toString(), Currency::fromVariant(q.value(1)).toString(2),
                            Currency::fromVariant(q.value(2)).toString(2),
                            q.value(3).toString().isEmpty() ? QString() : '@' + q.value(3).toString());
        return out.join(' ');
    }
    Currency money(const QString& sql, const QVariantList& values = {})
    {
        // Reads one scalar as Currency, so comparisons stay in Currency and never in floating
        // point.
        return Currency::fromVariant(m_db.scalar(sql, values));
    }
    // The demo restaurant as shipped: cards and accounts as the cases expect them.
    void use(const QString& engine)
    {
        // The demo data is reset because earlier cases charge them: card C0001 back to 500,
        // account 001 to 0 and account 002 to 320.
        m_db.use(engine);
        QVERIFY(m_db.exec("UPDATE mb_MemberCard SET Balance = 500 WHERE MemberCardID = 'C0001'"));
        QVERIFY(m_db.exec("UPDATE dd_Account SET Balance = 0 WHERE AccountID = '001'"));
        QVERIFY(m_db.exec("UPDATE dd_Account SET Balance = 320 WHERE AccountID = '002'"));
    }
    // Writes through the live business root; cases that need the new value to take effect follow
    // this with reopen.
    void set(int number, const QString& value) { QVERIFY(gBusiness->Setting().SetSetting(number, value)); }
    // Settings are cached by the library: a new business root reads them anew.
    void reopen(const QString& engine)
    {
        // Going through close and use also applies the balance resets in use() again, unlike
        // rereadSettings.
        m_db.close();
        use(engine);
    }
    // The same, keeping the bills: the till's library after its settings
    // cache ran out.
    void rereadSettings()
    {
        // Replaces the global business object on the same connection, so open bills stay. The
        // login puts the current user, gUserID, back on the new object.
        delete gBusiness;
        gBusiness = new CBusiness;
        QVERIFY(gBusiness->Init(m_db.db));
        m_db.login(gUserID);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The harness works in the temporary folder, where the receipt and kitchen files are also
        // written.
        TouchTest::Start(m_dir.path());
        TouchTest::NoteBillsShown(&m_shown);
        // The receipt printer prints to a file of the test's folder.
        m_db.prepare = [this](TouchDb& d) {
            QVERIFY(d.exec("UPDATE prn_Printer SET Address = ? WHERE PrinterID = 'R1'",
                           {m_dir.filePath("receipt-" + d.engine + ".prn")}));
            QVERIFY(d.exec("UPDATE prn_Printer SET Address = ? WHERE PrinterID <> 'R1'",
                           {m_dir.filePath("kitchen-" + d.engine + ".prn")}));
            // Dues to the cent unless a case carries them.
            QVERIFY(CSetting(d.db).SetSetting(200, QString()));
        };
    }
    void init()
    {
        // Each case starts with no shown bills and no queued answers.
        m_shown.clear();
        ModalAnswerer::clear();
    }
    void cleanup()
    {
        // Fails the case when a queued answer was never taken, that is, when an expected dialog
        // never opened.
        TouchTest::NoAnswerLeft();
    }
    void cleanupTestCase() { m_db.close(); }

    // Adding, merging and removing payment lines, the sums they show, and
    // what the normal checkout stores from them (or refuses, storing nothing).
    void paymentLines_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("due");
        QTest::addColumn<bool>("member"); // M0001 bound to the bill
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("alerts");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("sums");   // paid|change as shown
        QTest::addColumn<QString>("stored"); // after the checkout; "" = refused
        // Rows are written once and crossed with every engine below, giving one data row per
        // engine and case.
        struct Row
        {
            const char *name, *due;
            bool member;
            const char *steps, *alerts, *lines, *sums, *stored;
        };
        // Worked sums: 200 against 128.50 gives change 71.50. 142 / 7.1 = 20.00 dollars. 100 /
        // 0.92 = 108.695… is shown as 108.70, whose 100.004 local is stored as 100.00. Five
        // subjects make 1 + 0.92 + 7.10 + 1 + 1 = 11.02, exactly the due. In the mixed row, 100 +
        // 100 + 150 = 350 gives 50 change. The alerts column lists the messages in order,
        // separated by '|'.
        const Row rows[] = {
            {"cash with change", "128.5", false, "10101:200", "", "10101=200.00/200.00", "200.00|71.50",
             "10101=200.00/200.00"},
            {"empty field pays what is owed", "128.5", false, "10101:", "", "10101=128.50/128.50",
             "128.50|0.00", "10101=128.50/128.50"},
            {"foreign currency at its rate", "142", false, "10103:", "", "10103=20.00/142.00", "142.00|0.00",
             "10103=20.00/142.00"},
            {"rate with a fourth decimal", "100", false, "10102:", "", "10102=108.70/100.00", "100.00|0.00",
             "10102=108.70/100.00"},
            {"same subject twice merges", "100", false, "10101:30;10101:80", "", "10101=110.00/110.00",
             "110.00|10.00", "10101=110.00/110.00"},
            {"cash, member card and account mixed", "300", true, "20101:100;30101:100@001;10101:150", "",
             "20101=100.00/100.00 30101=100.00/100.00@001 10101=150.00/150.00", "350.00|50.00",
             "20101=100.00/100.00 30101=100.00/100.00@001 10101=150.00/150.00"},
            {"member card without a member", "100", false, "20101:50#", "要使用会员卡结账，请先刷卡！", "",
             "0.00|-100.00", ""},
            {"member card up to its balance", "500", true, "20101:500;20101:0.01#",
             "该会员卡余额不足：500.00！", "20101=500.00/500.00", "500.00|0.00", "20101=500.00/500.00"},
            {"account picker cancelled", "100", false, "30101:100@-", "", "", "0.00|-100.00", ""},
            {"credit warning refused", "3000", false, "30101:3000@002?", "", "", "0.00|-3000.00", ""},
            {"account over its limit stores nothing", "3000", false, "30101:3000@002!",
             "结帐失败：请重新选择支付方式及录入结帐金额！", "30101=3000.00/3000.00@002", "3000.00|0.00", ""},
            {"zero amount once paid", "50", false, "10101:50;10101:#", "支付金额不能为0！",
             "10101=50.00/50.00", "50.00|0.00", "10101=50.00/50.00"},
            {"sixth subject refused", "11.02", false, "10101:1;10102:1;10103:1;40101:1;40102:1;30101:1#",
             "最多只能使用5种支付方式进行组合结帐！",
             "10101=1.00/1.00 10102=1.00/0.92 10103=1.00/7.10 40101=1.00/1.00 40102=1.00/1.00", "11.02|0.00",
             "10101=1.00/1.00 10102=1.00/0.92 10103=1.00/7.10 40101=1.00/1.00 40102=1.00/1.00"},
            {"change short by a cent", "100", false, "10101:99.99", "不允许结帐：找零不能小于0！",
             "10101=99.99/99.99", "99.99|-0.01", ""},
            {"change from a card refused", "100", true, "20101:150",
             "结帐失败：请重新选择支付方式及录入结帐金额！", "20101=150.00/150.00", "150.00|50.00", ""},
        };
        // Row names read like "sqlite cash with change", so a failure names both engine and case.
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::addRow("%s %s", qPrintable(e), r.name)
                    << e << r.due << r.member << r.steps << QString::fromUtf8(r.alerts) << r.lines << r.sums
                    << r.stored;
    }
    void paymentLines()
    {
        QFETCH(QString, engine);
        QFETCH(QString, due);
        QFETCH(bool, member);
        QFETCH(QString, steps);
        QFETCH(QString, alerts);
        QFETCH(QString, lines);
        QFETCH(QString, sums);
        QFETCH(QString, stored);
        use(engine);
        // The bill's due is the row's price, because one line of amount 1 carries it.
        const QString billID = billFor(due);
        QVERIFY(!billID.isEmpty());
        if (member) {
            bool ok = false;
            // Binding M0001 is what allows member-card lines; DoDiscount at rate 1 keeps the due
            // equal to the price.
            gBusiness->BillOps().SetMember(billID, "M0001", ok);
            QVERIFY(ok);
            // The member's own discount is not under test here.
            gBusiness->BillOps().DoDiscount(billID, QString(), Currency(1), ok);
            QVERIFY(ok);
        }
        // Balances before the checkout, so settled rows can compare the charge and refused rows
        // can show nothing moved.
        const Currency cardBefore = money("SELECT Balance FROM mb_MemberCard WHERE MemberCardID = 'C0001'");
        const Currency accountBefore = money("SELECT Balance FROM dd_Account WHERE AccountID = '001'");
        frmCheckOut form;
        QVERIFY(form.Prepare(billID));
        form.show();
        QCOMPARE(form.Due(), Currency::fromString(due));
        // lblSum[0] shows the due, lblSum[1] what is paid and lblSum[2] the change, each to two
        // decimals.
        QCOMPARE(form.lblSum[0]->text(), Currency::fromString(due).toString(2));
        QStringList shown;
        addLines(&form, steps, &shown);
        // Alerts raised while adding lines are already in shown; if the row expects more, the last
        // one must come from the checkout click. For example, "change short by a cent" has no line
        // alerts and one expected alert, so the checkout is refused.
        const bool checkoutRefused = shown.size() < alerts.split('|', Qt::SkipEmptyParts).size();
        // Queued before the click because the alert is modal.
        if (checkoutRefused) answerBox("frmAlert", "cmdOK", &shown);
        QCOMPARE(linesOf(form), lines);
        QCOMPARE(form.lblSum[1]->text() + '|' + form.lblSum[2]->text(), sums);
        // Red while money is still owed.
        QCOMPARE(form.lblSum[2]->palette().color(QPalette::WindowText) == QColor(255, 0, 0),
                 form.Change().isNegative());
        // The checkout is clicked only when there are lines. A row that expects a checkout refusal
        // without any line is a broken row and fails here.
        if (form.Payments().Count() > 0)
            form.cmdCheckOut->click();
        else if (checkoutRefused)
            QFAIL("a refused checkout needs payment lines");
        // Every alert, from the lines and from the checkout, in the order it appeared.
        QCOMPARE(shown.join('|'), alerts);
        // A settled checkout sets Result and hides the form; a refused one leaves it open.
        QCOMPARE(form.Result(), !stored.isEmpty());
        QCOMPARE(form.isVisible(), stored.isEmpty());
        QCOMPARE(storedPayments(billID), stored);
        // A refused checkout leaves the bill open in bi_TempBill with no temporary payments. The
        // card and both accounts keep their balances, and 002 is still at the 320 set by use().
        if (stored.isEmpty()) {
            // Nothing settled, nothing charged.
            QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_TempBill WHERE BillID = ?", {billID}).toInt(), 1);
            QCOMPARE(
                m_db.scalar("SELECT COUNT(*) FROM bi_TempBillPayment WHERE BillID = ?", {billID}).toInt(), 0);
            QCOMPARE(money("SELECT Balance FROM mb_MemberCard WHERE MemberCardID = 'C0001'"), cardBefore);
            QCOMPARE(money("SELECT Balance FROM dd_Account WHERE AccountID = '001'"), accountBefore);
            QCOMPARE(money("SELECT Balance FROM dd_Account WHERE AccountID = '002'"), Currency(320));
            // Cancel closes the dialog without settling, so Result stays false.
            form.cmdCancel->click();
            QVERIFY(!form.Result());
            return;
        }
        // The stored change equals the change shown, for example 71.50 in the first row.
        QCOMPARE(money("SELECT SumOfChange FROM bi_Bill WHERE BillID = ?", {billID}), form.Change());
        // The bill records as charging user the one the cases run as unless they log in another,
        // 1001.
        QCOMPARE(m_db.scalar("SELECT ChargeUserID FROM bi_Bill WHERE BillID = ?", {billID}).toString(),
                 QString("1001"));
        // The card is charged by the local amounts of the member-card lines: 100 in the mixed row
        // and 500 in the balance row.
        Currency onCard;
        for (const auto& p : form.Payments())
            if (p->SubjectID() == "20101") onCard += p->LocalAmount();
        QCOMPARE(money("SELECT Balance FROM mb_MemberCard WHERE MemberCardID = 'C0001'"),
                 cardBefore - onCard);
        // Only the mixed row puts 100 on account 001, which raises that account's balance by the
        // same amount.
        if (stored.contains("@001"))
            QCOMPARE(money("SELECT Balance FROM dd_Account WHERE AccountID = '001'"),
                     accountBefore + Currency(100));
        // The table is free again.
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_TempBill WHERE TableID = '101'").toInt(), 0);
    }

    // Member cards and accounts are known by their subject type, whatever
    // their names say in any language.
    void subjectsByTypeNotName()
    {
        for (const QString& engine : TestDb::engines()) {
            use(engine);
            // Swaps names so that 20101 no longer bears the member-card name and bank card 40101
            // does.
            QVERIFY(
                m_db.exec("UPDATE dd_PaySubject SET SubjectName = 'Member card' WHERE SubjectID = '20101'"));
            QVERIFY(m_db.exec("UPDATE dd_PaySubject SET SubjectName = '会员卡' WHERE SubjectID = '40101'"));
            const QString billID = billFor("100");
            frmCheckOut form;
            QVERIFY(form.Prepare(billID));
            form.show();
            QStringList alerts;
            // The member-card line is refused because no member is bound; bank card 60 and account
            // 40 together pay the 100.
            addLines(&form, "20101:50#;40101:60;30101:40@001", &alerts);
            // The names are put back before the comparisons, so a failing compare still leaves the
            // demo data as shipped.
            QVERIFY(m_db.exec("UPDATE dd_PaySubject SET SubjectName = '会员卡' WHERE SubjectID = '20101'"));
            QVERIFY(m_db.exec("UPDATE dd_PaySubject SET SubjectName = '银行卡' WHERE SubjectID = '40101'"));
            QCOMPARE(alerts, QStringList{"要使用会员卡结账，请先刷卡！"});
            QCOMPARE(linesOf(form), QString("40101=60.00/60.00 30101=40.00/40.00@001"));
            form.cmdCheckOut->click();
            QVERIFY(form.Result());
            // Account 001 started at 0 (use()) and took the 40 line.
            QCOMPARE(money("SELECT Balance FROM dd_Account WHERE AccountID = '001'"), Currency(40));
        }
    }

    // The pole display follows the lines: the due while none is entered,
    // then what is paid and the change.
    void poleDisplay()
    {
        use("sqlite");
        QTemporaryDir site;
        // A fresh folder holds MAIN.INI and the display file; the path is set back to m_dir at the
        // end.
        SetAppPath(site.path());
        PtyPair pole;
        QVERIFY2(pole.isReady(), qPrintable(pole.error()));
        // COM3 is mapped to one end of the pseudo-terminal pair; the test reads what arrives at
        // the other end through QSerialPort.
        IniFile(site.filePath("MAIN.INI")).write("Ports", "COM3", pole.a());
        QDir(site.path()).mkpath("display");
        QFile dsp(site.filePath("display/LINE.dsp"));
        QVERIFY(dsp.open(QIODevice::WriteOnly));
        // The templates hold the placeholders {table}, {total}, {paid} and {change}. The file
        // holds a backslash and an r, while the expected bytes end in a real carriage return.
        dsp.write("[Commands]\nCheckOut=T{table}D{total}\\r\nChange=P{paid}C{change}\\r\n");
        dsp.close();
        set(210, "LINE");
        set(211, "com3");
        // Opened after settings 210 (display file name) and 211 (port, written in lower case) are
        // set.
        OpenDisplay();
        QSerialPort peer;
        peer.setPortName(pole.b());
        QVERIFY(peer.open(QIODevice::ReadWrite));
        // Waits up to 5 seconds, reading in 20 ms steps, until at least as many bytes as expected
        // arrived. It returns whatever came, so a mismatch shows in the QCOMPARE.
        auto received = [&](const QByteArray& expected) {
            QByteArray got;
            (void)QTest::qWaitFor(
                [&] {
                    if (peer.bytesAvailable() > 0 || peer.waitForReadyRead(20)) got += peer.readAll();
                    return got.size() >= expected.size();
                },
                5000);
            return got;
        };
        const QString billID = billFor("100");
        frmCheckOut form;
        QVERIFY(form.Prepare(billID));
        // Prepare alone sends the due: table 101 and total 100.00.
        QCOMPARE(received("T101D100.00\r"), QByteArray("T101D100.00\r"));
        form.show();
        addLines(&form, "10101:40");
        // One 40 line shows paid 40.00 and change 40 − 100 = −60.00.
        QCOMPARE(received("P40.00C-60.00\r"), QByteArray("P40.00C-60.00\r"));
        // ctlPayments is numbered from 1; touching the only line removes it, and the display goes
        // back to the due.
        form.ctlPayments[1]->click();
        QCOMPARE(received("T101D100.00\r"), QByteArray("T101D100.00\r"));
        form.cmdCancel->click();
        // Closing the display and clearing 210 and 211 keeps later cases from writing to it.
        CloseDisplay();
        set(210, "");
        set(211, "");
        SetAppPath(m_dir.path());
    }

    // A line is removed by touching it; the others close up in order.
    void removeLine()
    {
        use("sqlite");
        const QString billID = billFor("100");
        frmCheckOut form;
        QVERIFY(form.Prepare(billID));
        form.show();
        // Three lines of 10, 20 and 30 in three subjects.
        addLines(&form, "10101:10;40101:20;40102:30");
        // Slot 2 is the second line, bank card 20; the other two close up into slots 1 and 2.
        form.ctlPayments[2]->click();
        QCOMPARE(linesOf(form), QString("10101=10.00/10.00 40102=30.00/30.00"));
        // Slot 1 shows the subject name first and the amount last.
        QVERIFY(form.ctlPayments[1]->text().startsWith("人民币"));
        QVERIFY(form.ctlPayments[1]->text().endsWith("10.00"));
        QVERIFY(!form.ctlPayments[3]->isVisible());
        // 10 + 30 − 100 = −60.00 still owed.
        QCOMPARE(form.lblSum[2]->text(), QString("-60.00"));
        // Typed keys never reach the amount; the point goes in once.
        QTest::keyClicks(form.txtInput[0], "77");
        // Keyboard input is ignored; only the on-screen keys type.
        QCOMPARE(form.txtInput[0]->text(), QString());
        type(&form, "1.5");
        form.btnPoint->click();
        // The second point is ignored because the amount already has one.
        QCOMPARE(form.txtInput[0]->text(), QString("1.5"));
        form.cmdCancel->click();
        QVERIFY(!form.Result());
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_TempBill WHERE BillID = ?", {billID}).toInt(), 1);
    }

    // ShowMe: modal, true only when settled; a bill that does not load shows nothing.
    void showMe()
    {
        use("sqlite");
        // No answer is queued here, so the call must return false without showing a dialog.
        QVERIFY(!frmCheckOut::ShowMe("no-such-bill"));
        const QString billID = billFor("20");
        // Cancelling the modal dialog makes ShowMe return false.
        ModalAnswerer::enqueue([](QWidget* w) { static_cast<frmCheckOut*>(w)->cmdCancel->click(); },
                               "frmCheckOut");
        QVERIFY(!frmCheckOut::ShowMe(billID));
        ModalAnswerer::enqueue(
            [](QWidget* w) {
                auto* f = static_cast<frmCheckOut*>(w);
                // Paying the exact due of 20 in cash from inside the modal dialog lets ShowMe
                // return true.
                addLines(f, "10101:20");
                f->cmdCheckOut->click();
            },
            "frmCheckOut");
        QVERIFY(frmCheckOut::ShowMe(billID));
        // The settled bill is now in bi_Bill.
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_Bill WHERE BillID = ?", {billID}).toInt(), 1);
    }

    // Setting 200 carries the due to a whole amount; the form shows the due
    // the library settles and pays it exactly.
    void carry_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("due");
        // With 0.5: 12.34 keeps 0.34 cents below the threshold and drops to 12.00; 12.50 reaches
        // it and rises to 13.00; 12.01 drops. With 1, even 0.99 is below the threshold, so every
        // cent is dropped.
        const char* rows[][4] = {{"none", "", "12.34", "12.34"},
                                 {"below the threshold", "0.5", "12.34", "12.00"},
                                 {"at the threshold", "0.5", "12.50", "13.00"},
                                 {"above", "0.5", "12.99", "13.00"},
                                 {"one cent", "0.5", "12.01", "12.00"},
                                 {"1 drops every cent", "1", "12.99", "12.00"}};
        for (const QString& e : TestDb::engines())
            for (const auto& r : rows)
                QTest::addRow("%s %s", qPrintable(e), r[0]) << e << r[1] << r[2] << r[3];
    }
    void carry()
    {
        QFETCH(QString, engine);
        QFETCH(QString, setting);
        QFETCH(QString, price);
        QFETCH(QString, due);
        // reopen is needed because the library reads setting 200 from its cache.
        use(engine);
        set(200, setting);
        reopen(engine);
        const QString billID = billFor(price);
        frmCheckOut form;
        QVERIFY(form.Prepare(billID));
        QCOMPARE(form.lblSum[0]->text(), due);
        form.show();
        // An empty amount pays exactly the carried due, leaving change 0.00.
        addLines(&form, "10101:");
        QCOMPARE(form.lblSum[2]->text(), QString("0.00"));
        form.cmdCheckOut->click();
        QVERIFY(form.Result());
        QCOMPARE(money("SELECT SumToPay FROM bi_Bill WHERE BillID = ?", {billID}), Currency::fromString(due));
        QCOMPARE(money("SELECT SumOfPaid FROM bi_Bill WHERE BillID = ?", {billID}),
                 Currency::fromString(due));
        // The carry is due minus price: 12.00 − 12.34 = −0.34, and 13.00 − 12.50 = 0.50.
        QCOMPARE(money("SELECT SumOfCarry FROM bi_Bill WHERE BillID = ?", {billID}),
                 Currency::fromString(due) - Currency::fromString(price));
        set(200, "");
        reopen(engine);
    }

    // The quick, actual-received and zero checkouts: rights, supervisors,
    // questions, and who is recorded.
    void variants_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("variant");    // quick, just, zero, normal
        QTest::addColumn<int>("mode");           // setting 309 / 310
        QTest::addColumn<QString>("steps");      // payment lines first
        QTest::addColumn<QString>("supervisor"); // "" none asked, "-" cancelled, else the code
        QTest::addColumn<QString>("confirm");    // "" no question, "ok", "no"
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("stored"); // "" nothing; else payments, "zero" for a zero checkout
        QTest::addColumn<QString>("auth");   // AuthUserID stored
        struct Row
        {
            const char *name, *user, *variant;
            int mode;
            const char *steps, *supervisor, *confirm, *alert, *stored, *auth;
        };
        // "quick with lines" expects the dollar and bank-card lines to be replaced by one cash
        // line of the full 100. "just" stores 80 against a due of 100. Rights follow the users in
        // the class comment: 2001 has none of 25–28, and 3001 has 25–27.
        const Row rows[] = {
            {"normal without lines", "1001", "normal", 0, "", "", "", "结帐失败：至少必须有一条支付方式！",
             "", ""},
            {"normal without right 25", "2001", "normal", 0, "10101:100", "", "",
             "不允许结帐：您的权限不足！", "", ""},
            {"quick without lines asks nothing", "3001", "quick", 0, "", "", "", "", "10101=100.00/100.00",
             ""},
            {"quick with lines asks, then pays the due in cash", "1001", "quick", 0, "10103:1;40101:5", "",
             "ok", "", "10101=100.00/100.00", ""},
            {"quick question refused", "1001", "quick", 0, "10101:5", "", "no", "", "", ""},
            {"quick without right 26", "2001", "quick", 0, "", "", "", "不允许快速结帐：您的权限不足！", "",
             ""},
            {"just below the due with own right", "3001", "just", 0, "10101:80", "", "ok", "",
             "10101=80.00/80.00", ""},
            {"just without lines", "3001", "just", 0, "", "", "", "结帐失败：至少必须有一条支付方式！", "",
             ""},
            {"just by a supervisor", "2001", "just", 0, "10101:80", "1001", "", "", "10101=80.00/80.00",
             "1001"},
            {"just mode 2 without right", "2001", "just", 2, "10101:80", "", "",
             "不允许实收结帐：您的权限不足！", "", ""},
            {"just mode 1 supervisor without right", "1001", "just", 1, "10101:80", "2001", "",
             "不允许实收结帐：您的权限不足！", "", ""},
            {"zero with own right and lines", "1001", "zero", 0, "10101:50", "", "ok", "", "zero", ""},
            {"zero question refused", "1001", "zero", 0, "", "", "no", "", "", ""},
            {"zero mode 2 without right", "3001", "zero", 2, "", "", "", "不允许零结帐：您的权限不足！", "",
             ""},
            {"zero by a supervisor", "3001", "zero", 0, "", "1001", "", "", "zero", "1001"},
            {"zero mode 1 asks even the owner", "1001", "zero", 1, "", "1001", "", "", "zero", ""},
            {"zero supervisor without right", "3001", "zero", 1, "", "3001", "",
             "不允许零结帐：您的权限不足！", "", ""},
            {"zero supervisor cancelled", "3001", "zero", 0, "", "-", "", "", "", ""},
        };
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::addRow("%s %s", qPrintable(e), r.name)
                    << e << r.user << r.variant << r.mode << r.steps << r.supervisor << r.confirm
                    << QString::fromUtf8(r.alert) << r.stored << r.auth;
    }
    void variants()
    {
        QFETCH(QString, engine);
        QFETCH(QString, user);
        QFETCH(QString, variant);
        QFETCH(int, mode);
        QFETCH(QString, steps);
        QFETCH(QString, supervisor);
        QFETCH(QString, confirm);
        QFETCH(QString, alert);
        QFETCH(QString, stored);
        QFETCH(QString, auth);
        // The row's mode goes into both 309 and 310; rows set it afresh every time.
        use(engine);
        set(309, QString::number(mode));
        set(310, QString::number(mode));
        const QString billID = billFor("100");
        // Logging in after building the bill makes the checkout run as the row's user.
        m_db.login(user);
        frmCheckOut form;
        QVERIFY(form.Prepare(billID));
        form.show();
        addLines(&form, steps);
        QStringList seen, alerts, questions;
        // A "-" queues an empty code, which cancels the supervisor check; the seen list records
        // that the check opened.
        if (!supervisor.isEmpty()) answerCheckUser(supervisor == "-" ? QString() : supervisor, &seen);
        // Each answer is queued only when the row expects that dialog, so a dialog that never
        // opens leaves an answer behind and fails cleanup.
        if (!confirm.isEmpty()) answerBox("frmMsgForm", confirm == "ok" ? "cmdOK" : "cmdCancel", &questions);
        if (!alert.isEmpty()) answerBox("frmAlert", "cmdOK", &alerts);
        QPushButton* button = variant == "quick"  ? form.cmdQuickCheckOut
                              : variant == "just" ? form.cmdJustCheckOut
                              : variant == "zero" ? form.cmdNullCheckOut
                                                  : form.cmdCheckOut;
        button->click();
        // Exactly the row's alert, at most one question and at most one supervisor check.
        QCOMPARE(alerts, alert.isEmpty() ? QStringList() : QStringList{alert});
        QCOMPARE(questions.size(), confirm.isEmpty() ? 0 : 1);
        QCOMPARE(seen.size(), supervisor.isEmpty() ? 0 : 1);
        QCOMPARE(form.Result(), !stored.isEmpty());
        // The operator of the library is the logged-in one again.
        QCOMPARE(gBusiness->BillOps().UserID(), user);
        // Refused: the bill is still open and no payment is stored.
        if (stored.isEmpty()) {
            QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_TempBill WHERE BillID = ?", {billID}).toInt(), 1);
            QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_BillPayment WHERE BillID = ?", {billID}).toInt(),
                     0);
            form.cmdCancel->click();
            return;
        }
        // A zero checkout stores no payment lines and is flagged IsNullCheckOut.
        QCOMPARE(storedPayments(billID), stored == "zero" ? QString() : stored);
        QCOMPARE(m_db.scalar("SELECT IsNullCheckOut FROM bi_Bill WHERE BillID = ?", {billID}).toInt(),
                 stored == "zero" ? 1 : 0);
        // The charging user is the logged-in one even when a supervisor authorised; AuthUserID
        // holds the supervisor, or stays empty.
        QCOMPARE(m_db.scalar("SELECT ChargeUserID FROM bi_Bill WHERE BillID = ?", {billID}).toString(), user);
        QCOMPARE(m_db.scalar("SELECT AuthUserID FROM bi_Bill WHERE BillID = ?", {billID}).toString(), auth);
        // Paying 80 against a due of 100 stores a change of 0, not −20.
        if (variant == "just")
            QCOMPARE(money("SELECT SumOfChange FROM bi_Bill WHERE BillID = ?", {billID}), Currency());
    }

    // The quick checkout never pays into a subject that is not there.
    void quickWithoutItsSubject()
    {
        for (const QString& engine : TestDb::engines()) {
            use(engine);
            // 10101 is the subject the quick checkout pays into; stopping it makes the quick
            // checkout refuse.
            QVERIFY(m_db.exec("UPDATE dd_PaySubject SET IsStop = 1 WHERE SubjectID = '10101'"));
            const QString billID = billFor("100");
            frmCheckOut form;
            QVERIFY(form.Prepare(billID));
            form.show();
            QStringList alerts;
            answerBox("frmAlert", "cmdOK", &alerts);
            form.cmdQuickCheckOut->click();
            // Restored before the comparisons, so a failing compare does not leave the subject
            // stopped.
            QVERIFY(m_db.exec("UPDATE dd_PaySubject SET IsStop = 0 WHERE SubjectID = '10101'"));
            QCOMPARE(alerts, QStringList{"不允许快速结帐：支付方式10101（人民币）不存在！"});
            QVERIFY(!form.Result());
            QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_TempBill WHERE BillID = ?", {billID}).toInt(), 1);
            form.cmdCancel->click();
        }
    }

    // Another terminal adds to the bill while the dialog is open: the
    // checkout is refused, the new due shows, and the next try settles it.
    // So is the zero checkout: it lets go only the bill the cashier saw.
    void billChangedMeanwhile_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("zero");
        for (const QString& e : TestDb::engines()) {
            QTest::addRow("%s: checkout", qPrintable(e)) << e << false;
            QTest::addRow("%s: zero checkout", qPrintable(e)) << e << true;
        }
    }
    void billChangedMeanwhile()
    {
        QFETCH(QString, engine);
        QFETCH(bool, zero);
        use(engine);
        const QString billID = billFor("100");
        frmCheckOut form;
        QVERIFY(form.Prepare(billID));
        form.show();
        // The normal checkout has 150 in cash ready before the bill changes.
        if (!zero) addLines(&form, "10101:150");
        // The bill is changed behind the open dialog: 100 + 2 × 10 = 120.
        QVERIFY(!m_db.addLine(billID, "1002", Currency(2)).isEmpty()); // 2 x 10 more
        QStringList alerts;
        // The zero checkout asks its question first and is refused after it.
        if (zero) answerBox("frmMsgForm", "cmdOK", nullptr);
        answerBox("frmAlert", "cmdOK", &alerts);
        (zero ? form.cmdNullCheckOut : form.cmdCheckOut)->click();
        QCOMPARE(alerts, QStringList{"结帐失败：该帐单已被修改，请核对应收金额后重新结帐！"});
        QVERIFY(!form.Result());
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_TempBill WHERE BillID = ?", {billID}).toInt(), 1);
        // After the refusal the form shows the new due of 120.
        QCOMPARE(form.lblSum[0]->text(), QString("120.00"));
        if (zero) {
            // A second zero attempt asks the question again.
            answerBox("frmMsgForm", "cmdOK", nullptr);
            form.cmdNullCheckOut->click();
            QVERIFY(form.Result());
            QCOMPARE(m_db.scalar("SELECT IsNullCheckOut FROM bi_Bill WHERE BillID = ?", {billID}).toInt(), 1);
            QCOMPARE(money("SELECT SumToPay FROM bi_Bill WHERE BillID = ?", {billID}), Currency(120));
            return;
        }
        // 150 − 120 = 30.00 change once the new due is shown.
        QCOMPARE(form.lblSum[2]->text(), QString("30.00"));
        form.cmdCheckOut->click();
        QVERIFY(form.Result());
        QCOMPARE(storedPayments(billID), QString("10101=150.00/150.00"));
        QCOMPARE(money("SELECT SumOfChange FROM bi_Bill WHERE BillID = ?", {billID}), Currency(30));
    }

    // A bill stored, or pre-checked, before the back office changed the
    // carry (200) or the service on free dishes (switch 100): the recount
    // under the lock refuses the due the form read from the stored bill.
    // The form then shows the due the library recounted, and the next try
    // of the same checkout settles it, the stored sums being the recount's.
    void settingChangedSinceStored_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("change"); // "carry" 200 to 0.5, "switch" 100 on
        QTest::addColumn<bool>("preChecked");
        QTest::addColumn<QString>("variant"); // normal, quick, zero
        QTest::addColumn<QString>("was");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("change2"); // the change shown after the refusal (normal)
        struct Row
        {
            const char* name;
            const char* change;
            bool preChecked;
            const char *variant, *was, *now, *changeAfter;
        };
        // Carry at 0.5 turns 12.34 into 12.00, so 12.34 paid shows 0.34 change. With switch 100,
        // ten per cent service on 12.34 alone is 1.23, giving 13.57. With service on the free dish
        // of 10 as well, it is 22.34 × 0.1 = 2.23, giving 14.57, so 13.57 paid shows −1.00.
        const Row rows[] = {
            {"carry, stored", "carry", false, "normal", "12.34", "12.00", "0.34"},
            {"carry, pre-checked", "carry", true, "normal", "12.34", "12.00", "0.34"},
            {"carry, quick", "carry", true, "quick", "12.34", "12.00", ""},
            {"carry, zero", "carry", false, "zero", "12.34", "12.00", ""},
            {"switch 100, pre-checked", "switch", true, "normal", "13.57", "14.57", "-1.00"},
            {"switch 100, quick", "switch", false, "quick", "13.57", "14.57", ""},
            {"switch 100, zero", "switch", true, "zero", "13.57", "14.57", ""},
        };
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::addRow("%s %s", qPrintable(e), r.name)
                    << e << r.change << r.preChecked << r.variant << r.was << r.now << r.changeAfter;
    }
    void settingChangedSinceStored()
    {
        QFETCH(QString, engine);
        QFETCH(QString, change);
        QFETCH(bool, preChecked);
        QFETCH(QString, variant);
        QFETCH(QString, was);
        QFETCH(QString, now);
        QFETCH(QString, change2);
        use(engine);
        const QString billID = billFor("12.34");
        QVERIFY(!billID.isEmpty());
        bool ok = false;
        if (change == "switch") {
            // Ten per cent service and a free dish of 10 beside the 12.34.
            const QString freeLine = m_db.addLine(billID, "1002", Currency(1));
            // The second line, a dish of 10, is made free, so only switch 100 decides whether it
            // bears service.
            gBusiness->BillItemOps().SentItem(freeLine, Currency(1), QString(), ok);
            QVERIFY(ok);
            gBusiness->BillOps().ChangeServiceRate(billID, Currency::fromString("0.1"), ok);
            QVERIFY(ok);
        }
        if (preChecked) {
            // Pre-checking records the due with the bill before the setting changes.
            gBusiness->BillOps().PreCheckOut(billID, CBillOps::PreCheck::Check, ok);
            QVERIFY(ok);
        }
        // The back office, on its own connection; the till's library reads
        // the settings anew once its cache runs out.
        auto office = [&](bool on) {
            {
                // The inner block drops this handle before removeDatabase, as Qt requires for a
                // connection that is removed.
                QSqlDatabase db = TestDb::reopen(m_db.db, "office");
                QVERIFY(change == "carry" ? CSetting(db).SetSetting(200, on ? "0.5" : "")
                                          : CControl(db).SaveControl(100, on));
            }
            QSqlDatabase::removeDatabase(m_db.db.connectionName() + "_office");
            // The till's library then reads the changed setting.
            rereadSettings();
        };
        office(true);
        // The destructor runs office(false) on every exit of the case, including the return of a
        // failed check, so later rows start with the setting off.
        struct Undo
        {
            std::function<void()> f;
            ~Undo() { f(); }
        } undo{[&] { office(false); }};

        frmCheckOut form;
        QVERIFY(form.Prepare(billID));
        form.show();
        QCOMPARE(form.lblSum[0]->text(), was);
        // The normal checkout pays exactly the due the form read.
        if (variant == "normal") addLines(&form, "10101:" + was);
        QPushButton* button = variant == "quick"  ? form.cmdQuickCheckOut
                              : variant == "zero" ? form.cmdNullCheckOut
                                                  : form.cmdCheckOut;
        QStringList alerts;
        if (variant == "zero") answerBox("frmMsgForm", "cmdOK", nullptr);
        // The refusal alert is answered after the zero checkout's question.
        answerBox("frmAlert", "cmdOK", &alerts);
        button->click();
        QCOMPARE(alerts, QStringList{"结帐失败：该帐单已被修改，请核对应收金额后重新结帐！"});
        QVERIFY(!form.Result());
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_TempBill WHERE BillID = ?", {billID}).toInt(), 1);
        // The due the library counted, not the one stored with the bill.
        QCOMPARE(form.lblSum[0]->text(), now);
        if (variant == "normal") {
            QCOMPARE(form.lblSum[2]->text(), change2);
            // In the switch row 1.00 is still owed and is paid in cash; in the carry row 0.34 was
            // already overpaid.
            if (form.Change().isNegative()) addLines(&form, "10101:");
        }
        // The retried zero checkout asks again.
        if (variant == "zero") answerBox("frmMsgForm", "cmdOK", nullptr);
        button->click();
        QVERIFY(form.Result());
        // Settled as the screen showed it, with the sums of the recount.
        const Currency due = Currency::fromString(now);
        // The stored due is the recount's: 12.00 after carry, or 14.57 with service 2.23.
        QCOMPARE(money("SELECT SumToPay FROM bi_Bill WHERE BillID = ?", {billID}), due);
        if (change == "carry")
            QCOMPARE(money("SELECT SumOfCarry FROM bi_Bill WHERE BillID = ?", {billID}),
                     due - Currency::fromString("12.34"));
        else
            QCOMPARE(money("SELECT SumOfService FROM bi_Bill WHERE BillID = ?", {billID}),
                     Currency::fromString("2.23"));
        if (variant == "zero") {
            QCOMPARE(m_db.scalar("SELECT IsNullCheckOut FROM bi_Bill WHERE BillID = ?", {billID}).toInt(), 1);
            return;
        }
        QCOMPARE(money("SELECT SumOfPaid FROM bi_Bill WHERE BillID = ?", {billID}), due);
        // The quick checkout pays the new due in one cash line.
        if (variant == "quick") QCOMPARE(storedPayments(billID), "10101=" + now + "/" + now);
    }

    // "Pay what is owed" in a foreign currency: the amount suggested, at
    // the currency's two decimals, converted back never falls short of
    // what is owed, so the checkout it makes goes through.
    void owedInForeignMoney_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("first"); // a line paid before, "" none
        QTest::addColumn<QString>("line");  // the suggested line, amount/local
        QTest::addColumn<QString>("change");
        // Worked rates: 100 / 6.9 = 14.49…, and 14.49 gives only 99.98, so 14.50 is suggested,
        // worth 100.05, change 0.05. 100 / 7.1 gives 14.09, worth 100.04. After 50 in cash, 78.50
        // / 6.9 gives 11.38, worth 78.52, change 0.02. After one dollar (6.90), the suggested
        // 13.50 merges into 14.50.
        const char* rows[][6] = {
            {"6.9", "100", "", "14.50/100.05", "0.05"},
            {"7.1", "100", "", "14.09/100.04", "0.04"},
            {"7.1", "142", "", "20.00/142.00", "0.00"},
            {"0.92", "100", "", "108.70/100.00", "0.00"},
            {"0.125", "100", "", "800.00/100.00", "0.00"},
            {"6.9", "128.5", "10101:50", "11.38/78.52", "0.02"},
            {"6.9", "100", "10103:1", "14.50/100.05", "0.05"}, // merged with the line before
        };
        for (const QString& e : TestDb::engines())
            for (const auto& r : rows)
                QTest::addRow("%s rate %s, %s owed%s", qPrintable(e), r[0], r[1], *r[2] ? " after a line" : "")
                    << e << r[0] << r[1] << r[2] << r[3] << r[4];
    }
    void owedInForeignMoney()
    {
        QFETCH(QString, engine);
        QFETCH(QString, rate);
        QFETCH(QString, due);
        QFETCH(QString, first);
        QFETCH(QString, line);
        QFETCH(QString, change);
        use(engine);
        // The dollar's rate is replaced for this row only.
        QVERIFY(m_db.exec("UPDATE dd_PaySubject SET Rate = ? WHERE SubjectID = '10103'", {rate}));
        // The destructor puts the demo rate of 7.1 back on every exit of the case.
        struct Undo
        {
            TouchDb& d;
            ~Undo() { d.exec("UPDATE dd_PaySubject SET Rate = 7.1 WHERE SubjectID = '10103'"); }
        } undo{m_db};
        const QString billID = billFor(due);
        frmCheckOut form;
        QVERIFY(form.Prepare(billID));
        form.show();
        // An empty first step plays nothing.
        addLines(&form, first);
        addLines(&form, "10103:");
        // Payments is numbered from 1, so Item(Count()) is the last line; in the merged row it is
        // the only one.
        const auto shown = form.Payments().Item(form.Payments().Count());
        QCOMPARE(shown->Amount().toString(2) + '/' + shown->LocalAmount().toString(2), line);
        QCOMPARE(form.lblSum[2]->text(), change);
        form.cmdCheckOut->click();
        QVERIFY(form.Result());
        QCOMPARE(money("SELECT SumOfChange FROM bi_Bill WHERE BillID = ?", {billID}),
                 Currency::fromString(change));
    }

    // The card swiped is the card charged. M0001 holds a second card,
    // C0009 (8000009); the member dialog binds the card it read, the
    // checkout limits the card line by that card's balance and charges it,
    // adding the payment to its consumption total as to its count. The
    // member's other card is left alone.
    void swipedCardIsCharged_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("swiped");
        QTest::addColumn<QString>("balance"); // of C0009
        QTest::addColumn<QString>("card");    // bound
        QTest::addColumn<QString>("alert");
        const char* rows[][5] = {
            {"the second card", "8000009", "300", "C0009", ""},
            {"the first card", "8000001", "300", "C0001", ""},
            {"the second card's own balance", "8000009", "50", "C0009", "该会员卡余额不足：50.00！"},
        };
        for (const QString& e : TestDb::engines())
            for (const auto& r : rows)
                QTest::addRow("%s %s", qPrintable(e), r[0])
                    << e << r[1] << r[2] << r[3] << QString::fromUtf8(r[4]);
    }
    void swipedCardIsCharged()
    {
        QFETCH(QString, engine);
        QFETCH(QString, swiped);
        QFETCH(QString, balance);
        QFETCH(QString, card);
        QFETCH(QString, alert);
        use(engine);
        // C0001's totals are fixed so that a charge of 84 reads 416.00/13/1944.00.
        QVERIFY(m_db.exec(
            "UPDATE mb_MemberCard SET ConsumeCount = 12, ConsumeTotal = 1860 WHERE MemberCardID = 'C0001'"));
        // Deleted first so the insert does not clash with a C0009 row left from an earlier run.
        QVERIFY(m_db.exec("DELETE FROM mb_MemberCard WHERE MemberCardID = 'C0009'"));
        // C0009 belongs to M0001, is valid for one more year and has the row's balance, count 2
        // and total 100. After 84 it reads 216.00/3/184.00.
        QVERIFY(m_db.exec(
            "INSERT INTO mb_MemberCard (MemberCardID, CardNo, MemberID, ValidDate, CardFee, Balance, "
            "ConsumeCount, ConsumeTotal, Points, IsLost, IsStop, ModifyTime, IsUploaded, IsDownloaded) "
            "VALUES ('C0009', '8000009', 'M0001', ?, 0, ?, 2, 100, 0, 0, 0, ?, 0, 0)",
            {QDateTime(QDate::currentDate().addYears(1), QTime(0, 0)), balance, QDateTime::currentDateTime()}));
        const QString billID = billFor("100");
        // The member dialog acts on the bill shown here; the case then reads the bound card from
        // this bill.
        BillView::ShowBill(billID, QString());
        // Swiped on a reader that types like a keyboard.
        ModalAnswerer::enqueue(
            [swiped](QWidget* w) {
                // Keys go to the focused widget when it is inside the dialog, otherwise to the
                // dialog itself.
                QWidget* target = QApplication::focusWidget();
                if (!target || target->window() != w) target = w;
                QTest::keyClick(target, Qt::Key_Semicolon);
                QTest::keyClicks(target, swiped);
                QTest::keyClick(target, Qt::Key_Question, Qt::ShiftModifier);
                QTest::keyClick(target, Qt::Key_Return);
                // If the dialog is still open after the swipe, Cancel ends its modal loop.
                if (w->isVisible()) static_cast<frmMemberCheck*>(w)->cmdCancel->click();
            },
            "frmMemberCheck");
        frmMemberCheck::ShowMe();
        // The card bound is the one whose number was swiped, not simply the member's first card.
        QCOMPARE(m_db.scalar("SELECT MemberCardID FROM bi_TempBill WHERE BillID = ?", {billID}).toString(), card);
        auto cardRow = [&](const char* id) {
            return QStringLiteral("%1/%2/%3")
                .arg(money("SELECT Balance FROM mb_MemberCard WHERE MemberCardID = ?", {id}).toString(2))
                .arg(m_db.scalar("SELECT ConsumeCount FROM mb_MemberCard WHERE MemberCardID = ?", {id}).toInt())
                .arg(money("SELECT ConsumeTotal FROM mb_MemberCard WHERE MemberCardID = ?", {id}).toString(2));
        };
        // The member's other card is read before the checkout so that it can be shown unchanged
        // afterwards.
        const QString other = card == "C0001" ? "C0009" : "C0001";
        const QString otherBefore = cardRow(qPrintable(other));
        frmCheckOut form;
        QVERIFY(form.Prepare(billID));
        form.show();
        QStringList alerts;
        // 84 on the card and cash for the remaining 16. With a balance of 50, the card line is
        // refused and no line is added.
        addLines(&form, alert.isEmpty() ? "20101:84;10101:" : "20101:84#", &alerts);
        QCOMPARE(alerts, alert.isEmpty() ? QStringList() : QStringList{alert});
        if (!alert.isEmpty()) {
            QCOMPARE(form.Payments().Count(), 0);
            form.cmdCancel->click();
            return;
        }
        form.cmdCheckOut->click();
        QVERIFY(form.Result());
        const bool second = card == "C0009";
        // The charged card loses 84 from its balance, gains 1 in count and gains 84 in total.
        QCOMPARE(cardRow(qPrintable(card)), second ? QString("216.00/3/184.00") : QString("416.00/13/1944.00"));
        QCOMPARE(cardRow(qPrintable(other)), otherBefore);
        // The consumption record keeps the swiped card number.
        QCOMPARE(m_db.scalar("SELECT CardNo FROM mb_Consume WHERE BillID = ?", {billID}).toString(), swiped);
    }

    // A tap meant for a timed alert that its timer closed just before: it
    // lands where the alert's OK was, over the keypad, and must not type
    // there. A moment later, or away from where the alert was, taps type.
    void tapMeantForTheAlert_data()
    {
        QTest::addColumn<int>("after"); // ms after the alert closed
        QTest::addColumn<bool>("onBox");  // where the alert's OK was, else below the alert
        QTest::addColumn<QString>("typed");
        // A tap on the old OK spot is swallowed at 0 ms and at 300 ms but types 6 at 500 ms. A tap
        // outside the alert's area types 0 even at once.
        QTest::newRow("at once on the box") << 0 << true << "";
        QTest::newRow("a moment later on the box") << 300 << true << "";
        QTest::newRow("half a second later") << 500 << true << "6";
        QTest::newRow("at once below the box") << 0 << false << "0";
    }
    void tapMeantForTheAlert()
    {
        QFETCH(int, after);
        QFETCH(bool, onBox);
        QFETCH(QString, typed);
        use("sqlite");
        const QString billID = billFor("100");
        frmCheckOut form;
        QVERIFY(form.Prepare(billID));
        form.show();
        QRect box;
        QPoint ok;
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                // The handler records where the alert and its OK button lay on screen before it
                // goes away.
                box = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
                auto* button = w->findChild<QPushButton*>("cmdOK");
                ok = button->mapToGlobal(button->rect().center());
                // Advancing the timer 4000 ms lets the alert close by itself; reject is used only
                // if it is still open.
                TouchTimer::advance(4000); // the alert closes by its timer
                if (w->isVisible()) static_cast<QDialog*>(w)->reject();
            },
            "frmAlert");
        // Checking out with no lines raises the timed alert.
        form.cmdCheckOut->click(); // no line yet: an alert
        QVERIFY(!box.isEmpty());
        // The OK of the alert lies over key 6; key 0 lies below the alert.
        QCOMPARE(form.childAt(form.mapFromGlobal(ok)), form.btnNum[6]);
        // Key 0 lies wholly outside the alert's area.
        QVERIFY(!box.intersects(QRect(form.btnNum[0]->mapToGlobal(QPoint(0, 0)), form.btnNum[0]->size())));
        // Moves the clock on by the row's delay after the alert closed.
        TouchTimer::advance(after);
        QPushButton* key = onBox ? form.btnNum[6] : form.btnNum[0];
        // Key 6 is tapped at the very point where OK was; key 0 is tapped at its centre.
        const QPoint at = onBox ? key->mapFromGlobal(ok) : key->rect().center();
        QTest::mouseClick(key, Qt::LeftButton, {}, at);
        QCOMPARE(form.txtInput[0]->text(), typed);
        // The next tap is the cashier's own.
        TouchTimer::advance(1000);
        QTest::mouseClick(form.btnNum[5], Qt::LeftButton, {}, form.btnNum[5]->rect().center());
        QCOMPARE(form.txtInput[0]->text(), typed + "5");
        form.cmdCancel->click();
    }

    // The receipt is queued after the settlement, with the lines, the
    // discount, the payments and the change, in GB18030 on the printer.
    void receipt()
    {
        for (const QString& engine : TestDb::engines()) {
            use(engine);
            set(1101, "R1");
            // Setting 1101 names R1 as the receipt printer and is read only after reopen.
            reopen(engine);
            const QString billID = billFor("200");
            bool ok = false;
            // Ten per cent off 200 leaves a due of 180, a discount of 20.
            gBusiness->BillOps().DoDiscount(billID, "01", Currency::fromString("0.9"), ok);
            QVERIFY(ok);
            frmCheckOut form;
            QVERIFY(form.Prepare(billID));
            QCOMPARE(form.Due(), Currency(180));
            form.show();
            // 20 dollars at 7.1 is 142, plus 50 makes 192, so the change is 12.00.
            addLines(&form, "10103:20;10101:50");
            form.cmdCheckOut->click();
            QVERIFY(form.Result());
            QSqlQuery q(m_db.db);
            // The queued receipt lines for R1, in line order.
            q.prepare("SELECT i.LineText FROM prn_PrintJobItem i JOIN prn_PrintJob j ON j.JobID = i.JobID "
                      "WHERE j.BillID = ? AND j.PrinterID = 'R1' ORDER BY i.LineNo");
            q.addBindValue(billID);
            QVERIFY(q.exec());
            QStringList lines;
            while (q.next())
                lines << q.value(0).toString();
            const QString text = lines.join('\n');
            QVERIFY2(text.contains("宫保鸡丁"), qPrintable(text));
            QVERIFY2(text.contains("折扣额(九折): 20.00"), qPrintable(text));
            QVERIFY2(text.contains("美元: 20.00 (142.00)"), qPrintable(text));
            QVERIFY2(text.contains("人民币: 50.00"), qPrintable(text));
            QVERIFY2(text.contains("找零: 12.00"), qPrintable(text));
            // The printed file is checked on sqlite only; the queued lines are checked on every
            // engine.
            if (engine == "sqlite") {
                // Sent after the commit, by the printer's own worker.
                const QString file = m_dir.filePath("receipt-" + engine + ".prn");
                // The receipt file holds GB18030 bytes, so the change line is encoded the same way
                // before searching.
                const QByteArray expected = QStringEncoder("GB18030").encode(QStringLiteral("找零: 12.00"));
                auto printed = [&] {
                    QFile f(file);
                    return f.open(QIODevice::ReadOnly) && f.readAll().contains(expected);
                };
                // QTRY_VERIFY polls, because the file is written only after the settlement.
                QTRY_VERIFY(printed());
            }
            set(1101, "");
            reopen(engine);
        }
    }

    // The drawer opens after a stored settlement only, the first way
    // switched on (201, 212, 205, 208); a failing drawer is reported and the
    // checkout stands; the zero checkout never opens it.
    void drawer_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("settles");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("reported");
        // settles: the bill moves to bi_Bill. opens: the drawer command reaches its way. reported:
        // the checkout stands but an alert says the drawer failed. "short" pays 90 of 100 and is
        // refused.
        QTest::newRow("serial after cash") << "serial"
                                           << "normal" << true << true << false;
        QTest::newRow("serial wins over display") << "serial+display"
                                                  << "normal" << true << true << false;
        QTest::newRow("display") << "display"
                                 << "quick" << true << true << false;
        QTest::newRow("printer port") << "lpt"
                                      << "normal" << true << true << false;
        QTest::newRow("program of the program folder") << "program"
                                                       << "normal" << true << true << false;
        QTest::newRow("program outside the folder refused") << "../program"
                                                            << "normal" << true << false << true;
        QTest::newRow("serial port beyond COM4 reported") << "com5"
                                                          << "normal" << true << false << true;
        QTest::newRow("refused checkout opens nothing") << "lpt"
                                                        << "short" << false << false << false;
        QTest::newRow("zero checkout opens nothing") << "lpt"
                                                     << "zero" << true << false << false;
        QTest::newRow("all off") << ""
                                 << "normal" << true << false << false;
    }
    void drawer()
    {
        QFETCH(QString, way);
        QFETCH(QString, variant);
        QFETCH(bool, settles);
        QFETCH(bool, opens);
        QFETCH(bool, reported);
        use("sqlite");
        QTemporaryDir site;
        SetAppPath(site.path());
        PtyPair serial, pole;
        QVERIFY(serial.isReady() && pole.isReady());
        // The lp0 file acts as LPT1's device, and the marker file appears only when the drawer
        // program runs.
        const QString lpt = site.filePath("lp0"), marker = site.filePath("drawer-opened");
        IniFile ini(site.filePath("MAIN.INI"));
        ini.write("Ports", "COM1", serial.a());
        ini.write("Ports", "COM2", pole.a());
        ini.write("Ports", "LPT1", lpt);
        // Created empty so that a drawer left shut shows size 0.
        QFile(lpt).open(QIODevice::WriteOnly); // the port device
        QDir(site.path()).mkpath("display");
        QFile dsp(site.filePath("display/POLE.dsp"));
        QVERIFY(dsp.open(QIODevice::WriteOnly));
        // The display file's drawer command is written as escaped text; the display row expects
        // those five bytes raw on the pole port.
        dsp.write("[Port]\nSettings=9600,N,8,1\n[Commands]\nOpenCashDrawer=\\x1Bp\\x00\\x3C\\xFF\n");
        dsp.close();
        QFile script(site.filePath("opendrawer.sh"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The drawer program creates the marker when run.
        script.write(QString("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::copy(script.fileName(), m_dir.filePath("program")); // what "../program" would reach
        QFile(m_dir.filePath("program")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(QDir(site.path()).mkpath("sub"));

        // All four ways start off and the row turns on its own. "true", "TRUE" and "True" are all
        // expected to count as on.
        for (int n : {201, 212, 205, 208})
            set(n, "False");
        set(202, way == "com5" ? "COM5" : "com1");
        set(203, "4800,N,8,1");
        set(204, "ABC");
        set(206, " lpt1 ");
        set(209, way == "../program" ? "../program" : "OpenDrawer.SH");
        if (way.startsWith("serial") || way == "com5") set(201, "true");
        if (way.contains("display")) set(212, "TRUE");
        if (way == "lpt") set(205, "True");
        if (way.contains("program")) set(208, "True");
        set(210, "POLE");
        set(211, "COM2");
        // reopen so the cached settings are read anew.
        reopen("sqlite");
        OpenDisplay();
        QSerialPort serialPeer, polePeer;
        serialPeer.setPortName(serial.b());
        polePeer.setPortName(pole.b());
        QVERIFY(serialPeer.open(QIODevice::ReadWrite));
        QVERIFY(polePeer.open(QIODevice::ReadWrite));

        const QString billID = billFor("100");
        frmCheckOut form;
        QVERIFY(form.Prepare(billID));
        form.show();
        // The short row pays 90 of 100, so the checkout is refused.
        addLines(&form, variant == "short" ? "10101:90" : "10101:100");
        QStringList alerts;
        // An alert is expected when the drawer fails or the checkout is refused.
        if (reported || variant == "short") answerBox("frmAlert", "cmdOK", &alerts);
        // Zero and quick checkouts ask a question first.
        if (variant == "zero") answerBox("frmMsgForm", "cmdOK", nullptr);
        if (variant == "quick") answerBox("frmMsgForm", "cmdOK", nullptr);
        QPushButton* button = variant == "quick"  ? form.cmdQuickCheckOut
                              : variant == "zero" ? form.cmdNullCheckOut
                                                  : form.cmdCheckOut;
        button->click();
        QCOMPARE(form.Result(), settles);
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_Bill WHERE BillID = ?", {billID}).toInt(),
                 settles ? 1 : 0);
        if (reported) QCOMPARE(alerts, QStringList{"结帐已完成，但钱箱未能打开！"});

        // Waits up to opensWait() ms for at least n bytes, like received in poleDisplay.
        auto readSome = [](QSerialPort& p, int n) {
            QByteArray got;
            (void)QTest::qWaitFor(
                [&] {
                    if (p.bytesAvailable() > 0 || p.waitForReadyRead(20)) got += p.readAll();
                    return got.size() >= n;
                },
                opensWait());
            return got;
        };
        // The serial way sends setting 204's text, "ABC", and a carriage return.
        if (opens && way.startsWith("serial")) QCOMPARE(readSome(serialPeer, 4), QByteArray("ABC\r"));
        if (opens && way == "display") QCOMPARE(readSome(polePeer, 5), QByteArray("\x1Bp\x00\x3C\xFF", 5));
        if (opens && way == "lpt") {
            QFile f(lpt);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The printer port gets the five command bytes followed by CR LF.
            QCOMPARE(f.readAll(), QByteArray("\x1B\x70\x00\x3C\xFF\r\n", 7));
        } else {
            // When the printer-port way does not open the drawer, the port file stays empty.
            QCOMPARE(QFileInfo(lpt).size(), 0);
        }
        if (opens && way == "program") QTRY_VERIFY(QFile::exists(marker));
        if (!opens || way != "program") {
            // A 50 ms pause gives a wrongly started program a chance to create the marker.
            QTest::qWait(50);
            QVERIFY(!QFile::exists(marker));
        }
        if (!(opens && way.startsWith("serial"))) QCOMPARE(serialPeer.bytesAvailable(), 0);
        // With serial and display both on, only the serial way is used and the pole port gets
        // nothing.
        if (way == "serial+display") QCOMPARE(polePeer.bytesAvailable(), 0);
        if (form.isVisible()) form.cmdCancel->click();
        CloseDisplay();
        // Ways 201–208 go back to "False", and the display settings 210 and 211 are cleared.
        for (int n : {201, 212, 205, 208, 210, 211})
            set(n, n >= 210 ? "" : "False");
        SetAppPath(m_dir.path());
        reopen("sqlite");
    }
    // Timeout in ms for a drawer command to arrive on a serial peer.
    static int opensWait() { return 5000; }

    // The dialogs as the cashier sees them, with the demo restaurant's data
    // (only with QOV_SCREENSHOT_DIR set).
    void screenshots()
    {
        // Without the variable the case is skipped, so ordinary runs do not depend on the screen
        // setup.
        if (qEnvironmentVariable("QOV_SCREENSHOT_DIR").isEmpty()) QSKIP("QOV_SCREENSHOT_DIR not set");
        UseScreenshotLanguage();
        use("sqlite");
        // The bill pays 100 on the member card, 10 dollars and 50 in cash, so the lines show three
        // kinds of subject.
        const QString billID = billFor("328.5");
        bool ok = false;
        gBusiness->BillOps().SetMember(billID, "M0001", ok);
        BillView::ShowBill(billID, QString());
        frmCheckOut checkout;
        QVERIFY(checkout.Prepare(billID));
        checkout.show();
        addLines(&checkout, "20101:100;10103:10;10101:50");
        frmAccounts accounts;
        // The account picker is prepared for 128.5 with account 002.
        accounts.Prepare(Currency::fromString("128.5"), "002");
        frmDoDiscount discount;
        frmMemberCheck member;
        // Types the demo card number into the member dialog, then shows its details.
        for (QChar c : QString("8000001"))
            member.txtInput[0]->insert(c);
        member.cmdShowInfo->click();
        KEYPAD_SCREENSHOTS(&checkout, &accounts, &discount, &member);
        checkout.cmdCancel->click();
    }
};

// QTEST_MAIN creates the application and runs the private slots in declaration order, each
// data-driven slot once per data row.
QTEST_MAIN(tst_CheckOut)
#include "tst_CheckOut.moc"
