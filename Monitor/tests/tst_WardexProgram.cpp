// The real watchdog program, copied into a folder of its own with its
// Monitor.ini, as an IT person would install it.
#include "WardexTestKit.h"

#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

using namespace WardexTestKit;

class tst_WardexProgram : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<QProcess> m_first;
    QString m_watched;

    QString dir() const { return m_tmp->path(); }
    QString full(const QString& name) const { return QDir(dir()).filePath(name); }
    QString runtimeDir() const { return full("run"); }
    QString socket() const { return full("run/Quernal"); }
    static QString bin(const QString& name) { return qEnvironmentVariable("QOV_PROGRAM_DIR") + "/" + name; }

    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("XDG_RUNTIME_DIR", runtimeDir());
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("QOV_WARDEX_SHUTDOWN_COMMAND", "/bin/false"); // never the real power-off
        return e;
    }
    std::unique_ptr<QProcess> startWatchdog()
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env());
        p->setWorkingDirectory(QDir::tempPath()); // not its own folder: Monitor.ini is still found
        p->start(full("Wardex"), {});
        return p;
    }
    // The sender as another program would run it; {exit code, stderr}.
    std::pair<int, QString> send(const QStringList& args, const QStringList& prefix = {})
    {
        QProcess p;
        QStringList all = prefix;
        all << bin("WardexSend") << "--socket" << socket() << args;
        p.start(all.takeFirst(), all);
        if (!p.waitForFinished(20000)) return {-1, "no end"};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromUtf8(p.readAllStandardError())};
    }
    pid_t onlyPid() const
    {
        const QList<pid_t> pids = pidsOf(full(m_watched));
        return pids.size() == 1 ? pids.first() : 0;
    }

private Q_SLOTS:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>(makeTempTemplate());
        QVERIFY(m_tmp->isValid());
        QVERIFY(QDir(dir()).mkdir("run"));
        QVERIFY(QFile::copy(bin("Wardex"), full("Wardex")));
        QVERIFY(QFile::setPermissions(full("Wardex"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        m_watched = copyTool(dir(), idleProgram());
        QVERIFY(!m_watched.isEmpty());
        QVERIFY(writeText(full("Monitor.ini"), "[Process]\nposIdle=" + m_watched + "\n"));
        m_first = startWatchdog();
        QVERIFY(m_first->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(onlyPid() != 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket()), 10000);
    }
    void cleanup()
    {
        if (m_first) {
            m_first->kill();
            m_first->waitForFinished();
        }
        m_first.reset();
        killAllOf(full(m_watched));
        m_tmp.reset();
    }

    void watchesAndRestarts()
    {
        const pid_t before = onlyPid();
        ::kill(before, SIGKILL);
        // The one-second bound is the engine test's; here the whole program.
        QTRY_VERIFY_WITH_TIMEOUT(onlyPid() != 0 && onlyPid() != before, 5000);
        QCOMPARE(send({"command", "32787"}).first, 0); // it answers on its socket
    }

    void secondInstanceEndsAtOnce()
    {
        auto second = startWatchdog();
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(m_first->state(), QProcess::Running);
        QCOMPARE(pidsOf(full(m_watched)).size(), 1);   // nothing started twice
        QCOMPARE(send({"command", "32787"}).first, 0); // the first one still answers
    }

    void noWatchdogToReach()
    {
        QProcess p;
        p.start(bin("WardexSend"), {"--socket", full("nowhere"), "command", "32775"});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains("no watchdog"));
    }

    void otherUserIsRefused_data()
    {
        QTest::addColumn<bool>("openedUp");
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
        probe.start(runuser, {"-u", "nobody", "--", bin("WardexSend")});
        if (!probe.waitForFinished(20000) || probe.exitCode() != 1)
            QSKIP("the user nobody cannot run the sender from this build folder");
        if (openedUp) {
            ::chmod(QFile::encodeName(dir()).constData(), 0755);
            ::chmod(QFile::encodeName(runtimeDir()).constData(), 0755);
            ::chmod(QFile::encodeName(socket()).constData(), 0777);
        }
        const auto [code, err] = send({"command", "32775"}, {runuser, "-u", "nobody", "--"});
        QCOMPARE(code, 2);
        if (openedUp) QVERIFY2(err.contains("access denied"), qPrintable(err));
        // Still watching: a killed program comes back.
        const pid_t before = onlyPid();
        QVERIFY(before > 0);
        ::kill(before, SIGKILL);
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

QTEST_GUILESS_MAIN(tst_WardexProgram)
#include "tst_WardexProgram.moc"
