// qovFtpServer: the head office's FTP server for the branches, from the tray.
#include "frmMain.h"
#include "modMessage.h"
#include "modOEM.h"
#include "modPublic.h"
#include "modSetting.h"
#include "SingleInstance.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(ProgramName());
    app.setQuitOnLastWindowClosed(false);

    SingleInstance instance(SingleInstance::keyFor(ProgramName(), ServiceProgramDir()));
    if (!instance.tryAcquire()) return 0;

    InitLanguage(ProgramName());
    ApplyEdition(FtpEdition());
    LoadSettings();
    SaveSettings();

    frmMain form;
    QObject::connect(&form, &frmMain::programEnded, &app, &QCoreApplication::quit);
    // The session is ending: keep the settings, never hold the log-out up with a question.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, [] { SaveSettings(); });
    // Without a tray the window is the only way in.
    if (gShowForm || !form.hasTray()) form.ShowMe();
    if (gAutoRun) form.StartServer();
    return app.exec();
}
