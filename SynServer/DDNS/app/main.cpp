// qovDDNS: keeps the head office's public address registered with the
// dynamic-address web service, from the tray.
#include "frmMain.h"
#include "modPublic.h"
#include "TrayProgram.h"

#include <QApplication>
#include <QNetworkProxyFactory>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TrayProgram program(ProgramName(), DDNSEdition(), LoadSettings, SaveSettings);
    if (!program.start()) return 0;
    // Reach the service the way this computer reaches the web (http_proxy and the like).
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    frmMain form;
    program.attach(form, gShowForm);
    QTimer::singleShot(0, &form, [&form] { form.UpdateIP(); });
    return app.exec();
}
