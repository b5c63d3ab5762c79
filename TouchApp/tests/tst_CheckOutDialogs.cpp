/*
 * Exercises the checkout dialogs frmDoDiscount, frmMemberCheck and frmAccounts. Some tests open a
 * dialog modally through ShowMe, with a ModalAnswerer callback queued first that drives the dialog
 * from inside its loop. Others build the dialog as a local and call its members directly. The
 * data-driven tests repeat every row on each engine from TestDb::engines(), switching the one
 * shared TouchDb with use() and putting a one-line bill into the bill view. Results are read back
 * from bi_TempBill columns and from m_shown, which collects the bills the library shows again
 * after a change. Settings, switches and cards are written before the bill is opened and the
 * operator logs in.
 */
#include "AppPath.h"
#include "cCardReader.h"
#include "CControl.h"
#include "frmAccounts.h"
#include "frmDoDiscount.h"
#include "frmMemberCheck.h"
#include "IniFile.h"
#include "KeypadScript.h"
#include "modBillView.h"
#include "modControls.h"
#include "PtyPair.h"
#include "TestDb.h"
#include "TouchTest.h"
#include "TouchTimer.h"

#include <QComboBox>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace KeypadScript;

// The dialogs around the checkout, on the demo restaurant, on every engine:
// the bill discount, the member discount (typed, keyed, wedge and serial
// card reads under switch 904) and the credit-account picker. Demo
// schemes: 01 九折 0.9, 02 八五折 0.85, 03 八折 0.8, 04 会员价 1; user 3001
// may give 01 down to 0.9 and 04; 1001 any; 2001 none.
class tst_CheckOutDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // One connection shared by every test, switched to an engine with use(). Rows written by one
    // test can therefore still be there for the next, which is why addCards deletes before it
    // inserts.
    TouchDb m_db;
    // Registered with TouchTest::NoteBillsShown in initTestCase. Cleared in init and again in
    // billInView, so it holds only the bills shown again because of what the dialog did.
    QStringList m_shown;

    // Stores the mode as its decimal text, e.g. 2 becomes "2". A failing QVERIFY here returns only
    // from this helper: the test is marked failed but the caller goes on.
    void setMode(int setting, int mode)
    {
        QVERIFY(gBusiness->Setting().SetSetting(setting, QString::number(mode)));
    }
    // A bill on 101 with one line, in the bill view.
    QString billInView()
    {
        // Returns an empty ID if opening the bill or adding item 1001 fails, so each caller's
        // QVERIFY(!billID.isEmpty()) stops the test before any dialog opens.
        const QString billID = m_db.openBill("101");
        if (billID.isEmpty() || m_db.addLine(billID, "1001", Currency(2)).isEmpty()) return {};
        // Showing the bill is itself recorded in m_shown, so the list is cleared after it. Without
        // that, every later comparison of m_shown would also count this first showing.
        BillView::ShowBill(billID, QString());
        m_shown.clear();
        return billID;
    }
    // The column name is spliced into the SQL text because a column cannot be bound as a
    // parameter; it is only ever given fixed literals. The bill ID is bound. The value is compared
    // as text, so a NULL column reads as an empty string.
    QString column(const QString& billID, const char* name)
    {
        return m_db
            .scalar(QStringLiteral("SELECT %1 FROM bi_TempBill WHERE BillID = ?").arg(QLatin1String(name)),
                    {billID})
            .toString();
    }
    // Switch 904; the library reads switches once, so a new root follows.
    void allowTyping(const QString& engine, bool on)
    {
        // The switch is saved on the current connection first, then the same engine is reopened so
        // that the new root reads it.
        QVERIFY(CControl(m_db.db).SaveControl(904, on));
        m_db.close();
        m_db.use(engine);
    }
    // Cards of member M0002 for the card rules, valid as the case needs.
    void addCards()
    {
        // Midnight today is the reference point. C0003 is lost but valid for a year, C0004 expired
        // yesterday, C0005 is valid until today, and C0006 is both expired and lost. They give the
        // lost, expired, still-valid and lost-and-expired rows of member_data.
        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        // Deleting first lets the insert run again on a database where an earlier row or test
        // already added these cards.
        QVERIFY(m_db.exec(
            "DELETE FROM mb_MemberCard WHERE MemberCardID IN ('C0003', 'C0004', 'C0005', 'C0006')"));
        struct Card
        {
            const char *id, *no;
            QDateTime valid;
            int lost;
        };
        const Card cards[] = {{"C0003", "8000003", today.addYears(1), 1},
                              {"C0004", "8000004", today.addDays(-1), 0},
                              {"C0005", "8000005", today, 0},
                              {"C0006", "8000006", today.addDays(-1), 1}};
        for (const Card& c : cards)
            QVERIFY(m_db.exec(
                "INSERT INTO mb_MemberCard (MemberCardID, CardNo, MemberID, ValidDate, CardFee, Balance, "
                "ConsumeCount, ConsumeTotal, Points, IsLost, IsStop, ModifyTime, IsUploaded, "
                "IsDownloaded) VALUES (?, ?, 'M0002', ?, 0, 0, 0, 0, 0, ?, 0, ?, 0, 0)",
                {c.id, c.no, c.valid, c.lost, today}));
    }
    // Types keys into the dialog's focus: digits, ";", "?", E Enter.
    static void keys(QWidget* dlg, const QString& text)
    {
        for (QChar c : text) {
            // Each key goes to the focused widget while that widget lies in the dialog, and
            // otherwise to the dialog itself, so focus changes caused by a key are followed.
            QWidget* target = QApplication::focusWidget();
            if (!target || target->window() != dlg) target = dlg;
            if (c == 'E')
                QTest::keyClick(target, Qt::Key_Return);
            else if (c == '?')
                QTest::keyClick(target, Qt::Key_Question, Qt::ShiftModifier);
            else if (c == ';')
                QTest::keyClick(target, Qt::Key_Semicolon);
            else
                QTest::keyClick(target, Qt::Key(c.unicode()));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sets up the test application in the temporary directory, which also holds the MAIN.INI
        // that the serial member rows write.
        TouchTest::Start(m_dir.path());
        TouchTest::NoteBillsShown(&m_shown);
    }
    void init() { m_shown.clear(); }
    void cleanup()
    {
        TouchTest::NoAnswerLeft();
    }
    void cleanupTestCase() { m_db.close(); }

    void discount_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("mode");
        // Scheme 1 needs no press. Any other value is selected with SelectDiscount before the
        // script runs.
        QTest::addColumn<int>("scheme"); // button pressed first (1 is selected on opening)
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("supervisor");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("info");
        // Three fields split on "/". For example "01/0.85/1001" means scheme 01, rate 0.85 shown
        // with two decimals, and supervisor 1001 recorded. An empty third field means the
        // cashier's own right was enough. An empty string means the bill must keep no discount.
        QTest::addColumn<QString>("stored"); // DiscountID/rate/AuthUserID, "" nothing
        struct Row
        {
            const char *name, *user;
            int mode, scheme;
            const char *script, *supervisor, *alert, *info, *stored;
        };
        // Example, "cashier below her right asks a supervisor": user 3001 may give scheme 01 only
        // down to 0.9. Typing 85 gives 0.85, so the check-user dialog opens, 1001 answers it, and
        // 01/0.85/1001 is stored. A supervisor of "-" answers that dialog with no user, so nothing
        // is stored.
        const Row rows[] = {
            {"first scheme as shown", "1001", 0, 1, "O", "", "", "", "01/0.90/"},
            {"typed rate keeps the scheme", "1001", 0, 1, "85O", "", "", "", "01/0.85/"},
            {"two digits 05", "1001", 0, 3, "05E", "", "", "", "03/0.05/"},
            {"point key and button ignored", "1001", 0, 2, ".PO", "", "", "", "02/0.85/"},
            {"rate 1 scheme is no discount", "1001", 0, 4, "O", "", "", "", "04/1.00/"},
            {"typing over a whole rate", "1001", 0, 4, "8O", "", "", "", "04/0.80/"},
            {"emptied field is no rate", "1001", 0, 1, "CO", "", "", "折扣率必须大于0且不大于1，请重新输入！",
             ""},
            {"zero rate refused", "1001", 0, 1, "00O", "", "", "折扣率必须大于0且不大于1，请重新输入！", ""},
            {"cashier within her right", "3001", 0, 1, "O", "", "", "", "01/0.90/"},
            {"cashier below her right asks a supervisor", "3001", 0, 1, "85O", "1001", "", "",
             "01/0.85/1001"},
            {"mode 2 refuses without asking", "3001", 2, 1, "85O", "", "不允许打折：您的权限不足！", "", ""},
            {"mode 1 supervisor without the right", "1001", 1, 1, "85O", "3001", "不允许打折：您的权限不足！",
             "", ""},
            {"mode 1 supervisor with the right", "3001", 1, 1, "O", "3001", "", "", "01/0.90/"},
            {"supervisor cancelled", "3001", 0, 2, "O", "-", "", "", ""},
            {"Esc cancels", "1001", 0, 1, "X", "", "", "", ""},
        };
        // Every row runs once per engine, named "engine row-name", so a failure shows which engine
        // it came from.
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::addRow("%s %s", qPrintable(e), r.name)
                    << e << r.user << r.mode << r.scheme << r.script << r.supervisor
                    << QString::fromUtf8(r.alert) << QString::fromUtf8(r.info) << r.stored;
    }
    void discount()
    {
        QFETCH(QString, engine);
        QFETCH(QString, user);
        QFETCH(int, mode);
        QFETCH(int, scheme);
        QFETCH(QString, script);
        QFETCH(QString, supervisor);
        QFETCH(QString, alert);
        QFETCH(QString, info);
        QFETCH(QString, stored);
        m_db.use(engine);
        setMode(305, mode);
        const QString billID = billInView();
        QVERIFY(!billID.isEmpty());
        m_db.login(user);
        QStringList alerts, seen;
        QString shownInfo, opened;
        // The answer must be queued before ShowMe, because ShowMe blocks in the dialog's modal
        // loop and the callback runs inside it.
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                auto* dlg = static_cast<frmDoDiscount*>(w);
                CancelAtEnd guard{dlg};
                opened = dlg->txtInput[0]->text() + '|' + QString::number(dlg->SelectedDiscount());
                // The list holds one more entry than there are schemes. The four demo schemes give
                // 5, the 24 of manySchemesShrink give 25, and index 4 holds scheme 04, so a
                // button's index is its scheme number.
                QCOMPARE(dlg->ctlDiscounts.size(), 5);
                QCOMPARE(dlg->ctlDiscounts[4]->text(), QString("会员价"));
                if (scheme != 1) {
                    dlg->SelectDiscount(scheme);
                    if (scheme == 4) {
                        // Shown whole, never as "0.00".
                        QCOMPARE(dlg->txtInput[0]->text(), QString("1"));
                        QVERIFY(dlg->lblPoint[0]->isHidden());
                        QVERIFY(dlg->lblInfo->text().contains("不打折"));
                    }
                }
                // The check-user and alert answers are queued before the script runs, because the
                // script is what opens those nested dialogs. An answer given with no user stands
                // for a supervisor who cancels.
                if (!supervisor.isEmpty()) answerCheckUser(supervisor == "-" ? QString() : supervisor, &seen);
                if (!alert.isEmpty()) answerBox("frmAlert", "cmdOK", &alerts);
                play(dlg, script);
                // The info line is read only when the dialog stayed open, which is when it refused
                // the rate.
                if (dlg->isVisible()) shownInfo = dlg->lblInfo->text();
            },
            "frmDoDiscount");
        frmDoDiscount::ShowMe();
        QCOMPARE(opened, QString("90|1"));
        QCOMPARE(alerts, alert.isEmpty() ? QStringList() : QStringList{alert});
        // At most one check-user dialog may appear, and exactly one whenever the row names a
        // supervisor.
        QCOMPARE(seen.size(), supervisor.isEmpty() ? 0 : 1);
        if (!info.isEmpty()) QCOMPARE(shownInfo, info);
        // A supervisor's authorisation never replaces the logged-in operator.
        QCOMPARE(gBusiness->BillOps().UserID(), user);
        // On a refusal or a cancel the rate must stay at 1, with no scheme, and the bill must not
        // be shown again.
        if (stored.isEmpty()) {
            QCOMPARE(column(billID, "DiscountID"), QString());
            QCOMPARE(Currency::fromString(column(billID, "DiscountRate")), Currency(1));
            QVERIFY(m_shown.isEmpty());
            return;
        }
        const QStringList parts = stored.split('/');
        QCOMPARE(column(billID, "DiscountID"), parts[0]);
        // toString(2) makes the stored rate comparable with the row's text, e.g. 0.85 becomes
        // "0.85" and a whole 1 becomes "1.00".
        QCOMPARE(Currency::fromString(column(billID, "DiscountRate")).toString(2), parts[1]);
        QCOMPARE(column(billID, "AuthUserID"), parts[2]);
        QCOMPARE(m_shown, QStringList{billID});
    }

    // Taking the discount off needs no right; the library refuses rates
    // outside (0, 1] whatever screen asks.
    void undoAndLibraryRates()
    {
        for (const QString& engine : TestDb::engines()) {
            m_db.use(engine);
            const QString billID = billInView();
            bool ok = false;
            // Each rate is tried directly on the library, with no dialog. 0 and -0.1 fall below
            // the range and 1.01 lies above it, so each must leave ok false.
            for (const char* rate : {"0", "-0.1", "1.01"}) {
                gBusiness->BillOps().DoDiscount(billID, "01", Currency::fromString(rate), ok);
                QVERIFY2(!ok, rate);
            }
            gBusiness->BillOps().DoDiscount(billID, "02", Currency::fromString("0.85"), ok);
            QVERIFY(ok);
            // User 2001 holds no discount right, yet cmdUnDiscount still clears the 0.85 discount
            // applied just before.
            m_db.login("2001");
            ModalAnswerer::enqueue([](QWidget* w) { static_cast<frmDoDiscount*>(w)->cmdUnDiscount->click(); },
                                   "frmDoDiscount");
            frmDoDiscount::ShowMe();
            QCOMPARE(column(billID, "DiscountID"), QString());
            QCOMPARE(Currency::fromString(column(billID, "DiscountRate")), Currency(1));
            QCOMPARE(m_shown, QStringList{billID});
            // Cleared per engine, so the next engine's check sees only its own showing.
            m_shown.clear();
        }
    }

    // More schemes than fit share the room down to the lower edge.
    void manySchemesShrink()
    {
        m_db.use("sqlite");
        // Adds IDs 10 to 29 at rate 0.95, so 24 schemes in all, more than the dialog's buttons fit
        // at full size.
        for (int i = 10; i < 30; ++i)
            QVERIFY(m_db.exec(
                "INSERT INTO dd_Discount (DiscountID, DiscountName, DiscountRate, ListIndex, IsStop) "
                "VALUES (?, ?, 0.95, ?, 0)",
                {QString::number(i), QStringLiteral("方案%1").arg(i), i}));
        frmDoDiscount dlg;
        // The dialog has already loaded its buttons in its constructor, so the extra schemes can
        // be removed at once. The other tests then find only the four demo schemes. As two-digit
        // text, '10' to '29' covers exactly the added IDs, and the demo IDs '01' to '04' sort
        // below it.
        QVERIFY(m_db.exec("DELETE FROM dd_Discount WHERE DiscountID >= '10' AND DiscountID <= '29'"));
        QCOMPARE(dlg.ctlDiscounts.size(), 25);
        QWidget* last = dlg.ctlDiscounts.last();
        // The last button must end at or above the top of lblBack[1], the lower edge the buttons
        // may use.
        QVERIFY(last->geometry().bottom() <= dlg.lblBack[1]->y());
        QVERIFY(dlg.ctlDiscounts[1]->height() < 56);
    }

    void member_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("typing"); // switch 904
        QTest::addColumn<QString>("how"); // keys, buttons, serial
        // For "keys", E means Enter and ";" and "?" frame a wedge read. For "buttons", each digit
        // is one keypad button. For "serial", the text is framed with ";" and "?" and written to
        // the port.
        QTest::addColumn<QString>("input");
        // Written as MemberID/MemberCardID, e.g. "M0002/C0005".
        QTest::addColumn<QString>("member"); // bound member/card, "" none
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("info");
        struct Row
        {
            const char* name;
            bool typing;
            const char *how, *input, *member, *alert, *info;
        };
        const Row rows[] = {
            {"typed with 904 on", true, "keys", "8000001E", "M0001/C0001", "", ""},
            {"keypad with 904 on", true, "buttons", "8000001", "M0001/C0001", "", ""},
            {"typed with 904 off refused", false, "keys", "8000001E", "", "",
             "(请刷卡或者手工输入会员卡号！)"},
            {"wedge read with 904 off", false, "keys", ";8000002?E", "M0002/C0002", "", ""},
            {"serial read with 904 off, blanks dropped", false, "serial", " 8000002 ", "M0002/C0002", "", ""},
            {"lost card", true, "serial", "8000003", "", "该卡号已经挂失：要使用该卡，请先解挂！", ""},
            {"expired yesterday", true, "keys", "8000004E", "", "该卡号已经过期：要使用该卡，请先续卡！", ""},
            // The member's second card: the card read is the card bound.
            {"valid until today", true, "keys", "8000005E", "M0002/C0005", "", ""},
            {"lost and expired", false, "serial", "8000006", "", "该卡号已经挂失：要使用该卡，请先解挂！",
             ""},
            {"no such card", true, "keys", "4242E", "", "", "卡号不存在，或者已经过期！"},
            {"empty number", true, "keys", "E", "", "", "(请刷卡或者手工输入会员卡号！)"},
        };
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::addRow("%s %s", qPrintable(e), r.name)
                    << e << r.typing << r.how << r.input << r.member << QString::fromUtf8(r.alert)
                    << QString::fromUtf8(r.info);
    }
    void member()
    {
        QFETCH(QString, engine);
        QFETCH(bool, typing);
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, member);
        QFETCH(QString, alert);
        QFETCH(QString, info);
        m_db.use(engine);
        allowTyping(engine, typing);
        addCards();
        const QString billID = billInView();
        QVERIFY(!billID.isEmpty());
        // Binding a member needs no right, so the user with none logs in.
        m_db.login("2001"); // binding a member needs no right

        // A pseudo-terminal pair: the card reader opens end a as COM2, and peer writes card frames
        // into end b.
        PtyPair pty;
        QSerialPort peer;
        std::unique_ptr<cCardReader> reader;
        if (how == "serial") {
            QVERIFY2(pty.isReady(), qPrintable(pty.error()));
            IniFile(m_dir.filePath("MAIN.INI")).write("IDCard", "CommPort", "2");
            IniFile(m_dir.filePath("MAIN.INI")).write("IDCard", "BeginFlag", ";");
            IniFile(m_dir.filePath("MAIN.INI")).write("IDCard", "EndFlag", "?");
            IniFile(m_dir.filePath("MAIN.INI")).write("Ports", "COM2", pty.a());
            reader = std::make_unique<cCardReader>(m_dir.filePath("MAIN.INI"));
            reader->InitComm();
            QVERIFY2(reader->isPortOpen(), qPrintable(reader->lastError()));
            // Installed only for this dialog. It is reset to nullptr right after ShowMe returns,
            // before the unique_ptr destroys the reader at the end of the test.
            gCardReader = reader.get();
            peer.setPortName(pty.b());
            QVERIFY(peer.open(QIODevice::ReadWrite));
        }
        QStringList alerts;
        QString shownInfo, field;
        bool keysEnabled = false;
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                auto* dlg = static_cast<frmMemberCheck*>(w);
                CancelAtEnd guard{dlg};
                keysEnabled = dlg->btnNum[1]->isEnabled();
                if (!alert.isEmpty()) answerBox("frmAlert", "cmdOK", &alerts);
                if (how == "keys") {
                    keys(dlg, input);
                } else if (how == "buttons") {
                    for (QChar c : input)
                        dlg->btnNum[c.digitValue()]->click();
                    dlg->cmdOK->click();
                } else {
                    peer.write((';' + input + '?').toLatin1());
                    QVERIFY(peer.waitForBytesWritten(2000));
                    // The serial data arrives asynchronously. QTRY_VERIFY runs the event loop
                    // until the dialog closed, an alert was answered or the bill was shown again.
                    QTRY_VERIFY(!dlg->isVisible() || !alerts.isEmpty() || !m_shown.isEmpty());
                }
                if (dlg->isVisible()) {
                    shownInfo = dlg->lblInfo->text();
                    field = dlg->txtInput[0]->text();
                }
            },
            "frmMemberCheck");
        frmMemberCheck::ShowMe();
        gCardReader = nullptr;
        QCOMPARE(keysEnabled, typing);
        QCOMPARE(alerts, alert.isEmpty() ? QStringList() : QStringList{alert});
        if (!info.isEmpty()) QCOMPARE(shownInfo, info);
        // Only when keys were typed with 904 off and nothing was bound: the digits must not have
        // reached the field. The wedge row is excluded because it binds a member.
        if (!typing && how == "keys" && member.isEmpty()) QCOMPARE(field, QString()); // typed digits refused
        // When a member is expected, MemberID and MemberCardID are joined as in the row. Otherwise
        // MemberID alone must be empty.
        QCOMPARE(member.isEmpty() ? column(billID, "MemberID")
                                  : column(billID, "MemberID") + '/' + column(billID, "MemberCardID"),
                 member);
        QCOMPARE(m_shown, member.isEmpty() ? QStringList() : QStringList{billID});
    }

    // The member's data without binding; removal without a right or a card.
    void memberDataAndRemoval()
    {
        for (const QString& engine : TestDb::engines()) {
            m_db.use(engine);
            allowTyping(engine, true);
            addCards();
            const QString billID = billInView();
            QStringList flags, infos;
            ModalAnswerer::enqueue(
                [&](QWidget* w) {
                    auto* dlg = static_cast<frmMemberCheck*>(w);
                    // For 8000001, then lost-and-expired 8000006, then expired 8000004. Each time
                    // the field is cleared, the digits are keyed and the member's data is shown.
                    for (const char* card : {"8000001", "8000006", "8000004"}) {
                        dlg->btnCls->click();
                        for (QChar c : QString(card))
                            dlg->btnNum[c.digitValue()]->click();
                        dlg->cmdShowInfo->click();
                        // picFlag[0] and picFlag[1] become "0" or "1". The expected "00", "11" and
                        // "01" show that flag 0 follows the lost state and flag 1 the expired one.
                        flags << QStringLiteral("%1%2")
                                     .arg(dlg->picFlag[0]->isVisible())
                                     .arg(dlg->picFlag[1]->isVisible());
                        infos << dlg->lblInfo->text();
                    }
                    dlg->cmdCancel->click();
                },
                "frmMemberCheck");
            frmMemberCheck::ShowMe();
            QCOMPARE(flags, QStringList({"00", "11", "01"}));
            QCOMPARE(infos[0],
                     QString("【会员卡号】8000001\n【会员姓名】陈先生\n【消费累计】1860\n【积分累计】186"));
            // Showing a member's data binds nothing to the bill.
            QCOMPARE(column(billID, "MemberID"), QString());

            bool ok = false;
            // Binds M0001 directly through the library, so the removal below has a member to take
            // off.
            gBusiness->BillOps().SetMember(billID, "M0001", ok);
            QVERIFY(ok);
            // Removing the member works for user 2001, who holds no right, and needs no card read.
            m_db.login("2001");
            ModalAnswerer::enqueue(
                [](QWidget* w) { static_cast<frmMemberCheck*>(w)->cmdUnDiscount->click(); },
                "frmMemberCheck");
            frmMemberCheck::ShowMe();
            QCOMPARE(column(billID, "MemberID"), QString());
            QCOMPARE(m_shown, QStringList{billID});
            m_shown.clear();
        }
    }

    // A card read while another window is active belongs to that window.
    void cardReadOnlyWhileActive()
    {
        m_db.use("sqlite");
        const QString billID = billInView();
        frmMemberCheck dlg; // loaded, not the active window
        // The dialog was never shown, so it is not the active window and the read is dropped: no
        // field text, no member, no re-show.
        dlg.mCardReader_OnReaded("8000001");
        QCOMPARE(dlg.txtInput[0]->text(), QString());
        QCOMPARE(column(billID, "MemberID"), QString());
        QVERIFY(m_shown.isEmpty());
    }

    // The key editor of the card field: Delete without a selection and
    // Backspace at the start change nothing.
    void cardKeyEditor()
    {
        m_db.use("sqlite");
        allowTyping("sqlite", true);
        frmMemberCheck dlg;
        dlg.show();
        QLineEdit* t = dlg.txtInput[0];
        t->setFocus();
        keys(&dlg, "1234");
        t->setCursorPosition(2);
        // A trace after "1234" with the cursor at 2: Delete leaves "1234", and Backspace removes
        // the "2" to give "134".
        QTest::keyClick(t, Qt::Key_Delete);
        QCOMPARE(t->text(), QString("1234"));
        QTest::keyClick(t, Qt::Key_Backspace);
        QCOMPARE(t->text(), QString("134"));
        t->setCursorPosition(0);
        QTest::keyClick(t, Qt::Key_Backspace);
        QCOMPARE(t->text(), QString("134"));
        // Selects "34"; Delete then removes the selection and leaves "1".
        t->setSelection(1, 2);
        QTest::keyClick(t, Qt::Key_Delete);
        QCOMPARE(t->text(), QString("1"));
        // A letter and a point are not accepted by the card field, so the text stays "1".
        QTest::keyClick(t, Qt::Key_A);
        QTest::keyClick(t, Qt::Key_Period);
        QCOMPARE(t->text(), QString("1"));
        dlg.cmdCancel->click();
    }

    // The credit-account picker: search, preselection, moving, the credit warning.
    void accountPicker_data()
    {
        QTest::addColumn<QString>("search");
        // The account IDs listed, in order and joined by single spaces; empty when nothing
        // matches.
        QTest::addColumn<QString>("rows");
        QTest::newRow("empty lists accounts in use by ID") << ""
                                                           << "001 002";
        QTest::newRow("digits are an ID prefix") << "00"
                                                 << "001 002";
        QTest::newRow("ID prefix 002") << "002"
                                       << "002";
        QTest::newRow("a part of the name") << "旅行"
                                            << "002";
        QTest::newRow("a part of the contact") << "周经理"
                                               << "001";
        QTest::newRow("a part of the phone") << "020-8888"
                                             << "001";
        QTest::newRow("a stopped account never shows") << "旧客户"
                                                       << "";
        // The quotes and % must match nothing, showing that the search is not spliced into the SQL
        // as code.
        QTest::newRow("quote and wildcard are plain text") << "%' OR '1'='1"
                                                           << "";
    }
    void accountPicker()
    {
        QFETCH(QString, search);
        QFETCH(QString, rows);
        for (const QString& engine : TestDb::engines()) {
            m_db.use(engine);
            // Balance 320 on account 002 gives the same starting state on every engine.
            QVERIFY(m_db.exec("UPDATE dd_Account SET Balance = 320 WHERE AccountID = '002'"));
            frmAccounts dlg;
            // Amount 128.5 with 002 as the caller's account. The caption shows the amount with two
            // decimals, 128.50.
            dlg.Prepare(Currency::fromString("128.5"), "002");
            QCOMPARE(dlg.lblCaption->text(), QString("请选择要挂帐的帐户 （挂帐金额: 128.50）"));
            // Setting the edit text alone refreshes the list, so it is read immediately
            // afterwards.
            dlg.cboOpCode->setEditText(search);
            QStringList listed;
            for (int r = 0; r < dlg.lvwAccounts->topLevelItemCount(); ++r)
                listed << dlg.lvwAccounts->topLevelItem(r)->data(0, Qt::UserRole).toString();
            QCOMPARE(listed.join(' '), rows);
            // The caller's account stays selected while it is listed.
            QCOMPARE(dlg.SelectedAccountID(), rows.contains("002") ? QString("002") : QString());
        }
    }

    void accountPickerMovesAndWarns()
    {
        for (const QString& engine : TestDb::engines()) {
            m_db.use(engine);
            QVERIFY(m_db.exec("UPDATE dd_Account SET Balance = 320 WHERE AccountID = '002'"));
            frmAccounts dlg;
            // The amount 2680 equals what remains on 002. No account is preselected.
            dlg.Prepare(Currency(2680), QString());
            dlg.show();
            QCOMPARE(dlg.SelectedAccountID(), QString());
            dlg.cmdOK->click(); // nothing selected: nothing happens
            QVERIFY(!dlg.Accepted());
            // With nothing selected, Up selects the first listed account, 001.
            QTest::keyClick(dlg.lvwAccounts, Qt::Key_Up);
            QCOMPARE(dlg.SelectedAccountID(), QString("001"));
            dlg.MoveSelection(false); // before the first: stays
            QCOMPARE(dlg.SelectedAccountID(), QString("001"));
            dlg.cmdNext->click();
            dlg.cmdNext->click(); // past the last: stays
            QCOMPARE(dlg.SelectedAccountID(), QString("002"));
            // 3000 - 320 = 2680 left: equal to the amount warns; refused, stays open.
            QStringList questions;
            // Queued before OK, because OK opens the question box on 002.
            answerBox("frmMsgForm", "cmdCancel", &questions);
            dlg.cmdOK->click();
            QCOMPARE(questions, QStringList{"该帐户的信用额及余额不足，是否要继续结帐？"});
            QVERIFY(!dlg.Accepted());
            QVERIFY(dlg.isVisible());
            // 5000 left on 001: accepted without a question.
            dlg.cmdPrev->click();
            // Return in the list accepts just as OK does. 001 has room, so no question is asked.
            QTest::keyClick(dlg.lvwAccounts, Qt::Key_Return);
            QVERIFY(dlg.Accepted());
            QVERIFY(!dlg.isVisible());
        }
        // Cancel leaves the caller's account as it was.
        QString account = "002";
        // Escape closes the dialog. ShowMe then returns false and leaves the account argument as
        // it was.
        ModalAnswerer::enqueue([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, "frmAccounts");
        QVERIFY(!frmAccounts::ShowMe(Currency(10), account));
        QCOMPARE(account, QString("002"));
    }
};

QTEST_MAIN(tst_CheckOutDialogs)
#include "tst_CheckOutDialogs.moc"
