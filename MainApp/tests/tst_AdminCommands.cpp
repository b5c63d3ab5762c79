// The main window's administration commands on real databases: clearing
// the business data (all or nothing, administrator only), compaction
// (administrator only, in place, every row kept, also of a program that
// has the database open), the connection change, the programs it starts
// and the help file.
#include "MainTestKit.h"

#include "AppPath.h"
#include "ModalAnswerer.h"
#include "TestDb.h"
#include "WriterRace.h"
#include "frmMain.h"
#include "modDAO.h"
#include "modMain.h"
#include "modPrograms.h"
#include "modPublic.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include <cstdio>

// Each test builds its own MainTestKit, so its folder, windows and connection go with it; cleanup
// clears any answers a test left queued.
class tst_AdminCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { ModalAnswerer::clear(); }
    void clearBusinessData_data();
    void clearBusinessData();
    void clearBusinessDataNeedsTheAdministrator();
    void clearBusinessDataWaitsForAnotherWriter();
    void compaction_data();
    void compaction();
    void compactionWhileAnotherProgramHasTheDatabaseOpen();
    void compactionNeedsTheAdministrator_data();
    void compactionNeedsTheAdministrator();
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
    // Filled by open, which QDesktopServices calls once the catcher is registered with
    // setUrlHandler for a scheme.
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

// Returns -1 when the table is missing or the query fails, so a dropped table never equals a real
// count.
static int count(const QString& table)
{
    QSqlQuery q(gConnection);
    if (!q.exec("SELECT COUNT(*) FROM " + table) || !q.next()) return -1;
    return q.value(0).toInt();
}

// Counts the tables whose table or booking state is not 0; the clearing must bring this to 0 while
// keeping the tb_Table rows.
static int busyTables()
{
    QSqlQuery q(gConnection);
    q.exec("SELECT COUNT(*) FROM tb_Table WHERE TableState <> 0 OR BookState <> 0");
    q.next();
    return q.value(0).toInt();
}

// Reads the message box text from Qt's label qt_msgbox_label, then clicks cmdOK so the box
// returns.
static ModalAnswerer::Action capture(QString* text)
{
    return [text](QWidget* w) {
        *text = w->findChild<QLabel*>("qt_msgbox_label")->text();
        ModalAnswerer::click("cmdOK")(w);
    };
}

// Each engine gets three rows: all three questions answered Yes, a No at the third question, and
// all Yes with mb_GiftSend dropped so the clearing fails part of the way through.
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
    // Marks every table busy, so busyTables shows whether the clearing reset them.
    QVERIFY(q.exec("UPDATE tb_Table SET TableState = 1, BookState = 1"));
    if (breakMidway) QVERIFY(q.exec("DROP TABLE mb_GiftSend"));
    // The counts are taken after the drop, so they are exactly what a refused or failed clearing
    // must leave.
    const int tables = count("tb_Table"), members = count("mb_Member"), cards = count("mb_MemberCard"),
              users = count("sys_User"), rights = count("sys_Right");
    QVERIFY(tables > 0 && members > 0 && cards > 0);

    QStringList titles;
    // One answerer per question; with yesAnswers 2, i=0 and i=1 click cmdYes and i=2 clicks cmdNo.
    for (int i = 0; i < 3; ++i)
        ModalAnswerer::enqueue(
            [&titles, i, yesAnswers](QWidget* w) {
                titles << w->windowTitle();
                ModalAnswerer::click(i < yesAnswers ? "cmdYes" : "cmdNo")(w);
            },
            "MsgBox");
    QString result;
    // After three Yes answers the result box is captured. After a No, a do-nothing answer is
    // queued instead, and a pending count of 1 afterwards shows that no further box appeared.
    if (yesAnswers == 3) ModalAnswerer::enqueue(capture(&result), "MsgBox");
    else ModalAnswerer::enqueue([](QWidget*) {}); // nothing may follow a No
    main->menuItem("mnu_Admin_ClearBusinessData")->trigger();
    QCOMPARE(ModalAnswerer::pending(), yesAnswers == 3 ? 0 : 1);
    // All three questions are asked in order, each with its own title, even when the run ends in a
    // No.
    QCOMPARE(titles, QStringList({"第一次提示", "第二次提示", "第三次提示"}));

    // Only three Yes answers on an intact database clear the data; a No or a failure part of the
    // way through must leave every count as it was.
    const bool cleared = yesAnswers == 3 && !breakMidway;
    // The tb_Table rows, users and rights are kept in every case; only the states and the member
    // data change.
    QCOMPARE(count("tb_Table"), tables);
    QCOMPARE(busyTables(), cleared ? 0 : tables);
    QCOMPARE(count("mb_Member"), cleared ? 0 : members);
    QCOMPARE(count("mb_MemberCard"), cleared ? 0 : cards);
    QCOMPARE(count("sys_User"), users);
    QCOMPARE(count("sys_Right"), rights);
    // The result box starts with the success text or with the error prefix, depending on whether
    // the clearing went through.
    if (yesAnswers == 3)
        QVERIFY2(result.startsWith(cleared ? "业务数据已经清除！" : "清除业务数据发生错误："), qPrintable(result));
}

