/*
 * Keeps the program's connection settings in globals, reads and writes them in MAIN.INI, and
 * opens, tests, creates and closes databases from them. ReadConfig fills the globals,
 * SetConnectionGlobals replaces them with edited values, and OpenConnection or Reconnect turn them
 * into the shared gConnection through openFromGlobals. TestConnectionValues and CreateDatabase
 * instead each open a temporary named connection that they remove again. ApplyConnectionValues
 * maps ConnectionValues onto a QSqlDatabase, and SqliteFileOf resolves an SQLite data source to a
 * file path. Failures become text in gConnectionError or in the caller's error string.
 */
#include "modConfig.h"

#include "AppPath.h"
#include "ConnectionString.h"
#include "Clock.h"
#include "IniFile.h"
#include "Schema.h"
#include "SqlDialect.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

QString gProvider;
QString gDataSource;
QString gInitialCatalog;
// "True" or "False". SetConnectionGlobals derives it from whether the user name is blank;
// ReadConfig takes it as stored.
QString gPersistSecurityInfo;
QString gDBUserID;
QString gDBPassword;
bool gHideTableID = false;
bool gHideMenuUnits = false;
bool gShowCookwayTypes = false;
// Descriptive text built by describeConnection, used in logs; it never contains the password.
QString gConnectionString;
QSqlDatabase gConnection;
// Reason for the last failed open; each open clears it at its start.
QString gConnectionError;

Q_LOGGING_CATEGORY(lcConfig, "qov.config")

