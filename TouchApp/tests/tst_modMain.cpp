/*
 * Runs Main and the routines it leaves for the screens, each test in a fresh temporary program
 * folder with its own SQLite database. StartupHooks replaces the steps that reach outside the
 * process: the clock setter records each request instead of setting the clock, problem reports are
 * collected, and single tests swap in their own connection questions. init restores the saved
 * hooks, resets the language, reads the configuration and creates the database. cleanup deletes
 * the loaded forms and the global business objects before it closes the connection and removes the
 * folder. StartupSteps names each step Main reached, in order, which the tests compare against
 * expectedSteps.
 */
#include "AppPath.h"
#include "Clock.h"
#include "HelpTopics.h"
#include "IniFile.h"
#include "ModalAnswerer.h"
#include "modConfig.h"
#include "modMain.h"
#include "modPublic.h"
#include "SingleInstance.h"
#include "TestDb.h"

#include "CBusiness.h"
#include "CUserRights.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Start-up of the touch program and the routines it offers the screens.
class tst_modMain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startUpOrder();
    void startsOnEitherEngine_data();
    void startsOnEitherEngine();
    void connectionFailure_data();
    void connectionFailure();
    void missingDatabaseFileOffersTheSetUp_data();
    void missingDatabaseFileOffersTheSetUp();
    void secondInstanceEndsBeforeReadingAnything();
    void unwritableConfigIsReported();
    void idleTimeOut_data();
    void idleTimeOut();
    void workStation();
    void returnToTableView_data();
    void returnToTableView();
    void helpContext();
    void clockFollowsTheServer();
    void localIP();
    void standardButtonsInTheLanguage_data();
    void standardButtonsInTheLanguage();

private:
    // Writes the language number into the per-user settings store that InitLanguage reads. sync
    // flushes it before Main runs; initTestCase points XDG_CONFIG_HOME at a temporary folder, so
    // this store belongs to the run alone.
    void setLanguageNumber(const QString& n)
    {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Tavrine", "Tavrine");
        s.setValue("Language/Language", n);
        s.sync();
    }
    // The full order of a start that succeeds, ending in Running. unwritableConfigIsReported
    // inserts ReportProblem just before the last entry.
    QStringList expectedSteps() const
    {
        return {"SingleInstance", "ReadConfig",         "SaveConfig",      "InitLanguage",
                "SetHelpFile",    "SetAppTitle",        "OpenConnection",  "CreateBusinessObjects",
                "TimesUp",        "ExitAfterOrderMenu", "LoadWorkStation", "SetClockFromServer",
                "OpenDisplay",    "ShowDesktop",        "PreloadScreens",  "Running"};
    }

    QTemporaryDir m_config;
    // Made anew in init and reset in cleanup, so each test gets an empty program folder; a
    // QTemporaryDir cannot be re-created in place.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The hooks as they were before any test, put back in init so one test's replacements do not
    // leak into the next.
    MainHooks m_savedHooks;
    // Each time the start-up asked to set the PC clock, with the time it wanted.
    QList<QDateTime> m_clockSets;
    // Texts passed to the ReportProblem hook.
    QStringList m_problems;
};

void tst_modMain::initTestCase()
{
    // The per-user store of this test run only.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    // Saved once, before any test replaces a hook.
    m_savedHooks = StartupHooks();
}

void tst_modMain::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    SetAppPath(m_dir->path());
    setLanguageNumber("0");
    StartupHooks() = m_savedHooks;
    m_clockSets.clear();
    StartupHooks().SetSystemClock = [this](const QDateTime& t) {
        m_clockSets << t;
        // Returning false reports the clock as not set; clockFollowsTheServer depends on this to
        // see a server offset kept instead.
        return false; // never touch the machine's clock from a test
    };
    m_problems.clear();
    StartupHooks().ReportProblem = [this](const QString& m) { m_problems << m; };
    // The program folder's database, made by the one step that makes one.
    ReadConfig();
    QString error;
    // CreateDatabase works from the connection globals that ReadConfig has just set for this
    // folder.
    QVERIFY2(CreateDatabase(ConnectionValuesFromGlobals(), &error), qPrintable(error));
}