void tst_AdminCommands::clearBusinessDataNeedsTheAdministrator()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "clearright");
    // A user who is not the administrator: the menu item is hidden from them.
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

// A till writes at the same moment: the clearing waits its turn on the
// SQLite file and then clears everything.
void tst_AdminCommands::clearBusinessDataWaitsForAnotherWriter()
{
    MainTestKit kit;
    QSqlDatabase db = kit.useDemoDatabase("sqlite", "clearwait");
    QVERIFY(TestDb::scalar(db, "SELECT COUNT(*) FROM mb_Member").toInt() > 0);
    const WriterRace::Result result =
        WriterRace::run(db, [](QSqlDatabase& own, QString* error) { return ClearBusinessData(own, error); });
    WriterRace::verifyWaitedAndWrote(result);
    // Both the members and bi_TempBill are empty, showing that the whole clearing ran after the
    // wait.
    QCOMPARE(TestDb::scalar(db, "SELECT COUNT(*) FROM mb_Member").toInt(), 0);
    QCOMPARE(TestDb::scalar(db, "SELECT COUNT(*) FROM bi_TempBill").toInt(), 0);
}

// Row counts of the tables a compaction must keep, compared as one map before and after.
static QMap<QString, int> rowCounts()
{
    QMap<QString, int> out;
    for (const char* t : {"sys_User", "sys_Right", "sys_UserRight", "tb_Table", "mb_Member", "mb_MemberCard", "sys_Setting"})
        out[t] = count(t);
    return out;
}

// In the second row the after-backup hook returns false, so the backup exists but the file is not
// compacted.
void tst_AdminCommands::compaction_data()
{
    QTest::addColumn<bool>("failAfterBackup");
    QTest::newRow("compacted") << false;
    QTest::newRow("failure after the backup") << true;
}

// The files named after the database beside it, but its own log files.
static QStringList filesBeside(const QString& file)
{
    // For shop.db, the pattern shop.db* matches the file itself, its -wal and -shm logs, which are
    // removed, and any backup named after it.
    QStringList out =
        QFileInfo(file).absoluteDir().entryList({QFileInfo(file).fileName() + QLatin1Char('*')}, QDir::Files, QDir::Name);
    for (const char* log : {"-wal", "-shm"})
        out.removeAll(QFileInfo(file).fileName() + QLatin1String(log));
    return out;
}

// An unchanged inode shows that the file was compacted in place and not replaced by a renamed
// copy; the result is 0 when stat fails.
static ino_t inodeOf(const QString& file)
{
    struct stat st{};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : 0;
}

