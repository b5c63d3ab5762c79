#include "frmMain.h"
#include "HttpStub.h"
#include "IniFile.h"
#include "ModalAnswerer.h"
#include "modInternet.h"
#include "modMessage.h"
#include "modOEM.h"
#include "modPublic.h"
#include "modSetting.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The updater against a local stand-in of the web service: look-ups,
// registrations, bad and slow answers, what goes over the wire, the window's
// flows and the stored settings.
class tst_DDNSUpdater : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config; // per-user store and autostart folder
    // This folder is recreated before each test, so every test starts with its own MAIN.INI.
    std::unique_ptr<QTemporaryDir> m_prog;
    // A fresh stub for each test starts with no recorded targets and no canned replies; unknown
    // paths get a 404.
    std::unique_ptr<HttpStub> m_http;

    QString ini() const { return QDir(m_prog->path()).filePath(QStringLiteral("MAIN.INI")); }
    // The file name follows the executable's base name set in init.
    QString autostartFile() const { return m_config.filePath(QStringLiteral("autostart/qovDDNS.desktop")); }
    void writeIni(const QByteArray& content)
    {
        QFile f(ini());
        // QVERIFY fails the test but returns only from this helper.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    void serve(const QByteArray& ipBody, const QByteArray& setBody = "[return]true[/return]")
    {
        // Both service paths answer 200; registration is accepted unless setBody says otherwise.
        m_http->reply("/DDNS/getIP.asp", {200, ipBody, false});
        m_http->reply("/DDNS/setIP.asp", {200, setBody, false});
    }
    int setRequests() const
    {
        int n = 0;
        for (const QByteArray& t : m_http->targets)
            n += t.startsWith("/DDNS/setIP.asp");
        return n;
    }
    template <typename T> static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QLatin1String(name));
        // A missing control aborts the whole run, since every later check would be meaningless.
        if (!c) qFatal("no control %s", name);
        return c;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // From here on, both the settings store and the autostart entry are written under the
        // temporary folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }
    void init()
    {
        m_prog = std::make_unique<QTemporaryDir>();
        // The program folder and executable must be set before LoadSettings, which reads MAIN.INI
        // from that folder and derives the autostart entry from the executable.
        SetServiceProgramDir(m_prog->path());
        SetProgramExecutable(m_prog->path() + QStringLiteral("/qovDDNS"));
        QFile::remove(autostartFile());
        m_http = std::make_unique<HttpStub>();
        InitLanguage(ProgramName());
        ApplyEdition(DDNSEdition());
        // TimeOut=5 gives gTimeOutMs of 5000; some tests lower it afterwards.
        writeIni("[DDNS]\nServer=" + m_http->address().toLatin1() + "\nTimeOut=5\n");
        LoadSettings();
        ModalAnswerer::clear();
    }
    // Every modal answer a test queued must have been used by a dialog.
    void cleanup() { QCOMPARE(ModalAnswerer::pending(), 0); }

    void tagValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("between tags") << "x[IP]1.2.3.4[/IP]y"
                                      << "1.2.3.4";
        QTest::newRow("blanks inside kept") << "[IP] 1.2.3.4 [/IP]"
                                            << " 1.2.3.4 ";
        QTest::newRow("tags are case-sensitive") << "[ip]1.2.3.4[/ip]"
                                                 << "";
        QTest::newRow("no end tag: to the end") << "[IP]1.2.3.4 tail"
                                                << "1.2.3.4 tail";
        QTest::newRow("first of two blocks") << "[IP]a[/IP][IP]b[/IP]"
                                             << "a";
        QTest::newRow("second start before end") << "[IP]a[IP]b[/IP]"
                                                 << "a";
        QTest::newRow("no start tag") << "1.2.3.4[/IP]"
                                      << "";
        QTest::newRow("empty between") << "[IP][/IP]"
                                       << "";
    }
    void tagValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Each row runs with the tags "[IP]" and "[/IP]".
        QCOMPARE(GetTagValue(text, QStringLiteral("[IP]"), QStringLiteral("[/IP]")), expected);
    }

    void clientIP_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("address found") << 200 << QByteArray("<p>[IP]203.0.113.7[/IP]</p>") << "203.0.113.7";
        QTest::newRow("double-byte text decoded")
            << 200 << QByteArray("[IP]\xC4\xE3\xBA\xC3 1.2.3.4[/IP]") << QString::fromUtf8("你好 1.2.3.4");
        // The tags are complete, but the trailing lead byte makes the decode fail, so the whole
        // answer is lost.
        QTest::newRow("lone lead byte at the end") << 200 << QByteArray("[IP]1.2.3.4[/IP]\xB0") << "";
        QTest::newRow("error page without tags")
            << 200 << QByteArray("<html>Service Unavailable</html>") << "";
        QTest::newRow("http error status") << 500 << QByteArray("[IP]1.2.3.4[/IP]") << "";
        QTest::newRow("empty body") << 200 << QByteArray() << "";
    }
    void clientIP()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        m_http->reply("/DDNS/getIP.asp", {status, body, false});
        QCOMPARE(GetClientIP(), expected);
        // Exactly one request is made and it has no query, whatever the status.
        QCOMPARE(m_http->targets, QList<QByteArray>{"/DDNS/getIP.asp"});
    }

    void noService()
    {
        // Without a server no URL is built, so the stub sees nothing.
        gServer.clear(); // not configured: nothing is sent anywhere
        QCOMPARE(GetClientIP(), QString());
        QVERIFY(!SetServerIP(QStringLiteral("a"), QStringLiteral("b")));
        QVERIFY(m_http->targets.isEmpty());
        // On this port the connection is refused, which GetClientIP must also report as an empty
        // address.
        gServer = QStringLiteral("127.0.0.1:1"); // nobody listens there
        QCOMPARE(GetClientIP(), QString());
    }

    void slowAnswerTimesOut()
    {
        gTimeOutMs = 200;
        // The silent reply accepts the request and never answers, so only the 200 ms limit ends
        // it.
        m_http->reply("/DDNS/getIP.asp", {200, {}, true});
        QElapsedTimer t;
        t.start();
        QCOMPARE(GetClientIP(), QString());
        // The bound is loose, so a slow machine does not fail the test; it only shows that the
        // wait did not go on indefinitely.
        QVERIFY2(t.elapsed() < 5000, "the request must give up after its time-out");
        m_http->reply("/DDNS/setIP.asp", {200, {}, true});
        QVERIFY(!SetServerIP(QStringLiteral("shop"), QStringLiteral("pw")));
    }

    void registration_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("true") << QByteArray("[return]true[/return]") << true;
        QTest::newRow("any letter case") << QByteArray("<b>[return]TRUE[/return]</b>") << true;
        QTest::newRow("leading blank") << QByteArray("[return] true[/return]") << false;
        QTest::newRow("refused") << QByteArray("[return]false[/return]") << false;
        QTest::newRow("no tags") << QByteArray("true") << false;
        // The trailing lead byte spoils the decode even though a complete "true" comes before it.
        QTest::newRow("cut-off reply") << QByteArray("[return]true[/return]\xC4") << false;
    }
    void registration()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        m_http->reply("/DDNS/setIP.asp", {200, body, false});
        QCOMPARE(SetServerIP(QStringLiteral("shop1"), QStringLiteral("pw")), accepted);
        // Plain values go over the wire unescaped.
        QCOMPARE(m_http->targets, QList<QByteArray>{"/DDNS/setIP.asp?ID=shop1&PSW=pw"});
    }

    void encodedOnTheWire_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("plain") << "shop1"
                               << "secret" << QByteArray("/DDNS/setIP.asp?ID=shop1&PSW=secret");
        QTest::newRow("query delimiters")
            << "a&b=c"
            << "p&w=x" << QByteArray("/DDNS/setIP.asp?ID=a%26b%3Dc&PSW=p%26w%3Dx");
        QTest::newRow("plus, hash, blank, percent")
            << "x y"
            << "+#% ~" << QByteArray("/DDNS/setIP.asp?ID=x%20y&PSW=%2B%23%25%20~");
        // Chinese text is sent in the service's code page, not as UTF-8.
        QTest::newRow("chinese in the service's code page")
            << QString::fromUtf8("总店") << QString::fromUtf8("密")
            << QByteArray("/DDNS/setIP.asp?ID=%D7%DC%B5%EA&PSW=%C3%DC");
    }
    void encodedOnTheWire()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QByteArray, target);
        serve("[IP]1.2.3.4[/IP]");
        QVERIFY(SetServerIP(account, password));
        QCOMPARE(m_http->targets, QList<QByteArray>{target});
    }

    void updateCycle_data()
    {
        QTest::addColumn<QByteArray>("ipBody");
        QTest::addColumn<QByteArray>("setBody");
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("registrations");
        QTest::newRow("registered") << QByteArray("[IP]198.51.100.9[/IP]")
                                    << QByteArray("[return]true[/return]") << "shop1" << true
                                    << "198.51.100.9"
                                    << "已经成功更新IP地址" << 1;
        QTest::newRow("refused") << QByteArray("[IP]198.51.100.9[/IP]")
                                 << QByteArray("[return]false[/return]") << "shop1" << false << "198.51.100.9"
                                 << "用户尚未注册\n或者密码错误" << 1;
        QTest::newRow("blank account")
            << QByteArray("[IP]198.51.100.9[/IP]") << QByteArray("[return]true[/return]") << "   " << false
            << "198.51.100.9"
            << "用户名不能为空" << 0;
        QTest::newRow("no address") << QByteArray("<html/>") << QByteArray("[return]true[/return]") << "shop1"
                                    << false << "服务器连接失败"
                                    << "IP地址未更新" << 0;
    }
    void updateCycle()
    {
        QFETCH(QByteArray, ipBody);
        QFETCH(QByteArray, setBody);
        QFETCH(QString, account);
        QFETCH(bool, result);
        QFETCH(QString, client);
        QFETCH(QString, server);
        QFETCH(int, registrations);
        serve(ipBody, setBody);
        gID = account;
        gPSW = QStringLiteral("pw");
        gIP = QStringLiteral("10.0.0.1");
        frmMain form;
        // The label still shows the constructor's text, because the refresh timer has not fired
        // yet.
        QCOMPARE(child<QLabel>(&form, "lblClientIP")->text(), QStringLiteral("正在连接服务器"));
        QCOMPARE(form.UpdateIP(), result);
        QCOMPARE(child<QLabel>(&form, "lblClientIP")->text(), client);
        QCOMPARE(child<QLabel>(&form, "lblServerID")->text(), server);
        QCOMPARE(setRequests(), registrations);
        // gIP changes whenever an address was found, even for a blank account; with no address it
        // keeps its earlier value 10.0.0.1.
        QCOMPARE(gIP, registrations || account.trimmed().isEmpty() ? QStringLiteral("198.51.100.9")
                                                                   : QStringLiteral("10.0.0.1"));
        // The password is never shown.
        QCOMPARE(child<QLineEdit>(&form, "txtPSW")->echoMode(), QLineEdit::Password);
    }

    void sameAddressRegisteredAgain()
    {
        serve("[IP]198.51.100.9[/IP]");
        gID = QStringLiteral("shop1");
        gIP = QStringLiteral("198.51.100.9");
        frmMain form;
        QVERIFY(form.UpdateIP());
        QVERIFY(form.UpdateIP());
        // The same address is registered again, with no skipping when the address is unchanged.
        QCOMPARE(setRequests(), 2);
    }

    void noSecondCycleWhileWaiting()
    {
        gTimeOutMs = 300;
        m_http->reply("/DDNS/getIP.asp", {200, {}, true});
        gID = QStringLiteral("shop1");
        frmMain form;
        // A tick and a menu click arrive while the look-up waits for the service.
        QTimer::singleShot(20, &form, &frmMain::Timer1_Timer);
        QTimer::singleShot(40, &form, &frmMain::mniUpdateIP_Click);
        QVERIFY(!form.UpdateIP());
        // Only the one look-up request was made.
        QCOMPARE(m_http->targets.size(), 1);
    }

    void applyAndOk()
    {
        serve("[IP]198.51.100.9[/IP]", "[return]false[/return]");
        frmMain form;
        form.ShowMe();
        auto* apply = child<QPushButton>(&form, "cmdApply");
        QVERIFY(!apply->isEnabled());
        // Setting text from code fires textChanged, so Apply becomes enabled.
        child<QLineEdit>(&form, "txtID")->setText(QStringLiteral("  shop1 "));
        child<QLineEdit>(&form, "txtPSW")->setText(QStringLiteral("a&b "));
        QVERIFY(apply->isEnabled());
        // Edits not yet stored are never sent by the timer.
        form.Timer1_Timer();
        QVERIFY(m_http->targets.isEmpty());

        // A refused registration: stored all the same, the mark stays.
        apply->click();
        QVERIFY(apply->isEnabled());
        IniFile f(ini());
        QCOMPARE(f.read("DDNS", "ID"), QStringLiteral("shop1"));
        QCOMPARE(f.read("DDNS", "PSW"), QStringLiteral("a&b"));
        // Apply saves before it looks up, and the ini began with no IP key.
        QCOMPARE(f.read("DDNS", "IP"), QString()); // the address looked up after this save waits for the next
        // The test expects the stored settings, which include the password, to be unreadable for
        // group and others.
        QCOMPARE(QFile(ini()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        QCOMPARE(setRequests(), 1);
        // The stored account keeps being registered by the timer.
        form.Timer1_Timer();
        QCOMPARE(setRequests(), 2);

        // OK whose registration fails leaves the window open.
        child<QPushButton>(&form, "cmdOK")->click();
        QVERIFY(form.isVisible());
        QCOMPARE(f.read("DDNS", "IP"), QStringLiteral("198.51.100.9"));
        // Accepted: OK stores, registers and hides.
        serve("[IP]198.51.100.9[/IP]", "[return]true[/return]");
        // The fourth registration is accepted, so the window hides and Apply is disabled.
        child<QPushButton>(&form, "cmdOK")->click();
        QVERIFY(!form.isVisible());
        QVERIFY(!apply->isEnabled());
        QCOMPARE(setRequests(), 4);
    }

    void cancelStoresNothing()
    {
        gID = QStringLiteral("stored");
        // The account is stored with autostart off before the window exists.
        SaveSettings();
        frmMain form;
        form.ShowMe();
        child<QLineEdit>(&form, "txtID")->setText(QStringLiteral("typed"));
        // Clicking the box marks the window as edited; Cancel must still store nothing and create
        // no autostart entry.
        child<QCheckBox>(&form, "chkAutoRun")->click();
        child<QPushButton>(&form, "cmdCancel")->click();
        QVERIFY(!form.isVisible());
        QCOMPARE(IniFile(ini()).read("DDNS", "ID"), QStringLiteral("stored"));
        QVERIFY(!QFile::exists(autostartFile()));
        form.ShowMe();
        // ShowMe refills the fields from the globals, not from what was typed.
        QCOMPARE(child<QLineEdit>(&form, "txtID")->text(), QStringLiteral("stored"));
        QVERIFY(!child<QCheckBox>(&form, "chkAutoRun")->isChecked());
        QVERIFY(!child<QPushButton>(&form, "cmdApply")->isEnabled());
        QVERIFY(m_http->targets.isEmpty());
    }

    void trayMenuAndMinimise()
    {
        frmMain form;
        form.setHasTray(true);
        QAction* show = form.findChild<QAction*>(QStringLiteral("mniShowForm"));
        QVERIFY(show);
        // The action's text is chosen as the menu is about to show, from whether the window is
        // visible.
        Q_EMIT form.trayMenu()->aboutToShow();
        QCOMPARE(show->text(), QStringLiteral("显示主窗口(&S)"));
        show->trigger();
        QVERIFY(form.isVisible());
        Q_EMIT form.trayMenu()->aboutToShow();
        QCOMPARE(show->text(), QStringLiteral("隐藏主窗口(&H)"));
        form.setWindowState(Qt::WindowMinimized);
        // Minimising hides the window, which can happen later, so the check is retried.
        QTRY_VERIFY(!form.isVisible());
    }

    void exitQuestion()
    {
        frmMain form;
        QSignalSpy ended(&form, &frmMain::programEnded);
        form.ShowMe();
        // The ini written by init has no Time key, so the default 60 s gives 60000 ms.
        QCOMPARE(form.refreshTimer()->interval(), 60000);
        // Closing the window asks; No keeps everything as it was.
        ModalAnswerer::enqueue(ModalAnswerer::click(QStringLiteral("cmdNo")),
                               QStringLiteral("frmExitQuestion"));
        form.close();
        QTRY_COMPARE(ModalAnswerer::pending(), 0);
        QVERIFY(form.isVisible());
        QVERIFY(form.refreshTimer()->isActive());
        QCOMPARE(ended.count(), 0);
        // Yes stores the settings and ends the program.
        QFile::remove(ini());
        gID = QStringLiteral("shop9");
        ModalAnswerer::enqueue(ModalAnswerer::click(QStringLiteral("cmdYes")),
                               QStringLiteral("frmExitQuestion"));
        // With Yes, shutDown stores the globals and programEnded is emitted once.
        form.UnloadMe();
        QCOMPARE(ended.count(), 1);
        QVERIFY(!form.isVisible());
        QCOMPARE(IniFile(ini()).read("DDNS", "ID"), QStringLiteral("shop9"));
    }

    void loadSettings_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("show");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("storedTime");
        QTest::addColumn<QString>("storedShow");
        QTest::newRow("below the least") << "30"
                                         << "1" << 60.0 << true << "60"
                                         << "1";
        QTest::newRow("above the most") << "4000"
                                        << "0" << 3600.0 << false << "3600"
                                        << "0";
        QTest::newRow("not a number") << "abc"
                                      << "yes" << 60.0 << false << "60"
                                      << "0";
        QTest::newRow("empty") << ""
                               << "2" << 60.0 << true << "60"
                               << "1";
        QTest::newRow("ninety") << "90"
                                << "1" << 90.0 << true << "90"
                                << "1";
        QTest::newRow("fraction") << "90.5"
                                  << "1" << 90.5 << true << "90.5"
                                  << "1";
        // "-" means that the key is left out of the file.
        QTest::newRow("missing keys") << "-"
                                      << "-" << 60.0 << true << "60"
                                      << "1";
    }
    void loadSettings()
    {
        QFETCH(QString, time);
        QFETCH(QString, show);
        QFETCH(double, seconds);
        QFETCH(bool, shown);
        QFETCH(QString, storedTime);
        QFETCH(QString, storedShow);
        QByteArray content = "[DDNS]\n";
        if (time != "-") content += "Time=" + time.toUtf8() + "\n";
        if (show != "-") content += "ShowForm=" + show.toUtf8() + "\n";
        writeIni(content);
        // The clamped values are saved back, so the file holds the bounded numbers.
        LoadSettings();
        SaveSettings();
        QCOMPARE(gTime, seconds);
        QCOMPARE(gShowForm, shown);
        IniFile f(ini());
        QCOMPARE(f.read("DDNS", "Time"), storedTime);
        QCOMPARE(f.read("DDNS", "ShowForm"), storedShow);
        // After a load and a save, all five other keys exist, even when the file lacked them.
        for (const char* key : {"ID", "PSW", "IP", "Server", "TimeOut"})
            QVERIFY2(f.contains("DDNS", key), key);
        frmMain form;
        // The timer uses the loaded period, e.g. 90.5 s gives 90500 ms.
        QCOMPARE(form.refreshTimer()->interval(), int(seconds * 1000));
    }

    void shippedTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("apply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("msgTitle");
        QTest::newRow("simplified") << "1"
                                    << "应用(&A)"
                                    << "动态域名更新"
                                    << "提示";
        QTest::newRow("traditional") << "2"
                                     << "套用(&A)"
                                     << "動態域名更新"
                                     << "提示";
        QTest::newRow("english") << "3"
                                 << "&Apply"
                                 << "Dynamic Address Updater"
                                 << "Notice";
    }
    void shippedTexts()
    {
        QFETCH(QString, language);
        QFETCH(QString, apply);
        QFETCH(QString, title);
        QFETCH(QString, msgTitle);
        const QString bin = qEnvironmentVariable("QOV_PROGRAM_DIR");
        // QOV_PROGRAM_DIR must name the build folder that holds the language files.
        QVERIFY2(QFile::exists(bin + QStringLiteral("/Languages/qovDDNS.eng")), "language files not built");
        // The language is chosen per user: by these rows 1 is simplified, 2 traditional and 3
        // English.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tavrine", "Tavrine")
            .setValue("Language/Language", language);
        SetServiceProgramDir(bin);
        InitLanguage(ProgramName());
        ApplyEdition(DDNSEdition());
        // The texts are read from the build folder, then the program folder is switched back so
        // that settings stay in the temporary folder.
        SetServiceProgramDir(m_prog->path());
        frmMain form;
        QCOMPARE(child<QPushButton>(&form, "cmdApply")->text(), apply);
        QCOMPARE(form.windowTitle(), title);
        QCOMPARE(gMsgTitle, msgTitle);
        // The choice is removed so that later tests get the built-in texts.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tavrine", "Tavrine").remove("Language");
    }

    void autostart()
    {
        // Turned on: the entry names this executable and reads back as on.
        gAutoRun = true;
        SaveSettings();
        QVERIFY(QFile::exists(autostartFile()));
        QFile f(autostartFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray desktop = f.readAll();
        // The entry runs this executable as a desktop application, and reloading reads it back as
        // on.
        QVERIFY(desktop.contains("Exec=" + ProgramExecutable().toUtf8() + "\n"));
        QVERIFY(desktop.contains("Type=Application\n"));
        gAutoRun = false;
        LoadSettings();
        QVERIFY(gAutoRun);
        // Turned off: the entry goes; removing a missing one is no error.
        gAutoRun = false;
        SaveSettings();
        QVERIFY(!QFile::exists(autostartFile()));
        // Saving again with autostart off, when no entry exists, must not fail.
        SaveSettings();
        LoadSettings();
        QVERIFY(!gAutoRun);
    }

    void foreignAutostartEntries_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<bool>("registered");
        QTest::newRow("quoted with arguments") << "\"@\" --tray" << true;
        QTest::newRow("bare path") << "@" << true;
        // The path is compared with letter case, so an upper-cased copy is not recognised.
        QTest::newRow("other letter case") << "@UPPER" << false;
    }
    void foreignAutostartEntries()
    {
        QFETCH(QString, exec);
        QFETCH(bool, registered);
        QString path = ProgramExecutable();
        if (exec == QLatin1String("@UPPER")) exec = path.toUpper();
        // The marker "@" is replaced by the executable's path, e.g. "\"@\" --tray" gives the path
        // in quotes with an argument.
        exec.replace('@', path);
        QDir().mkpath(QFileInfo(autostartFile()).absolutePath());
        QFile f(autostartFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\nName=x\nExec=" + exec.toUtf8() + "\n");
        f.close();
        LoadSettings();
        QCOMPARE(gAutoRun, registered);
        SaveSettings(); // rewritten as the bare path, or removed
        // A recognised entry is written again, while an unrecognised one is removed because
        // autostart reads as off.
        QCOMPARE(QFile::exists(autostartFile()), registered);
        if (registered) {
            LoadSettings();
            QVERIFY(gAutoRun);
        }
    }
};

// QTEST_MAIN supplies main and an application object, which the windows and the shared network
// manager need.
QTEST_MAIN(tst_DDNSUpdater)
#include "tst_DDNSUpdater.moc"
