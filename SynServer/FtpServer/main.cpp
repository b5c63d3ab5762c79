// qovFtpServer: the head office's FTP server for the branches, from the tray.
#include "frmMain.h"
#include "FtpServer.h"
#include "modPublic.h"
#include "TrayProgram.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FtpServer::raiseDescriptorLimit();
    TrayProgram program(ProgramName(), FtpEdition(), LoadSettings, SaveSettings);
    if (!program.start()) return 0;

    frmMain form;
    program.attach(form, gShowForm);
    if (gAutoRun) form.StartServer();
    return app.exec();
}
