/*
 * Tests modConfig. ReadConfig loads the Connection and TouchApp sections of MAIN.INI in the
 * program folder into globals, filling in defaults, and SaveConfig writes them back.
 * OpenConnection, Reconnect and CloseConnection manage the shared connection gConnection and leave
 * any error text in gConnectionError. GetSystemDate asks the database for its time and falls back
 * to the installed Clock. init points the program folder at a new temporary folder and installs a
 * fixed clock, and cleanup closes the connection before undoing both. Postgres cases run only when
 * TestDb lists that engine.
 */
#include "AppPath.h"
#include "Clock.h"
#include "IniFile.h"
#include "modConfig.h"
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// MAIN.INI sections Connection and TouchApp, and the connection they describe.
class tst_modConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void defaultsAreWrittenBack();
    void flags_data();
    void flags();
    void providers_data();
    void providers();
    void sqliteFiles_data();
    void sqliteFiles();
    void valuesSurviveRoundTrip();
    void passwordFileIsOwnerOnly();
    void unwritableFileIsAnError();

    void connection_data();
    void connection();
    void failedOpenNeverShowsThePassword();
    void notADatabaseFileIsRefusedAndKept();
    void systemDateFallsBackWithoutTheView();

    void missingDatabaseFileIsNeverCreated_data();
    void missingDatabaseFileIsNeverCreated();
    void createDatabaseMakesANewOneOnly();
    void databaseFileIsOwnerOnly();
    void cleanCloseFoldsTheLogIntoTheFile();
    void cleanCloseThatCannotFoldTheLogSaysSo();
    void fileInsideTheProgramFolderIsStoredRelative_data();
    void fileInsideTheProgramFolderIsStoredRelative();

private:
    // Writes straight into MAIN.INI, bypassing the globals, so the next ReadConfig sees the stored
    // text.
    void writeIni(const QString& section, const QString& key, const QString& value)
    {
        QVERIFY(IniFile(MainIniPath()).write(section, key, value));
    }
    QTemporaryDir* m_dir = nullptr;
    // A fixed instant installed as the current clock, so the fallback of GetSystemDate can be
    // compared exactly.
    FixedClock m_clock{QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6))};
};

void tst_modConfig::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    SetAppPath(m_dir->path());
    Clock::setCurrent(&m_clock);
}

void tst_modConfig::cleanup()
{
    // The connection is closed before the folder holding its file is deleted. Clock and program
    // folder are reset so no test inherits another's state.
    CloseConnection();
    Clock::setCurrent(nullptr);
    SetAppPath(QString());
    delete m_dir;
    m_dir = nullptr;
}

void tst_modConfig::defaultsAreWrittenBack()
{
    // No MAIN.INI exists yet, so every value below is a default.
    QVERIFY(!QFile::exists(MainIniPath()));
    ReadConfig();
    QCOMPARE(gProvider, QString("QSQLITE"));
    QCOMPARE(gDataSource, QString("Data/QOV_DB.db"));
    QCOMPARE(SqliteFileOf(gDataSource), QDir(m_dir->path()).filePath("Data/QOV_DB.db"));
    QCOMPARE(gPersistSecurityInfo, QString("False"));
    QVERIFY(gDBUserID.isEmpty() && gDBPassword.isEmpty() && gInitialCatalog.isEmpty());
    QVERIFY(!gHideTableID && !gHideMenuUnits && !gShowCookwayTypes);
    QVERIFY(SaveConfig());

    IniFile ini(MainIniPath());
    // SaveConfig writes the keys in this fixed order, and all of them, even empty ones.
    QCOMPARE(ini.keys("Connection"), QStringList({"Provider", "Password", "PersistSecurityInfo", "UserID",
                                                  "InitialCatalog", "DataSource"}));
    QCOMPARE(ini.keys("TouchApp"), QStringList({"HideTableID", "HideMenuUnits", "ShowCookwayTypes"}));
    QCOMPARE(ini.read("TouchApp", "HideTableID"), QString("0"));
}

void tst_modConfig::flags_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("value");
    QTest::addColumn<QString>("writtenBack");
    QTest::newRow("zero") << "0" << false << "0";
    QTest::newRow("one") << "1" << true << "1";
    QTest::newRow("two") << "2" << true << "1";
    QTest::newRow("yes") << "yes" << true << "1";
    // In these rows only "0" reads false; any other text, even an empty one, reads true and is
    // written back as 1.
    QTest::newRow("empty is not zero") << "" << true << "1";
}

