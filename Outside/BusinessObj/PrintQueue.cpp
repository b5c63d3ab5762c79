/*
 * Keeps print tickets in the database and sends them to printers from one worker thread per
 * printer. queue() writes a job and its lines, and sendQueued() claims those jobs by moving them
 * from State 0 to 3. handOver() then reads the printer and its chain of backups, renders ESC/POS
 * bytes and posts them to that printer's worker. The worker's outcome comes back through a queued
 * signal to finishJob. finishJob stores the result only if this terminal's claim still holds,
 * keeps failed jobs in m_failed and retries them on a timer. Other terminals use the same rows,
 * which is why jobs are claimed before printing and why stale and unclaimed jobs can be taken
 * over.
 */
#include "PrintQueue.h"

#include "AppPath.h"
#include "BusinessData.h"
#include "DeviceFile.h"
#include "SqlDialect.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

// Lives in a lane's thread; gets bytes and printers, never the database.
class PrintWorker : public QObject
{
    Q_OBJECT

public:
    // Runs in the lane's thread. The delivered signal reaches finishJob through a queued
    // connection, so the outcome is written to the database from the queue's thread, never from
    // this one.
    void send(qint64 jobID, const QList<PrintQueue::Target>& targets, const QByteArray& bytes, int timeoutMs)
    {
        QString reason;
        const bool printed = PrintQueue::deliverFirst(targets, bytes, timeoutMs, &reason);
        emit delivered(jobID, printed, reason);
    }

signals:
    void delivered(qint64 jobID, bool printed, const QString& reason);
};

PrintQueue::PrintQueue() = default;

// Each lane's thread is told to quit and is waited for before anything is deleted, so no worker is
// deleted while it is still sending.
PrintQueue::~PrintQueue()
{
    for (const Lane& lane : std::as_const(m_lanes)) {
        lane.thread->quit();
        lane.thread->wait();
    }
    // Outcomes reported while the threads ended are still posted to us.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    for (const Lane& lane : std::as_const(m_lanes)) {
        delete lane.worker;
        delete lane.thread;
    }
}

// One thread and worker per primary printer ID, created on first use and kept until the queue is
// destroyed. Tickets for one printer go out one after another, while a slow printer does not hold
// up the others.
PrintWorker* PrintQueue::workerFor(const QString& printerID)
{
    Lane& lane = m_lanes[printerID];
    if (!lane.thread) {
        lane.thread = new QThread;
        lane.thread->setObjectName(QStringLiteral("printer ") + printerID);
        lane.worker = new PrintWorker;
        lane.worker->moveToThread(lane.thread);
        connect(lane.worker, &PrintWorker::delivered, this, &PrintQueue::finishJob, Qt::QueuedConnection);
        lane.thread->start();
    }
    return lane.worker;
}

// Drops the prepared statements and tells their bind helpers to forget, since they belong to the
// old connection; queue() prepares them again on its next call.
void PrintQueue::setDatabase(const QSqlDatabase& db)
{
    m_jobInsert.reset();
    m_jobBinds.forget();
    for (LineInsert& l : m_lineInserts) {
        l.query.reset();
        l.binds.forget();
    }
    m_db = db;
}

