// Measures how long a supervisor takes from a watched program's exit to its
// next start, from the timestamps the program itself writes (see
// wardexBenchChild). Each run lives a little over a second, so a supervisor
// that slows down programs which die at once is measured at full speed.
//
//   wardexRestartBench <log> <label> [iterations] [lifetime-ms]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace {

struct Event
{
    std::string what;
    int pid = 0;
    long long ns = 0;
};

std::vector<Event> readLog(const std::string& path)
{
    std::vector<Event> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        Event e;
        if (s >> e.what >> e.pid >> e.ns) out.push_back(e);
    }
    return out;
}

// Waits for the start number n (counted from 1); false after 30 s.
bool waitForStart(const std::string& path, size_t n, Event& start)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        size_t seen = 0;
        for (const Event& e : readLog(path))
            if (e.what == "start" && ++seen == n) {
                start = e;
                return true;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <log> <label> [iterations] [lifetime-ms]\n", argv[0]);
        return 1;
    }
    const std::string log = argv[1];
    const std::string label = argv[2];
    const int iterations = argc > 3 ? std::atoi(argv[3]) : 20;
    const int lifetimeMs = argc > 4 ? std::atoi(argv[4]) : 1100;

    std::vector<double> ms;
    Event start;
    if (!waitForStart(log, 1, start)) {
        std::fprintf(stderr, "%s: the program never started\n", label.c_str());
        return 2;
    }
    for (int i = 0; i < iterations; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(lifetimeMs));
        kill(start.pid, SIGUSR1);
        Event next;
        if (!waitForStart(log, size_t(i) + 2, next)) {
            std::fprintf(stderr, "%s: no restart after run %d\n", label.c_str(), i + 1);
            return 2;
        }
        long long exitNs = 0;
        for (const Event& e : readLog(log))
            if (e.what == "exit" && e.pid == start.pid) exitNs = e.ns;
        ms.push_back(double(next.ns - exitNs) / 1e6);
        start = next;
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
    const double median = sorted[sorted.size() / 2];
    std::printf("%s: restarts %zu, exit to restart ms: median %.3f mean %.3f min %.3f max %.3f\n",
                label.c_str(), ms.size(), median, mean, sorted.front(), sorted.back());
    std::printf("RESULT %s %.3f\n", label.c_str(), median);
    return 0;
}
