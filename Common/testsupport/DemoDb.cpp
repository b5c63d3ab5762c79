/*
 * Opens a fresh test database through TestDb and loads the demo SQL file under QOV_SOURCE_DIR into
 * it. Any failure to load aborts the whole run with the loader's error.
 */
#include "DemoDb.h"

#include "Schema.h"
#include "TestDb.h"

#include <QDir>

namespace DemoDb {

QString demoFile()
{
    const QString src = qEnvironmentVariable("QOV_SOURCE_DIR");
    return QDir(src).filePath(QStringLiteral("Site/files/Data/demo.sql"));
}

QSqlDatabase open(const QString& engine, const QString& tag)
{
    QSqlDatabase db = TestDb::open(engine, tag);
    QString error;
    if (!Schema::LoadDemoData(db, demoFile(), &error))
        qFatal("cannot load the demo data: %s", qPrintable(error));
    return db;
}

} // namespace DemoDb
