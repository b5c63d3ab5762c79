// Start-up of the back office in a program folder of its own: a working, a
// missing and a broken connection, and the command line.
#include "MainTestKit.h"

#include "AppPath.h"
#include "IniFile.h"
#include "ModalAnswerer.h"
#include "TestDb.h"
#include "frmMain.h"
#include "frmWelcome.h"
#include "modConfig.h"
#include "modMain.h"
#include "modMsgBox.h"
#include "modPublic.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

// Each test builds its own program folder through MainTestKit, then runs Main() or a single
// start-up step. Every modal window is answered from the ModalAnswerer queue, which cleanup clears
// after each test function.
class tst_MainStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // This is set once before any test, so every start-up in this run uses a welcome tick interval
    // of 0.
    void initTestCase() { frmWelcome::tickInterval() = 0; }
    void cleanup() { ModalAnswerer::clear(); }
    // Adds one row per engine that TestDb offers; the test fetches it as "engine".
    void workingConnection_data() { TestDb::addEngineRows(); }
    void workingConnection();
    void missingMainIni();
    void missingDatabaseFile_data();
    void missingDatabaseFile();
    void brokenConnection_data();
    void brokenConnection();
    void commandLine_data();
    void commandLine();
    void storedLanguageNumber_data();
    void storedLanguageNumber();
};

// Builds an answer for the login form: it fills the user and password fields by object name and
// clicks cmdLogin. Both strings are captured by value, so the action stays valid after the
// caller's arguments are gone.
static ModalAnswerer::Action logInAs(const QString& user, const QString& password)
{
    return [user, password](QWidget* w) {
        w->findChild<QLineEdit*>("txtUID")->setText(user);
        w->findChild<QLineEdit*>("txtPSW")->setText(password);
        QTest::mouseClick(w->findChild<QWidget*>("cmdLogin"), Qt::LeftButton);
    };
}

