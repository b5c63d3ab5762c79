// The real watchdog program, copied into a folder of its own with its
// Monitor.ini, as an IT person would install it.
#include "WardexTestKit.h"

#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

using namespace WardexTestKit;

class tst_WardexProgram : public QObject
{
    Q_OBJECT

private:
    // Fresh for each test and removed last in cleanup. It holds the copied watchdog, Monitor.ini,
    // the copied idle program and the "run" folder.
    std::unique_ptr<QTemporaryDir> m_tmp;
    // The watchdog started by init. survivesConnectionFlood replaces it with one started under
    // prlimit, and cleanup kills whichever one is current.
    std::unique_ptr<QProcess> m_first;
    // The copied idle program's name relative to dir(), as written under [Process] posIdle.
    // full(m_watched) is the path that pidsOf and killAllOf search for.
    QString m_watched;
    // Stderr gathered per process. readAllStandardError drains Qt's buffer, so without this store
    // a second logOf call would lose the text the first one read.
    QHash<QProcess*, QString> m_logs;

    QString dir() const { return m_tmp->path(); }
    QString full(const QString& name) const { return QDir(dir()).filePath(name); }
    // Passed to the watchdog as XDG_RUNTIME_DIR. init expects its command socket to appear here as
    // "Quernal".
    QString runtimeDir() const { return full("run"); }
    QString socket() const { return full("run/Quernal"); }
    // QOV_PROGRAM_DIR must name the folder holding the built programs. If it is unset, the result
    // is "/" plus the name.
    static QString bin(const QString& name) { return qEnvironmentVariable("QOV_PROGRAM_DIR") + "/" + name; }

    QProcessEnvironment env() const
    {
        // Starts from the test's own environment so PATH and the like still reach the watchdog.
        // Only the three keys below are changed.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("XDG_RUNTIME_DIR", runtimeDir());
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("QOV_WARDEX_SHUTDOWN_COMMAND", "/bin/false"); // never the real power-off
        return e;
    }
    std::unique_ptr<QProcess> startWatchdog(const QStringList& prefix = {},
                                            const QProcessEnvironment& environment = QProcessEnvironment())
    {
        auto p = std::make_unique<QProcess>();
        // An empty environment means "use env()". runtimeFolderMustBeOurs passes its own copy,
        // with XDG_RUNTIME_DIR removed and TMPDIR set.
        p->setProcessEnvironment(environment.isEmpty() ? env() : environment);
        p->setWorkingDirectory(QDir::tempPath()); // not its own folder: Monitor.ini is still found
        QStringList all = prefix;
        all << full("Wardex");
        // The first element of prefix becomes the program and everything after it the arguments.
        // With prefix {prlimit, "--nofile=64:64", "--"}, prlimit runs the copied Wardex. With no
        // prefix, the copied Wardex is started directly.
        p->start(all.takeFirst(), all);
        return p;
    }
    // What the watchdog has written to its standard error so far.
    QString logOf(QProcess& p)
    {
        // Keyed by the process's address. The entry lasts until init clears the hash for the next
        // test.
        m_logs[&p] += QString::fromUtf8(p.readAllStandardError());
        return m_logs[&p];
    }
    void endWatchdog()
    {
        // Killing the watchdog leaves the program it started alive, so that program is ended
        // separately. Otherwise the next watchdog would find a copy already running.
        m_first->kill();
        m_first->waitForFinished();
        killAllOf(full(m_watched));
    }
    // The sender as another program would run it; {exit code, stderr}.
    std::pair<int, QString> send(const QStringList& args, const QStringList& prefix = {})
    {
        QProcess p;
        QStringList all = prefix;
        all << bin("WardexSend") << "--socket" << socket() << args;
        p.start(all.takeFirst(), all);
        // The 20-second bound keeps a hung sender from stalling the test; a hang yields -1. A
        // crash yields -2, so a crash can never pass as exit code 0.
        if (!p.waitForFinished(20000)) return {-1, "no end"};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromUtf8(p.readAllStandardError())};
    }
    pid_t onlyPid() const
    {
        const QList<pid_t> pids = pidsOf(full(m_watched));
        // Returns 0 both when no copy runs and when more than one does. Waiting for onlyPid() != 0
        // therefore also waits until any duplicate is gone.
        return pids.size() == 1 ? pids.first() : 0;
    }

