// Fills a new SQLite database with the demo restaurant:
//   qovDemoData <database file> <demo data file>
// A database that already holds users is left as it is.
#include "Schema.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: qovDemoData <database file> <demo data file>\n");
        return 2;
    }
    int rc = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo"));
        db.setDatabaseName(args[1]);
        QString error;
        if (!db.open()) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(args[1]));
            rc = 1;
        } else if (!Schema::Ensure(db, &error) || !Schema::LoadDemoData(db, args[2], &error)) {
            std::fprintf(stderr, "demo data not loaded: %s\n", qPrintable(error));
            rc = 1;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demo"));
    return rc;
}