void tst_modConfig::flags()
{
    QFETCH(QString, stored);
    QFETCH(bool, value);
    QFETCH(QString, writtenBack);
    writeIni("TouchApp", "HideTableID", stored);
    writeIni("TouchApp", "ShowCookwayTypes", stored);
    ReadConfig();
    QCOMPARE(gHideTableID, value);
    QCOMPARE(gShowCookwayTypes, value);
    // A key never written reads false and is written back as 0.
    QVERIFY(!gHideMenuUnits);
    QVERIFY(SaveConfig());
    QCOMPARE(ReadINI("HideTableID", "?", MainIniPath(), "TouchApp"), writtenBack);
    QCOMPARE(ReadINI("HideMenuUnits", "?", MainIniPath(), "TouchApp"), QString("0"));
}

void tst_modConfig::providers_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("server");
    // Jet providers (matched without regard to case), QSQLITE and an empty provider map to a file
    // engine. SQLOLEDB.1 and QPSQL map to PostgreSQL.
    QTest::newRow("Access provider") << "Microsoft.Jet.OLEDB.4.0" << false;
    QTest::newRow("Access provider lower case") << "microsoft.jet.oledb.4.0" << false;
    QTest::newRow("older Jet") << "Microsoft.Jet.OLEDB.3.51" << false;
    QTest::newRow("sqlite") << "QSQLITE" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("SQL Server provider") << "SQLOLEDB.1" << true;
    QTest::newRow("postgres") << "QPSQL" << true;
}

void tst_modConfig::providers()
{
    QFETCH(QString, provider);
    QFETCH(bool, server);
    QCOMPARE(EngineOfProvider(provider) == DbEngine::PostgreSQL, server);

    writeIni("Connection", "Provider", provider);
    writeIni("Connection", "InitialCatalog", "shop1");
    writeIni("Connection", "Password", "pw-never-shown");
    ReadConfig();
    // The catalogue is named only for a server; the password never.
    QCOMPARE(gConnectionString.contains("Initial Catalog=shop1;"), server);
    QVERIFY(!gConnectionString.contains("pw-never-shown"));
    // Not even the Jet password clause is written into the connection string.
    QVERIFY(!gConnectionString.contains("Jet OLEDB:Database Password"));
    QVERIFY(gConnectionString.startsWith("Provider=" + provider + ";"));
}

void tst_modConfig::sqliteFiles_data()
{
    QTest::addColumn<QString>("dataSource");
    QTest::addColumn<QString>("expected"); // relative to the program folder unless absolute
    // Windows backslashes become slashes and .mdb becomes .db in any case. An empty value or an
    // old absolute Windows path gives the default file.
    QTest::newRow("empty") << ""
                           << "Data/QOV_DB.db";
    QTest::newRow("Windows path of an older file") << "C:\\qov\\Data\\QOV_DB.mdb"
                                                   << "Data/QOV_DB.db";
    QTest::newRow("Access file name") << "Data/Shop.MDB"
                                      << "Data/Shop.db";
    QTest::newRow("Windows relative path") << "Data\\Shop.mdb"
                                           << "Data/Shop.db";
    QTest::newRow("relative") << "Data/x.db"
                              << "Data/x.db";
    QTest::newRow("absolute") << "/srv/qov/pos.db"
                              << "/srv/qov/pos.db";
}

void tst_modConfig::sqliteFiles()
{
    QFETCH(QString, dataSource);
    QFETCH(QString, expected);
    QCOMPARE(SqliteFileOf(dataSource), QDir(m_dir->path()).filePath(expected));
}

