/*
 * Drives the dialogs that write to a bill (open table, service rate and guest count) on every
 * database engine by playing KeypadScript key strings into them. Each case queues a ModalAnswerer
 * callback before the dialog goes modal. The callback checks the opening state, plays the script,
 * notes what stays visible and cancels a dialog still open; the assertions then read the bill
 * rows, the alerts and the bills the view was asked to show. m_shown is filled through
 * TouchTest::NoteBillsShown and emptied in init, and cleanup fails any test that left a queued
 * answer unused. FailingDialog checks that an exception from DoOK is reported in the info line and
 * leaves the dialog open.
 */
#include "AppPath.h"
#include "frmOpenTable.h"
#include "frmPersonAmount.h"
#include "frmServiceRate.h"
#include "KeypadScript.h"
#include "modBillView.h"
#include "modControls.h"
#include "TestDb.h"
#include "TouchTest.h"
#include "TouchTimer.h"

#include <QTemporaryDir>

#include <stdexcept>

using namespace KeypadScript;

namespace {
// A dialog whose library call fails with an error instead of an answer.
class FailingDialog : public cBillKeypad
{
public:
    // A one-field keypad dialog built and loaded directly, with no form file behind it.
    FailingDialog() : cBillKeypad(QStringLiteral("frmFailing"), nullptr)
    {
        buildFields({{QStringLiteral("数:"), 8, false}}, QStringLiteral("?"), QStringLiteral("prompt"));
        load(QString());
    }
    // Counts DoOK runs. libraryErrorsAreShown expects one per OK press.
    int calls = 0;

protected:
    void DoOK() override
    {
        ++calls;
        // Every call throws, so each OK press ends on the fault path.
        throw std::runtime_error("the connection went away");
    }
    // Supplies the text that libraryErrorsAreShown expects to find in lblInfo after the throw.
    QString FaultText() const override { return QStringLiteral("失败！"); }
};
} // namespace

// The dialogs that write to a bill: open table, service rate and guest
// count, on the demo restaurant on every engine. Users: 1001 every right,
// 2001 waiter (8 and 17, not 18), 3001 cashier (18), 4001 neither 8 nor 18.
class tst_BillDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Switched to the row's engine by openDb. Its prepare hook is set in initTestCase.
    TouchDb m_db;
    QStringList m_shown; // bills the bill view was asked to show

    void openDb(const QString& engine) { m_db.use(engine); }
    // Rows of every case on every engine, engine by engine.
    template <class Row, size_t N, class F> static void engineRows(const Row (&rows)[N], F addRow)
    {
        // Engines form the outer loop and rows the inner one. With engines A and B and rows r1 and
        // r2, the data rows come out as A r1, A r2, B r1, B r2.
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                addRow(e, r);
    }
    // The mode is stored as its decimal text. A failing QVERIFY returns only from this helper, not
    // from the calling test.
    void setMode(int setting, int mode) { QVERIFY(gBusiness->Setting().SetSetting(setting, QString::number(mode))); }
