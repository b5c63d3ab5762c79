// Loads the generated restaurant at scale into a new database:
//   qovScaleData sqlite <file> [options]
//   qovScaleData postgres <database> [--host H] [--port P] [--user U] [options]
// The PostgreSQL password, if any, comes from the environment (PGPASSWORD),
// never from the command line. Options (defaults in brackets):
//   --areas [10] --tables [400] --departments [40] --types [300]
//   --dishes [10000] --pictures [2000] --members [2000] --bills [100000]
//   --days [180] --seed [19]
//   --demo <demo.sql>      users and settings [Data/demo.sql of the program folder]
//   --pictures-dir <dir>   also write the pictures as files under <dir>/pics
//   --replace              drop the file or database first when it exists
#include "ScaleRestaurant.h"

#include "SqlDialect.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

// Prints the reason and the syntax to stderr. Its exit code 2 marks a bad command line, while main
// returns 1 when the database cannot be prepared, opened or loaded.
int usage(const char* why)
{
    std::fprintf(stderr,
                 "%s\nusage: qovScaleData sqlite <file> | postgres <database> [--host H] [--port P] "
                 "[--user U] [--areas N] [--tables N] [--departments N] [--types N] [--dishes N] "
                 "[--pictures N] [--members N] [--bills N] [--days N] [--seed N] [--demo FILE] "
                 "[--pictures-dir DIR] [--replace]\n",
                 why);
    return 2;
}