void tst_modMain::cleanup()
{
    // Forms go first, then gBusiness and gUserRights, and only then the connection. The app path
    // is cleared before the folder itself is removed.
    for (QWidget* w : LoadedForms())
        delete w;
    delete gBusiness; // holds a copy of the connection
    gBusiness = nullptr;
    delete gUserRights;
    gUserRights = nullptr;
    CloseConnection();
    // The server offset lives in a process-wide singleton, so it is put back to zero for the next
    // test.
    SystemClock::instance().setServerOffsetMs(0);
    SetAppPath(QString());
    m_dir.reset();
}

void tst_modMain::startUpOrder()
{
    setLanguageNumber("2.6"); // the nearest whole number: 3, English
    QCOMPARE(Main(), MainResult::Running);
    QCOMPARE(StartupSteps(), expectedSteps());
    QVERIFY(m_problems.isEmpty());

    // MAIN.INI was created with every key of its two sections.
    IniFile ini(MainIniPath());
    // Six keys in Connection and three in TouchApp. Group and others may not read the file, since
    // Connection can hold a password.
    QCOMPARE(ini.keys("Connection").size(), 6);
    QCOMPARE(ini.keys("TouchApp").size(), 3);
    QCOMPARE(QFile::permissions(MainIniPath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
    // The database made in init lies under Data in the program folder.
    QVERIFY(QFile::exists(QDir(m_dir->path()).filePath("Data/QOV_DB.db")));

    QCOMPARE(gLanguageID, 3);
    QCOMPARE(QGuiApplication::applicationDisplayName(), AppTitleFor(3));
    QCOMPARE(gMsgCookwayList, QString("做法")); // no language file: the built-in texts
    QVERIFY(gMsgConnectionFault.contains('\n'));
    QVERIFY(IsConnectionAlive());
    QVERIFY(gBusiness);
    QVERIFY(gUserRights);

    // The desktop in front; the main screens loaded before the first login,
    // in their order, hidden.
    const QList<QWidget*> forms = LoadedForms();
    QStringList names;
    for (QWidget* w : forms)
        names << w->objectName();
    // The names come in loading order; only the first, the desktop, is visible.
    QCOMPARE(names, (QStringList{"frmBackGround", "frmTableStates", "frmBillInfo", "frmOrderMenu", "frmMenus"}));
    QVERIFY(forms[0]->isVisible());
    for (int i = 1; i < forms.size(); ++i)
        QVERIFY2(!forms[i]->isVisible(), qPrintable(forms[i]->objectName()));
    QVERIFY(gBillInfoLoaded);
}

void tst_modMain::startsOnEitherEngine_data()
{
    TestDb::addEngineRows();
}

void tst_modMain::startsOnEitherEngine()
{
    QFETCH(QString, engine);
    IniFile ini(MainIniPath());
    if (engine == "postgres") {
        QString name;
        {
            // The scratch connection only supplies the name of a test database and is closed
            // before Main opens its own.
            QSqlDatabase scratch = TestDb::open(engine, "touchmain");
            name = scratch.databaseName();
            scratch.close();
        }
        QVERIFY(ini.write("Connection", "Provider", "SQLOLEDB.1")); // the server provider of older files
        QVERIFY(ini.write("Connection", "DataSource",
                          qEnvironmentVariable("QOV_TEST_PG_HOST") + ':' +
                              qEnvironmentVariable("QOV_TEST_PG_PORT")));
        QVERIFY(ini.write("Connection", "InitialCatalog", name));
        QVERIFY(ini.write("Connection", "UserID", qEnvironmentVariable("QOV_TEST_PG_USER", "qov")));
    } else {
        QVERIFY(ini.write("Connection", "Provider", "Microsoft.Jet.OLEDB.4.0")); // the Access provider
        // A backslash path to an Access file, as older installations wrote it.
        QVERIFY(ini.write("Connection", "DataSource", "Data\\QOV_DB.mdb"));
    }
    QCOMPARE(Main(), MainResult::Running);
    QVERIFY2(StartupSteps() == expectedSteps(), qPrintable(StartupSteps().join(',')));
    QCOMPARE(gConnection.driverName(), engine == "postgres" ? QString("QPSQL") : QString("QSQLITE"));
    if (engine == "sqlite") { // the Access file of an older installation names the SQLite file
        QSqlQuery q(gConnection);
        QVERIFY(q.exec("SELECT file FROM pragma_database_list WHERE name = 'main'") && q.next());
        QCOMPARE(q.value(0).toString(), QDir(m_dir->path()).filePath("Data/QOV_DB.db"));
    }
    bool fromServer = false;
    // On both engines, GetSystemDate must report that it read the time from the server.
    GetSystemDate(&fromServer);
    QVERIFY(fromServer);
    // The values stay as the operator wrote them.
    QCOMPARE(IniFile(MainIniPath()).read("Connection", "Provider"),
             engine == "postgres" ? QString("SQLOLEDB.1") : QString("Microsoft.Jet.OLEDB.4.0"));
}

void tst_modMain::connectionFailure_data()
{
    QTest::addColumn<bool>("answerOK");
    QTest::addColumn<bool>("setupOK");
    QTest::addColumn<bool>("setupFixes");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("lastStep");
    // Each row: the answer to the question, what the set-up returns, whether the set-up switches
    // the globals to a database that opens, the result, and the last step reached. In the last row
    // the set-up returns true but leaves the dead server, so the retry stops at OpenConnection.
    QTest::newRow("operator says no")
        << false << false << false << int(MainResult::Ended) << "AskConnectionSetup";
    QTest::newRow("set-up cancelled")
        << true << false << false << int(MainResult::Ended) << "ShowConnectionSetting";
    QTest::newRow("set-up fixes it") << true << true << true << int(MainResult::Running) << "Running";
    QTest::newRow("second failure") << true << true << false << int(MainResult::Ended) << "OpenConnection";
}

void tst_modMain::connectionFailure()
{
    QFETCH(bool, answerOK);
    QFETCH(bool, setupOK);
    QFETCH(bool, setupFixes);
    QFETCH(int, result);
    QFETCH(QString, lastStep);
    IniFile ini(MainIniPath());
    QVERIFY(ini.write("Connection", "Provider", "QPSQL"));
    // A QPSQL provider pointed at port 1 makes the first OpenConnection fail, which raises the
    // question.
    QVERIFY(ini.write("Connection", "DataSource", "127.0.0.1:1")); // nothing listens there
    QVERIFY(ini.write("Connection", "Password", "never-shown"));

    QString asked;
    StartupHooks().AskConnectionSetup = [&](const QString& m) {
        asked = m;
        return answerOK;
    };
    StartupHooks().ShowConnectionSetting = [&] {
        // SQLite with an empty data source is what the set-up leaves when it fixes things; the
        // retry is then expected to reach Running.
        if (setupFixes) {
            gProvider = "QSQLITE";
            gDataSource = QString();
        }
        return setupOK;
    };
    QCOMPARE(int(Main()), result);
    QCOMPARE(StartupSteps().last(), lastStep);
    QCOMPARE(asked, gMsgConnectionFault);
    // The password from MAIN.INI must reach neither the question nor the recorded error.
    QVERIFY(!asked.contains("never-shown"));
    QVERIFY(!gConnectionError.contains("never-shown"));
    // Forms are loaded only when Main reaches Running.
    QCOMPARE(LoadedForms().isEmpty(), result != int(MainResult::Running));
}

void tst_modMain::missingDatabaseFileOffersTheSetUp_data()
{
    QTest::addColumn<QString>("answer"); // to the question
    // cmdCancel answers No to the question; cmdOK goes on to the set-up dialog.
    QTest::newRow("No ends the program") << "cmdCancel";
    QTest::newRow("set-up offered, cancelled") << "cmdOK";
}

void tst_modMain::missingDatabaseFileOffersTheSetUp()
{
    QFETCH(QString, answer);
    // The database was moved away (with its log) while the program was closed.
    const QString file = QDir(m_dir->path()).filePath("Data/QOV_DB.db");
    // The -wal and -shm companions go too, so SQLite finds no trace of the file.
    for (const QString& f : {file, file + "-wal", file + "-shm"})
        QFile::remove(f);
    // MAIN.INI is written beforehand, so the file list taken next already includes it.
    QVERIFY(SaveConfig());
    const QStringList before = TestDb::filesUnder(m_dir->path());

    // The program's own question and set-up dialog, answered as an operator would.
    QString asked;
    // init restored the real hooks, so the program's own message form and set-up dialog appear and
    // are answered by object name.
    ModalAnswerer::enqueue(
        [&](QWidget* w) {
            asked = w->findChild<QLabel*>("lblMessage")->text();
            ModalAnswerer::click(answer)(w);
        },
        "frmMsgForm");
    QString offered;
    if (answer == "cmdOK")
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                offered = w->findChild<QLineEdit*>("txtDataSource_0")->text();
                ModalAnswerer::click("cmdCancel")(w);
            },
            "frmSetting");
    QCOMPARE(Main(), MainResult::Ended);
    // Every queued answer must have been used; clear still empties the queue for the next test.
    QCOMPARE(ModalAnswerer::pending(), 0);
    ModalAnswerer::clear();
    QCOMPARE(StartupSteps().last(), answer == "cmdOK" ? QString("ShowConnectionSetting") : QString("AskConnectionSetup"));
    QCOMPARE(asked, gMsgConnectionFault);
    QVERIFY2(gConnectionError.contains(file), qPrintable(gConnectionError));
    // The set-up offers the missing file's path, in the form that SqliteFileOf resolves.
    if (answer == "cmdOK") QCOMPARE(SqliteFileOf(offered), file);
    // Nothing was created: no new, empty restaurant in place of the old one.
    QCOMPARE(TestDb::filesUnder(m_dir->path()), before);
    QVERIFY(LoadedForms().isEmpty() || !LoadedForms().constFirst()->isVisible());
}

