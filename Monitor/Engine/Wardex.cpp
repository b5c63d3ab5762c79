#include "Wardex.h"

#include "ProcessTools.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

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
    const int n = pidfd >= 0 ? 2 : 1;
    pollfd* first = pidfd >= 0 ? fds : fds + 1;
    for (;;) {
        const int r = ::poll(first, nfds_t(n), int(timeout.count()));
        if (r == 0) return WaitResult::TimedOut;
        if (r < 0) {
            if (errno == EINTR) continue;
            return WaitResult::Failed;
        }
        if (pidfd >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return WaitResult::Ended;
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
    if (fd >= 0) (void)!::write(fd, &one, sizeof one);
}

} // namespace

QString CutText(const QString& text, int chars)
{
    const int max = chars - 1;
    if (text.size() <= max) return text;
    int n = max;
    if (n > 0 && text.at(n - 1).isHighSurrogate()) --n;
    return text.left(n);
}

milliseconds RestartPolicy::defaultDelay(int quickExitsInARow)
{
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
    std::vector<std::unique_ptr<MonitorEntry>> all;
    all.swap(entries);
    g.unlock();
    for (auto& e : all)
        release(e);
}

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

MonitorEntry* Wardex::findLocked(const QString& name) const
{
    const QString key = CutText(name, kNameChars);
    for (const auto& e : entries)
        if (!e->stopping && e->szName.compare(key, Qt::CaseInsensitive) == 0) return e.get();
    return nullptr;
}

bool Wardex::StartMonitor(const QString& name, const QString& workDir, bool onlySingle, quint32 creationFlags,
                          int priority, quint32 threadFlags)
{
    Q_UNUSED(threadFlags);
    std::lock_guard g(lock);
    std::unique_ptr<MonitorEntry> e;
    try {
        e = std::make_unique<MonitorEntry>();
        e->szName = CutText(name, kNameChars);
        e->szWorkDir = CutText(workDir, kDirChars);
        e->dwCreationFlags = creationFlags;
        e->nPriority = priority;
        e->programDir = m_programDir;
        e->policy = m_policy;
    } catch (const std::bad_alloc&) {
        return false;
    }
    e->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (e->wakeFd < 0) return false;

    if (onlySingle) {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if ((*it)->szName.compare(e->szName, Qt::CaseInsensitive) != 0) continue;
            if ((*it)->nState == StateRunning || (*it)->stopping) {
                release(e);
                return false;
            }
            release(*it); // its thread has ended: the join returns at once
            entries.erase(it);
            break;
        }
    }

    MonitorEntry* raw = e.get();
    entries.push_back(std::move(e));
    try {
        // The thread first takes the lock, so it sees the record complete.
        raw->hThread = std::thread([this, raw] { Monitor(raw); });
    } catch (...) {
        release(entries.back());
        entries.pop_back();
        return false;
    }
    raw->dwThreadId = raw->hThread.get_id();
    raw->nState = StateRunning;
    raw->bRunning = true;
    return true;
}

bool Wardex::StopMonitor(const QString& name, int& exitCode)
{
    std::unique_lock g(lock);
    exitCode = -1;
    MonitorEntry* e = findLocked(name);
    if (!e) return false;
    e->stopping = true;
    e->bRunning = false;
    wake(e->wakeFd);
    // The lock is let go while waiting, so a thread that has yet to take it
    // can still end.
    g.unlock();
    if (e->hThread.joinable()) e->hThread.join();
    g.lock();
    exitCode = e->exitCode;
    const auto it = std::find_if(entries.begin(), entries.end(), [e](const auto& p) { return p.get() == e; });
    release(*it);
    entries.erase(it);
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
    const QString key = CutText(name, kNameChars);
    for (const auto& e : entries)
        if (e->szName.compare(key, Qt::CaseInsensitive) == 0) return e->nState;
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
        std::lock_guard g(lock);
    }
    const auto finish = [e](int code) {
        e->watchedPid = 0;
        e->exitCode = code;
        e->nState = code == 0 ? StateEnded : StateFailed;
        return code;
    };

    int status = NotFound;
    ProcessHandle h = FindProcessByName(e->szName, status, kSynchronize);
    if (!h.isValid() && status != NotFound) return finish(1);
    bool runsAlready = h.isValid();
    int quickExits = 0;

    while (e->bRunning) {
        bool ours = false;
        auto started = steady_clock::now();
        if (!runsAlready) {
            if (quickExits > 0 && e->policy.delay) {
                const milliseconds d = e->policy.delay(quickExits);
                if (d.count() > 0) {
                    pause(e->wakeFd, d);
                    if (!e->bRunning) break;
                }
            }
            SpawnResult s = SpawnProgram(e->szName, e->szWorkDir, e->programDir);
            if (!s.handle.isValid()) return finish(1);
            h = std::move(s.handle);
            ours = true;
            started = steady_clock::now();
        }
        runsAlready = false;
        e->watchedPid = h.pid();

        bool ended = false;
        while (e->bRunning) {
            const WaitResult r = waitEither(h.fd(), e->wakeFd, milliseconds(500));
            if (r == WaitResult::Ended) {
                ended = true;
                break;
            }
            if (r == WaitResult::Failed) pause(e->wakeFd, milliseconds(500));
        }
        e->watchedPid = 0;
        if (ended) {
            h.reap();
            h.close();
            if (ours && steady_clock::now() - started < e->policy.quickExit)
                ++quickExits;
            else
                quickExits = 0;
        } else {
            // Stopping leaves the program running; collect it whenever it ends.
            ReapInBackground(std::move(h));
        }
    }
    return finish(0);
}
