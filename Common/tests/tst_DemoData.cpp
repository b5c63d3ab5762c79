// The demo restaurant as run-touch.sh and run-main.sh lay it out: the demo
// loader fills a new database and gives the demo terminal its own settings.
#include "CSetting.h"
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

class tst_DemoData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void demoTerminal_data();
    void demoTerminal();
};

void tst_DemoData::demoTerminal_data()
{
    QTest::addColumn<QByteArray>("mainIni"); // before the loader; "-" none
    QTest::addColumn<QString>("timesUp");    // setting 903 afterwards
    // Without a MAIN.INI beforehand, the loader is expected to give setting 903 the value 60.
    QTest::newRow("new program folder") << QByteArray("-") << "60";
    QTest::newRow("other keys kept") << QByteArray("[Connection]\nProvider=QSQLITE\n") << "60";
    // An existing TimesUp in [Local] wins over the demo value, so 903 reads 0.
    QTest::newRow("the site's own time-out kept") << QByteArray("[Local]\nTimesUp=0\n") << "0";
}

void tst_DemoData::demoTerminal()
{
    QFETCH(QByteArray, mainIni);
    QFETCH(QString, timesUp);
    // QTemporaryDir removes itself when the slot returns, so each row starts in an empty folder.
    QTemporaryDir dir;
    const QString ini = dir.filePath("MAIN.INI");
    if (mainIni != "-") {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(mainIni);
    }
    QVERIFY(QDir(dir.path()).mkpath("Data"));
    const QString dbFile = dir.filePath("Data/QOV_DB.db");
    // QOV_SOURCE_DIR comes from the environment and points at the source tree; QOV_DEMO_DATA is a
    // compile-time path to the loader program.
    const QString demo = QDir(qEnvironmentVariable("QOV_SOURCE_DIR")).filePath("Site/files/Data/demo.sql");
    QProcess loader;
    loader.start(QStringLiteral(QOV_DEMO_DATA), {dbFile, demo, ini});
    QVERIFY(loader.waitForFinished(120000));
    // A nonzero exit fails the row with the loader's error output as the message.
    QVERIFY2(loader.exitCode() == 0, loader.readAllStandardError().constData());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "demo");
        db.setDatabaseName(dbFile);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT COUNT(*) FROM sys_User") && q.next());
        QVERIFY(q.value(0).toInt() > 0);
        // As the touch program reads its idle time-out (default "0").
        QCOMPARE(CSetting(db, dir.path()).GetSetting(903, "0"), timesUp);
    }
    QSqlDatabase::removeDatabase("demo");
    // A Provider key written before the loader ran must still be there afterwards.
    if (mainIni.contains("Provider")) QCOMPARE(IniFile(ini).read("Connection", "Provider"), QString("QSQLITE"));
    if (mainIni == "-")
        QCOMPARE(QFile::permissions(ini) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

QTEST_MAIN(tst_DemoData)
#include "tst_DemoData.moc"