void tst_modMain::secondInstanceEndsBeforeReadingAnything()
{
    // Another holder of the key made from the program folder, so this Main starts as the second
    // instance.
    SingleInstance other(SingleInstance::keyFor("qovTouchApp", m_dir->path()));
    QVERIFY(other.tryAcquire());
    QCOMPARE(Main(), MainResult::SecondInstance);
    QCOMPARE(StartupSteps(), QStringList{"SingleInstance"});
    QVERIFY(!QFile::exists(MainIniPath()));
    QVERIFY(LoadedForms().isEmpty());
}

void tst_modMain::unwritableConfigIsReported()
{
    // MAIN.INI cannot be written (here: a folder of that name). The program
    // still starts, and says so once the desktop is up.
    QVERIFY(QDir(m_dir->path()).mkdir("MAIN.INI"));
    QCOMPARE(Main(), MainResult::Running);
    QStringList expected = expectedSteps();
    // ReportProblem comes just before Running, once the desktop is up.
    expected.insert(expected.size() - 1, "ReportProblem");
    QCOMPARE(StartupSteps(), expected);
    QCOMPARE(m_problems.size(), 1);
    QVERIFY(m_problems[0].startsWith("配置文件无法保存:"));
    QVERIFY(m_problems[0].endsWith(MainIniPath()));
}