// Writes the job row and then its lines, and remembers the job for sendQueued; nothing is printed
// here. Returns the new JobID, or 0 with error set.
qint64 PrintQueue::queue(int kind, const QString& billID, const QString& printerID, const QString& title,
                         const QList<PrintLine>& lines, const QString& userID, QString* error)
{
    auto fail = [&](const QSqlQuery& q) {
        if (error)
            *error = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("print job not written");
        return qint64(0);
    };
    // The job insert is prepared once and reused for every job on the same connection.
    if (!m_jobInsert) {
        auto job = std::make_unique<QSqlQuery>(m_db);
        if (!job->prepare(
                QStringLiteral("INSERT INTO prn_PrintJob (JobKind, BillID, PrinterID, Title, State, "
                               "Tries, CreateUserID, CreateTime, Copies) VALUES (?, ?, ?, ?, 0, 0, ?, "
                               "%1, 1) RETURNING JobID")
                    .arg(SqlDialect::nowExpression(m_db))))
            return fail(*job);
        m_jobBinds.forget();
        m_jobInsert = std::move(job);
    }
    QSqlQuery& job = *m_jobInsert;
    m_jobBinds.bindAll(job, {kind, billID, printerID, title, userID});
    if (!job.exec() || !job.next()) return fail(job);
    const qint64 jobID = job.value(0).toLongLong();
    job.finish();
    // Lines are written with multi-row INSERTs of 2^(LineChunks-1) rows down to 1 row, largest
    // first, each size having its own prepared statement. If LineChunks were 4, 13 lines would go
    // as one 8-row insert, one 4-row insert and one 1-row insert, and the 2-row size would be
    // skipped.
    int next = 0;
    for (int chunk = 0; chunk < LineChunks; ++chunk) {
        const int rows = 1 << (LineChunks - 1 - chunk);
        if (lines.size() - next < rows) continue;
        LineInsert& ins = m_lineInserts[chunk];
        if (!ins.query) {
            auto q = std::make_unique<QSqlQuery>(m_db);
            QStringList values;
            for (int r = 0; r < rows; ++r)
                values << QStringLiteral("(?, ?, ?, ?)");
            if (!q->prepare(
                    QStringLiteral("INSERT INTO prn_PrintJobItem (JobID, LineNo, LineText, Style) VALUES ") +
                    values.join(QStringLiteral(", "))))
                return fail(*q);
            ins.binds.forget();
            ins.query = std::move(q);
        }
        QSqlQuery& q = *ins.query;
        // Only the largest size can repeat; after it, fewer lines remain than twice any smaller
        // size, so each smaller size runs at most once. LineNo starts at 1.
        while (lines.size() - next >= rows) {
            for (int r = 0; r < rows; ++r, ++next) {
                ins.binds.bind(q, 4 * r, jobID);
                ins.binds.bind(q, 4 * r + 1, next + 1);
                ins.binds.bind(q, 4 * r + 2, lines[next].text);
                ins.binds.bind(q, 4 * r + 3, lines[next].style);
            }
            if (!q.exec()) return fail(q);
        }
        q.finish();
    }
    // The lines are kept with the job, so sendQueued does not need to read them back.
    m_queued << QueuedJob{jobID, printerID, lines};
    return jobID;
}

// Hands over the jobs queued since the last call, then the failed jobs asked for again, then, at
// most once every UnclaimedSeconds, a sweep of old unclaimed jobs. Returns how many jobs went to a
// worker.
int PrintQueue::sendQueued()
{
    const QList<QueuedJob> jobs = m_queued;
    m_queued.clear();
    int handed = 0;
    if (!jobs.isEmpty()) {
        // One claim for all of them: the write's tickets cost one statement
        // (and on SQLite one sync) between the commit and the printers.
        QString marks;
        QVariantList ids;
        for (const QueuedJob& j : jobs) {
            marks += ids.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
            ids << j.id;
        }
        QSqlQuery q(m_db);
        QString err;
        QHash<qint64, int> claimed;
        // Only rows still at State 0 are claimed. The returned Tries becomes this terminal's
        // claim, which finishJob checks. If the statement fails, nothing is handed over, and the
        // jobs stay at State 0 for a later sweep.
        if (BusinessData::exec(q,
                               QStringLiteral("UPDATE prn_PrintJob SET State = 3, Tries = Tries + 1, ClaimTime = %1 "
                                              "WHERE State = 0 AND JobID IN (%2) RETURNING JobID, Tries")
                                   .arg(SqlDialect::nowExpression(m_db), marks),
                               ids, &err))
            while (q.next())
                claimed.insert(q.value(0).toLongLong(), q.value(1).toInt());
        q.finish();
        for (const QueuedJob& j : jobs) {
            if (!claimed.contains(j.id)) continue; // another terminal's sweep took it
            m_claims.insert(j.id, claimed.value(j.id));
            // Copies is 1 here, the value queue() wrote into the row.
            handOver(j.id, j.printerID, 1, j.lines);
            ++handed;
        }
    }
    // Failed tickets the waiter asked for again with this write.
    const QList<qint64> retries = m_retryQueued;
    m_retryQueued.clear();
    for (qint64 id : retries)
        if (sendJob(id, Claim::Failed, nullptr)) ++handed;
    // The first call always sweeps, because m_lastSweep has not been started yet.
    if (!m_lastSweep.isValid() || m_lastSweep.hasExpired(UnclaimedSeconds * 1000)) {
        m_lastSweep.start();
        handed += sendUnclaimed();
    }
    return handed;
}

