/*
 * Keeps each named program alive on its own thread: the thread adopts a copy already running or
 * starts one, waits on its pidfd until it ends, then starts it again, pacing restarts by the
 * record's RestartPolicy. StartMonitor builds a MonitorEntry under the one lock and gives it an
 * eventfd and a thread. StopMonitor and the destructor set stopping, clear bRunning and write the
 * eventfd, which cuts short any poll or pause, then join the thread. The lock guards the list and
 * the plain fields of each record, while the thread publishes bRunning, nState, watchedPid and
 * exitCode through atomics.
 */
#include "Wardex.h"

#include "ProcessTools.h"
#include "WardexLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Ended means the pidfd is readable or in error, Woken that only the eventfd fired, TimedOut that
// poll returned 0, and Failed that poll failed with anything but EINTR.
enum class WaitResult
{
    Ended,
    Woken,
    TimedOut,
    Failed
};

// Waits for the process to end, for a stop, or for the timeout.
WaitResult waitEither(int pidfd, int wakeFd, milliseconds timeout)
{
    pollfd fds[2] = {{pidfd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // With no pidfd only the eventfd slot is polled, which lets pause reuse this wait.
    const int n = pidfd >= 0 ? 2 : 1;
    pollfd* first = pidfd >= 0 ? fds : fds + 1;
    for (;;) {
        const int r = ::poll(first, nfds_t(n), int(timeout.count()));
        if (r == 0) return WaitResult::TimedOut;
        if (r < 0) {
            if (errno == EINTR) continue;
            return WaitResult::Failed;
        }
        // POLLHUP and POLLERR count as an end too, so a pidfd in error is not polled again and
        // again; when both descriptors are ready, the end wins.
        if (pidfd >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return WaitResult::Ended;
        // The eventfd is never drained, so once a stop has written it every later wait returns at
        // once, and the loops reach their bRunning check without delay.
        return WaitResult::Woken;
    }
}

// A pause that a stop cuts short; never a busy loop, even when poll fails.
void pause(int wakeFd, milliseconds d)
{
    if (waitEither(-1, wakeFd, d) == WaitResult::Failed)
        std::this_thread::sleep_for(std::min(d, milliseconds(500)));
}

void wake(int fd)
{
    const quint64 one = 1;
    // Adds 1 to the eventfd counter; a record whose descriptor is already released (-1) is
    // skipped.
    if (fd >= 0) (void)!::write(fd, &one, sizeof one);
}

} // namespace

QString CutText(const QString& text, int chars)
{
    // Keeps at most chars - 1 characters: with chars 5 and "abcdef", max is 4 and "abcd" is
    // returned, or "abc" when the fourth character is a high surrogate.
    const int max = chars - 1;
    if (text.size() <= max) return text;
    int n = max;
    if (n > 0 && text.at(n - 1).isHighSurrogate()) --n;
    return text.left(n);
}

milliseconds RestartPolicy::defaultDelay(int quickExitsInARow)
{
    // With the standard policy, 1 to 3 quick exits give 0; 4 gives 250 ms, 5 gives 500, 6 gives
    // 1000, 7 gives 2000, 8 gives 4000, and from 9 the doubling stops at 5 and the 8000 ms is cut
    // to 5000.
    if (quickExitsInARow <= 3) return milliseconds(0);
    const int doublings = std::min(quickExitsInARow - 4, 5);
    return std::min(milliseconds(250) * (1 << doublings), milliseconds(5000));
}

RestartPolicy RestartPolicy::standard()
{
    RestartPolicy p;
    p.delay = &RestartPolicy::defaultDelay;
    return p;
}

Wardex::Wardex() : m_policy(RestartPolicy::standard()) {}

Wardex::~Wardex()
{
    // A joinable thread must not outlive its record: stop every monitor that
    // is still there. The watched programs go on running.
    std::unique_lock g(lock);
    for (auto& e : entries) {
        e->stopping = true;
        e->bRunning = false;
        wake(e->wakeFd);
    }
    // The records are taken out of the list and joined without the lock, because each thread takes
    // the lock when it starts and would never finish if the lock were held during the join.
    std::vector<std::unique_ptr<MonitorEntry>> all;
    all.swap(entries);
    g.unlock();
    for (auto& e : all)
        release(e);
}

// Joins before closing the eventfd, so the thread never polls a closed descriptor; the -1 left
// behind makes a second release harmless.
void Wardex::release(std::unique_ptr<MonitorEntry>& e)
{
    if (!e) return;
    if (e->hThread.joinable()) e->hThread.join();
    if (e->wakeFd >= 0) ::close(e->wakeFd);
    e->wakeFd = -1;
}

void Wardex::setProgramDir(const QString& dir)
{
    std::lock_guard g(lock);
    m_programDir = dir;
}

void Wardex::setRestartPolicy(RestartPolicy policy)
{
    std::lock_guard g(lock);
    m_policy = std::move(policy);
}

// The caller holds the lock; records being stopped are skipped, so one stop cannot be found and
// begun twice.
MonitorEntry* Wardex::findLocked(const QString& name) const
{
    for (const auto& e : entries)
        if (!e->stopping && e->szName.compare(name, Qt::CaseInsensitive) == 0) return e.get();
    return nullptr;
}

int Wardex::stopLocked(std::unique_lock<std::mutex>& g, MonitorEntry* e)
{
    e->stopping = true;
    e->bRunning = false;
    wake(e->wakeFd);
    // The lock is let go while waiting, so a thread that has yet to take it
    // can still end.
    g.unlock();
    if (e->hThread.joinable()) e->hThread.join();
    g.lock();
    const int code = e->exitCode;
    // Looked up again by address, because the list may have changed while the lock was off.
    const auto it = std::find_if(entries.begin(), entries.end(), [e](const auto& p) { return p.get() == e; });
    release(*it);
    entries.erase(it);
    return code;
}

bool Wardex::StartMonitor(const QString& name, const QString& workDir, bool onlySingle, quint32 creationFlags,
                          int priority, quint32 threadFlags)
{
    Q_UNUSED(threadFlags);
    std::unique_lock g(lock);
    if (onlySingle) {
        for (const auto& old : entries) {
            if (old->szName.compare(name, Qt::CaseInsensitive) != 0) continue;
            // A running record, or one that another caller is stopping, blocks a second monitor of
            // the same name; an ended one, or one whose starts keep failing, is stopped and
            // replaced.
            if (old->nState == StateRunning || old->stopping) return false;
            // Ended, or failing to start: replaced by a fresh monitor.
            stopLocked(g, old.get());
            // stopLocked has erased the record, so the loop must not go on over the changed list.
            break;
        }
    }
    std::unique_ptr<MonitorEntry> e;
    try {
        e = std::make_unique<MonitorEntry>();
        e->szName = name;
        e->szWorkDir = workDir;
        e->dwCreationFlags = creationFlags;
        e->nPriority = priority;
        e->programDir = m_programDir;
        e->policy = m_policy;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Close-on-exec keeps spawned programs from inheriting the descriptor.
    e->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (e->wakeFd < 0) {
        WardexLog::write(
            QStringLiteral("cannot watch %1: %2").arg(name, QString::fromLocal8Bit(strerror(errno))));
        return false;
    }

    MonitorEntry* raw = e.get();
    // Listed before the thread exists, so that a failed thread creation only has to release and
    // pop the last record.
    entries.push_back(std::move(e));
    try {
        // The thread first takes the lock, so it sees the record complete.
        raw->hThread = std::thread([this, raw] { Monitor(raw); });
    } catch (...) {
        release(entries.back());
        entries.pop_back();
        return false;
    }
    // Set while the lock is still held; the new thread waits on that lock and therefore sees
    // bRunning true.
    raw->dwThreadId = raw->hThread.get_id();
    raw->nState = StateRunning;
    raw->bRunning = true;
    return true;
}

bool Wardex::StopMonitor(const QString& name, int& exitCode)
{
    std::unique_lock g(lock);
    // -1 is reported when no record has that name; otherwise the thread's code, 0 after an orderly
    // end and 1 when the last start had failed.
    exitCode = -1;
    MonitorEntry* e = findLocked(name);
    if (!e) return false;
    exitCode = stopLocked(g, e);
    return true;
}

int Wardex::GetCount() const
{
    std::lock_guard g(lock);
    return int(entries.size());
}

int Wardex::GetState(const QString& name) const
{
    std::lock_guard g(lock);
    // Unlike findLocked, this also matches a record being stopped, and the first match wins when
    // names repeat.
    for (const auto& e : entries)
        if (e->szName.compare(name, Qt::CaseInsensitive) == 0) return e->nState;
    return kNoRecord;
}

pid_t Wardex::GetWatchedPid(const QString& name) const
{
    std::lock_guard g(lock);
    const MonitorEntry* e = findLocked(name);
    return e ? e->watchedPid.load() : 0;
}

int Wardex::Monitor(MonitorEntry* e)
{
    {
        // Waits until StartMonitor lets go of the lock; without this, the loops below could read
        // bRunning before it is set and end at once.
        std::lock_guard g(lock);
    }
    // The record outlives this thread, since it is joined before the record is erased.
    const QString& name = e->szName;
    int quickExits = 0;
    // Waits before the next start after several quick exits or failed
    // starts; false when a stop came meanwhile.
    const auto paceNextStart = [e, &quickExits, &name](const QString& why) {
        const milliseconds d = e->policy.delay ? e->policy.delay(quickExits) : milliseconds(0);
        if (d.count() <= 0) return true;
        WardexLog::write(QStringLiteral("%1: %2; next start in %3 ms").arg(name, why).arg(d.count()));
        pause(e->wakeFd, d);
        // False when a stop woke the pause, which ends the caller's loop.
        return bool(e->bRunning);
    };

    int status = NotFound;
    ProcessHandle h;
    // A program already running is watched, not started again: found by
    // its executable, however the entry names it.
    while (e->bRunning) {
        h = FindWatchedProcess(name, e->szWorkDir, e->programDir, status);
        // Any status other than NotFound without a handle counts as a failed start and is paced
        // and retried.
        if (h.isValid() || status == NotFound) break;
        e->nState = StateFailed;
        ++quickExits;
        if (!paceNextStart(status == OutOfMemory ? QStringLiteral("out of memory")
                                                 : QStringLiteral("its running copy cannot be opened")))
            break;
    }
    bool runsAlready = h.isValid();
    if (runsAlready)
        WardexLog::write(QStringLiteral("%1: already running (pid %2), watching it").arg(name).arg(h.pid()));
    QString lastEnd; // how the previous run ended, for the log

    while (e->bRunning) {
        bool ours = false;
        auto started = steady_clock::now();
        // Failed starts already waited at their own pause, so only a run of quick exits is paced
        // here: with the standard policy, the fourth one in a row waits 250 ms before the next
        // spawn.
        if (!runsAlready) {
            if (quickExits > 0 && e->nState != StateFailed &&
                !paceNextStart(QStringLiteral("ended %1 times in a row within %2 ms of its start")
                                   .arg(quickExits)
                                   .arg(e->policy.quickExit.count())))
                break;
            SpawnResult s = SpawnProgram(name, e->szWorkDir, e->programDir);
            if (!s.handle.isValid()) {
                // Kept and retried: the program may be back in a moment (an
                // update replacing it, a share mounting late).
                e->nState = StateFailed;
                ++quickExits;
                // The delay uses the count after this failure, so the fourth failure in a row
                // waits 250 ms.
                const milliseconds d = e->policy.delay ? e->policy.delay(quickExits) : milliseconds(0);
                WardexLog::write(QStringLiteral("%1: cannot be started: %2; %3")
                                     .arg(name, QString::fromLocal8Bit(strerror(s.error)),
                                          d.count() > 0 ? QStringLiteral("next try in %1 ms").arg(d.count())
                                                        : QStringLiteral("trying again")));
                if (d.count() > 0) pause(e->wakeFd, d);
                continue;
            }
            h = std::move(s.handle);
            ours = true;
            started = steady_clock::now();
            if (e->nState == StateFailed) {
                e->nState = StateRunning;
                WardexLog::write(QStringLiteral("%1: started at last (pid %2)").arg(name).arg(h.pid()));
            } else if (lastEnd.isEmpty()) {
                WardexLog::write(QStringLiteral("%1: started (pid %2)").arg(name).arg(h.pid()));
            } else {
                WardexLog::write(
                    QStringLiteral("%1: restarted (pid %2) after %3").arg(name).arg(h.pid()).arg(lastEnd));
            }
        }
        // Only the first round may adopt a running copy; later rounds always spawn.
        runsAlready = false;
        e->nState = StateRunning;
        e->watchedPid = h.pid();

        bool ended = false;
        while (e->bRunning) {
            // The 500 ms timeout only rechecks bRunning, since a stop also arrives through the
            // eventfd.
            const WaitResult r = waitEither(h.fd(), e->wakeFd, milliseconds(500));
            if (r == WaitResult::Ended) {
                ended = true;
                break;
            }
            // A failing poll is slowed to one try every 500 ms instead of spinning.
            if (r == WaitResult::Failed) pause(e->wakeFd, milliseconds(500));
        }
        e->watchedPid = 0;
        if (ended) {
            const QString how = h.reap();
            lastEnd = QStringLiteral("pid %1 ended%2")
                          .arg(h.pid())
                          .arg(how.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(how));
            h.close();
            // Only a process this thread started counts: with quickExit 1000 ms, a run of 300 ms
            // adds one, while a longer run, or the end of an adopted copy, resets the count to 0.
            if (ours && steady_clock::now() - started < e->policy.quickExit)
                ++quickExits;
            else
                quickExits = 0;
        } else {
            // Stopping leaves the program running; collect it whenever it ends.
            ReapInBackground(std::move(h));
        }
    }
    // 1 when the last start attempt had failed, otherwise 0.
    const int code = e->nState == StateFailed ? 1 : 0;
    e->watchedPid = 0;
    e->exitCode = code;
    e->nState = code == 0 ? StateEnded : StateFailed;
    return code;
}
