// Monitor.ini as the watchdog reads it.
#include "MonitorConfig.h"
#include "WardexTestKit.h"

#include <QtTest>

using namespace WardexTestKit;

class tst_MonitorConfig : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString dir() const { return m_tmp->path(); }
    void writeIni(const QString& text) { QVERIFY(writeText(MonitorConfig::profilePath(dir()), text)); }

private Q_SLOTS:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
    }

    void defaultsWithoutFile()
    {
        const MonitorConfig c = MonitorConfig::load(dir());
        QCOMPARE(c.Path, dir());
        QCOMPARE(c.ShowDebugWindow, false);
        QCOMPARE(c.showICon, 0);
        QCOMPARE(c.PromptProcPath, QStringLiteral("C:\\WARDEX\\Monitor\\Message.exe"));
        QVERIFY(c.ProcessList.isEmpty());
        QCOMPARE(c.FullPath, QString());
        QCOMPARE(c.WarningProcPath, QStringLiteral("c:\\wardex\\sysupdate\\WardexWarning.exe"));
        QCOMPARE(c.ShutdownCommand, QString());
        QVERIFY(!QFile::exists(MonitorConfig::profilePath(dir()))); // reading writes nothing
        QCOMPARE(MonitorConfig().ShowDebugWindow, true);            // until the first load
    }

    void readsEveryKey()
    {
        writeIni("[base]\r\nPATH=/srv/pos\r\nshowicon=1\r\nShutdownCommand=/usr/local/bin/off\r\n"
                 "[Debug]\r\nShowDebugWindow=1\r\n"
                 "[UPS]\r\nPromptProcPath=/opt/ups/prompt --quiet\r\n"
                 "[WatchDog]\r\nFullPath=/opt/wd/Wardex\r\nWarningProcPath=/opt/wd/warn\r\n"
                 "[Process]\r\nzeta=b.exe\r\nalpha=a.exe\r\n; a comment\r\nmid=c.exe\r\n");
        const MonitorConfig c = MonitorConfig::load(dir());
        QCOMPARE(c.Path, QStringLiteral("/srv/pos"));
        QCOMPARE(c.showICon, 1);
        QCOMPARE(c.ShowDebugWindow, true);
        QCOMPARE(c.PromptProcPath, QStringLiteral("/opt/ups/prompt --quiet"));
        QCOMPARE(c.FullPath, QStringLiteral("/opt/wd/Wardex"));
        QCOMPARE(c.WarningProcPath, QStringLiteral("/opt/wd/warn"));
        QCOMPARE(c.ShutdownCommand, QStringLiteral("/usr/local/bin/off"));
        // File order, not key order; the key names mean nothing.
        QCOMPARE(c.ProcessList, (QStringList{"b.exe", "a.exe", "c.exe"}));
    }

    void lengthLimits()
    {
        const QString longValue(70, 'v');
        const QString longPath = "/" + QString(199, 'p');
        writeIni("[Base]\nPath=" + longPath + "\n[UPS]\nPromptProcPath=" + longPath +
                 "\n[WatchDog]\nFullPath=" + longPath + "\n[Process]\np1=" + longValue + "\n");
        const MonitorConfig c = MonitorConfig::load(dir());
        QCOMPARE(c.ProcessList, QStringList{longValue.left(63)});
        QCOMPARE(c.Path, longPath.left(127));
        QCOMPARE(c.PromptProcPath, longPath.left(127));
        QCOMPARE(c.FullPath, longPath.left(127));
    }

    void relativePathIsTakenFromProgramFolder()
    {
        writeIni("[Base]\nPath=work/../run\n");
        QCOMPARE(MonitorConfig::load(dir()).Path, dir() + "/run");
    }

    void keyNamesBeyondTheBufferAreNotRead()
    {
        // 20 names of 99 characters: 100 each with the terminator, so nine
        // fit in 1023 and the tenth would not.
        QString text = "[Process]\n";
        for (int i = 0; i < 20; ++i)
            text += QStringLiteral("%1=prog%2\n")
                        .arg(QString(97, 'k') + QStringLiteral("%1").arg(i, 2, 10, QChar('0')))
                        .arg(i);
        writeIni(text);
        const QStringList list = MonitorConfig::load(dir()).ProcessList;
        QCOMPARE(list.size(), 10);
        QCOMPARE(list.first(), QStringLiteral("prog0"));
        QCOMPARE(list.last(), QStringLiteral("prog9"));
    }

    void emptyValuesStayInTheList()
    {
        writeIni("[Process]\na=\nb=x\n");
        QCOMPARE(MonitorConfig::load(dir()).ProcessList, (QStringList{QString(), "x"}));
    }

    void debugAndIconFlags_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<int>("icon");
        QTest::newRow("one") << "1" << true << 1;
        QTest::newRow("leading zero") << "01" << true << 1;
        QTest::newRow("two") << "2" << false << 2;
        QTest::newRow("digits then text") << "1abc" << true << 1;
        QTest::newRow("text") << "yes" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("negative") << "-1" << false << -1;
    }
    void debugAndIconFlags()
    {
        QFETCH(QString, value);
        QFETCH(bool, debug);
        QFETCH(int, icon);
        writeIni("[Debug]\nShowDebugWindow=" + value + "\n[Base]\nshowICon=" + value + "\n");
        const MonitorConfig c = MonitorConfig::load(dir());
        QCOMPARE(c.ShowDebugWindow, debug);
        QCOMPARE(c.showICon, icon);
    }

    void profileIntMissingKeyGivesDefault()
    {
        QCOMPARE(MonitorConfig::profileInt("5", false, 7), 7);
        QCOMPARE(MonitorConfig::profileInt("99999999999999", true, 7), std::numeric_limits<int>::max());
    }

    void sameList_data()
    {
        QTest::addColumn<QStringList>("a");
        QTest::addColumn<QStringList>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << QStringList{"a.exe", "b.exe"} << QStringList{"a.exe", "b.exe"} << true;
        QTest::newRow("other case") << QStringList{"a.exe", "b.exe"} << QStringList{"A.EXE", "B.exe"} << true;
        QTest::newRow("other order") << QStringList{"a.exe", "b.exe"} << QStringList{"b.exe", "a.exe"}
                                     << false;
        QTest::newRow("one more") << QStringList{"a.exe"} << QStringList{"a.exe", "b.exe"} << false;
        QTest::newRow("both empty") << QStringList{} << QStringList{} << true;
    }
    void sameList()
    {
        QFETCH(QStringList, a);
        QFETCH(QStringList, b);
        QFETCH(bool, same);
        QCOMPARE(MonitorConfig::sameList(a, b), same);
    }
};

QTEST_GUILESS_MAIN(tst_MonitorConfig)
#include "tst_MonitorConfig.moc"
