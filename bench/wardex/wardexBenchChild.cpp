// The watched program of the restart benchmark. On start it appends
// "start <pid> <ns>" to the file named by WXBENCH_LOG; on SIGUSR1 it appends
// "exit <pid> <ns>" and ends. Times are CLOCK_MONOTONIC, shared by all processes.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

int logFd = -1;

long long nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void note(const char* what)
{
    char line[96];
    const int n = snprintf(line, sizeof line, "%s %d %lld\n", what, int(getpid()), nowNs());
    if (logFd >= 0 && n > 0) (void)!write(logFd, line, size_t(n));
}

void onUsr1(int)
{
    note("exit");
    _exit(0);
}

} // namespace

int main()
{
    const char* path = getenv("WXBENCH_LOG");
    if (!path) return 2;
    logFd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    signal(SIGUSR1, onUsr1);
    note("start");
    for (;;)
        pause();
}
