/*
 * Builds a throwaway program folder for each test and drives the real start-up and login against
 * it. The constructor lays out the folder, points AppPath and the user-scope QSettings store into
 * it, and sets the environment variables the test module reads. useDemoDatabase writes MAIN.INI
 * for a demo database, installModules copies the test plug-in under each ProgID, and logIn runs
 * the start-up steps and then answers the modal login dialog. tearDownProgram, which the
 * destructor also calls, resets the globals to the start values in modPublic.cpp so the next test
 * begins as a fresh process would.
 */
#include "MainTestKit.h"

#include "AppPath.h"
#include "CUserRights.h"
#include "DemoDb.h"
#include "IniFile.h"
#include "ModalAnswerer.h"
#include "cLanguage.h"
#include "frm_Help_Tip.h"
#include "frm_sm_Login.h"
#include "frmMain.h"
#include "modMain.h"
#include "modMsgBox.h"
#include "modPublic.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QSqlQuery>
#include <QTest>

const QStringList& MainTestKit::progIDs()
{
    // The part of each ProgID before the first dot becomes the library name that installModules
    // writes into plugins/.
    static const QStringList ids = {"qovBusinessApp.CSubSystem", "qovInventoryApp.CSubSystem",
                                    "qovDataDictApp.CSubSystem", "qovMemberApp.CSubSystem",
                                    "qovQueryApp.CSubSystem",    "qovExDataApp.CSubSystem"};
    return ids;
}

MainTestKit::MainTestKit()
{
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("config"));
    root.mkpath(QStringLiteral("plugins"));
    // The shipped language files and tips, as the program folder has them.
    const QDir program(qEnvironmentVariable("QOV_PROGRAM_DIR"));
    root.mkpath(QStringLiteral("Languages"));
    for (const QString& f : QDir(program.filePath(QStringLiteral("Languages"))).entryList({"qovMainApp.*"}, QDir::Files))
        QFile::copy(program.filePath(QStringLiteral("Languages/") + f), root.filePath(QStringLiteral("Languages/") + f));
    for (const QString& f : program.entryList({"TIPOFDAY*"}, QDir::Files))
        QFile::copy(program.filePath(f), root.filePath(f));
    SetAppPath(m_dir.path());
    // The user-scope native settings go into the kit's config folder, so per-user settings written
    // by the tests stay out of the real user's store.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root.filePath(QStringLiteral("config")));
    m_journal = root.filePath(QStringLiteral("journal.txt"));
    // The journal path is handed to the test module through the environment; the throw variable is
    // unset so a test must set it itself to make a command throw.
    qputenv("QOV_TEST_PLUGIN_JOURNAL", m_journal.toUtf8());
    qunsetenv("QOV_TEST_PLUGIN_THROW");
    // No tip window unless a test asks for one.
    SaveSetting(gAppExeName, QStringLiteral("Options"), QStringLiteral("ShowAtStartup"), QStringLiteral("0"));
}

MainTestKit::~MainTestKit()
{
    // The program's windows, rights and connection go first, then the kit's own connection; the
    // program folder is cleared before the temporary folder is removed with the kit.
    tearDownProgram();
    closeOwnConnection();
    ModalAnswerer::clear();
    SetAppPath(QString());
}

QString MainTestKit::file(const QString& relative) const
{
    return QDir(m_dir.path()).filePath(relative);
}

void MainTestKit::writeConnection(const QString& provider, const QString& dataSource, const QString& catalog,
                                  const QString& user, const QString& password)
{
    // Each value goes under [Connection]; PersistSecurityInfo is always written as False whatever
    // the arguments are.
    IniFile ini(file(QStringLiteral("MAIN.INI")));
    ini.write(QStringLiteral("Connection"), QStringLiteral("Provider"), provider);
    ini.write(QStringLiteral("Connection"), QStringLiteral("Password"), password);
    ini.write(QStringLiteral("Connection"), QStringLiteral("PersistSecurityInfo"), QStringLiteral("False"));
    ini.write(QStringLiteral("Connection"), QStringLiteral("UserID"), user);
    ini.write(QStringLiteral("Connection"), QStringLiteral("InitialCatalog"), catalog);
    ini.write(QStringLiteral("Connection"), QStringLiteral("DataSource"), dataSource);
}

