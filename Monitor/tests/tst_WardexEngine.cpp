// The monitor engine against real processes: copies of system tools under
// names of their own, so parallel tests never see each other's programs.
#include "ProcessTools.h"
#include "Wardex.h"
#include "WardexTestKit.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <mutex>

using namespace WardexTestKit;
using std::chrono::milliseconds;

// Each test runs in its own temporary folder, which is made the current folder. System tools are
// copied into it under names from copyTool, so name-based process lookups see only this test's
// copies. cleanup() kills every recorded copy and restores the previous folder.
class tst_WardexEngine : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    // cleanup() kills each path listed here. A test that renames a copy, or creates one by other
    // means, must append the new path itself.
    QStringList m_tools; // full paths of the copies of this test
    QString m_oldCwd;

    QString dir() const { return m_tmp->path(); }
    // Returns the copy's file name, not its path, or an empty string when copying failed. Only
    // successful copies are recorded for cleanup.
    QString tool(const QString& name, const QString& tag = QString())
    {
        const QString n = copyTool(dir(), name, tag);
        if (!n.isEmpty()) m_tools << QDir(dir()).filePath(n);
        return n;
    }
    QString full(const QString& name) const { return QDir(dir()).filePath(name); }

private Q_SLOTS:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>(makeTempTemplate());
        QVERIFY(m_tmp->isValid());
        m_tools.clear();
        m_oldCwd = QDir::currentPath();
        // Programs that start "in the current folder" must land here.
        QDir::setCurrent(dir());
    }
    void cleanup()
    {
        // The copies are killed before the temporary folder is deleted, while their recorded paths
        // still name them.
        for (const QString& t : m_tools)
            killAllOf(t);
        QDir::setCurrent(m_oldCwd);
        m_tmp.reset();
    }

    void nameMatches_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("exe");
        QTest::addColumn<bool>("match");
        // NameMatches compares ignoring case and lets the name leave off only the last extension:
        // "a.b" matches "a.b.exe", but "a" does not. A name with arguments, a folder, an extra
        // character or an empty name never matches.
        QTest::newRow("whole name") << "notepad.exe"
                                    << "notepad.exe" << true;
        QTest::newRow("other case") << "NOTEPAD.EXE"
                                    << "notepad.exe" << true;
        QTest::newRow("without extension") << "notepad"
                                           << "notepad.exe" << true;
        QTest::newRow("no extension at all") << "qovTouchApp"
                                             << "qovTouchApp" << true;
        QTest::newRow("two dots, whole") << "a.b.exe"
                                         << "a.b.exe" << true;
        QTest::newRow("two dots, last cut") << "a.b"
                                            << "a.b.exe" << true;
        QTest::newRow("two dots, first part") << "a"
                                              << "a.b.exe" << false;
        QTest::newRow("with arguments") << "notepad.exe /p"
                                        << "notepad.exe" << false;
        QTest::newRow("full path") << "/usr/bin/notepad"
                                   << "notepad" << false;
        QTest::newRow("empty name") << ""
                                    << "notepad" << false;
        QTest::newRow("empty name, dot file") << ""
                                              << ".hidden" << false;
        QTest::newRow("longer name") << "notepad2"
                                     << "notepad" << false;
    }
    void nameMatches()
    {
        QFETCH(QString, name);
        QFETCH(QString, exe);
        QFETCH(bool, match);
        QCOMPARE(NameMatches(name, exe), match);
    }

    void cutText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("chars");
        QTest::addColumn<int>("kept");
        // CutText keeps at most chars - 1 characters, so 64 keeps 63 and 100 keeps 99. The result
        // is always a prefix of the input.
        QTest::newRow("63 stays whole") << QString(63, 'a') << 64 << 63;
        QTest::newRow("64 cut to 63") << QString(64, 'a') << 64 << 63;
        QTest::newRow("200 cut to 99") << QString(200, 'd') << 100 << 99;
        // A pair cut in half would leave an invalid character behind.
        QTest::newRow("surrogate pair at the cut")
            << QString(62, 'a') + QString::fromUtf8("\xF0\x9F\x8D\x9C") + "b" << 64 << 62;
    }
    void cutText()
    {
        QFETCH(QString, text);
        QFETCH(int, chars);
        QFETCH(int, kept);
        const QString cut = CutText(text, chars);
        QCOMPARE(cut.size(), kept);
        QVERIFY(text.startsWith(cut));
    }

    void restartDelay_data()
    {
        QTest::addColumn<int>("quickExits");
        QTest::addColumn<int>("delayMs");
        // The first three quick exits restart with no wait. From the fourth on, the delay starts
        // at 250 ms and doubles each time: 500, 1000, 2000, then 4000 at the eighth. It is capped
        // at 5000 ms, where the ninth would otherwise get 8000.
        QTest::newRow("first") << 1 << 0;
        QTest::newRow("third") << 3 << 0;
        QTest::newRow("fourth") << 4 << 250;
        QTest::newRow("fifth") << 5 << 500;
        QTest::newRow("eighth") << 8 << 4000;
        QTest::newRow("capped") << 9 << 5000;
        QTest::newRow("far on") << 500 << 5000;
    }
    void restartDelay()
    {
        QFETCH(int, quickExits);
        QFETCH(int, delayMs);
        QCOMPARE(RestartPolicy::defaultDelay(quickExits).count(), delayMs);
    }

    void findProcessByName()
    {
        const QString name = tool("sleep");
        QProcess p1, p2;
        p1.start(full(name), {"300"});
        p2.start(full(name), {"300"});
        QVERIFY(p1.waitForStarted() && p2.waitForStarted());
        // Both copies share one name, and the lookup should open the one with the lower pid.
        const pid_t first = qMin(pid_t(p1.processId()), pid_t(p2.processId()));

        // An upper-case name must find the same process, since names are compared without case.
        for (const QString& asked : {name, name.toUpper()}) {
            int status = -1;
            ProcessHandle h = FindProcessByName(asked, status, kSynchronize);
            QCOMPARE(status, int(FoundAndOpened));
            QVERIFY(h.isValid());
            QCOMPARE(h.pid(), first); // the first in pid order, the other left alone
        }
        int status = -1;
        // A name with an extra character, or an empty name, yields an invalid handle and sets
        // status to NotFound.
        QVERIFY(!FindProcessByName(name + "x", status, kSynchronize).isValid());
        QCOMPARE(status, int(NotFound));
        QVERIFY(!FindProcessByName(QString(), status, kSynchronize).isValid());
        QCOMPARE(status, int(NotFound));
        p1.kill();
        p2.kill();
        p1.waitForFinished();
        p2.waitForFinished();
    }

    // The program has ended but has not been waited for, so it stays in the process table as a
    // zombie. Lookups by name must skip it. After reap() no entry is left for its pid.
    void zombieIsNotAlive()
    {
        const QString name = tool("true");
        SpawnResult s = SpawnProgram(name, dir(), dir());
        QVERIFY2(s.handle.isValid(), qPrintable(QString::number(s.error)));
        QVERIFY(s.handle.waitForEnd(milliseconds(5000)));
        QCOMPARE(procState(s.handle.pid()), 'Z'); // ended, not yet collected
        int status = -1;
        QVERIFY(!FindProcessByName(name, status, kSynchronize).isValid());
        QCOMPARE(status, int(NotFound));
        s.handle.reap();
        QCOMPARE(procState(s.handle.pid()), char(0));
    }

    // With two copies running, KillProcessByName ends only the lower pid and returns true. For an
    // unknown name it returns false, even with a short wait.
    void killProcessByName()
    {
        const QString name = tool("sleep");
        QProcess p1, p2;
        p1.start(full(name), {"300"});
        QVERIFY(p1.waitForStarted());
        p2.start(full(name), {"300"});
        QVERIFY(p2.waitForStarted());
        const pid_t first = qMin(pid_t(p1.processId()), pid_t(p2.processId()));
        const pid_t second = qMax(pid_t(p1.processId()), pid_t(p2.processId()));

        QVERIFY(KillProcessByName(name, milliseconds(2000)));
        QTRY_VERIFY(!isAlive(first));
        QVERIFY(isAlive(second)); // only the first match ends
        QVERIFY(!KillProcessByName(name + "x", milliseconds(10)));
        // Collects the killed child so it does not linger as a zombie.
        p1.waitForFinished();
        p2.kill();
        p2.waitForFinished();
    }

    void killEscalatesWhenTermIsIgnored()
    {
        const QString sh = tool("sh");
        QProcess p;
        // The shell ignores SIGTERM and prints "up" only once the trap is set. Waiting for that
        // output keeps a plain TERM from ending it early, which would prove nothing.
        p.start(full(sh), {"-c", "trap '' TERM; echo up; while :; do sleep 0.05; done"});
        QVERIFY(p.waitForStarted());
        QVERIFY(p.waitForReadyRead(5000)); // the trap is set
        // After the 50 ms wait, the kill must move on to a signal that cannot be ignored.
        // CrashExit shows the shell died from a signal.
        QVERIFY(KillProcessByName(sh, milliseconds(50)));
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    }

    void restartsKilledProgram()
    {
        Wardex w;
        w.setProgramDir(dir());
        const QString name = tool("sleep");
        // The watch is keyed by the whole entry line, arguments included. The same string is used
        // for every later query.
        QVERIFY(w.StartMonitor(name + " 300", dir()));
        QTRY_VERIFY_WITH_TIMEOUT(w.GetWatchedPid(name + " 300") != 0, 5000);
        const pid_t before = w.GetWatchedPid(name + " 300");
        QVERIFY(isAlive(before));

        QElapsedTimer t;
        t.start();
        ::kill(before, SIGKILL);
        // The program counts as restarted when exactly one copy is running and its pid differs
        // from the killed one.
        const auto restarted = [&] {
            const QList<pid_t> now = pidsOf(full(name));
            return now.size() == 1 && now.first() != before;
        };
        QTRY_VERIFY_WITH_TIMEOUT(restarted(), 1000);
        // A single quick exit brings no delay, so the new copy must appear within one second.
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        // The dead child was waited for, so no zombie is left under its pid.
        QCOMPARE(procState(before), char(0)); // the killed child was collected
        QCOMPARE(w.GetState(name + " 300"), int(StateRunning));
        int code = -2;
        // Stopping the watch of a running program gives code 0.
        QVERIFY(w.StopMonitor(name + " 300", code));
        QCOMPARE(code, 0);
    }

    // A copy that was already running is adopted rather than started a second time. Once it dies,
    // the engine starts its own copy.
    void findsProgramStartedByHand()
    {
        Wardex w;
        w.setProgramDir(dir());
        const QString name = tool(idleProgram());
        qint64 byHand = 0;
        QVERIFY(QProcess::startDetached(full(name), {"300"}, dir(), &byHand));
        QTRY_VERIFY(isAlive(pid_t(byHand)));

        QVERIFY(w.StartMonitor(name, dir()));
        QTRY_COMPARE(w.GetWatchedPid(name), pid_t(byHand));
        QCOMPARE(pidsOf(full(name)), QList<pid_t>{pid_t(byHand)}); // not started twice

        // Watched, so its end starts it again: this time as ours.
        ::kill(pid_t(byHand), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(w.GetWatchedPid(name) != 0 && w.GetWatchedPid(name) != pid_t(byHand), 5000);
        QCOMPARE(pidsOf(full(name)).size(), 1);
    }

    void failedStartIsRetried_data()
    {
        QTest::addColumn<QString>("kind");
        // The rows cover a missing file, a file without execute permission, an empty name and a
        // folder. Only the first two get fixed during the test.
        QTest::addColumn<bool>("mended"); // the cause goes away while it is retried
        QTest::newRow("missing program, then put in place") << "missing" << true;
        QTest::newRow("no execute bit, then given one") << "plain" << true;
        QTest::newRow("empty name") << "empty" << false;
        QTest::newRow("a folder") << "folder" << false;
    }
    void failedStartIsRetried()
    {
        QFETCH(QString, kind);
        QFETCH(bool, mended);
        QString name;
        const QString script = full("wxplain");
        if (kind == "missing") {
            name = "./wx-arrives-later";
        } else if (kind == "plain") {
            QVERIFY(writeText(script, "#!/bin/sh\nexec " + full(tool(idleProgram())) + "\n"));
            QVERIFY(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            name = "./wxplain";
        } else if (kind == "folder") {
            QVERIFY(QDir(dir()).mkdir("wxfolder"));
            name = "./wxfolder";
        }
        // The counter is shared with the copy of the delay function held by the policy. That
        // function is called from the monitor's side while the test reads the count, hence the
        // atomic.
        auto tries = std::make_shared<std::atomic<int>>(0);
        RestartPolicy p;
        p.delay = [tries](int) {
            ++*tries;
            // A 5 ms delay keeps the retries quick, so three of them pass well within the QTRY
            // timeout.
            return milliseconds(5);
        };
        Wardex w;
        w.setProgramDir(dir());
        w.setRestartPolicy(p);
        QVERIFY(w.StartMonitor(name, dir()));
        // A failed start shows as StateFailed, but the record stays and retries go on.
        QTRY_COMPARE(w.GetState(name), int(StateFailed));
        QTRY_VERIFY(tries->load() >= 3); // not given up
        QCOMPARE(w.GetCount(), 1);
        if (mended) {
            if (kind == "missing") {
                const QString idle = tool(idleProgram());
                // The rename makes the missing path appear in one step. The new path is recorded
                // so cleanup() still finds the copy.
                QVERIFY(QFile::rename(full(idle), full("wx-arrives-later")));
                m_tools << full("wx-arrives-later");
            } else {
                QVERIFY(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
                m_tools << full("wxplain");
            }
            QTRY_COMPARE_WITH_TIMEOUT(w.GetState(name), int(StateRunning), 5000);
            QTRY_VERIFY(w.GetWatchedPid(name) != 0);
        }
        int code = -2;
        QVERIFY(w.StopMonitor(name, code));
        // The stop code is 0 when the program was running and 1 when the record was still failed.
        QCOMPARE(code, mended ? 0 : 1);
        // After a stop the record is gone, whatever its state was.
        QCOMPARE(w.GetState(name), kNoRecord);
        QCOMPARE(w.GetCount(), 0);
    }

    void runningCopyIsRecognised_data()
    {
        QTest::addColumn<QString>("entry"); // %1 is the program's file name, %2 the folder
        // Every form of entry must lead back to the same running executable, whatever arguments
        // the entry or the running copy has.
        QTest::newRow("bare name") << "%1";
        QTest::newRow("bare name with arguments") << "%1 1000";
        QTest::newRow("folder") << "%2/%1";
        QTest::newRow("folder and arguments") << "%2/%1 --table 12";
        QTest::newRow("relative to the work folder") << "./%1 7";
        QTest::newRow("quoted folder") << "\"%2/%1\" 1";
    }
    void runningCopyIsRecognised()
    {
        QFETCH(QString, entry);
        const QString name = tool(idleProgram());
        const QString line = QString(entry).replace("%1", name).replace("%2", dir());
        // Started by hand, with other arguments than the entry's.
        qint64 byHand = 0;
        // The copy is started by hand with other arguments and "/" as its working folder. So
        // "./%1" can only be matched by resolving it against the folder given to StartMonitor.
        QVERIFY(QProcess::startDetached(full(name), {"by-hand"}, "/", &byHand));
        QTRY_VERIFY(isAlive(pid_t(byHand)));

        Wardex w;
        w.setProgramDir(dir());
        QVERIFY(w.StartMonitor(line, dir()));
        QTRY_COMPARE(w.GetWatchedPid(line), pid_t(byHand));
        QCOMPARE(pidsOf(full(name)), QList<pid_t>{pid_t(byHand)}); // not started twice
        // Stopping and watching again, as a stop then a start of monitoring does.
        int code = -2;
        // Stopping the watch leaves the program running, and a new watch adopts it again.
        QVERIFY(w.StopMonitor(line, code));
        QVERIFY(w.StartMonitor(line, dir()));
        QTRY_COMPARE(w.GetWatchedPid(line), pid_t(byHand));
        QCOMPARE(pidsOf(full(name)), QList<pid_t>{pid_t(byHand)});
        // And "close the programs" finds it the same way.
        QVERIFY(KillWatchedProcess(line, dir(), dir(), milliseconds(2000)));
        QTRY_VERIFY(!isAlive(pid_t(byHand)));
    }

    void stopsAddNoThreads()
    {
        const auto threads = [] {
            // Counts this process's threads through /proc/self/task.
            return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        };
        const QString line = tool(idleProgram()) + " 5";
        Wardex w;
        w.setProgramDir(dir());
        QVERIFY(w.StartMonitor(line, dir()));
        QTRY_VERIFY(w.GetWatchedPid(line) != 0);
        int code = -2;
        QVERIFY(w.StopMonitor(line, code));
        // The baseline is taken after one full cycle, so threads created once on the first start
        // are not counted against later cycles.
        const qsizetype base = threads();
        for (int i = 0; i < 15; ++i) {
            QVERIFY(w.StartMonitor(line, dir()));
            QTRY_VERIFY(w.GetWatchedPid(line) != 0);
            QVERIFY(w.StopMonitor(line, code));
        }
        // The watched program survives each stop, and every new watch adopts it, so exactly one
        // copy runs.
        QCOMPARE(pidsOf(full(line.section(' ', 0, 0))).size(), 1);
        QVERIFY2(threads() <= base,
                 qPrintable(QStringLiteral("%1 threads, %2 before").arg(threads()).arg(base)));
    }

    void startStopRules()
    {
        Wardex w;
        w.setProgramDir(dir());
        int code = 0;
        // Stopping an unknown name returns false and sets code to -1.
        QVERIFY(!w.StopMonitor("never-started", code));
        QCOMPARE(code, -1);

        const QString name = tool("sleep") + " 300";
        QVERIFY(w.StartMonitor(name, dir()));
        QVERIFY(!w.StartMonitor(name, dir()));           // its thread runs
        QVERIFY(!w.StartMonitor(name.toUpper(), dir())); // names compare regardless of case
        QCOMPARE(w.GetCount(), 1);
        QTRY_VERIFY(w.GetWatchedPid(name) != 0);
        const pid_t pid = w.GetWatchedPid(name);
        QVERIFY(w.StopMonitor(name, code));
        QCOMPARE(code, 0);
        // The pid is still alive after the stop, because stopping ends only the watch.
        QVERIFY(isAlive(pid)); // stopping never ends the program

        // A failed record is replaced by the next start of its name.
        const QString missing = "./wx-missing";
        QVERIFY(w.StartMonitor(missing, dir()));
        QTRY_COMPARE(w.GetState(missing), int(StateFailed));
        // Starting again replaces the failed record instead of adding one, so the count stays at
        // 1.
        QVERIFY(w.StartMonitor(missing, dir()));
        QTRY_COMPARE(w.GetState(missing), int(StateFailed));
        QCOMPARE(w.GetCount(), 1);
    }

    void longProgramPathStarts()
    {
        // A path far beyond the 63 characters of old, arguments included.
        const QString sub = QString(80, 'f');
        QVERIFY(QDir(dir()).mkdir(sub));
        const QString name = tool(idleProgram());
        QVERIFY(QFile::rename(full(name), full(sub + "/" + name)));
        m_tools << full(sub + "/" + name);
        // The line is over 120 characters: the temporary folder, an 80-character subfolder, the
        // program name, and a 30-digit argument.
        const QString line = full(sub + "/" + name) + " " + QString(30, '7');
        QVERIFY(line.size() > 120);
        Wardex w;
        w.setProgramDir(dir());
        QVERIFY(w.StartMonitor(line, dir()));
        QTRY_VERIFY(w.GetWatchedPid(line) != 0);
        QCOMPARE(w.GetState(line), int(StateRunning));
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(w.GetWatchedPid(line)));
        QVERIFY(cmd.open(QIODevice::ReadOnly));
        // /proc/pid/cmdline holds the arguments separated and ended by NUL bytes. Ending in the 30
        // digits plus NUL shows the last argument arrived uncut.
        QVERIFY(cmd.readAll().endsWith(QString(30, '7').toUtf8() + '\0')); // the argument whole
    }

    void workingFolder_data()
    {
        QTest::addColumn<QString>("workDir");
        QTest::addColumn<QString>("expected");
        QTest::newRow("its own folder") << "wd"
                                        << "wd";
        // A work folder that does not exist makes the program start in the current folder, which
        // init() set to the temporary one. full("") names that folder.
        QTest::newRow("missing folder: the current one") << "nowhere"
                                                         << "";
    }
    void workingFolder()
    {
        QFETCH(QString, workDir);
        QFETCH(QString, expected);
        QVERIFY(QDir(dir()).mkdir("wd"));
        const QString sh = tool("sh");
        // The shell writes its working folder to a file p in that folder, then keeps running.
        const QString name = sh + " -c \"pwd>p;while :;do sleep 1;done\"";
        const QString cwd = QDir::currentPath();
        Wardex w;
        w.setProgramDir(dir());
        QVERIFY(w.StartMonitor(name, full(workDir)));
        const QString out = QDir(full(expected)).filePath("p");
        QTRY_VERIFY(readAllText(out).endsWith('\n'));
        // Canonical paths are compared so that symbolic links in the temporary path do not cause a
        // mismatch.
        QCOMPARE(QFileInfo(readAllText(out).trimmed()).canonicalFilePath(),
                 QFileInfo(full(expected)).canonicalFilePath());
        QCOMPARE(QDir::currentPath(), cwd); // the watchdog's own folder never moves
    }

    void quickExitsArePaced()
    {
        // The delay function runs on the monitor's side while the test reads the counts, so every
        // access takes the mutex.
        struct Calls
        {
            std::mutex m;
            std::vector<int> counts;
        };
        auto calls = std::make_shared<Calls>();
        RestartPolicy p;
        // The copied "true" exits at once, so with a 1000 ms threshold every run counts as a quick
        // exit.
        p.quickExit = milliseconds(1000);
        p.delay = [calls](int n) {
            std::lock_guard g(calls->m);
            calls->counts.push_back(n);
            return n <= 2 ? milliseconds(0) : milliseconds(20);
        };
        Wardex w;
        w.setProgramDir(dir());
        w.setRestartPolicy(p);
        const QString name = tool("true");
        QElapsedTimer t;
        t.start();
        QVERIFY(w.StartMonitor(name, dir()));
        const auto seen = [&] {
            std::lock_guard g(calls->m);
            return int(calls->counts.size());
        };
        QTRY_VERIFY_WITH_TIMEOUT(seen() >= 8, 10000);
        int code = -2;
        QVERIFY(w.StopMonitor(name, code));
        QCOMPARE(code, 0);
        const qint64 elapsed = t.elapsed();
        std::lock_guard g(calls->m);
        const int k = int(calls->counts.size());
        for (int i = 0; i < k; ++i)
            QCOMPARE(calls->counts[size_t(i)], i + 1); // every exit counted, in a row
        // Calls 1 and 2 wait 0 ms and each later call waits 20 ms. The last wait may be cut short
        // by the stop, which leaves at least (k - 3) × 20 ms. For k = 8 that is 100 ms.
        QVERIFY2(elapsed >= (k - 3) * 20, qPrintable(QStringLiteral("%1 ms for %2").arg(elapsed).arg(k)));
    }

    void longRunsResetTheCount()
    {
        auto calls = std::make_shared<std::atomic<int>>(0);
        RestartPolicy p;
        // With no run counting as quick, the delay function is never consulted, so every restart
        // happens at once.
        p.quickExit = milliseconds(0); // every run counts as a long one
        p.delay = [calls](int) {
            ++*calls;
            return milliseconds(0);
        };
        Wardex w;
        w.setProgramDir(dir());
        w.setRestartPolicy(p);
        // Each run appends one line to the file n, so five lines mean at least five runs.
        const QString name = tool("sh") + " -c \"echo>>n\"";
        QVERIFY(w.StartMonitor(name, dir()));
        QTRY_VERIFY_WITH_TIMEOUT(countLines(full("n")) >= 5, 10000);
        int code = -2;
        QVERIFY(w.StopMonitor(name, code));
        QCOMPARE(calls->load(), 0);
    }

    // Destroying the Wardex object ends the monitoring but leaves the program alive.
    void destructorLeavesProgramsRunning()
    {
        const QString name = tool("sleep") + " 300";
        pid_t pid = 0;
        {
            Wardex w;
            w.setProgramDir(dir());
            QVERIFY(w.StartMonitor(name, dir()));
            QTRY_VERIFY(w.GetWatchedPid(name) != 0);
            pid = w.GetWatchedPid(name);
        }
        QVERIFY(isAlive(pid));
    }

    void shutdownCommand_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("args");
        // The fake script records its arguments in marker and exits with the row's code.
        // ShutdownWindows is true only for exit 0, and forcing appends "-i" to the command's
        // arguments.
        QTest::newRow("plain") << false << 0 << true << "poweroff";
        QTest::newRow("forced ignores inhibitors") << true << 0 << true << "poweroff -i";
        QTest::newRow("refused") << false << 1 << false << "poweroff";
    }
    void shutdownCommand()
    {
        QFETCH(bool, force);
        QFETCH(int, exitCode);
        QFETCH(bool, accepted);
        QFETCH(QString, args);
        QVERIFY(
            writeText(full("fake.sh"),
                      QStringLiteral("echo \"$@\" > \"%1\"\nexit %2\n").arg(full("marker")).arg(exitCode)));
        QCOMPARE(ShutdownWindows(force, "/bin/sh " + full("fake.sh") + " poweroff"), accepted);
        QCOMPARE(readAllText(full("marker")).trimmed(), args);
    }

    void shutdownCommandMissing()
    {
        // Both a command that does not exist and an empty command return false.
        QVERIFY(!ShutdownWindows(true, full("no-such-command")));
        QVERIFY(!ShutdownWindows(false, QString()));
    }

    // The environment variable takes precedence, then the configured value, then "systemctl
    // poweroff". The variable is cleared again so other tests see the default.
    void shutdownCommandSource()
    {
        qunsetenv("QOV_WARDEX_SHUTDOWN_COMMAND");
        QCOMPARE(ShutdownCommand(), QStringLiteral("systemctl poweroff"));
        QCOMPARE(ShutdownCommand("my-off"), QStringLiteral("my-off"));
        qputenv("QOV_WARDEX_SHUTDOWN_COMMAND", "env-off");
        QCOMPARE(ShutdownCommand("my-off"), QStringLiteral("env-off"));
        qunsetenv("QOV_WARDEX_SHUTDOWN_COMMAND");
    }
};

QTEST_GUILESS_MAIN(tst_WardexEngine)
#include "tst_WardexEngine.moc"
