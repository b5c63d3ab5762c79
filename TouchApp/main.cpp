#include "modConfig.h"
#include "modMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Without TZ the C library looks at /etc/localtime again for every local
    // time it converts; reading 300 open bills then costs three times what
    // the rows cost. The zone is read once per run instead.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qovTouchApp"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QOV_VERSION));
    // A second copy or no database: end at once.
    const int rc = Main() == MainResult::Running ? app.exec() : 0;
    // A clean end: the write-ahead log goes into the database file.
    CloseConnection();
    return rc;
}