// With the row's demo database in place, Main() is expected to show the login once and accept user
// 1001. It must leave the main window running without asking for connection set-up.
void tst_MainStart::workingConnection()
{
    QFETCH(QString, engine);
    MainTestKit kit;
    kit.useDemoDatabase(engine, "start");
    // This is queued before Main() so the answerer handles the login form when it opens. pending()
    // being 0 afterwards proves the form did open.
    ModalAnswerer::enqueue(logInAs("1001", "1111"), "frm_sm_Login");
    QCOMPARE(Main(), MainResult::Running);
    QCOMPARE(ModalAnswerer::pending(), 0);
    QVERIFY(frmMain::instance() && frmMain::instance()->isVisible());
    QCOMPARE(gUserID, QStringLiteral("1001"));
    QVERIFY(gSplashClosed);
    // StartupSteps() records the steps Main() took, and the connection set-up question must not be
    // one of them.
    QVERIFY(!StartupSteps().contains("AskConnectionSetup"));

    const IniFile ini(kit.file("MAIN.INI"));
    // The lists compare in order, so a key that is added, dropped or moved by the writer fails
    // here.
    QCOMPARE(ini.keys("Connection"), QStringList({"Provider", "Password", "PersistSecurityInfo", "UserID",
                                                  "InitialCatalog", "DataSource"}));
    // Station 100 is not a work station of the demo: the configured number
    // and the default name stay.
    QCOMPARE(ini.read("Local", "StationID"), QStringLiteral("100"));
    QCOMPARE(ini.read("Local", "StationName"), QStringLiteral("默认站点"));
    // The file may hold the database password: its owner alone reads it.
    QCOMPARE(QFile::permissions(kit.file("MAIN.INI")) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // The status label shows the name stored for user 1001, not the code.
    QCOMPARE(frmMain::instance()->lblCurUser()->text(), QStringLiteral("王经理"));
}

// Without MAIN.INI, Main() turns to the default SQLite file under Data and writes a MAIN.INI for
// it.
void tst_MainStart::missingMainIni()
{
    MainTestKit kit;
    QVERIFY(!QFile::exists(kit.file("MAIN.INI")));
    // The default database of the program folder, new: it has no users yet,
    // so the login is cancelled.
    QString error;
    // The default database is made beforehand so Main() finds it; if that fails, the error text is
    // shown with the failed check.
    QVERIFY2(CreateDatabase({"QSQLITE", "Data/QOV_DB.db", {}, {}, {}}, &error), qPrintable(error));
    ModalAnswerer::enqueue(ModalAnswerer::click("cmdCancel"), "frm_sm_Login");
    // Cancelling the login ends the program, yet MAIN.INI has already been written, as the next
    // lines check.
    QCOMPARE(Main(), MainResult::Ended);
    const IniFile ini(kit.file("MAIN.INI"));
    QCOMPARE(ini.keys("Connection").size(), 6);
    // Relative: a copied program folder uses its own database.
    QCOMPARE(ini.read("Connection", "DataSource"), QStringLiteral("Data/QOV_DB.db"));
    // The language is kept in the per-user native settings, and this start stores "0".
    QCOMPARE(QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tavrine", "Tavrine").value("Language/Language").toString(),
             QStringLiteral("0"));
}

// Both rows end the program. They differ in whether the set-up form is opened before it ends.
void tst_MainStart::missingDatabaseFile_data()
{
    QTest::addColumn<QString>("answer"); // to the question
    QTest::newRow("No ends the program") << "cmdNo";
    QTest::newRow("set-up offered, cancelled") << "cmdYes";
}

// MAIN.INI names a SQLite file under an empty Data folder. Main() must report the fault and must
// not create the file.
void tst_MainStart::missingDatabaseFile()
{
    QFETCH(QString, answer);
    MainTestKit kit;
    kit.writeConnection("QSQLITE", "Data/QOV_DB.db");
    // The folder exists but the file does not, so only a missing file is tested, not a missing
    // folder.
    QVERIFY(QDir(kit.file(".")).mkpath("Data"));
    const QString file = kit.file("Data/QOV_DB.db");

    QString asked;
    // The first window must be the message box. Its text is kept for comparison with
    // gMsgConnectionFault before the row's button is clicked.
    ModalAnswerer::enqueue(
        [&](QWidget* w) {
            asked = w->findChild<QLabel*>("qt_msgbox_label")->text();
            ModalAnswerer::click(answer)(w);
        },
        "MsgBox");
    QString offered;
    // The configuration form is expected only after Yes; its data source is read, then the form is
    // cancelled.
    if (answer == "cmdYes")
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                offered = w->findChild<QLineEdit*>("txtDataSource_0")->text();
                ModalAnswerer::click("cmdCancel")(w);
            },
            "frm_sm_Config");
    // Main() opens the modal windows in turn, and pending() of 0 confirms that every queued answer
    // was used.
    QCOMPARE(Main(), MainResult::Ended);
    QCOMPARE(ModalAnswerer::pending(), 0);
    QCOMPARE(asked, gMsgConnectionFault);
    // The error names the absolute path of the missing file.
    QVERIFY2(gConnectionError.contains(file), qPrintable(gConnectionError));
    // The data source the form offered, once resolved by SqliteFileOf, must name the same file as
    // the kit path.
    if (answer == "cmdYes") QCOMPARE(SqliteFileOf(offered), file);
    // Nothing was created: no new, empty restaurant in place of the old one.
    QCOMPARE(QDir(kit.file("Data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    // Hidden entries count too, and the whole program folder is searched for any .db file, so a
    // database made elsewhere also fails.
    QCOMPARE(TestDb::filesUnder(kit.file(".")).filter(".db"), QStringList());
    // Either no main window was made, or it is not shown.
    QVERIFY(!frmMain::instance() || !frmMain::instance()->isVisible());
}

// running is true only when Yes is followed by a valid database in the dialog.
void tst_MainStart::brokenConnection_data()
{
    QTest::addColumn<QString>("answer");     // to the question
    QTest::addColumn<bool>("fillDialog");    // a valid database in the dialog
    QTest::addColumn<bool>("running");
    QTest::newRow("No ends the program") << "cmdNo" << false << false;
    QTest::newRow("Yes, dialog cancelled") << "cmdYes" << false << false;
    QTest::newRow("Yes, valid database") << "cmdYes" << true << true;
}

void tst_MainStart::brokenConnection()
{
    QFETCH(QString, answer);
    QFETCH(bool, fillDialog);
    QFETCH(bool, running);
    MainTestKit kit;
    // The demo SQLite file is made, but MAIN.INI then points at a server; the demo file is what
    // the dialog may switch to.
    QSqlDatabase demo = kit.useDemoDatabase("sqlite", "broken");
    const QString file = demo.databaseName();
    // Nothing listens on port 1.
    kit.writeConnection("QPSQL", "127.0.0.1:1", "QOV_DB", "pos", "secret");
    // Set inside the message box answer, it is true only if the splash had closed before the
    // question appeared.
    bool splashClosedFirst = false;
    ModalAnswerer::enqueue(
        [&](QWidget* w) {
            splashClosedFirst = gSplashClosed;
            ModalAnswerer::click(answer)(w);
        },
        "MsgBox");
    if (answer == "cmdYes") {
        if (fillDialog)
            ModalAnswerer::enqueue(
                [file](QWidget* w) {
                    // optProvider_0 must be the SQLite choice, as the Provider check after the run
                    // shows.
                    w->findChild<QRadioButton*>("optProvider_0")->setChecked(true);
                    w->findChild<QLineEdit*>("txtDataSource_0")->setText(file);
                    QTest::mouseClick(w->findChild<QWidget*>("cmdOK"), Qt::LeftButton);
                },
                "frm_sm_Config");
        else
            ModalAnswerer::enqueue(ModalAnswerer::click("cmdCancel"), "frm_sm_Config");
    }
    // Only a valid database leads to the login; a login queued for the other rows would leave
    // pending() above 0.
    if (running) ModalAnswerer::enqueue(logInAs("1001", "1111"), "frm_sm_Login");
    // Comparing as a bool lets all rows share one check: any result other than Running counts as
    // not running.
    QCOMPARE(Main() == MainResult::Running, running);
    QCOMPARE(ModalAnswerer::pending(), 0);
    QVERIFY(splashClosedFirst);
    const IniFile ini(kit.file("MAIN.INI"));
    if (running) {
        // The dialog's values are what MAIN.INI holds now.
        QCOMPARE(ini.read("Connection", "Provider"), QStringLiteral("QSQLITE"));
        QCOMPARE(ini.read("Connection", "DataSource"), file);
        // The catalogue from the broken server setting is not kept.
        QCOMPARE(ini.read("Connection", "InitialCatalog"), QString());
    } else {
        // A refused or cancelled set-up leaves the broken values in MAIN.INI, password included.
        QCOMPARE(ini.read("Connection", "Provider"), QStringLiteral("QPSQL"));
        QCOMPARE(ini.read("Connection", "Password"), QStringLiteral("secret"));
    }
}

// Case, a leading - or / and trailing blanks are ignored. For example, "-ENG " gives 3, "cht" and
// "/big" give 2, and "-chs" and "gb" give 1. Only ml sets showLanguage.
void tst_MainStart::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("showLanguage");
    QTest::newRow("-ENG with a blank") << QStringList{"-ENG "} << 3 << false;
    QTest::newRow("/big") << QStringList{"/big"} << 2 << false;
    QTest::newRow("cht") << QStringList{"cht"} << 2 << false;
    QTest::newRow("-chs") << QStringList{"-chs"} << 1 << false;
    QTest::newRow("gb") << QStringList{"gb"} << 1 << false;
    QTest::newRow("/ml") << QStringList{"/ml"} << 0 << true;
    // Two arguments are ignored as a whole, even though the first on its own would give 3.
    QTest::newRow("two words") << QStringList{"eng", "ml"} << 0 << false;
    QTest::newRow("nothing") << QStringList{} << 0 << false;
    QTest::newRow("other") << QStringList{"english"} << 0 << false;
}

void tst_MainStart::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, language);
    QFETCH(bool, showLanguage);
    MainTestKit kit;
    // Both globals are reset first, since they outlive each test and a previous row would
    // otherwise carry its values over.
    gLanguageID = 0;
    gShowLanguage = false;
    ApplyCommandLine(args);
    QCOMPARE(gLanguageID, language);
    QCOMPARE(gShowLanguage, showLanguage);
    const QString stored = GetSetting("Tavrine", "Language", "Language");
    // A non-zero language is saved as its number; 0 saves nothing, so the value read back is
    // empty.
    QCOMPARE(stored, language ? QString::number(language) : QString());
}

// The stored text is read as a number. Leading digits count ("3xyz" gives 3), text without digits
// gives 0, "2.5" rounds half to even to 2, and anything outside 0 to 3 falls back to 0.
void tst_MainStart::storedLanguageNumber_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("language");
    QTest::newRow("2") << "2" << 2;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("leading digits") << "3xyz" << 3;
    QTest::newRow("half to even") << "2.5" << 2;
    QTest::newRow("outside 0-3") << "7" << 0;
}

void tst_MainStart::storedLanguageNumber()
{
    QFETCH(QString, stored);
    QFETCH(int, language);
    MainTestKit kit;
    // The setting is saved before ReadConnection runs, so the value it reads is the row's text.
    SaveSetting("Tavrine", "Language", "Language", stored);
    ReadConnection();
    QCOMPARE(gLanguageID, language);
}

QTEST_MAIN(tst_MainStart)
#include "tst_MainStart.moc"