void tst_modMain::idleTimeOut_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("timesUp");
    QTest::addColumn<QString>("writtenBack");
    // Setting 903 as stored, the gTimesUp it gives, and what Main writes back. Values below 10
    // rise to 10 and values above 3600 fall to 3600. Zero and negatives stay as they are. A
    // leading number is taken from text (60s gives 60), text without one gives 0, and fractions
    // are kept.
    QTest::newRow("below the lower bound") << "5" << 10.0 << "10";
    QTest::newRow("at the lower bound") << "10" << 10.0 << "10";
    QTest::newRow("ordinary") << "300" << 300.0 << "300";
    QTest::newRow("above the upper bound") << "7200" << 3600.0 << "3600";
    QTest::newRow("off") << "0" << 0.0 << "0";
    QTest::newRow("negative is off") << "-1" << -1.0 << "-1";
    QTest::newRow("not a number") << "abc" << 0.0 << "0";
    QTest::newRow("number with text") << "60s" << 60.0 << "60";
    QTest::newRow("fraction") << "12.5" << 12.5 << "12.5";
}

void tst_modMain::idleTimeOut()
{
    QFETCH(QString, stored);
    QFETCH(double, timesUp);
    QFETCH(QString, writtenBack);
    // The first Main creates gBusiness so the setting can be stored; the second Main, in the same
    // process, reads it back.
    QCOMPARE(Main(), MainResult::Running);
    QVERIFY(gBusiness);
    QVERIFY(gBusiness->Setting().SetSetting(903, stored));
    QCOMPARE(Main(), MainResult::Running); // the same copy starting again
    QCOMPARE(gTimesUp, timesUp);
    QCOMPARE(gBusiness->Setting().GetSetting(903, "?"), writtenBack);
}