void tst_modConfig::valuesSurviveRoundTrip()
{
    writeIni("IDCard", "CommPort", "2"); // another owner's section stays
    ReadConfig();
    gProvider = "QPSQL";
    gDataSource = "db.example:5433";
    gInitialCatalog = "QOV_DB";
    gDBUserID = "pos";
    gDBPassword = QString(250, 'p') + "=;#[x]"; // long, with INI-looking characters
    gHideMenuUnits = true;
    QVERIFY(SaveConfig());

    // Clearing the globals shows that the values below come from the file.
    gProvider = gDataSource = gInitialCatalog = gDBUserID = gDBPassword = QString();
    gHideMenuUnits = false;
    ReadConfig();
    QCOMPARE(gProvider, QString("QPSQL"));
    QCOMPARE(gDataSource, QString("db.example:5433"));
    QCOMPARE(gInitialCatalog, QString("QOV_DB"));
    QCOMPARE(gDBUserID, QString("pos"));
    QCOMPARE(gDBPassword, QString(250, 'p') + "=;#[x]");
    QVERIFY(gHideMenuUnits);
    QCOMPARE(ReadINI("CommPort", "", MainIniPath(), "IDCard"), QString("2"));
}

void tst_modConfig::passwordFileIsOwnerOnly()
{
    // An existing file readable by everyone is tightened on the next write.
    writeIni("Connection", "Password", "secret");
    // The file is first made readable by group and others.
    QFile::setPermissions(MainIniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadOther | QFileDevice::ReadGroup);
    ReadConfig();
    QVERIFY(SaveConfig());
    // After saving, no group or other bit is left, while the owner can still read.
    QCOMPARE(QFile::permissions(MainIniPath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup |
                                                  QFileDevice::WriteOther | QFileDevice::WriteGroup),
             QFileDevice::Permissions());
    QVERIFY(QFile::permissions(MainIniPath()) & QFileDevice::ReadOwner);
}

void tst_modConfig::unwritableFileIsAnError()
{
    // The program folder is a plain file: no MAIN.INI can be written there
    // (a directory the process may not write to would do, but tests may run as root).
    const QString blocker = QDir(m_dir->path()).filePath("blocker");
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    // A plain file used as the program folder, so MAIN.INI cannot be created under it.
    SetAppPath(blocker);
    ReadConfig();
    QVERIFY(!SaveConfig());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The failed save left the file in the folder's place unchanged.
    QCOMPARE(f.readAll(), QByteArray("keep me"));
}

void tst_modConfig::connection_data()
{
    // Adds one row per engine that TestDb can reach, in the column engine.
    TestDb::addEngineRows();
}

void tst_modConfig::connection()
{
    QFETCH(QString, engine);
    ReadConfig();
    if (engine == "postgres") {
        QString name;
        {
            QSqlDatabase scratch = TestDb::open(engine, "cfg");
            name = scratch.databaseName();
            scratch.close();
        }
        gProvider = "QPSQL";
        gDataSource =
            qEnvironmentVariable("QOV_TEST_PG_HOST") + ':' + qEnvironmentVariable("QOV_TEST_PG_PORT");
        gInitialCatalog = name;
        gDBUserID = qEnvironmentVariable("QOV_TEST_PG_USER", "qov");
        gDBPassword = qEnvironmentVariable("QOV_TEST_PG_PASSWORD");
    } else {
        QString error;
        // OpenConnection never creates a missing file, so the default SQLite database is created
        // first.
        QVERIFY2(CreateDatabase(ConnectionValuesFromGlobals(), &error), qPrintable(error));
    }
    QVERIFY2(OpenConnection(), qPrintable(gConnectionError));
    QVERIFY(gConnection.isOpen());
    QCOMPARE(gConnection.connectionName(), QString("gConnection"));
    if (engine == "sqlite") {
        QVERIFY(QFile::exists(QDir(m_dir->path()).filePath("Data/QOV_DB.db")));
        QSqlQuery q(gConnection);
        QVERIFY(q.exec("PRAGMA journal_mode") && q.next());
        QCOMPARE(q.value(0).toString().toLower(), QString("wal"));
        // A savepoint's undo pages stay in memory.
        QVERIFY(q.exec("PRAGMA temp_store") && q.next());
        QCOMPARE(q.value(0).toInt(), 2);
    }
    QVERIFY(IsConnectionAlive());

    bool fromServer = false;
    const QDateTime server = GetSystemDate(&fromServer);
    QVERIFY(fromServer);
    // The server clock is compared with the real clock, not the fixed one, allowing two minutes of
    // difference.
    QVERIFY(qAbs(server.secsTo(QDateTime::currentDateTime())) < 120);

    // A copy held elsewhere (an outside object) works again after Reconnect.
    QSqlDatabase held = gConnection;
    gConnection.close();
    QVERIFY(!IsConnectionAlive());
    // With the connection closed, the date comes from the fixed clock and is marked as not from
    // the server.
    QCOMPARE(GetSystemDate(&fromServer), m_clock.now());
    QVERIFY(!fromServer);
    QVERIFY(Reconnect());
    QVERIFY(IsConnectionAlive());
    QSqlQuery q(held);
    // The held copy shares the reopened connection, so its query succeeds.
    QVERIFY(q.exec("SELECT 1"));
}

