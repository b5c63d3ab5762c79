#pragma once

// Printing as a queue. A ticket is a prn_PrintJob row and its lines in
// prn_PrintJobItem, written inside the business transaction; after commit the
// queue renders it as ESC/POS with GB18030 text and hands the bytes to a
// worker thread per printer, so a printer that is off never holds up the
// till. The worker never touches the database: it reports back through a
// queued signal and the job's state is written on the program's connection.
// A printer that is off or missing only leaves the job failed with the
// reason, for a later reprint: it never fails the business write.

#include "BindCache.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <memory>

struct PrintLine
{
    enum Style
    {
        Normal = 0,
        Bold = 1,
        Large = 2,
        // Not printed: "width;left;top" of the paper in millimetres, set up
        // before the rows that follow.
        Layout = 3
    };
    QString text;
    int style = Normal;
};

class QThread;
class QTimer;
class PrintWorker;

class PrintQueue : public QObject
{
    Q_OBJECT

public:
    enum State
    {
        Queued = 0,
        Printed = 1,
        Failed = 2,
        Sending = 3
    };
    enum Driver
    {
        FilePrinter = 0,
        DevicePrinter = 1,
        TcpPrinter = 2,
        CupsPrinter = 3
    };

    PrintQueue();
    // Waits for the tickets still on their way and records their outcome.
    ~PrintQueue() override;
    void setDatabase(const QSqlDatabase& db);
    // How long a network printer may take to answer.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    // Writes a job on the current transaction; 0 and *error on failure.
    qint64 queue(int kind, const QString& billID, const QString& printerID, const QString& title,
                 const QList<PrintLine>& lines, const QString& userID, QString* error);
    // Hands the jobs this process queued and that are now committed to the
    // printers' workers and returns at once; jobs of a rolled-back
    // transaction are dropped. Returns how many were handed over (state
    // Sending); jobFinished() tells each outcome once it is stored.
    int sendQueued();
    // Sends one job again (a failed or printed one), the same way: true when
    // it was handed over, false with *error when there is no such job or it
    // is being sent right now. A claim older than StaleClaimSeconds counts as
    // failed: the terminal that made it died before its printer answered.
    bool reprint(qint64 jobID, QString* error = nullptr);
    // Sends again the failed tickets this terminal sent: a ticket that is
    // printed, or that another terminal took meanwhile, is left alone, so
    // none prints twice. Runs by itself every retry interval while such
    // tickets wait; returns how many were handed over.
    int retryFailed();
    // Every RetrySeconds by default; 0 leaves the retries to retryFailed().
    void setRetryInterval(int ms);
    static constexpr int RetrySeconds = 15;
    // The bill's failed tickets go out again with the next sendQueued()
    // (the waiter's reprint of the bill), under the same rule.
    bool retryBillAfterCommit(const QString& billID, QString* error = nullptr);
    // The jobs to send again, oldest first: failed ones, stale claims and
    // tickets nobody claimed.
    QList<qint64> failedJobs(QString* error = nullptr);
    // A worker reports in seconds; a claim this old has lost its terminal.
    static constexpr int StaleClaimSeconds = 120;
    // A terminal claims the tickets of its write right after the commit: a
    // committed ticket nobody claimed this long lost its terminal before it
    // reached the printer (the dish is marked sent, the kitchen never saw it).
    static constexpr int UnclaimedSeconds = 10;
    // Claims such tickets and sends them, as any terminal's worker may; the
    // claim is one conditional update, so only one worker gets each. Returns
    // how many were handed over. sendQueued() runs it as well, at most once
    // every UnclaimedSeconds; SweepBatch tickets at a time, oldest first, so
    // a write never carries much of it (the rest wait for the next sweep and
    // are listed with failedJobs() meanwhile).
    int sendUnclaimed(QString* error = nullptr);
    static constexpr int SweepBatch = 10;
    // Forgets jobs queued since the last send (after a rollback).
    void dropQueued()
    {
        m_queued.clear();
        m_retryQueued.clear();
    }
    // Jobs handed over whose outcome is not stored yet.
    int pending() const { return m_pending; }

    // The printer bytes of a ticket: ESC/POS, text in GB18030.
    static QByteArray render(const QList<PrintLine>& lines, int copies = 1);
    // Hands bytes to a printer: a file (appended), a device that is there, "host[:port]"
    // over TCP (9100 by default) or a CUPS queue as a raw job.
    static bool deliver(int driver, const QString& address, const QByteArray& bytes, int timeoutMs,
                        QString* error);

    // One printer to try: the job's own, then its backups in order.
    struct Target
    {
        QString printerID;
        int driver = FilePrinter;
        QString address;
        QString refusal; // set: not tried (stopped, not set up)
    };
    // Tries the targets in order until one prints; what a worker runs.
    static bool deliverFirst(const QList<Target>& targets, const QByteArray& bytes, int timeoutMs,
                             QString* reason);

signals:
    // The job's outcome, after its state is written.
    void jobFinished(qint64 jobID, bool printed, const QString& reason);
    // A ticket this terminal sent could not be printed: once a ticket, at its
    // first failure, with the printer's name and the ticket's kind.
    void ticketFailed(qint64 jobID, int kind, const QString& printerName, const QString& reason);

private:
    enum class Claim
    {
        Unclaimed, // committed, nobody sent it
        Failed,    // its printer failed
        Any        // a reprint: anything not being sent right now
    };
    bool sendJob(qint64 jobID, Claim claim, QString* error);
    void scheduleRetry();
    // A claimed job to its printer's worker (or its failure posted when no
    // printer can take it).
    void handOver(qint64 jobID, const QString& printerID, int copies, const QList<PrintLine>& lines);
    void finishJob(qint64 jobID, bool printed, const QString& reason);
    PrintWorker* workerFor(const QString& printerID);
    // A claim older than the limit, or one without a time (made before
    // claims were timed).
    static QString staleClaim(const QSqlDatabase& db);
    static QString unclaimed(const QSqlDatabase& db);

    QSqlDatabase m_db;
    // The two inserts of every ticket, prepared once per connection.
    std::unique_ptr<QSqlQuery> m_jobInsert;
    BindCache m_jobBinds;
    // A ticket's lines go in by statements of 16, 8, 4, 2 and 1 rows: a few
    // round trips to the server instead of one a line.
    struct LineInsert
    {
        std::unique_ptr<QSqlQuery> query;
        BindCache binds;
    };
    static constexpr int LineChunks = 5;
    LineInsert m_lineInserts[LineChunks];
    // Jobs of the write in progress, as written: sent after commit without
    // reading them back.
    struct QueuedJob
    {
        qint64 id = 0;
        QString printerID;
        QList<PrintLine> lines;
    };
    QList<QueuedJob> m_queued;
    // Tries of each claim this process holds: a report only settles its own
    // claim, not a later one another terminal took over.
    QHash<qint64, int> m_claims;
    int m_timeoutMs = 2000;
    QElapsedTimer m_lastSweep; // of sendUnclaimed from sendQueued
    int m_pending = 0;
    // Failed tickets of this terminal that wait for their printer, and
    // those already reported to the waiter.
    QSet<qint64> m_failed, m_reported;
    QList<qint64> m_retryQueued; // of the write in progress
    QTimer* m_retryTimer = nullptr;
    int m_retryMs = RetrySeconds * 1000;
    // One thread per first printer: its tickets keep their order, and a dead
    // printer delays only its own.
    struct Lane
    {
        QThread* thread = nullptr;
        PrintWorker* worker = nullptr;
    };
    QHash<QString, Lane> m_lanes;
};
