#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>

// A whole connection string as the service tools keep it in MAIN.INI
// ("Provider=...;Data Source=...;Initial Catalog=...;User ID=...;Password=...").
// The providers of older files map as for the programs' own settings: the
// Access and SQLite providers open an SQLite file, every other provider a
// PostgreSQL server. "Integrated Security=SSPI" logs in as the operating
// system's user (peer authentication), with no user name or password.
namespace ConnectionString {

// Keys lower-cased with blanks removed ("initialcatalog"); a value may be
// quoted with ' or " to hold a ';'.
QMap<QString, QString> parse(const QString& text);

// True for the providers of an SQLite file: empty, the Access provider
// ("Microsoft.Jet.OLEDB.4.0") and "QSQLITE", in any spelling.
bool isSqliteProvider(const QString& provider);

// "host", "host:port", "host,port" (the server providers' spelling) or "[v6]:port".
void splitHostPort(const QString& source, QString* host, int* port);

// The name an SQLite file is opened by (with the option QSQLITE_OPEN_URI):
// "mode=rw" (or "ro") never creates it, so a mistyped, moved or removed file
// fails to open instead of becoming a new, empty database.
QString sqliteOpenName(const QString& file, bool readOnly = false);

// Opens a connection under connectionName from the text; relative SQLite
// files lie in baseDir. The schema is brought up to date. The error never
// holds the password.
bool open(const QString& text, const QString& connectionName, const QString& baseDir, QSqlDatabase* db,
          QString* error);

} // namespace ConnectionString
