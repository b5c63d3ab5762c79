// A shift at the till, timed as the waiter feels it: the touch program runs
// in this process from its own Main on a program folder (run.sh lays one out
// on the generated restaurant at scale), and a synthetic finger works bill
// after bill through its screens: log in from the desktop, open a table,
// order a few dishes, send, check out by cash, back to the floor. Each
// transition is timed from the tap (mouse press and release on the real
// control) to the next screen painted (see PaintProbe); the program's
// resident memory is sampled as the bills go by.
//   bench_shift --program-dir <folder> --database <file or name>
//               [--engine sqlite|postgres] [--bills 1000] [--login-every 10]
//               [--label text] [--target-ms 50] [--user code:password]

#include "PaintProbe.h"
#include "ShiftTaps.h"

#include "CUserRights.h"
#include "IniFile.h"
#include "ModalAnswerer.h"
#include "modMain.h"
#include "modPublic.h"
#include "ShiftDriver.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

// The transitions of a bill, in the order a waiter meets them.
enum Step
{
    Login,       // a tap on the desktop: the login dialog
    Floor,       // the login confirmed: the table floor
    OpenTable,   // a free table tapped: the open-table dialog
    BillView,    // the guests confirmed: the bill view of the new bill
    OrderScreen, // the bill view's order command: the ordering screen
    DishTap,     // a dish tapped: the ordering screen showing it
    Send,        // the send confirmed: the bill view with the lines
    CheckOut,    // the bill view's checkout command: the checkout
    BackToFloor, // paid by cash: the floor, the table free
    kSteps
};

