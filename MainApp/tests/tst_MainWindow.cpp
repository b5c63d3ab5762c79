// The main window: menus switched by the user's rights, the plug-in menu
// arrays, the marker file, the status bar, the shortcut buttons, closing
// and the background.
#include "MainTestKit.h"

#include "AppPath.h"
#include "CSetting.h"
#include "IniFile.h"
#include "Twips.h"
#include "TestDb.h"
#include "frmMain.h"
#include "modConfig.h"
#include "modPublic.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

// Each test logs in through MainTestKit and inspects the resulting frmMain: items and arrays by
// name, status panels, MDI children and background.
class tst_MainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menusFollowRights_data();
    void menusFollowRights();
    void menuArraysAreRebuiltNotDoubled();
    void captionsOfOneCommandDiffer();
    void markerFileAndLedgerAdjustment_data();
    void markerFileAndLedgerAdjustment();
    void statusPanels();
    void shortcutButtons();
    void unloadClosesChildrenOnly();
    void smallestWindow();
    void background();
};

// The visible fixed items switched by a right (start and end of day are
// hidden, and a hidden action never reports itself enabled).
static const QStringList kRightItems = {
    "mnu_Operate_Floor",     "mnu_Operate_Operater",   "mnu_Operate_Book",      "mnu_Operate_Order",
    "mnu_Operate_Payment",   "mnu_Operate_Shift",
    "mnu_Operate_ReCheckOut", "mnu_Operate_RePrintBill", "mnu_Member_InfoManage", "mnu_Admin_PowerEdit",
    "mnu_Admin_DiscountPV",  "mnu_Admin_SentMenuPV",   "mnu_Admin_Vindicate",   "mnu_Admin_MenuImage",
    "mnu_Admin_Setting",     "mnu_Admin_Option"};

// Keeps the given order, so the result can be joined and compared with a list written in
// kRightItems order.
static QStringList enabledOf(frmMain* main, const QStringList& items)
{
    QStringList out;
    for (const QString& i : items)
        if (main->menuItem(i)->isEnabled()) out << i;
    return out;
}

// Each engine gets four users. The manager and administrator get every right item and the array
// commands, while the waiter and cashier get only the listed items.
void tst_MainWindow::menusFollowRights_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("enabled");   // of kRightItems
    QTest::addColumn<bool>("arrays");           // every array command enabled (else none)
    QTest::addColumn<bool>("administrator");
    for (const QString& e : TestDb::engines()) {
        QTest::newRow(qPrintable(e + ": manager 1001")) << e << "1001" << "1111" << kRightItems << true << false;
        QTest::newRow(qPrintable(e + ": waiter 2001"))
            << e << "2001" << "2222" << QStringList{"mnu_Operate_Floor"} << false << false;
        QTest::newRow(qPrintable(e + ": cashier 3001"))
            << e << "3001" << "3333" << QStringList{"mnu_Operate_Floor", "mnu_Operate_Operater"} << false << false;
        QTest::newRow(qPrintable(e + ": administrator"))
            << e << "SUPERUSERCODE" << "9999" << kRightItems << true << true;
    }
}

void tst_MainWindow::menusFollowRights()
{
    QFETCH(QString, engine);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QStringList, enabled);
    QFETCH(bool, arrays);
    QFETCH(bool, administrator);
    MainTestKit kit;
    kit.useDemoDatabase(engine, "rights");
    // Every row gets the administrator account, so the other users' menus are checked with it
    // present.
    kit.addAdministrator();
    frmMain* main = kit.logIn(user, password);
    QVERIFY(main);
    QCOMPARE(enabledOf(main, kRightItems).join(' '), enabled.join(' '));
    // In each array, item 0 is a hidden placeholder; items from 1 onwards are commands and
    // separators.
    for (const char* name : {"mni_Inventory_Bill", "mni_Inventory_Query", "mni_Inventory_Init", "mni_Query", "mni_ExData",
                             "mni_Member", "mni_MemberQuery"}) {
        const frmMain::MenuArray* arr = main->menuArray(name);
        QVERIFY(!arr->items.first()->isVisible());
        for (int i = 1; i < arr->items.size(); ++i) {
            QAction* a = arr->items[i];
            // Separators are always enabled.
            QCOMPARE(a->isEnabled(), a->isSeparator() || arrays);
        }
    }
    // Only the administrator sees these three maintenance items, and only the administrator cannot
    // use the password item.
    QCOMPARE(main->menuItem("mnu_Admin_ClearBusinessData")->isVisible(), administrator);
    QCOMPARE(main->menuItem("mni_ExDataEXE")->isVisible(), administrator);
    QCOMPARE(main->menuItem("mnu_Admin_CompactJetDatabase")->isVisible(), administrator);
    QCOMPARE(main->menuItem("mnu_Admin_Password")->isEnabled(), !administrator);
    // The connection monitor only where there are sessions to list.
    QCOMPARE(main->menuItem("mnu_Admin_SqlMonitor")->isVisible(), engine == "postgres");
    // These two stay hidden whoever logs in.
    QVERIFY(!main->menuItem("mnu_Operate_State")->isVisible());
    QVERIFY(!main->menuItem("mnu_Help_Navigator")->isVisible());
}

