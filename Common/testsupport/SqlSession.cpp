/*
 * Runs one database connection on its own thread. The constructor blocks until that thread reports
 * whether the connection opened. start queues statements that run in order on the thread, each
 * giving its result through a future. The destructor stops the thread, drops statements not yet
 * started, and cancels a PostgreSQL statement that is still blocked.
 */
#include "SqlSession.h"

#include "SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

SqlSession::SqlSession(const QSqlDatabase& like, const QString& name) : m_like(like)
{
    std::future<QString> opened = m_opened.get_future();
    m_thread = std::thread(&SqlSession::loop, this, like, name);
    const QString error = opened.get();
    if (!error.isEmpty()) qFatal("cannot open session %s: %s", qPrintable(name), qPrintable(error));
}

SqlSession::~SqlSession()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        // Dropped tasks are destroyed unrun, so their futures report a broken promise instead of
        // waiting forever.
        m_work.clear();
    }
    // The cancel goes through the test's own connection because the session thread is blocked
    // inside its statement and cannot act itself.
    if (m_pid > 0) QSqlQuery(m_like).exec(QStringLiteral("SELECT pg_cancel_backend(%1)").arg(m_pid));
    m_wake.notify_one();
    m_thread.join();
}

std::future<QString> SqlSession::start(const QString& sql)
{
    std::packaged_task<QString(QSqlDatabase&)> task([sql](QSqlDatabase& db) {
        QSqlQuery q(db);
        return q.exec(sql) ? QString() : q.lastError().text();
    });
    std::future<QString> done = task.get_future();
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(task));
    }
    m_wake.notify_one();
    return done;
}

void SqlSession::loop(QSqlDatabase like, QString name)
{
    {
        // A connection is used on the thread that opened it.
        QSqlDatabase db = QSqlDatabase::cloneDatabase(like, name);
        if (!db.open()) {
            m_opened.set_value(db.lastError().text());
        } else {
            if (db.driverName() == QLatin1String("QPSQL")) {
                QSqlQuery pid(db);
                if (pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next())
                    m_pid = pid.value(0).toInt();
            }
            m_opened.set_value(QString());
            for (;;) {
                std::packaged_task<QString(QSqlDatabase&)> task;
                {
                    std::unique_lock lock(m_mutex);
                    m_wake.wait(lock, [this] { return m_stop || !m_work.empty(); });
                    // The loop only exits when stop is set and the queue is empty; the destructor
                    // empties the queue first.
                    if (m_work.empty()) break;
                    task = std::move(m_work.front());
                    m_work.pop_front();
                }
                task(db);
            }
            if (SqlDialect::inTransaction(db)) QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        }
        db.close();
    }
    // The connection is removed only after the scope above ends, once no QSqlDatabase copy of it
    // is left.
    QSqlDatabase::removeDatabase(name);
}
