/*
 * Exercises the table floor screen, frmTableStates, against a demo database: most tests rebuild
 * the global business objects, the user and a fresh floor through setUp, then press cells, buttons
 * and keys and check what the floor shows. An application-wide event filter notes every window
 * that comes up, so a press is judged by the screens it led to, collected in m_calls; open-table
 * and enter-table dialogs are cancelled as soon as they show, and tap hides the bill view and
 * sold-out screen afterwards, so each press starts from the floor again. Time comes from a fixed
 * clock and from TouchTimer's manual time, so refreshes and the time-of-day lines change only when
 * a test moves them. The caption, paging and pre-checkout tests drive cTableList helpers and
 * in-memory lists without pressing anything.
 */
#ifndef Q_MOC_RUN // moc cannot parse <compare>
#include "CBusiness.h"
#include "CDictSystem.h"
#include "CUserRights.h"
#endif
#include "AppPath.h"
#include "Clock.h"
#include "cTouchGrid.h"
#include "cBillKeypad.h"
#include "DemoDb.h"
#include "frmBillInfo.h"
#include "frmMenus.h"
#include "frmTableStates.h"
#include "ModalAnswerer.h"
#include "modControls.h"
#include "modOnLine.h"
#include "modPublic.h"
#include "TestDb.h"
#include "TouchTest.h"
#include "TouchTimer.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The table floor on the demo restaurant: 12 tables, areas 大厅 (101-108)
// and 包房 (201-204). What a press leads to is what came up on the screen.
class tst_TableStates : public QObject
{
    Q_OBJECT

    // Notes each screen a press brings up: the open-table and enter-table
    // dialogs with the table they were given (then cancelled), the bill view
    // with its bill, the sold-out screen.
    class ScreenWatch : public QObject
    {
    public:
        // Where the watcher writes; initTestCase points it at m_calls before installing the
        // filter, and eventFilter writes through it unchecked, so it must be set before any window
        // shows.
        QStringList* seen = nullptr;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // Only Show events of top-level windows are noted; every path returns false, so the
            // event still reaches its widget and the watcher only observes.
            if (e->type() != QEvent::Show || !o->isWidgetType() || !static_cast<QWidget*>(o)->isWindow())
                return false;
            // A table-entry dialog is noted as "open:" when its object name is frmOpenTable and
            // "enter:" otherwise, followed by its first input's text, so a press on free table 102
            // gives "open:102" and an entry with nothing filled gives "enter:".
            if (auto* dlg = qobject_cast<cTableEntryDialog*>(o)) {
                *seen << (o->objectName() == "frmOpenTable" ? "open:" : "enter:") + dlg->txtInput[0]->text();
                // The cancel is queued rather than clicked here, while the dialog is still being
                // shown; it runs once control reaches an event loop, such as one the dialog runs
                // while open, and so the press that opened it can return.
                QMetaObject::invokeMethod(dlg, [dlg] { dlg->cmdCancel->click(); }, Qt::QueuedConnection);
            } else if (auto* view = qobject_cast<frmBillInfo*>(o)) {
                *seen << "bill:" + view->BillID();
            } else if (o->objectName() == "frmMenus") {
                *seen << "soldout";
            }
            return false;
        }
    };
    // Installed on the whole application in initTestCase and removed in cleanupTestCase.
    ScreenWatch m_watch;

    QTemporaryDir m_dir;
    // Replaced by each setUp; gConnection is set to the same database.
    QSqlDatabase m_db;
    // The floor under test; each setUp destroys the previous one before making a new one.
    std::unique_ptr<frmTableStates> m_form;
    QStringList m_calls; // what came up: "open:101", "enter:", "bill:<id>", "soldout"
    // The clock the program reads through Clock::setCurrent. Its starting time of day is what
    // makes the period line read 午市 in areasAndFilters; userLine and busyBillBetweenTerminals move
    // it, and userLine sets it back to the same time so later tests see the same period.
    FixedClock m_clock{QDateTime(QDate(2024, 5, 6), QTime(12, 0, 0))};

    void setUp(const QString& engine, const QString& tag, QSize screen = QSize(1024, 768))
    {
        // The old floor goes first, before the business and rights objects it was made against are
        // deleted below.
        m_form.reset();
        delete gBusiness;
        delete gUserRights;
        m_db = DemoDb::open(engine, tag);
        gConnection = m_db;
        gBusiness = new CBusiness;
        // A failed QVERIFY in this helper returns from setUp only; the test is already marked
        // failed, though the caller carries on.
        QVERIFY(gBusiness->Init(m_db));
        gUserRights = new CUserRights;
        QVERIFY(gUserRights->Init(m_db));
        // Without this the sold-out screen has no dishes to list; soldOutRight checks that its
        // department cells show.
        CDictSystem::setConnection(m_db); // the sold-out screen reads the dishes through it
        // User 1001 is the one soldOutRight counts as allowed the sold-out command; userLine
        // replaces it with a five-character code.
        gUserID = "1001";
        gUserName = "经理";
        gWorkStationID = "01";
        gWorkStationName = "一号机";
        // Set before the floor is constructed, so the new floor is made at this size; screenshot
        // passes 800x600 here.
        SetTouchScreenSize(screen);
        m_form = std::make_unique<frmTableStates>();
        // Cleared so that only what this test's presses bring up is compared.
        m_calls.clear();
    }
    // Opens a bill for two guests on table, as sub-table sub, through the business layer, and
    // returns its id, or an empty string when OpenTable reports failure through ok. With sub 1 on
    // table 101 a second bill lands on the table, which the floor captions "101A" and counts as
    // "[2]".
    QString openBill(const QString& table, int sub = 0)
    {
        QString id;
        bool ok = false;
        gBusiness->TableOps().OpenTable(table, sub, 2, id, QString(), ok);
        return ok ? id : QString();
    }
    // Visible cells of the table grid: caption (line breaks as "|") and tag.
    QStringList shown() const
    {
        // Cells 1 to 80 are one page of the floor, as the paging rows show. Carriage returns
        // become "|", so "101\r大厅1号" reads "101|大厅1号".
        QStringList out;
        for (int i = 1; i <= 80; ++i) {
            const auto& c = m_form->ctlTables->cell(i);
            if (c.Visible) out << QString(c.Caption).replace(QChar(13), '|');
        }
        return out;
    }
    int cellOf(const QString& tag) const
    {
        // Tables are tagged with their TableID, and under the bill filter cells carry the bill id,
        // so a bill is found the same way; 0 means no visible cell has the tag and callers check
        // for it.
        for (int i = 1; i <= 80; ++i)
            if (m_form->ctlTables->cell(i).Visible && m_form->ctlTables->cell(i).Tag == tag) return i;
        return 0;
    }
    void tap(cTouchGrid* grid, int i)
    {
        // A hidden cell fails with its number instead of clicking on whatever lies at its
        // rectangle.
        QVERIFY2(grid->cell(i).Visible, qPrintable(QString("cell %1 hidden").arg(i)));
        // A real mouse click at the cell's centre, so the grid's own hit testing picks the cell.
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(i).center());
        closeScreens();
    }
    // The bill view and the sold-out screen a press brought up go away
    // again, as the floor is what the next press works on.
    static void closeScreens()
    {
        // Both checks go through Loaded() first, so no screen is asked for that was never made;
        // the bill view leaves through its own HideMe, the sold-out screen through a plain hide.
        if (frmBillInfo::Loaded() && frmBillInfo::Instance()->isVisible()) frmBillInfo::Instance()->HideMe();
        if (frmMenus::Loaded() && frmMenus::Instance()->isVisible()) frmMenus::Instance()->hide();
    }