// SQL condition for jobs still waiting at State 0 more than UnclaimedSeconds after they were
// created, such as jobs that sendQueued never managed to claim.
QString PrintQueue::unclaimed(const QSqlDatabase& db)
{
    return QStringLiteral("(State = 0 AND CreateTime < %1)")
        .arg(SqlDialect::nowMinusSeconds(db, UnclaimedSeconds));
}

// Claims at most SweepBatch jobs, lowest JobID first, one at a time through sendJob; returns 0
// with error set if the select fails.
int PrintQueue::sendUnclaimed(QString* error)
{
    QList<qint64> jobs;
    {
        QSqlQuery q(m_db);
        QString err;
        if (!BusinessData::exec(
                q,
                QStringLiteral("SELECT JobID FROM prn_PrintJob WHERE %1 ORDER BY JobID LIMIT %2")
                    .arg(unclaimed(m_db))
                    .arg(SweepBatch),
                {}, &err)) {
            if (error) *error = err;
            return 0;
        }
        while (q.next())
            jobs << q.value(0).toLongLong();
    }
    int handed = 0;
    for (qint64 id : jobs)
        if (sendJob(id, Claim::Unclaimed, nullptr)) ++handed; // another worker's claim wins: skipped
    return handed;
}

// Claim::Any takes a job in any state except a claim that is still fresh, so a printed ticket can
// be printed again.
bool PrintQueue::reprint(qint64 jobID, QString* error)
{
    return sendJob(jobID, Claim::Any, error);
}

int PrintQueue::retryFailed()
{
    // A claim inside a transaction the program holds open could be rolled
    // back after the printer took the ticket: wait for it to end.
    if (SqlDialect::inTransaction(m_db)) {
        scheduleRetry();
        return 0;
    }
    int handed = 0;
    // Copied first, because the loop removes entries from m_failed.
    const QList<qint64> jobs(m_failed.cbegin(), m_failed.cend());
    for (qint64 id : jobs) {
        m_failed.remove(id); // back with its next failure
        if (sendJob(id, Claim::Failed, nullptr)) ++handed;
    }
    return handed;
}

// A negative interval becomes 0, which turns retries off and stops a pending timer.
void PrintQueue::setRetryInterval(int ms)
{
    m_retryMs = qMax(0, ms);
    if (m_retryTimer && m_retryMs == 0) m_retryTimer->stop();
}

// The single-shot timer is not restarted while it runs, so retries happen at most once per
// interval, and only while some job has failed.
void PrintQueue::scheduleRetry()
{
    if (m_retryMs <= 0 || m_failed.isEmpty()) return;
    if (!m_retryTimer) {
        m_retryTimer = new QTimer(this);
        m_retryTimer->setSingleShot(true);
        connect(m_retryTimer, &QTimer::timeout, this, [this] { retryFailed(); });
    }
    if (!m_retryTimer->isActive()) m_retryTimer->start(m_retryMs);
}

