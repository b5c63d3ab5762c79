// The plug-in host: modules made in order and initialised once per
// IniObjects with the host's values, every menu command reaching its
// module, a missing module skipped, a failing one not taking the window down.
#include "MainTestKit.h"

#include "CMainSystem.h"
#include "ModalAnswerer.h"
#include "IniFile.h"
#include "TestDb.h"
#include "frm_Help_About.h"
#include "frmMain.h"
#include "modPublic.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTest>

// Each test installs the test modules through MainTestKit. Their Create, Init, Execute and Release
// lines in the journal show what the host called.
class tst_PluginHost : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void modulesAreMadeInOrderAndInitialisedOnce_data() { TestDb::addEngineRows(); }
    void modulesAreMadeInOrderAndInitialisedOnce();
    void menuCommandReachesItsModule_data();
    void menuCommandReachesItsModule();
    void missingModuleIsSkipped();
    void failingModuleDoesNotTakeTheWindowDown();
    void hostMembers();
    void aboutListsInstalledModules();
};

// Modules are expected to be created in progIDs order and each initialised once with the host's
// values.
void tst_PluginHost::modulesAreMadeInOrderAndInitialisedOnce()
{
    QFETCH(QString, engine);
    MainTestKit kit;
    kit.useDemoDatabase(engine, "host");
    kit.installModules();
    frmMain* main = kit.logIn("1001", "1111");
    QVERIFY(main);
    QVERIFY(main->isVisible());

    QStringList creates, inits;
    for (const QString& line : kit.journal()) {
        // Journal lines are fields split by '|', and field 1 of a Create line is the ProgID.
        if (line.startsWith("Create|")) creates << line.section('|', 1, 1);
        if (line.startsWith("Init|")) inits << line;
    }
    QCOMPARE(creates, MainTestKit::progIDs());
    // Six modules were installed, so there are six Init lines, in creation order.
    QCOMPARE(inits.size(), 6);
    for (int i = 0; i < 6; ++i) {
        QVERIFY2(inits[i].startsWith("Init|" + MainTestKit::progIDs()[i]), qPrintable(inits[i]));
        // What the host hands over: the user, never the password.
        QVERIFY2(inits[i].contains("|user=1001|name=王经理|password=|station=100|truedata=0|open=1|form=frmMain|ini=MAIN.INI"),
                 qPrintable(inits[i]));
    }

    // Each IniObjects makes a new set: the old modules go, the new ones are
    // initialised once each.
    kit.clearJournal();
    main->IniObjects();
    const QStringList again = kit.journal();
    QCOMPARE(again.filter("Release|").size(), 6);
    QCOMPARE(again.filter("Create|").size(), 6);
    QCOMPARE(again.filter("Init|").size(), 6);
}

// Each row names a fixed item or an array entry (name_index), plus the module and command its
// trigger must reach.
void tst_PluginHost::menuCommandReachesItsModule_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("command");
    const struct
    {
        const char* item;
        const char* module;
        const char* command;
    } rows[] = {
        {"mnu_Operate_Operater", "qovBusinessApp", "DoOperate"},
        {"mnu_Operate_Book", "qovBusinessApp", "DoBook"},
        {"mnu_Operate_Order", "qovBusinessApp", "DoOrder"},
        {"mnu_Operate_Payment", "qovBusinessApp", "DoPayment"},
        {"mnu_Operate_Shift", "qovBusinessApp", "DoShift"},
        {"mnu_Operate_RePrintBill", "qovBusinessApp", "DoRePrintBill"},
        {"mnu_Operate_ReCheckOut", "qovBusinessApp", "DoReCheckOut"},
        {"mnu_Member_InfoManage", "qovMemberApp", "DoMemberCard"},
        {"mnu_Admin_Vindicate", "qovDataDictApp", "DoShowForm"},
        {"mnu_Admin_MenuImage", "qovDataDictApp", "DoMenuImage"},
        {"mni_Query_BillAccount", "qovQueryApp", "DoBillAccountQuery"},
        {"mni_Inventory_Bill_1", "qovInventoryApp", "DoPurchaseIn"},
        {"mni_Inventory_Bill_27", "qovInventoryApp", "DoJxcReport"},
        {"mni_Inventory_Query_3", "qovInventoryApp", "DoBillItemQuery"},
        {"mni_Inventory_Init_2", "qovInventoryApp", "DoMonthCheck"},
        {"mni_Query_3", "qovQueryApp", "DoBillItemQuery"},
        {"mni_Query_25", "qovQueryApp", "DoInventoryReport"},
        {"mni_Member_2", "qovMemberApp", "DoSendGift"},
        {"mni_MemberQuery_2", "qovQueryApp", "DoMemberQuery"},
        {"mni_ExData_12", "qovExDataApp", "DoFTP"},
    };
    // The item name is also used as the row name.
    for (const auto& r : rows)
        QTest::newRow(r.item) << r.item << r.module << r.command;
}

// When menuItem returns null, as for array entries like mni_Query_3, the search falls back to a
// child QAction with that object name.
static QAction* findAction(frmMain* main, const QString& name)
{
    if (QAction* a = main->menuItem(name)) return a;
    return main->findChild<QAction*>(name);
}

