// The watchdog's window and its commands, driven in-process through the real
// command socket by the real sender, with real programs to watch. The
// questions of the window are answered by the test.
#include "CommandServer.h"
#include "WardexTestKit.h"
#include "WardexWindow.h"

#include <QAction>
#include <QLocalSocket>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QtTest>

#include <sys/socket.h>

using namespace WardexTestKit;
using std::chrono::milliseconds;
using Q = WardexWindow::Question;

class tst_WardexWindow : public QObject
{
    Q_OBJECT

private:
    // The test folder. WardexWindow gets it as its folder, and it also holds Monitor.ini, the
    // copied tools and the socket.
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<WardexWindow> m_w;
    // Forwards each decoded message to m_w->handle. It therefore must not outlive m_w, which is
    // why cleanup resets it first.
    std::unique_ptr<CommandServer> m_server;
    // Full paths of every copied or moved tool, so that cleanup kills every copy wherever it now
    // lives.
    QStringList m_tools;
    // Every question the window asked, in order. Tests check membership to tell which dialogs were
    // reached.
    QList<Q> m_asked;
    // The answer given for each question. Any question not listed gets IDCANCEL.
    QHash<Q, int> m_answers;
    QString m_a, m_b, m_c; // watched programs

    QString dir() const { return m_tmp->path(); }
    QString full(const QString& name) const { return QDir(dir()).filePath(name); }
    // The socket sits directly in the test folder; no runtime folder is involved here.
    QString socket() const { return full("Quernal"); }
    QString tool(const QString& name)
    {
        // copyTool returns a name relative to dir(). The full path is kept for cleanup.
        const QString n = copyTool(dir(), name);
        m_tools << full(n);
        return n;
    }
    // Monitor.ini with the programs and keys "Section/Key" = value; Path and
    // ShowDebugWindow have defaults of the test's own.
    void writeIni(const QStringList& programs, QMap<QString, QString> keys = {})
    {
        // Defaults apply unless the caller gives the key. Base/Path points at the test folder so
        // bare program names resolve there, and ShowDebugWindow is off.
        if (!keys.contains("Base/Path")) keys["Base/Path"] = dir();
        if (!keys.contains("Debug/ShowDebugWindow")) keys["Debug/ShowDebugWindow"] = "0";
        QMap<QString, QStringList> sections;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            sections[it.key().section('/', 0, 0)] << it.key().section('/', 1) + "=" + it.value();
        int i = 0;
        for (const QString& p : programs)
            sections["Process"] << QStringLiteral("p%1=%2").arg(i++).arg(p);
        QString text;
        // QMap iterates in key order, so sections are written sorted, for example [Base], [Debug],
        // [Process].
        for (auto it = sections.cbegin(); it != sections.cend(); ++it)
            text += "[" + it.key() + "]\n" + it.value().join('\n') + "\n";
        QVERIFY(writeText(full("Monitor.ini"), text));
    }
    // Builds the window the way the program does and waits for monitoring.
    void startWatchdog()
    {
        m_w = std::make_unique<WardexWindow>(dir());
        // Stands in for the question boxes. It records each question and answers from m_answers,
        // or IDCANCEL when no answer is set.
        m_w->setAsker([this](Q q) {
            m_asked << q;
            return m_answers.value(q, WardexWindow::IDCANCEL);
        });
        // Both waits are set short for the tests: 50 ms and 500 ms.
        m_w->setPromptCloseWait(milliseconds(50));
        m_w->setKillGrace(milliseconds(500));
        m_server =
            std::make_unique<CommandServer>([this](const WardexChannel::Message& m) { m_w->handle(m); });
        // The server lives in this process, so commands are served only while the test's event
        // loop runs.
        QVERIFY2(m_server->listen(socket()), qPrintable(m_server->errorString()));
        QVERIFY(m_w->InitInstance());
        // The checked start-monitor action is the sign that InitInstance began monitoring.
        QTRY_VERIFY(m_w->action(WardexWindow::ID_STARTMONITOR)->isChecked());
    }
    // Yields 0 for a name the engine does not watch. allWatched relies on that.
    pid_t watched(const QString& name) const { return m_w->engine().GetWatchedPid(name); }
    bool allWatched(const QStringList& names) const
    {
        for (const QString& n : names)
            if (watched(n) == 0) return false;
        return true;
    }
    // Runs the sender while this event loop keeps serving the socket.
    int send(const QStringList& args, QString* err = nullptr)
    {
        QProcess p;
        p.start(qEnvironmentVariable("QOV_PROGRAM_DIR") + "/WardexSend",
                QStringList{"--socket", socket()} + args);
        if (!p.waitForStarted()) return -1;
        // Not waitForFinished: the window and server run in this event loop, and blocking it would
        // leave the sender unanswered. qWaitFor keeps the loop turning. The result is -1 if the
        // sender never started, -2 on a 20-second timeout, and -3 on a crash.
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000)) return -2;
        if (err) *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
    }
    // Writes raw request lines and returns the first `answers` reply lines.
    QString sendRaw(const QByteArray& line, int answers = 1)
    {
        // Bypasses the sender so malformed or partial lines can reach the server.
        QLocalSocket s;
        s.connectToServer(socket());
        if (!s.waitForConnected(5000)) return "no connection";
        s.write(line);
        QByteArray reply;
        const bool answered = QTest::qWaitFor(
            [&] {
                reply += s.readAll();
                // Keeps reading until `answers` newlines have arrived. With 2 it waits for, e.g.,
                // "ERR …\n0\n". The result is trimmed and keeps the inner '\n' for splitting.
                return reply.count('\n') >= answers;
            },
            5000);
        return answered ? QString::fromUtf8(reply).trimmed() : QStringLiteral("no answer");
    }