// Calling CreateMenus twice after login must leave the menu's action count as it was. Each rebuild
// replaces the array rather than adding to it.
void tst_MainWindow::menuArraysAreRebuiltNotDoubled()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "arrays");
    frmMain* main = kit.logIn("1001", "1111");
    const int actions = main->menuArray("mni_Inventory_Bill")->menu->actions().size();
    main->CreateMenus();
    main->CreateMenus();
    const frmMain::MenuArray* bill = main->menuArray("mni_Inventory_Bill");
    // The array holds the placeholder plus 27 entries; entry 1 runs DoPurchaseIn and entry 5 is a
    // separator.
    QCOMPARE(bill->items.size(), 1 + 27);
    QCOMPARE(bill->menu->actions().size(), actions);
    QCOMPARE(bill->items[1]->data().toString(), QStringLiteral("DoPurchaseIn"));
    QVERIFY(bill->items[5]->isSeparator());
    // The arrays keep their places between the fixed items.
    const QList<QAction*> inventory = bill->menu->actions();
    // The placeholder and 27 entries take indexes 0 to 27 of the menu, so the fixed bar item sits
    // at 28 and the next array's placeholder at 29.
    QCOMPARE(inventory.indexOf(main->menuItem("mnu_Inventory_Bar1")), 28);
    QCOMPARE(inventory.indexOf(main->menuArray("mni_Inventory_Query")->items.first()), 29);
    // The member arrays start with a separator.
    QVERIFY(main->menuArray("mni_Member")->items[1]->isSeparator());
    QVERIFY(main->menuArray("mni_MemberQuery")->items[1]->isSeparator());
}

// Both arrays hold DoBillItemQuery at index 3 yet show different captions, so a caption cannot
// come from the command alone.
void tst_MainWindow::captionsOfOneCommandDiffer()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "captions");
    // Without language files every caption is its built-in default.
    QDir(kit.file("Languages")).removeRecursively();
    frmMain* main = kit.logIn("1001", "1111");
    QAction* query = main->menuArray("mni_Query")->items[3];
    QAction* inventory = main->menuArray("mni_Inventory_Query")->items[3];
    QCOMPARE(query->data().toString(), QStringLiteral("DoBillItemQuery"));
    QCOMPARE(inventory->data().toString(), QStringLiteral("DoBillItemQuery"));
    QCOMPARE(query->text(), QStringLiteral("&3. 历史消费明细查询"));
    QCOMPARE(inventory->text(), QStringLiteral("&Q. 商品明细帐"));
}

// The ledger items show only when PlugIn/Active in the marker file matches ignoring case, as oRsKa
// does. No file, or another value, leaves them hidden.
void tst_MainWindow::markerFileAndLedgerAdjustment_data()
{
    QTest::addColumn<QString>("marker"); // "" no file
    QTest::addColumn<bool>("billAccount");
    QTest::newRow("no marker file") << "" << false;
    QTest::newRow("orska in any case") << "oRsKa" << true;
    QTest::newRow("another value") << "other" << false;
}

void tst_MainWindow::markerFileAndLedgerAdjustment()
{
    QFETCH(QString, marker);
    QFETCH(bool, billAccount);
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "marker");
    // An empty marker means the file is not written at all.
    if (!marker.isEmpty()) IniFile(kit.file("ORSKA.INI")).write("PlugIn", "Active", marker);
    // 1001 holds right 67, but there is no second view of the books.
    frmMain* main = kit.logIn("1001", "1111");
    QVERIFY(!main->menuItem("mni_Query_ExBills")->isVisible());
    QCOMPARE(main->menuItem("mni_Query_BillAccount")->isVisible(), billAccount);
    QCOMPARE(main->menuItem("mnu_Query_Bar1")->isVisible(), billAccount);
    // gUseTrueData stays off whatever the marker holds.
    QVERIFY(!gUseTrueData);
}

// Panel 3 holds code/name, panel 2 holds station number / station name, and panel 1 begins with
// the company name and web site.
void tst_MainWindow::statusPanels()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "status");
    kit.addAdministrator();
    frmMain* main = kit.logIn("1001", "1111");
    QCOMPARE(main->statusPanel(3), QStringLiteral("1001/王经理"));
    QCOMPARE(main->statusPanel(2), QStringLiteral("100 / 默认站点"));
    QVERIFY(main->statusPanel(1).startsWith(gCompanyName + "(" + gWebSite + ","));
    QCOMPARE(main->windowTitle(), gProductTitle);
    // The first session is ended so that the second login builds a new window.
    MainTestKit::tearDownProgram();
    main = kit.logIn("SUPERUSERCODE", "9999");
    // A code of five characters or more is not shown.
    QCOMPARE(main->statusPanel(3), QStringLiteral("系统管理员"));
}