// Only collects the bill's jobs at State 2 into m_retryQueued; the next sendQueued claims and
// sends them.
bool PrintQueue::retryBillAfterCommit(const QString& billID, QString* error)
{
    QSqlQuery q(m_db);
    if (!BusinessData::exec(q, QStringLiteral("SELECT JobID FROM prn_PrintJob WHERE BillID = ? AND State = 2 ORDER BY JobID"),
                            {billID}, error))
        return false;
    while (q.next())
        m_retryQueued << q.value(0).toLongLong();
    return true;
}

// SQL condition for claims at State 3 that have no ClaimTime or one older than StaleClaimSeconds.
QString PrintQueue::staleClaim(const QSqlDatabase& db)
{
    return QStringLiteral("(State = 3 AND (ClaimTime IS NULL OR ClaimTime < %1))")
        .arg(SqlDialect::nowMinusSeconds(db, StaleClaimSeconds));
}

// Lists the jobs at State 2, the stale claims and the unclaimed jobs, lowest JobID first; on a
// query error it returns an empty list and sets error.
QList<qint64> PrintQueue::failedJobs(QString* error)
{
    QList<qint64> jobs;
    QSqlQuery q(m_db);
    QString err;
    if (!BusinessData::exec(
            q,
            QStringLiteral("SELECT JobID FROM prn_PrintJob WHERE State = 2 OR %1 OR %2 ORDER BY JobID")
                .arg(staleClaim(m_db), unclaimed(m_db)),
            {}, &err)) {
        if (error) *error = err;
        return jobs;
    }
    while (q.next())
        jobs << q.value(0).toLongLong();
    return jobs;
}

bool PrintQueue::sendJob(qint64 jobID, Claim how, QString* error)
{
    QString err;
    QSqlQuery q(m_db);
    // Claim the job, so two terminals never print it twice. A claim whose
    // terminal died before the printer answered would hold the ticket
    // forever: past the limit it is free again.
    const QString claim =
        QStringLiteral("UPDATE prn_PrintJob SET State = 3, Tries = Tries + 1, ClaimTime = %1 WHERE JobID = ? "
                       "AND %2")
            .arg(SqlDialect::nowExpression(m_db),
                 how == Claim::Any      ? QStringLiteral("(State <> 3 OR %1)").arg(staleClaim(m_db))
                 : how == Claim::Failed ? QStringLiteral("State = 2")
                                          : QStringLiteral("State = 0"));
    // One affected row means this call owns the job; zero means the job does not exist or is not
    // in a state that this kind of claim accepts.
    if (!BusinessData::exec(q, claim, {jobID}, &err) || q.numRowsAffected() != 1) {
        if (error) *error = err.isEmpty() ? QStringLiteral("no such job waiting") : err;
        return false;
    }
    int copies = 1;
    QString printerID;
    if (BusinessData::exec(
            q, QStringLiteral("SELECT PrinterID, Copies, Tries FROM prn_PrintJob WHERE JobID = ?"), {jobID},
            &err) &&
        q.next()) {
        printerID = q.value(0).toString();
        // A Copies value of 0 or less prints once. If these reads fail, printerID stays empty, and
        // handOver reports that the ticket has no printer.
        copies = qMax(1, q.value(1).toInt());
        m_claims.insert(jobID, q.value(2).toInt());
    }
    q.finish();
    QList<PrintLine> lines;
    if (BusinessData::exec(
            q, QStringLiteral("SELECT LineText, Style FROM prn_PrintJobItem WHERE JobID = ? ORDER BY LineNo"),
            {jobID}, &err))
        while (q.next())
            lines << PrintLine{q.value(0).toString(), q.value(1).toInt()};
    q.finish();
    handOver(jobID, printerID, copies, lines);
    return true;
}

