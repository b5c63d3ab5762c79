/*
 * Runs the enter-table, merge-table and transfer-menu keypad dialogs against the demo database on
 * each engine. Key presses are scripted with play(), and boxes raised inside a dialog are answered
 * through answerers queued before it opens. Results are checked in the bills the bill view was
 * asked to show (m_shown) and in where a line ended up in bi_TempBillItem. A second terminal, held
 * in Other with its own connection, lock table and online row, acts through otherTerminal(),
 * sometimes from inside an answerer so its change lands while a dialog waits. useEngine must come
 * first in each test.
 */
#include "AppPath.h"
#include "frmEnterTable.h"
#include "frmMergeTable.h"
#include "frmTransferMenu.h"
#include "KeypadScript.h"
#include "modBillView.h"
#include "modControls.h"
#include "modLanguage.h"
#include "modLockTable.h"
#include "modOnLine.h"
#include "TestDb.h"
#include "TouchTest.h"
#include "TouchTimer.h"

#include <QTemporaryDir>

#include <memory>

using namespace KeypadScript;

// Reaching, merging into and moving lines to the bill of another place, on
// the demo restaurant on every engine. A second terminal (its own
// connection, address and user) locks bills and works on them.
// Users: 1001 every right; 2001 neither 10 nor 1015; 3001 both.
class tst_TableDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    TouchDb m_db;
    // initTestCase hands this list to NoteBillsShown. Tests clear it after their own ShowBill, so
    // only what the dialog asked for stays.
    QStringList m_shown; // bills the bill view was asked to show

    // The other terminal.
    struct Other
    {
        QSqlDatabase db;
        cLockTable locks;
        cOnLine online;
        // The bill this terminal reports working on. CurrentBill reads it at each UpdateOnLine, so
        // setting it and then updating publishes it.
        QString bill;
    };
    // Replaced when the engine or database changes, and released in cleanupTestCase.
    std::unique_ptr<Other> m_other;

    void useEngine(const QString& engine)
    {
        m_db.use(engine);
        m_shown.clear();
        // The other terminal is rebuilt only when the driver or database name differs, so its
        // connection stays with the database in use.
        if (!m_other || m_other->db.driverName() != m_db.db.driverName() ||
            m_other->db.databaseName() != m_db.db.databaseName()) {
            m_other = std::make_unique<Other>();
            m_other->db = TestDb::reopen(m_db.db, QStringLiteral("other"));
            // The lambdas capture the raw pointer. It stays valid while m_other owns this Other,
            // and a rebuild replaces the lambdas along with it.
            Other* o = m_other.get();
            o->locks.Connection = [o] { return o->db; };
            o->locks.UserID = [] { return QStringLiteral("3001"); };
            o->locks.UserName = [] { return QStringLiteral("张收银"); };
            o->online.Connection = [o] { return o->db; };
            o->online.LocalIP = [] { return QStringLiteral("10.9.9.2"); };
            o->online.CurrentUser = [] {
                return OnLineUser{QStringLiteral("3001"), QStringLiteral("张收银"), QStringLiteral("02"),
                                  QStringLiteral("收银台")};
            };
            o->online.CurrentBill = [o] { return OnLineBill{o->bill, QString(), QString()}; };
            o->online.ActiveFormName = [] { return QStringLiteral("frmBillInfo"); };
        }
        QVERIFY(OnLine().UpdateOnLine()); // this terminal's row; the table is known from here on
    }
    // What the other terminal does to a bill: "lock", "on" (works on it
    // now), "101 to 103" (changes its table).
    void otherTerminal(const QString& what, const QString& billID)
    {
        // The lock has to succeed as Locked; if not, the comparison fails the test.
        if (what == "lock") QCOMPARE(m_other->locks.Lock(billID), LockResult::Locked);
        // "101 to 103" is split on spaces: section 0 is the old table and section 2 the new one.
        // The change goes through a separate CBusiness on the other connection as user 3001.
        if (what.contains(" to ")) {
            CBusiness b;
            b.Init(m_other->db);
            b.setUserID("3001");
            bool ok = false;
            QString out;
            b.TableOps().ChangeTable(what.section(' ', 0, 0), what.section(' ', 2, 2), 0, 0, out, ok, billID);
            // Drops what the table change queued for printing, so that no print work is left
            // behind.
            b.Printing().dropQueued();
            QVERIFY2(ok, qPrintable(b.TableOps().LastError()));
        }
        // Publishes billID as the bill this other terminal works on, which dialogs on this
        // terminal then ask about.
        if (what == "on") {
            m_other->bill = billID;
            QVERIFY(m_other->online.UpdateOnLine());
        }
    }
    // Writes the mode as text under the setting's number; the write has to succeed.
    void setMode(int setting, int mode) { QVERIFY(gBusiness->Setting().SetSetting(setting, QString::number(mode))); }
    // Any name other than frmMergeTable gives the transfer dialog.
    static std::unique_ptr<cKeypadDialog> targetDialog(const QString& form)
    {
        if (form == QLatin1String("frmMergeTable")) return std::make_unique<frmMergeTable>();
        return std::make_unique<frmTransferMenu>();
    }
    // Places are written "table*sub": "12*3" gives "12" for part 0 and "3" for part 1.
    static QString place(const QString& p, int part) { return p.section('*', part, part); }

