// Wardex: keeps the programs Monitor.ini lists running.
#include "CommandServer.h"
#include "SingleInstance.h"
#include "WardexChannel.h"
#include "WardexWindow.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    // One watchdog per user session: a second one ends at once, silently.
    SingleInstance instance(QLatin1String(WardexChannel::kInstanceName));
    if (!instance.tryAcquire()) return 0;

    WardexWindow window(QCoreApplication::applicationDirPath());
    CommandServer server([&window](const WardexChannel::Message& m) { window.handle(m); });
    if (!server.listen(WardexChannel::socketPath()))
        QTextStream(stderr) << "Wardex: no command socket at " << WardexChannel::socketPath() << ": "
                            << server.errorString() << "\n";
    QObject::connect(&window, &WardexWindow::finished, &app, [](int code) { QCoreApplication::exit(code); });
    if (!window.InitInstance()) return 0;
    return app.exec();
}
