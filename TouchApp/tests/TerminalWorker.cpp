// One terminal of the two-terminal run: the touch program's own Main on a
// program folder of its own, joined to the shared PostgreSQL database, then
// a seeded round of taps on its screens for one role, side by side with
// another terminal.
//
//   TerminalWorker --folder DIR --database NAME --station ID --address IP
//                  --role order|check --seed N --seconds S --tables 101,102
//                  --user CODE --password PW --journal FILE [--stop FILE]
//
// The role "order" opens tables, orders and sends; "check" returns dishes,
// moves dishes and bills between the tables and checks out, and once the
// stop file exists settles every bill still open on the tables. Refusals
// (a bill changed or settled by the other terminal, a table taken) go to
// the journal as such; anything the screens did not do as they said is a
// fault there, and the exit code is 1.

#include "TerminalJournal.h"
#include "TerminalScreens.h"

#include "IniFile.h"
#include "modOnLine.h"
#include "ShiftDriver.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qovTouchApp"));

    QCommandLineParser args;
    const QCommandLineOption folder("folder", "the program folder", "dir");
    const QCommandLineOption database("database", "the PostgreSQL database to join", "name");
    const QCommandLineOption station("station", "the work station's number", "id");
    const QCommandLineOption address("address", "the terminal's address in the presence table", "ip");
    const QCommandLineOption role("role", "order or check", "role");
    const QCommandLineOption seed("seed", "random seed", "n", "1");
    const QCommandLineOption seconds("seconds", "length of the run", "s", "30");
    const QCommandLineOption tables("tables", "table codes, comma separated", "list");
    const QCommandLineOption user("user", "login code", "code");
    const QCommandLineOption password("password", "login password", "pw");
    const QCommandLineOption journal("journal", "journal file", "file");
    const QCommandLineOption stop("stop", "file whose presence ends the run", "file");
    args.addOptions({folder, database, station, address, role, seed, seconds, tables, user, password, journal, stop});
    args.process(app);

    TerminalJournal::Writer out(args.value(journal));
    if (!out.isOpen()) return 3;
    auto fault = [&out](const QString& why) {
        out.add({{"act", "start"}, {"outcome", TerminalJournal::Fault}, {"detail", why}});
        return 1;
    };

    ShiftDriver::Setup setup;
    setup.engine = QStringLiteral("postgres");
    setup.folder = args.value(folder);
    setup.database = args.value(database);
    ShiftDriver driver(setup);
    if (!driver.layOut()) return fault(driver.error());
    // The terminal's own station, and no idle time-out in a run without pauses.
    IniFile ini(QDir(setup.folder).filePath(QStringLiteral("MAIN.INI")));
    const QString id = args.value(station);
    if (!ini.write(QStringLiteral("Local"), QStringLiteral("StationID"), id) ||
        !ini.write(QStringLiteral("Local"), QStringLiteral("StationName"), QStringLiteral("终端") + id) ||
        !ini.write(QStringLiteral("Local"), QStringLiteral("TimesUp"), QStringLiteral("0")))
        return fault(QStringLiteral("cannot write MAIN.INI"));
    // Two terminals on one machine: each reports its own address.
    const QString ip = args.value(address);
    OnLine().LocalIP = [ip] { return ip; };
    if (!driver.start()) return fault(driver.error());

    TerminalScreens::Options o;
    o.Role = args.value(role);
    o.Seed = args.value(seed).toUInt();
    o.Seconds = args.value(seconds).toInt();
    o.Tables = args.value(tables).split(QLatin1Char(','), Qt::SkipEmptyParts);
    o.StopFile = args.value(stop);
    o.User = args.value(user);
    o.Password = args.value(password);
    TerminalScreens terminal(o, driver, out);
    int code = 0;
    QTimer::singleShot(0, &app, [&] {
        code = terminal.Run() ? 0 : 1;
        app.exit(code);
    });
    app.exec();
    driver.stop();
    return code;
}