void tst_modConfig::failedOpenNeverShowsThePassword()
{
    ReadConfig();
    // With a server available, a SQL Server-style provider with host,port and a missing catalogue
    // fails against it. Otherwise QPSQL is pointed at a closed port.
    if (TestDb::engines().contains("postgres")) {
        gProvider = "SQLOLEDB.1";
        gDataSource =
            qEnvironmentVariable("QOV_TEST_PG_HOST") + ',' + qEnvironmentVariable("QOV_TEST_PG_PORT");
        gInitialCatalog = "no_such_database_qov";
        gDBUserID = qEnvironmentVariable("QOV_TEST_PG_USER", "qov");
    } else {
        gProvider = "QPSQL";
        gDataSource = "127.0.0.1:1"; // nothing listens there
    }
    gDBPassword = "Sup3r-S3cret";
    QVERIFY(!OpenConnection());
    QVERIFY(!gConnectionError.isEmpty());
    // The password must appear neither in the error text nor in the connection string.
    QVERIFY(!gConnectionError.contains("Sup3r-S3cret"));
    QVERIFY(!gConnectionString.contains("Sup3r-S3cret"));
    QVERIFY(!IsConnectionAlive());
}

void tst_modConfig::notADatabaseFileIsRefusedAndKept()
{
    ReadConfig();
    const QString file = QDir(m_dir->path()).filePath("old.db");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The length is given explicitly so the two NUL bytes are kept: 36 bytes in all.
    const QByteArray content("Standard Jet DB\0\0 not an SQLite file", 36);
    f.write(content);
    f.close();
    gDataSource = file;
    QVERIFY(!OpenConnection());
    // The error names the refused file, and the file's bytes are left exactly as they were.
    QVERIFY(gConnectionError.contains("old.db"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content);
}

void tst_modConfig::systemDateFallsBackWithoutTheView()
{
    // A database without any table of the system: alive, but no server clock.
    gConnection = TestDb::open("sqlite", "bare");
    QVERIFY(IsConnectionAlive());
    bool fromServer = true;
    QCOMPARE(GetSystemDate(&fromServer), m_clock.now());
    QVERIFY(!fromServer);

    // An empty view answers the same.
    QSqlQuery q(gConnection);
    // The view exists but returns no row, so the fixed clock is used again.
    QVERIFY(q.exec("CREATE VIEW vw_GetSystemDate AS SELECT 1 AS SysDate WHERE 1<>1"));
    QCOMPARE(GetSystemDate(&fromServer), m_clock.now());
    QVERIFY(!fromServer);
    QVERIFY(q.exec("DROP VIEW vw_GetSystemDate"));
    // A text value with milliseconds is read as the server's time.
    QVERIFY(q.exec("CREATE VIEW vw_GetSystemDate AS SELECT '2030-06-07 08:09:10.500' AS SysDate"));
    QCOMPARE(GetSystemDate(&fromServer), QDateTime(QDate(2030, 6, 7), QTime(8, 9, 10, 500)));
    QVERIFY(fromServer);
    gConnection.close();
    // The global is left as an empty handle so the bare test database does not stay attached to
    // it.
    gConnection = QSqlDatabase();
}

void tst_modConfig::missingDatabaseFileIsNeverCreated_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("dataSource"); // relative to the program folder
    // Each of the three ways is paired with a moved file and a mistyped folder: six rows.
    for (const char* way : {"open", "reconnect", "test"}) {
        QTest::newRow(qPrintable(QString(way) + ": file moved away")) << way << "Data/QOV_DB.db";
        QTest::newRow(qPrintable(QString(way) + ": mistyped folder")) << way << "Dta/QOV_DB.db";
    }
}

