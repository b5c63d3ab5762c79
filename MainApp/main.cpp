#include "modConfig.h"
#include "modMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrine"));
    QCoreApplication::setApplicationName(QStringLiteral("qovMainApp"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QOV_VERSION));
    // The program lives on in its windows once the login has shown the main
    // window; it ends with the last of them.
    const int rc = Main() == MainResult::Running ? app.exec() : 0;
    // A clean end: the write-ahead log goes into the database file.
    CloseConnection();
    return rc;
}
