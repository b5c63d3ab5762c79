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

QString gProvider;
QString gDataSource;
QString gInitialCatalog;
QString gPersistSecurityInfo;
QString gDBUserID;
QString gDBPassword;
bool gHideTableID = false;
bool gHideMenuUnits = false;
bool gShowCookwayTypes = false;
QString gConnectionString;
QSqlDatabase gConnection;
QString gConnectionError;

Q_LOGGING_CATEGORY(lcConfig, "qov.config")

namespace {

const QString kConnectionName = QStringLiteral("gConnection");
const QString kConnection = QStringLiteral("Connection");
const QString kTouchApp = QStringLiteral("TouchApp");

QString defaultDataFile()
{
    return AppFile(QStringLiteral("Data/QOV_DB.db"));
}

QString describeConnection()
{
    QString s = QStringLiteral("Provider=%1;Data Source=%2;").arg(gProvider, gDataSource);
    if (EngineOfProvider(gProvider) == DbEngine::PostgreSQL)
        s += QStringLiteral("Initial Catalog=%1;").arg(gInitialCatalog);
    s += QStringLiteral("Persist Security Info=%1;User ID=%2").arg(gPersistSecurityInfo, gDBUserID);
    return s;
}

bool fail(const QString& why)
{
    gConnectionError = why;
    qCWarning(lcConfig).noquote() << "database connection failed:" << why << "(" << gConnectionString << ")";
    if (gConnection.isOpen()) gConnection.close();
    return false;
}

bool openFromGlobals()
{
    gConnectionError.clear();
    gConnectionString = describeConnection();
    const DbEngine engine = EngineOfProvider(gProvider);
    const QString driver = DriverOfProvider(gProvider);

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
    gConnection = QSqlDatabase::database(kConnectionName, false);
    if (!gConnection.isValid())
        return fail(QStringLiteral("the database driver %1 is not installed").arg(driver));
    if (gConnection.isOpen()) gConnection.close();

    if (engine == DbEngine::SQLite) QDir().mkpath(QFileInfo(SqliteFileOf(gDataSource)).absolutePath());
    ApplyConnectionValues(gConnection, ConnectionValuesFromGlobals());
    if (!gConnection.open()) return fail(gConnection.lastError().text());

    // For SQLite this also proves the file is a database: opening alone does not.
    QString prepareError;
    if (!SqlDialect::prepareConnection(gConnection, &prepareError))
        return fail(QStringLiteral("%1 is not a database of this system: %2")
                        .arg(gConnection.databaseName(), prepareError));
    QString schemaError;
    if (!Schema::Ensure(gConnection, &schemaError)) return fail(schemaError);
    return true;
}

} // namespace

void SetConnectionGlobals(const ConnectionValues& v)
{
    gProvider = v.Provider;
    gDataSource = v.DataSource;
    gDBUserID = v.UserID;
    gDBPassword = v.Password;
    gInitialCatalog = v.InitialCatalog;
    gPersistSecurityInfo = v.UserID.trimmed().isEmpty() ? QStringLiteral("False") : QStringLiteral("True");
}

ConnectionValues ConnectionValuesFromGlobals()
{
    return {gProvider, gDataSource, gInitialCatalog, gDBUserID, gDBPassword};
}

QString DriverOfProvider(const QString& provider)
{
    return EngineOfProvider(provider) == DbEngine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
}

void ApplyConnectionValues(QSqlDatabase& db, const ConnectionValues& v)
{
    if (EngineOfProvider(v.Provider) == DbEngine::SQLite) {
        db.setDatabaseName(SqliteFileOf(v.DataSource));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        return;
    }
    QString host;
    int port = -1;
    ConnectionString::splitHostPort(v.DataSource, &host, &port);
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(v.InitialCatalog);
    db.setUserName(v.UserID);
    db.setPassword(v.Password);
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
}

