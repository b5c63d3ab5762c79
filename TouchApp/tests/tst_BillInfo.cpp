/*
 * Tests the bill view (frmBillInfo) on every engine. Each command is run by pressing its grid key,
 * with the modal windows it opens answered in a set order, and then one database value of the bill
 * or line is checked. Further tests cover paging of the dish list, the panels, keyboard keys, the
 * cancel and change-table dialogs, races with another terminal's connection, lock handling and
 * customer display output. ScreenWatch is installed on the application, records the top-level
 * windows shown and answers checkout, discount and member dialogs through queued calls. setUpBill
 * builds the standard bill from setup words, and queue turns answer words into ModalAnswerer
 * entries. cleanup hides the ordering screen, checks that no answer is left, and resets the switch
 * and settings the rows change.
 */
#include "AppPath.h"
#include "CCustomerDisplay.h"
#include "IniFile.h"
#include "modDisplay.h"
#include "modLockTable.h"
#include "PtyPair.h"
#ifndef Q_MOC_RUN
#include "CControl.h"
#endif
#include "cTouchGrid.h"
#include "frmBillInfo.h"
#include "frmCancelMenu.h"
#include "frmChangeTable.h"
#include "frmCheckOut.h"
#include "frmOrderMenu.h"
#include "frmTableStates.h"
#include "KeypadScript.h"
#include "modBillView.h"
#include "modControls.h"
#include "modOnLine.h"
#include "TestDb.h"
#include "TouchTest.h"
#include "TouchTimer.h"
#include "VbFormat.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

using namespace KeypadScript;

