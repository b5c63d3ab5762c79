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
    if (tries >= 5000) return 0;
    QThread::msleep(1);
    return 1;
}

} // namespace

Result run(QSqlDatabase holder, const std::function<bool(QSqlDatabase&, QString*)>& unit)
{
    Result result;
    QString setup;
    if (!SqlDialect::prepareConnection(holder, &setup)) {
        result.error = QStringLiteral("holder: ") + setup;
        return result;
    }
    QSqlQuery lock(holder);
    if (!lock.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        result.error = QStringLiteral("holder: ") + lock.lastError().text();
        return result;
    }
    QSemaphore turn;
    Waiting waiting{&turn};
    const QString source = holder.connectionName();
    QThread* worker = QThread::create([&] {
        const QString name = source + QStringLiteral("_racer");
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(source, name);
            if (!db.open() || !SqlDialect::prepareConnection(db, &result.error)) {
                if (result.error.isEmpty()) result.error = db.lastError().text();
            } else {
                const QVariant h = db.driver()->handle();
                sqlite3* handle = h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0
                                      ? *static_cast<sqlite3* const*>(h.constData())
                                      : nullptr;
                if (!handle) {
                    result.error = QStringLiteral("not an SQLite connection");
                } else {
                    sqlite3_busy_handler(handle, onBusy, &waiting);
                    result.ok = unit(db, &result.error);
                    result.waited = waiting.told;
                }
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        waiting.tell();
    });
    worker->start();
    turn.acquire();
    lock.exec(QStringLiteral("COMMIT"));
    worker->wait();
    delete worker;
    return result;
}

void verifyWaitedAndWrote(const Result& result)
{
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY2(result.waited, "the unit never met the other writer's lock");
}

} // namespace WriterRace