void tst_modMain::workStation()
{
    QCOMPARE(Main(), MainResult::Running);
    // With no record in sys_WorkStation the station is 100 with the default name, and both are
    // stored as settings 901 and 902.
    QCOMPARE(gWorkStationID, QString("100"));
    QCOMPARE(gWorkStationName, QString("默认站点"));
    QCOMPARE(gBusiness->Setting().GetSetting(901, "?"), QString("100"));
    QCOMPARE(gBusiness->Setting().GetSetting(902, "?"), QString("默认站点"));
    // An emptied code falls back to the default text.
    QVERIFY(gBusiness->Setting().SetSetting(901, ""));
    QVERIFY(gBusiness->Setting().SetSetting(902, "吧台"));
    gWorkStationID.clear();
    LoadWorkStation();
    QCOMPARE(gWorkStationID, QString("100"));
    QCOMPARE(gWorkStationName, QString("吧台"));
    QCOMPARE(gBusiness->Setting().GetSetting(901, "?"), QString("100"));
    // The station's record has the last word, and is written back.
    QSqlQuery q(gConnection);
    // Once the record exists, LoadWorkStation takes its name over setting 902 and writes it back
    // to the setting.
    QVERIFY(q.exec("INSERT INTO sys_WorkStation (WorkStationID, WorkStationName) VALUES ('100', '收银台')"));
    LoadWorkStation();
    QCOMPARE(gWorkStationID, QString("100"));
    QCOMPARE(gWorkStationName, QString("收银台"));
    QCOMPARE(gBusiness->Setting().GetSetting(902, "?"), QString("收银台"));
}

