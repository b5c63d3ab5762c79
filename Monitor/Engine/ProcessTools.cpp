/*
 * Finds, starts, signals and reaps processes of the current user on Linux, using /proc and pidfds.
 * ListProcesses scans /proc for live processes of this user, and findProcess applies a predicate
 * to them, opens a pidfd for the first match and checks again that it is alive, so every returned
 * ProcessHandle refers to a live process. SpawnArgs resolves the program the same way ProgramPath
 * does, so a started copy can later be found by its path. It then starts the program with
 * posix_spawn in a session of its own. Handles the caller no longer watches go to one Reaper
 * thread, which polls their pidfds together with an eventfd.
 */
#include "ProcessTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef P_PIDFD
// Fallback for headers that lack the pidfd id type that waitid needs in reap.
#define P_PIDFD 3
#endif

// Passed to posix_spawn so the child inherits the watchdog's environment.
extern char** environ;

namespace {

int pidfdOpen(pid_t pid)
{
    // Raw syscall with flags 0; returns -1 with errno set, ESRCH when the pid no longer exists.
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

// State letter and real uid from /proc/<pid>/status; false when gone.
bool readStatus(const QByteArray& dir, char& state, uid_t& uid)
{
    // The whole file is read, and the loop stops as soon as both fields are seen; if either is
    // missing the result is false.
    QFile f(QString::fromLatin1(dir + "/status"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = f.readAll();
    bool haveState = false, haveUid = false;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("State:")) {
            const QByteArray v = line.mid(6).trimmed();
            // "State:\tS (sleeping)" trims to "S (sleeping)", giving 'S'.
            state = v.isEmpty() ? '?' : v.at(0);
            haveState = true;
        } else if (line.startsWith("Uid:")) {
            // "Uid:\t1000\t1000\t1000\t1000" simplifies to four numbers; the first, 1000, is the
            // real uid.
            const QList<QByteArray> parts = line.mid(4).simplified().split(' ');
            bool ok = false;
            uid = uid_t(parts.value(0).toULong(&ok));
            haveUid = ok;
        }
        if (haveState && haveUid) return true;
    }
    return false;
}

QString exePathOf(const QByteArray& dir)
{
    char buf[4096];
    // readlink does not add a NUL, so n is used as the length; one byte is kept spare.
    const ssize_t n = ::readlink((dir + "/exe").constData(), buf, sizeof buf - 1);
    QString path;
    if (n > 0) {
        path = QFile::decodeName(QByteArray(buf, int(n)));
        // A replaced binary still names the process that runs it.
        if (path.endsWith(QLatin1String(" (deleted)"))) path.chop(10);
    } else {
        // When the exe link cannot be read, the first NUL-ended word of cmdline is used; an empty
        // cmdline gives an empty path, which ListProcesses skips.
        QFile f(QString::fromLatin1(dir + "/cmdline"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray cmd = f.readAll();
        path = QFile::decodeName(cmd.left(cmd.indexOf('\0')));
    }
    return path;
}

QString fileNameOf(const QString& path)
{
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    return slash >= 0 ? path.mid(slash + 1) : path;
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo fi(path);
    return fi.isFile() && fi.isExecutable();
}

bool isUsableDir(const QString& path)
{
    // Search permission (X_OK) is checked first, then that the path is a folder; an empty path
    // fails at once.
    return !path.isEmpty() && ::access(QFile::encodeName(path).constData(), X_OK) == 0 &&
           QFileInfo(path).isDir();
}

} // namespace

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& o) noexcept
{
    // The self-check keeps the handle from closing its own fd; the source keeps its pid but
    // becomes invalid.
    if (this != &o) {
        close();
        m_pid = o.m_pid;
        m_fd = o.m_fd;
        o.m_fd = -1;
    }
    return *this;
}

void ProcessHandle::close()
{
    // Resetting to -1 makes a second close, including the one in the destructor, do nothing.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool ProcessHandle::waitForEnd(std::chrono::milliseconds timeout) const
{
    // An invalid handle counts as already ended.
    if (m_fd < 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The time left is recomputed on each pass, so a retry after EINTR does not extend the
        // total wait: with a 2000 ms timeout and an interruption at 500 ms, the next poll waits
        // about 1500 ms. A passed deadline clamps to 0, which polls once without blocking.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, int(std::max<qint64>(0, left.count())));
        // The pidfd turns readable once the process has ended.
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool ProcessHandle::sendSignal(int sig) const
{
    // Signalling through the pidfd cannot reach a different process that reuses the pid number.
    return m_fd >= 0 && ::syscall(SYS_pidfd_send_signal, m_fd, sig, nullptr, 0) == 0;
}

QString ProcessHandle::reap() const
{
    if (m_fd < 0) return {};
    siginfo_t info{};
    int r = 0;
    // ECHILD for a process that is not ours: nothing to collect.
    while ((r = ::waitid(idtype_t(P_PIDFD), id_t(m_fd), &info, WEXITED | WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r < 0 || info.si_pid == 0) return {};
    // For CLD_EXITED si_status is the exit code; for any other code it is the signal number.
    if (info.si_code == CLD_EXITED) return QStringLiteral("exit code %1").arg(info.si_status);
    return QStringLiteral("signal %1").arg(info.si_status);
}

QList<ProcessInfo> ListProcesses()
{
    QList<ProcessInfo> result;
    // The effective uid of the watchdog is compared with each process's real uid.
    const uid_t self = ::geteuid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::vector<pid_t> pids;
    pids.reserve(size_t(entries.size()));
    for (const QString& e : entries) {
        bool ok = false;
        // Entries such as "self" fail toInt and are skipped.
        const pid_t pid = pid_t(e.toInt(&ok));
        if (ok && pid > 0) pids.push_back(pid);
    }
    // Sorted so that "first" in findProcess means the lowest pid, whatever order the directory
    // listing gives.
    std::sort(pids.begin(), pids.end());
    for (pid_t pid : pids) {
        const QByteArray dir = "/proc/" + QByteArray::number(pid);
        char state = '?';
        uid_t uid = 0;
        // Skips processes that have vanished, belong to another user, or are zombie or dead.
        if (!readStatus(dir, state, uid) || uid != self || state == 'Z' || state == 'X') continue;
        const QString path = exePathOf(dir);
        if (!path.isEmpty()) result.append({pid, fileNameOf(path), path});
    }
    return result;
}

bool NameMatches(const QString& name, const QString& exeName)
{
    if (name.isEmpty() || exeName.isEmpty()) return false;
    // "Notepad.EXE" matches "notepad.exe" whole; "notepad" matches it without ".exe". Only the
    // executable's extension is dropped, and an exeName without a dot matches only whole.
    if (name.compare(exeName, Qt::CaseInsensitive) == 0) return true;
    const int dot = exeName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && name.compare(exeName.left(dot), Qt::CaseInsensitive) == 0;
}

namespace {

// The first live process of this user that the predicate accepts.
template <typename Match> ProcessHandle findProcess(int& status, Match match)
{
    // NotFound stays the status when no process matches.
    status = NotFound;
    QList<ProcessInfo> list;
    try {
        // An allocation failure during the scan is reported as OutOfMemory rather than thrown on.
        list = ListProcesses();
    } catch (const std::bad_alloc&) {
        status = OutOfMemory;
        return {};
    }
    for (const ProcessInfo& p : list) {
        if (!match(p)) continue;
        const int fd = pidfdOpen(p.pid);
        if (fd < 0 && errno == ESRCH) continue; // ended since the scan: not a live match
        // Any error other than ESRCH ends the search without trying later matches.
        if (fd < 0) {
            status = OpenFailed;
            return {};
        }
        // Zombie by now: the pidfd refers to a process that is not alive.
        char state = '?';
        uid_t uid = 0;
        // The process may have ended between the scan and pidfd_open; the fd is closed so it does
        // not leak.
        if (!readStatus("/proc/" + QByteArray::number(p.pid), state, uid) || state == 'Z' || state == 'X') {
            ::close(fd);
            continue;
        }
        status = FoundAndOpened;
        // The handle takes ownership of fd.
        return ProcessHandle(p.pid, fd);
    }
    return {};
}

} // namespace

ProcessHandle FindProcessByName(const QString& name, int& status, quint32 desiredAccess)
{
    // The mask does not change what is opened.
    Q_UNUSED(desiredAccess); // every access is limited to our own user's processes
    return findProcess(status, [&name](const ProcessInfo& p) { return NameMatches(name, p.exeName); });
}

ProcessHandle FindProcessByProgram(const QString& programPath, int& status)
{
    if (programPath.isEmpty()) {
        status = NotFound;
        return {};
    }
    // Exact string comparison, so programPath must be resolved the way exePath is, as ProgramPath
    // does.
    return findProcess(status, [&programPath](const ProcessInfo& p) { return p.exePath == programPath; });
}

ProcessHandle FindWatchedProcess(const QString& commandLine, const QString& workDir,
                                 const QString& programDir, int& status)
{
    // The first word, split as QProcess splits it; an empty command line leads to an empty name,
    // which NameMatches rejects, so the status is NotFound.
    const QString first = QProcess::splitCommand(commandLine).value(0);
    const QString program = ProgramPath(first, workDir, programDir);
    if (!program.isEmpty()) return FindProcessByProgram(program, status);
    // Found nowhere, so it cannot be started either; a copy someone started
    // by hand is still known by its name.
    return FindProcessByName(fileNameOf(first), status, kSynchronize);
}

bool EndProcess(const ProcessHandle& h, std::chrono::milliseconds grace)
{
    if (!h.isValid()) return false;
    // If SIGTERM cannot be sent, no SIGKILL follows and the result is false.
    if (!h.sendSignal(SIGTERM)) return false;
    if (h.waitForEnd(grace)) return true;
    h.sendSignal(SIGKILL);
    // The SIGKILL result is ignored; this fixed 2 s wait decides the answer.
    return h.waitForEnd(std::chrono::milliseconds(2000));
}

bool KillProcessByName(const QString& name, std::chrono::milliseconds grace)
{
    int status = NotFound;
    const ProcessHandle h = FindProcessByName(name, status, kEndAccess);
    if (!h.isValid()) return false;
    return EndProcess(h, grace);
}

bool KillWatchedProcess(const QString& commandLine, const QString& workDir, const QString& programDir,
                        std::chrono::milliseconds grace)
{
    int status = NotFound;
    const ProcessHandle h = FindWatchedProcess(commandLine, workDir, programDir, status);
    if (!h.isValid()) return false;
    return EndProcess(h, grace);
}

QString ResolveProgram(const QString& program, const QString& workDir, const QString& programDir)
{
    if (program.contains(QLatin1Char('/'))) return program;
    // programDir is tried before workDir, and the first folder holding an executable file wins, as
    // an absolute path.
    for (const QString& dir : {programDir, workDir}) {
        if (dir.isEmpty()) continue;
        const QString candidate = QDir(dir).filePath(program);
        if (isExecutableFile(candidate)) return QDir(dir).absoluteFilePath(program);
    }
    return program; // PATH search by posix_spawnp
}

QString ProgramPath(const QString& program, const QString& workDir, const QString& programDir)
{
    if (program.isEmpty()) return {};
    // An unusable workDir is ignored, as in SpawnArgs, so the path found is the one a start would
    // run.
    const bool useDir = isUsableDir(workDir);
    QString p = ResolveProgram(program, useDir ? workDir : QString(), programDir);
    if (!p.contains(QLatin1Char('/'))) {
        // A bare name is searched in PATH, as posix_spawnp would search it; if it is not found the
        // result is empty.
        p = QStandardPaths::findExecutable(p);
        if (p.isEmpty()) return {};
    } else if (QDir::isRelativePath(p)) {
        // The child changes to its folder before it runs the program.
        p = QDir(useDir ? workDir : QDir::currentPath()).absoluteFilePath(p);
    }
    const QFileInfo fi(p);
    const QString canonical = fi.canonicalFilePath();
    // canonicalFilePath resolves links and is empty while the file is missing.
    if (!canonical.isEmpty()) return canonical;
    // Missing for now (being replaced): a copy still running from the old
    // file shows this same path.
    const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    // For a missing /opt/app/bin/../bin/tool whose folder exists, the result is /opt/app/bin/tool.
    return QDir::cleanPath((dir.isEmpty() ? fi.absolutePath() : dir) + QLatin1Char('/') + fi.fileName());
}

SpawnResult SpawnProgram(const QString& commandLine, const QString& workDir, const QString& programDir)
{
    return SpawnArgs(QProcess::splitCommand(commandLine), workDir, programDir);
}

SpawnResult SpawnArgs(const QStringList& args, const QString& workDir, const QString& programDir)
{
    SpawnResult r;
    // Without a program there is nothing to start: ENOENT and an invalid handle.
    if (args.isEmpty() || args.first().isEmpty()) {
        r.error = ENOENT;
        return r;
    }
    const bool useDir = isUsableDir(workDir);
    const QString program = ResolveProgram(args.first(), useDir ? workDir : QString(), programDir);

    // store owns the bytes that argv points into, and it is filled completely before any pointer
    // is taken, so nothing moves; it and argv0 must outlive the spawn call.
    std::vector<QByteArray> store;
    store.reserve(size_t(args.size()));
    store.push_back(QFile::encodeName(program));
    for (qsizetype i = 1; i < args.size(); ++i)
        store.push_back(QFile::encodeName(args.at(i)));
    std::vector<char*> argv;
    for (QByteArray& a : store)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The first word as the program sees it stays as configured.
    QByteArray argv0 = QFile::encodeName(args.first());
    // The program sees its first word as configured, e.g. "tool" rather than the resolved
    // "/opt/app/tool".
    argv[0] = argv0.data();

    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&attr);
    // Like a program started without a console: nothing to read, output
    // dropped, and no hold on the terminal or pipe of whoever started us.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // Standard error is pointed at the same /dev/null as standard output.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    const QByteArray dir = QFile::encodeName(workDir);
    if (useDir) posix_spawn_file_actions_addchdir_np(&fa, dir.constData());
    // The watchdog's own descriptors, such as pidfds and the reaper's eventfd, are not passed to
    // the child.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Empty signal mask, every signal at its default action, and a new session, so signal settings
    // of the watchdog are not inherited.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const QByteArray path = QFile::encodeName(program);
    // A path with a slash is run as given; a bare name is searched in PATH.
    const int err = program.contains(QLatin1Char('/'))
                        ? ::posix_spawn(&pid, path.constData(), &fa, &attr, argv.data(), environ)
                        : ::posix_spawnp(&pid, path.constData(), &fa, &attr, argv.data(), environ);
    // Both objects are destroyed whether or not the start succeeded.
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        r.error = err;
        return r;
    }
    // The child is not reaped before the pidfd is opened, so its pid cannot be reused in between.
    const int fd = pidfdOpen(pid);
    if (fd < 0) {
        // Cannot watch it; do not leave it behind as a zombie either.
        r.error = errno;
        // A detached thread waits for the child so its exit status is collected.
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
        return r;
    }
    r.handle = ProcessHandle(pid, fd);
    return r;
}

namespace {

// One thread collects every child the watchdog no longer watches, however
// many there are: a reload or a stop never adds a thread a program.
class Reaper
{
public:
    static Reaper& instance()
    {
        // Deliberately never freed, so the detached thread never outlives the object it uses.
        static Reaper* r = new Reaper; // lives as long as the process
        return *r;
    }
    // The thread is started on the first add; the write outside the lock wakes its poll so it
    // rebuilds its list with the new handle.
    void add(ProcessHandle h)
    {
        {
            std::lock_guard g(m_lock);
            m_handles.push_back(std::move(h));
            if (!m_started) {
                m_started = true;
                std::thread([this] { run(); }).detach();
            }
        }
        const quint64 one = 1;
        (void)!::write(m_wake, &one, sizeof one);
    }
    int pending()
    {
        std::lock_guard g(m_lock);
        return int(m_handles.size());
    }

private:
    // The eventfd counts wake-ups; non-blocking, so reading it never stalls.
    Reaper() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    void run()
    {
        std::vector<pollfd> fds;
        for (;;) {
            fds.clear();
            // The poll list is rebuilt on every pass; slot 0 is always the wake eventfd.
            fds.push_back({m_wake, POLLIN, 0});
            {
                std::lock_guard g(m_lock);
                for (const ProcessHandle& h : m_handles)
                    fds.push_back({h.fd(), POLLIN, 0});
            }
            if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) {
                // Errors other than EINTR pause for 100 ms so the loop does not spin.
                if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            if (fds[0].revents & POLLIN) {
                quint64 n = 0;
                (void)!::read(m_wake, &n, sizeof n);
            }
            std::lock_guard g(m_lock);
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                // The handle is looked up by fd because m_handles may have changed since the list
                // was built.
                const auto it =
                    std::find_if(m_handles.begin(), m_handles.end(),
                                 [fd = fds[i].fd](const ProcessHandle& h) { return h.fd() == fd; });
                if (it == m_handles.end()) continue;
                // The exit status is collected and the text discarded; erasing the handle closes
                // its pidfd.
                it->reap();
                m_handles.erase(it);
            }
        }
    }

    std::mutex m_lock;
    std::vector<ProcessHandle> m_handles;
    int m_wake;
    bool m_started = false;
};

} // namespace

void ReapInBackground(ProcessHandle h)
{
    // Invalid handles are dropped, so they never start the thread.
    if (!h.isValid()) return;
    Reaper::instance().add(std::move(h));
}

int PendingReaps()
{
    return Reaper::instance().pending();
}

QString ShutdownCommand(const QString& configured)
{
    const QString env = qEnvironmentVariable("QOV_WARDEX_SHUTDOWN_COMMAND");
    // A non-blank variable wins and is returned untrimmed.
    if (!env.trimmed().isEmpty()) return env;
    if (!configured.trimmed().isEmpty()) return configured;
    return QStringLiteral("systemctl poweroff");
}

bool ShutdownWindows(bool force, const QString& command)
{
    QStringList args = QProcess::splitCommand(command);
    if (args.isEmpty()) return false;
    const QString program = args.takeFirst();
    // "-i" goes after any configured arguments.
    if (force) args << QStringLiteral("-i");
    QProcess p;
    // Output goes to the watchdog's own channels; standard input reads nothing.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    // Waits up to 5 s for the start and 30 s for the end, killing the command on timeout; only a
    // normal exit with code 0 is success.
    if (!p.waitForStarted(5000)) return false;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
