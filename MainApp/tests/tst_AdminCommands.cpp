// The main window's administration commands on real databases: clearing
// the business data (all or nothing, administrator only), compaction
// (every row kept, a failure before the replace harmless), the connection
// change, the programs it starts and the help file.
#include "MainTestKit.h"

#include "AppPath.h"
#include "ModalAnswerer.h"
#include "TestDb.h"
#include "frmMain.h"
#include "modDAO.h"
#include "modMain.h"
#include "modPrograms.h"
#include "modPublic.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>

class tst_AdminCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { ModalAnswerer::clear(); }
    void clearBusinessData_data();
    void clearBusinessData();
    void clearBusinessDataNeedsTheAdministrator();
    void compaction_data();
    void compaction();
    void compactionOfMissingFile();
    void serverCompactionRunsVacuum();
    void cancelledConnectionChange();
    void startsPrograms();
    void missingHelpFile();
    void shippedHelpOpens();
};

// Catches the addresses the program hands to the desktop's viewer.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

static int count(const QString& table)
{
    QSqlQuery q(gConnection);
    if (!q.exec("SELECT COUNT(*) FROM " + table) || !q.next()) return -1;
    return q.value(0).toInt();
}

static int busyTables()
{
    QSqlQuery q(gConnection);
    q.exec("SELECT COUNT(*) FROM tb_Table WHERE TableState <> 0 OR BookState <> 0");
    q.next();
    return q.value(0).toInt();
}

static ModalAnswerer::Action capture(QString* text)
{
    return [text](QWidget* w) {
        *text = w->findChild<QLabel*>("qt_msgbox_label")->text();
        ModalAnswerer::click("cmdOK")(w);
    };
}

void tst_AdminCommands::clearBusinessData_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("yesAnswers");   // before the first No (3: all Yes)
    QTest::addColumn<bool>("breakMidway"); // a table near the end is missing
    for (const QString& e : TestDb::engines()) {
        QTest::newRow(qPrintable(e + ": cleared")) << e << 3 << false;
        QTest::newRow(qPrintable(e + ": No at the third question")) << e << 2 << false;
        QTest::newRow(qPrintable(e + ": fails half-way")) << e << 3 << true;
    }
}

void tst_AdminCommands::clearBusinessData()
{
    QFETCH(QString, engine);
    QFETCH(int, yesAnswers);
    QFETCH(bool, breakMidway);
    MainTestKit kit;
    kit.useDemoDatabase(engine, "clear");
    kit.addAdministrator();
    frmMain* main = kit.logIn("SUPERUSERCODE", "9999");
    QVERIFY(main);
    QSqlQuery q(gConnection);
    QVERIFY(q.exec("UPDATE tb_Table SET TableState = 1, BookState = 1"));
    if (breakMidway) QVERIFY(q.exec("DROP TABLE mb_GiftSend"));
    const int tables = count("tb_Table"), members = count("mb_Member"), cards = count("mb_MemberCard"),
              users = count("sys_User"), rights = count("sys_Right");
    QVERIFY(tables > 0 && members > 0 && cards > 0);

    QStringList titles;
    for (int i = 0; i < 3; ++i)
        ModalAnswerer::enqueue(
            [&titles, i, yesAnswers](QWidget* w) {
                titles << w->windowTitle();
                ModalAnswerer::click(i < yesAnswers ? "cmdYes" : "cmdNo")(w);
            },
            "MsgBox");
    QString result;
    if (yesAnswers == 3) ModalAnswerer::enqueue(capture(&result), "MsgBox");
    else ModalAnswerer::enqueue([](QWidget*) {}); // nothing may follow a No
    main->menuItem("mnu_Admin_ClearBusinessData")->trigger();
    QCOMPARE(ModalAnswerer::pending(), yesAnswers == 3 ? 0 : 1);
    QCOMPARE(titles, QStringList({"第一次提示", "第二次提示", "第三次提示"}));

    const bool cleared = yesAnswers == 3 && !breakMidway;
    QCOMPARE(count("tb_Table"), tables);
    QCOMPARE(busyTables(), cleared ? 0 : tables);
    QCOMPARE(count("mb_Member"), cleared ? 0 : members);
    QCOMPARE(count("mb_MemberCard"), cleared ? 0 : cards);
    QCOMPARE(count("sys_User"), users);
    QCOMPARE(count("sys_Right"), rights);
    if (yesAnswers == 3)
        QVERIFY2(result.startsWith(cleared ? "业务数据已经清除！" : "清除业务数据发生错误："), qPrintable(result));
}

