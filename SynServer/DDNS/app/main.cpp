// qovDDNS: keeps the head office's public address registered with the
// dynamic-address web service, from the tray.
#include "frmMain.h"
#include "modMessage.h"
#include "modOEM.h"
#include "modPublic.h"
#include "modSetting.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QNetworkProxyFactory>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(ProgramName());
    app.setQuitOnLastWindowClosed(false);

    SingleInstance instance(SingleInstance::keyFor(ProgramName(), ServiceProgramDir()));
    if (!instance.tryAcquire()) return 0;

    InitLanguage(ProgramName());
    ApplyEdition(DDNSEdition());
    LoadSettings();
    SaveSettings();
    // Reach the service the way this computer reaches the web (http_proxy and the like).
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    frmMain form;
    QObject::connect(&form, &frmMain::programEnded, &app, &QCoreApplication::quit);
    // The session is ending: keep the settings, never hold the log-out up with a question.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, [] { SaveSettings(); });
    if (gShowForm || !form.hasTray()) form.ShowMe();
    QTimer::singleShot(0, &form, [&form] { form.UpdateIP(); });
    return app.exec();
}