void tst_modConfig::missingDatabaseFileIsNeverCreated()
{
    QFETCH(QString, way);
    QFETCH(QString, dataSource);
    ReadConfig();
    // MAIN.INI and the Data folder exist before the snapshot, so only the database file is
    // missing.
    QVERIFY(SaveConfig());
    QVERIFY(QDir(m_dir->path()).mkpath("Data"));
    gDataSource = dataSource;
    // The file listing taken before and after shows that no database or side file was created by
    // the attempt.
    const QStringList before = TestDb::filesUnder(m_dir->path());
    const QString file = QDir(m_dir->path()).filePath(dataSource);

    QString error;
    bool ok = false;
    if (way == "open") {
        ok = OpenConnection();
        error = gConnectionError;
    } else if (way == "reconnect") {
        ok = Reconnect();
        error = gConnectionError;
    } else {
        ok = TestConnectionValues(ConnectionValuesFromGlobals(), &error);
    }
    QVERIFY(!ok);
    // The error must name the full path resolved inside the program folder.
    QVERIFY2(error.contains(file), qPrintable(error));
    QVERIFY(!IsConnectionAlive());
    QCOMPARE(TestDb::filesUnder(m_dir->path()), before);
}

void tst_modConfig::createDatabaseMakesANewOneOnly()
{
    ReadConfig();
    // The Shop folder does not exist yet; CreateDatabase makes it.
    gDataSource = "Shop/New.db";
    const QString file = QDir(m_dir->path()).filePath("Shop/New.db");
    QString error;
    QVERIFY2(CreateDatabase(ConnectionValuesFromGlobals(), &error), qPrintable(error));
    // After dropping the user read and write bits, exactly owner read and write remain: no group,
    // other or execute bit.
    QCOMPARE(QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(TestConnectionValues(ConnectionValuesFromGlobals(), &error));
    QVERIFY2(OpenConnection(), qPrintable(gConnectionError));
    QVERIFY(TestDb::exec(gConnection, "INSERT INTO sys_Setting (Type, Attribute, Content) VALUES (?, ?, ?)", {"Test", "a", "kept"}));
    CloseConnection();

    // A second creation is refused and leaves the database as it is.
    QVERIFY(!CreateDatabase(ConnectionValuesFromGlobals(), &error));
    QVERIFY2(error.contains("already exists"), qPrintable(error));
    QVERIFY(OpenConnection());
    QCOMPARE(TestDb::scalar(gConnection, "SELECT Content FROM sys_Setting WHERE Type = 'Test'").toString(),
             QString("kept"));
}

void tst_modConfig::databaseFileIsOwnerOnly()
{
    ReadConfig();
    QString error;
    QVERIFY2(CreateDatabase(ConnectionValuesFromGlobals(), &error), qPrintable(error));
    // A file that everyone may read (an older installation) is tightened.
    const QString file = SqliteFileOf(gDataSource);
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadOther));
    QVERIFY2(OpenConnection(), qPrintable(gConnectionError));
    QVERIFY(TestDb::exec(gConnection, "INSERT INTO sys_Setting (Type, Attribute, Content) VALUES (?, ?, ?)", {"Test", "a", "x"}));
    // After a write, the database and its -wal and -shm side files must all exist without any
    // group or other bit.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    for (const QString& f : {file, file + "-wal", file + "-shm"}) {
        QVERIFY2(QFile::exists(f), qPrintable(f));
        QCOMPARE(QFile::permissions(f) & others, QFileDevice::Permissions());
    }
}