void tst_AdminCommands::clearBusinessDataNeedsTheAdministrator()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "clearright");
    frmMain* main = kit.logIn("1001", "1111");
    QVERIFY(!main->menuItem("mnu_Admin_ClearBusinessData")->isVisible());
    const int members = count("mb_Member");
    QString shown;
    ModalAnswerer::enqueue(capture(&shown), "MsgBox");
    // Reached another way than by the hidden item: still refused.
    main->mnu_Admin_ClearBusinessData_Click();
    QCOMPARE(ModalAnswerer::pending(), 0);
    QCOMPARE(shown, QStringLiteral("只有系统管理员才能清除业务数据。"));
    QCOMPARE(count("mb_Member"), members);
}

static QMap<QString, int> rowCounts()
{
    QMap<QString, int> out;
    for (const char* t : {"sys_User", "sys_Right", "sys_UserRight", "tb_Table", "mb_Member", "mb_MemberCard", "sys_Setting"})
        out[t] = count(t);
    return out;
}

void tst_AdminCommands::compaction_data()
{
    QTest::addColumn<bool>("failBeforeReplace");
    QTest::newRow("compacted") << false;
    QTest::newRow("failure before the replace") << true;
}

void tst_AdminCommands::compaction()
{
    QFETCH(bool, failBeforeReplace);
    MainTestKit kit;
    QSqlDatabase db = kit.useDemoDatabase("sqlite", "compact");
    const QString file = db.databaseName();
    kit.addAdministrator();
    kit.closeOwnConnection();
    kit.installModules();
    frmMain* main = kit.logIn("SUPERUSERCODE", "9999");
    QVERIFY(main);
    // Something to compact away.
    QSqlQuery q(gConnection);
    QVERIFY(q.exec("CREATE TABLE scratch (x TEXT)"));
    for (int i = 0; i < 200; ++i) QVERIFY(q.exec("INSERT INTO scratch VALUES ('" + QString(500, 'x') + "')"));
    QVERIFY(q.exec("DROP TABLE scratch"));
    q.finish();
    const QMap<QString, int> before = rowCounts();
    main->mdiArea()->addSubWindow(new QLabel("report"))->show();
    kit.clearJournal();

    QString replaced;
    CompactBeforeReplaceHook() = [&](const QString& temp) {
        replaced = temp;
        return !failBeforeReplace;
    };
    QString shown;
    ModalAnswerer::enqueue(ModalAnswerer::click("cmdYes"), "MsgBox");
    ModalAnswerer::enqueue(capture(&shown), "MsgBox");
    main->menuItem("mnu_Admin_CompactJetDatabase")->trigger();
    CompactBeforeReplaceHook() = nullptr;
    QCOMPARE(ModalAnswerer::pending(), 0);

    QCOMPARE(shown, failBeforeReplace ? QStringLiteral("the compaction was stopped before the file was replaced")
                                      : QStringLiteral("数据库压缩完成。"));
    // The compacted copy lay beside the database under a name of its own
    // and is gone either way.
    QCOMPARE(QFileInfo(replaced).absolutePath(), QFileInfo(file).absolutePath());
    QVERIFY(replaced != file);
    QVERIFY(!QFile::exists(replaced));
    QCOMPARE(QFile::exists(BackupFileOf(file)), !failBeforeReplace);
    // Reopened, every row kept, the host and modules made again.
    QVERIFY(gConnection.isOpen());
    QCOMPARE(rowCounts(), before);
    QCOMPARE(main->mdiArea()->subWindowList().size(), 0);
    QCOMPARE(kit.journal().filter("Init|").size(), 6);
    QVERIFY(main->allowClose());
    QVERIFY(gUserRights);
}

