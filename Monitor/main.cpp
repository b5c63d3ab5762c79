// Wardex: keeps the programs Monitor.ini lists running.
#include "CommandServer.h"
#include "SingleInstance.h"
#include "WardexChannel.h"
#include "WardexLog.h"
#include "WardexWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    // One watchdog per user session: a second one ends at once.
    SingleInstance instance(QLatin1String(WardexChannel::kInstanceName));
    const bool alone = instance.tryAcquire();
    if (!alone && instance.errorString().isEmpty()) {
        WardexLog::write(QStringLiteral("another watchdog runs (pid %1); ending").arg(instance.holderPid()));
        return 0;
    }

    WardexWindow window(QCoreApplication::applicationDirPath());
    std::unique_ptr<CommandServer> server;
    if (!alone) {
        // No folder of our own for the lock and the socket: the programs
        // are still watched, but nothing can command this watchdog.
        WardexLog::write(
            QStringLiteral("no single-instance lock and no command socket: %1").arg(instance.errorString()));
    } else {
        server =
            std::make_unique<CommandServer>([&window](const WardexChannel::Message& m) { window.handle(m); });
        const QString path =
            QFileInfo(instance.lockFilePath()).dir().filePath(QLatin1String(WardexChannel::kClassName));
        if (server->listen(path))
            WardexLog::write(QStringLiteral("started; commands at %1").arg(path));
        else
            WardexLog::write(QStringLiteral("no command socket at %1: %2").arg(path, server->errorString()));
    }
    QObject::connect(&window, &WardexWindow::finished, &app, [](int code) { QCoreApplication::exit(code); });
    if (!window.InitInstance()) return 0;
    const int code = app.exec();
    WardexLog::write(QStringLiteral("ended"));
    return code;
}