// The bill view on the demo restaurant, on every engine: its commands with
// their rights, authorisation and refusals, the dish list's pages, the
// cancel and change-table dialogs. Users: 1001 every right, 2001 waiter
// (7, 8, 11, 14, 15, 17, 21), 3001 cashier (no 1023), 5001 a trainee with
// right 7 only.
class tst_BillInfo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Switched to an engine per test by use. Its prepare hook, set in initTestCase, adds user
    // 5001.
    TouchDb m_db;
    // Notes the screens a command brings up and answers the modal ones: the
    // checkout settles in cash when asked to, else it and the discount and
    // member dialogs are cancelled. The ordering screen stays up until
    // closeScreens().
    class ScreenWatch : public QObject
    {
    public:
        // Window names in the order they were shown. init empties it, and commands compares it
        // with the row's screens.
        QStringList seen;
        // Read at each checkout show, so checkoutSettled must set it before pressing the key.
        bool settle = false;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // Only Show events of top-level widgets are looked at. Every path returns false, so
            // the window still receives the event.
            if (e->type() != QEvent::Show || !o->isWidgetType() || !static_cast<QWidget*>(o)->isWindow())
                return false;
            const QString name = o->objectName();
            if (auto* f = qobject_cast<frmCheckOut*>(o)) {
                // Tagged with the bill ID, matching the "CheckOut:" screens that commands
                // completes with the bill.
                seen << "CheckOut:" + f->BillID();
                // The answer is queued so that it runs after the window has shown and entered its
                // modal loop. settle is copied at show time.
                QMetaObject::invokeMethod(f, [f, pay = settle] { answerCheckOut(f, pay); }, Qt::QueuedConnection);
            } else if (name == "frmDoDiscount" || name == "frmMemberCheck") {
                // mid(3) drops the "frm" prefix, so "frmDoDiscount" is noted as "DoDiscount".
                seen << name.mid(3);
                auto* dlg = static_cast<cKeypadDialog*>(o);
                QMetaObject::invokeMethod(dlg, [dlg] { dlg->cmdCancel->click(); }, Qt::QueuedConnection);
            } else if (name == "frmOrderMenu") {
                // The ordering screen is only noted, not answered; closeScreens hides it.
                seen << "OrderMenu";
            }
            return false;
        }
        // The whole due in cash, or nothing.
        static void answerCheckOut(frmCheckOut* f, bool pay)
        {
            // Nothing is paid unless payment is wanted and subject 10101 can be selected.
            if (pay && f->SelectSubject("10101")) {
                f->btnCls->click();
                // The due amount is typed key by key after clearing. A due of 20 formats as
                // "20.00" and is pressed as 2, 0, point, 0, 0.
                for (QChar c : Format(f->Due(), "0.00"))
                    c == '.' ? f->btnPoint->click() : f->btnNum[c.digitValue()]->click();
                f->cmdAdd->click();
                f->cmdCheckOut->click();
            }
            // Whenever the checkout is still up, because nothing was paid or the payment did not
            // close it, Cancel ends its modal loop.
            if (f->isVisible()) f->cmdCancel->click();
        }
    };
    ScreenWatch m_watch;

    frmBillInfo* view() { return frmBillInfo::Instance(); }

    // The ordering screen a command brought up works on the bill in view:
    // it shows that bill's table. It goes away again.
    void closeScreens()
    {
        // Does nothing when no command brought the ordering screen up.
        if (!frmOrderMenu::Loaded() || !frmOrderMenu::Instance()->isVisible()) return;
        // The info text is read before hiding, and checked after hiding so the screen is gone even
        // when the check fails.
        const QString info = frmOrderMenu::Instance()->lblInfo->text();
        frmOrderMenu::Instance()->hide();
        QVERIFY2(info.contains(view()->CurBill().TableCaption()), qPrintable(info));
    }

    // A bill on 101 with one line of 2 x 菜<menu>, sent to the kitchen unless told.
    QString setUpBill(const QStringList& setup, QString* itemID, QString* billID)
    {
        // Setup words: on12 uses table 12 instead of 101, and beer orders menu 3001 instead of
        // 1001. The other words are handled below.
        const QString bill = m_db.openBill(setup.contains("on12") ? QStringLiteral("12") : QStringLiteral("101"));
        const QString menu = setup.contains("beer") ? QStringLiteral("3001") : QStringLiteral("1001");
        const QString item = m_db.addLine(bill, menu, Currency(2));
        // Every line is marked IsSubBill unless the word is "new"; the rows about new lines and
        // lines not sent to the kitchen rely on leaving it unset.
        if (!setup.contains("new"))
            m_db.exec("UPDATE bi_TempBillItem SET IsSubBill = 1 WHERE BillItemID = ?", {item});
        // ok is shared by the setup calls below and is not read afterwards.
        bool ok = false;
        if (setup.contains("served")) gBusiness->BillItemOps().ServeItem(item, Currency(2), QString(), ok);
        if (setup.contains("free")) gBusiness->BillItemOps().SentItem(item, Currency(2), QString(), ok);
        // Returning 2 of the 2 ordered returns the whole line.
        if (setup.contains("returned")) gBusiness->BillItemOps().CancelItem(item, Currency(2), 1, QString(), QString(), ok);
        if (setup.contains("checked")) gBusiness->BillOps().PreCheckOut(bill, CBillOps::PreCheck::Check, ok);
        // The lock time 14:05 written here appears in lockText in commands_data.
        if (setup.contains("lockedOther"))
            m_db.exec("INSERT INTO tb_LockTable (BillID, UserID, UserName, LockTime) VALUES (?, '2001', '李服务员', ?)",
                      {bill, QDateTime(QDate(2026, 1, 5), QTime(14, 5))});
        // Writes the lock under gUserID, so it must run after the test has logged in.
        if (setup.contains("lockedMe"))
            m_db.exec("INSERT INTO tb_LockTable (BillID, UserID, UserName, LockTime) VALUES (?, ?, '操作员', ?)",
                      {bill, gUserID, QDateTime(QDate(2026, 1, 5), QTime(9, 30))});
        // Switch 903 is turned on here and off in cleanup. The rows that use it check out without
        // a pre-checkout.
        if (setup.contains("sw903")) CControl(m_db.db).SaveControl(903, true);
        *itemID = item;
        *billID = bill;
        // "gone" shows an ID with no bill behind it. "select" shows the new line selected; without
        // it no line is selected.
        view()->ShowBill(setup.contains("gone") ? QStringLiteral("NOBILL") : bill,
                         setup.contains("select") ? item : QString());
        return bill;
    }

    // Queues the answers of the modal windows a command opens, in order:
    //   ok / cancel        the confirmation box
    //   alert              a notice (its text noted)
    //   sup:<user>         the supervisor dialog ("sup:" cancels it)
    //   <form>:<script>    a keypad dialog played with the script (then cancelled when still open)
    void queue(const QStringList& answers, QStringList* alerts, QStringList* questions, QStringList* dialogs)
    {
        // Answers are queued in list order, which must match the order in which the command opens
        // its windows.
        for (const QString& a : answers) {
            if (a == "ok" || a == "cancel") {
                answerBox("frmMsgForm", a == "ok" ? "cmdOK" : "cmdCancel", questions);
            } else if (a == "alert") {
                answerBox("frmAlert", "cmdOK", alerts);
            } else if (a.startsWith("sup:")) {
                answerCheckUser(a.mid(4), dialogs);
            } else {
                // The text is split at the first colon, so "frmMenuPrice:30O" plays "30O" into
                // frmMenuPrice. dialogs notes the form name when it opens.
                const QString form = a.section(':', 0, 0), script = a.section(':', 1);
                ModalAnswerer::enqueue(
                    [form, script, dialogs](QWidget* w) {
                        *dialogs << form;
                        auto* dlg = static_cast<cKeypadDialog*>(w);
                        play(dlg, script);
                        // Cancels a dialog still open so the command's modal call returns.
                        if (dlg->isVisible()) dlg->cmdCancel->click();
                    },
                    form);
            }
        }
    }

    // Another terminal writes as user on its own connection; true when done.
    bool atOtherTerminal(const QString& user, const std::function<void(CBusiness&, bool&)>& write)
    {
        // A separate CBusiness on a connection reopened as "other" acts as a second terminal.
        // dropQueued discards what it queued for printing before it goes out of scope.
        CBusiness b;
        b.Init(TestDb::reopen(m_db.db, "other"));
        b.setUserID(user);
        bool ok = false;
        write(b, ok);
        b.Printing().dropQueued();
        return ok;
    }

    QString norm(const QVariant& v)
    {
        // Null reads as "<null>". Text that parses as a Currency is rewritten through AmountText,
        // so an engine's numeric form compares with the plain numbers in the rows; other text is
        // returned unchanged.
        if (v.isNull()) return QStringLiteral("<null>");
        const auto c = Currency::parse(v.toString());
        return c ? KeypadValue::AmountText(*c) : v.toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        TouchTest::Start(m_dir.path());
        m_db.prepare = [](TouchDb& d) {
            AddNumericTables(d);
            // Adds trainee 5001 with right 7 only, the user that the rows refusing other rights
            // log in as.
            QVERIFY(d.exec("INSERT INTO sys_User (UserID, UserName, PasswordHash, CardNo, IsStop, DepartID, Remark) "
                           "VALUES ('5001', '见习生', '', '', 0, '', '')"));
            QVERIFY(d.exec("INSERT INTO sys_UserRight (UserID, RightNo) VALUES ('5001', 7)"));
        };
        // The filter stays on the application for the whole run and is removed in cleanupTestCase.
        qApp->installEventFilter(&m_watch);
    }
    void cleanupTestCase() { qApp->removeEventFilter(&m_watch); }
    void init()
    {
        m_watch.seen.clear();
        // settle goes back to false so only checkoutSettled pays.
        m_watch.settle = false;
    }
    void cleanup()
    {
        // The ordering screen is hidden first, then leftover answers are checked, then switches
        // 903 and 303 and settings 301, 302, 303 and 308 go back to 0, since rows change them and
        // the next row must not inherit them.
        closeScreens();
        TouchTest::NoAnswerLeft();
        if (gBusiness) {
            CControl(m_db.db).SaveControl(903, false);
            CControl(m_db.db).SaveControl(303, false);
            for (int setting : {301, 302, 303, 308})
                gBusiness->Setting().SetSetting(setting, QStringLiteral("0"));
        }
    }

    // Every command as a row: what it did to the bill, the right it asks,
    // the authorisation and the refusal it shows.
    void commands_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("alerts");  // each alert starts with its text
        QTest::addColumn<QString>("sql");         // one value; ? is the line, or the bill for "bill:"
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("screens"); // what came up; "CheckOut:" with the bill
        struct Row
        {
            const char* name;
            QString tag, user;
            QStringList setup, answers, alerts;
            QString sql, expected;
            QStringList screens;
        };
        // A query with the "bill:" prefix is run with the bill ID; without it, with the line ID.
        const QString amountOf = "SELECT MenuAmount FROM bi_TempBillItem WHERE BillItemID = ?";
        const QString cancelOf = "SELECT CancelAmount FROM bi_TempBillItem WHERE BillItemID = ?";
        const QString servedOf = "SELECT OnTableAmount FROM bi_TempBillItem WHERE BillItemID = ?";
        const QString stateOf = "SELECT ServingState FROM bi_TempBillItem WHERE BillItemID = ?";
        const QString priceOf = "SELECT MenuPrice FROM bi_TempBillItem WHERE BillItemID = ?";
        const QString sentOf = "SELECT IsSent FROM bi_TempBillItem WHERE BillItemID = ?";
        const QString authOf = "SELECT AuthUserID FROM bi_TempBillItem WHERE BillItemID = ?";
        const QString checkedOf = "bill:SELECT IsChecked FROM bi_TempBill WHERE BillID = ?";
        const QString peopleOf = "bill:SELECT PeopleCount FROM bi_TempBill WHERE BillID = ?";
        const QString rateOf = "bill:SELECT ServiceRate FROM bi_TempBill WHERE BillID = ?";
        const QString tableOf = "bill:SELECT TableID FROM bi_TempBill WHERE BillID = ?";
        const QString lockOf = "bill:SELECT UserID FROM tb_LockTable WHERE BillID = ?";
        const QString jobs = "bill:SELECT COUNT(*) FROM prn_PrintJob WHERE BillID = ?";
        // Matches the lock row that the lockedOther word inserts.
        const QString lockText = "该台已经由李服务员在14:05锁定！";
        // Worked cases: the line has 2 ordered, so "frmCancelMenu:1O" leaves CancelAmount 1 and
        // "frmMenuAmount:1O" is also a return of 1. "frmServiceRate:2O" stores 0.2. A refused
        // price change leaves the price at 10. The guests rows start from 2 and "C6O" gives 6.
        const Row rows[] = {
            {"order: the ordering screen", "OrderMenu", "2001", {}, {}, {}, amountOf, "2", {"OrderMenu"}},
            {"order: no right 11", "OrderMenu", "5001", {}, {"alert"}, {"不允许点菜：您的权限不足！"}, amountOf, "2", {}},
            {"order: locked by another user", "OrderMenu", "1001", {"lockedOther"}, {"alert"},
             {"不允许点菜 : " + lockText}, amountOf, "2", {}},
            {"order: own lock passes", "OrderMenu", "1001", {"lockedMe"}, {}, {}, amountOf, "2", {"OrderMenu"}},
            {"order: the bill is gone", "OrderMenu", "1001", {"gone"}, {"alert"},
             {"不允许点菜 : 帐单不存在或者已经结帐!"}, amountOf, "2", {}},
            {"cancel: one of two", "CancelMenu", "1001", {"select"}, {"frmCancelMenu:1O"}, {}, cancelOf, "1", {}},
            {"cancel: a supervisor for the trainee", "CancelMenu", "5001", {"select"},
             {"frmCancelMenu:1O", "sup:3001"}, {}, authOf, "3001", {}},
            {"cancel: not sent to the kitchen", "CancelMenu", "1001", {"select", "new"}, {"alert"},
             {"不允许退菜：所选行为新单，尚未分单！"}, cancelOf, "0", {}},
            {"cancel: nothing selected", "CancelMenu", "1001", {}, {"alert"}, {"请选择要退菜的项目！"}, cancelOf, "0", {}},
            {"cancel: in pre-checkout", "CancelMenu", "1001", {"select", "checked"}, {"alert"},
             {"不允许退菜 : 帐单已经埋单!"}, cancelOf, "0", {}},
            {"serve: all of it", "OnTableMenu", "5001", {"select"}, {}, {}, servedOf, "2", {}},
            {"serve: taken back", "OnTableMenu", "1001", {"select", "served"}, {"ok"}, {}, servedOf, "0", {}},
            {"serve: taking back cancelled", "OnTableMenu", "1001", {"select", "served"}, {"cancel"}, {}, servedOf, "2", {}},
            {"serve: a returned line", "OnTableMenu", "1001", {"select", "returned"}, {"alert"},
             {"不允许上菜：所选行已退单!"}, servedOf, "0", {}},
            {"hurry", "HurryMenu", "2001", {"select"}, {"ok"}, {}, stateOf, "3", {}},
            {"hurry: no right 14", "HurryMenu", "5001", {"select"}, {"alert"}, {"不允许催菜：您的权限不足！"}, stateOf, "0", {}},
            {"hurry: a new line", "HurryMenu", "1001", {"select", "new"}, {"alert"},
             {"不允许催菜：所选行为新单，尚未分单！"}, stateOf, "0", {}},
            {"hurry: a dish never sent to the kitchen", "HurryMenu", "1001", {"select", "beer"}, {"alert"},
             {"不允许催菜：所选行不需要分单!"}, stateOf, "0", {}},
            {"hurry all", "HurryMenuAll", "2001", {}, {"ok"}, {}, stateOf, "3", {}},
            {"hurry all: no right", "HurryMenuAll", "5001", {}, {"alert"}, {"不允许全单催菜：您的权限不足！"}, stateOf, "0", {}},
            {"hold", "RespiteMenu", "2001", {"select"}, {"ok"}, {}, stateOf, "5", {}},
            {"hold: not confirmed", "RespiteMenu", "2001", {"select"}, {"cancel"}, {}, stateOf, "0", {}},
            {"hold all", "RespiteMenuAll", "2001", {}, {"ok"}, {}, stateOf, "5", {}},
            {"price: changed", "ChangeMenuPrice", "1001", {"select"}, {"frmMenuPrice:30O"}, {}, priceOf, "30", {}},
            {"price: mode 2 without right 16", "ChangeMenuPrice", "2001", {"select", "mode303=2"}, {"alert"},
             {"不允许修改菜价格：您的权限不足！"}, priceOf, "10", {}},
            {"price: the supervisor", "ChangeMenuPrice", "2001", {"select"}, {"sup:3001", "frmMenuPrice:25O"}, {},
             authOf, "3001", {}},
            {"amount: more", "ChangeMenuAmount", "1001", {"select"}, {"frmMenuAmount:3O"}, {}, amountOf, "3", {}},
            {"amount: more without 1016", "ChangeMenuAmount", "2001", {"select"}, {"frmMenuAmount:3O", "alert"},
             {"不允许增加菜数量（点菜）：您的权限不足！"}, amountOf, "2", {}},
            {"amount: less is a return", "ChangeMenuAmount", "1001", {"select"}, {"frmMenuAmount:1O"}, {}, cancelOf,
             "1", {}},
            {"amount: zero", "ChangeMenuAmount", "1001", {"select"}, {"frmMenuAmount:0O", "alert"},
             {"不允许修改菜数量为0！"}, amountOf, "2", {}},
            {"free: given", "SentMenu", "1001", {"select"}, {"frmSentAmount:O"}, {}, sentOf, "1", {}},
            {"free: no right for the dish", "SentMenu", "2001", {"select", "mode301=2"}, {"alert"},
             {"不允许赠送“菜1001”：您的权限不足！"}, sentOf, "0", {}},
            {"free: taken back", "SentMenu", "5001", {"select", "free"}, {"ok"}, {}, sentOf, "0", {}},
            {"free: nothing selected", "SentMenu", "1001", {}, {"alert"}, {"请选择要赠送或者撤销赠送的项目！"}, sentOf, "0", {}},
            {"move dish: the dialog", "TransferMenu", "1001", {"select"}, {"frmTransferMenu:X"}, {}, amountOf, "2", {}},
            {"move dish: a returned line", "TransferMenu", "1001", {"select", "returned"}, {"alert"},
             {"不允许菜品转台：所选行已退单!"}, amountOf, "2", {}},
            {"guests", "ChangePersonCount", "2001", {}, {"frmPersonAmount:C6O"}, {}, peopleOf, "6", {}},
            {"guests: no right 17", "ChangePersonCount", "5001", {}, {"alert"}, {"不允许修改人数：您的权限不足！"}, peopleOf,
             "2", {}},
            {"service rate", "ChangeServiceRate", "1001", {}, {"frmServiceRate:2O"}, {}, rateOf, "0.2", {}},
            {"service rate: in pre-checkout", "ChangeServiceRate", "1001", {"checked"}, {"alert"},
             {"不允许修改服务费率 : 帐单已经埋单!"}, rateOf, "0", {}},
            {"discount", "DoDiscount", "1001", {}, {}, {}, rateOf, "0", {"DoDiscount"}},
            {"discount: the bill is gone", "DoDiscount", "1001", {"gone"}, {"alert"},
             {"不允许打折 : 帐单不存在或者已经结帐!"}, rateOf, "0", {}},
            {"member", "MemberCheck", "1001", {}, {}, {}, rateOf, "0", {"MemberCheck"}},
            {"merge: the dialog", "MergeTable", "1001", {}, {"frmMergeTable:X"}, {}, tableOf, "101", {}},
            {"change table", "ChangeTable", "1001", {}, {"frmChangeTable:12EO"}, {}, tableOf, "12", {}},
            {"change table: locked", "ChangeTable", "1001", {"lockedOther"}, {"alert"}, {"不允许转台 : " + lockText},
             tableOf, "101", {}},
            {"lock", "LockTable", "3001", {}, {"ok"}, {}, lockOf, "3001", {}},
            {"lock: no right 1022", "LockTable", "2001", {}, {"alert"}, {"不允许锁台：您的权限不足！"}, lockOf, "<null>", {}},
            {"unlock: one's own", "LockTable", "5001", {"lockedMe"}, {"ok"}, {}, lockOf, "<null>", {}},
            {"unlock: another's with 1023", "LockTable", "1001", {"lockedOther"}, {"ok"}, {}, lockOf, "<null>", {}},
            {"unlock: another's without 1023", "LockTable", "3001", {"lockedOther"}, {"alert"},
             {"不允许撤销锁台：您的权限不足！"}, lockOf, "2001", {}},
            // The pre-checkout ticket, then the reprint.
            {"reprint: no right needed", "RePrintTotalBill", "5001", {"checked"}, {"ok"}, {}, jobs, "2", {}},
            {"reprint: locked", "RePrintTotalBill", "1001", {"lockedOther"}, {"alert"},
             {"不允许重新打印本地总单 : " + lockText}, jobs, "0", {}},
            {"pre-checkout", "PreCheckOut", "2001", {}, {"ok"}, {}, checkedOf, "1", {}},
            {"pre-checkout: a line not sent", "PreCheckOut", "1001", {"new"}, {"alert"},
             {"不允许埋单：尚有未分单的项目!"}, checkedOf, "0", {}},
            {"pre-checkout: no right 21", "PreCheckOut", "5001", {}, {"alert"}, {"不允许埋单：您的权限不足！"}, checkedOf,
             "0", {}},
            {"undo pre-checkout: own right", "PreCheckOut", "1001", {"checked"}, {"ok"}, {}, checkedOf, "0", {}},
            {"undo pre-checkout: a supervisor, no question", "PreCheckOut", "2001", {"checked"}, {"sup:3001"}, {},
             checkedOf, "0", {}},
            {"undo pre-checkout: mode 2 without right 22", "PreCheckOut", "2001", {"checked", "mode308=2"}, {"alert"},
             {"不允许撤销埋单：您的权限不足！"}, checkedOf, "1", {}},
            {"checkout", "CheckOut", "1001", {"checked"}, {}, {}, checkedOf, "1", {"CheckOut:"}},
            {"checkout: no right 25", "CheckOut", "2001", {"checked"}, {"alert"}, {"不允许结帐：您的权限不足！"}, checkedOf,
             "1", {}},
            {"checkout: not pre-checked", "CheckOut", "1001", {}, {"alert"}, {"不允许结帐：帐单尚未埋单！"}, checkedOf, "0",
             {}},
            {"checkout without pre-checkout: lines not sent", "CheckOut", "1001", {"sw903", "new"}, {"alert"},
             {"不允许结帐：尚有未分单的项目!"}, checkedOf, "0", {}},
            {"checkout without pre-checkout", "CheckOut", "1001", {"sw903"}, {}, {}, checkedOf, "0", {"CheckOut:"}},
            {"checkout: locked by another user", "CheckOut", "1001", {"checked", "lockedOther"}, {"alert"},
             {"不允许结帐 : " + lockText}, checkedOf, "1", {}},
            {"checkout: the bill is gone", "CheckOut", "1001", {"gone"}, {"alert"},
             {"不允许结帐 : 帐单不存在或者已经结帐!"}, checkedOf, "0", {}},
        };
        // Tags read "engine: row name".
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::newRow(qPrintable(e + ": " + r.name))
                    << e << r.tag << r.user << r.setup << r.answers << r.alerts << r.sql << r.expected << r.screens;
    }
    void commands()
    {
        QFETCH(QString, engine);
        QFETCH(QString, tag);
        QFETCH(QString, user);
        QFETCH(QStringList, setup);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, alerts);
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, screens);
        m_db.use(engine);
        for (const QString& s : setup)
            if (s.startsWith("mode")) gBusiness->Setting().SetSetting(s.mid(4, 3).toInt(), s.mid(8));
        m_db.login(user);
        QString itemID, billID;
        // Runs after login so that lockedMe writes the logged-in user's lock.
        setUpBill(setup, &itemID, &billID);
        QStringList shown, questions, dialogs;
        // Everything is queued before the key is pressed, because the press runs every modal
        // window to its end. Alert texts go into shown.
        queue(answers, &shown, &questions, &dialogs);
        const frmBillInfo::Button button = view()->GetButton(tag);
        // Index 0 means the view has no button with this tag, as the NoSuchTag check in panels
        // shows.
        QVERIFY2(button.index > 0, qPrintable(tag));
        button.grid->press(button.index);
        // Every queued answer must have been used by the command.
        QCOMPARE(ModalAnswerer::pending(), 0);
        QCOMPARE(shown.size(), alerts.size());
        for (int i = 0; i < alerts.size(); ++i)
            QVERIFY2(shown[i].startsWith(alerts[i]), qPrintable(shown[i]));
        const bool onBill = sql.startsWith("bill:");
        const QString query = onBill ? sql.mid(5) : sql;
        QCOMPARE(norm(m_db.scalar(query, {onBill ? billID : itemID})), expected);
        QStringList wantScreens;
        for (const QString& s : screens)
            wantScreens << (s.endsWith(':') ? s + billID : s);
        QCOMPARE(m_watch.seen, wantScreens);
        closeScreens();
        // No supervisor stays behind on the operations objects.
        QCOMPARE(gBusiness->BillItemOps().UserID(), user);
        QCOMPARE(gBusiness->BillOps().UserID(), user);
        QCOMPARE(gBusiness->TableOps().UserID(), user);
    }

    // A settled checkout hands back to the floor; the view is hidden and the
    // display keeps what it had.
    void checkoutSettled()
    {
        m_db.use(TestDb::engines().first());
        QString itemID, billID;
        setUpBill({"checked"}, &itemID, &billID);
        view()->ShowMe();
        m_watch.settle = true;
        // With settle true, the checkout is paid in cash, which ends the bill.
        view()->GetButton("CheckOut").grid->press(view()->GetButton("CheckOut").index);
        QVERIFY(!view()->isVisible());
        QCOMPARE(m_watch.seen, QStringList{"CheckOut:" + billID});
        // A settled bill leaves bi_TempBill and has one row in bi_Bill.
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_Bill WHERE BillID = ?", {billID}).toInt(), 1);
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_TempBill WHERE BillID = ?", {billID}).toInt(), 0);
    }

    // Enter orders (no display refresh), a tap runs its command once.
    void keysAndTaps()
    {
        m_db.use(TestDb::engines().first());
        QString itemID, billID;
        setUpBill({}, &itemID, &billID);
        view()->ShowMe();
        // Return opens the ordering screen, as the OrderMenu command does.
        QTest::keyClick(view(), Qt::Key_Return);
        QCOMPARE(m_watch.seen, QStringList{"OrderMenu"});
        closeScreens();
        m_watch.seen.clear();
        const frmBillInfo::Button b = view()->GetButton("DoDiscount");
        // Taps the centre of the discount key's cell. Afterwards the cell is not left marked, and
        // the command ran once.
        const QPoint at = b.grid->cellRect(b.index).center();
        QTest::mouseClick(b.grid, Qt::LeftButton, {}, at);
        QCOMPARE(m_watch.seen, QStringList{"DoDiscount"});
        QVERIFY(!b.grid->cell(b.index).Marked);
        view()->HideMe();
    }

    void returnToFloor()
    {
        m_db.use(TestDb::engines().first());
        QString itemID, billID;
        setUpBill({}, &itemID, &billID);
        view()->ShowMe();
        QVERIFY(view()->isVisible());
        // Escape hides the view.
        QTest::keyClick(view(), Qt::Key_Escape);
        QVERIFY(!view()->isVisible());
    }

    // 60 lines: four pages of 16; the page that holds a line comes up with it.
    void paging_data()
    {
        QTest::addColumn<QString>("engine");
        for (const QString& e : TestDb::engines())
            QTest::newRow(qPrintable(e)) << e;
    }
    void paging()
    {
        QFETCH(QString, engine);
        m_db.use(engine);
        const QString bill = m_db.openBill("103");
        QStringList items;
        for (int i = 0; i < 60; ++i)
            items << m_db.addLine(bill, "1002", Currency(1));
        QVERIFY(!items.contains(QString()));
        frmBillInfo* v = view();
        v->ShowBill(bill, QString());
        // 60 lines at 16 per page give pages 1 to 4, and the last page holds 60 − 48 = 12.
        QCOMPARE(v->CurPage(), 1);
        QCOMPARE(v->ItemCount(), 60);
        const QString total = Format(v->CurBill().SumToPay(), QStringLiteral("0.00"));
        QCOMPARE(v->lblPage->text().trimmed(), "【点菜单】共60项，第1/4页 【合计】￥" + total);
        QCOMPARE(v->lblInfo->text(), v->lblPage->text());
        QCOMPARE(v->ctlItems->cell(1).Tag, items[0]);
        QVERIFY(v->ctlItems->cell(16).Visible);
        struct Step
        {
            const char* key; // a command tag or "line:<n>"
            int page;
            int firstLine;  // number of the line on key 1
            int visible;    // keys shown
        } steps[] = {{"PageDown", 2, 17, 16}, {"PageDown", 3, 33, 16}, {"PageDown", 4, 49, 12},
                     {"PageDown", 4, 49, 12}, {"PageUp", 3, 33, 16},   {"line:60", 4, 49, 12},
                     {"line:5", 1, 1, 16},     {"PageUp", 1, 1, 16}};
        for (const Step& s : steps) {
            const QString key = QLatin1String(s.key);
            if (key.startsWith("line:")) {
                // Passing a line ID selects it. picItemInfo must show unless the view itself is
                // hidden.
                v->ShowBill(bill, items[key.mid(5).toInt() - 1]);
                QCOMPARE(v->BillItemID(), items[key.mid(5).toInt() - 1]);
                QVERIFY(v->picItemInfo->isVisible() || !v->isVisible());
            } else {
                v->GetButton(key).grid->press(v->GetButton(key).index);
                // A page key clears the selection.
                QCOMPARE(v->BillItemID(), QString());
            }
            QCOMPARE(v->CurPage(), s.page);
            QCOMPARE(v->ctlItems->cell(1).Tag, items[s.firstLine - 1]);
            int shown = 0;
            for (int i = 1; i <= 16; ++i)
                shown += v->ctlItems->cell(i).Visible ? 1 : 0;
            QCOMPARE(shown, s.visible);
            QVERIFY(v->lblPage->text().contains(QString("第%1/4页").arg(s.page)));
        }
        // The hidden keys carry nothing.
        v->ShowBill(bill, items[59]);
        // On page 4, keys 13 to 16 are hidden and carry neither tag nor caption.
        QCOMPARE(v->ctlItems->cell(13).Tag, QString());
        QCOMPARE(v->ctlItems->cell(13).Caption, QString());
        // Page Up and Page Down keys of the keyboard.
        QTest::keyClick(v, Qt::Key_PageUp);
        QCOMPARE(v->CurPage(), 3);
        QTest::keyClick(v, Qt::Key_PageDown);
        QCOMPARE(v->CurPage(), 4);
    }

    // What the panels and a dish key show of a bill and a line.
    void panels()
    {
        m_db.use(TestDb::engines().first());
        // Bill on 102 with 3 guests. Line a has 3 ordered with 1 returned, and line b has 0.5
        // ordered.
        const QString bill = m_db.openBill("102", 3);
        const QString a = m_db.addLine(bill, "1001", Currency(3));
        bool ok = false;
        gBusiness->BillItemOps().CancelItem(a, Currency(1), 1, QString(), QString(), ok);
        QVERIFY(ok);
        const QString b = m_db.addLine(bill, "1003", *Currency::parse("0.5"));
        frmBillInfo* v = view();
        v->ShowBill(bill, QString());
        QCOMPARE(v->BillField("BillID"), bill);
        QCOMPARE(v->BillField("ChargePerson"), QString("(未埋单)"));
        QCOMPARE(v->BillField("MemberCardID"), QString("(请刷卡)"));
        QCOMPARE(v->BillField("MemberName"), QString());
        QCOMPARE(v->BillField("DiscountRate"), QString());
        QCOMPARE(v->BillField("SumToPay"), Format(v->CurBill().SumToPay(), QStringLiteral("0.00")));
        QCOMPARE(v->lblValue[7]->text(), QString("-----------"));
        QVERIFY(v->picBillInfo->isVisibleTo(v));
        // Line 1: (3-1)(份)×￥10(9), nothing served, state 即上; 34 columns each line.
        const QStringList key1 = v->ctlItems->cell(1).Caption.split(QChar(13));
        QCOMPARE(key1.size(), 2);
        QVERIFY(key1[0].startsWith("#1  菜1001"));
        QVERIFY2(key1[1].startsWith("(3-1)(份)×￥10(9)"), qPrintable(key1[1]));
        QVERIFY(key1[1].endsWith("(即上)"));
        QCOMPARE(v->ctlItems->cell(1).BackColor, v->mEnabledColor);
        QVERIFY(v->ctlItems->cell(2).Caption.section(QChar(13), 1).startsWith("0.5(份)"));
        // Selecting a line shows its panel; a touch on the panel clears it.
        v->ctlItems->press(2);
        QCOMPARE(v->BillItemID(), b);
        QVERIFY(v->picItemInfo->isVisibleTo(v));
        QCOMPARE(v->ItemField("MenuName"), QString("菜1003"));
        QCOMPARE(v->ItemField("MenuAmount"), QString("0.5份"));
        QCOMPARE(v->ItemField("ServingState"), QString("(即上)"));
        // Clicking lblValue1[3] on the line panel clears the selection and brings back the bill
        // panel.
        QTest::mouseClick(v->lblValue1[3], Qt::LeftButton);
        QCOMPARE(v->BillItemID(), QString());
        QVERIFY(v->picBillInfo->isVisibleTo(v));
        // The whole line returned: grey, 已退.
        gBusiness->BillItemOps().CancelItem(b, *Currency::parse("0.5"), 1, QString(), QString(), ok);
        QVERIFY(ok);
        v->ShowBill(bill, b);
        QCOMPARE(v->ctlItems->cell(2).BackColor, v->mDisabledColor);
        QVERIFY(v->ctlItems->cell(2).Caption.endsWith("(已退)"));
        // A bill that cannot be loaded empties the values; the next load
        // writes the separators again.
        v->ShowBill("NOBILL", QString());
        QCOMPARE(v->lblValue[7]->text(), QString());
        QCOMPARE(v->BillField("BillID"), QString());
        QCOMPARE(v->lblPage->text().trimmed(), QString("【点菜单】尚未点菜"));
        v->ShowBill(bill, QString());
        QCOMPARE(v->lblValue[7]->text(), QString("-----------"));
        QCOMPARE(v->lblValue[17]->text(), QString("-----------"));
        // The button captions follow the bill: pre-checkout and lock.
        gBusiness->BillOps().PreCheckOut(bill, CBillOps::PreCheck::Check, ok);
        QVERIFY(ok);
        // After the pre-checkout and the lock, both captions switch to their undo form.
        QVERIFY(LockBill(bill));
        v->ShowBill(bill, QString());
        QCOMPARE(v->GetButton("PreCheckOut").Caption(), QString("撤销") + QChar(13) + "埋单");
        QCOMPARE(v->GetButton("LockTable").Caption(), QString("撤销") + QChar(13) + "锁台");
        // The check accepts the lock marker followed by the user's name or the marker alone.
        QVERIFY(v->lblPage->text().endsWith("【锁台】" + gUserName) || v->lblPage->text().contains("【锁台】"));
        QCOMPARE(v->BillField("ChargePerson"), v->CurBill().ChargePerson());
        QCOMPARE(v->GetButton("NoSuchTag").index, 0);
    }

    // The bill view is what the floor and the presence row use.
    void reachedFromTheFloor()
    {
        m_db.use(TestDb::engines().first());
        const QString bill = m_db.openBill("104");
        frmTableStates* floor = frmTableStates::Instance();
        floor->ShowMe();
        // Lists all tables so that 104 is among the cells.
        floor->QueryTables(QString(), tfAll, 0);
        int cell = 0;
        // The search stops at the first visible cell tagged 104, so cell ends as 0 only when there
        // is none.
        for (int i = 1; i <= floor->ctlTables->Count() && !cell; ++i)
            if (floor->ctlTables->cell(i).Visible && floor->ctlTables->cell(i).Tag == "104") cell = i;
        QVERIFY(cell > 0);
        floor->ctlTables->press(cell);
        QVERIFY(view()->isVisible());
        QCOMPARE(BillView::BillID(), bill);
        // Opening the view sets the current bill in OnLine, and hiding it clears the bill again.
        QCOMPARE(OnLine().CurrentBill().BillID, bill);
        QCOMPARE(OnLine().CurrentBill().TableID, QString("104"));
        view()->HideMe();
        floor->HideMe();
        QCOMPARE(OnLine().CurrentBill().BillID, QString());
    }

    // Cancel dialog: its key sequences and checks.
    void cancelDialog_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("answers"); // boxes opened by OK
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("cancelled");
        QTest::addColumn<QString>("reason");
        struct Row
        {
            const char* name;
            QString script;
            QStringList answers;
            bool result;
            QString cancelled, reason;
        };
        // The line has 2 ordered. "O" returns the selected 2, "1O" types over it, and "2.5O" asks
        // for more than is left, so an alert is raised and nothing is returned.
        const Row rows[] = {
            {"the whole of it", "O", {}, true, "2", "(退菜：%1)"},
            {"typed over the selection", "1O", {}, true, "1", "(退菜：%1)"},
            {"a half", "0.5O", {}, true, "0.5", "(退菜：%1)"},
            {"zero", "0O", {"alert"}, false, "0", ""},
            {"emptied", "CO", {"alert"}, false, "0", ""},
            {"more than is left", "2.5O", {"alert"}, false, "0", ""},
            {"Esc", "X", {}, false, "0", ""},
        };
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::newRow(qPrintable(e + ": " + r.name)) << e << r.script << r.answers << r.result << r.cancelled << r.reason;
    }
    void cancelDialog()
    {
        QFETCH(QString, engine);
        QFETCH(QString, script);
        QFETCH(QStringList, answers);
        QFETCH(bool, result);
        QFETCH(QString, cancelled);
        QFETCH(QString, reason);
        m_db.use(engine);
        // A reason is added only when the table is empty, so the dialog always has a first reason
        // to preselect.
        if (!m_db.scalar("SELECT COUNT(*) FROM dd_CancelReason").toInt())
            QVERIFY(m_db.exec("INSERT INTO dd_CancelReason (ReasonID, ReasonText, ListIndex) VALUES ('01', '客人要求', 1)"));
        QString itemID, billID;
        setUpBill({"select"}, &itemID, &billID);
        QStringList alerts, questions, dialogs;
        QString title;
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                auto* dlg = static_cast<frmCancelMenu*>(w);
                title = dlg->lblCaption->text();
                // Answers are queued from inside the dialog's callback, after the dialog has
                // opened and before the script plays.
                queue(answers, &alerts, &questions, &dialogs);
                play(dlg, script);
                if (dlg->isVisible()) dlg->cmdCancel->click();
            },
            "frmCancelMenu");
        QCOMPARE(frmCancelMenu::ShowMe(itemID), result);
        // The caption must start with the menu code and name and the 2 ordered.
        QVERIFY2(title.startsWith("【退菜】1001-菜1001, 共 2"), qPrintable(title));
        QCOMPARE(alerts.size(), answers.size());
        QCOMPARE(norm(m_db.scalar("SELECT CancelAmount FROM bi_TempBillItem WHERE BillItemID = ?", {itemID})), cancelled);
        // The first reason by code is chosen at the start.
        const QString first = m_db.scalar("SELECT ReasonText FROM dd_CancelReason ORDER BY ReasonID").toString();
        if (result)
            QCOMPARE(m_db.scalar("SELECT CancelReason FROM bi_TempBillItem WHERE BillItemID = ?", {itemID}).toString(),
                     reason.arg(first));
    }

    // Two terminals return the same line at once from the same view of it:
    // together they never return more than was ordered.
    void twoTerminalsCancelOneLine_data() { TestDb::addEngineRows(); }
    void twoTerminalsCancelOneLine()
    {
        QFETCH(QString, engine);
        m_db.use(engine);
        QString itemID, billID;
        setUpBill({}, &itemID, &billID);
        const QString main = m_db.db.connectionName();
        // Each thread clones the main connection under its own name, because a connection cannot
        // be shared between threads.
        auto terminal = [&](const QString& name, bool* ok) {
            {
                QSqlDatabase db = QSqlDatabase::cloneDatabase(m_db.db, main + name);
                // A 20000 ms busy timeout makes a second SQLite writer wait for the lock instead
                // of failing at once.
                if (db.driverName() == QLatin1String("QSQLITE"))
                    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=20000"));
                if (!db.open()) return;
                auto biz = std::make_unique<CBusiness>();
                biz->Init(db);
                biz->setUserID("1001");
                // Both saw 2 left and return 1.5 each.
                biz->BillItemOps().CancelItem(itemID, *Currency::parse("1.5"), 1, "(退菜：客人要求)", QString(), *ok);
                // The business object and the connection are released inside the block, so no
                // QSqlDatabase copy remains when removeDatabase runs.
                biz.reset();
                db.close();
            }
            QSqlDatabase::removeDatabase(main + name);
        };
        bool okA = false, okB = false;
        QThread* a = QThread::create([&] { terminal("_ta", &okA); });
        QThread* b = QThread::create([&] { terminal("_tb", &okB); });
        a->start();
        b->start();
        QVERIFY(a->wait(120000));
        QVERIFY(b->wait(120000));
        delete a;
        delete b;
        // After the threads end, the global business is initialised again on the main connection
        // before the checks.
        gBusiness->Init(m_db.db);
        QVERIFY(okA != okB); // exactly one got through
        QCOMPARE(norm(m_db.scalar("SELECT CancelAmount FROM bi_TempBillItem WHERE BillItemID = ?", {itemID})),
                 QString("1.5"));
        QVERIFY(m_db.scalar("SELECT MenuAmount - CancelAmount FROM bi_TempBillItem WHERE BillItemID = ?", {itemID})
                    .toDouble() >= 0);
    }

    // Change table: the checks in the info line, nothing changed after a
    // refusal. The view shows the bill on 12; "moved": another terminal
    // moves it to 101 before the command is touched ("before") or while the
    // dialog is open ("open"): the move is refused with where it went.
    void changeTable_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("sub");
        QTest::addColumn<QString>("moved");
        struct Row
        {
            const char* name;
            QString user, mode, script;
            QStringList answers;
            QString info, table;
            int sub;
            QString moved;
        };
        // "12E123O" stores sub-table 12, because three digits are cut to two, and "1P.2E1O" stores
        // 12*1, because the points are ignored. moved "open" moves the bill inside the dialog
        // callback, before the script plays.
        const Row rows[] = {
            {"to another sub-table of its table", "1001", "0", "12E1O", {}, "", "12", 1},
            {"the same place", "1001", "0", "12EO", {}, "不允许转台：源台不能和目标台相同！", "12", 0},
            {"a table that does not exist", "1001", "0", "99EO", {}, "查无此台，请输入正确的台号！", "12", 0},
            {"an occupied place",
             "1001",
             "0",
             "13EO",
             {},
             "此台在使用中，请输入其他台号或者搭台号！",
             "12",
             0},
            {"no right 9 in mode 2", "2001", "2", "12E1O", {"alert"}, "", "12", 0},
            {"the supervisor cancelled", "2001", "0", "12E1O", {"sup:"}, "", "12", 0},
            {"the supervisor", "2001", "0", "12E1O", {"sup:3001"}, "", "12", 1},
            {"Enter in field 0 only moves on", "1001", "0", "12E", {}, "", "12", 0},
            {"a sub-table of three digits is cut to two", "1001", "0", "12E123O", {}, "", "12", 12},
            {"the point keys change nothing", "1001", "0", "1P.2E1O", {}, "", "12", 1},
            {"moved before the command",
             "1001",
             "0",
             "12E1O",
             {},
             "不允许转台：帐单已经转到101！",
             "101",
             0,
             "before"},
            {"moved while the dialog is open",
             "1001",
             "0",
             "12E1O",
             {},
             "不允许转台：帐单已经转到101！",
             "101",
             0,
             "open"},
            {"moved, to the place it went to",
             "1001",
             "0",
             "101EO",
             {},
             "此台在使用中，请输入其他台号或者搭台号！",
             "101",
             0,
             "open"},
        };
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::newRow(qPrintable(e + ": " + r.name)) << e << r.user << r.mode << r.script << r.answers
                                                             << r.info << r.table << r.sub << r.moved;
    }
    void changeTable()
    {
        QFETCH(QString, engine);
        QFETCH(QString, user);
        QFETCH(QString, mode);
        QFETCH(QString, script);
        QFETCH(QStringList, answers);
        QFETCH(QString, info);
        QFETCH(QString, table);
        QFETCH(int, sub);
        QFETCH(QString, moved);
        m_db.use(engine);
        // Setting 306 takes the row's mode, and login comes after it.
        gBusiness->Setting().SetSetting(306, mode);
        m_db.login(user);
        QString itemID, billID;
        setUpBill({"select", "on12"}, &itemID, &billID);
        // Opening a bill on 13 makes the "13EO" row hit an occupied place.
        m_db.openBill("13");
        auto moveTo101 = [&] {
            QVERIFY(atOtherTerminal("3001", [&](CBusiness& b, bool& ok) {
                QString out;
                b.TableOps().ChangeTable("12", "101", 0, 0, out, ok, billID);
            }));
        };
        if (moved == "before") moveTo101();
        QStringList alerts, questions, dialogs;
        QString shownInfo;
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                auto* dlg = static_cast<frmChangeTable*>(w);
                if (moved == "open") moveTo101();
                queue(answers, &alerts, &questions, &dialogs);
                play(dlg, script);
                shownInfo = dlg->lblInfo->text();
                if (dlg->isVisible()) dlg->cmdCancel->click();
            },
            "frmChangeTable");
        view()->GetButton("ChangeTable").grid->press(view()->GetButton("ChangeTable").index);
        QCOMPARE(ModalAnswerer::pending(), 0);
        // The info line is compared only for rows that expect a text.
        if (!info.isEmpty()) QCOMPARE(shownInfo, info);
        QCOMPARE(m_db.scalar("SELECT TableID FROM bi_TempBill WHERE BillID = ?", {billID}).toString(), table);
        QCOMPARE(m_db.scalar("SELECT SubTableNo FROM bi_TempBill WHERE BillID = ?", {billID}).toInt(), sub);
        // The view is checked only when this terminal itself moved the bill off 12*0.
        if (moved.isEmpty() && (table != "12" || sub != 0)) {
            // The view shows the moved bill, no line selected.
            QCOMPARE(view()->BillID(), billID);
            QCOMPARE(view()->BillItemID(), QString());
            QCOMPARE(view()->CurBill().TableID(), table);
        }
        QCOMPARE(gBusiness->TableOps().UserID(), user);
        // Mode 2 without right 9 raises one alert and asks no supervisor.
        if (mode == "2") {
            QCOMPARE(alerts.size(), 1);
            QCOMPARE(alerts.first(), QString("不允许转台：您的权限不足！"));
        }
    }

    // The dialog reads the bill at OK and then waits on the supervisor:
    // what another terminal did meanwhile refuses the move, nothing moves,
    // the view stays on its bill and the info line says what changed.
    void changeTableWhileTheSupervisorIsAsked_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("info");
        const char* const rows[][2] = {
            {"nothing", ""},
            {"settled, a new party on 12", "不允许转台：帐单不存在或者已经结帐！"},
            {"moved to 101", "不允许转台：帐单已经转到101！"},
            {"pre-checkout", "不允许转台：帐单已经埋单！"},
            {"locked by another user", "不允许转台：该台已经由见习生在14:05锁定！"},
        };
        for (const QString& e : TestDb::engines())
            for (const auto& r : rows)
                QTest::newRow(qPrintable(e + ": " + r[0])) << e << QString(r[0]) << QString::fromUtf8(r[1]);
    }
    void changeTableWhileTheSupervisorIsAsked()
    {
        QFETCH(QString, engine);
        QFETCH(QString, meanwhile);
        QFETCH(QString, info);
        m_db.use(engine);
        gBusiness->Setting().SetSetting(306, "0");
        m_db.login("2001"); // without right 9: the supervisor is asked
        QString itemID, billID;
        setUpBill({"select", "on12"}, &itemID, &billID);
        // The second terminal's connection is opened before the command, and its business object
        // is built inside the callback.
        QSqlDatabase other = TestDb::reopen(m_db.db, "other");
        QString newParty, shownInfo;
        bool otherDone = false;
        auto otherTerminal = [&] {
            CBusiness b;
            b.Init(other);
            b.setUserID("1001");
            bool ok = true;
            QString out;
            if (meanwhile == "settled, a new party on 12") {
                b.BillOps().NullCheckOut(billID, 0, ok);
                if (ok) b.TableOps().OpenTable("12", 0, 2, newParty, QString(), ok);
            } else if (meanwhile == "moved to 101") {
                b.TableOps().ChangeTable("12", "101", 0, 0, out, ok, billID);
            } else if (meanwhile == "pre-checkout") {
                b.BillOps().PreCheckOut(billID, CBillOps::PreCheck::Check, ok);
            } else if (meanwhile == "locked by another user") {
                // The lock row is written through the main connection, under user 5001.
                ok = m_db.exec("INSERT INTO tb_LockTable (BillID, UserID, UserName, LockTime) VALUES (?, '5001', '见习生', ?)",
                               {billID, QDateTime(QDate(2026, 1, 5), QTime(14, 5))});
            }
            b.Printing().dropQueued();
            otherDone = ok;
        };
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                auto* dlg = static_cast<frmChangeTable*>(w);
                // The supervisor answer is queued only once the change-table dialog is up. It runs
                // the other terminal first and then fills the supervisor fields and presses OK, so
                // the change happens between the dialog's OK and the supervisor's reply.
                ModalAnswerer::enqueue(
                    [&](QWidget* s) {
                        otherTerminal();
                        auto* sup = static_cast<cKeypadDialog*>(s);
                        sup->txtInput[0]->setText("3001");
                        sup->txtInput[1]->setText("3333");
                        sup->cmdOK->click();
                    },
                    "frmCheckUser");
                play(dlg, "12E1O");
                shownInfo = dlg->lblInfo->text();
                // The refusal as the waiter sees it (QOV_SCREENSHOT_DIR).
                const QString dir = qEnvironmentVariable("QOV_SCREENSHOT_DIR");
                if (!dir.isEmpty() && dlg->isVisible())
                    dlg->grab().save(dir + "/frmChangeTable_" + QString(QTest::currentDataTag()).replace(' ', '_') + ".png");
                if (dlg->isVisible()) dlg->cmdCancel->click();
            },
            "frmChangeTable");
        view()->GetButton("ChangeTable").grid->press(view()->GetButton("ChangeTable").index);
        QCOMPARE(ModalAnswerer::pending(), 0);
        QVERIFY(otherDone);
        // When nothing happened in between, the move goes through to 12*1 and the view stays on
        // the bill.
        if (meanwhile == "nothing") {
            QCOMPARE(m_db.scalar("SELECT SubTableNo FROM bi_TempBill WHERE BillID = ?", {billID}).toInt(), 1);
            QCOMPARE(view()->BillID(), billID);
            return;
        }
        QCOMPARE(shownInfo, info);
        QCOMPARE(view()->BillID(), billID);
        // Nothing went to 12*1; the new party stays where it sat down.
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_TempBill WHERE TableID = '12' AND SubTableNo = 1").toInt(), 0);
        if (!newParty.isEmpty())
            QCOMPARE(m_db.scalar("SELECT SubTableNo FROM bi_TempBill WHERE BillID = ?", {newParty}).toInt(), 0);
        else
            QCOMPARE(m_db.scalar("SELECT TableID FROM bi_TempBill WHERE BillID = ?", {billID}).toString(),
                     meanwhile == "moved to 101" ? QString("101") : QString("12"));
    }

    // The lock confirmed after the cashier settled the bill or merged it
    // into another: refused with the guard's text, no lock row.
    void lockAfterTheBillClosed_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("meanwhile");
        for (const QString& e : TestDb::engines())
            for (const char* m : {"settled", "merged away"})
                QTest::newRow(qPrintable(e + ": " + m)) << e << QString(m);
    }
    void lockAfterTheBillClosed()
    {
        QFETCH(QString, engine);
        QFETCH(QString, meanwhile);
        m_db.use(engine);
        m_db.login("3001");
        QString itemID, billID;
        setUpBill({}, &itemID, &billID);
        const QString otherBill = m_db.openBill("102");
        QStringList alerts, questions;
        // The confirmation answer has the other terminal settle or merge the bill, notes the
        // question, queues the alert answer and only then presses OK.
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                // The cashier, at another terminal, while the waiter is asked.
                QVERIFY(atOtherTerminal("1001", [&](CBusiness& b, bool& ok) {
                    QString out;
                    if (meanwhile == "settled")
                        b.BillOps().NullCheckOut(billID, 0, ok);
                    else
                        b.TableOps().MergeTable("101", "102", 0, 0, out, QString(), ok, billID, otherBill);
                }));
                questions << w->findChild<QLabel*>("lblMessage")->text();
                answerBox("frmAlert", "cmdOK", &alerts);
                w->findChild<QPushButton*>("cmdOK")->click();
            },
            "frmMsgForm");
        // The lock is refused after the confirmation, and no lock row is left.
        view()->GetButton("LockTable").grid->press(view()->GetButton("LockTable").index);
        QCOMPARE(ModalAnswerer::pending(), 0);
        QCOMPARE(questions.size(), 1);
        QCOMPARE(alerts, QStringList{"不允许锁台 : 帐单不存在或者已经结帐!"});
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM tb_LockTable WHERE BillID = ?", {billID}).toInt(), 0);
    }

    // Taking off one's own lock: when during the confirmation the lock
    // passed to another user, that lock stays and its holder is shown.
    void unlockWhileTheLockPasses()
    {
        // All engines run inside one test function, and each repeats the whole setup.
        for (const QString& engine : TestDb::engines()) {
            m_db.use(engine);
            m_db.login("3001"); // without right 1023
            QString itemID, billID;
            setUpBill({"lockedMe"}, &itemID, &billID);
            QStringList alerts;
            ModalAnswerer::enqueue(
                [&](QWidget* w) {
                    // At another terminal 3001's lock is taken off and 2001 locks.
                    m_db.exec("DELETE FROM tb_LockTable WHERE BillID = ?", {billID});
                    m_db.exec("INSERT INTO tb_LockTable (BillID, UserID, UserName, LockTime) VALUES (?, '2001', "
                              "'李服务员', ?)",
                              {billID, QDateTime(QDate(2026, 1, 5), QTime(14, 5))});
                    answerBox("frmAlert", "cmdOK", &alerts);
                    w->findChild<QPushButton*>("cmdOK")->click();
                },
                "frmMsgForm");
            view()->GetButton("LockTable").grid->press(view()->GetButton("LockTable").index);
            QCOMPARE(ModalAnswerer::pending(), 0);
            QCOMPARE(m_db.scalar("SELECT UserID FROM tb_LockTable WHERE BillID = ?", {billID}).toString(),
                     QString("2001"));
            QCOMPARE(alerts, QStringList{"不允许撤销锁台 : 该台已经由李服务员在14:05锁定！"});
        }
    }

    // Pictures of the view with a bill, the bill panel and a line's panel
    // (QOV_SCREENSHOT_DIR; skipped without it).
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("QOV_SCREENSHOT_DIR");
        if (dir.isEmpty()) QSKIP("QOV_SCREENSHOT_DIR not set");
        m_db.use(TestDb::engines().first());
        const QString bill = m_db.openBill("201", 0, 6);
        QStringList items;
        // Ten menus with two lines each, of 1 and 2, give 20 lines. items[1] is 1001's line of 2,
        // with 1 returned; items[2] is 1002's line of 1, given free.
        for (const char* menu : {"1001", "1002", "1003", "1004", "1005", "1006", "1101", "1102", "1201", "1901"})
            for (int i = 0; i < 2; ++i)
                items << m_db.addLine(bill, QLatin1String(menu), Currency(i + 1));
        bool ok = false;
        gBusiness->BillItemOps().CancelItem(items[1], Currency(1), 1, QString(), QString(), ok);
        gBusiness->BillItemOps().SentItem(items[2], Currency(1), QString(), ok);
        for (const QSize size : {QSize(1024, 768), QSize(800, 600)}) {
            SetTouchScreenSize(size);
            // A new view is built for each size and deleted afterwards. The screen size goes back
            // to 1024×768 at the end for the tests that follow.
            auto* v = new frmBillInfo;
            v->ShowBill(bill, QString());
            v->ShowMe();
            QVERIFY(v->grab().save(QString("%1/frmBillInfo_bill_%2.png").arg(dir).arg(size.width())));
            v->ShowBill(bill, items[2]);
            QVERIFY(v->grab().save(QString("%1/frmBillInfo_line_%2.png").arg(dir).arg(size.width())));
            delete v;
        }
        SetTouchScreenSize(QSize(1024, 768));
    }

    // The customer display shows the bill's total after a command.
    void displayAfterCommand()
    {
        m_db.use(TestDb::engines().first());
        QDir(m_dir.path()).mkpath("display");
        QFile f(QDir(m_dir.path()).filePath("display/POLE.dsp"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The ShowBill command writes {table}={total} followed by ";".
        f.write("[Commands]\nWelcome=W\nClear=C\nShowBill={table}={total};\n");
        f.close();
        PtyPair pty;
        QVERIFY2(pty.isReady(), qPrintable(pty.error()));
        // Port COM2 in MAIN.INI points at one end of the pty, and the test reads the other end.
        IniFile(QDir(m_dir.path()).filePath("MAIN.INI")).write("Ports", "COM2", pty.a());
        // Settings 210 and 211 take the names used in the files just written, so OpenDisplay
        // reaches the pty.
        QVERIFY(gBusiness->Setting().SetSetting(210, "POLE"));
        QVERIFY(gBusiness->Setting().SetSetting(211, "COM2"));
        QSerialPort peer;
        peer.setPortName(pty.b());
        QVERIFY(peer.open(QIODevice::ReadWrite));
        OpenDisplay();
        QVERIFY(gCustomerDisplay->isOpen());
        const QString bill = m_db.openBill("105", 2);
        const QString item = m_db.addLine(bill, "1001", Currency(3));
        m_db.exec("UPDATE bi_TempBillItem SET IsSubBill = 1 WHERE BillItemID = ?", {item});
        QByteArray got;
        auto readUntil = [&](const QByteArray& want) {
            // Polls for up to 5000 ms, waiting at most 20 ms for data on each try and adding
            // whatever arrives to got, until the expected bytes appear.
            return QTest::qWaitFor(
                [&] {
                    if (peer.bytesAvailable() > 0 || peer.waitForReadyRead(20)) got += peer.readAll();
                    return got.contains(want);
                },
                5000);
        };
        view()->ShowBill(bill, item);
        // Table 105 sub-table 2 prints as "105*2", and 3 portions at 10 make 30.00.
        QVERIFY2(readUntil("105*2=30.00;"), got.constData());
        got.clear();
        // A return of one: the total after the command.
        ModalAnswerer::enqueue([](QWidget* w) { play(static_cast<cKeypadDialog*>(w), "1O"); }, "frmCancelMenu");
        view()->GetButton("CancelMenu").grid->press(view()->GetButton("CancelMenu").index);
        // After returning 1 of the 3, the total is 20.00.
        QVERIFY2(readUntil("105*2=20.00;"), got.constData());
        got.clear();
        // Paging refreshes it too.
        view()->GetButton("PageDown").grid->press(view()->GetButton("PageDown").index);
        QVERIFY2(readUntil("105*2=20.00;"), got.constData());
        CloseDisplay();
        // The display settings are emptied so later tests run without a display.
        gBusiness->Setting().SetSetting(210, "");
        gBusiness->Setting().SetSetting(211, "");
    }
};

QTEST_MAIN(tst_BillInfo)
#include "tst_BillInfo.moc"