void tst_AdminCommands::compactionOfMissingFile()
{
    QTemporaryDir dir;
    QCOMPARE(CompactDatabaseFile(dir.filePath("none.db"), true), QStringLiteral("数据库文件不存在。"));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void tst_AdminCommands::serverCompactionRunsVacuum()
{
    if (!TestDb::engines().contains("postgres")) QSKIP("no PostgreSQL server");
    MainTestKit kit;
    kit.useDemoDatabase("postgres", "vacuum");
    kit.addAdministrator();
    frmMain* main = kit.logIn("SUPERUSERCODE", "9999");
    const int users = count("sys_User");
    QString shown;
    ModalAnswerer::enqueue(ModalAnswerer::click("cmdYes"), "MsgBox");
    ModalAnswerer::enqueue(capture(&shown), "MsgBox");
    main->menuItem("mnu_Admin_CompactJetDatabase")->trigger();
    QCOMPARE(ModalAnswerer::pending(), 0);
    QCOMPARE(shown, QStringLiteral("数据库压缩完成。"));
    QCOMPARE(count("sys_User"), users);
}

void tst_AdminCommands::cancelledConnectionChange()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "option");
    kit.installModules();
    frmMain* main = kit.logIn("1001", "1111");
    const QByteArray ini = [&] {
        QFile f(kit.file("MAIN.INI"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    main->mdiArea()->addSubWindow(new QLabel("report"))->show();
    kit.clearJournal();
    ModalAnswerer::enqueue(ModalAnswerer::click("cmdCancel"), "frm_sm_Config");
    main->menuItem("mnu_Admin_Option")->trigger();
    QCOMPARE(ModalAnswerer::pending(), 0);
    QCOMPARE(main->mdiArea()->subWindowList().size(), 0);
    QVERIFY(main->isVisible());
    QVERIFY(main->allowClose());
    QVERIFY(gConnection.isOpen());
    QVERIFY(kit.journal().isEmpty());
    QFile f(kit.file("MAIN.INI"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), ini);
}

void tst_AdminCommands::startsPrograms()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "programs");
    kit.addAdministrator();
    frmMain* main = kit.logIn("SUPERUSERCODE", "9999");
    QStringList started;
    const auto saved = StartProgramHook();
    StartProgramHook() = [&](const QString& path) {
        started << path;
        return true;
    };
    main->menuItem("mnu_Operate_Floor")->trigger();
    main->menuItem("mni_ExDataEXE")->trigger();
    StartProgramHook() = saved;
    QCOMPARE(started, QStringList({AppFile("qovTouchApp"), AppFile("qovExDataEXE")}));
    // The real starter fails silently on a program that is not there.
    QVERIFY(!StartProgram("qovExDataEXE"));
}

void tst_AdminCommands::missingHelpFile()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "help");
    frmMain* main = kit.logIn("1001", "1111");
    QString shown;
    ModalAnswerer::enqueue(capture(&shown), "MsgBox");
    main->menuItem("mnu_Help_Topic")->trigger();
    QCOMPARE(ModalAnswerer::pending(), 0);
    QVERIFY2(shown.contains(AppFile("help/index.html") + " 不存在！"), qPrintable(shown));
}

void tst_AdminCommands::shippedHelpOpens()
{
    // The build lays the help page out in the program folder.
    const QString shipped = QDir(qEnvironmentVariable("QOV_PROGRAM_DIR")).filePath("help/index.html");
    QVERIFY2(QFile::exists(shipped), qPrintable(shipped));
    MainTestKit kit;
    QVERIFY(QDir().mkpath(kit.file("help")));
    QVERIFY(QFile::copy(shipped, kit.file("help/index.html")));
    kit.useDemoDatabase("sqlite", "helpshown");
    frmMain* main = kit.logIn("1001", "1111");
    QVERIFY(main);
    UrlCatcher viewer;
    QDesktopServices::setUrlHandler("file", &viewer, "open");
    QString shown;
    ModalAnswerer::enqueue(capture(&shown), "MsgBox");
    main->menuItem("mnu_Help_Topic")->trigger();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(viewer.urls, QList<QUrl>{QUrl::fromLocalFile(kit.file("help/index.html"))});
    QCOMPARE(shown, QString()); // no "不存在" box
    ModalAnswerer::clear();
}

QTEST_MAIN(tst_AdminCommands)
#include "tst_AdminCommands.moc"