bool TestConnectionValues(const ConnectionValues& v, QString* error)
{
    static int serial = 0;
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
            const QFileInfo dir(QFileInfo(file).absolutePath());
            ok = (dir.isDir() && dir.isWritable()) || (!dir.exists() && QDir().mkpath(dir.filePath()));
            if (!ok) why = QStringLiteral("%1 cannot be created").arg(file);
        } else {
            ApplyConnectionValues(db, v);
            // A test only reads: an SQLite file is opened read-only, so a
            // wrong file is left as it was.
            if (sqlite) db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (!db.open()) {
                why = db.lastError().text();
            } else {
                // Opening an SQLite file proves nothing: reading its catalogue does.
                QSqlQuery q(db);
                ok = q.exec(sqlite ? QStringLiteral("SELECT count(*) FROM sqlite_master")
                                   : QStringLiteral("SELECT 1")) &&
                     q.next();
                if (!ok) why = q.lastError().text();
                q.finish();
                db.close();
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (error) *error = why.trimmed();
    return ok;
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
    if (s.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive))
        s = s.left(s.size() - 4) + QStringLiteral(".db");
    if (QDir::isRelativePath(s)) s = AppFile(s);
    return QDir::cleanPath(s);
}

QString MainIniPath()
{
    return AppFile(QStringLiteral("MAIN.INI"));
}

void ReadConfig()
{
    const QString file = MainIniPath();
    gProvider = ReadINI(QStringLiteral("Provider"), QStringLiteral("QSQLITE"), file, kConnection);
    gDBPassword = ReadINI(QStringLiteral("Password"), QString(), file, kConnection);
    gPersistSecurityInfo =
        ReadINI(QStringLiteral("PersistSecurityInfo"), QStringLiteral("False"), file, kConnection);
    gDBUserID = ReadINI(QStringLiteral("UserID"), QString(), file, kConnection);
    gInitialCatalog = ReadINI(QStringLiteral("InitialCatalog"), QString(), file, kConnection);
    gDataSource = ReadINI(QStringLiteral("DataSource"), defaultDataFile(), file, kConnection);
    gConnectionString = describeConnection();
    const QString zero = QStringLiteral("0");
    gHideTableID = ReadINI(QStringLiteral("HideTableID"), zero, file, kTouchApp) != zero;
    gHideMenuUnits = ReadINI(QStringLiteral("HideMenuUnits"), zero, file, kTouchApp) != zero;
    gShowCookwayTypes = ReadINI(QStringLiteral("ShowCookwayTypes"), zero, file, kTouchApp) != zero;
}

bool SaveConfig()
{
    IniFile ini(MainIniPath());
    ini.setOwnerOnly(true);
    bool ok = ini.restrictToOwner();
    const auto put = [&](const QString& section, const char* key, const QString& value) {
        ok = ini.write(section, QLatin1String(key), value) && ok;
    };
    put(kConnection, "Provider", gProvider);
    put(kConnection, "Password", gDBPassword);
    put(kConnection, "PersistSecurityInfo", gPersistSecurityInfo);
    put(kConnection, "UserID", gDBUserID);
    put(kConnection, "InitialCatalog", gInitialCatalog);
    put(kConnection, "DataSource", gDataSource);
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
    return openFromGlobals();
}

bool IsConnectionAlive()
{
    if (!gConnection.isValid() || !gConnection.isOpen()) return false;
    QSqlQuery q(gConnection);
    return q.exec(QStringLiteral("SELECT 1")) && q.next();
}

void CloseConnection()
{
    if (gConnection.isValid()) gConnection.close();
    gConnection = QSqlDatabase();
    if (QSqlDatabase::contains(kConnectionName)) QSqlDatabase::removeDatabase(kConnectionName);
}

QDateTime GetSystemDate(bool* fromServer)
{
    if (fromServer) *fromServer = false;
    QDateTime result = Clock::current().now();
    if (!gConnection.isValid() || !gConnection.isOpen()) return result;
    QSqlQuery q(gConnection);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT * FROM vw_GetSystemDate")) || !q.next()) return result;
    const QVariant v = q.value(0);
    QDateTime t;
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
    if (t.timeSpec() != Qt::LocalTime) t = t.toLocalTime();
    if (fromServer) *fromServer = true;
    return t;
}
