// Fills a new SQLite database with the demo restaurant:
//   qovDemoData <database file> <demo data file> [<MAIN.INI>]
// A missing file is made through the one step that creates a database; a
// database that already holds users is left as it is. Given the program
// folder's MAIN.INI, the demo terminal's own settings go there as well, where
// the file has none yet: it returns to its desktop after 60 seconds without a
// touch (setting 903, [Local] TimesUp).
#include "IniFile.h"
#include "Schema.h"
#include "modConfig.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 && args.size() != 4) {
        std::fprintf(stderr, "usage: qovDemoData <database file> <demo data file> [<MAIN.INI>]\n");
        return 2;
    }
    const QString file = QFileInfo(args[1]).absoluteFilePath();
    QString error;
    if (!QFileInfo::exists(file) && !CreateDatabase({QStringLiteral("QSQLITE"), file, {}, {}, {}}, &error)) {
        std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(file), qPrintable(error));
        return 1;
    }
    int rc = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo"));
        db.setDatabaseName(file);
        if (!db.open()) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(args[1]));
            rc = 1;
        } else if (!Schema::Ensure(db, &error) || !Schema::LoadDemoData(db, args[2], &error)) {
            std::fprintf(stderr, "demo data not loaded: %s\n", qPrintable(error));
            rc = 1;
        }
        // The file alone holds the demo: no write-ahead log left behind.
        if (db.isOpen()) QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demo"));
    if (rc == 0 && args.size() == 4) {
        IniFile ini(args[3]);
        ini.setOwnerOnly(true);
        if (!ini.contains(QStringLiteral("Local"), QStringLiteral("TimesUp")) &&
            !ini.write(QStringLiteral("Local"), QStringLiteral("TimesUp"), QStringLiteral("60"))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(args[3]));
            rc = 1;
        }
    }
    return rc;
}