void tst_modMain::returnToTableView_data()
{
    // Forms in loading order, "+" = visible; what stays loaded and visible.
    QTest::addColumn<QStringList>("forms");
    QTest::addColumn<QStringList>("loadedAfter");
    QTest::addColumn<QStringList>("visibleAfter");
    QTest::addColumn<bool>("done"); // false: a message box holds the return
    // frmMenus is loaded but hidden, as the main screens are right after start-up.
    const QStringList main{"+frmBackGround", "+frmTableStates", "+frmBillInfo", "+frmOrderMenu", "frmMenus"};
    const QStringList mainNames{"frmBackGround", "frmTableStates", "frmBillInfo", "frmOrderMenu", "frmMenus"};
    // frmLogin and frmCancelMenu are made as QDialog and are unloaded; the main screens are kept
    // but hidden.
    QTest::newRow("dialogs unloaded, screens hidden, only the desktop shows")
        << (main + QStringList{"+frmLogin", "+frmCancelMenu"}) << mainNames << QStringList{"frmBackGround"}
        << true;
    QTest::newRow("sold-out screen hidden")
        << QStringList{"+frmBackGround", "frmTableStates", "frmBillInfo", "frmOrderMenu", "+frmMenus"}
        << mainNames << QStringList{"frmBackGround"} << true;
    QTest::newRow("the floor hides the screens loaded after it")
        << QStringList{"+frmBackGround", "+frmBillInfo", "+frmOrderMenu", "+frmMenus", "+frmTableStates"}
        << QStringList{"frmBackGround", "frmBillInfo", "frmOrderMenu", "frmMenus", "frmTableStates"}
        << QStringList{"frmBackGround"} << true;
    // Walking down from the newest form, frmCancelMenu is unloaded and the walk stops at frmAlert.
    // Everything below it stays visible, so the return is not done.
    QTest::newRow("an open message box ends the walk")
        << (main + QStringList{"+frmAlert", "+frmCancelMenu"}) << (mainNames + QStringList{"frmAlert"})
        << QStringList{"frmBackGround", "frmTableStates", "frmBillInfo", "frmOrderMenu", "frmAlert"} << false;
    // Here frmMsgForm is the newest form, so the walk stops at once and the dialog below it is
    // neither unloaded nor hidden.
    QTest::newRow("a dialog below a message box stays")
        << QStringList{"+frmBackGround", "+frmCancelMenu", "+frmMsgForm"}
        << QStringList{"frmBackGround", "frmCancelMenu", "frmMsgForm"}
        << QStringList{"frmBackGround", "frmCancelMenu", "frmMsgForm"} << false;
    QTest::newRow("only the desktop") << QStringList{"+frmBackGround"} << QStringList{"frmBackGround"}
                                      << QStringList{"frmBackGround"} << true;
    // A plain QWidget named frmManagement is unloaded as well, so unloading does not depend on
    // being a QDialog.
    QTest::newRow("a dialog above the desktop")
        << QStringList{"+frmBackGround", "+frmManagement"} << QStringList{"frmBackGround"}
        << QStringList{"frmBackGround"} << true;
}

void tst_modMain::returnToTableView()
{
    QFETCH(QStringList, forms);
    QFETCH(QStringList, loadedAfter);
    QFETCH(QStringList, visibleAfter);
    QFETCH(bool, done);
    QList<QWidget*> made;
    for (QString name : forms) {
        const bool visible = name.startsWith('+');
        if (visible) name.remove(0, 1);
        QWidget* w = name == "frmLogin" || name == "frmCancelMenu" ? new QDialog : new QWidget;
        w->setObjectName(name);
        // RegisterForm adds the form to LoadedForms in creation order, which the walk relies on.
        RegisterForm(w);
        if (visible) w->show();
        made << w;
    }
    QCOMPARE(ReturnToTableView(), done);
    QStringList loaded, visible;
    for (QWidget* w : LoadedForms())
        loaded << w->objectName();
    for (QWidget* w : made)
        if (w->isVisible()) visible << w->objectName();
    QCOMPARE(loaded, loadedAfter);
    QCOMPARE(visible, visibleAfter);
    // The newest form left showing is the active one, with or without a
    // window manager to pick it.
    QTRY_VERIFY(QApplication::activeWindow());
    QCOMPARE(QApplication::activeWindow()->objectName(), visibleAfter.last());
    qDeleteAll(made);
}

