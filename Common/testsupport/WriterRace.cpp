/*
 * Makes an SQLite write unit meet another connection's write lock. run takes the lock on holder
 * with BEGIN IMMEDIATE and runs the unit on a cloned connection in a worker thread. That
 * connection's busy handler wakes the main thread, which commits and frees the lock. runHeld does
 * the same on one thread: its busy handler commits the holder itself. Each Result records whether
 * the unit succeeded and whether it really waited.
 */
#include "WriterRace.h"

#include "SqlDialect.h"

#include <QSemaphore>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>
#include <sqlite3.h>

namespace WriterRace {

namespace {

struct Waiting
{
    QSemaphore* turn;
    std::atomic<bool> told{false};
    // The exchange lets only the first caller release the semaphore, whether that is the busy
    // handler or the worker at its end.
    void tell()
    {
        if (!told.exchange(true)) turn->release();
    }
};

// The engine's busy handler, replaced for the unit's connection: it tells
// the holder that the unit waits, then keeps waiting (the holder commits
// straight after), up to the programs' own busy time-out.
int onBusy(void* context, int tries)
{
    static_cast<Waiting*>(context)->tell();
    // At about 1 ms per try, 5000 tries give roughly five seconds before returning 0, which makes
    // SQLite report busy to the unit.
    if (tries >= 5000) return 0;
    QThread::msleep(1);
    return 1;
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // Other drivers give a handle of another type, and then the result is null.
    return h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(h.constData())
                                                                  : nullptr;
}

// The holder's write lock, taken; false with result.error when refused.
bool takeLock(QSqlDatabase& holder, QSqlQuery& lock, Result& result)
{
    QString setup;
    if (!SqlDialect::prepareConnection(holder, &setup)) {
        result.error = QStringLiteral("holder: ") + setup;
        return false;
    }
    // BEGIN IMMEDIATE takes the write lock at once, so any writer that comes later meets it.
    if (lock.exec(QStringLiteral("BEGIN IMMEDIATE"))) return true;
    result.error = QStringLiteral("holder: ") + lock.lastError().text();
    return false;
}

} // namespace

Result run(QSqlDatabase holder, const std::function<bool(QSqlDatabase&, QString*)>& unit)
{
    Result result;
    QSqlQuery lock(holder);
    if (!takeLock(holder, lock, result)) return result;
    QSemaphore turn;
    Waiting waiting{&turn};
    const QString source = holder.connectionName();
    // The lambda captures result and waiting by reference; both outlive the thread because of the
    // wait() below.
    QThread* worker = QThread::create([&] {
        const QString name = source + QStringLiteral("_racer");
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(source, name);
            if (!db.open() || !SqlDialect::prepareConnection(db, &result.error)) {
                if (result.error.isEmpty()) result.error = db.lastError().text();
            } else {
                sqlite3* handle = handleOf(db);
                if (!handle) {
                    result.error = QStringLiteral("not an SQLite connection");
                } else {
                    // The handler replaces SQLite's own busy time-out on this connection.
                    sqlite3_busy_handler(handle, onBusy, &waiting);
                    result.ok = unit(db, &result.error);
                    result.waited = waiting.told;
                }
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        // This last tell releases the main thread even when the unit never met the lock or the
        // connection failed, so acquire() cannot hang.
        waiting.tell();
    });
    worker->start();
    turn.acquire();
    lock.exec(QStringLiteral("COMMIT"));
    worker->wait();
    delete worker;
    return result;
}

Result runHeld(QSqlDatabase holder, QSqlDatabase db, const std::function<bool(QString*)>& unit)
{
    Result result;
    sqlite3* handle = handleOf(db);
    if (!handle) {
        result.error = QStringLiteral("not an SQLite connection");
        return result;
    }
    QSqlQuery lock(holder);
    if (!takeLock(holder, lock, result)) return result;
    struct Turn
    {
        QSqlQuery* lock;
        bool waited = false;
    } turn{&lock};
    sqlite3_busy_handler(
        handle,
        [](void* context, int tries) -> int {
            auto* t = static_cast<Turn*>(context);
            // The first busy call commits the holder, which is on this same thread, and later
            // calls allow up to five retries.
            if (!t->waited) t->lock->exec(QStringLiteral("COMMIT"));
            t->waited = true;
            return tries < 5;
        },
        &turn);
    result.ok = unit(&result.error);
    // Setting a time-out replaces the custom handler, so the handler no longer points to turn once
    // this function returns.
    sqlite3_busy_timeout(handle, 5000);
    result.waited = turn.waited;
    if (!turn.waited) lock.exec(QStringLiteral("COMMIT")); // the unit never met the lock
    return result;
}

void verifyWaitedAndWrote(const Result& result)
{
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY2(result.waited, "the unit never met the other writer's lock");
}

} // namespace WriterRace
