// Sends one command to the running watchdog, for other programs (a UPS
// agent, the suite's own tools) and for tests.
//
//   WardexSend [--socket <path>] [--timeout <ms>] command <id> [<lParam>]
//   WardexSend [--socket <path>] [--timeout <ms>] copydata <value>
//
// Exit codes: 0 done, 1 bad arguments or refused request, 2 no watchdog
// reachable or access denied, 3 no answer in time.
#include "WardexChannel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStringList>
#include <QTextStream>

// Takes the leading "--" options, each with one value, and joins the remaining words into one
// request line for WardexChannel::parse. The request is sent with a newline, and the reply is read
// up to its first newline. A reply of exactly "0" means success; one starting "ERR access" exits
// with 2, any other reply with 1. Connecting waits a fixed 5 s, and --timeout bounds only the wait
// for the answer. If the watchdog closes the connection before the newline the exit code is 2; if
// the deadline passes it is 3.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    QString folderWhy, why;
    QString socket = WardexChannel::socketPath(&folderWhy);
    int timeoutMs = 30000;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (args.isEmpty()) {
            err << "WardexSend: " << opt << " needs a value\n";
            return 1;
        }
        const QString value = args.takeFirst();
        if (opt == QLatin1String("--socket")) {
            socket = value;
        } else if (opt == QLatin1String("--timeout")) {
            bool ok = false;
            timeoutMs = value.toInt(&ok);
            if (!ok || timeoutMs <= 0) {
                err << "WardexSend: --timeout takes milliseconds above 0\n";
                return 1;
            }
        } else {
            err << "WardexSend: unknown option " << opt << "\n";
            return 1;
        }
    }
    const auto msg = WardexChannel::parse(args.join(QLatin1Char(' ')), &why);
    if (!msg) {
        err << "WardexSend: " << why << "\n"
            << "usage: WardexSend [--socket <path>] [--timeout <ms>] command <id> [<lParam>]\n"
            << "       WardexSend [--socket <path>] [--timeout <ms>] copydata <value>\n";
        return 1;
    }

    if (socket.isEmpty()) {
        err << "WardexSend: no watchdog socket: " << folderWhy << "\n";
        return 2;
    }
    QLocalSocket s;
    s.connectToServer(socket);
    if (!s.waitForConnected(5000)) {
        err << "WardexSend: no watchdog at " << socket << ": " << s.errorString() << "\n";
        return 2;
    }
    s.write((WardexChannel::format(*msg) + QLatin1Char('\n')).toUtf8());
    s.waitForBytesWritten(5000);
    QByteArray reply;
    QDeadlineTimer deadline(timeoutMs);
    while (!reply.contains('\n')) {
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (s.state() != QLocalSocket::ConnectedState && s.bytesAvailable() == 0) {
                err << "WardexSend: the watchdog closed the connection\n";
                return 2;
            }
            if (deadline.hasExpired()) {
                err << "WardexSend: no answer within " << timeoutMs << " ms\n";
                return 3;
            }
        }
        reply += s.readAll();
    }
    const QString line = QString::fromUtf8(reply.left(reply.indexOf('\n'))).trimmed();
    if (line == QLatin1String("0")) return 0;
    err << "WardexSend: " << line << "\n";
    return line.startsWith(QLatin1String("ERR access")) ? 2 : 1;
}
