#include "SqlDialect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace SqlDialect {

Engine engineOf(const QSqlDatabase& db)
{
    const QString d = db.driverName();
    if (d == QLatin1String("QSQLITE")) return Engine::SQLite;
    if (d == QLatin1String("QPSQL")) return Engine::PostgreSQL;
    return Engine::Other;
}

bool inTransaction(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || !h.typeName()) return false;
    const QByteArray type(h.typeName());
    if (type == "sqlite3*") {
        sqlite3* handle = *static_cast<sqlite3* const*>(h.constData());
        return handle && sqlite3_get_autocommit(handle) == 0;
    }
    if (type == "PGconn*" || type == "pg_conn*") {
        const PGconn* handle = *static_cast<const PGconn* const*>(h.constData());
        // Active, in a transaction block or in a failed one all mean inside.
        return handle && PQtransactionStatus(handle) != PQTRANS_IDLE;
    }
    return false;
}

bool beginTransaction(QSqlDatabase& db, QString* error)
{
    if (engineOf(db) == Engine::SQLite) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) return true;
        if (error) *error = q.lastError().text();
        return false;
    }
    if (db.transaction()) return true;
    if (error) *error = db.lastError().text();
    return false;
}

bool beginExclusiveTransaction(QSqlDatabase& db, QString* error)
{
    if (!beginTransaction(db, error)) return false;
    if (engineOf(db) != Engine::PostgreSQL) return true;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(7316403)"))) return true;
    if (error) *error = q.lastError().text();
    db.rollback();
    return false;
}

QString rowLockClause(const QSqlDatabase& db)
{
    return engineOf(db) == Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString();
}

bool isPassingError(const QSqlDatabase& db, const QSqlError& error)
{
    if (!error.isValid()) return false;
    const QString code = error.nativeErrorCode();
    switch (engineOf(db)) {
    case Engine::SQLite: {
        // Qt's driver calls every failed step a connection error: only the
        // engine's own code tells.
        bool ok = false;
        const int primary = code.toInt(&ok) & 0xff;
        if (!ok) return false;
        switch (primary) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_INTERRUPT:
        case SQLITE_READONLY:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
            return true;
        default:
            return false;
        }
    }
    case Engine::PostgreSQL: {
        if (error.type() == QSqlError::ConnectionError) return true;
        // A statement on a connection that went away may carry no state.
        const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
        if (h.isValid() && h.typeName() &&
            (QByteArray(h.typeName()) == "PGconn*" || QByteArray(h.typeName()) == "pg_conn*")) {
            const PGconn* handle = *static_cast<const PGconn* const*>(h.constData());
            if (!handle || PQstatus(handle) == CONNECTION_BAD) return true;
        }
        // Connection, resources, operator intervention, system errors;
        // serialisation, deadlock, lock not granted, statement cancelled.
        for (const char* cls : {"08", "53", "57P", "58"})
            if (code.startsWith(QLatin1String(cls))) return true;
        for (const char* state : {"40001", "40P01", "55P03", "57014"})
            if (code == QLatin1String(state)) return true;
        return false;
    }
    case Engine::Other:
        return false;
    }
    return false;
}

bool isConflict(const QSqlDatabase& db, const QSqlError& error)
{
    if (!error.isValid() || engineOf(db) != Engine::PostgreSQL) return false;
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("40P01") || code == QLatin1String("40001");
}

bool beginSnapshotTransaction(QSqlDatabase& db)
{
    if (!db.transaction()) return false;
    if (engineOf(db) != Engine::PostgreSQL) return true;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"))) return true;
    db.rollback();
    return false;
}

static bool setPlanCacheMode(QSqlDatabase& db, const QString& mode)
{
    if (engineOf(db) != Engine::PostgreSQL) return true;
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SET LOCAL plan_cache_mode = ") + mode);
}

bool planEachExecution(QSqlDatabase& db, bool on)
{
    return setPlanCacheMode(db, on ? QStringLiteral("force_custom_plan") : QStringLiteral("auto"));
}