private Q_SLOTS:
    void initTestCase()
    {
        // Start prepares the program under the temporary directory. NoteBillsShown routes every
        // bill the view is asked to show into m_shown.
        TouchTest::Start(m_dir.path());
        TouchTest::NoteBillsShown(&m_shown);
        m_db.prepare = [](TouchDb& d) { AddNumericTables(d); };
    }
    void init() { m_shown.clear(); }
    void cleanup()
    {
        // Runs after every test function, so an answer queued but never consumed fails the test
        // that queued it.
        TouchTest::NoAnswerLeft();
    }

    void openTable_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("busy");     // a place already open: "table*sub", or ""
        QTest::addColumn<QString>("tableArg"); // what the floor passes
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("info");      // lblInfo when left open
        QTest::addColumn<QString>("fields");    // the fields when left open, "|"-joined
        QTest::addColumn<int>("focus");         // focused field when left open
        QTest::addColumn<QString>("opened");    // the place opened "table*sub*guests", or ""
        struct Row
        {
            const char *name, *user, *busy, *table, *script, *alert, *info, *fields;
            int focus;
            const char* opened;
        };
        // Script keys as the rows use them: digits type, E is Enter, O is OK, X is Cancel, C
        // clears, and "." and P are the point key and button. For example, "1.P23456789E" keeps
        // "12345678" in the table field: the ninth digit and both points are dropped and Enter
        // moves the focus to field 1, as that row expects.
        const Row rows[] = {
            {"tapped table, guests typed", "1001", "", "101", "3O", "", "", "", -1, "101*0*3"},
            {"typed table, Enter through the fields", "1001", "", "", "12E2E5E", "", "", "", -1, "12*2*5"},
            {"sub-table 26 passes", "1001", "", "101", "S126E4O", "", "", "", -1, "101*26*4"},
            {"sub-table 27 refused before the right", "4001", "", "101", "S127O", "不允许开台：搭台号不能大于26！",
             "", "101|27|", 1, ""},
            {"no right 8", "4001", "", "101", "2O", "不允许开台：您的权限不足！", "", "101||2", 2, ""},
            {"no such table", "1001", "", "", "99E E2O", "", "查无此台，请输入正确的台号！", "99||2", 0, ""},
            {"place in use", "1001", "12*0", "", "12EE2O", "", "此台在使用中，请输入其他台号或者搭台号！", "12||2", 0,
             ""},
            {"other sub-table of a busy table", "1001", "12*0", "", "12E1E2O", "", "", "", -1, "12*1*2"},
            {"empty guests open with 0", "1001", "", "13", "O", "", "", "", -1, "13*0*0"},
            {"ninth digit and points ignored", "1001", "", "", "1.P23456789E", "", "", "12345678||", 1, ""},
            {"guests beyond what the library takes", "1001", "", "13", "99999999O", "", "开台失败！", "13||99999999",
             2, ""},
            {"cancel writes nothing", "1001", "", "13", "4X", "", "", "", -1, ""},
        };
        // Each tag is the engine followed by the row name, so a failure names both.
        engineRows(rows, [&](const QString& e, const Row& r) {
                QTest::addRow("%s %s", qPrintable(e), r.name)
                    << e << r.user << r.busy << r.table << r.script << QString::fromUtf8(r.alert)
                    << QString::fromUtf8(r.info) << r.fields << r.focus << r.opened;
            });
    }
    void openTable()
    {
        QFETCH(QString, engine);
        QFETCH(QString, user);
        QFETCH(QString, busy);
        QFETCH(QString, tableArg);
        QFETCH(QString, script);
        QFETCH(QString, alert);
        QFETCH(QString, info);
        QFETCH(QString, fields);
        QFETCH(int, focus);
        QFETCH(QString, opened);
        openDb(engine);
        // For busy "12*0", section gives table "12" and sub-table 0. openBill must return a bill
        // ID, so that place is occupied before the dialog opens.
        if (!busy.isEmpty()) QVERIFY(!m_db.openBill(busy.section('*', 0, 0), busy.section('*', 1).toInt()).isEmpty());
        // The count taken before the dialog lets a refused or cancelled case show that no bill row
        // was added.
        const int billsBefore = m_db.scalar("SELECT COUNT(*) FROM bi_TempBill").toInt();
        m_db.login(user);
        QStringList alerts;
        QString shownInfo, shownFields;
        int focused = -1;
        // The answer is queued before ShowMe because ShowMe blocks in the modal dialog; the
        // callback runs once the frmOpenTable window is up.
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                auto* dlg = static_cast<frmOpenTable*>(w);
                // A tapped table puts the focus in the guest field.
                QCOMPARE(focusedField(dlg), tableArg.isEmpty() ? 0 : 2);
                QVERIFY(!dlg->btnPoint->isEnabled());
                // The alert answer is queued before the script plays, so when OK raises the alert
                // it is clicked away and its text appended to alerts.
                if (!alert.isEmpty()) answerBox("frmAlert", "cmdOK", &alerts);
                // Spaces are removed, so "99E E2O" plays as "99EE2O". replace also changes the
                // fetched script itself.
                play(dlg, script.replace(' ', QString()));
                if (dlg->isVisible()) {
                    // qWait(0) processes pending events before the labels, fields and focus are
                    // read.
                    QTest::qWait(0);
                    shownInfo = dlg->lblInfo->text();
                    shownFields = dlg->txtInput[0]->text() + '|' + dlg->txtInput[1]->text() + '|' +
                                  dlg->txtInput[2]->text();
                    focused = focusedField(dlg);
                    // After a refusal the focused non-empty field is fully selected, except the
                    // guest field. In "no such table", focus 0 holds "99", and "99" must be the
                    // selection.
                    if (focused >= 0 && !dlg->txtInput[focused]->text().isEmpty() &&
                        (!alert.isEmpty() || !info.isEmpty()) && focused != 2)
                        QCOMPARE(dlg->txtInput[focused]->selectedText(), dlg->txtInput[focused]->text());
                    // Cancel closes the dialog, so ShowMe returns and the assertions below can
                    // run.
                    dlg->cmdCancel->click();
                }
            },
            "frmOpenTable");
        frmOpenTable::ShowMe(tableArg);
        QCOMPARE(alerts, alert.isEmpty() ? QStringList() : QStringList{alert});
        // When nothing opened, the bill count is unchanged and no bill was shown. Fields and focus
        // are compared only for rows that expect the dialog to stay open.
        if (opened.isEmpty()) {
            QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_TempBill").toInt(), billsBefore);
            QVERIFY(m_shown.isEmpty());
            if (!fields.isEmpty() || !info.isEmpty()) {
                QCOMPARE(shownFields, fields);
                QCOMPARE(focused, focus);
                if (!info.isEmpty()) QCOMPARE(shownInfo, info);
            }
        } else {
            const QStringList place = opened.split('*');
            // "101*26*4" splits into table 101, sub-table 26 and 4 guests. The new bill is found
            // by the first two parts, and its PeopleCount is compared with the third.
            const QString billID = m_db.scalar("SELECT BillID FROM bi_TempBill WHERE TableID = ? AND SubTableNo = ?",
                                               {place[0], place[1].toInt()})
                                       .toString();
            QVERIFY(!billID.isEmpty());
            QCOMPARE(m_db.scalar("SELECT PeopleCount FROM bi_TempBill WHERE BillID = ?", {billID}).toInt(),
                     place[2].toInt());
            // A bill that was opened is shown exactly once, with no line selected.
            QCOMPARE(m_shown, QStringList{billID});
            QCOMPARE(BillView::BillID(), billID);
            QCOMPARE(BillView::BillItemID(), QString());
        }
    }

    // The library keeps sub-tables within 26 too (the floor captions them A to
    // Z), whichever screen asks: opening and moving a bill to a place.
    void subTablesWithin26()
    {
        for (const QString& engine : TestDb::engines()) {
            openDb(engine);
            // Sub-table 26 opens and 27 is refused. ChangeTable then refuses a move to 27 and
            // allows one to 25.
            const QString bill = m_db.openBill("13", 26);
            QVERIFY(!bill.isEmpty());
            QVERIFY(m_db.openBill("13", 27).isEmpty());
            QString moved;
            // ok starts true, so the false result checked next can only come from ChangeTable.
            bool ok = true;
            gBusiness->TableOps().ChangeTable("13", "12", 26, 27, moved, ok, bill);
            QVERIFY(!ok);
            gBusiness->TableOps().ChangeTable("13", "12", 26, 25, moved, ok, bill);
            QVERIFY(ok);
        }
    }

    void serviceRate_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("stored"); // the bill's rate before
        QTest::addColumn<QString>("shown");  // the field at opening ("0." hidden: a whole rate)
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("rate"); // the bill's rate after
        QTest::addColumn<QString>("info"); // lblInfo when left open
        struct Row
        {
            const char *name, *stored, *shown, *script, *rate, *info;
        };
        // "0.|15" means Label1 is visible and the field holds "15". Typed digits replace the
        // selected fraction: "5O" stores 0.5, "05E" stores 0.05 and "12345O" keeps four digits,
        // giving 0.1234. A stored 1 is shown whole as "|1", with Label1 hidden.
        const Row rows[] = {
            {"15 per cent, 10 typed", "0.15", "0.|15", "10O", "0.1", ""},
            {"5 alone is 50 per cent", "0.15", "0.|15", "5O", "0.5", ""},
            {"0 then 5 is 5 per cent", "0.15", "0.|15", "05E", "0.05", ""},
            {"four digits at most", "0", "0.|0", "12345O", "0.1234", ""},
            {"no point from key or button", "0.1", "0.|1", "1.P2O", "0.12", ""},
            {"0 confirmed unchanged", "0", "0.|0", "O", "0", ""},
            {"0.05 unchanged", "0.05", "0.|05", "O", "0.05", ""},
            {"empty field is 0", "0.15", "0.|15", "CO", "0", ""},
            {"a rate of 1 shown whole and kept", "1", "|1", "O", "1", ""},
            {"a rate of 1 replaced by typing", "1", "|1", "2O", "0.2", ""},
            {"a rate of 1 cleared", "1", "|1", "<3O", "0.3", ""},
            {"a rate above 1 is never stored as a fraction", "1.05", "|1.05", "O", "1.05", "修改服务费率失败！"},
        };
        engineRows(rows, [&](const QString& e, const Row& r) {
                QTest::addRow("%s %s", qPrintable(e), r.name)
                    << e << r.stored << r.shown << r.script << r.rate << QString::fromUtf8(r.info);
            });
    }
    void serviceRate()
    {
        QFETCH(QString, engine);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, script);
        QFETCH(QString, rate);
        QFETCH(QString, info);
        openDb(engine);
        const QString billID = m_db.openBill("101");
        QVERIFY(!billID.isEmpty());
        // The starting rate is written straight into the bill row, so the dialog reads it on
        // opening.
        QVERIFY(m_db.exec("UPDATE bi_TempBill SET ServiceRate = ? WHERE BillID = ?", {stored, billID}));
        BillView::ShowBill(billID, QString());
        // ShowBill makes this bill current for the dialog. m_shown is emptied after it so that
        // only a show caused by the dialog is counted.
        m_shown.clear();
        frmServiceRate dlg;
        QString opening, shownInfo;
        ModalAnswerer::enqueue(
            [&](QWidget*) {
                // Builds the opening view in the same "0.|digits" form that the shown column uses.
                opening = QString(dlg.Label1->isVisible() ? "0." : "") + '|' + dlg.txtInput[0]->text();
                QCOMPARE(dlg.txtInput[0]->selectedText(), dlg.txtInput[0]->text());
                play(&dlg, script);
                if (dlg.isVisible()) {
                    shownInfo = dlg.lblInfo->text();
                    dlg.cmdCancel->click();
                }
            },
            "frmServiceRate");
        dlg.showModal();
        QCOMPARE(opening, shown);
        // Both sides go through Currency, so "0.1" matches however the engine returns the stored
        // value.
        QCOMPARE(Currency::fromVariant(m_db.scalar("SELECT ServiceRate FROM bi_TempBill WHERE BillID = ?", {billID})),
                 *Currency::parse(rate));
        QCOMPARE(shownInfo, info);
        // A confirmed rate shows the bill once; a refusal, which leaves text in the info line,
        // shows nothing.
        QCOMPARE(m_shown, info.isEmpty() ? QStringList{billID} : QStringList());
    }

    // Who may change the rate under each authorisation mode (setting 304).
    void serviceRateRights_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("supervisor"); // "" no dialog expected, "-" cancelled
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("refused"); // the privilege message was shown
        QTest::addColumn<QString>("authUser");
        struct Row
        {
            const char* name;
            int mode;
            const char *user, *supervisor;
            bool changed, refused;
            const char* authUser;
        };
        const Row rows[] = {
            {"mode 0, own right", 0, "1001", "", true, false, ""},
            {"mode 0, supervisor with the right", 0, "2001", "3001", true, false, "3001"},
            {"mode 0, supervisor cancelled", 0, "2001", "-", false, false, ""},
            {"mode 0, supervisor without the right", 0, "2001", "2001", false, true, ""},
            {"mode 1, own right still asks", 1, "1001", "3001", true, false, "3001"},
            {"mode 1, supervisor without the right", 1, "1001", "2001", false, true, ""},
            {"mode 2, own right", 2, "3001", "", true, false, ""},
            {"mode 2, no right, no dialog", 2, "2001", "", false, true, ""},
            {"unknown mode tests the right", 7, "2001", "-", false, false, ""},
        };
        engineRows(rows, [&](const QString& e, const Row& r) {
                QTest::addRow("%s %s", qPrintable(e), r.name)
                    << e << r.mode << r.user << r.supervisor << r.changed << r.refused << r.authUser;
            });
    }
    void serviceRateRights()
    {
        QFETCH(QString, engine);
        QFETCH(int, mode);
        QFETCH(QString, user);
        QFETCH(QString, supervisor);
        QFETCH(bool, changed);
        QFETCH(bool, refused);
        QFETCH(QString, authUser);
        openDb(engine);
        const QString billID = m_db.openBill("102");
        BillView::ShowBill(billID, QString());
        // The mode is written before login and before the dialog is built.
        setMode(304, mode);
        m_db.login(user);
        QStringList alerts, dialogs;
        frmServiceRate dlg;
        ModalAnswerer::enqueue(
            [&](QWidget*) {
                // "-" answers the supervisor dialog with an empty user, which cancels it. The
                // answer is queued before the script so it is ready when OK raises the dialog.
                if (!supervisor.isEmpty()) answerCheckUser(supervisor == "-" ? QString() : supervisor, &dialogs);
                if (refused) answerBox("frmAlert", "cmdOK", &alerts);
                // "2O" asks for 0.2, so a stored 0.2 is what "changed" means below.
                play(&dlg, "2O");
                if (dlg.isVisible()) dlg.cmdCancel->click();
            },
            "frmServiceRate");
        dlg.showModal();
        const Currency stored =
            Currency::fromVariant(m_db.scalar("SELECT ServiceRate FROM bi_TempBill WHERE BillID = ?", {billID}));
        QCOMPARE(stored == *Currency::parse("0.2"), changed);
        QCOMPARE(alerts.size(), refused ? 1 : 0);
        if (refused) QCOMPARE(alerts.first(), QString("不允许修改服务费率：您的权限不足！"));
        QCOMPARE(dialogs.size(), supervisor.isEmpty() ? 0 : 1);
        if (changed)
            QCOMPARE(m_db.scalar("SELECT AuthUserID FROM bi_TempBill WHERE BillID = ?", {billID}).toString(), authUser);
        // The operator is back on the operations object whatever happened.
        QCOMPARE(gBusiness->BillOps().UserID(), user);
    }

    void personAmount_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("count"); // the bill's guests after (4 before)
        QTest::addColumn<QString>("info");
        struct Row
        {
            const char *name, *script;
            int count;
            const char* info;
        };
        // Typing replaces the selected "4". Halves go to the even neighbour, as the rows show: 2.5
        // becomes 2 and 3.5 becomes 4. In "123456789O" the field keeps eight digits, and the
        // library refuses that count.
        const Row rows[] = {
            {"first digit replaces the count", "6O", 6, ""},
            {"Enter confirms", "12E", 12, ""},
            {"empty is 0", "CO", 0, ""},
            {"lone point is 0", "C.O", 0, ""},
            {"2.5 rounds to 2", "2.5O", 2, ""},
            {"3.5 rounds to 4", "3P5O", 4, ""},
            {"refused count, then corrected", "123456789OC5O", 5, ""},
            {"refused count stays open", "123456789O", 4, "修改人数失败！"},
            {"cancel calls nothing", "7X", 4, ""},
        };
        engineRows(rows, [&](const QString& e, const Row& r) {
                QTest::addRow("%s %s", qPrintable(e), r.name) << e << r.script << r.count << QString::fromUtf8(r.info);
            });
    }
    void personAmount()
    {
        QFETCH(QString, engine);
        QFETCH(QString, script);
        QFETCH(int, count);
        QFETCH(QString, info);
        openDb(engine);
        // The bill opens with 4 guests, which the callback expects to see selected in the field.
        const QString billID = m_db.openBill("201", 0, 4);
        BillView::ShowBill(billID, QString());
        m_shown.clear();
        frmPersonAmount dlg;
        QString shownInfo, fieldText;
        ModalAnswerer::enqueue(
            [&](QWidget*) {
                QCOMPARE(dlg.txtInput[0]->text(), QString("4"));
                QCOMPARE(dlg.txtInput[0]->selectedText(), QString("4"));
                play(&dlg, script);
                if (dlg.isVisible()) {
                    shownInfo = dlg.lblInfo->text();
                    fieldText = dlg.txtInput[0]->text();
                    dlg.cmdCancel->click();
                }
            },
            "frmPersonAmount");
        // showModal returns true only when OK closed the dialog.
        const bool closedByOK = dlg.showModal();
        QCOMPARE(m_db.scalar("SELECT PeopleCount FROM bi_TempBill WHERE BillID = ?", {billID}).toInt(), count);
        QCOMPARE(shownInfo, info);
        if (!info.isEmpty()) QCOMPARE(fieldText, QString("12345678"));
        // OK closes the dialog only when the script does not end with Cancel and no refusal text
        // was left in the info line.
        QCOMPARE(closedByOK, !script.endsWith('X') && info.isEmpty());
        QCOMPARE(m_shown, closedByOK ? QStringList{billID} : QStringList());
    }

    // An error raised by a library is shown with the fault text; the dialog
    // stays open with its values and can be tried again or cancelled.
    void libraryErrorsAreShown()
    {
        FailingDialog dlg;
        QString info, field;
        ModalAnswerer::enqueue(
            [&](QWidget*) {
                CancelAtEnd guard{&dlg};
                play(&dlg, "12O");
                info = dlg.lblInfo->text();
                field = dlg.txtInput[0]->text();
                QVERIFY(dlg.isVisible());
                // A second OK runs DoOK again, which brings calls to 2.
                dlg.cmdOK->click();
            },
            "frmFailing");
        // Each OK press logs one identical warning, and each ignoreMessage swallows one of them,
        // so two are needed.
        QTest::ignoreMessage(QtWarningMsg, "frmFailing: the connection went away");
        QTest::ignoreMessage(QtWarningMsg, "frmFailing: the connection went away");
        // The dialog never accepts, so showModal returns false.
        QVERIFY(!dlg.showModal());
        QCOMPARE(info, QString("失败！"));
        QCOMPARE(field, QString("12"));
        QCOMPARE(dlg.calls, 2);
    }

    void screenshot()
    {
        UseScreenshotLanguage();
        openDb("sqlite");
        const QString billID = m_db.openBill("103");
        // A rate of 0.15 on the bill gives the service-rate screenshot a fraction to show, and
        // Fill pre-fills table 105 in the open-table dialog.
        QVERIFY(m_db.exec("UPDATE bi_TempBill SET ServiceRate = 0.15 WHERE BillID = ?", {billID}));
        BillView::ShowBill(billID, QString());
        frmOpenTable open;
        open.Fill("105");
        frmServiceRate rate;
        frmPersonAmount people;
        KEYPAD_SCREENSHOTS(&open, &rate, &people);
    }
};

QTEST_MAIN(tst_BillDialogs)
#include "tst_BillDialogs.moc"