// Connects to the server's maintenance database "postgres" under a connection name of its own, so
// it does not clash with "scale". An absent database is created; an existing one is dropped and
// recreated only with replace. An existing database without replace is left as it is and ok stays
// true, so Load's own check then refuses it if it holds users.
bool prepareServer(const QString& host, int port, const QString& user, const QString& name, bool replace,
                   QString* error)
{
    bool ok = false;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
        admin.setHostName(host);
        admin.setPort(port);
        admin.setUserName(user);
        admin.setPassword(qEnvironmentVariable("PGPASSWORD"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (!admin.open()) {
            *error = admin.lastError().text();
        } else {
            {
                QSqlQuery q(admin);
                q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
                q.addBindValue(name);
                // If the lookup itself fails, exists is false and CREATE is tried, so the server's
                // error from the create is the one reported.
                const bool exists = q.exec() && q.next();
                // A database name cannot be bound: it was checked to be a plain identifier.
                ok = true;
                if (exists && replace) ok = q.exec(QStringLiteral("DROP DATABASE %1").arg(name));
                if (ok && (!exists || replace)) ok = q.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
                if (!ok) *error = q.lastError().text();
            }
            admin.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // The zone read once, not for every local time converted (as the touch program does).
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    // Drops the program name. The first two remaining arguments are positional and the rest are
    // options in any order.
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2) return usage("an engine and a database are needed");
    const QString engine = args.takeFirst(), target = args.takeFirst();
    if (engine != QLatin1String("sqlite") && engine != QLatin1String("postgres"))
        return usage("the engine is sqlite or postgres");

    ScaleRestaurant::Sizes s;
    QString host = QStringLiteral("127.0.0.1"), user = qEnvironmentVariable("USER"), demo, pictureDir;
    int port = 5432;
    bool replace = false;
    // Maps each whole-number option to the field it sets. --port shares the table because it is
    // also an int; --seed is handled apart because it is unsigned.
    const QHash<QString, int*> numbers{
        {"--areas", &s.areas},     {"--tables", &s.tables}, {"--departments", &s.departments},
        {"--types", &s.dishTypes}, {"--dishes", &s.dishes}, {"--pictures", &s.pictures},
        {"--members", &s.members}, {"--bills", &s.bills},   {"--days", &s.days},
        {"--port", &port}};
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--replace")) {
            replace = true;
            continue;
        }
        // Every option other than --replace takes the next argument as its value. For example, a
        // trailing "--bills" with nothing after it is refused here.
        if (i + 1 >= args.size()) return usage(qPrintable(a + QStringLiteral(" needs a value")));
        const QString v = args[++i];
        bool ok = true;
        if (numbers.contains(a))
            *numbers[a] = v.toInt(&ok);
        else if (a == QLatin1String("--seed"))
            s.seed = v.toUInt(&ok);
        else if (a == QLatin1String("--host"))
            host = v;
        else if (a == QLatin1String("--user"))
            user = v;
        else if (a == QLatin1String("--demo"))
            demo = v;
        else if (a == QLatin1String("--pictures-dir"))
            pictureDir = v;
        else
            return usage(qPrintable(QStringLiteral("unknown option ") + a));
        // toInt and toUInt clear ok on text that is no whole number, so "--bills 1e5" ends here.
        if (!ok) return usage(qPrintable(a + QStringLiteral(" takes a whole number")));
    }
    // The sizes are checked before any file or database is touched, so impossible sizes leave
    // nothing behind.
    const QString bad = ScaleRestaurant::checkSizes(s);
    if (!bad.isEmpty()) return usage(qPrintable(bad));
    if (demo.isEmpty())
        demo = QDir(app.applicationDirPath()).filePath(QStringLiteral("../bin/Data/demo.sql"));

    QString error;
    QSqlDatabase db;
    if (engine == QLatin1String("sqlite")) {
        // Replacing also removes SQLite's write-ahead log and shared-memory files, so a stale
        // journal is not applied to the new file.
        if (QFile::exists(target)) {
            if (!replace)
                return usage("the file exists: a restaurant is only loaded into a new database (--replace)");
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(target + QLatin1String(suffix));
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("scale"));
        db.setDatabaseName(target);
    } else {
        // Only a plain lower-case identifier of at most 63 characters is accepted, because
        // prepareServer pastes the name unquoted into DROP and CREATE.
        static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
        if (!plain.match(target).hasMatch())
            return usage("a database name of lower-case letters, digits and _");
        if (!prepareServer(host, port, user, target, replace, &error)) {
            std::fprintf(stderr, "cannot prepare the database: %s\n", qPrintable(error));
            return 1;
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("scale"));
        db.setHostName(host);
        db.setPort(port);
        db.setUserName(user);
        db.setPassword(qEnvironmentVariable("PGPASSWORD"));
        db.setDatabaseName(target);
    }
    int rc = 0;
    {
        QElapsedTimer t;
        t.start();
        ScaleRestaurant::Report r;
        // The driver's error and prepareConnection's error are printed side by side; either may be
        // empty.
        if (!db.open() || !SqlDialect::prepareConnection(db, &error)) {
            std::fprintf(stderr, "cannot open the database: %s %s\n", qPrintable(db.lastError().text()),
                         qPrintable(error));
            rc = 1;
        } else if (!ScaleRestaurant::Load(db, s, demo, pictureDir, &error, &r)) {
            std::fprintf(stderr, "the restaurant was not loaded: %s\n", qPrintable(error));
            rc = 1;
        } else {
            // Statistics for the planner, as a maintained database has them.
            QElapsedTimer a;
            a.start();
            QSqlQuery q(db);
            // ANALYZE is accepted by both SQLite and PostgreSQL. Its result is not checked, and it
            // is only timed.
            q.exec(QStringLiteral("ANALYZE"));
            std::printf("%s: %d tables in %d areas, %d dishes in %d types and %d departments (%d pictures), "
                        "%d members, %d bills with %lld lines and %lld payments over %d days\n",
                        qPrintable(engine), s.tables, s.areas, s.dishes, s.dishTypes, s.departments,
                        s.pictures, s.members, s.bills, r.billLines, r.payments, s.days);
            std::printf(
                "load: demo %.1f s, floor/menu/members %.1f s, bills %.1f s, analyze %.1f s, total %.1f s\n",
                r.msDemo / 1000.0, r.msDictionary / 1000.0, r.msBills / 1000.0, a.elapsed() / 1000.0,
                t.elapsed() / 1000.0);
        }
        db.close();
    }
    // Drops the last handle to the connection so removeDatabase finds it unused.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("scale"));
    return rc;
}