void tst_modConfig::cleanCloseFoldsTheLogIntoTheFile()
{
    ReadConfig();
    QString error;
    QVERIFY2(CreateDatabase(ConnectionValuesFromGlobals(), &error), qPrintable(error));
    QVERIFY2(OpenConnection(), qPrintable(gConnectionError));
    const QString file = SqliteFileOf(gDataSource);
    // Another terminal keeps the database open, so closing alone does not
    // end the log.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "otherTerminal");
    other.setDatabaseName(file);
    QVERIFY(other.open());
    // A real read makes the second connection attach to the database.
    QVERIFY(TestDb::scalar(other, "SELECT COUNT(*) FROM sys_Setting").isValid());
    for (int i = 0; i < 3; ++i)
        QVERIFY(TestDb::exec(gConnection, "INSERT INTO sys_Setting (Type, Attribute, Content) VALUES (?, ?, ?)",
                             {"Test", QString::number(i), "shift"}));
    // The inserts sit in the write-ahead log before the close.
    QVERIFY(QFileInfo(file + "-wal").size() > 0);
    CloseConnection();
    // The close folds the log into the file and empties it, even with the other connection still
    // open.
    QCOMPARE(QFileInfo(file + "-wal").size(), 0);

    // The file alone, copied as a backup is, holds every change.
    const QString copy = QDir(m_dir->path()).filePath("copy.db");
    QVERIFY(QFile::copy(file, copy));
    // All three inserted rows are in the copy made of the file alone.
    QCOMPARE(TestDb::scalarInFile(copy, "SELECT COUNT(*) FROM sys_Setting WHERE Content = 'shift'").toInt(), 3);
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("otherTerminal");
}

void tst_modConfig::cleanCloseThatCannotFoldTheLogSaysSo()
{
    ReadConfig();
    QString error;
    QVERIFY2(CreateDatabase(ConnectionValuesFromGlobals(), &error), qPrintable(error));
    QVERIFY2(OpenConnection(), qPrintable(gConnectionError));
    const QString file = SqliteFileOf(gDataSource);
    QVERIFY(TestDb::exec(gConnection, "INSERT INTO sys_Setting (Type, Attribute, Content) VALUES (?, ?, ?)",
                         {"Test", "a", "shift"}));
    // Another terminal is in the middle of a read of the log and does not
    // let go while this program closes (so the close waits for nobody).
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "readingTerminal");
    other.setDatabaseName(file);
    QVERIFY(other.open());
    // The open transaction with a read keeps a snapshot that prevents the log from being folded
    // in.
    QVERIFY(TestDb::exec(other, "BEGIN"));
    QCOMPARE(TestDb::scalar(other, "SELECT COUNT(*) FROM sys_Setting WHERE Content = 'shift'").toInt(), 1);
    // No busy wait, so the fold attempt fails at once instead of waiting.
    QVERIFY(TestDb::exec(gConnection, "PRAGMA busy_timeout = 0"));
    // The warning that CloseConnection logs is declared as expected, so the test can check for it.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("the write-ahead log was not folded in: another connection is still reading"));
    CloseConnection();
    // The log still holds the change because it could not be folded in.
    QVERIFY(QFileInfo(file + "-wal").size() > 0);
    QVERIFY(TestDb::exec(other, "COMMIT"));
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("readingTerminal");
}

void tst_modConfig::fileInsideTheProgramFolderIsStoredRelative_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("dataSource"); // %1: the program folder
    QTest::addColumn<QString>("stored");
    // Files inside the program folder are stored relative to it. Paths outside it, or that reach
    // outside through .., are stored as given. Server addresses and an empty value are untouched.
    QTest::newRow("default") << "QSQLITE" << "" << "";
    QTest::newRow("absolute inside") << "QSQLITE" << "%1/Data/QOV_DB.db" << "Data/QOV_DB.db";
    QTest::newRow("relative") << "QSQLITE" << "Data/Shop.db" << "Data/Shop.db";
    QTest::newRow("outside") << "QSQLITE" << "/srv/qov/pos.db" << "/srv/qov/pos.db";
    QTest::newRow("beside the folder") << "QSQLITE" << "%1/../pos.db" << "%1/../pos.db";
    QTest::newRow("server") << "QPSQL" << "db.example:5433" << "db.example:5433";
}

void tst_modConfig::fileInsideTheProgramFolderIsStoredRelative()
{
    QFETCH(QString, provider);
    QFETCH(QString, dataSource);
    QFETCH(QString, stored);
    ReadConfig();
    gProvider = provider;
    gDataSource = dataSource.arg(m_dir->path());
    QVERIFY(SaveConfig());
    // The stored value is compared after filling in the same folder, so the "beside the folder"
    // row must keep its .. form.
    QCOMPARE(IniFile(MainIniPath()).read("Connection", "DataSource"), stored.arg(m_dir->path()));
}

QTEST_GUILESS_MAIN(tst_modConfig)
#include "tst_modConfig.moc"