// Waiter 2001 lacks the shift item, so pressing the fourth shortcut changes colour but runs
// nothing. Manager 1001 then clicks each of its four parts.
void tst_MainWindow::shortcutButtons()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "shortcut");
    kit.installModules();
    frmMain* main = kit.logIn("2001", "2222");
    // The journal is cleared after login so it records only what the button does.
    kit.clearJournal();
    QVERIFY(!main->menuItem("mnu_Operate_Shift")->isEnabled());
    auto* pic = main->findChild<QFrame*>("picButton_4");
    auto* key = main->findChild<QLabel*>("lblShortCut_4");
    // Pressed colours while the button is down, even when its item is off.
    QTest::mousePress(key, Qt::LeftButton);
    // The panel takes the pressed colour even though only its key label was pressed.
    QCOMPARE(pic->palette().color(QPalette::Window), QColor(0xff, 0xe0, 0xc0));
    QTest::mouseRelease(key, Qt::LeftButton);
    QCOMPARE(pic->palette().color(QPalette::Window), QColor(Qt::white));
    // No module was called, because the disabled item blocks the command.
    QVERIFY(kit.journal().isEmpty());

    MainTestKit::tearDownProgram();
    main = kit.logIn("1001", "1111");
    kit.clearJournal();
    // Caption, icon, key text or panel: the same command.
    for (const char* part : {"lblButton_4", "imgButton_4", "lblShortCut_4", "picButton_4"}) {
        QWidget* w = main->findChild<QWidget*>(part);
        QTest::mouseClick(w, Qt::LeftButton);
    }
    // Four clicks give four identical Execute lines.
    QCOMPARE(kit.journal(), QStringList(4, "Execute|qovBusinessApp.CSubSystem|DoShift"));
}

// With closing refused, Unload returns false and closes only the MDI children. With closing
// allowed, it returns true and the window is destroyed.
void tst_MainWindow::unloadClosesChildrenOnly()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "unload");
    frmMain* main = kit.logIn("1001", "1111");
    main->mdiArea()->addSubWindow(new QLabel("report"))->show();
    main->mdiArea()->addSubWindow(new QLabel("stock"))->show();
    QCOMPARE(main->mdiArea()->subWindowList().size(), 2);
    main->setAllowClose(false);
    QVERIFY(!main->Unload());
    // QTRY waits on the event loop, so the children may close after Unload has returned.
    QTRY_COMPARE(main->mdiArea()->subWindowList().size(), 0);
    QVERIFY(main->isVisible());
    main->setAllowClose(true);
    // The QPointer becomes null once the window is destroyed, which is how its deletion is seen.
    QPointer<frmMain> watch(main);
    QVERIFY(main->Unload());
    QTRY_VERIFY(!watch);
}

void tst_MainWindow::smallestWindow()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "resize");
    frmMain* main = kit.logIn("1001", "1111");
    // The window is put back to normal state before the resize is asked for.
    main->showNormal();
    main->resize(Twips::ToPixels(9000), Twips::ToPixels(7000));
    // The toolbar may ask for more width than the smallest window has.
    QTRY_COMPARE(main->height(), Twips::ToPixels(8610));
    QVERIFY(main->width() >= Twips::ToPixels(11220));
    QVERIFY(main->width() < Twips::ToPixels(9000) + 200);
}

void tst_MainWindow::background()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "background");
    const QString picture = kit.file("mdi.png");
    // A 40 by 30 picture is used so its loaded size can be checked later.
    QPixmap p(40, 30);
    p.fill(Qt::red);
    QVERIFY(p.save(picture));
    frmMain* main = kit.logIn("1001", "1111");
    // The default file is missing: the plain colour.
    QVERIFY(main->backgroundPicture().isNull());
    // Settings 910 (picture file) and 911 (position) go to the database through CSetting and are
    // read back by SetBackground.
    CSetting setting(gConnection, kit.dir(), gProductTitle);
    QVERIFY(setting.SetSetting(910, picture));
    QVERIFY(setting.SetSetting(911, "mdiTiled"));
    main->SetBackground(false);
    QCOMPARE(main->backgroundPicture().size(), QSize(40, 30));
    // The text mdiTiled is read back as position 2.
    QCOMPARE(main->backgroundPosition(), 2);
    // The file goes: without a redraw the picture stays, with one it goes.
    QFile::remove(picture);
    main->SetBackground(false);
    QVERIFY(!main->backgroundPicture().isNull());
    main->SetBackground(true);
    QVERIFY(main->backgroundPicture().isNull());
}

QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