bool planOnce(QSqlDatabase& db, bool on)
{
    return setPlanCacheMode(db, on ? QStringLiteral("force_generic_plan") : QStringLiteral("auto"));
}

bool prepareConnection(const QSqlDatabase& db, QString* error)
{
    if (engineOf(db) != Engine::SQLite) return true;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next() ||
        !q.exec(QStringLiteral("PRAGMA temp_store=MEMORY"))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    return true;
}

QString quoteIdent(const QString& name)
{
    QString n = name;
    n.replace('"', QStringLiteral("\"\""));
    return '"' + n + '"';
}

QString escapeLike(const QString& text)
{
    QString r;
    r.reserve(text.size());
    for (QChar c : text) {
        if (c == '\\' || c == '%' || c == '_') r += '\\';
        r += c;
    }
    return r;
}

QString likeEscapeClause()
{
    return QStringLiteral(" ESCAPE '\\'");
}

QString nowExpression(const QSqlDatabase& db)
{
    if (isPostgres(db)) return QStringLiteral("LOCALTIMESTAMP");
    return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f','now','localtime')");
}

QString nowMinusSeconds(const QSqlDatabase& db, int seconds)
{
    if (isPostgres(db)) return QStringLiteral("(LOCALTIMESTAMP - INTERVAL '%1 seconds')").arg(seconds);
    return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f','now','localtime','%1 seconds')").arg(-seconds);
}

QString moneyType()
{
    return QStringLiteral("NUMERIC(19,4)");
}

QString dateTimeType(const QSqlDatabase& db)
{
    return isPostgres(db) ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME");
}

QString textType(int length)
{
    return length > 0 ? QStringLiteral("VARCHAR(%1)").arg(length) : QStringLiteral("TEXT");
}