void tst_PluginHost::menuCommandReachesItsModule()
{
    QFETCH(QString, item);
    QFETCH(QString, module);
    QFETCH(QString, command);
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "route");
    kit.installModules();
    // The marker file shows the transfer summary.
    IniFile(kit.file("ORSKA.INI")).write("PlugIn", "Active", "orska");
    frmMain* main = kit.logIn("1001", "1111");
    QVERIFY(main);
    kit.clearJournal();
    QAction* a = findAction(main, item);
    QVERIFY2(a, qPrintable(item));
    // 1001 holds the rights that enable every row's item, so a disabled action fails before any
    // trigger.
    QVERIFY(a->isEnabled());
    a->trigger();
    // There must be exactly one Execute line: the command reached its own module, and only once.
    QCOMPARE(kit.journal(), QStringList{"Execute|" + module + ".CSubSystem|" + command});
}

void tst_PluginHost::missingModuleIsSkipped()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "missing");
    // Only five of the six ProgIDs are installed, leaving out the inventory module.
    QStringList five = MainTestKit::progIDs();
    five.removeAll("qovInventoryApp.CSubSystem");
    kit.installModules(five);
    frmMain* main = kit.logIn("1001", "1111");
    QVERIFY(main);
    // The host's inventory member stays empty.
    QVERIFY(!main->gInventoryApp);
    QCOMPARE(kit.journal().filter("Init|").size(), 5);

    // The others still take their commands; the missing one is reported.
    kit.clearJournal();
    main->menuItem("mnu_Operate_Shift")->trigger();
    QCOMPARE(kit.journal(), QStringList{"Execute|qovBusinessApp.CSubSystem|DoShift"});
    QString message;
    // The report about the missing module is answered with OK, and its text is kept.
    ModalAnswerer::enqueue([&](QWidget* w) {
        message = w->findChild<QLabel*>("qt_msgbox_label")->text();
        ModalAnswerer::click("cmdOK")(w);
    });
    findAction(main, "mni_Inventory_Bill_1")->trigger();
    QCOMPARE(ModalAnswerer::pending(), 0);
    QVERIFY(!message.isEmpty());
    // The one line left is the earlier shift command, so the inventory command reached no module.
    QCOMPARE(kit.journal().size(), 1);
}

void tst_PluginHost::failingModuleDoesNotTakeTheWindowDown()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "throws");
    kit.installModules();
    frmMain* main = kit.logIn("1001", "1111");
    QVERIFY(main);
    // The test module reads this variable and throws on the command it names.
    qputenv("QOV_TEST_PLUGIN_THROW", "DoBook");
    QString message;
    ModalAnswerer::enqueue([&](QWidget* w) {
        message = w->findChild<QLabel*>("qt_msgbox_label")->text();
        ModalAnswerer::click("cmdOK")(w);
    });
    main->menuItem("mnu_Operate_Book")->trigger();
    QCOMPARE(ModalAnswerer::pending(), 0);
    QVERIFY2(message.contains("test module refused DoBook"), qPrintable(message));
    QVERIFY(main->isVisible());
    // The module is still there and takes the next command.
    kit.clearJournal();
    main->menuItem("mnu_Operate_Order")->trigger();
    QCOMPARE(kit.journal(), QStringList{"Execute|qovBusinessApp.CSubSystem|DoOrder"});
}

// CMainSystem is checked on its own, with no window or kit.
void tst_PluginHost::hostMembers()
{
    CMainSystem host;
    // Settings: a new object each time; Version: one object.
    auto s1 = host.Settings(), s2 = host.Settings(), s3 = host.Settings();
    QVERIFY(s1 != s2 && s2 != s3 && s1 != s3);
    auto v1 = host.Version();
    QCOMPARE(host.Version(), v1);
    QCOMPARE(host.Version(), v1);
    // The version text is major.minor.patch, taken from the build's version macros.
    QCOMPARE(v1->VersionText(), QStringLiteral("%1.%2.%3").arg(QOV_VERSION_MAJOR).arg(QOV_VERSION_MINOR).arg(QOV_VERSION_PATCH));
    // Connection never set: a closed one, the same on the next call.
    const QSqlDatabase c1 = host.Connection();
    QVERIFY(!c1.isOpen());
    QCOMPARE(host.Connection().connectionName(), c1.connectionName());
    // AddMenu returns true here even though no main window was built in this test.
    QVERIFY(host.AddMenu("mnuX", "X", "mnu_Admin"));
    // The password is not passed on.
    host.setPassword("secret");
    QCOMPARE(host.Password(), QString());
    host.setUserID("1001");
    QCOMPARE(host.UserID(), QStringLiteral("1001"));
}

// The About form lists one line per installed module, so five modules give five lines; the first
// and last are checked by text.
void tst_PluginHost::aboutListsInstalledModules()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "about");
    QStringList five = MainTestKit::progIDs();
    five.removeAll("qovExDataApp.CSubSystem");
    kit.installModules(five);
    frmMain* main = kit.logIn("1001", "1111");
    QVERIFY(main);
    {
        frm_Help_About about(main);
        QCOMPARE(about.modules()->count(), 5);
        QCOMPARE(about.modules()->item(0)->text(), QStringLiteral("前台收银模块 V2.5.9"));
        QCOMPARE(about.modules()->item(4)->text(), QStringLiteral("后台管理模块 V2.5.9"));
        QVERIFY(!about.findChild<QLabel*>("lblWebsite_2")->isVisibleTo(&about));
    }
    // No business module: the list stays empty.
    main->gBusinessApp.reset();
    // The form is made after the reset, so it reads the host's current modules.
    frm_Help_About about(main);
    QCOMPARE(about.modules()->count(), 0);
}

QTEST_MAIN(tst_PluginHost)
#include "tst_PluginHost.moc"