const std::array<const char*, kSteps> kStepNames{
    "login (desktop tap, login dialog)",     "floor (login OK, table floor)",
    "open table (table tap, guests dialog)", "bill view (guests OK, bill view)",
    "ordering screen (order command)",       "dish tap (dish in the order list)",
    "send (send confirmed, bill view)",      "checkout (checkout command)",
    "back to the floor (paid by cash)"};

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(p * double(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

// Resident memory of this process, in KiB.
qint64 residentKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    if (fields.size() < 2) return -1;
    return fields[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

QtMessageHandler g_nextHandler = nullptr;

// The offscreen platform says so on every window brought to the front.
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("does not support raise()"))) return;
    if (g_nextHandler) g_nextHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    // As the program's own main: the zone read once per run.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ProbedApplication app(argc, argv);
    g_nextHandler = qInstallMessageHandler(quietOffscreen);
    QCoreApplication::setApplicationName(QStringLiteral("qovTouchApp"));

    QCommandLineParser args;
    args.addHelpOption();
    const QCommandLineOption dirOpt(QStringLiteral("program-dir"),
                                    QStringLiteral("The program folder to lay out."),
                                    QStringLiteral("folder"));
    const QCommandLineOption engineOpt(QStringLiteral("engine"),
                                       QStringLiteral("sqlite (default) or postgres."),
                                       QStringLiteral("engine"), QStringLiteral("sqlite"));
    const QCommandLineOption dbOpt(
        QStringLiteral("database"),
        QStringLiteral("The restaurant: an SQLite file, or a PostgreSQL database name "
                       "on the server of QOV_TEST_PG_HOST."),
        QStringLiteral("database"));
    const QCommandLineOption billsOpt(QStringLiteral("bills"),
                                      QStringLiteral("Bills to work (default 1000)."), QStringLiteral("n"),
                                      QStringLiteral("1000"));
    const QCommandLineOption loginOpt(QStringLiteral("login-every"),
                                      QStringLiteral("Log out and in again every n bills (default 10)."),
                                      QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption labelOpt(QStringLiteral("label"), QStringLiteral("What the figures are of."),
                                      QStringLiteral("text"), QStringLiteral("touch program"));
    const QCommandLineOption targetOpt(
        QStringLiteral("target-ms"),
        QStringLiteral("The 95th percentile every transition should keep under."), QStringLiteral("ms"),
        QStringLiteral("50"));
    const QCommandLineOption userOpt(QStringLiteral("user"),
                                     QStringLiteral("Login code and password (code:password)."),
                                     QStringLiteral("code:password"), QStringLiteral("1001:1111"));
    args.addOptions({dirOpt, engineOpt, dbOpt, billsOpt, loginOpt, labelOpt, targetOpt, userOpt});
    args.process(app);
    if (!args.isSet(dirOpt) || !args.isSet(dbOpt)) {
        std::fprintf(stderr, "--program-dir and --database are needed\n");
        return 2;
    }
    const int bills = std::max(1, args.value(billsOpt).toInt());
    const int loginEvery = std::max(1, args.value(loginOpt).toInt());
    const double targetMs = args.value(targetOpt).toDouble();
    const QString user = args.value(userOpt).section(QLatin1Char(':'), 0, 0);
    const QString password = args.value(userOpt).section(QLatin1Char(':'), 1);

    // The program as it starts on a terminal, in this process, on a program
    // folder of its own; timers move only when told (no box closes itself).
    ShiftDriver::Setup setup;
    setup.engine = args.value(engineOpt);
    setup.folder = QDir(args.value(dirOpt)).absolutePath();
    setup.database = args.value(engineOpt) == QLatin1String("sqlite")
                         ? QFileInfo(args.value(dbOpt)).absoluteFilePath()
                         : args.value(dbOpt);
    ShiftDriver driver(setup);
    // A terminal set for quick ordering: a dish tap orders its first unit.
    if (!driver.layOut() ||
        !IniFile(driver.file(QStringLiteral("MAIN.INI")))
             .write(QStringLiteral("TouchApp"), QStringLiteral("HideMenuUnits"), QStringLiteral("1")) ||
        !driver.start()) {
        std::fprintf(stderr, "the program did not start: %s\n", qPrintable(driver.error()));
        return 1;
    }

    // A cashier's terminal: a send returns to the bill view (control 802
    // off), where the bill is checked out, rather than to the desktop.
    gExitAfterOrderMenu = false;

    PaintProbe probe(app);
    ShiftTaps taps(driver, probe);
    std::array<std::vector<double>, kSteps> ms, cpu;
    for (int s = 0; s < kSteps; ++s) {
        ms[s].reserve(size_t(bills) * 3);
        cpu[s].reserve(size_t(bills) * 3);
    }
    auto note = [&](Step s) {
        ms[s].push_back(double(probe.elapsedNs()) / 1e6);
        cpu[s].push_back(double(probe.cpuNs()) / 1e6);
    };
    qint64 rssAfter50 = -1, heapAfter50 = -1;
    QList<QPair<int, qint64>> rss;
    QList<qint64> heap; // of the same samples: what malloc holds in use, KiB
    heap.reserve(bills / 50 + 2);
    rss.reserve(bills / 50 + 2);

    for (int bill = 0; bill < bills; ++bill) {
        if (bill % loginEvery == 0) {
            if (bill > 0) taps.logOut();
            taps.logIn(user, password, [&] { note(Login); });
            note(Floor);
        }
        taps.openTable(bill, [&] { note(OpenTable); });
        note(BillView);
        taps.openOrderScreen();
        note(OrderScreen);
        for (int d = 0; d < 3; ++d) {
            taps.tapDish(bill * 3 + d);
            note(DishTap);
        }
        taps.send();
        note(Send);
        taps.checkOutByCash([&] { note(CheckOut); });
        note(BackToFloor);
        // What the finger keeps of the answered windows is not the program's.
        ModalAnswerer::clear();
        if ((bill + 1) % 50 == 0 || bill + 1 == bills) {
            rss.append({bill + 1, residentKiB()});
            heap.append(qint64(mallinfo2().uordblks / 1024));
            if (bill + 1 == 50) {
                rssAfter50 = rss.last().second;
                heapAfter50 = heap.last();
            }
        }
    }

    QTextStream out(stdout);
    out << args.value(labelOpt) << ": " << bills << " bills, " << QThread::idealThreadCount()
        << " cores, load average " << loadAverage() << "\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
               .arg(QStringLiteral("transition (tap to painted)"), -40)
               .arg(QStringLiteral("n"), 6)
               .arg(QStringLiteral("median ms"), 10)
               .arg(QStringLiteral("p95 ms"), 10)
               .arg(QStringLiteral("target"), 8)
               .arg(QStringLiteral("cpu median/p95 ms"), 19);
    bool allMet = true;
    for (int s = 0; s < kSteps; ++s) {
        const double p95 = percentile(ms[s], 0.95);
        const bool met = p95 < targetMs;
        allMet = allMet && met;
        out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg(QString::fromUtf8(kStepNames[s]), -40)
                   .arg(ms[s].size(), 6)
                   .arg(percentile(ms[s], 0.5), 10, 'f', 1)
                   .arg(p95, 10, 'f', 1)
                   .arg(met ? QStringLiteral("met") : QStringLiteral("MISSED"), 8)
                   .arg(QStringLiteral("%1/%2")
                            .arg(percentile(cpu[s], 0.5), 0, 'f', 1)
                            .arg(percentile(cpu[s], 0.95), 0, 'f', 1),
                        19);
    }
    // The login's share that is the password check itself: a memory-hard
    // hash, slow on purpose.
    {
        const QString hash =
            driver.scalar(QStringLiteral("SELECT PasswordHash FROM sys_User WHERE UserID = ?"), {user})
                .toString();
        std::vector<double> check;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            if (!CUserRights::VerifyPassword(hash, password)) break;
            check.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        if (!check.empty())
            out << QStringLiteral("of the floor's time, the password check (Argon2id) alone: %1 ms median\n")
                       .arg(percentile(check, 0.5), 0, 'f', 1);
    }
    out << "resident memory (KiB) after n bills:";
    for (const auto& [n, kib] : rss)
        out << " " << n << ":" << kib;
    out << "\n";
    out << "heap in use (KiB) at the same points:";
    for (qint64 kib : heap)
        out << " " << kib;
    out << "\n";
    if (rssAfter50 > 0 && bills > 50) {
        const double growth = 100.0 * double(rss.last().second - rssAfter50) / double(rssAfter50);
        out << QStringLiteral(
                   "memory: %1 KiB after 50 bills, %2 KiB after %3: %4% growth (target under 10%): %5\n")
                   .arg(rssAfter50)
                   .arg(rss.last().second)
                   .arg(bills)
                   .arg(growth, 0, 'f', 1)
                   .arg(growth < 10 ? QStringLiteral("met") : QStringLiteral("MISSED"));
    }
    // What the program keeps must level off, not grow with every bill.
    if (heapAfter50 > 0 && bills > 50) {
        const double growth = 100.0 * double(heap.last() - heapAfter50) / double(heapAfter50);
        out << QStringLiteral(
                   "heap: %1 KiB after 50 bills, %2 KiB after %3: %4% growth (target under 10%): %5\n")
                   .arg(heapAfter50)
                   .arg(heap.last())
                   .arg(bills)
                   .arg(growth, 0, 'f', 1)
                   .arg(growth < 10 ? QStringLiteral("met") : QStringLiteral("MISSED"));
    }
    out.flush();
    driver.stop();
    return allMet ? 0 : 3;
}