void tst_modMain::helpContext()
{
    QCOMPARE(HelpTopics::TopicOfForm("frmTableStates"), QString("030202_TableState"));
    QCOMPARE(HelpTopics::TopicOfForm("frmTransferMenu"), QString("030403_TransferTable"));
    QCOMPARE(HelpTopics::TopicOfForm("frmNoSuchForm"), QString());
    // The context number is the topic's leading digits as an integer: 030202 gives 30202, and 03
    // gives 3.
    QCOMPARE(HelpTopics::ContextNumber("030202_TableState"), 30202);
    QCOMPARE(HelpTopics::ContextNumber("03_TouchApp"), 3);

    QWidget form;
    SetHelpFile();
    QVERIFY(gHelpFile.isEmpty());
    SetHelpContext(&form, HelpTopics::TableState);
    QCOMPARE(form.property("HelpContextID").toInt(), 0); // no help file: no topic

    // An empty help.chm in the program folder is enough for SetHelpFile to take it.
    QFile chm(QDir(m_dir->path()).filePath("help.chm"));
    QVERIFY(chm.open(QIODevice::WriteOnly));
    chm.close();
    SetHelpFile();
    QCOMPARE(gHelpFile, chm.fileName());
    SetHelpContext(&form, HelpTopics::TableState);
    QCOMPARE(form.property("HelpContextID").toInt(), 30202);
}

void tst_modMain::clockFollowsTheServer()
{
    // The connection is set directly, without Main, so only SetClockFromServer runs, against a
    // view the test can replace.
    gConnection = TestDb::open("sqlite", "srvclock");
    QSqlQuery q(gConnection);
    // A server an hour ahead of this PC.
    const QDateTime ahead = QDateTime::currentDateTime().addSecs(3600);
    // vw_GetSystemDate is where the server time is read; here it returns a fixed time one hour
    // ahead.
    QVERIFY(q.exec(QString("CREATE VIEW vw_GetSystemDate AS SELECT '%1' AS SysDate")
                       .arg(ahead.toString("yyyy-MM-dd HH:mm:ss"))));
    SetClockFromServer();
    QCOMPARE(m_clockSets.size(), 1); // tried to set the PC clock, was not allowed
    const qint64 offset = SystemClock::instance().serverOffsetMs();
    // Five seconds allow for the time between making the view and reading the offset.
    QVERIFY2(qAbs(offset - 3600 * 1000) < 5000, qPrintable(QString::number(offset)));
    QVERIFY(qAbs(SystemClock::instance().now().secsTo(ahead)) < 5);

    // A server whose clock agrees: nothing to set, no offset.
    QVERIFY(q.exec("DROP VIEW vw_GetSystemDate"));
    // The current time with milliseconds, so the two clocks differ only by the time the run itself
    // takes.
    QVERIFY(q.exec(QString("CREATE VIEW vw_GetSystemDate AS SELECT '%1' AS SysDate")
                       .arg(QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz"))));
    SetClockFromServer();
    QCOMPARE(m_clockSets.size(), 1);
    QCOMPARE(SystemClock::instance().serverOffsetMs(), qint64(0));

    // No server clock at all: the offset stays as it was.
    SystemClock::instance().setServerOffsetMs(1234);
    QVERIFY(q.exec("DROP VIEW vw_GetSystemDate"));
    SetClockFromServer();
    QCOMPARE(SystemClock::instance().serverOffsetMs(), qint64(1234));
    // Releases the query before cleanup closes gConnection.
    q.finish();
}

void tst_modMain::localIP()
{
    const QString ip = GetLocalIP();
    // Needs a network interface other than loopback on the machine.
    QVERIFY(!ip.startsWith("127."));
}

void tst_modMain::standardButtonsInTheLanguage_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("ok");
    QTest::newRow("simplified Chinese") << "1" << "确定";
    QTest::newRow("traditional Chinese") << "2" << "確定";
    // Rows run in order in one process, so this row checks that a later InitLanguage replaces the
    // Chinese translation.
    QTest::newRow("English after Chinese") << "3" << "OK";
}

// The buttons Qt names itself (message boxes, the connection set-up's file
// dialog) speak the language of the touch program.
void tst_modMain::standardButtonsInTheLanguage()
{
    QFETCH(QString, stored);
    QFETCH(QString, ok);
    setLanguageNumber(stored);
    InitLanguage();
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), ok);
}

QTEST_MAIN(tst_modMain)
#include "tst_modMain.moc"