void tst_AdminCommands::compaction()
{
    QFETCH(bool, failAfterBackup);
    MainTestKit kit;
    QSqlDatabase db = kit.useDemoDatabase("sqlite", "compact");
    const QString file = db.databaseName();
    kit.addAdministrator();
    // The kit's own connection is closed before the login, so only the program has the file open
    // while it compacts.
    kit.closeOwnConnection();
    // The modules are installed so the journal can show all six being made again after the reopen.
    kit.installModules();
    frmMain* main = kit.logIn("SUPERUSERCODE", "9999");
    QVERIFY(main);
    // Something to compact away.
    QSqlQuery q(gConnection);
    QVERIFY(q.exec("CREATE TABLE scratch (x TEXT)"));
    // 200 rows of 500 characters each, about 100000 bytes, are inserted and then dropped, leaving
    // free pages for the compaction to remove.
    for (int i = 0; i < 200; ++i) QVERIFY(q.exec("INSERT INTO scratch VALUES ('" + QString(500, 'x') + "')"));
    QVERIFY(q.exec("DROP TABLE scratch"));
    // The checkpoint moves the log into the database file first, so sizeBefore includes those free
    // pages.
    QVERIFY(q.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    q.finish();
    const QMap<QString, int> before = rowCounts();
    const qint64 sizeBefore = QFileInfo(file).size();
    const ino_t inode = inodeOf(file);
    const QStringList beside = filesBeside(file);
    // An open report window, which must be gone after the compaction.
    main->mdiArea()->addSubWindow(new QLabel("report"))->show();
    // Cleared so that only lines written during the compaction are counted.
    kit.clearJournal();

    // The hook runs once the backup is made, and false stops the compaction there; it is reset
    // afterwards so that later tests run the full path.
    CompactAfterBackupHook() = [&](const QString&) { return !failAfterBackup; };
    QString shown;
    // The first box is the question, answered Yes; the second is the result, which is captured.
    ModalAnswerer::enqueue(ModalAnswerer::click("cmdYes"), "MsgBox");
    ModalAnswerer::enqueue(capture(&shown), "MsgBox");
    main->menuItem("mnu_Admin_CompactJetDatabase")->trigger();
    CompactAfterBackupHook() = nullptr;
    QCOMPARE(ModalAnswerer::pending(), 0);

    QCOMPARE(shown, failAfterBackup ? QStringLiteral("the compaction was stopped before it began")
                                    : QStringLiteral("数据库压缩完成。"));
    // The file itself was compacted, never replaced by another one; the
    // backup beside it is the only file added.
    QCOMPARE(inodeOf(file), inode);
    // Only a compaction that ran makes the file smaller; the refused run leaves its size alone.
    if (!failAfterBackup) QVERIFY(QFileInfo(file).size() < sizeBefore);
    QStringList expected = beside + QStringList{QFileInfo(BackupFileOf(file)).fileName()};
    expected.sort();
    QCOMPARE(filesBeside(file), expected);
    QVERIFY(QFile::exists(BackupFileOf(file)));
    // The backup can be read neither by the group nor by others.
    QCOMPARE(QFile::permissions(BackupFileOf(file)) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
    // The backup is a working database holding the same users.
    QCOMPARE(TestDb::scalarInFile(BackupFileOf(file), "SELECT COUNT(*) FROM sys_User").toInt(), before.value("sys_User"));
    // Reopened, every row kept, the host and modules made again.
    QVERIFY(gConnection.isOpen());
    QCOMPARE(rowCounts(), before);
    QCOMPARE(main->mdiArea()->subWindowList().size(), 0);
    // Six Init lines mean each of the six modules was made and initialised again after the reopen.
    QCOMPARE(kit.journal().filter("Init|").size(), 6);
    QVERIFY(main->allowClose());
    QVERIFY(gUserRights);
}

// The other program of the two-process test: it opens the database as the
// programs do, reads, says "read", waits for a line on its input and then
// writes three rows.
static int holdThenWrite(const QString& file)
{
    int rc = 1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "till");
        db.setDatabaseName(file);
        // A busy timeout of 5000 ms lets this connection wait on locks held by the compaction
        // instead of failing at once.
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
        QSqlQuery q(db);
        // The row count is printed only after WAL mode is set and the read succeeds; any failure
        // leaves rc at 1 and prints nothing.
        if (db.open() && q.exec("PRAGMA journal_mode=WAL") && q.exec("SELECT COUNT(*) FROM till_rows") && q.next()) {
            const int rows = q.value(0).toInt();
            // The statement is finished before waiting, so no read stays open while the parent
            // compacts.
            q.finish();
            std::printf("read %d\n", rows);
            std::fflush(stdout);
            char line[16];
            // fgets returns null at end of input, so if the parent closes the channel without
            // sending a line, rc stays 1 and nothing is written.
            if (std::fgets(line, sizeof line, stdin)) {
                rc = 0;
                for (int i = 0; i < 3 && rc == 0; ++i)
                    if (!q.exec(QStringLiteral("INSERT INTO till_rows VALUES (%1)").arg(5000 + i))) rc = 1;
                std::printf(rc == 0 ? "wrote\n" : "failed: %s\n", qPrintable(q.lastError().text()));
            }
        }
        q.finish();
        db.close();
    }
    // removeDatabase is called outside the block, after db and q are destroyed, so the connection
    // is no longer in use.
    QSqlDatabase::removeDatabase("till");
    return rc;
}

