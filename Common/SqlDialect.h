#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// The one place that knows how SQLite and PostgreSQL differ. Nothing else in
// the suite tests the engine.
namespace SqlDialect {

enum class Engine
{
    SQLite,
    PostgreSQL,
    Other
};

Engine engineOf(const QSqlDatabase& db);
inline bool isPostgres(const QSqlDatabase& db)
{
    return engineOf(db) == Engine::PostgreSQL;
}

// True while the connection is inside a transaction begun by anyone (this
// program's QSqlDatabase::transaction() or a BEGIN sent as plain SQL), as the
// engine's own client library reports it.
bool inTransaction(const QSqlDatabase& db);

// Begins a transaction that is to write. SQLite: BEGIN IMMEDIATE, so the
// unit takes the write lock at its start and waits its turn (busy time-out)
// there; a deferred one that read first fails at once with "database is
// locked" when another writer committed meanwhile. Elsewhere the driver's
// own begin. Commit and roll back through QSqlDatabase as usual.
bool beginTransaction(QSqlDatabase& db, QString* error = nullptr);

// Begins a writer's transaction that no other one begun here runs beside
// until it ends: a unit that checks rows and then writes them (the card-log
// replay, a package import) never sees them change between the two, however
// many programs run. SQLite: BEGIN IMMEDIATE already admits one writer at a
// time. PostgreSQL: one transaction-level advisory lock, taken first, waited
// for as long as lock_timeout allows.
bool beginExclusiveTransaction(QSqlDatabase& db, QString* error = nullptr);

// Appended to a SELECT of a writer's transaction that reads rows to change
// them: the rows read are the rows written over, however many programs
// write them. PostgreSQL: " FOR UPDATE" (the read waits for a writer that
// holds a row, then sees its commit, and holds the rows until the end).
// SQLite: nothing; the transaction's write lock already keeps every other
// writer out.
QString rowLockClause(const QSqlDatabase& db);

// True when a failed statement failed for a reason that can pass and the
// same work may succeed later: a lock not granted in time, a lost
// connection, a full disk, an I/O error, too little memory, a serialisation
// conflict, a cancelled statement. False for what the statement itself asked (a constraint, a
// value, a missing column).
bool isPassingError(const QSqlDatabase& db, const QSqlError& error);

// True when the server ended the statement's transaction to break a
// deadlock or a serialisation conflict (PostgreSQL 40P01, 40001): the same
// work in a new transaction may pass.
bool isConflict(const QSqlDatabase& db, const QSqlError& error);

// Begins a transaction whose reads all see one snapshot, and whose writes
// fail when another connection changed the same rows after that snapshot
// (PostgreSQL: repeatable read; SQLite in write-ahead mode already works so).
bool beginSnapshotTransaction(QSqlDatabase& db);

// Inside a transaction that fills tables: on, every execution of a prepared
// statement is planned with its own values and the tables' present size
// (PostgreSQL would otherwise keep a plan made while a table was empty and
// scan it whole from then on); off, plans are kept again. Ends with the
// transaction.
bool planEachExecution(QSqlDatabase& db, bool on = true);
// The opposite, for a statement run many times over key lookups: on, it is
// planned once and the plan kept whatever its values (planning a long list
// of keys costs more than running it); off, the server chooses again. Ends
// with the transaction.
bool planOnce(QSqlDatabase& db, bool on = true);

// Settings of a newly opened connection. SQLite: write-ahead log (so
// readers never wait for the writer) and temporary files in memory (a
// savepoint's undo pages then never go to disk); asking for the log also
// proves that the file is an SQLite database at all. False with *error when
// the engine refuses.
bool prepareConnection(const QSqlDatabase& db, QString* error);

// "name" quoted as an identifier (for columns that are keywords, e.g. IsNull).
QString quoteIdent(const QString& name);

// Escapes % _ and the escape character itself for a LIKE pattern; use with
// likeEscapeClause() after the pattern: col LIKE ? ESCAPE '\'.
QString escapeLike(const QString& text);
QString likeEscapeClause();

// SQL expression for the server's local date and time.
QString nowExpression(const QSqlDatabase& db);
// The server's local time that many seconds ago, in the same form.
QString nowMinusSeconds(const QSqlDatabase& db, int seconds);

// Column types for DDL written once for both engines.
QString moneyType(); // NUMERIC(19,4)
QString dateTimeType(const QSqlDatabase& db);
QString textType(int length = 0);
QString autoIdType(const QSqlDatabase& db); // integer primary key that numbers itself
// Makes the next number an autoIdType column gives above last (rows copied
// in with their own numbers, e.g. settled rows that keep the number they
// had while open). Never moves it back, a counter set ahead by hand
// included. False with *error when refused.
bool continueAutoId(const QSqlDatabase& db, const QString& table, const QString& column, qint64 last,
                    QString* error = nullptr);
// Moves the counter of each autoIdType column (table, column) past the
// highest number its table holds where rows were written with their own
// numbers and the counter stayed behind (PostgreSQL; SQLite's counter never
// gives a number a row holds). Looks first and writes only where the next
// number the counter hands out is one a row holds, with the table locked
// against inserts (waiting at most 5 s for it, or the session's own
// lock_timeout); never moves a counter back, one set ahead by hand
// included, so it may run on every open. False with *error, naming the
// table, when refused.
bool autoIdsPastRows(QSqlDatabase& db, const QList<QPair<QString, QString>>& columns,
                     QString* error = nullptr);

} // namespace SqlDialect