void PrintQueue::handOver(qint64 jobID, const QString& printerID, int copies, const QList<PrintLine>& lines)
{
    QSqlQuery q(m_db);
    QString err;
    // The printer and its backups, read here: the worker has no connection.
    QList<Target> targets;
    QString current = printerID;
    QStringList seen;
    // Follows BackupPrinterID until it is empty or names a printer already seen, so a backup loop
    // such as A to B to A stops after B.
    while (!current.isEmpty() && !seen.contains(current)) {
        seen << current;
        Target t;
        t.printerID = current;
        if (!BusinessData::exec(
                q,
                QStringLiteral("SELECT DriverType, Address, IsStop, BackupPrinterID FROM prn_Printer "
                               "WHERE PrinterID = ?"),
                {current}, &err) ||
            !q.next()) {
            // A printer with no row ends the chain with a refusal, and any backups after it are
            // not reached.
            t.refusal = QStringLiteral("printer %1 is not set up").arg(current);
            targets << t;
            break;
        }
        t.driver = q.value(0).toInt();
        t.address = q.value(1).toString();
        // A file printer's relative path (the demo's "Print/kitchen.prn") is
        // a file of the program folder, wherever the program was started.
        if (t.driver == FilePrinter && !t.address.isEmpty() && QDir::isRelativePath(t.address))
            t.address = AppFile(t.address);
        // A stopped printer stays in the list with its refusal, so its backup is read and tried
        // next.
        if (q.value(2).toInt() != 0) t.refusal = QStringLiteral("printer %1 is stopped").arg(current);
        current = q.value(3).toString();
        q.finish();
        targets << t;
    }
    q.finish();

    // m_pending counts the jobs handed over whose outcome finishJob has not yet stored; finishJob
    // decrements it.
    ++m_pending;
    // When there is no printer, or every target refused, the failure is known now, but it still
    // reaches finishJob through the event loop.
    if (printerID.isEmpty() ||
        std::none_of(targets.cbegin(), targets.cend(), [](const Target& t) { return t.refusal.isEmpty(); })) {
        // Nothing to hand over: the outcome is known now, and still arrives
        // the same way as a worker's.
        QString reason;
        // With only refusals in the list, deliverFirst just leaves the last refusal in reason.
        deliverFirst(targets, {}, 0, &reason);
        if (printerID.isEmpty()) reason = QStringLiteral("no printer for this ticket");
        QMetaObject::invokeMethod(
            this, [this, jobID, reason] { finishJob(jobID, false, reason); }, Qt::QueuedConnection);
        return;
    }
    PrintWorker* worker = workerFor(printerID);
    // The bytes are rendered on this thread and captured by value, so the worker only receives
    // bytes and targets.
    const QByteArray bytes = render(lines, copies);
    const int timeoutMs = m_timeoutMs;
    QMetaObject::invokeMethod(
        worker,
        [worker, jobID, targets, bytes, timeoutMs] { worker->send(jobID, targets, bytes, timeoutMs); },
        Qt::QueuedConnection);
}

// Tries the targets in order and stops at the first successful delivery; on failure, reason holds
// the last refusal or error.
bool PrintQueue::deliverFirst(const QList<Target>& targets, const QByteArray& bytes, int timeoutMs,
                              QString* reason)
{
    QString why;
    for (const Target& t : targets) {
        if (!t.refusal.isEmpty()) {
            why = t.refusal;
            continue;
        }
        if (deliver(t.driver, t.address, bytes, timeoutMs, &why)) return true;
    }
    if (reason) *reason = why;
    return false;
}