private Q_SLOTS:
    void initTestCase()
    {
        SetAppPath(m_dir.path());
        // With manual time the floor's timers fire only through TouchTimer::advance, which is how
        // refreshTimer-driven tests step 9999 and then 1 ms.
        TouchTimer::useManualTime(true);
        Clock::setCurrent(&m_clock);
        m_watch.seen = &m_calls;
        qApp->installEventFilter(&m_watch);
    }
    void cleanupTestCase()
    {
        qApp->removeEventFilter(&m_watch);
        m_form.reset();
        // Unset before the fixed clock member is destroyed with the test object.
        Clock::setCurrent(nullptr);
    }
    void cleanup()
    {
        // Screens a failed test left open are closed so the next test starts from the floor alone.
        closeScreens();
        TouchTest::NoAnswerLeft();
    }

    void captions_data()
    {
        QTest::addColumn<bool>("bill");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("n"); // table state, or the bill's sub-table
        QTest::addColumn<QString>("sum");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QString>("caption");
        // Rows trace the caption rules: a table with n bills gets "[n]" after its code; when the
        // name already holds the code, compared without case as in "code case", the code is left
        // out; n of 1 adds no count.
        QTest::newRow("table") << false << "A01"
                               << "大厅1" << 0 << "" << false << "A01|大厅1";
        QTest::newRow("two bills") << false << "A01"
                                   << "大厅1" << 2 << "" << false << "A01[2]|大厅1";
        QTest::newRow("name holds code") << false << "A01"
                                         << "A01号台" << 2 << "" << false << "[2]|A01号台";
        QTest::newRow("code case") << false << "a01"
                                   << "A01号台" << 1 << "" << false << "A01号台";
        QTest::newRow("codes hidden") << false << "A01"
                                      << "大厅1" << 0 << "" << true << "大厅1";
        // For bills n is the sub-table: 2 adds "B" and 26 adds "Z" to the code, and the sum goes
        // on a third line with the sign; sums of 0 and -3 get no third line, and with codes hidden
        // the letter follows the name, as "大厅1A".
        QTest::newRow("bill") << true << "A01"
                              << "大厅1" << 0 << "0" << false << "A01|大厅1";
        QTest::newRow("sub-table B") << true << "A01"
                                     << "大厅1" << 2 << "256.5" << false << "A01B|大厅1|￥256.5";
        QTest::newRow("sub-table Z") << true << "A01"
                                     << "大厅1" << 26 << "100" << false << "A01Z|大厅1|￥100";
        QTest::newRow("sub hidden") << true << "A01"
                                    << "大厅1" << 1 << "-3" << true << "大厅1A";
        QTest::newRow("bill name holds code") << true << "A01"
                                              << "A01号台" << 0 << "12.25" << false << "A01号台|￥12.25";
    }
    void captions()
    {
        QFETCH(bool, bill);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(int, n);
        QFETCH(QString, sum);
        QFETCH(bool, hide);
        QFETCH(QString, caption);
        // Bills go through BillCaption with the sum parsed from its text and "￥" as the sign;
        // tables through TableCaption, where n is the table state.
        const QString got =
            bill ? cTableList::BillCaption(code, name, n, Currency::fromString(sum), hide, "￥")
                 : cTableList::TableCaption(code, name, n, hide);
        QCOMPARE(QString(got).replace(QChar(13), '|'), caption);
    }

    // Pages of 80 on a list built in memory; the page asked for is clamped.
    void paging_data()
    {
        // Each row gives the table count, the page asked for, the page it is clamped to, the cells
        // then visible and the info line. For 165 tables the pages hold 80, 80 and 5, so asking
        // for page 9 lands on page 3 with 5 cells, and 0 or a negative page lands on page 1.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("visible");
        QTest::addColumn<QString>("info");
        QTest::newRow("empty") << 0 << 1 << 1 << 0 << "【所有】没有台资料 ";
        QTest::newRow("80") << 80 << 1 << 1 << 80 << "【所有】共80台，第1/1页 ";
        QTest::newRow("81, page 2") << 81 << 2 << 2 << 1 << "【所有】共81台，第2/2页 ";
        QTest::newRow("above the last") << 165 << 9 << 3 << 5 << "【所有】共165台，第3/3页 ";
        QTest::newRow("zero") << 165 << 0 << 1 << 80 << "【所有】共165台，第1/3页 ";
        QTest::newRow("negative") << 81 << -4 << 1 << 80 << "【所有】共81台，第1/2页 ";
    }
    void paging()
    {
        QFETCH(int, count);
        QFETCH(int, asked);
        QFETCH(int, page);
        QFETCH(int, visible);
        QFETCH(QString, info);
        setUp("sqlite", "floor_paging");
        // The floor's table list is replaced by one built here, so ShowTables pages it without any
        // query; IDs run T001, T002 and so on, zero-padded to three digits.
        m_form->mList.mTables = std::make_shared<cTables>();
        for (int i = 1; i <= count; ++i) {
            auto t = std::make_shared<cTable>();
            t->setTableID(QString("T%1").arg(i, 3, 10, QChar('0')));
            t->setTableName(t->TableID());
            m_form->mList.mTables->Add(t);
        }
        int p = asked;
        // ShowTables takes the page by reference and writes the clamped page back, so both p and
        // mCurPage are checked.
        m_form->ShowTables(p);
        QCOMPARE(p, page);
        QCOMPARE(m_form->mCurPage, page);
        QCOMPARE(shown().size(), visible);
        QCOMPARE(m_form->lblInfo->text(), info);
        // The first cell holds the first table of the page: page 2 starts at (2 - 1) * 80 + 1, tag
        // T081.
        if (visible)
            QCOMPARE(m_form->ctlTables->cell(1).Tag,
                     QString("T%1").arg((page - 1) * 80 + 1, 3, 10, QChar('0')));
    }

    // Pre-checkout marks: codes compared without case and surrounding blanks;
    // a table's own flag does not count.
    void checkOutMarks_data()
    {
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("ownFlag");
        QTest::addColumn<bool>("checked");
        // Each code in the marks is in double brackets; "prefix only" shows [[A011]] does not mark
        // A01, so a whole code must match.
        QTest::newRow("same") << "[[A01]]"
                              << "A01" << false << true;
        QTest::newRow("case") << "[[a01]]"
                              << "A01" << false << true;
        QTest::newRow("blanks") << "[[B02]][[A01]]"
                                << " A01 " << false << true;
        QTest::newRow("prefix only") << "[[A011]]"
                                     << "A01" << false << false;
        // A table whose own flag is set but which carries no mark ends unchecked: UpdateTables
        // takes the flag from the marks alone.
        QTest::newRow("own flag") << ""
                                  << "A01" << true << false;
    }
    void checkOutMarks()
    {
        QFETCH(QString, marks);
        QFETCH(QString, code);
        QFETCH(bool, ownFlag);
        QFETCH(bool, checked);
        cTableList list;
        auto t = std::make_shared<cTable>();
        t->setTableID(code);
        t->setTableName("大厅1号");
        t->setIsChecked(ownFlag);
        list.mTables->Add(t);
        list.mCheckOutingTables = marks;
        list.UpdateTables();
        QCOMPARE(t->IsChecked(), checked);
    }

    // Only the first nine areas get a button; pressing the selected one again
    // queries again and keeps the colours.
    void manyAreas()
    {
        setUp("sqlite", "floor_areas");
        QSqlQuery q(m_db);
        // Ten areas with list indexes 10 to 19 come after the demo's two. Cell 1 is "all", cells 2
        // and 3 hold 大厅 and 包房, and 区0 to 区6 fill cells 4 to 10, so cell 10 is 区6 and 区7 to 区9 get
        // no button.
        for (int i = 0; i < 10; ++i) {
            q.prepare("INSERT INTO tb_TableArea (TableAreaID, TableAreaName, ListIndex) VALUES (?, ?, ?)");
            q.addBindValue(QString("Z%1").arg(i));
            q.addBindValue(QString("区%1").arg(i));
            q.addBindValue(10 + i);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        m_form->ShowMe();
        QCOMPARE(m_form->ctlAreas->cell(10).Caption, QString("区6"));
        // 大厅 is selected, a table is added to its area behind the floor's back, and 大厅 is pressed
        // again: the new query shows the eight demo tables of the area plus A09, nine cells, and
        // the area keeps its selected colour.
        tap(m_form->ctlAreas, 2);
        QVERIFY(q.exec("INSERT INTO tb_Table (TableID, TableName, TableAreaID, TableState) VALUES ('A09', "
                       "'大厅9号', 'A', 0)"));
        tap(m_form->ctlAreas, 2);
        QCOMPARE(m_form->SelectedArea(), 2);
        QCOMPARE(m_form->ctlAreas->cell(2).BackColor, m_form->AreaSelectedColor);
        QCOMPARE(shown().size(), 9);
    }

    // The demo restaurant through areas and filters, with open bills.
    void areasAndFilters_data() { TestDb::addEngineRows(); }
    void areasAndFilters()
    {
        QFETCH(QString, engine);
        setUp(engine, "floor_filters");
        // Two bills on 101 and one on 201, which is then pre-checked out, so the floor shows an
        // in-use table with "[2]", free tables and a checking-out one.
        const QString a01 = openBill("101"), a01b = openBill("101", 1), b01 = openBill("201");
        QVERIFY(!a01.isEmpty() && !a01b.isEmpty() && !b01.isEmpty());
        bool ok = false;
        gBusiness->BillOps().PreCheckOut(b01, CBillOps::PreCheck::Check, ok);
        QVERIFY2(ok, qPrintable(gBusiness->BillOps().LastError()));
        m_form->ShowMe();

        // Areas: all, 大厅, 包房; the rest hidden. The first is selected.
        QCOMPARE(m_form->ctlAreas->cell(1).Caption, QString("全部"));
        QCOMPARE(m_form->ctlAreas->cell(2).Caption, QString("大厅"));
        QCOMPARE(m_form->ctlAreas->cell(3).Tag, QString("B"));
        QVERIFY(!m_form->ctlAreas->cell(4).Visible);
        QCOMPARE(m_form->ctlAreas->cell(1).BackColor, m_form->AreaSelectedColor);
        // All twelve demo tables fit on one page.
        QCOMPARE(m_form->lblInfo->text(), QString("【所有】共12台，第1/1页 "));
        QCOMPARE(shown().first(), QString("101[2]|大厅1号"));
        QCOMPARE(m_form->ctlTables->cell(cellOf("101")).BackColor, m_form->InUsingColor);
        QCOMPARE(m_form->ctlTables->cell(cellOf("102")).BackColor, m_form->FreeColor);
        QCOMPARE(m_form->ctlTables->cell(cellOf("201")).BackColor, m_form->CheckOutingColor);
        QCOMPARE(m_form->txtUser->text(), QString("1001/经理"));
        QCOMPARE(m_form->txtPeriod->text(), QString("午市"));

        // 包房 only; then the free ones there.
        tap(m_form->ctlAreas, 3);
        QCOMPARE(m_form->mCurTableAreaID, QString("B"));
        QCOMPARE(m_form->ctlAreas->cell(1).BackColor, m_form->AreaNormalColor);
        QCOMPARE(shown(), QStringList({"201|牡丹厅", "202|芙蓉厅", "203|海棠厅", "204|兰花厅"}));
        tap(m_form->ctlButtons, 4);
        QCOMPARE(shown().size(), 3);
        QCOMPARE(m_form->lblInfo->text(), QString("【空台】共3台，第1/1页 "));

        // All areas, bills in use: one button a bill, with totals.
        tap(m_form->ctlAreas, 1);
        // Cell 5 is the bill filter: one cell a bill, sub-table 1 captioned "101A", each tagged
        // with its bill id. The total is 0.00 since no dish was ordered; cell 6 keeps only the
        // pre-checked-out bill of 201.
        tap(m_form->ctlButtons, 5);
        QCOMPARE(shown(), QStringList({"101|大厅1号", "101A|大厅1号", "201|牡丹厅"}));
        QCOMPARE(m_form->ctlTables->cell(1).Tag, a01);
        QCOMPARE(m_form->lblInfo->text(), QString("【在用】共3台，第1/1页 【合计】￥0.00"));
        QCOMPARE(m_form->ctlTables->cell(3).BackColor, m_form->CheckOutingColor);
        tap(m_form->ctlButtons, 6);
        QCOMPARE(shown(), QStringList({"201|牡丹厅"}));

        // The next login shows all areas again, "all" marked and no other.
        tap(m_form->ctlAreas, 2);
        // ShowMe, as at a new login, goes back to all areas even after 大厅 was chosen, with only
        // the first area button marked.
        m_form->ShowMe();
        QCOMPARE(m_form->ctlAreas->cell(1).BackColor, m_form->AreaSelectedColor);
        QCOMPARE(m_form->ctlAreas->cell(2).BackColor, m_form->AreaNormalColor);
        tap(m_form->ctlAreas, 1);
        m_form->ShowMe();
        QCOMPARE(m_form->ctlAreas->cell(1).BackColor, m_form->AreaSelectedColor);
        QVERIFY(m_form->ctlAreas->cell(1).Marked);
    }

    // What a table press opens, by the filter in force.
    void tablePress_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("table");
        // Under filter 2 the expected screen names the bill of 103, which is only known once the
        // row runs; {bill} is replaced then.
        QTest::addColumn<QString>("expected"); // {bill}: the bill of 103
        for (const QString& e : TestDb::engines()) {
            auto row = [&](const char* name, int filter, const char* table, const char* expected) {
                QTest::newRow(qPrintable(e + ": " + name)) << e << filter << table << expected;
            };
            row("free table", 0, "102", "open:102");
            row("one bill", 0, "103", "bill:{bill}");
            row("two bills", 0, "101", "enter:101");
            row("free filter", 1, "102", "open:102");
            row("bill filter", 2, "103", "bill:{bill}");
        }
    }
    void tablePress()
    {
        QFETCH(QString, engine);
        QFETCH(int, filter);
        QFETCH(QString, table);
        QFETCH(QString, expected);
        setUp(engine, "floor_press");
        // Two bills on 101 make a press there ask which bill through the enter dialog, given
        // "101"; one bill on 103 opens the bill view directly; a free table opens the open-table
        // dialog.
        openBill("101");
        openBill("101", 1);
        const QString bill = openBill("103");
        m_form->ShowMe();
        // Filter button 3 + filter; under the bill filter the cells are tagged by bill id, so the
        // bill, not the table, is looked up.
        tap(m_form->ctlButtons, 3 + filter);
        const int i = filter >= 2 ? cellOf(bill) : cellOf(table);
        QVERIFY(i > 0);
        tap(m_form->ctlTables, i);
        QCOMPARE(m_calls, QStringList{QString(expected).replace("{bill}", bill)});
    }

    // A table gone since the last query does nothing when pressed.
    void pressOnVanishedTable()
    {
        setUp("sqlite", "floor_gone");
        m_form->ShowMe();
        // The cell is found while 108 still exists; the delete below happens after the floor's
        // last query.
        const int i = cellOf("108");
        QSqlQuery q(m_db);
        QVERIFY(q.exec("DELETE FROM tb_Table WHERE TableID = '108'"));
        tap(m_form->ctlTables, i);
        QVERIFY(m_calls.isEmpty());
    }

    // Terminal A works on the bill of 103; B presses 103 on its floor: the
    // warning within 60 s (declined: B stays out), none after.
    void busyBillBetweenTerminals_data() { TestDb::addEngineRows(); }
    void busyBillBetweenTerminals()
    {
        QFETCH(QString, engine);
        setUp(engine, "floor_busy");
        const QString bill = openBill("103");
        // Terminal A is a second cOnLine on its own connection to the same database, its hooks
        // reporting a user on another workstation working in the bill view on 103's bill; B is the
        // program's own OnLine(). Both take server time from the fixed clock.
        QSqlDatabase other = TestDb::reopen(m_db, "a");
        cOnLine a;
        a.Connection = [other] { return other; };
        a.LocalIP = [] { return QString("192.0.2.1"); };
        a.ServerTime = [this] { return m_clock.now(); };
        a.CurrentUser = [] { return OnLineUser{"2001", "张三", "02", "二号机"}; };
        a.CurrentBill = [bill] { return OnLineBill{bill, "103", "大厅3号"}; };
        a.ActiveFormName = [] { return QString("frmBillInfo"); };
        cOnLine& b = OnLine();
        b.LocalIP = [] { return QString("192.0.2.2"); };
        b.ServerTime = [this] { return m_clock.now(); };
        QString warned;
        // B's question is answered no and its text kept, so the test sees both the warning and
        // that nothing opened.
        b.Confirm = [&](const QString& text, int) {
            warned = text;
            return false;
        };
        m_clock.set(QDateTime(QDate(2024, 5, 6), QTime(12, 0, 0)));
        QVERIFY(a.UpdateOnLine());
        m_form->ShowMe();
        QVERIFY(b.UpdateOnLine());
        // 45 s after A's write B's press warns with A's user name and the 45 seconds; declined, no
        // screen comes up.
        m_clock.advanceMs(45000);
        tap(m_form->ctlTables, cellOf("103"));
        QVERIFY(warned.contains("张三"));
        QVERIFY(warned.contains("45"));
        QVERIFY(m_calls.isEmpty());
        warned.clear();
        m_clock.advanceMs(16000); // 61 s since A's last write
        // 61 s after A's write its record no longer counts, so no warning is asked and the bill
        // view opens on the bill.
        tap(m_form->ctlTables, cellOf("103"));
        QVERIFY(warned.isEmpty());
        QCOMPARE(m_calls, QStringList{"bill:" + bill});
        // The stub captures locals of this function by reference, so B's Confirm is put back to
        // the default of a fresh cOnLine before they go out of scope.
        b.Confirm = cOnLine().Confirm;
    }

    // B's floor shows what terminal A opened at B's next refresh, and only
    // while the floor is in front.
    void refreshShowsOtherTerminal_data() { TestDb::addEngineRows(); }
    void refreshShowsOtherTerminal()
    {
        QFETCH(QString, engine);
        setUp(engine, "floor_refresh");
        m_form->ShowMe();
        // The floor must be in front for the refresh to run, as the hidden case below shows.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        m_form->ShowTables(2); // the refresh goes back to page 1
        const int a05 = cellOf("105");
        QCOMPARE(m_form->ctlTables->cell(a05).BackColor, m_form->FreeColor);
        {
            QSqlDatabase other = TestDb::reopen(m_db, "a");
            CBusiness terminalA;
            QVERIFY(terminalA.Init(other));
            QString id;
            bool ok = false;
            terminalA.TableOps().OpenTable("105", 0, 4, id, QString(), ok);
            QVERIFY(ok);
        }
        QVERIFY(gBusiness->Init(m_db)); // the library's connection is this terminal's again
        // 9999 ms is not yet the refresh interval, so the floor still shows 105 free; the next
        // millisecond reaches 10000 and the query shows it in use.
        TouchTimer::advance(9999);
        QCOMPARE(m_form->ctlTables->cell(a05).BackColor, m_form->FreeColor);
        TouchTimer::advance(1);
        QCOMPARE(m_form->ctlTables->cell(a05).BackColor, m_form->InUsingColor);
        // A painted probe: the cell shows the in-use colour from COLOR.INI.
        const QImage img = m_form->ctlTables->grab().toImage();
        // The pixel 4 px inside the cell's top-left corner tells what was painted, not just what
        // the cell holds.
        QCOMPARE(img.pixelColor(m_form->ctlTables->cellRect(a05).topLeft() + QPoint(4, 4)),
                 m_form->InUsingColor);
        // Hidden, the floor does not query.
        m_form->HideMe();
        {
            QSqlQuery q(m_db);
            QVERIFY(q.exec("UPDATE tb_Table SET TableName = 'x' WHERE TableID = '106'"));
        }
        // A full interval passes while hidden, and 106 keeps the name it had, so no query ran.
        TouchTimer::advance(10000);
        QCOMPARE(m_form->ctlTables->cell(cellOf("106")).Caption, QString("106\r大厅6号"));
    }

    // The bill view's hand-back keeps the page; the refresh goes to page 1.
    void reShowKeepsPage()
    {
        setUp("sqlite", "floor_reshow");
        QSqlQuery q(m_db);
        // Ninety more tables make 102 in all: page 1 holds 80 and page 2 the other 22.
        for (int i = 0; i < 90; ++i) {
            q.prepare(
                "INSERT INTO tb_Table (TableID, TableName, TableAreaID, TableState) VALUES (?, ?, 'A', 0)");
            q.addBindValue(QString("C%1").arg(i, 2, 10, QChar('0')));
            q.addBindValue(QString("侧厅%1").arg(i));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        m_form->ShowMe();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QCOMPARE(m_form->lblInfo->text(), QString("【所有】共102台，第1/2页 "));
        QTest::keyClick(m_form.get(), Qt::Key_PageDown);
        QCOMPARE(m_form->mCurPage, 2);
        QCOMPARE(shown().size(), 22);
        // ReShowMe, the bill view's way back to the floor, keeps page 2.
        m_form->ReShowMe();
        QCOMPARE(m_form->mCurPage, 2);
        QCOMPARE(shown().size(), 22);
        // The timed refresh goes back to page 1, and PageUp on page 1 stays there.
        TouchTimer::advance(10000);
        QCOMPARE(m_form->mCurPage, 1);
        QTest::keyClick(m_form.get(), Qt::Key_PageUp);
        QCOMPARE(m_form->mCurPage, 1);
    }

    // Two terminals open the same free table at one moment: one bill.
    void sameTableOpenedTwice_data() { TestDb::addEngineRows(); }
    void sameTableOpenedTwice()
    {
        QFETCH(QString, engine);
        setUp(engine, "floor_twice");
        QSqlDatabase other = TestDb::reopen(m_db, "a");
        // Two business objects on separate connections open the same free table at one moment;
        // exactly one may succeed and only one temp bill may exist.
        CBusiness a, b;
        QVERIFY(a.Init(other));
        QVERIFY(b.Init(m_db));
        QString ida, idb;
        bool oka = false, okb = false;
        a.TableOps().OpenTable("107", 0, 2, ida, QString(), oka);
        b.TableOps().OpenTable("107", 0, 2, idb, QString(), okb);
        QVERIFY(oka != okb);
        QSqlQuery q(m_db);
        QVERIFY(q.exec("SELECT COUNT(*) FROM bi_TempBill WHERE TableID = '107'") && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        // As in refreshShowsOtherTerminal, gBusiness is initialised again on this terminal's
        // connection after the others.
        QVERIFY(gBusiness->Init(m_db));
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("visible");
        // Esc hides the floor; Return brings up the enter dialog with nothing filled; keypad +
        // brings up the open-table dialog; keypad 1 and 3 set the state filter; the 1 of the main
        // keyboard does nothing.
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << "" << 0 << false;
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << "enter:" << 0 << true;
        QTest::newRow("pad +") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << "open:" << 0 << true;
        QTest::newRow("pad 1") << int(Qt::Key_1) << int(Qt::KeypadModifier) << "" << 1 << true;
        QTest::newRow("pad 3") << int(Qt::Key_3) << int(Qt::KeypadModifier) << "" << 3 << true;
        QTest::newRow("digit 1") << int(Qt::Key_1) << 0 << "" << 0 << true;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, call);
        QFETCH(int, filter);
        QFETCH(bool, visible);
        setUp("sqlite", "floor_keys");
        m_form->ShowMe();
        QTest::keyClick(m_form.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Screens are closed here as no tap did it.
        closeScreens();
        QCOMPARE(m_calls, call.isEmpty() ? QStringList() : QStringList{call});
        QCOMPARE(m_form->mCurTableState, filter);
        QCOMPARE(m_form->isVisible(), visible);
    }

    // The sold-out command asks right 23.
    void soldOutRight_data()
    {
        // The manager may open the sold-out screen; the waiter gets an alert instead, which the
        // queued answer reads from lblMessage and closes with OK.
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("manager") << "1001" << true;
        QTest::newRow("waiter") << "2001" << false;
    }
    void soldOutRight()
    {
        QFETCH(QString, user);
        QFETCH(bool, allowed);
        setUp("sqlite", "floor_soldout");
        gUserID = user;
        m_form->ShowMe();
        QString alert;
        if (!allowed)
            ModalAnswerer::enqueue(
                [&](QWidget* w) {
                    alert = w->findChild<QLabel*>("lblMessage")->text();
                    w->findChild<QPushButton*>("cmdOK")->click();
                },
                "frmAlert");
        // Button 9 is the sold-out command.
        tap(m_form->ctlButtons, 9);
        QCOMPARE(m_calls, allowed ? QStringList{"soldout"} : QStringList());
        if (allowed) QVERIFY(frmMenus::Instance()->ctlDepts->cell(1).Visible); // the dishes' departments
        QCOMPARE(alert, allowed ? QString() : QString("不允许进行沽清管理：您的权限不足！"));
    }

    // The user line: a code longer than four characters is left out.
    void userLine()
    {
        setUp("sqlite", "floor_user");
        // A five-character code is left out of the user line, so only the name shows.
        gUserID = "10015";
        m_form->ShowMe();
        QCOMPARE(m_form->txtUser->text(), QString("经理"));
        // One tick after 14:29:59 the period is still 午市; at 14:30:00 it turns to 下午茶, and the
        // time line shows the full-width colons.
        m_clock.set(QDateTime(QDate(2024, 5, 6), QTime(14, 29, 59)));
        TouchTimer::advance(1000);
        QCOMPARE(m_form->txtPeriod->text(), QString("午市"));
        m_clock.set(QDateTime(QDate(2024, 5, 6), QTime(14, 30, 0)));
        TouchTimer::advance(1000);
        QCOMPARE(m_form->txtTime->text(), QString("14：30：00"));
        QCOMPARE(m_form->txtPeriod->text(), QString("下午茶"));
        // The clock goes back to the time other tests expect.
        m_clock.set(QDateTime(QDate(2024, 5, 6), QTime(12, 0, 0)));
    }

    // No business objects and no database (a failed start, a lost server):
    // the floor shows itself empty and every command and the refresh leave
    // it so.
    void withoutDatabase()
    {
        // The floor goes first, then each global object is deleted and nulled instead of replaced,
        // and both connections are emptied.
        m_form.reset();
        delete gBusiness;
        gBusiness = nullptr;
        delete gUserRights;
        gUserRights = nullptr;
        gConnection = QSqlDatabase();
        BusinessData::setConnection(QSqlDatabase());
        m_calls.clear();
        SetTouchScreenSize(QSize(1024, 768));
        m_form = std::make_unique<frmTableStates>();
        m_form->ShowMe();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        const QString empty = "【所有】没有台资料 ";
        QCOMPARE(m_form->lblInfo->text(), empty);
        QVERIFY(shown().isEmpty());
        QCOMPARE(m_form->txtPeriod->text(), QString());
        // Each command and then "all" once more; none may bring up a table or a screen.
        for (int command : {1, 2, 4, 5, 6, 3, 1}) { // "all" last
            tap(m_form->ctlButtons, command);
            QVERIFY(shown().isEmpty());
        }
        QCOMPARE(m_form->lblInfo->text(), empty);
        tap(m_form->ctlAreas, 1);
        // A full refresh interval passes, and the floor stays empty with the same info line.
        TouchTimer::advance(10000);
        QVERIFY(shown().isEmpty());
        QCOMPARE(m_form->lblInfo->text(), empty);
        QVERIFY(m_calls.isEmpty());
    }

    void screenshot_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("800x600") << QSize(800, 600);
    }
    void screenshot()
    {
        QFETCH(QSize, screen);
        const QString dir = qEnvironmentVariable("QOV_SCREENSHOT_DIR");
        // Without the folder the test is skipped, so plain runs write no files.
        if (dir.isEmpty()) QSKIP("set QOV_SCREENSHOT_DIR to keep a picture of the floor");
        setUp("sqlite", "floor_shot", screen);
        // Two bills on 101 and a pre-checked-out bill on 202 give the pictures every colour.
        openBill("101");
        openBill("101", 1);
        const QString b = openBill("202");
        bool ok = false;
        gBusiness->BillOps().PreCheckOut(b, CBillOps::PreCheck::Check, ok);
        m_form->ShowMe();
        m_form->grab().save(
            QString("%1/frmTableStates_%2x%3.png").arg(dir).arg(screen.width()).arg(screen.height()));
        // The second picture is under the bill filter.
        tap(m_form->ctlButtons, 5);
        m_form->grab().save(
            QString("%1/frmTableStates_inuse_%2x%3.png").arg(dir).arg(screen.width()).arg(screen.height()));
    }
};

// QTEST_MAIN makes the application and runs each private slot in order, each with the rows of its
// _data function.
QTEST_MAIN(tst_TableStates)
#include "tst_TableStates.moc"
