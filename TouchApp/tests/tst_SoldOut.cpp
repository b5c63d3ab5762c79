/*
 * Drives the sold-out dish screen (frmMenus) against a temporary database on each engine. It
 * checks the screen's grids and labels, and the "IsNull" flag in mn_Menu, after presses on its
 * touch grids and command buttons. Each data-driven test calls open() first: it resets the demo's
 * flags, rebuilds departments 04 and 05 with their test dishes, deletes any earlier form and shows
 * a new instance, so no test depends on another's writes. Helpers read flags and counts straight
 * from the database and reduce a grid to the tags of its visible cells for comparison. Alerts and
 * the text keypad are answered through queued answerers.
 */
#include "AppPath.h"
#include "cTouchGrid.h"
#include "frmKeyboard.h"
#include "frmMenus.h"
#include "KeypadScript.h"
#include "modControls.h"
#include "SqlDialect.h"
#include "TestDb.h"
#include "TouchTest.h"
#include "TouchTimer.h"

#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>

using namespace KeypadScript;

// The sold-out dish screen on the demo restaurant, both engines: browsing,
// a dish moved between the lists, both bulk commands in one unit, paging,
// the search on the text keypad, and failures that must change nothing.
class tst_SoldOut : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The test database, switched per engine by open(). The helpers query it directly, so
    // assertions see what the form wrote rather than what it displays.
    TouchDb m_db;
    // A QPointer, so it reads null once the form deletes itself after Esc (escUnloads). Deleting a
    // null QPointer does nothing, so open(), smallScreen and cleanupTestCase can delete it
    // unconditionally.
    QPointer<frmMenus> m_form;

    // Test dishes: department 04 with type 401 (ten dishes 4001-4010, letter
    // codes CS01-CS10) and type 402 (43 dishes 4101-4143); department 05
    // has no type.
    static void addDishes(TouchDb& d)
    {
        // Department 05 gets no type row; browsing relies on that for the empty-department case.
        QVERIFY(d.exec("INSERT INTO mn_Department (DepartID, DepartName, EnglishName, ListIndex, Remark) VALUES "
                       "('04', '测试部', 'Test', 4, ''), ('05', '空部门', 'Empty', 5, '')"));
        QVERIFY(d.exec("INSERT INTO mn_MenuType (MenuTypeID, MenuTypeName, DepartID, EnglishName, ListIndex, Remark) "
                       "VALUES ('401', '十道菜', '04', 'Ten', 7, ''), ('402', '多页菜', '04', 'Pages', 8, '')"));
        // A failing QVERIFY inside the lambda only returns from the lambda; the loops go on adding
        // the remaining dishes.
        auto add = [&](const QString& id, const QString& spell, const QString& type) {
            QVERIFY(AddDish(d, id, QStringLiteral("测试") + id, spell, type));
        };
        // IDs and letter codes are zero-padded to two digits: i = 3 gives dish 4003 with letter
        // code CS03.
        for (int i = 1; i <= 10; ++i)
            add(QStringLiteral("40%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("CS%1").arg(i, 2, 10, QLatin1Char('0')),
                "401");
        // IDs are padded (4101-4143) but letter codes are not (YM1-YM43). With 42 dishes to a page
        // of the available list, 43 dishes give paging a second page holding only 4143.
        for (int i = 1; i <= 43; ++i)
            add(QStringLiteral("41%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("YM%1").arg(i), "402");
    }

    // One dish's flag as an integer: 1 after it is marked sold out, 0 after it is made available
    // again, as toggle checks.
    int soldOut(const QString& menuID)
    {
        return m_db.scalar("SELECT \"IsNull\" FROM mn_Menu WHERE MenuID = ?", {menuID}).toInt();
    }
    // Counts flagged dishes whose code starts with prefix. bulk passes "40" so that only the ten
    // dishes of type 401 are counted, since type 402's codes start with 41.
    int soldOutCount(const QString& prefix)
    {
        return m_db.scalar("SELECT COUNT(*) FROM mn_Menu WHERE \"IsNull\" <> 0 AND MenuID LIKE ?", {prefix + "%"})
            .toInt();
    }
    // The tags of the visible cells of a grid.
    static QStringList tags(const cTouchGrid* g)
    {
        // Cells are numbered from 1 to Count() inclusive. Hidden cells, such as the unused rest of
        // a page, are skipped, so the list is in display order.
        QStringList out;
        for (int i = 1; i <= g->Count(); ++i)
            if (g->cell(i).Visible) out << g->cell(i).Tag;
        return out;
    }
    static int cellOf(const cTouchGrid* g, const QString& tag)
    {
        // Returns the 1-based index of the first visible cell with the tag, or 0 when no visible
        // cell has it.
        for (int i = 1; i <= g->Count(); ++i)
            if (g->cell(i).Visible && g->cell(i).Tag == tag) return i;
        return 0;
    }
    // Department, then type, by their codes.
    void browse(const QString& depart, const QString& type)
    {
        // Pressing the department refills the type grid, so the type's cell is looked up only
        // after this press.
        m_form->ctlDepts->press(cellOf(m_form->ctlDepts, depart));
        // An empty type skips the second press; department 05 has no type to press.
        if (!type.isEmpty()) m_form->ctlTypes->press(cellOf(m_form->ctlTypes, type));
    }
    void open(const QString& engine)
    {
        m_db.use(engine);
        // The demo's sold-out marks again, and the test dishes back.
        QVERIFY(m_db.exec("UPDATE mn_Menu SET \"IsNull\" = ? WHERE MenuID <> '1202'", {0}));
        // Dishes are removed before their types and departments, and all three go so that
        // addDishes can insert the same keys again without duplicates.
        QVERIFY(m_db.exec("DELETE FROM mn_Menu WHERE MenuID LIKE '4%'"));
        QVERIFY(m_db.exec("DELETE FROM mn_MenuType WHERE MenuTypeID LIKE '4%'"));
        QVERIFY(m_db.exec("DELETE FROM mn_Department WHERE DepartID IN ('04', '05')"));
        addDishes(m_db);
        // A fresh instance keeps the page and selection of an earlier test from carrying over.
        delete m_form;
        m_form = frmMenus::Instance();
        m_form->ShowMe();
    }

private Q_SLOTS:
    // The temporary directory lives as long as the test object, so the application's files last
    // through every test.
    void initTestCase()
    {
        TouchTest::Start(m_dir.path());
    }
    void cleanup()
    {
        TouchTest::NoAnswerLeft();
    }
    // m_form may already be null here if the form was unloaded or deleted earlier.
    void cleanupTestCase() { delete m_form; }

    void browsing_data() { TestDb::addEngineRows(); }
    void browsing()
    {
        QFETCH(QString, engine);
        open(engine);
        QVERIFY(m_form->isVisible());
        // The demo's departments 01-03, followed by the two test departments in list order.
        QCOMPARE(tags(m_form->ctlDepts), (QStringList{"01", "02", "03", "04", "05"}));
        QCOMPARE(m_form->ctlDepts->cell(1).Caption, QString("01 - 中厨"));
        QCOMPARE(tags(m_form->ctlTypes), (QStringList{"101", "102", "103", "104"}));
        QCOMPARE(tags(m_form->ctlMenus), (QStringList{"1001", "1002", "1003", "1004", "1005", "1006"}));
        QCOMPARE(m_form->ctlMenus->cell(1).Caption, QString("1001\r宫保鸡丁"));
        QVERIFY(tags(m_form->ctlItems).isEmpty());
        // The label gives the count and page: six dishes fit on a single page.
        QCOMPARE(m_form->lblMenu->text(), QString("【未沽清】共6项，第1/1页"));
        QCOMPARE(m_form->lblItem->text(), QString("【已沽清】(无)"));
        // The totals cover the selected type: 6 dishes, 6 available, 0 sold out.
        QCOMPARE(m_form->lblInfo->text(), QString("【菜品】共6项 【未沽清】共6项 【已沽清】共0项"));
        // A type with one dish of each kind.
        browse("01", "103");
        // Type 103 holds 1201, available, and 1202, the one flag kept by open().
        QCOMPARE(tags(m_form->ctlMenus), QStringList{"1201"});
        QCOMPARE(tags(m_form->ctlItems), QStringList{"1202"});
        QCOMPARE(m_form->lblItem->text(), QString("【已沽清】共1项，第1/1页"));
        // A department without types: no type button, both lists empty.
        browse("05", "");
        // Department 05 has no type, so no type cell shows and nothing fills either dish list.
        QVERIFY(tags(m_form->ctlTypes).isEmpty());
        QVERIFY(tags(m_form->ctlMenus).isEmpty() && tags(m_form->ctlItems).isEmpty());
        QCOMPARE(m_form->lblMenu->text(), QString("【未沽清】(无)"));
        QCOMPARE(m_form->lblInfo->text(), QString("【菜品】(无)"));
        // Buttons 4 and 8 are gaps.
        for (int i = 1; i <= 10; ++i)
            QCOMPARE(m_form->ctlButtons->cell(i).Visible, i != 4 && i != 8);
        // Return hides; ShowMe starts from the first department again.
        m_form->ctlButtons->press(10);
        // Judging by the tests, the buttons are 1/2 for sold-out page up/down, 3 for all
        // available, 5 for all sold out, 6/7 for available page up/down, 9 for search and 10 for
        // return. Return only hides the form; it is not deleted.
        QVERIFY(!m_form->isVisible());
        m_form->ShowMe();
        QVERIFY(m_form->isVisible());
        // Department 01's types show again, although department 05 was the last one selected
        // before hiding.
        QCOMPARE(tags(m_form->ctlTypes), (QStringList{"101", "102", "103", "104"}));
    }

    // A touch moves a dish to the other list and writes its flag.
    void toggle_data() { TestDb::addEngineRows(); }
    void toggle()
    {
        QFETCH(QString, engine);
        open(engine);
        // Touching an available dish writes 1; touching it again in the sold-out list writes 0.
        m_form->ctlMenus->press(cellOf(m_form->ctlMenus, "1002"));
        QCOMPARE(soldOut("1002"), 1);
        QCOMPARE(tags(m_form->ctlItems), QStringList{"1002"});
        QVERIFY(!tags(m_form->ctlMenus).contains("1002"));
        // The counts shift by one: 6 dishes, 5 available, 1 sold out.
        QCOMPARE(m_form->lblInfo->text(), QString("【菜品】共6项 【未沽清】共5项 【已沽清】共1项"));
        m_form->ctlItems->press(cellOf(m_form->ctlItems, "1002"));
        QCOMPARE(soldOut("1002"), 0);
        QVERIFY(tags(m_form->ctlItems).isEmpty());
        // Sold out meanwhile on another terminal: the tap still marks it,
        // and the lists show the database's state.
        QSqlDatabase other = TestDb::reopen(m_db.db, "other");
        // A separate connection writes behind the form's back. The form still lists 1003 and 1004
        // as available.
        QSqlQuery q(other);
        q.prepare("UPDATE mn_Menu SET \"IsNull\" = ? WHERE MenuID = ?");
        q.addBindValue(1);
        q.addBindValue("1003");
        QVERIFY(q.exec());
        q.addBindValue(1);
        q.addBindValue("1004");
        QVERIFY(q.exec());
        // The press on 1003, which is already flagged, still succeeds. The refill after it reads
        // both 1003 and 1004 from the database.
        m_form->ctlMenus->press(cellOf(m_form->ctlMenus, "1003"));
        QCOMPARE(soldOut("1003"), 1);
        QCOMPARE(tags(m_form->ctlItems), (QStringList{"1003", "1004"}));
    }

    // A dish gone meanwhile: the failure is said, and nothing moves.
    void toggleFailure_data() { TestDb::addEngineRows(); }
    void toggleFailure()
    {
        QFETCH(QString, engine);
        open(engine);
        browse("04", "401");
        // The row is deleted under the form, which still shows 4003 as a cell.
        QVERIFY(m_db.exec("DELETE FROM mn_Menu WHERE MenuID = '4003'"));
        QStringList alerts;
        answerBox("frmAlert", "cmdOK", &alerts);
        // Marking a dish whose row is gone returns false and raises the alert answered below.
        QVERIFY(!m_form->SetMenuNull("4003", true));
        QCOMPARE(alerts, QStringList{"操作失败：请检查网络连接是否正确！"});
        // The available list is not changed by the failure: all ten cells still show, 4003
        // included.
        QCOMPARE(tags(m_form->ctlMenus).size(), 10);
        // A blank code is no dish: nothing said.
        QVERIFY(!m_form->SetMenuNull("  ", true));
    }

    // Command 5 marks every dish of the type sold out and 3 makes every one available. "fail"
    // deletes dish 4003 first, so the single unit of work stops at the third dish.
    void bulk_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("fail");
        for (const QString& e : TestDb::engines()) {
            QTest::newRow(qPrintable(e + " all sold out")) << e << 5 << false;
            QTest::newRow(qPrintable(e + " all available")) << e << 3 << false;
            QTest::newRow(qPrintable(e + " all sold out, dish 3 fails")) << e << 5 << true;
            QTest::newRow(qPrintable(e + " all available, dish 3 fails")) << e << 3 << true;
        }
    }
    void bulk()
    {
        QFETCH(QString, engine);
        QFETCH(int, command);
        QFETCH(bool, fail);
        open(engine);
        const bool toSoldOut = command == 5;
        // For command 3 all ten dishes start out flagged, so that the command has ten to clear.
        if (!toSoldOut) QVERIFY(m_db.exec("UPDATE mn_Menu SET \"IsNull\" = ? WHERE MenuID LIKE '40%'", {1}));
        browse("04", "401");
        // Snapshot of the list that the command is meant to empty, used to check where its dishes
        // end up.
        const QStringList before = tags(toSoldOut ? m_form->ctlMenus : m_form->ctlItems);
        QCOMPARE(before.size(), 10);
        QStringList alerts;
        if (fail) {
            // The deleted dish still has a cell, so the command reaches it and fails.
            QVERIFY(m_db.exec("DELETE FROM mn_Menu WHERE MenuID = '4003'"));
            answerBox("frmAlert", "cmdOK", &alerts);
        }
        m_form->ctlButtons->press(command);
        // Whether it succeeds or fails, the command ends with the form enabled again and the
        // progress box hidden.
        QVERIFY(m_form->isEnabled());
        QVERIFY(!m_form->picProgress->isVisible());
        if (fail) {
            QCOMPARE(alerts, QStringList{"操作失败：请检查网络连接是否正确！"});
            // Rolled back: the two dishes saved before the failure too.
            QCOMPARE(soldOutCount("40"), toSoldOut ? 0 : 9);
            // The list is left as it was, still showing all ten cells including the deleted dish.
            QCOMPARE(tags(toSoldOut ? m_form->ctlMenus : m_form->ctlItems), before);
        } else {
            QCOMPARE(soldOutCount("40"), toSoldOut ? 10 : 0);
            QCOMPARE(tags(toSoldOut ? m_form->ctlItems : m_form->ctlMenus), before);
            QVERIFY(tags(toSoldOut ? m_form->ctlMenus : m_form->ctlItems).isEmpty());
            // A run that succeeds leaves the progress bar at 100.
            QCOMPARE(m_form->ProgressBar1->value(), 100);
        }
        // The connection is out of the unit either way.
        QVERIFY(!SqlDialect::inTransaction(m_db.db));
        // An empty list: nothing happens, nothing is said.
        browse("05", "");
        // No alert is queued here, so any box raised by the command on an empty list would be left
        // unanswered.
        m_form->ctlButtons->press(command);
    }

    void paging_data() { TestDb::addEngineRows(); }
    void paging()
    {
        QFETCH(QString, engine);
        open(engine);
        browse("04", "402");
        QCOMPARE(m_form->lblMenu->text(), QString("【未沽清】共43项，第1/2页"));
        // The available list shows 42 cells per page, so page 1 of 43 dishes is full.
        QCOMPARE(tags(m_form->ctlMenus).size(), 42);
        m_form->ctlButtons->press(6); // up on page 1 stays
        QCOMPARE(m_form->mCurMenuPage, 1);
        m_form->ctlButtons->press(7);
        m_form->ctlButtons->press(7); // down on the last page stays
        QCOMPARE(m_form->mCurMenuPage, 2);
        QCOMPARE(tags(m_form->ctlMenus), QStringList{"4143"});
        // The only dish of the last page sold out: back to the new last page.
        m_form->ctlMenus->press(1);
        QCOMPARE(m_form->mCurMenuPage, 1);
        QCOMPARE(m_form->lblMenu->text(), QString("【未沽清】共42项，第1/1页"));
        QCOMPARE(tags(m_form->ctlItems), QStringList{"4143"});
        // 22 sold out: the sold-out list pages by 21.
        for (int i = 0; i < 21; ++i)
            m_form->ctlMenus->press(1);
        // After the loop, 4101-4121 and 4143 are sold out, 22 in all. At 21 per page that makes
        // two pages, and 4143 sorts last, alone on page 2.
        QCOMPARE(m_form->lblItem->text(), QString("【已沽清】共22项，第1/2页"));
        // Button 2 moves the sold-out list to its next page and button 1 back to the previous one.
        m_form->ctlButtons->press(2);
        QCOMPARE(m_form->mCurItemPage, 2);
        QCOMPARE(tags(m_form->ctlItems), QStringList{"4143"});
        m_form->ctlButtons->press(1);
        QCOMPARE(m_form->mCurItemPage, 1);
    }

    // The expected results show how matching works. A code matches only from its start ("202" does
    // not find 1202). Letters match anywhere in the letter code. Results come from every
    // department, ordered by letter code, not by dish code.
    void search_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("menus");
        QTest::addColumn<QStringList>("items");
        for (const QString& e : TestDb::engines()) {
            auto row = [&](const char* name, const QString& typed, const QStringList& menus, const QStringList& items) {
                QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name))) << e << typed << menus << items;
            };
            row("code prefix", "120", {"1201"}, {"1202"});
            row("code prefix is not contains", "202", {}, {});
            row("letters anywhere in the letter code", "GB", {"1001"}, {});
            row("letters in letter-code order", "J", {"1005", "1001", "3003", "3001", "2001"}, {});
            row("nothing found", "ZZZ", {}, {});
        }
    }
    void search()
    {
        QFETCH(QString, engine);
        QFETCH(QString, typed);
        QFETCH(QStringList, menus);
        QFETCH(QStringList, items);
        open(engine);
        // For each typed character, the answerer clicks every keypad button whose text is that
        // character, then OK. A character with no button is silently skipped.
        ModalAnswerer::enqueue(
            [typed](QWidget* w) {
                auto* k = static_cast<frmKeyboard*>(w);
                for (const QChar c : typed)
                    for (QPushButton* b : std::as_const(k->btnNum))
                        if (b->text() == QString(c)) b->click();
                k->cmdOK->click();
            },
            "frmKeyboard");
        // Button 9 opens the text keypad; the queued answerer runs once it shows.
        m_form->ctlButtons->press(9);
        QCOMPARE(tags(m_form->ctlMenus), menus);
        QCOMPARE(tags(m_form->ctlItems), items);
        // The department and type keep their selection.
        QVERIFY(m_form->ctlDepts->cell(1).Marked);
        // A cancelled search changes nothing.
        ModalAnswerer::enqueue([](QWidget* w) { static_cast<frmKeyboard*>(w)->cmdCancel->click(); }, "frmKeyboard");
        m_form->ctlButtons->press(9);
        QCOMPARE(tags(m_form->ctlMenus), menus);
    }

    // Esc unloads the screen; the next opening builds it anew.
    void escUnloads()
    {
        open(TestDb::engines().first());
        browse("01", "103");
        // Esc hides the form at once; the deletion comes later, so QTRY waits for the QPointer to
        // turn null.
        QTest::keyClick(m_form, Qt::Key_Escape);
        QVERIFY(!m_form->isVisible());
        QTRY_VERIFY(m_form.isNull());
        QVERIFY(!frmMenus::Loaded());
        m_form = frmMenus::Instance();
        m_form->ShowMe();
        QVERIFY(m_form->isVisible());
        // A new instance starts from department 01 and type 101 again, not from the type 103
        // selected before Esc.
        QCOMPARE(tags(m_form->ctlMenus), (QStringList{"1001", "1002", "1003", "1004", "1005", "1006"}));
        KEYPAD_SCREENSHOTS(m_form);
    }

    // A small screen: plain "宋体" buttons, 10 points (commands 12).
    void smallScreen()
    {
        // No open() here: the database keeps whatever state the earlier tests left.
        m_db.use(TestDb::engines().first());
        // The form is deleted so that Instance() builds a new one at the smaller size set below.
        delete m_form;
        UseScreenshotLanguage();
        // The size has to be set before construction, since fonts and width are checked right
        // after Instance().
        SetTouchScreenSize(QSize(800, 600));
        m_form = frmMenus::Instance();
        for (cTouchGrid* g : {m_form->ctlDepts, m_form->ctlTypes, m_form->ctlItems, m_form->ctlMenus}) {
            QCOMPARE(g->font().families().value(0), QStringLiteral("宋体"));
            QCOMPARE(g->font().pointSize(), 10);
            QVERIFY(!g->font().bold());
        }
        QCOMPARE(m_form->ctlButtons->font().families().value(0), QStringLiteral("宋体"));
        QCOMPARE(m_form->ctlButtons->font().pointSize(), 12);
        QVERIFY(!m_form->ctlButtons->font().bold());
        QCOMPARE(m_form->width(), 800);
        // The default size is restored once the new form's layout has been checked.
        SetTouchScreenSize(QSize(1024, 768));
        // A screenshot is saved only when the variable names a directory.
        if (const QString dir = qEnvironmentVariable("QOV_SCREENSHOT_DIR"); !dir.isEmpty()) {
            m_form->ShowMe();
            QVERIFY(m_form->grab().save(dir + QStringLiteral("/frmMenus_800x600") +
                                        qEnvironmentVariable("QOV_SCREENSHOT_LANGUAGE") + QStringLiteral(".png")));
        }
        // The QPointer turns null, so cleanupTestCase's delete then does nothing.
        delete m_form;
    }
};

QTEST_MAIN(tst_SoldOut)
#include "tst_SoldOut.moc"