QString autoIdType(const QSqlDatabase& db)
{
    return isPostgres(db) ? QStringLiteral("SERIAL PRIMARY KEY")
                          : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

namespace {

// A PostgreSQL counter as nextval() sees it. Its last value alone does not
// tell: a counter set or restarted by hand (setval(..., false), ALTER
// SEQUENCE ... RESTART) has not handed out its value yet, and
// pg_sequence_last_value() is NULL for it.
struct Counter
{
    QString sequence; // as the catalogue names it, quoted where needed
    qint64 next = 0;  // the number nextval() hands out next
};

// The counter of the column, if it has one. False with *error when the
// server refuses; true with an empty sequence for a column without one.
bool counterOf(const QSqlDatabase& db, const QString& table, const QString& column, Counter* counter,
               QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Unquoted names fold to lower case; the column name is taken as written.
    q.prepare(QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"));
    q.addBindValue(table.toLower());
    q.addBindValue(column.toLower());
    if (!q.exec() || !q.next()) {
        if (error) *error = q.lastError().text();
        return false;
    }
    counter->sequence = q.value(0).toString();
    if (counter->sequence.isEmpty()) return true;
    // The name comes from the catalogue, already quoted as an identifier.
    q.prepare(
        QStringLiteral("SELECT CASE WHEN c.is_called THEN c.last_value + p.seqincrement ELSE c.last_value "
                       "END FROM %1 AS c, pg_sequence AS p WHERE p.seqrelid = ?::regclass")
            .arg(counter->sequence));
    q.addBindValue(counter->sequence);
    if (!q.exec() || !q.next()) {
        if (error) *error = q.lastError().text();
        return false;
    }
    counter->next = q.value(0).toLongLong();
    return true;
}

// Sets the counter so that it hands out last + 1 next, where that is ahead
// of what it would hand out.
bool counterPast(const QSqlDatabase& db, const Counter& counter, qint64 last, QString* error)
{
    if (counter.sequence.isEmpty() || last < counter.next) return true;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT setval(?::regclass, ?)"));
    q.addBindValue(counter.sequence);
    q.addBindValue(last);
    if (q.exec()) return true;
    if (error) *error = q.lastError().text();
    return false;
}

} // namespace

bool continueAutoId(const QSqlDatabase& db, const QString& table, const QString& column, qint64 last,
                    QString* error)
{
    if (last < 1) return true;
    if (isPostgres(db)) {
        Counter counter;
        return counterOf(db, table, column, &counter, error) && counterPast(db, counter, last, error);
    }
    QSqlQuery q(db);
    auto run = [&](const QString& sql, const QVariantList& values) {
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (q.exec()) return true;
        if (error) *error = q.lastError().text();
        return false;
    };
    Q_UNUSED(column) // an AUTOINCREMENT table has one counter
    if (!run(QStringLiteral("UPDATE sqlite_sequence SET seq = MAX(seq, ?) WHERE name = ?"), {last, table}))
        return false;
    if (q.numRowsAffected() > 0) return true;
    return run(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, last});
}

bool autoIdsPastRows(QSqlDatabase& db, const QList<QPair<QString, QString>>& columns, QString* error)
{
    if (!isPostgres(db) || columns.isEmpty()) return true;
    QSqlQuery q(db);
    const auto failed = [&] {
        if (error) *error = q.lastError().text();
        return false;
    };
    // One query for all: the columns whose highest number is past the
    // counter's last value, or whose counter has handed out none since it
    // was set (only its own state tells where it stands). Names come from
    // the schema; a column without a counter of its own (an older table) is
    // left alone.
    const auto candidate = [](int i, const QString& table, const QString& column) {
        return QStringLiteral("SELECT %1, m FROM (SELECT pg_get_serial_sequence(?, ?)::regclass AS s, "
                              "(SELECT MAX(%3) FROM %2) AS m) AS serial "
                              "WHERE s IS NOT NULL AND m > COALESCE(pg_sequence_last_value(s), 0)")
            .arg(i)
            .arg(table, column);
    };
    QStringList checks;
    for (int i = 0; i < columns.size(); ++i)
        checks << candidate(i, columns[i].first, columns[i].second);
    q.setForwardOnly(true);
    q.prepare(checks.join(QStringLiteral(" UNION ALL ")));
    for (const auto& [table, column] : columns) {
        q.addBindValue(table.toLower());
        q.addBindValue(column.toLower());
    }
    if (!q.exec()) return failed();
    QList<QPair<int, qint64>> candidates;
    while (q.next())
        candidates << qMakePair(q.value(0).toInt(), q.value(1).toLongLong());
    q.finish();
    for (const auto& [i, highest] : std::as_const(candidates)) {
        const auto& [table, column] = columns[i];
        Counter counter;
        if (!counterOf(db, table, column, &counter, error)) return false;
        if (highest < counter.next) continue; // set ahead by hand: left as it is
        if (!db.transaction()) {
            if (error) *error = db.lastError().text();
            return false;
        }
        const auto abandon = [&](const QString& why) {
            db.rollback();
            if (error) *error = why;
            return false;
        };
        // No insert takes a number while the counter moves. The wait for
        // the table is bounded, as a writer's wait on SQLite is, unless the
        // session bounds it itself.
        if (!q.exec(QStringLiteral("SELECT set_config('lock_timeout', '5s', true) "
                                   "WHERE current_setting('lock_timeout') = '0'")))
            return abandon(q.lastError().text());
        if (!q.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table))) {
            const QSqlError e = q.lastError();
            return abandon(
                QStringLiteral("the counter of %1.%2 is behind the numbers of its rows and was not "
                               "moved past them: %3 (%4)")
                    .arg(table, column,
                         e.nativeErrorCode() == QLatin1String("55P03")
                             ? QStringLiteral("another connection kept the table locked too long")
                             : QStringLiteral("the table could not be locked"),
                         e.databaseText().trimmed()));
        }
        q.prepare(QStringLiteral("SELECT MAX(%2) FROM %1").arg(table, column));
        if (!q.exec() || !q.next()) return abandon(q.lastError().text());
        const qint64 now = q.value(0).toLongLong();
        q.finish();
        QString why;
        if (!counterOf(db, table, column, &counter, &why) || !counterPast(db, counter, now, &why))
            return abandon(why);
        if (!db.commit()) return abandon(db.lastError().text());
    }
    return true;
}

} // namespace SqlDialect
