// Monitor.ini as the watchdog reads it.
#include "MonitorConfig.h"
#include "WardexTestKit.h"

#include <QtTest>

using namespace WardexTestKit;

// Each test gets a new temporary folder from init(). load() treats that folder as the program
// folder and reads the file that profilePath() names inside it.
class tst_MonitorConfig : public QObject
{
    Q_OBJECT

private:
    // init() replaces this before every test, so no ini file carries over from one test to the
    // next. dir() is only valid after init() has run.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString dir() const { return m_tmp->path(); }
    // Writes the whole text to the exact path load() reads. A failed QVERIFY inside this helper
    // only returns from the helper, so the calling test goes on running.
    void writeIni(const QString& text) { QVERIFY(writeText(MonitorConfig::profilePath(dir()), text)); }

private Q_SLOTS:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
    }

    // Without a file, load() still gives a full config. Path takes the folder passed to load(),
    // and every other member takes the fixed default checked below.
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
        // A default-constructed MonitorConfig has ShowDebugWindow true. So the false seen above is
        // set by load(), not by the constructor.
        QCOMPARE(MonitorConfig().ShowDebugWindow, true);            // until the first load
    }

    void readsEveryKey()
    {
        // Section and key names come in mixed case here ([base], PATH, showicon) and every line
        // ends in CRLF. Both must still be found, and a line starting with ';' must not become a
        // list entry.
        writeIni("[base]\r\nPATH=/srv/pos\r\nshowicon=1\r\nShutdownCommand=/usr/local/bin/off\r\n"
                 "[Debug]\r\nShowDebugWindow=1\r\n"
                 "[UPS]\r\nPromptProcPath=/opt/ups/prompt --quiet\r\n"
                 "[WatchDog]\r\nFullPath=/opt/wd/Wardex\r\nWarningProcPath=/opt/wd/warn\r\n"
                 "[Process]\r\nzeta=b.exe\r\nalpha=a.exe\r\n; a comment\r\nmid=c.exe\r\n");
        const MonitorConfig c = MonitorConfig::load(dir());
        QCOMPARE(c.Path, QStringLiteral("/srv/pos"));
        QCOMPARE(c.showICon, 1);
        QCOMPARE(c.ShowDebugWindow, true);
        // A value containing a space is kept as one string, with its arguments.
        QCOMPARE(c.PromptProcPath, QStringLiteral("/opt/ups/prompt --quiet"));
        QCOMPARE(c.FullPath, QStringLiteral("/opt/wd/Wardex"));
        QCOMPARE(c.WarningProcPath, QStringLiteral("/opt/wd/warn"));
        QCOMPARE(c.ShutdownCommand, QStringLiteral("/usr/local/bin/off"));
        // File order, not key order; the key names mean nothing.
        QCOMPARE(c.ProcessList, (QStringList{"b.exe", "a.exe", "c.exe"}));
    }

    // The lengths here are far past any small fixed limit. longValue is 5 + 90 + 21 + 40 = 156
    // characters and longPath is 200. The lines end in bare LF, unlike the CRLF test above.
    void valuesAreReadWhole()
    {
        // Far beyond the fixed buffers of old: a program path, its
        // arguments and the folder are never cut.
        const QString longValue = "/opt/" + QString(90, 'v') + "/qovTouchApp --table " + QString(40, '9');
        const QString longPath = "/" + QString(199, 'p');
        writeIni("[Base]\nPath=" + longPath + "\n[UPS]\nPromptProcPath=" + longPath +
                 "\n[WatchDog]\nFullPath=" + longPath + "\n[Process]\np1=" + longValue + "\n");
        const MonitorConfig c = MonitorConfig::load(dir());
        QCOMPARE(c.ProcessList, QStringList{longValue});
        QCOMPARE(c.Path, longPath);
        QCOMPARE(c.PromptProcPath, longPath);
        QCOMPARE(c.FullPath, longPath);
    }

    void commandLinesKeepTheirQuotes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quoted program alone") << "\"/opt/my pos/收银\"";
        QTest::newRow("quoted program and argument") << "\"/opt/my pos/app\" \"table 1\"";
        QTest::newRow("plain") << "/opt/pos/app 1000";
    }
    void commandLinesKeepTheirQuotes()
    {
        QFETCH(QString, value);
        // The spaces around the [Process] value are trimmed, so "p=  v  " yields v. The quotes
        // inside the value are kept, including around a path with spaces and non-ASCII characters.
        writeIni("[UPS]\nPromptProcPath=" + value + "\n[Process]\np=  " + value + "  \n");
        const MonitorConfig c = MonitorConfig::load(dir());
        QCOMPARE(c.ProcessList, QStringList{value});
        QCOMPARE(c.PromptProcPath, value);
    }

    void relativePathIsTakenFromProgramFolder()
    {
        // A relative Path is resolved against the program folder and cleaned up. For example,
        // "work/../run" under /tmp/x becomes /tmp/x/run, even though neither folder exists.
        writeIni("[Base]\nPath=work/../run\n");
        QCOMPARE(MonitorConfig::load(dir()).Path, dir() + "/run");
    }

    void everyKeyIsRead()
    {
        // 20 names of 99 characters: far more than the 1,024 characters of
        // key names the old reader kept.
        QString text = "[Process]\n";
        // Each key is 97 'k' plus a zero-padded two-digit index, "00" to "19", so 99 characters
        // each and 1,980 in all. The values prog0 to prog19 also show that file order is kept.
        for (int i = 0; i < 20; ++i)
            text += QStringLiteral("%1=prog%2\n")
                        .arg(QString(97, 'k') + QStringLiteral("%1").arg(i, 2, 10, QChar('0')))
                        .arg(i);
        writeIni(text);
        const MonitorConfig c = MonitorConfig::load(dir());
        QCOMPARE(c.ProcessList.size(), 20);
        QCOMPARE(c.ProcessList.first(), QStringLiteral("prog0"));
        QCOMPARE(c.ProcessList.last(), QStringLiteral("prog19"));
        // Long key names raise no problem entry.
        QVERIFY(c.problems.isEmpty());
    }

    void problemsAreNamed_data()
    {
        // The expected problem is matched as a fragment of all problems joined by newlines. The
        // full list is printed when the check fails.
        QTest::addColumn<QString>("text"); // "" for no file at all
        QTest::addColumn<QString>("problem");
        QTest::newRow("no file") << ""
                                 << "Monitor.ini is missing";
        QTest::newRow("no programs") << "[Base]\nshowICon=1\n"
                                     << "lists no program";
        // An empty value is reported with its section and key, yet the entry still stays in
        // ProcessList (see emptyValuesStayInTheList).
        QTest::newRow("entry without a program") << "[Process]\npos=\nkds=/bin/true\n"
                                                 << "[Process] pos names no program";
        QTest::newRow("work folder missing") << "[Base]\nPath=/nonexistent-wx\n[Process]\na=/bin/true\n"
                                             << "/nonexistent-wx is not a folder";
    }
    void problemsAreNamed()
    {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        // An empty row text skips the write, so no file exists at all.
        if (!text.isEmpty()) writeIni(text);
        const QStringList problems = MonitorConfig::load(dir()).problems;
        QVERIFY2(problems.join('\n').contains(problem), qPrintable(problems.join('\n')));
    }

    void emptyValuesStayInTheList()
    {
        writeIni("[Process]\na=\nb=x\n");
        // The empty value keeps its place as a null string, so list positions still follow the
        // file.
        QCOMPARE(MonitorConfig::load(dir()).ProcessList, (QStringList{QString(), "x"}));
    }

    void debugAndIconFlags_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<int>("icon");
        // Both keys are read as a leading integer: "01" gives 1, "1abc" gives 1, and text or an
        // empty value gives 0. In these rows ShowDebugWindow is true only when the number read is
        // 1.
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
        // With the second argument false, the text is ignored and the default comes back, as for a
        // missing key. A number too large for int is clamped: 99999999999999 gives INT_MAX.
        QCOMPARE(MonitorConfig::profileInt("5", false, 7), 7);
        QCOMPARE(MonitorConfig::profileInt("99999999999999", true, 7), std::numeric_limits<int>::max());
    }

    void sameList_data()
    {
        QTest::addColumn<QStringList>("a");
        QTest::addColumn<QStringList>("b");
        QTest::addColumn<bool>("same");
        // sameList compares element by element, ignoring case, but order and length count. Two
        // empty lists are the same.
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
