#pragma once

#include <chrono>
#include <QList>
#include <QString>
#include <QStringList>
#include <sys/types.h>

// Access masks as the watchdog's callers pass them. Only processes of the
// watchdog's own user are ever opened, whatever the mask asks for.
enum : quint32
{
    kSynchronize = 0x00100000,
    kQueryInformation = 0x00000400,
    kTerminate = 0x00000001,
    kEndAccess = kSynchronize | kQueryInformation | kTerminate, // 0x100401
};

// Status that FindProcessByName reports.
enum FindStatus
{
    FoundAndOpened = 0,
    NotFound = 1,
    OpenFailed = 2,
    OutOfMemory = 3
};

// How long an ended-by-name process gets to go on SIGTERM before SIGKILL.
inline constexpr std::chrono::milliseconds kKillGrace{2000};

// An open process: its id and a pidfd that turns readable when it ends, so
// waits need no polling and a recycled pid can never be signalled by mistake.
class ProcessHandle
{
public:
    ProcessHandle() = default;
    ProcessHandle(pid_t pid, int pidfd) : m_pid(pid), m_fd(pidfd) {}
    ~ProcessHandle() { close(); }
    ProcessHandle(ProcessHandle&& o) noexcept : m_pid(o.m_pid), m_fd(o.m_fd) { o.m_fd = -1; }
    ProcessHandle& operator=(ProcessHandle&& o) noexcept;
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    bool isValid() const { return m_fd >= 0; }
    pid_t pid() const { return m_pid; }
    int fd() const { return m_fd; }
    void close();

    // True when the process has ended within the timeout.
    bool waitForEnd(std::chrono::milliseconds timeout) const;
    bool sendSignal(int sig) const;
    // Collects the exit status when the process is a child of ours; a
    // process of someone else is left alone. Says how it ended ("exit code
    // 3", "signal 9"), empty when that is not known.
    QString reap() const;

private:
    pid_t m_pid = -1;
    int m_fd = -1;
};

struct ProcessInfo
{
    pid_t pid;
    QString exeName; // file name of the executable, without its folder
    QString exePath; // the executable as the system shows it (links resolved)
};

// Live processes of this user (zombies are not alive), in ascending pid
// order, which stands for the original's snapshot order.
QList<ProcessInfo> ListProcesses();

// A configured name matches an executable name whole or without its last
// extension, regardless of case. An empty name matches nothing.
bool NameMatches(const QString& name, const QString& exeName);

// The first live process of this user whose executable matches name.
ProcessHandle FindProcessByName(const QString& name, int& status, quint32 desiredAccess);

// The first live process of this user that runs exactly this executable.
ProcessHandle FindProcessByProgram(const QString& programPath, int& status);

// The running copy of a watched entry: the process that runs the program its
// command line names (folder and arguments as configured, resolved as a
// start would resolve them). A program found nowhere is sought by name.
ProcessHandle FindWatchedProcess(const QString& commandLine, const QString& workDir,
                                 const QString& programDir, int& status);

// Ends the process: SIGTERM, then SIGKILL when it is still there after the
// grace. True when it has ended.
bool EndProcess(const ProcessHandle& h, std::chrono::milliseconds grace = kKillGrace);

// Ends the first process of that name. True when one was ended.
bool KillProcessByName(const QString& name, std::chrono::milliseconds grace = kKillGrace);

// Ends the running copy of a watched entry, as FindWatchedProcess finds it.
bool KillWatchedProcess(const QString& commandLine, const QString& workDir, const QString& programDir,
                        std::chrono::milliseconds grace = kKillGrace);

struct SpawnResult
{
    ProcessHandle handle;
    int error = 0; // errno of the failed start
};

// The program a command line names: a bare name is looked up in the program
// folder, then in workDir, then left to PATH; anything with a slash stays.
QString ResolveProgram(const QString& program, const QString& workDir, const QString& programDir);

// The executable a start of that program would run: an absolute path with
// links resolved; empty when it is found nowhere.
QString ProgramPath(const QString& program, const QString& workDir, const QString& programDir);

// Starts a command line without a shell, in a session of its own, with its
// standard input and output on /dev/null. workDir is made current in the child only, when it is a
// usable folder; otherwise the child starts in the watchdog's folder.
SpawnResult SpawnProgram(const QString& commandLine, const QString& workDir, const QString& programDir);
// The same with the program and its arguments given apart.
SpawnResult SpawnArgs(const QStringList& args, const QString& workDir, const QString& programDir);

// Reaps the child in the background once it ends, so a program the
// watchdog stops watching never lingers as a zombie.
void ReapInBackground(ProcessHandle h);
// Children waiting there to end.
int PendingReaps();

// The command that powers the machine off. The environment variable
// QOV_WARDEX_SHUTDOWN_COMMAND wins over configured, which wins over
// "systemctl poweroff".
QString ShutdownCommand(const QString& configured = QString());

// Runs the shut-down command; a forced shut-down adds "-i" (ignore
// inhibitors). True when the command accepted the request (exit code 0).
bool ShutdownWindows(bool force, const QString& command = ShutdownCommand());
