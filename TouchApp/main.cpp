#include "modMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qovTouchApp"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QOV_VERSION));
    if (Main() != MainResult::Running) return 0; // a second copy or no database: end at once
    return app.exec();
}
