#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// MAIN.INI sections Connection and TouchApp, and the program's one database
// connection. Shared by the touch program and the back office.
//
// Provider names the engine: "QSQLITE" (and the Access provider
// "Microsoft.Jet.OLEDB.4.0" of older files, in any spelling) is the embedded
// SQLite database whose file is DataSource (default Data/QOV_DB.db in the
// program folder); "QPSQL" (and "SQLOLEDB.1") is a PostgreSQL server,
// DataSource "host" or "host:port", InitialCatalog the database.

// The six values of [Connection] and the three flags of [TouchApp].
extern QString gProvider;
extern QString gDataSource;
extern QString gInitialCatalog;
extern QString gPersistSecurityInfo;
extern QString gDBUserID;
extern QString gDBPassword;
extern bool gHideTableID;
extern bool gHideMenuUnits;
extern bool gShowCookwayTypes;
// What the connection goes to, for messages and logs: never the password.
extern QString gConnectionString;
// The program's one connection (named "gConnection").
extern QSqlDatabase gConnection;
// Why the last OpenConnection or Reconnect failed (never holds the password).
extern QString gConnectionError;

enum class DbEngine
{
    SQLite,
    PostgreSQL
};
DbEngine EngineOfProvider(const QString& provider);
// Where an SQLite DataSource points: the default file when empty, relative
// paths inside the program folder (Windows separators read as '/'), an
// Access file name (.mdb) as the SQLite file of the same name (.db).
QString SqliteFileOf(const QString& dataSource);
// DataSource as MAIN.INI keeps it: an SQLite file inside the program folder
// relative to it, so a copied program folder uses its own database.
QString StoredDataSource(const QString& provider, const QString& dataSource);

// The values of one connection, as a set-up form holds them before they
// become the globals.
struct ConnectionValues
{
    QString Provider;
    QString DataSource;
    QString InitialCatalog;
    QString UserID;
    QString Password;
};
ConnectionValues ConnectionValuesFromGlobals();
// The values become the connection globals; PersistSecurityInfo follows
// the user name ("False" when it is blank).
void SetConnectionGlobals(const ConnectionValues& v);
// The driver name of the values' engine ("QSQLITE" or "QPSQL").
QString DriverOfProvider(const QString& provider);
// Sets the values on a connection of the engine's driver, field by field
// (never as one connection string). SQLite: the file of DataSource, which
// opening never creates.
void ApplyConnectionValues(QSqlDatabase& db, const ConnectionValues& v);
// Opens a connection of its own with the values, proves it reaches a
// database, and closes it. gConnection is not touched; nothing is created
// (a missing SQLite file fails). False with the reason in error.
bool TestConnectionValues(const ConnectionValues& v, QString* error);
// The one explicit step that makes a new database: the SQLite file (and its
// folder), readable by its owner only, with the schema; a server database
// that exists gets the schema. An SQLite file that is there already is
// never touched: false. False with the reason in error.
bool CreateDatabase(const ConnectionValues& v, QString* error);

// The file the two routines read and write: MAIN.INI in the program folder.
QString MainIniPath();

// Reads both sections into the globals (missing keys take their defaults).
void ReadConfig();
// Writes both sections from the globals, the file readable by its owner
// only (it may hold the database password). False when it could not be
// written: the caller reports it.
bool SaveConfig();

// Opens gConnection from the globals and brings the schema up to date. A
// missing SQLite file fails: it is not created.
bool OpenConnection();
// Opens the connection again after it was lost; every copy of gConnection
// that other objects hold works again afterwards.
bool Reconnect();
// True when a query on gConnection succeeds. Depends on no table.
bool IsConnectionAlive();
// Closes gConnection for good (program exit); an SQLite write-ahead log is
// folded into the database file first.
void CloseConnection();

// The database server's clock (view vw_GetSystemDate); the program's clock
// when the server cannot be asked, and then fromServer is false.
QDateTime GetSystemDate(bool* fromServer = nullptr);