private Q_SLOTS:
    void initTestCase()
    {
        TouchTest::Start(m_dir.path());
        TouchTest::NoteBillsShown(&m_shown);
        m_db.prepare = [](TouchDb& d) { AddNumericTables(d); };
        OnLine().LocalIP = [] { return QStringLiteral("10.9.9.1"); };
    }
    void cleanupTestCase() { m_other.reset(); }
    void cleanup()
    {
        TouchTest::NoAnswerLeft();
    }

    void enterTable_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("open");  // the open place, "table*sub"
        QTest::addColumn<QString>("other"); // the other terminal on it: "", or the answer "stay"/"go"
        QTest::addColumn<QString>("tableArg");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("info");   // lblInfo when left open ("" the prompt)
        QTest::addColumn<QString>("fields"); // when left open
        QTest::addColumn<int>("focus");
        QTest::addColumn<bool>("shown"); // the open bill was brought up
        struct Row
        {
            const char *name, *open, *other, *table, *script, *info, *fields;
            int focus;
            bool shown;
        };
        // fields is "table|sub" as the two inputs stand when the dialog is left open, e.g.
        // "12E.P345E" leaves "12|34". focus is the focused field then, or -1 when the dialog
        // closes by itself. shown is whether the bill was brought up.
        const Row rows[] = {
            {"tapped table, empty sub-table is 0", "101*0", "", "101", "E", "", "", -1, true},
            {"typed table and sub-table", "12*3", "", "", "12E3E", "", "", -1, true},
            {"no such table", "12*0", "", "", "99EE", "查无此台，请输入正确的台号！", "99|", 0, false},
            {"no bill on that sub-table", "101*0", "", "101", "2O", "此台未开台，请输入正确的台号的搭台号！", "101|2", 1,
             false},
            {"sub-table 99 can be typed", "101*0", "", "101", "99E", "此台未开台，请输入正确的台号的搭台号！", "101|99",
             1, false},
            {"point ignored, two digits at most", "12*0", "", "", "12E.P345E", "此台未开台，请输入正确的台号的搭台号！",
             "12|34", 1, false},
            {"another terminal on it, stay out", "101*0", "stay", "101", "E", "", "101|", 1, false},
            {"another terminal on it, go on", "101*0", "go", "101", "E", "", "", -1, true},
            {"cancel", "101*0", "", "101", "X", "", "", -1, false},
        };
        for (const QString& e : TestDb::engines())
            for (const Row& r : rows)
                QTest::addRow("%s %s", qPrintable(e), r.name)
                    << e << r.open << r.other << r.table << r.script << QString::fromUtf8(r.info) << r.fields
                    << r.focus << r.shown;
    }
    void enterTable()
    {
        QFETCH(QString, engine);
        QFETCH(QString, open);
        QFETCH(QString, other);
        QFETCH(QString, tableArg);
        QFETCH(QString, script);
        QFETCH(QString, info);
        QFETCH(QString, fields);
        QFETCH(int, focus);
        QFETCH(bool, shown);
        useEngine(engine);
        const QString billID = m_db.openBill(place(open, 0), place(open, 1).toInt());
        QVERIFY(!billID.isEmpty());
        QStringList questions;
        // With the other terminal on the bill, entering asks a question naming its user, answered
        // with "stay" or "go".
        if (!other.isEmpty()) otherTerminal("on", billID);
        QString shownInfo, shownFields;
        int focused = -1;
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                auto* dlg = static_cast<frmEnterTable*>(w);
                // Given a table, the dialog starts in field 1, the sub-table; otherwise in field
                // 0.
                QCOMPARE(focusedField(dlg), tableArg.isEmpty() ? 0 : 1);
                QVERIFY(!dlg->btnPoint->isEnabled());
                // Queued inside the dialog's answerer, so it answers the box raised while the
                // script runs.
                if (!other.isEmpty()) answerBox("frmMsgForm", other == "go" ? "cmdOK" : "cmdCancel", &questions);
                const QString prompt = dlg->lblInfo->text();
                play(dlg, script);
                if (dlg->isVisible()) {
                    // Info is kept only if it differs from the initial prompt, so an empty string
                    // means the prompt never changed.
                    shownInfo = dlg->lblInfo->text() == prompt ? QString() : dlg->lblInfo->text();
                    shownFields = dlg->txtInput[0]->text() + '|' + dlg->txtInput[1]->text();
                    focused = focusedField(dlg);
                    if (!shownInfo.isEmpty())
                        QCOMPARE(dlg->txtInput[focused]->selectedText(), dlg->txtInput[focused]->text());
                    dlg->cmdCancel->click();
                }
            },
            "frmEnterTable");
        // The queued answerer runs once the dialog shows and closes it, either by its script or by
        // the cancel above.
        frmEnterTable::ShowMe(tableArg);
        // The bill is shown only when entering goes through; refusals and cancel leave m_shown
        // empty.
        QCOMPARE(m_shown, shown ? QStringList{billID} : QStringList());
        QCOMPARE(questions.size(), other.isEmpty() ? 0 : 1);
        if (!questions.isEmpty()) QVERIFY(questions.first().contains("张收银"));
        if (!fields.isEmpty()) {
            QCOMPARE(shownInfo, info);
            QCOMPARE(shownFields, fields);
            QCOMPARE(focused, focus);
        }
    }

    // Merge and transfer share their refusals: one table for both.
    void targetChecks_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("form"); // frmMergeTable or frmTransferMenu
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");  // the open target, "" none
        QTest::addColumn<QString>("state");   // of the target: "", "checked", "other lock", "own lock", "unreadable lock", "other on it"
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("info");    // the merge's text ("不允许并台" texts); the transfer's is looked up
        QTest::addColumn<bool>("done");
        struct Row
        {
            const char *name, *source, *target, *state, *script, *info;
            bool done;
        };
        // info names a key "Msg_" + info in the form's section. "Fault" maps to each form's own
        // fault key. "-" means the dialog shows no text of its own and only asks the question.
        const Row rows[] = {
            {"into another table, empty sub-table is 0", "101*0", "12*0", "", "12EE", "", true},
            {"another sub-table of the own table", "12*0", "12*1", "", "12E1E", "", true},
            {"the own place", "12*0", "13*0", "", "12EE", "TheSameTable", false},
            {"no such table", "101*0", "12*0", "", "99EE", "NoTable", false},
            {"no bill on the target", "101*0", "", "", "13EE", "NoBill", false},
            {"target in pre-checkout", "101*0", "12*0", "checked", "12EE", "BillChecked", false},
            {"target locked by another terminal's user", "101*0", "12*0", "other lock", "12EE", "BillLocked", false},
            {"target locked by the operator himself", "101*0", "12*0", "own lock", "12EE", "", true},
            {"target lock cannot be read", "101*0", "12*0", "unreadable lock", "12EE", "Fault", false},
            {"another terminal on the target, stay out", "101*0", "12*0", "other on it", "12EE", "-", false},
        };
        for (const QString& e : TestDb::engines())
            for (const char* form : {"frmMergeTable", "frmTransferMenu"})
                for (const Row& r : rows)
                    QTest::addRow("%s %s %s", qPrintable(e), form + 3, r.name)
                        << e << QString(form) << r.source << r.target << r.state << r.script << r.info << r.done;
    }
    void targetChecks()
    {
        QFETCH(QString, engine);
        QFETCH(QString, form);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, state);
        QFETCH(QString, script);
        QFETCH(QString, info);
        QFETCH(bool, done);
        useEngine(engine);
        const bool merge = form == "frmMergeTable";
        // The third argument is the bill's people count: 2 here and 3 on the target, so a merge
        // must leave 5.
        const QString sourceID = m_db.openBill(place(source, 0), place(source, 1).toInt(), 2);
        const QString lineID = m_db.addLine(sourceID, "1001", Currency(2));
        QVERIFY(!lineID.isEmpty());
        QString targetID;
        if (!target.isEmpty()) {
            targetID = m_db.openBill(place(target, 0), place(target, 1).toInt(), 3);
            QVERIFY(!targetID.isEmpty());
        }
        if (state == "checked")
            QVERIFY(m_db.exec("UPDATE bi_TempBill SET IsChecked = 1, IsCheckOuting = 1 WHERE BillID = ?", {targetID}));
        if (state == "other lock") otherTerminal("lock", targetID);
        // This terminal's operator holds the lock, so the dialog goes ahead.
        if (state == "own lock") QVERIFY(LockBill(targetID));
        // A connection that has gone: the lock cannot be read.
        if (state == "unreadable lock") LockTable().Connection = [] { return QSqlDatabase(); };
        QStringList questions;
        if (state == "other on it") otherTerminal("on", targetID);
        // The viewed bill and selected line are the dialog's source. m_shown is cleared
        // afterwards, so only the dialog's own request counts.
        BillView::ShowBill(sourceID, lineID);
        m_shown.clear();
        const std::unique_ptr<cKeypadDialog> dlg = targetDialog(form);
        QString prompt, shownInfo;
        ModalAnswerer::enqueue(
            [&](QWidget*) {
                // The prompt is captured before the script, so the "-" rows can check that it is
                // left unchanged.
                prompt = dlg->lblInfo->text();
                QVERIFY(!dlg->btnPoint->isEnabled());
                if (state == "other on it") answerBox("frmMsgForm", "cmdCancel", &questions);
                play(dlg.get(), script);
                if (dlg->isVisible()) {
                    shownInfo = dlg->lblInfo->text();
                    dlg->cmdCancel->click();
                }
            },
            form);
        dlg->showModal();
        // The default connection is restored right after the dialog closes, so the null connection
        // only affects the dialog.
        LockTable().Connection = [] { return gConnection; };

        const QString lineBill = m_db.scalar("SELECT BillID FROM bi_TempBillItem WHERE BillItemID = ?", {lineID}).toString();
        const bool sourceOpen = m_db.scalar("SELECT COUNT(*) FROM bi_TempBill WHERE BillID = ?", {sourceID}).toInt() == 1;
        if (done) {
            QCOMPARE(lineBill, targetID);
            QCOMPARE(m_shown, QStringList{targetID});
            if (merge) {
                QVERIFY(!sourceOpen);
                // The merged bill holds both parties: 2 + 3 = 5 people.
                QCOMPARE(m_db.scalar("SELECT PeopleCount FROM bi_TempBill WHERE BillID = ?", {targetID}).toInt(), 5);
            } else {
                QVERIFY(sourceOpen);
                QCOMPARE(BillView::BillItemID(), lineID); // the moved line, selected by its old ID
            }
        } else {
            QCOMPARE(lineBill, sourceID);
            QVERIFY(sourceOpen);
            QVERIFY(m_shown.isEmpty());
            if (info == "-") {
                QCOMPARE(shownInfo, prompt); // no message of its own
                QCOMPARE(questions.size(), 1);
            } else {
                // For example, "NoBill" looks up "Msg_NoBill", and "Fault" on the merge form looks
                // up "Msg_MergeTableFault".
                const QString key = info == "Fault" ? (merge ? "Msg_MergeTableFault" : "Msg_TransferMenuFault")
                                                    : "Msg_" + info;
                const QString section = form;
                QCOMPARE(shownInfo, FormText(section, key, "?"));
                // "?" is the fallback passed to FormText, so this proves the key exists in the
                // form's section.
                QVERIFY(shownInfo != "?");
            }
        }
        // Whatever happened, the operations objects hold the logged-in user again.
        QCOMPARE(gBusiness->TableOps().UserID(), gUserID);
        QCOMPARE(gBusiness->BillItemOps().UserID(), gUserID);
    }

    // The right to merge (10, setting 307) and to move dishes (1015, 306).
    void targetRights_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("form");
        // Judging by the rows: mode 0 asks a supervisor only when the user lacks the right, mode 1
        // always asks, and mode 2 refuses without a dialog.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("supervisor"); // "" no dialog, "-" cancelled
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("done");
        struct Row
        {
            const char* name;
            int mode;
            const char *user, *supervisor;
            bool refused, done;
        };
        const Row rows[] = {
            {"mode 0, own right", 0, "1001", "", false, true},
            {"mode 0, supervisor with the right", 0, "2001", "3001", false, true},
            {"mode 0, supervisor cancelled", 0, "2001", "-", false, false},
            {"mode 0, supervisor without the right", 0, "2001", "2001", true, false},
            {"mode 1, own right still asks", 1, "1001", "3001", false, true},
            {"mode 2, no right, no dialog", 2, "2001", "", true, false},
        };
        for (const QString& e : TestDb::engines())
            for (const char* form : {"frmMergeTable", "frmTransferMenu"})
                for (const Row& r : rows)
                    QTest::addRow("%s %s %s", qPrintable(e), form + 3, r.name)
                        << e << QString(form) << r.mode << r.user << r.supervisor << r.refused << r.done;
    }
    void targetRights()
    {
        QFETCH(QString, engine);
        QFETCH(QString, form);
        QFETCH(int, mode);
        QFETCH(QString, user);
        QFETCH(QString, supervisor);
        QFETCH(bool, refused);
        QFETCH(bool, done);
        useEngine(engine);
        const bool merge = form == "frmMergeTable";
        const QString sourceID = m_db.openBill("101");
        const QString lineID = m_db.addLine(sourceID, "1002", Currency(1));
        const QString targetID = m_db.openBill("12");
        setMode(merge ? 307 : 306, mode);
        m_db.login(user);
        BillView::ShowBill(sourceID, lineID);
        m_shown.clear();
        const std::unique_ptr<cKeypadDialog> dlg = targetDialog(form);
        QStringList alerts, dialogs;
        int focusAfter = -1;
        ModalAnswerer::enqueue(
            [&](QWidget*) {
                CancelAtEnd guard{dlg.get()};
                // "-" answers the supervisor dialog with no user, which counts as cancelled.
                // Otherwise the given user identifies.
                if (!supervisor.isEmpty()) answerCheckUser(supervisor == "-" ? QString() : supervisor, &dialogs);
                if (refused) answerBox("frmAlert", "cmdOK", &alerts);
                play(dlg.get(), "12E"); // the focus in field 1, then OK
                dlg->cmdOK->click();
                if (dlg->isVisible()) {
                    // Back from a box, field 0 takes the focus.
                    QTRY_COMPARE(focusedField(dlg.get()), 0);
                    // Set only while the dialog is still open, so each row that is not done
                    // requires that the dialog stayed open.
                    focusAfter = 0;
                    dlg->cmdCancel->click();
                }
            },
            form);
        dlg->showModal();
        const QString lineBill = m_db.scalar("SELECT BillID FROM bi_TempBillItem WHERE BillItemID = ?", {lineID}).toString();
        QCOMPARE(lineBill, done ? targetID : sourceID);
        QCOMPARE(alerts.size(), refused ? 1 : 0);
        if (refused)
            QCOMPARE(alerts.first(), FormText(form, "Msg_NoPrivilege", "?"));
        QCOMPARE(dialogs.size(), supervisor.isEmpty() ? 0 : 1);
        if (!done) QCOMPARE(focusAfter, 0);
        // The operator is back on the operations objects whatever happened.
        QCOMPARE(gBusiness->TableOps().UserID(), user);
        QCOMPARE(gBusiness->BillItemOps().UserID(), user);
    }

    // Both bills are checked at OK and again inside the write: what the
    // other terminal did while the supervisor identified refuses it, nothing
    // moves, and the info line says what changed.
    void changedWhileTheSupervisorIsAsked_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("info"); // its key; the text is the form's
        const char* const rows[][3] = {
            {"frmMergeTable", "target locked", "Msg_TargetLockedBy"},
            {"frmMergeTable", "source locked", "Msg_LockedBy"},
            {"frmMergeTable", "target settled, a new party there", "Msg_TargetChanged"},
            {"frmTransferMenu", "target locked", "Msg_TargetLockedBy"},
            {"frmTransferMenu", "line moved to another bill", "Msg_ItemMoved"},
            {"frmTransferMenu", "target settled, a new party there", "Msg_TargetChanged"},
        };
        for (const QString& e : TestDb::engines())
            for (const auto& r : rows)
                QTest::addRow("%s %s %s", qPrintable(e), r[0] + 3, r[1]) << e << QString(r[0]) << QString(r[1]) << QString(r[2]);
    }
    void changedWhileTheSupervisorIsAsked()
    {
        QFETCH(QString, engine);
        QFETCH(QString, form);
        QFETCH(QString, meanwhile);
        QFETCH(QString, info);
        useEngine(engine);
        const QString sourceID = m_db.openBill("101");
        const QString lineID = m_db.addLine(sourceID, "1002", Currency(1));
        const QString targetID = m_db.openBill("12");
        const QString thirdID = m_db.openBill("13");
        // Mode 0 with user 2001, who lacks both rights, makes OK open the supervisor dialog.
        setMode(form == "frmMergeTable" ? 307 : 306, 0);
        m_db.login("2001"); // neither right: the supervisor is asked
        BillView::ShowBill(sourceID, lineID);
        m_shown.clear();
        const std::unique_ptr<cKeypadDialog> dlg = targetDialog(form);
        QString shownInfo, newParty;
        ModalAnswerer::enqueue(
            [&](QWidget*) {
                CancelAtEnd guard{dlg.get()};
                // Queued inside the outer answerer, so it runs when OK opens the supervisor
                // dialog. The other terminal's change therefore falls between the check at OK and
                // the write.
                ModalAnswerer::enqueue(
                    [&](QWidget* w) {
                        CBusiness b;
                        b.Init(m_other->db);
                        b.setUserID("3001");
                        bool ok = true;
                        if (meanwhile == "target locked")
                            otherTerminal("lock", targetID);
                        else if (meanwhile == "source locked")
                            otherTerminal("lock", sourceID);
                        else if (meanwhile == "line moved to another bill")
                            b.BillItemOps().TransferItem(lineID, thirdID, Currency(), ok, sourceID, "101", 0);
                        else if (meanwhile == "target settled, a new party there") {
                            // The target is settled, and a new bill is opened on table 12, so the
                            // typed table now leads to a different bill.
                            b.BillOps().NullCheckOut(targetID, 0, ok);
                            if (ok) b.TableOps().OpenTable("12", 0, 2, newParty, QString(), ok);
                        }
                        b.Printing().dropQueued();
                        QVERIFY(ok);
                        auto* sup = static_cast<cKeypadDialog*>(w);
                        // User 3001 holds both rights, so the supervisor check passes, and only
                        // the second check inside the write can refuse.
                        sup->txtInput[0]->setText("3001");
                        sup->txtInput[1]->setText("3333");
                        sup->cmdOK->click();
                    },
                    "frmCheckUser");
                play(dlg.get(), "12EE");
                shownInfo = dlg->lblInfo->text();
                // The refusal as the waiter sees it (QOV_SCREENSHOT_DIR).
                const QString dir = qEnvironmentVariable("QOV_SCREENSHOT_DIR");
                if (!dir.isEmpty())
                    dlg->grab().save(dir + '/' + form + '_' + QString(QTest::currentDataTag()).replace(' ', '_') + ".png");
            },
            form);
        dlg->showModal();
        QVERIFY(m_shown.isEmpty());
        const QString lineBill = m_db.scalar("SELECT BillID FROM bi_TempBillItem WHERE BillItemID = ?", {lineID}).toString();
        // In the moved-line case the line stays on the third bill, where the other terminal put
        // it.
        QCOMPARE(lineBill, meanwhile == "line moved to another bill" ? thirdID : sourceID);
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_TempBill WHERE BillID = ?", {sourceID}).toInt(), 1);
        // The new party's bill must not have received the line.
        if (!newParty.isEmpty())
            QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_TempBillItem WHERE BillID = ?", {newParty}).toInt(), 0);
        // The text up to the lock's time (the other terminal's clock).
        const QString want = FormText(form, info, "?").replace("{@UserName}", "张收银").section("{@LockTime}", 0, 0);
        QVERIFY(want != "?");
        QVERIFY2(shownInfo.startsWith(want), qPrintable(shownInfo + " / " + want));
    }

    // The view showed the bill on 101; another terminal moved it to 103
    // before the dialog opened from the view, or while it was open. The
    // merge or dish move is refused with the place the bill went to, also
    // when the waiter types that place; nothing moves.
    void billMovedSinceTheView_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("dialogOpen");
        QTest::addColumn<QString>("script");
        struct Row
        {
            const char* name;
            bool dialogOpen;
            const char* script;
        };
        const Row rows[] = {
            {"moved before the dialog opened", false, "12EE"},
            {"moved while the dialog is open", true, "12EE"},
            {"to the place it went to", true, "103EE"},
        };
        for (const QString& e : TestDb::engines())
            for (const char* form : {"frmMergeTable", "frmTransferMenu"})
                for (const Row& r : rows)
                    QTest::addRow("%s %s %s", qPrintable(e), form + 3, r.name)
                        << e << QString(form) << r.dialogOpen << QString(r.script);
    }
    void billMovedSinceTheView()
    {
        QFETCH(QString, engine);
        QFETCH(QString, form);
        QFETCH(bool, dialogOpen);
        QFETCH(QString, script);
        useEngine(engine);
        const QString sourceID = m_db.openBill("101");
        const QString lineID = m_db.addLine(sourceID, "1002", Currency(1));
        const QString targetID = m_db.openBill("12");
        QVERIFY(!lineID.isEmpty() && !targetID.isEmpty());
        BillView::ShowBill(sourceID, lineID);
        m_shown.clear();
        // The move lands after the view showed the bill on 101 but before the dialog exists.
        if (!dialogOpen) otherTerminal("101 to 103", sourceID);
        const std::unique_ptr<cKeypadDialog> dlg = targetDialog(form);
        QString shownInfo;
        ModalAnswerer::enqueue(
            [&](QWidget*) {
                CancelAtEnd guard{dlg.get()};
                // The move lands while the dialog waits, before any key is scripted.
                if (dialogOpen) otherTerminal("101 to 103", sourceID);
                play(dlg.get(), script);
                shownInfo = dlg->lblInfo->text();
            },
            form);
        dlg->showModal();
        QVERIFY(m_shown.isEmpty());
        // The refusal names 103 even in the row where the waiter types 103 itself.
        QCOMPARE(shownInfo, form == "frmMergeTable" ? QString("不允许并台：帐单已经转到103！")
                                                    : QString("不允许菜品转台：帐单已经转到103！"));
        QCOMPARE(m_db.scalar("SELECT BillID FROM bi_TempBillItem WHERE BillItemID = ?", {lineID}).toString(),
                 sourceID);
        QCOMPARE(m_db.scalar("SELECT TableID FROM bi_TempBill WHERE BillID = ?", {sourceID}).toString(),
                 QString("103"));
        // The target keeps its opening count of 2 people, so nothing was merged into it.
        QCOMPARE(m_db.scalar("SELECT PeopleCount FROM bi_TempBill WHERE BillID = ?", {targetID}).toInt(), 2);
    }

    // A line the library will not move (nothing of it left) gets the fault text.
    void transferRefusedByLibrary()
    {
        for (const QString& engine : TestDb::engines()) {
            useEngine(engine);
            const QString sourceID = m_db.openBill("101");
            const QString lineID = m_db.addLine(sourceID, "1003", Currency(1));
            m_db.openBill("12");
            // With the whole amount cancelled, nothing of the line is left to move.
            QVERIFY(m_db.exec("UPDATE bi_TempBillItem SET CancelAmount = MenuAmount WHERE BillItemID = ?", {lineID}));
            BillView::ShowBill(sourceID, lineID);
            frmTransferMenu dlg;
            QString shownInfo;
            ModalAnswerer::enqueue(
                [&](QWidget*) {
                    play(&dlg, "12EE");
                    shownInfo = dlg.lblInfo->text();
                    if (dlg.isVisible()) dlg.cmdCancel->click();
                },
                "frmTransferMenu");
            // showModal returns false when no transfer happened.
            QVERIFY(!dlg.showModal());
            QCOMPARE(shownInfo, QString("菜品转台失败！"));
        }
    }

    void screenshot()
    {
        UseScreenshotLanguage();
        useEngine("sqlite");
        // The bill view shows a bill on 103, which the merge and transfer dialogs take as their
        // source.
        BillView::ShowBill(m_db.openBill("103"), QString());
        frmEnterTable enter;
        // Fills the enter dialog with table 103, as if that table had been tapped.
        enter.Fill("103");
        frmMergeTable merge;
        frmTransferMenu transfer;
        KEYPAD_SCREENSHOTS(&enter, &merge, &transfer);
    }
};

QTEST_MAIN(tst_TableDialogs)
#include "tst_TableDialogs.moc"
