#include "AppPath.h"
#include "IniFile.h"
#include "modConfig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The real program in a program folder of its own: it starts, reaches its
// window, rewrites MAIN.INI; a second copy ends at once.
class tst_TouchAppStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void secondCopyEndsAtOnce();

private:
    void start(QProcess& p);
    bool waitForStep(QProcess& p, const QByteArray& step, QByteArray* log);

    QString m_program;
    QTemporaryDir m_dir;
};

void tst_TouchAppStart::initTestCase()
{
    m_program = QDir(qEnvironmentVariable("QOV_PROGRAM_DIR")).filePath("qovTouchApp");
    if (!QFile::exists(m_program)) QSKIP("qovTouchApp is not built");
    QVERIFY(m_dir.isValid());
    // The program folder's database: the program itself never makes one.
    SetAppPath(m_dir.path());
    QString error;
    QVERIFY2(CreateDatabase({"QSQLITE", "Data/QOV_DB.db", {}, {}, {}}, &error), qPrintable(error));
    SetAppPath(QString());
}

void tst_TouchAppStart::start(QProcess& p)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOV_APP_DIR", m_dir.path());
    env.insert("XDG_CONFIG_HOME", QDir(m_dir.path()).filePath("config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "qov.startup.info=true");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(m_program, {});
    QVERIFY(p.waitForStarted(10000));
}

bool tst_TouchAppStart::waitForStep(QProcess& p, const QByteArray& step, QByteArray* log)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        p.waitForReadyRead(200);
        *log += p.readAllStandardError();
        if (log->contains("step " + step) || log->contains("step \"" + step + "\"")) return true;
        if (p.state() == QProcess::NotRunning) {
            *log += p.readAllStandardError();
            return log->contains(step);
        }
    }
    return false;
}

void tst_TouchAppStart::secondCopyEndsAtOnce()
{
    QProcess first;
    start(first);
    QByteArray log;
    QVERIFY2(waitForStep(first, "Running", &log), log.constData());
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY2(!log.contains("no database connection"), log.constData());

    const QString ini = QDir(m_dir.path()).filePath("MAIN.INI");
    QCOMPARE(IniFile(ini).keys("Connection"), QStringList({"Provider", "Password", "PersistSecurityInfo",
                                                           "UserID", "InitialCatalog", "DataSource"}));
    QCOMPARE(IniFile(ini).keys("TouchApp"),
             QStringList({"HideTableID", "HideMenuUnits", "ShowCookwayTypes"}));
    // The desktop's picture is a file of this folder: a copy of the folder shows its own.
    QCOMPARE(IniFile(ini).read("TouchBackgroud", "FileName"), QStringLiteral("touch.bmp"));

    // The second copy ends before it reads anything: MAIN.INI stays away.
    QVERIFY(QFile::remove(ini));
    QProcess second;
    start(second);
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    const QByteArray secondLog = second.readAllStandardError();
    QVERIFY2(!secondLog.contains("ReadConfig"), secondLog.constData());
    QVERIFY(!QFile::exists(ini));
    QCOMPARE(first.state(), QProcess::Running);

    // A copy that died leaves nothing in the way of the next start.
    first.kill();
    QVERIFY(first.waitForFinished(10000));
    QProcess third;
    start(third);
    log.clear();
    QVERIFY2(waitForStep(third, "Running", &log), log.constData());
    QVERIFY(QFile::exists(ini));
    third.kill();
    QVERIFY(third.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(tst_TouchAppStart)
#include "tst_TouchAppStart.moc"
