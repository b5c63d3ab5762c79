#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <QString>
#include <sys/types.h>
#include <thread>
#include <vector>

// Cuts a text to at most chars - 1 characters without splitting a
// surrogate pair.
QString CutText(const QString& text, int chars);

// States of a record.
enum MonitorState
{
    StateNew = -1,
    StateEnded = 0,
    StateFailed = 1,
    StateRunning = 999
};
inline constexpr int kNoRecord = -2; // GetState of a name without a record

// Creation flags and priority every caller passes; kept with the record.
inline constexpr quint32 kDefaultCreationFlags = 0x08000030;

// A program that ends within quickExit of its start is a quick exit, and a
// start that fails counts as one. After several in a row the monitor waits
// delay(quickExitsInARow) before the next start, so a program that cannot
// stay up, or cannot be started for now, never makes the watchdog spin and
// is never given up.
struct RestartPolicy
{
    std::chrono::milliseconds quickExit{1000};
    std::function<std::chrono::milliseconds(int quickExitsInARow)> delay;

    // Three quick exits restart at once; then 250 ms, doubling, at most 5 s.
    static std::chrono::milliseconds defaultDelay(int quickExitsInARow);
    static RestartPolicy standard();
};

struct MonitorEntry
{
    QString szName;    // command line; its program is the one sought among processes
    QString szWorkDir; // folder the program starts in
    std::atomic<bool> bRunning{false};
    std::thread hThread;
    std::thread::id dwThreadId;
    quint32 dwCreationFlags = 0;
    int nPriority = 0;
    std::atomic<int> nState{StateNew}; // 999 watching; 1 while its start fails (it is retried)
    std::atomic<int> exitCode{-1};     // the monitor thread's exit code
    std::atomic<pid_t> watchedPid{0};  // process watched now, 0 between runs
    int wakeFd = -1;                   // eventfd: wakes the thread's waits on a stop
    bool stopping = false;             // a StopMonitor waits for this thread
    QString programDir;
    RestartPolicy policy;
};

// Keeps a set of programs running: one record and one monitor thread per
// program, one lock for the list.
class Wardex
{
public:
    Wardex();
    virtual ~Wardex();
    Wardex(const Wardex&) = delete;
    Wardex& operator=(const Wardex&) = delete;

    bool StartMonitor(const QString& name, const QString& workDir, bool onlySingle = true,
                      quint32 creationFlags = kDefaultCreationFlags, int priority = 0,
                      quint32 threadFlags = 0);
    bool StopMonitor(const QString& name, int& exitCode);
    int GetCount() const;

    // nState of the record of that name, kNoRecord when there is none.
    int GetState(const QString& name) const;
    // Process the record of that name watches now (0 when none).
    pid_t GetWatchedPid(const QString& name) const;

    // Folder searched first for a program named without a folder.
    void setProgramDir(const QString& dir);
    // Applies to records started from now on.
    void setRestartPolicy(RestartPolicy policy);

private:
    int Monitor(MonitorEntry* e);
    MonitorEntry* findLocked(const QString& name) const;
    // Ends the record's thread and removes the record; the lock is let go
    // while waiting. Returns the thread's exit code.
    int stopLocked(std::unique_lock<std::mutex>& g, MonitorEntry* e);
    static void release(std::unique_ptr<MonitorEntry>& e);

    mutable std::mutex lock;
    std::vector<std::unique_ptr<MonitorEntry>> entries;
    QString m_programDir;
    RestartPolicy m_policy;
};