private Q_SLOTS:
    void init()
    {
        // makeTempTemplate comes from WardexTestKit. Each test gets its own folder, so no lock,
        // socket or copy carries over.
        m_tmp = std::make_unique<QTemporaryDir>(makeTempTemplate());
        QVERIFY(m_tmp->isValid());
        QVERIFY(QDir(dir()).mkdir("run"));
        // The run folder is made owner-only (0700). Otherwise it would look like a folder others
        // may use.
        QVERIFY(QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner));
        m_logs.clear();
        // The watchdog runs from a copy sitting beside its Monitor.ini. Its mode is owner read and
        // execute only.
        QVERIFY(QFile::copy(bin("Wardex"), full("Wardex")));
        QVERIFY(QFile::setPermissions(full("Wardex"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        m_watched = copyTool(dir(), idleProgram());
        QVERIFY(!m_watched.isEmpty());
        // The watched program is named bare. The watchdog must find it in its own folder, even
        // though startWatchdog sets the working directory elsewhere.
        QVERIFY(writeText(full("Monitor.ini"), "[Process]\nposIdle=" + m_watched + "\n"));
        m_first = startWatchdog();
        QVERIFY(m_first->waitForStarted());
        // Each test starts only once exactly one watched copy runs and the command socket exists.
        // Both waits are bounded at 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(onlyPid() != 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket()), 10000);
    }
    void cleanup()
    {
        // m_first may be null if init failed before it started the watchdog.
        if (m_first) {
            m_first->kill();
            m_first->waitForFinished();
        }
        m_first.reset();
        // This runs only after the watchdog is dead, so nothing can restart the program between
        // the kill and the folder's removal.
        killAllOf(full(m_watched));
        m_tmp.reset();
    }

    void watchesAndRestarts()
    {
        const pid_t before = onlyPid();
        ::kill(before, SIGKILL);
        // The one-second bound is the engine test's; here the whole program.
        QTRY_VERIFY_WITH_TIMEOUT(onlyPid() != 0 && onlyPid() != before, 5000);
        // Exit code 0 shows the restarted watchdog's command socket still answers the sender.
        QCOMPARE(send({"command", "32787"}).first, 0); // it answers on its socket
    }

    void secondInstanceEndsAtOnce()
    {
        // Same environment, so same runtime folder as the first instance. It must find the first
        // instance there and exit normally with code 0 within 10 seconds.
        auto second = startWatchdog();
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(m_first->state(), QProcess::Running);
        QCOMPARE(pidsOf(full(m_watched)).size(), 1);   // nothing started twice
        QCOMPARE(send({"command", "32787"}).first, 0); // the first one still answers
    }

    void logGoesToStandardError()
    {
        // QTRY_VERIFY2 polls, because stderr arrives asynchronously. The full log is printed on
        // failure.
        QTRY_VERIFY2(logOf(*m_first).contains(m_watched + ": started (pid "), qPrintable(logOf(*m_first)));
        QVERIFY(logOf(*m_first).contains("started; commands at " + socket()));
        const pid_t before = onlyPid();
        ::kill(before, SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(onlyPid() != 0 && onlyPid() != before, 5000);
        QTRY_VERIFY2(
            logOf(*m_first).contains(QStringLiteral("restarted (pid %1) after pid %2 ended (signal 9)")
                                         .arg(onlyPid())
                                         .arg(before)),
            qPrintable(logOf(*m_first)));
        // A program that cannot start, and what the file lacks.
        QVERIFY(writeText(full("Monitor.ini"), "[Base]\nPath=" + full("gone") + "\n[Process]\nposIdle=" +
                                                   m_watched + "\nempty=\nbroken=./wx-not-there\n"));
        // The new Monitor.ini is already written, so the log lines awaited next show how the
        // watchdog read it after the command.
        QCOMPARE(send({"command", "32787"}).first, 0);
        for (const QString& line :
             {QStringLiteral("[Process] empty names no program"),
              QStringLiteral("./wx-not-there: cannot be started: No such file or directory"),
              full("gone") + " is not a folder"})
            QTRY_VERIFY2(logOf(*m_first).contains(line), qPrintable(logOf(*m_first)));
    }

    // One row per request. Each one opens a question box that nobody answers in this test.
    void questionCommandsAnswerAtOnce_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("about") << QStringList{"104"};
        QTest::newRow("exit question") << QStringList{"105"};
        QTest::newRow("shut-down question") << QStringList{"32777", "1"};
    }
    void questionCommandsAnswerAtOnce()
    {
        QFETCH(QStringList, command);
        // Nobody is at the screen: the box stays up, the sender is answered.
        const auto [code, err] = send(QStringList{"--timeout", "3000", "command"} + command);
        QVERIFY2(code == 0, qPrintable(err));
        QCOMPARE(m_first->state(), QProcess::Running);
        QCOMPARE(pidsOf(full(m_watched)).size(), 1);
    }

    void survivesConnectionFlood()
    {
        // Few descriptors, so that a flood of idle connections reaches the
        // limit: the listener must outlive it.
        const QString prlimit = QStandardPaths::findExecutable("prlimit");
        if (prlimit.isEmpty()) QSKIP("prlimit is not installed");
        // The watchdog from init is replaced so the new one runs under a 64-descriptor limit. The
        // waits below repeat init's.
        endWatchdog();
        m_first = startWatchdog({prlimit, "--nofile=64:64", "--"});
        QVERIFY(m_first->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(onlyPid() != 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket()), 10000);
        std::vector<std::unique_ptr<QLocalSocket>> flood;
        // 150 connections against a 64-descriptor limit. The waitForConnected result is ignored
        // because some connections are expected to fail.
        for (int i = 0; i < 150; ++i) {
            flood.push_back(std::make_unique<QLocalSocket>());
            flood.back()->connectToServer(socket());
            flood.back()->waitForConnected(1000);
        }
        QTest::qWait(300); // let it take what it will of them
        // Closing every client frees the descriptors. The listener must then still accept the
        // sender and answer 0.
        flood.clear();
        const auto [code, err] = send({"command", "32787"});
        QVERIFY2(code == 0, qPrintable(err));
        QCOMPARE(m_first->state(), QProcess::Running);
    }

    void runtimeFolderMustBeOurs_data()
    {
        // "setup" picks how the test prepares the runtime folder. "reason" is the text expected in
        // the log when the watchdog rejects the folder.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason"); // "" when the folder is fine
        QTest::newRow("missing: made private") << "missing"
                                               << "";
        QTest::newRow("another user's, open to all") << "foreign 0777"
                                                     << "belongs to uid 65534";
        QTest::newRow("another user's, closed") << "foreign 0755"
                                                << "belongs to uid 65534";
        QTest::newRow("ours, open to all") << "own 0777"
                                           << "has mode 0777";
        QTest::newRow("ours, readable by all") << "own 0755"
                                               << "has mode 0755";
        QTest::newRow("a folder where the lock goes") << "stray lock"
                                                      << "is in the way and is not a lock";
    }
    void runtimeFolderMustBeOurs()
    {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        // Only root can chown a folder to uid 65534, so the "foreign" rows are skipped otherwise.
        if (setup.startsWith("foreign") && ::geteuid() != 0)
            QSKIP("needs root to give a folder to another user");
        // No XDG_RUNTIME_DIR: the folder in the temporary folder is used,
        // here a temporary folder of this test's own.
        QVERIFY(QDir(dir()).mkdir("tmp"));
        // qov-<euid> under TMPDIR is where this test expects the watchdog to put its runtime
        // folder when XDG_RUNTIME_DIR is absent.
        const QString folder = full(QStringLiteral("tmp/qov-%1").arg(::geteuid()));
        const QByteArray f = QFile::encodeName(folder);
        // For "missing" the folder is not made, and the watchdog must create it private.
        if (setup != "missing") QVERIFY(QDir().mkdir(folder));
        if (setup.startsWith("foreign")) QCOMPARE(::chown(f.constData(), 65534, 65534), 0);
        if (setup.endsWith("0777")) QCOMPARE(::chmod(f.constData(), 0777), 0);
        if (setup.endsWith("0755")) QCOMPARE(::chmod(f.constData(), 0755), 0);
        // A directory named like the lock, inside an otherwise private folder. The watchdog must
        // refuse it rather than treat it as a lock.
        if (setup == "stray lock") {
            QCOMPARE(::chmod(f.constData(), 0700), 0);
            QVERIFY(QDir(folder).mkdir("Monitor_Wardex.lock"));
        }
        QProcessEnvironment e = env();
        e.remove("XDG_RUNTIME_DIR");
        e.insert("TMPDIR", full("tmp"));
        // Its runtime folder differs from m_first's, so unlike in secondInstanceEndsAtOnce this
        // watchdog does not end. It stays running.
        auto second = startWatchdog({}, e);
        QVERIFY(second->waitForStarted());
        const QString sock = folder + "/Quernal";
        // Accepted folder: the socket appears, and the folder has no group or other permission
        // bits.
        if (reason.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sock), 10000);
            QCOMPARE(QFileInfo(folder).permissions() &
                         (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther |
                          QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup),
                     QFileDevice::Permissions());
        } else {
            // Rejected folder: the reason is logged, and no socket or lock is created. In the
            // stray-lock row, the lock path exists only because the test made it.
            QTRY_VERIFY2_WITH_TIMEOUT(logOf(*second).contains(reason), qPrintable(logOf(*second)), 10000);
            QVERIFY(!QFile::exists(sock));
            QVERIFY(!QFile::exists(folder + "/Monitor_Wardex.lock") || setup == "stray lock");
        }
        // It still watches: the running copy is found, never doubled.
        QTRY_VERIFY2_WITH_TIMEOUT(logOf(*second).contains(m_watched + ": already running"),
                                  qPrintable(logOf(*second)), 10000);
        // Whether or not the folder was accepted, the second watchdog stays running. It must find
        // the watched program and not start a second copy.
        QCOMPARE(second->state(), QProcess::Running);
        QCOMPARE(pidsOf(full(m_watched)).size(), 1);
        // cleanup ends only m_first, so this watchdog is killed here.
        second->kill();
        second->waitForFinished();
    }

    void noWatchdogToReach()
    {
        QProcess p;
        // The path names nothing. The sender must exit with code 2 and say "no watchdog" on
        // stderr.
        p.start(bin("WardexSend"), {"--socket", full("nowhere"), "command", "32775"});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains("no watchdog"));
    }

    void otherUserIsRefused_data()
    {
        QTest::addColumn<bool>("openedUp");
        // The second row makes the file permissions let nobody connect. The refusal must then come
        // from the watchdog's peer check alone.
        QTest::newRow("private socket") << false;
        QTest::newRow("socket opened up by mistake: the peer check holds") << true;
    }
    void otherUserIsRefused()
    {
        QFETCH(bool, openedUp);
        if (::geteuid() != 0) QSKIP("needs root to run the sender as another user (runuser)");
        const QString runuser = QStandardPaths::findExecutable("runuser");
        if (runuser.isEmpty()) QSKIP("runuser is not installed");
        // A build folder that nobody may enter (under /root) cannot host this test.
        QProcess probe;
        // A probe run with no arguments. Exit code 1 shows that user nobody could run the sender;
        // any other result means the binary is unreachable for nobody.
        probe.start(runuser, {"-u", "nobody", "--", bin("WardexSend")});
        if (!probe.waitForFinished(20000) || probe.exitCode() != 1)
            QSKIP("the user nobody cannot run the sender from this build folder");
        if (openedUp) {
            ::chmod(QFile::encodeName(dir()).constData(), 0755);
            ::chmod(QFile::encodeName(runtimeDir()).constData(), 0755);
            ::chmod(QFile::encodeName(socket()).constData(), 0777);
        }
        // The sender runs as nobody through runuser. It must exit with 2 whether the socket
        // refused it or the peer check did.
        const auto [code, err] = send({"command", "32775"}, {runuser, "-u", "nobody", "--"});
        QCOMPARE(code, 2);
        if (openedUp) QVERIFY2(err.contains("access denied"), qPrintable(err));
        if (openedUp)
            QTRY_VERIFY2(logOf(*m_first).contains("command socket: refused a peer of uid 65534"),
                         qPrintable(logOf(*m_first)));
        // Still watching: a killed program comes back.
        const pid_t before = onlyPid();
        // Zero here would mean the watched program was missing or doubled before the kill.
        QVERIFY(before > 0);
        ::kill(before, SIGKILL);
        // qWaitFor instead of QTRY, so that a failure can report the killed pid's state, the pids
        // now running and the watchdog's state.
        const bool back = QTest::qWaitFor([&] { return onlyPid() != 0 && onlyPid() != before; }, 10000);
        QStringList pids;
        for (pid_t p : pidsOf(full(m_watched)))
            pids << QString::number(p);
        QVERIFY2(back, qPrintable(QStringLiteral("killed %1 (state %2), now [%3], watchdog %4")
                                      .arg(before)
                                      .arg(procState(before))
                                      .arg(pids.join(' '))
                                      .arg(m_first->state())));
    }
};

// No GUI application object is needed here. The watchdog runs as a separate program with
// QT_QPA_PLATFORM=offscreen.
QTEST_GUILESS_MAIN(tst_WardexProgram)
#include "tst_WardexProgram.moc"
