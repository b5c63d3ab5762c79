#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// Databases for tests: SQLite always, PostgreSQL when the test script started
// its server (QOV_TEST_PG_HOST ...). Each call gives a fresh, empty database.
namespace TestDb {

// "sqlite", and "postgres" when a server is there.
QStringList engines();

// Adds a QString column "engine" and one row per engine to a _data table.
void addEngineRows();

// A new empty database on the engine, opened under a unique connection name.
// tag names it (letters, digits, underscore). Fails the test when it cannot.
QSqlDatabase open(const QString& engine, const QString& tag);

// Another connection to the same database (for concurrency tests).
QSqlDatabase reopen(const QSqlDatabase& db, const QString& suffix);

// One statement with bound values; a failure is printed with the statement.
bool exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// The first value of the first row; invalid when there is none.
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// True once the server shows at least n backends of watch's PostgreSQL
// database waiting for a lock (a row, a table or an advisory lock); with
// kind, a lock of that kind ("advisory", "transactionid", ...).
bool lockWaiters(const QSqlDatabase& watch, int n, const QString& kind = QString());

// PostgreSQL: every update of a row of table then waits, after the row is
// written and before the statement ends, for the advisory lock key (take
// it with pg_advisory_lock(key) to hold the writers there, free it to let
// them go on).
bool holdUpdatesOf(const QSqlDatabase& db, const QString& table, int key);

// The same on a private connection to an SQLite file that exists.
QVariant scalarInFile(const QString& file, const QString& sql);

// Every file and folder under dir, as paths relative to it, by name.
QStringList filesUnder(const QString& dir);

} // namespace TestDb