namespace {

// Qt registry name of the shared connection, used by openFromGlobals and CloseConnection to find
// it.
const QString kConnectionName = QStringLiteral("gConnection");
const QString kConnection = QStringLiteral("Connection");
const QString kTouchApp = QStringLiteral("TouchApp");

// Relative default that AppFile resolves against the program folder. ReadConfig also falls back to
// it when MAIN.INI has no DataSource.
const QString kDefaultDataSource = QStringLiteral("Data/QOV_DB.db");

QString defaultDataFile()
{
    return AppFile(kDefaultDataSource);
}

QString missingFile(const QString& file)
{
    return QStringLiteral("the database file %1 does not exist").arg(file);
}

// The database holds the members' data: its owner alone reads it, as
// MAIN.INI. SQLite gives its -wal and -shm files the same permissions.
void restrictToOwner(const QString& file)
{
    // Only files that exist and grant some group or other permission are changed, so a file
    // already limited to its owner is left alone. The owner's execute bit is dropped too.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& f : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")})
        if (QFileInfo::exists(f) && (QFile::permissions(f) & others))
            QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString describeConnection()
{
    // The catalogue appears only for a server provider. Example: provider QSQLITE, source
    // Data/QOV_DB.db, gPersistSecurityInfo False and no user give Provider=QSQLITE;Data
    // Source=Data/QOV_DB.db;Persist Security Info=False;User ID=.
    QString s = QStringLiteral("Provider=%1;Data Source=%2;").arg(gProvider, gDataSource);
    if (EngineOfProvider(gProvider) == DbEngine::PostgreSQL)
        s += QStringLiteral("Initial Catalog=%1;").arg(gInitialCatalog);
    s += QStringLiteral("Persist Security Info=%1;User ID=%2").arg(gPersistSecurityInfo, gDBUserID);
    return s;
}

bool fail(const QString& why)
{
    // Records and logs the reason with the descriptive string, closes gConnection if it is open,
    // and returns false so callers can write return fail(...).
    gConnectionError = why;
    qCWarning(lcConfig).noquote() << "database connection failed:" << why << "(" << gConnectionString << ")";
    if (gConnection.isOpen()) gConnection.close();
    return false;
}

bool openFromGlobals()
{
    gConnectionError.clear();
    // Rebuilt on every attempt, because SetConnectionGlobals changes the globals without updating
    // this text.
    gConnectionString = describeConnection();
    const DbEngine engine = EngineOfProvider(gProvider);
    const QString driver = DriverOfProvider(gProvider);

    // A registered connection for another driver cannot be reused. Every handle to it, gConnection
    // included, is released first, so removeDatabase finds none still in use.
    if (QSqlDatabase::contains(kConnectionName)) {
        QSqlDatabase existing = QSqlDatabase::database(kConnectionName, false);
        if (existing.driverName() != driver) {
            existing.close();
            gConnection = QSqlDatabase();
            existing = QSqlDatabase();
            QSqlDatabase::removeDatabase(kConnectionName);
        }
    }
    if (!QSqlDatabase::contains(kConnectionName)) QSqlDatabase::addDatabase(driver, kConnectionName);
    // Fetched without opening, because the values are applied below. An unknown or missing driver
    // yields an invalid connection.
    gConnection = QSqlDatabase::database(kConnectionName, false);
    if (!gConnection.isValid())
        return fail(QStringLiteral("the database driver %1 is not installed").arg(driver));
    // A still-open connection of the same driver is closed so that the new values apply on the
    // next open.
    if (gConnection.isOpen()) gConnection.close();

    // A missing file is a database that cannot be opened: the program offers
    // the connection set-up and creates nothing.
    const QString file = SqliteFileOf(gDataSource);
    if (engine == DbEngine::SQLite && !QFileInfo::exists(file)) return fail(missingFile(file));
    ApplyConnectionValues(gConnection, ConnectionValuesFromGlobals());
    if (!gConnection.open()) return fail(gConnection.lastError().text());
    // Permissions are narrowed only after a successful open, when the -wal and -shm files may
    // already exist.
    if (engine == DbEngine::SQLite) restrictToOwner(file);

    // For SQLite this also proves the file is a database: opening alone does not.
    QString prepareError;
    if (!SqlDialect::prepareConnection(gConnection, &prepareError))
        return fail(QStringLiteral("%1 is not a database of this system: %2").arg(file, prepareError));
    QString schemaError;
    // gConnection stays open only when both steps succeed; each failure closes it through fail.
    if (!Schema::Ensure(gConnection, &schemaError)) return fail(schemaError);
    return true;
}

} // namespace

void SetConnectionGlobals(const ConnectionValues& v)
{
    // Opens nothing and leaves gConnectionString as it was. gPersistSecurityInfo follows the user
    // name, so a user of only spaces gives False.
    gProvider = v.Provider;
    gDataSource = v.DataSource;
    gDBUserID = v.UserID;
    gDBPassword = v.Password;
    gInitialCatalog = v.InitialCatalog;
    gPersistSecurityInfo = v.UserID.trimmed().isEmpty() ? QStringLiteral("False") : QStringLiteral("True");
}

ConnectionValues ConnectionValuesFromGlobals()
{
    // The brace list fills ConnectionValues' members in their declaration order.
    return {gProvider, gDataSource, gInitialCatalog, gDBUserID, gDBPassword};
}

QString DriverOfProvider(const QString& provider)
{
    // There are only two drivers: anything EngineOfProvider does not treat as SQLite maps to
    // QPSQL.
    return EngineOfProvider(provider) == DbEngine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
}

void ApplyConnectionValues(QSqlDatabase& db, const ConnectionValues& v)
{
    if (EngineOfProvider(v.Provider) == DbEngine::SQLite) {
        // The driver gets the resolved file path, not the stored text. The busy timeout makes an
        // operation on a locked database wait up to 5000 ms before it fails.
        db.setDatabaseName(ConnectionString::sqliteOpenName(SqliteFileOf(v.DataSource), false));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_URI"));
        return;
    }
    QString host;
    // Stays -1, Qt's value for the driver's default port, unless splitHostPort finds a port in the
    // data source.
    int port = -1;
    ConnectionString::splitHostPort(v.DataSource, &host, &port);
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(v.InitialCatalog);
    db.setUserName(v.UserID);
    db.setPassword(v.Password);
    // connect_timeout is in seconds for the PostgreSQL client, so an unreachable server blocks
    // open for at most about that long.
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
}

bool TestConnectionValues(const ConnectionValues& v, QString* error)
{
    static int serial = 0;
    // A counter gives each test a connection name of its own.
    const QString name = QStringLiteral("qovConnectionTest%1").arg(++serial);
    QString why;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(DriverOfProvider(v.Provider), name);
        const bool sqlite = EngineOfProvider(v.Provider) == DbEngine::SQLite;
        const QString file = SqliteFileOf(v.DataSource);
        if (!db.isValid()) {
            why = QStringLiteral("the database driver %1 is not installed").arg(db.driverName());
        } else if (sqlite && !QFileInfo::exists(file)) {
            why = missingFile(file);
        } else {
            ApplyConnectionValues(db, v);
            // A test only reads: an SQLite file is opened read-only, so a
            // wrong file is left as it was.
            if (sqlite) {
                // Replaces the read-write name and options that ApplyConnectionValues set, and the
                // busy timeout goes with them.
                db.setDatabaseName(ConnectionString::sqliteOpenName(file, true));
                db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
            }
            if (!db.open()) {
                why = db.lastError().text();
            } else {
                // Opening an SQLite file proves nothing: reading its catalogue does.
                QSqlQuery q(db);
                // The server check is a constant query. In both cases a row has to come back for
                // ok.
                ok = q.exec(sqlite ? QStringLiteral("SELECT count(*) FROM sqlite_master")
                                   : QStringLiteral("SELECT 1")) &&
                     q.next();
                if (!ok) why = q.lastError().text();
                // The query is finished and the connection closed inside the block, before db goes
                // out of scope and removeDatabase runs.
                q.finish();
                db.close();
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    // why is empty on success, so *error is cleared then.
    if (error) *error = why.trimmed();
    return ok;
}

bool CreateDatabase(const ConnectionValues& v, QString* error)
{
    const bool sqlite = EngineOfProvider(v.Provider) == DbEngine::SQLite;
    const QString file = SqliteFileOf(v.DataSource);
    QString why;
    bool created = false;
    if (sqlite) {
        // Never over a database that is there: a new one only.
        QFile f(file);
        // An existing file is refused. Otherwise the folder is made and the file is created with
        // NewOnly, which also fails if the file appeared since the check, and with owner-only
        // permissions from the start.
        if (f.exists())
            why = QStringLiteral("the database file %1 already exists").arg(file);
        else if (!QDir().mkpath(QFileInfo(file).absolutePath()) ||
                 !f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            why = QStringLiteral("%1 cannot be created: %2").arg(file, f.errorString());
        else
            created = true;
        // The empty file is left for the driver to open and fill; closing a QFile that was never
        // opened does nothing.
        f.close();
    }
    // The server path comes here directly. The database named by InitialCatalog must already
    // exist, because open fails without it; only the schema is created in it.
    if (why.isEmpty()) {
        const QString name = QStringLiteral("qovCreate_") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(DriverOfProvider(v.Provider), name);
            ApplyConnectionValues(db, v);
            // The chain keeps the first failure in why. prepareConnection and Ensure write their
            // own reason, the generic text is used only when they fail without one, and success
            // clears why.
            if (!db.isValid())
                why = QStringLiteral("the database driver %1 is not installed").arg(DriverOfProvider(v.Provider));
            else if (!db.open())
                why = db.lastError().text();
            else if (SqlDialect::prepareConnection(db, &why) && Schema::Ensure(db, &why))
                why.clear();
            else if (why.isEmpty())
                why = QStringLiteral("the schema could not be created");
            if (db.isOpen()) {
                // The log is folded into the main file before closing, so the new database is left
                // as a single file.
                if (sqlite) QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    // Files are deleted only when this call created the main file, so a failure never removes a
    // database that was there before.
    if (!why.isEmpty() && created)
        for (const QString& f : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")})
            QFile::remove(f);
    if (error) *error = why.trimmed();
    return why.isEmpty();
}

DbEngine EngineOfProvider(const QString& provider)
{
    return ConnectionString::isSqliteProvider(provider) ? DbEngine::SQLite : DbEngine::PostgreSQL;
}

QString SqliteFileOf(const QString& dataSource)
{
    QString s = dataSource.trimmed();
    // A Windows path ("C:\...") of an older installation means nothing here.
    if (s.isEmpty() || QRegularExpression(QStringLiteral("^[A-Za-z]:[\\\\/]")).match(s).hasMatch())
        return defaultDataFile();
    s.replace('\\', '/'); // a relative path of an older installation: Data\QOV_DB.mdb
    // Example: "Data\QOV_DB.mdb" becomes Data/QOV_DB.db. AppFile then makes it absolute under the
    // program folder, and cleanPath removes . and .. parts.
    if (s.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive))
        s = s.left(s.size() - 4) + QStringLiteral(".db");
    if (QDir::isRelativePath(s)) s = AppFile(s);
    return QDir::cleanPath(s);
}

QString StoredDataSource(const QString& provider, const QString& dataSource)
{
    // A file inside the program folder is stored relative to it, so moving the whole folder keeps
    // the path valid. A server source, a blank one or a file outside keeps the text as given.
    // Example: <program folder>/Data/QOV_DB.db is stored as Data/QOV_DB.db.
    if (EngineOfProvider(provider) != DbEngine::SQLite || dataSource.trimmed().isEmpty()) return dataSource;
    const QString file = SqliteFileOf(dataSource);
    const QString relative = QDir(AppPath()).relativeFilePath(file);
    // relativeFilePath starts with ../ for a file outside the folder, and gives an absolute path
    // when no relative one exists, as for another drive.
    if (relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative)) return dataSource;
    return relative;
}

QString MainIniPath()
{
    return AppFile(QStringLiteral("MAIN.INI"));
}

void ReadConfig()
{
    const QString file = MainIniPath();
    // Each key falls back to a default when MAIN.INI lacks it: QSQLITE, an empty password, user
    // and catalogue, False, and the default data file.
    gProvider = ReadINI(QStringLiteral("Provider"), QStringLiteral("QSQLITE"), file, kConnection);
    gDBPassword = ReadINI(QStringLiteral("Password"), QString(), file, kConnection);
    gPersistSecurityInfo =
        ReadINI(QStringLiteral("PersistSecurityInfo"), QStringLiteral("False"), file, kConnection);
    gDBUserID = ReadINI(QStringLiteral("UserID"), QString(), file, kConnection);
    gInitialCatalog = ReadINI(QStringLiteral("InitialCatalog"), QString(), file, kConnection);
    gDataSource = ReadINI(QStringLiteral("DataSource"), kDefaultDataSource, file, kConnection);
    // Only the descriptive text is updated; nothing is opened here.
    gConnectionString = describeConnection();
    const QString zero = QStringLiteral("0");
    // Each flag is true for any stored text other than "0", such as "1" or "yes".
    gHideTableID = ReadINI(QStringLiteral("HideTableID"), zero, file, kTouchApp) != zero;
    gHideMenuUnits = ReadINI(QStringLiteral("HideMenuUnits"), zero, file, kTouchApp) != zero;
    gShowCookwayTypes = ReadINI(QStringLiteral("ShowCookwayTypes"), zero, file, kTouchApp) != zero;
}

bool SaveConfig()
{
    IniFile ini(MainIniPath());
    ini.setOwnerOnly(true);
    // ok starts from restrictToOwner, and each write runs before being ANDed in, so every key is
    // still attempted after an earlier failure.
    bool ok = ini.restrictToOwner();
    const auto put = [&](const QString& section, const char* key, const QString& value) {
        ok = ini.write(section, QLatin1String(key), value) && ok;
    };
    put(kConnection, "Provider", gProvider);
    put(kConnection, "Password", gDBPassword);
    put(kConnection, "PersistSecurityInfo", gPersistSecurityInfo);
    put(kConnection, "UserID", gDBUserID);
    put(kConnection, "InitialCatalog", gInitialCatalog);
    // Goes through StoredDataSource, so a file inside the program folder is written as a relative
    // path.
    put(kConnection, "DataSource", StoredDataSource(gProvider, gDataSource));
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    put(kTouchApp, "HideTableID", flag(gHideTableID));
    put(kTouchApp, "HideMenuUnits", flag(gHideMenuUnits));
    put(kTouchApp, "ShowCookwayTypes", flag(gShowCookwayTypes));
    if (!ok) qCWarning(lcConfig).noquote() << "cannot write" << ini.path();
    return ok;
}

bool OpenConnection()
{
    return openFromGlobals();
}

bool Reconnect()
{
    // The same open as OpenConnection: openFromGlobals closes or replaces any earlier gConnection
    // first.
    return openFromGlobals();
}

bool IsConnectionAlive()
{
    // Needs a round trip and not only the open flag, so a server connection that dropped reports
    // false.
    if (!gConnection.isValid() || !gConnection.isOpen()) return false;
    QSqlQuery q(gConnection);
    return q.exec(QStringLiteral("SELECT 1")) && q.next();
}

void CloseConnection()
{
    // A clean end folds the write-ahead log into the file: the file alone
    // then holds every change (copied, backed up or moved).
    if (gConnection.isValid() && gConnection.isOpen() && gConnection.driverName() == QLatin1String("QSQLITE")) {
        QSqlQuery q(gConnection);
        if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !q.next()) {
            qCWarning(lcConfig).noquote() << "the write-ahead log was not folded in:" << q.lastError().text();
        } else if (q.value(0).toInt() != 0) {
            // The statement succeeds even when a reader keeps the log: its
            // row says busy, with the log's pages and how many were copied.
            qCWarning(lcConfig).noquote()
                << QStringLiteral("the write-ahead log was not folded in: another connection is still reading it "
                                  "(%1 of %2 pages copied)")
                       .arg(q.value(2).toInt())
                       .arg(q.value(1).toInt());
        }
        // finish releases the statement before the connection is closed below.
        q.finish();
    }
    if (gConnection.isValid()) gConnection.close();
    // gConnection is reset before removeDatabase, so no handle to the named connection remains.
    gConnection = QSqlDatabase();
    if (QSqlDatabase::contains(kConnectionName)) QSqlDatabase::removeDatabase(kConnectionName);
}

QDateTime GetSystemDate(bool* fromServer)
{
    if (fromServer) *fromServer = false;
    // The local clock is the fallback for every failure: no open connection, a failed query, or a
    // value that parses as no date.
    QDateTime result = Clock::current().now();
    if (!gConnection.isValid() || !gConnection.isOpen()) return result;
    QSqlQuery q(gConnection);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT * FROM vw_GetSystemDate")) || !q.next()) return result;
    const QVariant v = q.value(0);
    QDateTime t;
    // The view's value may arrive as a date-time or as text. Text is tried in two fixed formats,
    // with and without milliseconds, and then as ISO 8601 with milliseconds.
    if (v.typeId() == QMetaType::QDateTime) {
        t = v.toDateTime();
    } else {
        const QString s = v.toString().trimmed();
        for (const char* f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss"}) {
            t = QDateTime::fromString(s, QLatin1String(f));
            if (t.isValid()) break;
        }
        if (!t.isValid()) t = QDateTime::fromString(s, Qt::ISODateWithMs);
    }
    if (!t.isValid()) return result;
    // A time given in UTC or with an offset is converted to local time before it is returned.
    if (t.timeSpec() != Qt::LocalTime) t = t.toLocalTime();
    // Set only after a valid time has been read from the view, so false always means the local
    // clock was used.
    if (fromServer) *fromServer = true;
    return t;
}
