#include "AppPath.h"
#include "Clock.h"
#include "IniFile.h"
#include "modConfig.h"
#include "TestDb.h"

#include <QDir>
#include <QFile>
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

private:
    void writeIni(const QString& section, const QString& key, const QString& value)
    {
        QVERIFY(IniFile(MainIniPath()).write(section, key, value));
    }
    QTemporaryDir* m_dir = nullptr;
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
    CloseConnection();
    Clock::setCurrent(nullptr);
    SetAppPath(QString());
    delete m_dir;
    m_dir = nullptr;
}

void tst_modConfig::defaultsAreWrittenBack()
{
    QVERIFY(!QFile::exists(MainIniPath()));
    ReadConfig();
    QCOMPARE(gProvider, QString("QSQLITE"));
    QCOMPARE(gDataSource, QDir(m_dir->path()).filePath("Data/QOV_DB.db"));
    QCOMPARE(gPersistSecurityInfo, QString("False"));
    QVERIFY(gDBUserID.isEmpty() && gDBPassword.isEmpty() && gInitialCatalog.isEmpty());
    QVERIFY(!gHideTableID && !gHideMenuUnits && !gShowCookwayTypes);
    QVERIFY(SaveConfig());

    IniFile ini(MainIniPath());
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
    QVERIFY(!gHideMenuUnits);
    QVERIFY(SaveConfig());
    QCOMPARE(ReadINI("HideTableID", "?", MainIniPath(), "TouchApp"), writtenBack);
    QCOMPARE(ReadINI("HideMenuUnits", "?", MainIniPath(), "TouchApp"), QString("0"));
}

void tst_modConfig::providers_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("server");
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
    QVERIFY(!gConnectionString.contains("Jet OLEDB:Database Password"));
    QVERIFY(gConnectionString.startsWith("Provider=" + provider + ";"));
}

void tst_modConfig::sqliteFiles_data()
{
    QTest::addColumn<QString>("dataSource");
    QTest::addColumn<QString>("expected"); // relative to the program folder unless absolute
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
    QFile::setPermissions(MainIniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadOther | QFileDevice::ReadGroup);
    ReadConfig();
    QVERIFY(SaveConfig());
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
    SetAppPath(blocker);
    ReadConfig();
    QVERIFY(!SaveConfig());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me"));
}

void tst_modConfig::connection_data()
{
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
    QVERIFY(qAbs(server.secsTo(QDateTime::currentDateTime())) < 120);

    // A copy held elsewhere (an outside object) works again after Reconnect.
    QSqlDatabase held = gConnection;
    gConnection.close();
    QVERIFY(!IsConnectionAlive());
    QCOMPARE(GetSystemDate(&fromServer), m_clock.now());
    QVERIFY(!fromServer);
    QVERIFY(Reconnect());
    QVERIFY(IsConnectionAlive());
    QSqlQuery q(held);
    QVERIFY(q.exec("SELECT 1"));
}

void tst_modConfig::failedOpenNeverShowsThePassword()
{
    ReadConfig();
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
    const QByteArray content("Standard Jet DB\0\0 not an SQLite file", 36);
    f.write(content);
    f.close();
    gDataSource = file;
    QVERIFY(!OpenConnection());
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
    QVERIFY(q.exec("CREATE VIEW vw_GetSystemDate AS SELECT 1 AS SysDate WHERE 1<>1"));
    QCOMPARE(GetSystemDate(&fromServer), m_clock.now());
    QVERIFY(!fromServer);
    QVERIFY(q.exec("DROP VIEW vw_GetSystemDate"));
    QVERIFY(q.exec("CREATE VIEW vw_GetSystemDate AS SELECT '2030-06-07 08:09:10.500' AS SysDate"));
    QCOMPARE(GetSystemDate(&fromServer), QDateTime(QDate(2030, 6, 7), QTime(8, 9, 10, 500)));
    QVERIFY(fromServer);
    gConnection.close();
    gConnection = QSqlDatabase();
}

QTEST_GUILESS_MAIN(tst_modConfig)
#include "tst_modConfig.moc"