void PrintQueue::finishJob(qint64 jobID, bool printed, const QString& reason)
{
    // Not inside a transaction the program holds open (a dialog in the
    // middle of a write): its rollback would leave the job claimed forever.
    if (SqlDialect::inTransaction(m_db)) {
        QTimer::singleShot(200, this, [this, jobID, printed, reason] { finishJob(jobID, printed, reason); });
        return;
    }
    --m_pending;
    QSqlQuery q(m_db);
    QString err;
    // Only our own claim: a terminal that took over a stale one decides.
    QVariantList values{printed ? int(Printed) : int(Failed), printed ? QString() : reason.left(250), jobID};
    QString ownClaim;
    if (m_claims.contains(jobID)) {
        ownClaim = QStringLiteral(" AND State = 3 AND Tries = ?");
        values << m_claims.take(jobID);
    }
    // Stored only when exactly one row matched; a claim lost to another terminal leaves stored
    // false.
    const bool stored =
        BusinessData::exec(
            q,
            QStringLiteral("UPDATE prn_PrintJob SET State = ?, LastError = ?, PrintTime = %1 WHERE JobID = ?%2")
                .arg(printed ? SqlDialect::nowExpression(m_db) : QStringLiteral("PrintTime"), ownClaim),
            values, &err) &&
        q.numRowsAffected() == 1;
    q.finish();
    if (printed) {
        m_failed.remove(jobID);
    } else if (stored) {
        // Ours and failed: printed again when its printer answers.
        m_failed.insert(jobID);
        scheduleRetry();
        // ticketFailed is emitted once per job during the queue's lifetime, however often the job
        // fails again.
        if (!m_reported.contains(jobID)) {
            m_reported.insert(jobID);
            int kind = 0;
            QString printer;
            if (BusinessData::exec(q,
                                   QStringLiteral("SELECT j.JobKind, j.PrinterID, p.PrinterName FROM prn_PrintJob j "
                                                  "LEFT JOIN prn_Printer p ON p.PrinterID = j.PrinterID "
                                                  "WHERE j.JobID = ?"),
                                   {jobID}, &err) &&
                q.next()) {
                kind = q.value(0).toInt();
                // The printer's name is shown, or its ID when the name is empty or the printer row
                // is missing.
                printer = q.value(2).toString().isEmpty() ? q.value(1).toString() : q.value(2).toString();
            }
            q.finish();
            emit ticketFailed(jobID, kind, printer, reason);
        }
    }
    // Emitted for every outcome, whether or not it was stored.
    emit jobFinished(jobID, printed, reason);
}

// The paper's margins and width as ESC/POS, at 8 dots a millimetre.
static QByteArray layout(const QString& paper)
{
    // The text holds width, left margin and top feed in millimetres, separated by ';'. For
    // example, "80;2;5" gives 640, 16 and 40 dots. Missing fields count as 0, and each value is
    // clamped to 0 to 65535.
    const QStringList mm = paper.split(QLatin1Char(';'));
    auto dots = [&](int i) { return i < mm.size() ? qBound(0, int(mm[i].toDouble() * 8 + 0.5), 65535) : 0; };
    const int width = dots(0), left = dots(1), top = dots(2);
    // A two-byte command followed by n as its low and then its high byte; for example, 640 becomes
    // 0x80 0x02.
    auto two = [](char a, char b, int n) {
        QByteArray c;
        c += a;
        c += b;
        c += char(n & 0xff);
        c += char((n >> 8) & 0xff);
        return c;
    };
    QByteArray out;
    if (left > 0) out += two('\x1d', 'L', left);
    // The printable width is the width minus the left margin, for example 640 - 16 = 624 dots.
    if (width > left) out += two('\x1d', 'W', width - left);
    // The top feed is sent in steps of at most 255 dots; for example, 600 dots go as 255, 255 and
    // 90.
    for (int rest = top; rest > 0; rest -= 255) {
        out += "\x1b\x4a";
        out += char(qMin(rest, 255));
    }
    return out;
}