void tst_AdminCommands::compactionWhileAnotherProgramHasTheDatabaseOpen()
{
    MainTestKit kit;
    QSqlDatabase db = kit.useDemoDatabase("sqlite", "compactshared");
    const QString file = db.databaseName();
    kit.addAdministrator();
    kit.closeOwnConnection();
    frmMain* main = kit.logIn("SUPERUSERCODE", "9999");
    QVERIFY(main);
    QSqlQuery q(gConnection);
    QVERIFY(q.exec("CREATE TABLE till_rows (n INTEGER)"));
    QVERIFY(gConnection.transaction());
    // 2000 rows are written in one transaction; deleting every n divisible by 3 (0, 3 … 1998, 667
    // rows) leaves 1333.
    for (int i = 0; i < 2000; ++i) QVERIFY(q.exec(QStringLiteral("INSERT INTO till_rows VALUES (%1)").arg(i)));
    QVERIFY(gConnection.commit());
    QVERIFY(q.exec("DELETE FROM till_rows WHERE n % 3 = 0"));
    const int kept = 2000 - 667;
    // The log is empty: the other program, which has only read, leaves it so.
    QVERIFY(q.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    q.finish();

    QProcess till;
    // The test binary starts itself with --hold-then-write, and main routes that to holdThenWrite.
    till.start(QCoreApplication::applicationFilePath(), {"--hold-then-write", file});
    QVERIFY2(till.waitForStarted(10000), qPrintable(till.errorString()));
    QByteArray said;
    // Reads until the first full line arrives or the child ends; the line must report the kept
    // count, proving the child had read before the compaction.
    while (!said.contains('\n') && till.state() == QProcess::Running)
        if (till.waitForReadyRead(60000)) said += till.readAllStandardOutput();
    QCOMPARE(said.trimmed(), QByteArray("read ") + QByteArray::number(kept));

    QString shown;
    ModalAnswerer::enqueue(ModalAnswerer::click("cmdYes"), "MsgBox");
    ModalAnswerer::enqueue(capture(&shown), "MsgBox");
    main->menuItem("mnu_Admin_CompactJetDatabase")->trigger();
    QCOMPARE(ModalAnswerer::pending(), 0);
    QCOMPARE(shown, QStringLiteral("数据库压缩完成。"));

    // The child writes only after the compaction; closing the channel ends its input.
    till.write("go\n");
    till.closeWriteChannel();
    QVERIFY(till.waitForFinished(60000));
    const QByteArray out = till.readAllStandardOutput() + till.readAllStandardError();
    QVERIFY2(till.exitStatus() == QProcess::NormalExit && till.exitCode() == 0, out.constData());

    // A fresh connection sees every row, the other program's three too.
    QCOMPARE(TestDb::scalarInFile(file, "SELECT COUNT(*) FROM till_rows").toInt(), kept + 3);
    QCOMPARE(TestDb::scalarInFile(file, "PRAGMA integrity_check").toString(), QString("ok"));
    // The program's reopened connection also sees kept + 3 = 1336 rows.
    QCOMPARE(TestDb::scalar(gConnection, "SELECT COUNT(*) FROM till_rows").toInt(), kept + 3);
}

void tst_AdminCommands::compactionNeedsTheAdministrator_data()
{
    TestDb::addEngineRows();
}

void tst_AdminCommands::compactionNeedsTheAdministrator()
{
    QFETCH(QString, engine);
    MainTestKit kit;
    const QSqlDatabase db = kit.useDemoDatabase(engine, "compactright");
    const QString file = db.databaseName();
    kit.closeOwnConnection();
    frmMain* main = kit.logIn("1001", "1111");
    QVERIFY(!main->menuItem("mnu_Admin_CompactJetDatabase")->isVisible());
    QString shown;
    ModalAnswerer::enqueue(capture(&shown), "MsgBox");
    // Reached another way than by the hidden item: refused before the
    // question, and the connection is left as it was.
    main->mnu_Admin_CompactJetDatabase_Click();
    QCOMPARE(ModalAnswerer::pending(), 0);
    QCOMPARE(shown, QStringLiteral("只有系统管理员才能压缩数据库。"));
    QVERIFY(gConnection.isOpen());
    QVERIFY(main->allowClose());
    // On SQLite, a refused compaction leaves no backup file beside the database.
    if (engine == "sqlite") QVERIFY(!QFile::exists(BackupFileOf(file)));
}

void tst_AdminCommands::compactionOfMissingFile()
{
    QTemporaryDir dir;
    QCOMPARE(CompactDatabaseFile(dir.filePath("none.db"), true), QStringLiteral("数据库文件不存在。"));
    // A missing file produces only the message and leaves the folder empty, with no backup
    // created.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void tst_AdminCommands::serverCompactionRunsVacuum()
{
    // Runs only when TestDb lists a PostgreSQL engine.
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
    // The users are unchanged after the server compaction.
    QCOMPARE(count("sys_User"), users);
}

void tst_AdminCommands::cancelledConnectionChange()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "option");
    kit.installModules();
    frmMain* main = kit.logIn("1001", "1111");
    // The MAIN.INI bytes before the dialog, to show that cancelling leaves the file unchanged.
    const QByteArray ini = [&] {
        QFile f(kit.file("MAIN.INI"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    main->mdiArea()->addSubWindow(new QLabel("report"))->show();
    kit.clearJournal();
    // After Cancel on frm_sm_Config, the report windows must be closed while the main window and
    // the connection stay, and an empty journal shows no module was made again.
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
    // The real hook is saved and put back, so the last check runs the real starter.
    const auto saved = StartProgramHook();
    StartProgramHook() = [&](const QString& path) {
        started << path;
        return true;
    };
    main->menuItem("mnu_Operate_Floor")->trigger();
    main->menuItem("mni_ExDataEXE")->trigger();
    StartProgramHook() = saved;
    // mnu_Operate_Floor starts qovTouchApp and mni_ExDataEXE starts qovExDataEXE, each as a path
    // in the program folder.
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
    // The kit's folder has no help page, so the message names the path where it is expected.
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
    // The file scheme is sent to the catcher so no real viewer opens; the handler is removed right
    // after the trigger.
    QDesktopServices::setUrlHandler("file", &viewer, "open");
    QString shown;
    // If no box appears, shown stays empty and the unused answer is cleared at the end.
    ModalAnswerer::enqueue(capture(&shown), "MsgBox");
    main->menuItem("mnu_Help_Topic")->trigger();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(viewer.urls, QList<QUrl>{QUrl::fromLocalFile(kit.file("help/index.html"))});
    QCOMPARE(shown, QString()); // no "不存在" box
    ModalAnswerer::clear();
}

int main(int argc, char* argv[])
{
    // The child mode of the two-process test needs no widgets, so a QCoreApplication is enough.
    if (argc == 3 && qstrcmp(argv[1], "--hold-then-write") == 0) {
        QCoreApplication app(argc, argv);
        return holdThenWrite(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    tst_AdminCommands test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_AdminCommands.moc"
