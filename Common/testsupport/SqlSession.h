#pragma once

#include <QSqlDatabase>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

// A connection of its own on a thread of its own, for tests that order
// several connections by what the server shows: a statement handed to it
// may wait for a lock while the test goes on and watches it.
class SqlSession
{
public:
    // Opens a connection like `like` (the same database) named name.
    SqlSession(const QSqlDatabase& like, const QString& name);
    // Cancels a statement still waiting (a failed test must not hang on
    // it), rolls back what is open and closes the connection.
    ~SqlSession();
    SqlSession(const SqlSession&) = delete;
    SqlSession& operator=(const SqlSession&) = delete;

    // Starts the statement after those handed over before; the future gives
    // "" once it ran, else the server's error.
    std::future<QString> start(const QString& sql);
    // Runs it to its end.
    QString run(const QString& sql) { return start(sql).get(); }

private:
    void loop(QSqlDatabase like, QString name);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<QString(QSqlDatabase&)>> m_work;
    bool m_stop = false;
    std::promise<QString> m_opened;
    QSqlDatabase m_like;
    int m_pid = 0; // the server process of a PostgreSQL session
    std::thread m_thread;
};
