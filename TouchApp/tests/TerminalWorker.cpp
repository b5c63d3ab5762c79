// One terminal of the two-terminal run: the touch program's own Main on a
// program folder of its own, then a seeded round of taps on its screens for
// one role, side by side with another terminal on the same database.
//
//   TerminalWorker --role order|check --seed N --seconds S --tables A01,A02
//                  --journal FILE [--stop FILE] --address IP --user CODE --password PW
//
// The program folder is QOV_APP_DIR, as for the real program. The role
// "order" opens tables, orders and sends; "check" returns dishes, moves
// dishes and bills between the tables and checks out, and once the stop
// file exists settles every bill still open on the tables. Refusals (a bill
// changed or settled by the other terminal, a table taken) are written to
// the journal as such; anything the screens did not do as they said is a
// fault there, and the exit code is 1.

#include "TerminalJournal.h"
#include "TerminalScreens.h"

#include "modMain.h"
#include "modOnLine.h"
#include "TouchTimer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qovTouchApp"));

    QCommandLineParser args;
    const QCommandLineOption role("role", "order or check", "role");
    const QCommandLineOption seed("seed", "random seed", "n", "1");
    const QCommandLineOption seconds("seconds", "length of the run", "s", "30");
    const QCommandLineOption tables("tables", "table codes, comma separated", "list");
    const QCommandLineOption journal("journal", "journal file", "file");
    const QCommandLineOption stop("stop", "file whose presence ends the run", "file");
    const QCommandLineOption address("address", "the terminal's address in the presence table", "ip");
    const QCommandLineOption user("user", "login code", "code");
    const QCommandLineOption password("password", "login password", "pw");
    args.addOptions({role, seed, seconds, tables, journal, stop, address, user, password});
    args.process(app);

    TerminalJournal::Writer out(args.value(journal));
    if (!out.isOpen()) return 3;

    TerminalScreens::Options o;
    o.Role = args.value(role);
    o.Seed = args.value(seed).toUInt();
    o.Seconds = args.value(seconds).toInt();
    o.Tables = args.value(tables).split(QLatin1Char(','), Qt::SkipEmptyParts);
    o.StopFile = args.value(stop);
    o.User = args.value(user);
    o.Password = args.value(password);

    // The screens' timers run on the worker's own time: a timed box never
    // closes by itself under a tap, and the heartbeat and floor refresh
    // come round when the worker moves the time on between rounds.
    TouchTimer::useManualTime(true);
    // Two terminals on one machine: each reports its own address.
    const QString ip = args.value(address);
    OnLine().LocalIP = [ip] { return ip; };

    if (Main() != MainResult::Running) {
        out.add({{"act", "start"}, {"outcome", TerminalJournal::Fault}, {"detail", "Main did not reach the desktop"}});
        return 1;
    }
    TerminalScreens terminal(o, out);
    int code = 0;
    QTimer::singleShot(0, &app, [&] {
        code = terminal.Run() ? 0 : 1;
        app.exit(code);
    });
    app.exec();
    return code;
}