private Q_SLOTS:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>(makeTempTemplate());
        QVERIFY(m_tmp->isValid());
        m_tools.clear();
        m_asked.clear();
        m_answers.clear();
        // Named bare, found in the program folder, matched by that name.
        m_a = tool(idleProgram());
        m_b = tool(idleProgram());
        m_c = tool(idleProgram());
        for (const QString& n : {m_a, m_b, m_c})
            QVERIFY(!n.isEmpty());
        // No test may ever reach the real power-off, whatever it configures.
        qputenv("QOV_WARDEX_SHUTDOWN_COMMAND", "/bin/false");
    }
    void cleanup()
    {
        // The server goes first while m_w still exists, since its handler calls m_w.
        m_server.reset();
        if (m_w) m_w->OnDestroy();
        m_w.reset();
        // Destroying the window does not end the watched programs (exitCommand shows they
        // survive), so every copy is killed here.
        for (const QString& t : m_tools)
            killAllOf(t);
        m_tmp.reset();
    }

    void startupWatchesEveryProgramHidden()
    {
        writeIni({m_a, m_b});
        startWatchdog();
        QTRY_VERIFY_WITH_TIMEOUT(allWatched({m_a, m_b}), 5000);
        QCOMPARE(m_w->engine().GetCount(), 2);
        // After start-up nothing is shown: neither the window nor the tray icon.
        QVERIFY(!m_w->isVisible());
        QVERIFY(!m_w->trayIcon()->isVisible());
        QVERIFY(!m_w->debugMenu()->menuAction()->isEnabled()); // ShowDebugWindow 0
        QVERIFY(!m_w->action(WardexWindow::ID_SHOWMAIN)->isEnabled());
        QVERIFY(!m_w->action(WardexWindow::ID_SHUTDOWN)->isEnabled());
        QCOMPARE(m_w->statusText(), QStringLiteral("执行启动监控完毕。\n"));
    }

    void showMainAndTray()
    {
        writeIni({m_a}, {{"Base/showICon", "1"}});
        startWatchdog();
        // Showing the main window keeps the icon hidden. Only minimizing brings the icon up, and
        // ID_SHOWMAIN hides it again.
        QVERIFY(!m_w->trayIcon()->isVisible()); // never at start-up, whatever showICon says
        QVERIFY(m_w->OnCommand(WardexWindow::ID_SHOWMAIN));
        QVERIFY(m_w->isVisible());
        QVERIFY(!m_w->trayIcon()->isVisible());
        m_w->showMinimized();
        QTRY_VERIFY(m_w->trayIcon()->isVisible());
        QCOMPARE(m_w->statusText(), QStringLiteral("Quernal"));
        QVERIFY(m_w->OnCommand(WardexWindow::ID_SHOWMAIN));
        QVERIFY(!m_w->trayIcon()->isVisible());
    }

    void reload_data()
    {
        QTest::addColumn<bool>("stoppedFirst");
        QTest::addColumn<QString>("change");
        // Rows: the same list in upper case, the same list reordered, m_b swapped for m_c, and
        // that swap while monitoring is stopped.
        QTest::newRow("same list in other case") << false << "case";
        QTest::newRow("same list in other order") << false << "order";
        QTest::newRow("one dropped, one added") << false << "swap";
        QTest::newRow("while stopped") << true << "swap";
    }
    void reload()
    {
        QFETCH(bool, stoppedFirst);
        QFETCH(QString, change);
        writeIni({m_a, m_b});
        startWatchdog();
        QTRY_VERIFY_WITH_TIMEOUT(allWatched({m_a, m_b}), 5000);
        const pid_t a = watched(m_a);
        if (stoppedFirst) m_w->OnCommand(WardexWindow::ID_STOPMONITOR);

        QStringList next;
        if (change == "case")
            next = {m_a.toUpper(), m_b.toUpper()};
        else if (change == "order")
            next = {m_b, m_a};
        else
            next = {m_a, m_c};
        // ShowDebugWindow flips to 1 so that the reload can be seen taking the other keys too, not
        // only the list.
        writeIni(next, {{"Debug/ShowDebugWindow", "1"}});
        QVERIFY(m_w->OnCommand(WardexWindow::ID_RELOAD));
        // ProcessList holds the new entries exactly as written, case and order included.
        QCOMPARE(m_w->ProcessList(), next);
        QVERIFY(m_w->debugMenu()->menuAction()->isEnabled()); // new values always taken

        if (stoppedFirst) {
            // Only stored; the next start of monitoring takes the new list.
            QCOMPARE(m_w->engine().GetCount(), 0);
            QVERIFY(!m_w->action(WardexWindow::ID_STARTMONITOR)->isChecked());
            m_w->OnCommand(WardexWindow::ID_STARTMONITOR);
        }
        QTRY_VERIFY_WITH_TIMEOUT(allWatched(next), 5000);
        QCOMPARE(m_w->engine().GetCount(), 2);
        // m_a is in every new list and keeps its process. The reload must not restart it.
        QCOMPARE(watched(m_a), a); // a kept program is the same process
        if (change == "swap") {
            // The dropped program is no longer known to the engine. Killing a shows the kept one
            // is still restarted.
            QCOMPARE(m_w->engine().GetState(m_b), kNoRecord); // dropped: nothing restarts it
            ::kill(a, SIGKILL);
            QTRY_VERIFY_WITH_TIMEOUT(watched(m_a) != 0 && watched(m_a) != a, 5000); // kept: restarted
        }
    }

    void reloadsTouchOnlyWhatChanged()
    {
        // Entries with arguments, which a new monitor once failed to
        // recognise as running.
        const QString a = m_a + " 1", b = m_b + " 2", c = m_c + " 3";
        writeIni({a, b});
        startWatchdog();
        QTRY_VERIFY_WITH_TIMEOUT(allWatched({a, b}), 5000);
        const pid_t keptPid = watched(a);
        // Counts this process's threads from /proc/self/task. Thread growth across reloads shows
        // up here.
        const auto threads = [] {
            return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        };
        const qsizetype before = threads();
        // Twelve reloads alternate {a, c} and {a, b}, so b and c each leave and come back six
        // times while a stays.
        for (int i = 0; i < 12; ++i) {
            const QStringList next = i % 2 == 0 ? QStringList{a, c} : QStringList{a, b};
            writeIni(next);
            QVERIFY(m_w->OnCommand(WardexWindow::ID_RELOAD));
            QTRY_VERIFY_WITH_TIMEOUT(allWatched(next), 5000);
            QCOMPARE(m_w->engine().GetCount(), 2); // a monitor whose entry left is gone
        }
        QCOMPARE(watched(a), keptPid); // the kept entry was never touched
        // Each program once: one left the list while running and came back.
        for (const QString& p : {m_a, m_b, m_c})
            QCOMPARE(pidsOf(full(p)).size(), 1);
        // Allows two threads more than before the reloads, so threads that pile up with each
        // reload fail the test.
        QVERIFY2(threads() <= before + 2,
                 qPrintable(QStringLiteral("%1 threads, %2 before").arg(threads()).arg(before)));
    }

    void reloadAfterTheFileArrives()
    {
        // Started without Monitor.ini: nothing to watch, and the problem is
        // in the log.
        startWatchdog();
        QCOMPARE(m_w->engine().GetCount(), 0);
        QTRY_VERIFY(m_w->debugWindow()->toPlainText().contains("Monitor.ini is missing"));
        writeIni({m_a, m_b});
        // Sent only after the file exists. The test then expects both programs to be watched.
        QCOMPARE(send({"command", "32787"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(allWatched({m_a, m_b}), 5000);
    }

    void commandLines_data()
    {
        QTest::addColumn<QString>("folder"); // under the test folder, "" for the test folder
        QTest::addColumn<QString>("entry");  // %1 is the program's full path
        QTest::newRow("folder and arguments") << ""
                                              << "%1 1000";
        QTest::newRow("quoted, blanks and Chinese") << "my pos 收银"
                                                    << "\"%1\"";
        QTest::newRow("quoted with an argument") << "my pos 收银"
                                                 << "\"%1\" --table 8";
        // A folder named with 120 'L' characters, so the program's path is long.
        QTest::newRow("path of 140 characters") << QString(120, 'L') << "%1 1";
    }
    void commandLines()
    {
        QFETCH(QString, folder);
        QFETCH(QString, entry);
        // The program is moved into the row's folder so its real path has blanks, Chinese or
        // length. It is also added to m_tools, since the old path no longer exists.
        QString program = full(m_a);
        if (!folder.isEmpty()) {
            QVERIFY(QDir(dir()).mkdir(folder));
            program = full(folder + "/" + m_a);
            QVERIFY(QFile::rename(full(m_a), program));
            m_tools << program;
        }
        // For example, "\"%1\" --table 8" becomes the quoted full path followed by " --table 8".
        const QString line = QString(entry).replace("%1", program);
        writeIni({line});
        startWatchdog();
        // The engine is keyed by the whole entry line, arguments and quotes included.
        QTRY_VERIFY_WITH_TIMEOUT(allWatched({line}), 5000);
        const pid_t first = watched(line);
        // Exactly one process runs from that path, and it is the watched one.
        QCOMPARE(pidsOf(program), QList<pid_t>{first});
        // Stop and start monitoring: the running copy is watched, not doubled.
        QCOMPARE(send({"command", "32775"}), 0);
        QCOMPARE(send({"command", "32776"}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(watched(line), first, 5000);
        QCOMPARE(pidsOf(program), QList<pid_t>{first});
        // "Close the programs" ends it; monitoring starts it again, once.
        QCOMPARE(send({"command", "32774"}), 0);
        // Checked at once, not polled: the program is already gone by the time the sender gets its
        // answer.
        QVERIFY(!isAlive(first));
        QTRY_VERIFY_WITH_TIMEOUT(watched(line) != 0 && watched(line) != first, 5000);
        QCOMPARE(pidsOf(program).size(), 1);
    }

    void debugWindowShowsTheLog()
    {
        // ./wx-not-there exists nowhere, which gives the "cannot be started" log line.
        writeIni({m_a, "./wx-not-there"}, {{"Debug/ShowDebugWindow", "1"}});
        startWatchdog();
        QTRY_VERIFY_WITH_TIMEOUT(allWatched({m_a}), 5000);
        const pid_t a = watched(m_a);
        ::kill(a, SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(watched(m_a) != 0 && watched(m_a) != a, 5000);
        QVERIFY(m_w->OnCommand(WardexWindow::ID_SHOWDEBUG));
        QVERIFY(m_w->debugWindow()->isVisible());
        const auto log = [this] { return m_w->debugWindow()->toPlainText(); };
        QTRY_VERIFY2(log().contains(m_a + ": started (pid "), qPrintable(log()));
        QTRY_VERIFY2(log().contains(m_a + ": restarted (pid "), qPrintable(log()));
        QTRY_VERIFY2(log().contains(QStringLiteral("pid %1 ended (signal 9)").arg(a)), qPrintable(log()));
        QTRY_VERIFY2(log().contains("./wx-not-there: cannot be started: No such file or directory"),
                     qPrintable(log()));
        QVERIFY(m_w->OnCommand(WardexWindow::ID_HIDEDEBUG));
        QVERIFY(!m_w->debugWindow()->isVisible());
    }

    void stopMonitoringLeavesProgramsRunning()
    {
        writeIni({m_a, m_b});
        startWatchdog();
        QTRY_VERIFY_WITH_TIMEOUT(allWatched({m_a, m_b}), 5000);
        // Pids taken before stopping, to show that stopping leaves every one alive.
        const QList<pid_t> pids = pidsOf(full(m_a)) + pidsOf(full(m_b));
        QCOMPARE(send({"command", "32775"}), 0);
        QCOMPARE(m_w->engine().GetCount(), 0);
        QVERIFY(!m_w->action(WardexWindow::ID_STARTMONITOR)->isChecked());
        QCOMPARE(m_w->statusText(), QStringLiteral("执行停止监控完毕。\n"));
        for (pid_t p : pids)
            QVERIFY(isAlive(p));
    }

    void closeProcessesWhileMonitoring()
    {
        writeIni({m_a, m_b});
        startWatchdog();
        QTRY_VERIFY_WITH_TIMEOUT(allWatched({m_a, m_b}), 5000);
        const pid_t a = watched(m_a), b = watched(m_b);
        QCOMPARE(send({"command", "32774"}), 0);
        QVERIFY(!isAlive(a) && !isAlive(b));
        QCOMPARE(m_w->statusText(), QStringLiteral("执行关闭进程完毕。\n"));
        // Monitoring goes on, so both come back.
        QTRY_VERIFY_WITH_TIMEOUT(watched(m_a) != 0 && watched(m_a) != a, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(watched(m_b) != 0 && watched(m_b) != b, 5000);
    }

    void shutdown_data()
    {
        QTest::addColumn<int>("showDebug");
        QTest::addColumn<int>("lParam");
        QTest::addColumn<int>("dialog");   // answer of the forced-shutdown dialog
        QTest::addColumn<int>("exitCode"); // of the shut-down command
        QTest::addColumn<QString>("ran");  // its arguments, "" when it never ran
        QTest::addColumn<bool>("closed");  // the watched programs were ended
        // lParam is the command's second argument. Per the rows, only Cancel keeps the command
        // from running, only "NO" with lParam 0 leaves out "-i", and exit code 1 makes the
        // watchdog close its programs.
        QTest::newRow("no dialog: always forced") << 0 << 0 << 0 << 0 << "poweroff -i" << false;
        QTest::newRow("dialog OK forces")
            << 1 << 0 << int(WardexWindow::IDYES) << 0 << "poweroff -i" << false;
        QTest::newRow("dialog NO, lParam 0") << 1 << 0 << int(WardexWindow::IDNO) << 0 << "poweroff" << false;
        QTest::newRow("dialog NO, lParam 1 forces")
            << 1 << 1 << int(WardexWindow::IDNO) << 0 << "poweroff -i" << false;
        QTest::newRow("dialog Cancel") << 1 << 1 << int(WardexWindow::IDCANCEL) << 0 << "" << false;
        QTest::newRow("refused: programs closed") << 0 << 0 << 0 << 1 << "poweroff -i" << true;
    }
    void shutdown()
    {
        QFETCH(int, showDebug);
        QFETCH(int, lParam);
        QFETCH(int, dialog);
        QFETCH(int, exitCode);
        QFETCH(QString, ran);
        QFETCH(bool, closed);
        QVERIFY(
            writeText(full("off.sh"),
                      QStringLiteral("echo \"$@\" > \"%1\"\nexit %2\n").arg(full("marker")).arg(exitCode)));
        writeIni({m_a}, {{"Debug/ShowDebugWindow", QString::number(showDebug)},
                         {"Base/ShutdownCommand", "/bin/sh " + full("off.sh") + " poweroff"}});
        qunsetenv("QOV_WARDEX_SHUTDOWN_COMMAND"); // the key above replaces it
        startWatchdog();
        QTRY_VERIFY_WITH_TIMEOUT(allWatched({m_a}), 5000);
        const pid_t a = watched(m_a);
        // Answers are set after start-up and read only when a question is asked.
        m_answers[Q::Shutdown] = WardexWindow::IDOK;
        m_answers[Q::ForcedShutdown] = dialog;
        // The exit question is always cancelled, so the watchdog never ends during this test.
        m_answers[Q::Exit] = WardexWindow::IDCANCEL;

        QCOMPARE(send({"command", "32777", QString::number(lParam)}), 0);
        // Answered before the question: the rest follows.
        QTRY_VERIFY(m_asked.contains(Q::Shutdown));
        QTRY_COMPARE(readAllText(full("marker")).trimmed(), ran);
        // The forced-shutdown question appears only when ShowDebugWindow is 1.
        QCOMPARE(m_asked.contains(Q::ForcedShutdown), showDebug == 1);
        QCOMPARE(m_w->engine().GetCount(), 0); // monitoring stops first, in every case
        // Only the refused row (exit code 1) ends the watched program.
        QCOMPARE(isAlive(a), !closed);
        if (!ran.isEmpty() && !closed) // accepted: the exit question follows
            QTRY_VERIFY(m_asked.contains(Q::Exit));
        else
            QVERIFY(!m_asked.contains(Q::Exit));
        QVERIFY(!m_w->isDestroyed()); // its Cancel left the watchdog running
    }

    void shutdownQuestionCancelled()
    {
        writeIni({m_a}, {{"Base/ShutdownCommand", "/bin/sh " + full("off.sh")}});
        qunsetenv("QOV_WARDEX_SHUTDOWN_COMMAND");
        QVERIFY(writeText(full("off.sh"), "touch " + full("marker") + "\n"));
        startWatchdog();
        QTRY_VERIFY_WITH_TIMEOUT(allWatched({m_a}), 5000);
        m_answers[Q::Shutdown] = WardexWindow::IDCANCEL;
        // Cancelling the first question must run nothing and leave monitoring as it was: one
        // program watched and the action checked.
        QCOMPARE(send({"command", "32777", "1"}), 0);
        QTRY_VERIFY(m_asked.contains(Q::Shutdown));
        QVERIFY(!QFile::exists(full("marker")));
        QCOMPARE(m_w->engine().GetCount(), 1);
        QVERIFY(m_w->action(WardexWindow::ID_STARTMONITOR)->isChecked());
    }

    void environmentReplacesShutdownCommand()
    {
        QVERIFY(writeText(full("env.sh"), "echo \"$@\" > " + full("marker") + "\n"));
        // The environment's command must win over the configured /bin/false.
        qputenv("QOV_WARDEX_SHUTDOWN_COMMAND", ("/bin/sh " + full("env.sh") + " off").toUtf8());
        writeIni({m_a}, {{"Base/ShutdownCommand", "/bin/false"}});
        startWatchdog();
        m_answers[Q::Shutdown] = WardexWindow::IDOK;
        QVERIFY(m_w->OnCommand(WardexWindow::ID_SHUTDOWN, 0));
        // Reset at once, so nothing later in the test can run the script again.
        qputenv("QOV_WARDEX_SHUTDOWN_COMMAND", "/bin/false");
        // No dialog and lParam 0 give "-i", as in the first shutdown row.
        QCOMPARE(readAllText(full("marker")).trimmed(), QStringLiteral("off -i"));
    }

    void exitCommand_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("OK ends the watchdog") << int(WardexWindow::IDOK);
        QTest::newRow("Cancel changes nothing") << int(WardexWindow::IDCANCEL);
    }
    void exitCommand()
    {
        QFETCH(int, answer);
        writeIni({m_a, m_b});
        startWatchdog();
        QTRY_VERIFY_WITH_TIMEOUT(allWatched({m_a, m_b}), 5000);
        const pid_t a = watched(m_a);
        // finished is emitted when the watchdog ends. OK must emit it once, Cancel never.
        QSignalSpy finished(m_w.get(), &WardexWindow::finished);
        m_answers[Q::Exit] = answer;
        QCOMPARE(send({"command", "105"}), 0);
        QTRY_VERIFY(m_asked.contains(Q::Exit));
        const bool ends = answer == WardexWindow::IDOK;
        QCOMPARE(finished.size(), ends ? 1 : 0);
        // Ending stops monitoring (count 0), while Cancel leaves both programs watched.
        QCOMPARE(m_w->engine().GetCount(), ends ? 0 : 2);
        QVERIFY(isAlive(a)); // ending the watchdog leaves its programs running
    }

    void upsPrompt()
    {
        // A private copy of sleep, so pidsOf sees only the prompt copies and no other sleep.
        const QString prompt = tool("sleep");
        writeIni({m_a}, {{"UPS/PromptProcPath", prompt + " 300"}});
        startWatchdog();

        // Before any start request, a running program of that name is left alone.
        qint64 byHand = 0;
        QVERIFY(QProcess::startDetached(full(prompt), {"300"}, dir(), &byHand));
        QTRY_VERIFY(isAlive(pid_t(byHand)));
        // A value of 0 did not end a copy started by hand before any start request.
        QCOMPARE(send({"copydata", "0"}), 0);
        QVERIFY(isAlive(pid_t(byHand)));
        ::kill(pid_t(byHand), SIGKILL);
        QTRY_VERIFY(pidsOf(full(prompt)).isEmpty());

        QCOMPARE(send({"copydata", "0x10"}), 0);
        // 0x10 starts the prompt. The status text echoes the value, and the configured line
        // including " 300" is kept.
        QCOMPARE(m_w->statusText(),
                 QStringLiteral("Receive WM_COPYDATA message. and  message value nVal = 0x10\n"));
        QCOMPARE(m_w->promptCommand(), prompt + " 300");
        QTRY_COMPARE(pidsOf(full(prompt)).size(), 1);
        QCOMPARE(send({"copydata", "0"}), 0);
        // Checked at once: the prompt is already gone when the sender gets its answer. 0x11 below
        // starts it the same way.
        QVERIFY(pidsOf(full(prompt)).isEmpty()); // closed before the answer came
        QCOMPARE(send({"copydata", "0x11"}), 0);
        QTRY_COMPARE(pidsOf(full(prompt)).size(), 1);
        QCOMPARE(send({"copydata", "0"}), 0);
        QVERIFY(pidsOf(full(prompt)).isEmpty());
    }

    void warningProgram()
    {
        // Started from its own folder, without arguments and without a shell.
        QVERIFY(QDir(dir()).mkdir("warn"));
        const QString script = full("warn/warn.sh");
        // The script writes its working directory to ../warned, which must be the warn folder.
        // With only owner read and execute, it must be run as a program.
        QVERIFY(writeText(script, "#!/bin/sh\npwd > ../warned\n"));
        QVERIFY(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        writeIni({m_a}, {{"WatchDog/WarningProcPath", script}});
        startWatchdog();
        QCOMPARE(send({"command", "32797"}), 0);
        // Waiting for the trailing newline makes sure the write is complete before comparing.
        QTRY_VERIFY(readAllText(full("warned")).endsWith('\n'));
        QCOMPARE(readAllText(full("warned")).trimmed(), full("warn"));
    }

    void warningProgramMissing()
    {
        writeIni({m_a}); // the default names a Windows path: nothing starts, nothing breaks
        startWatchdog();
        QCOMPARE(send({"command", "32797"}), 0);
        QVERIFY(m_w->action(WardexWindow::ID_STARTMONITOR)->isChecked());
    }

    void unknownCommandChangesNothing()
    {
        writeIni({m_a});
        startWatchdog();
        QTRY_VERIFY_WITH_TIMEOUT(allWatched({m_a}), 5000);
        // OnCommand returns false for an unknown id. Through the socket, the same id and an
        // unknown copy-data value still get 0 and change nothing.
        QVERIFY(!m_w->OnCommand(4242));
        QCOMPARE(send({"command", "4242"}), 0);
        QCOMPARE(send({"copydata", "0x99"}), 0);
        QCOMPARE(m_w->engine().GetCount(), 1);
        // Show and hide of the debug window return true even with ShowDebugWindow 0, and the main
        // window stays hidden.
        for (int id : {WardexWindow::ID_SHOWDEBUG, WardexWindow::ID_HIDEDEBUG})
            QVERIFY(m_w->OnCommand(id));
        QVERIFY(!m_w->isVisible());
    }

    void badRequests_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("unknown word") << QByteArray("HELLO 1\n");
        QTest::newRow("command without id") << QByteArray("COMMAND\n");
        // 70000 lies outside the range the server accepts for an id.
        QTest::newRow("id out of range") << QByteArray("COMMAND 70000\n");
        QTest::newRow("id not a number") << QByteArray("COMMAND 32775x\n");
        QTest::newRow("copy-data not a number") << QByteArray("COPYDATA x\n");
        QTest::newRow("negative copy-data") << QByteArray("COPYDATA -1\n");
        QTest::newRow("empty line") << QByteArray("\n");
    }
    void badRequests()
    {
        QFETCH(QByteArray, line);
        writeIni({m_a});
        startWatchdog();
        QTRY_VERIFY_WITH_TIMEOUT(allWatched({m_a}), 5000);
        const QString reply = sendRaw(line);
        // Every malformed line gets one reply starting with "ERR ", and monitoring goes on.
        QVERIFY2(reply.startsWith("ERR "), qPrintable(reply));
        QCOMPARE(m_w->engine().GetCount(), 1);
        QVERIFY(m_w->action(WardexWindow::ID_STARTMONITOR)->isChecked());
        // The connection stays usable for a good request after a bad one.
        const QStringList both = sendRaw("HELLO\nCOMMAND 32775\n", 2).split('\n');
        QCOMPARE(both.size(), 2);
        QVERIFY(both[0].startsWith("ERR "));
        QCOMPARE(both[1], QStringLiteral("0"));
        QCOMPARE(m_w->engine().GetCount(), 0);
    }

    void overLongLineIsDropped()
    {
        writeIni({m_a});
        startWatchdog();
        QTRY_VERIFY_WITH_TIMEOUT(allWatched({m_a}), 5000);
        // Blanks and then a command: only the line end ends the long line,
        // so its tail never runs.
        const QByteArray line = QByteArray(1500, ' ') + "COMMAND 32775\nCOMMAND 32787\n";
        const QStringList replies = sendRaw(line, 2).split('\n');
        QCOMPARE(replies, (QStringList{"ERR request line too long", "0"}));
        QCOMPARE(m_w->engine().GetCount(), 1);
        QVERIFY(m_w->action(WardexWindow::ID_STARTMONITOR)->isChecked());
    }

    void requestThenHalfClose_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("with its line end") << QByteArray("COMMAND 32775\n");
        QTest::newRow("without a line end") << QByteArray("COMMAND 32775");
    }
    void requestThenHalfClose()
    {
        QFETCH(QByteArray, request);
        writeIni({m_a});
        startWatchdog();
        QTRY_VERIFY_WITH_TIMEOUT(allWatched({m_a}), 5000);
        QLocalSocket s;
        s.connectToServer(socket());
        QVERIFY(s.waitForConnected(5000));
        // Raw send and shutdown with SHUT_WR write the request unbuffered and then close the write
        // side. The server must still run it, even without a line end, and answer "0\n".
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
        QCOMPARE(::send(int(s.socketDescriptor()), request.constData(), size_t(request.size()), MSG_NOSIGNAL),
                 ssize_t(request.size()));
        QCOMPARE(::shutdown(int(s.socketDescriptor()), SHUT_WR), 0);
        QByteArray reply;
        QTRY_VERIFY_WITH_TIMEOUT((reply += s.readAll()).contains('\n'), 5000);
        QCOMPARE(reply, QByteArray("0\n"));
        QCOMPARE(m_w->engine().GetCount(), 0);
    }

    void idleAndSurplusConnectionsAreClosed()
    {
        writeIni({m_a});
        startWatchdog();
        // Idle connections are dropped after 150 ms, so the test ends quickly.
        m_server->setIdleTimeout(milliseconds(150));
        std::vector<std::unique_ptr<QLocalSocket>> idle;
        for (int i = 0; i < CommandServer::kMaxConnections + 10; ++i) {
            idle.push_back(std::make_unique<QLocalSocket>());
            idle.back()->connectToServer(socket());
            QVERIFY(idle.back()->waitForConnected(5000));
        }
        // Never more than the cap at once; the rest are told and closed.
        QTRY_VERIFY(m_server->connectionCount() == CommandServer::kMaxConnections);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->connectionCount() == 0, 5000);
        for (auto& s : idle)
            QTRY_COMPARE(s->state(), QLocalSocket::UnconnectedState);
        QCOMPARE(send({"command", "32787"}), 0); // still listening
    }

    void senderRefusesBadArguments()
    {
        writeIni({m_a});
        startWatchdog();
        QString err;
        // A non-numeric id and a copy-data without a value both end the sender with code 1. The
        // usage text goes to stderr, and the watchdog is left untouched.
        QCOMPARE(send({"command", "stop"}, &err), 1);
        QVERIFY(err.contains("usage"));
        QCOMPARE(send({"copydata"}), 1);
        QCOMPARE(m_w->engine().GetCount(), 1);
    }

    void peerAllowed_data()
    {
        QTest::addColumn<uint>("peer");
        QTest::addColumn<uint>("self");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("same user") << 1000u << 1000u << true;
        QTest::newRow("other user") << 1001u << 1000u << false;
        QTest::newRow("root") << 0u << 1000u << true;
        // Per the rows, a peer is allowed when it has the same uid or is uid 0. uid 65534 is
        // refused even by root.
        QTest::newRow("nobody to root") << 65534u << 0u << false;
    }
    void peerAllowed()
    {
        QFETCH(uint, peer);
        QFETCH(uint, self);
        QFETCH(bool, allowed);
        QCOMPARE(WardexChannel::peerAllowed(uid_t(peer), uid_t(self)), allowed);
    }
};

// QTEST_MAIN, because WardexWindow is a widget and needs a GUI application object.
QTEST_MAIN(tst_WardexWindow)
#include "tst_WardexWindow.moc"
