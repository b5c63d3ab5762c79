#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The database of the suite, one definition for SQLite and PostgreSQL.
// Ensure() creates what is missing on first open and upgrades an older
// database (new tables, new columns appended, indexes, the server-clock view);
// the applied version is kept in sys_Version (Component "Schema").
namespace Schema {

// Raise when a table or column is added; columns are only ever appended so
// that field numbers (column positions) never move.
constexpr int CurrentVersion = 3;

// Creates or upgrades the schema, in one transaction. Changes nothing when
// the database is already current. Refuses a database written by a newer
// version. Call it on a connection with no open transaction.
bool Ensure(QSqlDatabase& db, QString* error = nullptr);

// Schema version recorded in the database: 0 when none, -1 when unreadable.
int InstalledVersion(const QSqlDatabase& db);

// Every table of the definition, in creation order.
QStringList TableNames();
// Column names of one table in field order (1-based field n = index n-1);
// empty for an unknown table.
QStringList ColumnNames(const QString& table);

// What the record classes need to know of a column: its name, its kind
// (id, code, name, text, memo, int, bigint, money, flag, state, dt, blob, serial)
// and whether it belongs to the primary key. In field order.
struct ColumnInfo
{
    QString name;
    QString kind;
    bool key = false;
    QString defaultValue; // a "default:" of the definition, else empty
};
QList<ColumnInfo> Columns(const QString& table);
// The most characters a text column of that kind holds (id 40, code 20,
// name 100, text 255); 0 for memo (no limit) and for kinds that are not text.
int TextLength(const QString& kind);

// Runs a demo data file (portable SQL statements ending with ';' at line
// end, "--" comment lines) in one transaction. Refuses a database that
// already holds users, so it never mixes demo rows into real data.
bool LoadDemoData(QSqlDatabase& db, const QString& file, QString* error = nullptr);

namespace detail {
// One table: columns as "Name type [pk] [nn] [unique]" separated by commas,
// where type is one of id, code, name, text, memo, int, bigint, money, flag, state,
// dt, blob, serial; a "PRIMARY KEY(...)" element is passed through.
// Indexes as "[UNIQUE ]name(col, ...)".
struct TableDef
{
    QString name;
    QString columns;
    QStringList indexes;
};
void addBillTables(QList<TableDef>& t);
void addPrintTables(QList<TableDef>& t);
void addMenuTables(QList<TableDef>& t);
void addSystemTables(QList<TableDef>& t);
void addMemberTables(QList<TableDef>& t);
void addQueryTables(QList<TableDef>& t);
} // namespace detail

} // namespace Schema