QSqlDatabase MainTestKit::useDemoDatabase(const QString& engine, const QString& tag)
{
    // The connection name is kept for closeOwnConnection. SQLite gets only the database file as
    // its data source, while PostgreSQL gets host:port (for example localhost:5432), the catalog,
    // the user and the password.
    m_db = DemoDb::open(engine, tag);
    m_connectionName = m_db.connectionName();
    if (engine == QLatin1String("sqlite")) {
        writeConnection(QStringLiteral("QSQLITE"), m_db.databaseName());
    } else {
        writeConnection(QStringLiteral("QPSQL"),
                        QStringLiteral("%1:%2").arg(m_db.hostName()).arg(m_db.port()), m_db.databaseName(),
                        m_db.userName(), m_db.password());
    }
    return m_db;
}

void MainTestKit::closeOwnConnection()
{
    // Does nothing when no demo database was opened or it was already closed, so the destructor
    // can always call it.
    if (m_connectionName.isEmpty()) return;
    m_db.close();
    // The handle is dropped before removeDatabase, because Qt warns and keeps the connection in
    // use while a QSqlDatabase still refers to it.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

void MainTestKit::installModules(const QStringList& ids)
{
    for (const QString& id : ids) {
        // For example, qovMemberApp.CSubSystem becomes plugins/qovMemberApp.so; the old copy is
        // removed first because QFile::copy does not overwrite, and a failed copy ends the run.
        const QString target = file(QStringLiteral("plugins/") + id.section('.', 0, 0) + QStringLiteral(".so"));
        QFile::remove(target);
        if (!QFile::copy(QStringLiteral(QOV_TEST_PLUGIN), target)) qFatal("cannot install the test module");
    }
}

QStringList MainTestKit::journal() const
{
    QFile f(m_journal);
    // A missing journal, as after clearJournal, reads as no lines; empty lines, such as the one
    // after the final newline, are dropped.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    lines.removeAll(QString());
    return lines;
}

void MainTestKit::clearJournal()
{
    QFile::remove(m_journal);
}

void MainTestKit::addAdministrator()
{
    CUserRights rights;
    rights.Init(m_db);
    QList<int> all;
    // Every right number in the catalogue is granted to SUPERUSERCODE, which is saved with the
    // password 9999.
    for (const auto& r : rights.RightCatalogue()) all << r.rightNo;
    CUserRights::UserInfo admin;
    admin.userID = SUPERUSERCODE;
    admin.userName = QStringLiteral("系统管理员");
    if (!rights.SaveUser(admin, QStringLiteral("9999"), all)) qFatal("cannot add the administrator");
}

frmMain* MainTestKit::logIn(const QString& user, const QString& password)
{
    // Follows the program's start-up order: MAIN.INI, language, help file and edition come before
    // the connection opens, and a connection that fails to open ends the whole run.
    ReadConnection();
    InitLanguage();
    SetHelpFile();
    ApplyEdition();
    if (!OpenConnection()) qFatal("cannot open the test database: %s", qPrintable(gConnectionError));
    LoadWorkStation();
    // A rights object left by an earlier login is deleted and replaced.
    delete gUserRights;
    gUserRights = new CUserRights;
    gUserRights->Init(gConnection, AppPath(), gLanguageID);
    // The answer is queued before ShowStartup because the login dialog is modal. It fills txtUID
    // and txtPSW and clicks cmdLogin on the widget named frm_sm_Login.
    ModalAnswerer::enqueue(
        [user, password](QWidget* w) {
            w->findChild<QLineEdit*>(QStringLiteral("txtUID"))->setText(user);
            w->findChild<QLineEdit*>(QStringLiteral("txtPSW"))->setText(password);
            QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("cmdLogin")), Qt::LeftButton);
        },
        QStringLiteral("frm_sm_Login"));
    frm_sm_Login::ShowStartup();
    return frmMain::instance();
}

void MainTestKit::tearDownProgram()
{
    // The windows go first, the main one only after closing is allowed; after that the rights, the
    // shared connection, the user and the language are reset, with gLanguageID set to 0 and
    // gShowLanguage to false as modPublic.cpp starts them.
    if (frm_Help_Tip* tip = frm_Help_Tip::current()) delete tip;
    if (frmMain* main = frmMain::instance()) {
        main->setAllowClose(true);
        delete main;
    }
    delete gUserRights;
    gUserRights = nullptr;
    ShareConnection(false);
    CloseConnection();
    gUserID.clear();
    gUserName.clear();
    gPassword.clear();
    gShowLanguage = false;
    gLanguageID = 0;
    delete gLanguage;
    gLanguage = nullptr;
}
