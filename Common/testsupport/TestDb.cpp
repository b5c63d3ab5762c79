/*
 * Creates throwaway test databases and small query helpers. SQLite is always available, and
 * PostgreSQL is added when QOV_TEST_PG_HOST is set. open gives each call a new database under a
 * unique connection name, and reopen adds a second connection to the same one. Other helpers bind
 * values by position, wait on the server's lock-wait view, or install a trigger that makes writers
 * wait on an advisory lock so concurrency tests can step through races.
 */
#include "TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

namespace TestDb {

static bool havePostgres() { return !qEnvironmentVariableIsEmpty("QOV_TEST_PG_HOST"); }

QStringList engines()
{
    QStringList e{QStringLiteral("sqlite")};
    // With QOV_TEST_PG_REQUIRED set to a non-zero value and no host given, the run aborts instead
    // of silently testing SQLite only.
    if (havePostgres())
        e << QStringLiteral("postgres");
    else if (qEnvironmentVariableIntValue("QOV_TEST_PG_REQUIRED"))
        qFatal("QOV_TEST_PG_REQUIRED is set but no PostgreSQL server is configured");
    return e;
}

void addEngineRows()
{
    QTest::addColumn<QString>("engine");
    for (const QString& e : engines())
        QTest::newRow(qPrintable(e)) << e;
}

static void configurePg(QSqlDatabase& db, const QString& name)
{
    db.setHostName(qEnvironmentVariable("QOV_TEST_PG_HOST"));
    db.setPort(qEnvironmentVariableIntValue("QOV_TEST_PG_PORT"));
    db.setUserName(qEnvironmentVariable("QOV_TEST_PG_USER", "qov"));
    db.setPassword(qEnvironmentVariable("QOV_TEST_PG_PASSWORD"));
    db.setDatabaseName(name);
}

QSqlDatabase open(const QString& engine, const QString& tag)
{
    // The process id and eight hex digits of a random UUID keep names distinct across runs and
    // calls; tag "Orders" in process 4242 gives "t_orders_4242_" followed by those digits.
    const QString unique = QStringLiteral("t_%1_%2_%3")
                               .arg(tag.toLower())
                               .arg(QCoreApplication::applicationPid())
                               .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    if (engine == QLatin1String("sqlite")) {
        const QString dir = QDir::temp().filePath(QStringLiteral("qov-tests"));
        QDir().mkpath(dir);
        const QString file = QDir(dir).filePath(unique + QStringLiteral(".db"));
        // An earlier file of the same name is removed so the database always starts empty.
        QFile::remove(file);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), unique);
        db.setDatabaseName(file);
        if (!db.open())
            qFatal("cannot open SQLite test database: %s", qPrintable(db.lastError().text()));
        return db;
    }
    {
        // A database cannot be created from a connection to itself, so a temporary admin
        // connection to the "postgres" database issues the CREATE.
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), unique + QStringLiteral("_admin"));
        configurePg(admin, QStringLiteral("postgres"));
        if (!admin.open())
            qFatal("cannot reach the PostgreSQL test server: %s", qPrintable(admin.lastError().text()));
        QSqlQuery q(admin);
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + unique);
        if (!q.exec(QStringLiteral("CREATE DATABASE ") + unique))
            qFatal("cannot create test database: %s", qPrintable(q.lastError().text()));
        admin.close();
    }
    // The admin connection is removed after its scope closes, because removeDatabase expects no
    // handle to it to remain.
    QSqlDatabase::removeDatabase(unique + QStringLiteral("_admin"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), unique);
    configurePg(db, unique);
    if (!db.open())
        qFatal("cannot open PostgreSQL test database: %s", qPrintable(db.lastError().text()));
    return db;
}

QSqlDatabase reopen(const QSqlDatabase& db, const QString& suffix)
{
    // The clone is named after the original plus the suffix, so suffix "b" on "t_x" gives "t_x_b";
    // using the same suffix twice on one database reuses that name.
    QSqlDatabase other = QSqlDatabase::cloneDatabase(db, db.connectionName() + '_' + suffix);
    if (!other.open())
        qFatal("cannot reopen test database: %s", qPrintable(other.lastError().text()));
    return other;
}

// Values are bound in order to the positional "?" placeholders.
static bool run(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

bool exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    if (run(q, sql, values)) return true;
    qWarning().noquote() << sql << q.lastError().text();
    return false;
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    // A failed query and a query with no rows both give an invalid QVariant, with no warning
    // printed.
    if (!run(q, sql, values) || !q.next()) return {};
    return q.value(0);
}

bool lockWaiters(const QSqlDatabase& watch, int n, const QString& kind)
{
    // The count is re-read until it reaches n or 60 seconds have passed, which gives false.
    return QTest::qWaitFor(
        [&] {
            QSqlQuery q(watch);
            q.prepare(
                QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                               "AND wait_event_type = 'Lock' AND (? = '' OR wait_event = ?)"));
            // An empty kind makes "? = ''" true, so every lock wait is counted.
            const QString any = kind.isNull() ? QStringLiteral("") : kind; // bound as text, never NULL
            q.addBindValue(any);
            q.addBindValue(any);
            return q.exec() && q.next() && q.value(0).toInt() >= n;
        },
        60000);
}

bool holdUpdatesOf(const QSqlDatabase& db, const QString& table, int key)
{
    // Table "Orders" and key 7 give function and trigger "hold_orders_7". Taking and at once
    // freeing the shared advisory lock makes each updated row wait only while someone holds that
    // key exclusively.
    const QString name = QStringLiteral("hold_%1_%2").arg(table.toLower()).arg(key);
    // Not prepared: the server prepares no CREATE.
    QSqlQuery q(db);
    // The function is created before the trigger that calls it; the first failure stops the loop.
    for (const QString& sql :
         {QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                         "PERFORM pg_advisory_lock_shared(%2); PERFORM pg_advisory_unlock_shared(%2); RETURN "
                         "NULL; END $$")
              .arg(name)
              .arg(key),
          QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON %2 FOR EACH ROW EXECUTE FUNCTION %1()")
              .arg(name, table)})
        if (!q.exec(sql)) {
            qWarning().noquote() << sql << q.lastError().text();
            return false;
        }
    return true;
}

QVariant scalarInFile(const QString& file, const QString& sql)
{
    // The fixed connection name allows only one such lookup at a time; it is removed once the
    // scope closes.
    const QString name = QStringLiteral("scalarInFile");
    QVariant v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) v = scalar(db, sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return v;
}

// Recurses into each folder, hidden entries included, so a folder "a" holding "b.txt" gives "a"
// then "a/b.txt", sorted by name at each level.
QStringList filesUnder(const QString& dir)
{
    QStringList out;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                                      QDir::Name)) {
        out << f.fileName();
        if (f.isDir())
            for (const QString& inner : filesUnder(f.filePath()))
                out << f.fileName() + QLatin1Char('/') + inner;
    }
    return out;
}

} // namespace TestDb