// Builds one ticket as ESC/POS bytes with the text encoded in GB18030, then repeats the whole
// ticket for each copy, at least once.
QByteArray PrintQueue::render(const QList<PrintLine>& lines, int copies)
{
    QStringEncoder encoder("GB18030");
    QByteArray one;
    one += "\x1b\x40"; // initialise
    for (const PrintLine& l : lines) {
        if (l.style == PrintLine::Layout) {
            one += layout(l.text);
            continue;
        }
        // Large sets double width and height with GS ! 0x11, and Bold sets ESC E 1; each style is
        // switched off again after its line.
        if (l.style == PrintLine::Large)
            one += QByteArray("\x1d\x21\x11", 3);
        else if (l.style == PrintLine::Bold)
            one += QByteArray("\x1b\x45\x01", 3);
        one += QByteArray(encoder.encode(l.text));
        one += '\n';
        if (l.style == PrintLine::Large)
            one += QByteArray("\x1d\x21\x00", 3);
        else if (l.style == PrintLine::Bold)
            one += QByteArray("\x1b\x45\x00", 3);
    }
    one += "\n\n\n";
    one += QByteArray("\x1d\x56\x42\x00", 4); // feed and cut
    QByteArray all;
    for (int i = 0; i < qMax(1, copies); ++i)
        all += one;
    return all;
}

bool PrintQueue::deliver(int driver, const QString& address, const QByteArray& bytes, int timeoutMs,
                         QString* error)
{
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    switch (driver) {
    // Opened for appending, so tickets pile up one after another in the same file.
    case FilePrinter: {
        if (address.isEmpty()) return fail(QStringLiteral("printer has no device or file"));
        QFile f(address);
        // A file printer's folder is made with its first ticket.
        QDir().mkpath(QFileInfo(address).absolutePath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return fail(QStringLiteral("%1: %2").arg(address, f.errorString()));
        if (f.write(bytes) != bytes.size())
            return fail(QStringLiteral("%1: %2").arg(address, f.errorString()));
        return true;
    }
    case DevicePrinter:
        // A device that is not there (unplugged) fails the ticket, to be
        // told and printed again; nothing is made in its place.
        if (address.isEmpty()) return fail(QStringLiteral("printer has no device or file"));
        return WriteToDevice(address, bytes, error);
    case TcpPrinter: {
        QString host = address;
        quint16 port = 9100;
        // The text after the last colon is the port; with no colon, or a colon only as the first
        // character, the whole address is the host and the port is 9100.
        const int colon = address.lastIndexOf(':');
        if (colon > 0) {
            bool ok = false;
            const uint p = address.mid(colon + 1).toUInt(&ok);
            if (!ok || p == 0 || p > 65535)
                return fail(QStringLiteral("bad printer address %1").arg(address));
            host = address.left(colon);
            port = quint16(p);
        }
        QTcpSocket socket;
        socket.connectToHost(host, port);
        if (!socket.waitForConnected(timeoutMs))
            return fail(QStringLiteral("%1: %2").arg(address, socket.errorString()));
        socket.write(bytes);
        // Waits until the socket's buffer is empty, with each wait limited by the timeout.
        while (socket.bytesToWrite() > 0)
            if (!socket.waitForBytesWritten(timeoutMs))
                return fail(QStringLiteral("%1: %2").arg(address, socket.errorString()));
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
        return true;
    }
    case CupsPrinter: {
        // A queue name starting with '-' is refused, so lp cannot read it as an option.
        if (address.isEmpty() || address.startsWith('-'))
            return fail(QStringLiteral("bad printer queue %1").arg(address));
        QProcess lp;
        lp.start(QStringLiteral("lp"),
                 {QStringLiteral("-d"), address, QStringLiteral("-o"), QStringLiteral("raw")});
        if (!lp.waitForStarted(timeoutMs)) return fail(QStringLiteral("lp: %1").arg(lp.errorString()));
        lp.write(bytes);
        lp.closeWriteChannel();
        // lp gets three times the timeout to finish; if it does not, it is killed and the ticket
        // fails.
        if (!lp.waitForFinished(timeoutMs * 3)) {
            lp.kill();
            lp.waitForFinished(1000);
            return fail(QStringLiteral("lp did not finish"));
        }
        if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
            return fail(
                QStringLiteral("lp: %1").arg(QString::fromLocal8Bit(lp.readAllStandardError()).trimmed()));
        return true;
    }
    default:
        return fail(QStringLiteral("unknown printer driver %1").arg(driver));
    }
}

#include "PrintQueue.moc"
