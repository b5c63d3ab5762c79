// Start-up time of the touch program: from the start of the process to its
// desktop painted, against a bare Qt widget window started the same way in
// the same run, turn about. Both write a line when first painted
// (StartupMarker); the time is taken from the steady clock read just before
// the process is started to the clock value in that line.
//   bench_startup --app <qovTouchApp> --program-dir <folder> [--runs N] [--label text]
//   bench_startup --bare    (the bare window; started by the benchmark itself)
// The program folder holds MAIN.INI naming the database, and the site files.
#include "StartupMarker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One start: milliseconds to the first paint, or -1 with the reason printed.
double startOnce(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setReadChannel(QProcess::StandardError);
    const qint64 started = steadyNs();
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start %s: %s\n", qPrintable(program), qPrintable(p.errorString()));
        return -1;
    }
    QByteArray seen;
    double ms = -1;
    QElapsedTimer limit;
    limit.start();
    while (ms < 0 && limit.elapsed() < 60000) {
        if (!p.canReadLine() && !p.waitForReadyRead(1000) && p.state() != QProcess::Running) break;
        while (p.canReadLine()) {
            const QByteArray line = p.readLine();
            if (line.startsWith("QOV_PAINTED ")) {
                const qint64 painted = line.split(' ').value(2).trimmed().toLongLong();
                ms = (painted - started) / 1e6;
                break;
            }
            seen += line;
        }
    }
    if (ms < 0)
        std::fprintf(stderr, "%s did not paint: %s%s\n", qPrintable(program), seen.right(2000).constData(),
                     p.readAllStandardError().right(2000).constData());
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return ms;
}

struct Figures
{
    double median = 0, p95 = 0, min = 0;
};

Figures figures(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    Figures f;
    const size_t n = v.size();
    f.min = v.front();
    f.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    // Nearest rank.
    size_t rank = (95 * n + 99) / 100;
    f.p95 = v[std::max<size_t>(rank, 1) - 1];
    return f;
}

int bare(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setObjectName(QStringLiteral("bare"));
    w.resize(1024, 768);
    StartupMarker::watchFirstPaint(&w, QStringLiteral("bare"));
    w.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--bare") == 0) return bare(argc, argv);
    QCoreApplication app(argc, argv);
    QString touch, folder, label = QStringLiteral("touch program");
    int runs = 20;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--app"))
            touch = args[i + 1];
        else if (args[i] == QLatin1String("--program-dir"))
            folder = args[i + 1];
        else if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--label"))
            label = args[i + 1];
    }
    if (touch.isEmpty() || folder.isEmpty() || runs < 1) {
        std::fprintf(stderr, "usage: bench_startup --app <qovTouchApp> --program-dir <folder> [--runs N] "
                             "[--label text]\n");
        return 2;
    }
    // Both programs start alike: offscreen, with a settings store of their own.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QOV_STARTUP_MARKER"), QStringLiteral("1"));
    env.insert(QStringLiteral("QOV_APP_DIR"), folder);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), "offscreen");
    const QString self = QCoreApplication::applicationFilePath();

    // One start of each first, for the file cache, not counted.
    if (startOnce(self, {QStringLiteral("--bare")}, env) < 0 || startOnce(touch, {}, env) < 0) return 1;
    std::vector<double> tBare, tTouch;
    for (int i = 0; i < runs; ++i) {
        const double b = startOnce(self, {QStringLiteral("--bare")}, env);
        const double t = startOnce(touch, {}, env);
        if (b < 0 || t < 0) return 1;
        tBare.push_back(b);
        tTouch.push_back(t);
    }
    const Figures fb = figures(tBare), ft = figures(tTouch);
    std::printf("%-28s %6s %10s %10s %10s\n", "start-up to first paint", "runs", "median ms", "p95 ms",
                "min ms");
    std::printf("%-28s %6d %10.1f %10.1f %10.1f\n", "bare Qt widget window", runs, fb.median, fb.p95, fb.min);
    std::printf("%-28s %6d %10.1f %10.1f %10.1f\n", qPrintable(label), runs, ft.median, ft.p95, ft.min);
    std::printf("ratio (median): %.2fx, ratio (p95): %.2fx, target within 3x\n", ft.median / fb.median,
                ft.p95 / fb.p95);
    return 0;
}
