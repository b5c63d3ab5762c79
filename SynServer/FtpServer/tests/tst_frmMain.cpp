// The FTP server program's window: settings load and checks, the three server
// states, the lists, the login rules as the window feeds them, and the exit
// question. Clients are real ones over loopback.
#include "AutostartEntry.h"
#include "cLanguage.h"
#include "frmMain.h"
#include "FtpPassword.h"
#include "FtpServer.h"
#include "FtpTestClient.h"
#include "IniFile.h"
#include "ModalAnswerer.h"
#include "modMessage.h"
#include "modOEM.h"
#include "modPublic.h"
#include "modSetting.h"
#include "PerUserStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {
// Builds an answer for ModalAnswerer::enqueue. The returned lambda expects the widget it is given
// to be a QMessageBox and clicks the chosen standard button on it; if the widget is not a message
// box, QVERIFY records a failure and returns from the lambda without clicking.
ModalAnswerer::Action press(QMessageBox::StandardButton which)
{
    return [which](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        box->button(which)->click();
    };
}

} // namespace

// Test object for the main window. m_home lives for the whole run and holds the per-user
// configuration, while m_dir and m_form are built anew before each test function or data row and
// dropped after it.
class tst_frmMain : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Per-test program folder; init points the service program directory and the executable path
    // into it, so every test starts with its own ini file.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Recreated in init after the settings are loaded and saved, so each window reads a full,
    // fresh set of settings.
    std::unique_ptr<frmMain> m_form;

    // Looks a widget up by its object name; findChild gives null when no child has that name and
    // type.
    template <typename T> T* child(const char* name) { return m_form->findChild<T*>(QLatin1String(name)); }
    QLineEdit* edit(const char* name) { return child<QLineEdit>(name); }
    // Reads the FtpServer section from the main ini file on disk at each call, so a comparison
    // checks what was actually written rather than the globals.
    QString ini(const QString& key) { return IniFile(MainIniPath()).read(QStringLiteral("FtpServer"), key); }
    // init creates this folder with ForUpload and ForDownload inside it, and uploads in
    // statesAndLists go to ForUpload.
    QString site() const { return m_dir->filePath(QStringLiteral("site")); }

    // Sets the window's fields for a start on a free loopback port.
    void fillForStart(const QString& user = QStringLiteral("branch"),
                      const QString& password = QStringLiteral("新密码1"))
    {
        // Set before SetState so the address box can select loopback; unknownSavedAddressFallsBack
        // shows that SetState replaces an address it cannot find with the all-addresses entry.
        gLocalAddr = QStringLiteral("127.0.0.1");
        m_form->SetState(frmMain::Stopped);
        m_form->ShowMe();
        // "0" is accepted as any free port (see portCheck), so a start never collides with a port
        // already in use; the bound port is then read from server()->LocalPort().
        edit("txtPort")->setText(QStringLiteral("0"));
        edit("txtRootDir")->setText(site());
        // An empty log folder passes the checks (see folderChecks), so a start writes no log
        // files.
        edit("txtLogDir")->setText(QString());
        edit("txtUserName")->setText(user);
        edit("txtPassword")->setText(password);
    }

    QStringList ftplib(const QString& user, const QString& password, const QStringList& extra = {})
    {
        QJsonArray ops{QJsonArray{"login", user, password}};
        for (const QString& e : extra)
            ops.append(QJsonArray::fromStringList(e.split('|')));
        // Only meaningful while the server is listening, because it connects to the port the
        // server actually bound.
        return FtpTestClient::run(m_form->server()->LocalPort(), ops);
    }

private Q_SLOTS:
    // Runs once before every test, so the environment variable and the hash strength hold for the
    // whole run.
    void initTestCase()
    {
        // Per-user store and autostart entries go to a private folder.
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
        // The production cost of a hash would only slow the tests down.
        FtpPassword::setProgramStrength(FtpPassword::Strength::Minimal);
    }

    // Runs before each test function and each data row. The program folder and site folders come
    // first, because LoadSettings and SaveSettings write defaults that derive from the program
    // folder (firstStartWritesSettings checks them), and the window is built last so it shows
    // those values.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(site() + "/ForUpload");
        QDir().mkpath(site() + "/ForDownload");
        SetServiceProgramDir(m_dir->path());
        SetProgramExecutable(m_dir->filePath(QStringLiteral("qovFtpServer")));
        InitLanguage(ProgramName()); // no language file: the built-in texts
        ApplyEdition(FtpEdition());
        LoadSettings();
        SaveSettings();
        m_form = std::make_unique<frmMain>();
        // Drops any answers left queued, so each test starts with an empty queue.
        ModalAnswerer::clear();
    }

    // Runs after each test even when it failed.
    void cleanup()
    {
        // Every queued answer must have been used: a test that expected a message box which never
        // appeared fails here.
        QCOMPARE(ModalAnswerer::pending(), 0);
        m_form.reset();
        AutostartEntry(ProgramName()).remove();
        // Sets the language choice back to "0" after the languages rows, which save 1 to 3, so
        // later tests build their windows without that choice.
        PerUserStore::SaveSetting("Tavrine", "Language", "Language", "0");
    }

    // A first start writes every setting; the built-in password is kept
    // only as its hash and anonymous access is off.
    void firstStartWritesSettings()
    {
        // Defaults as written by init: port 21, the site folder is the program folder and the log
        // folder is its Log subfolder.
        QCOMPARE(ini("Port"), QStringLiteral("21"));
        QCOMPARE(ini("RootDir"), m_dir->path());
        QCOMPARE(ini("LogDir"), m_dir->path() + "/Log");
        QCOMPARE(ini("UserName"), QStringLiteral("branch"));
        QCOMPARE(ini("AllowAnonymous"), QStringLiteral("0"));
        QCOMPARE(ini("AllowRestart"), QStringLiteral("1"));
        QCOMPARE(ini("ShowForm"), QStringLiteral("1"));
        QCOMPARE(ini("PasvPortFrom"), QStringLiteral("0"));
        const QString stored = ini("Password");
        QVERIFY2(FtpPassword::isHash(stored), qPrintable(stored));
        QVERIFY(FtpPassword::verify(stored, QStringLiteral("pelor")));
        // The raw stored value must not hold the built-in password in plain text.
        QVERIFY(!IniFile(MainIniPath()).read("FtpServer", "Password").contains("pelor"));
        // Neither group nor others may read the ini file; the masked permissions must come out
        // empty.
        QCOMPARE(QFile(MainIniPath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        // A password written by hand into the file is hashed at the next start.
        IniFile(MainIniPath()).write("FtpServer", "Password", "Hand-Written");
        // Reading the settings again is what replaces the plain text with its hash, which ini()
        // then returns.
        LoadSettings();
        QVERIFY(FtpPassword::verify(ini("Password"), QStringLiteral("Hand-Written")));
    }

    // Columns: the typed text, whether ApplySettings accepts it, and the port expected afterwards.
    // Refused rows expect 21, the value init stored. Only the bare "0" means any free port; "00"
    // and " 0" are refused, and "1.6" is taken as 2 while "0.5" is refused.
    void portCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("port");
        QTest::newRow("0 means any free port") << "0" << true << 0;
        QTest::newRow("00") << "00" << false << 21;
        QTest::newRow("blank then 0") << " 0" << false << 21;
        QTest::newRow("0.5") << "0.5" << false << 21;
        QTest::newRow("empty") << "" << false << 21;
        QTest::newRow("letters") << "ftp" << false << 21;
        QTest::newRow("65535") << "65535" << true << 65535;
        QTest::newRow("65536") << "65536" << false << 21;
        QTest::newRow("1.6 rounds to 2") << "1.6" << true << 2;
        QTest::newRow("2121") << "2121" << true << 2121;
    }
    // A refused text must show the msgCheckPort box, which is answered with Ok; gPort and the file
    // then keep 21 and the field goes back to it.
    void portCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(int, port);
        m_form->ShowMe();
        edit("txtPort")->setText(text);
        // Queued only for refused texts; if the box then fails to appear, the unused answer makes
        // cleanup fail.
        if (!accepted) ModalAnswerer::enqueue(press(QMessageBox::Ok), QStringLiteral("msgCheckPort"));
        QCOMPARE(m_form->ApplySettings(), accepted);
        QCOMPARE(gPort, accepted ? port : 21);
        QCOMPARE(ini("Port"), QString::number(accepted ? port : 21));
        if (!accepted) QCOMPARE(edit("txtPort")->text(), QStringLiteral("21")); // reset for the next try
    }

    void folderChecks()
    {
        m_form->ShowMe();
        // An empty site folder is refused and nothing is stored.
        edit("txtRootDir")->setText(QString());
        // Queued before ApplySettings because the box is modal and appears inside that call.
        ModalAnswerer::enqueue(press(QMessageBox::Ok), QStringLiteral("msgCheckFolder"));
        QVERIFY(!m_form->ApplySettings());
        QCOMPARE(ini("RootDir"), m_dir->path());
        // A missing absolute path is created level by level; an empty log
        // folder is accepted.
        const QString deep = m_dir->filePath("ftp/in/site");
        edit("txtRootDir")->setText(deep);
        edit("txtLogDir")->setText(QString());
        QVERIFY(m_form->ApplySettings());
        QVERIFY(QFileInfo(deep).isDir());
        QCOMPARE(ini("RootDir"), deep);
        // An empty log folder is stored as an empty value.
        QCOMPARE(ini("LogDir"), QString());
        // A relative path cannot be created and is refused.
        edit("txtLogDir")->setText(QStringLiteral("relative-log-folder"));
        ModalAnswerer::enqueue(press(QMessageBox::Ok), QStringLiteral("msgCheckFolder"));
        QVERIFY(!m_form->ApplySettings());
    }

    // Runs one server through Stopped, Running, Paused, Running and Stopped, checking the widgets,
    // the transfer list and the sessions list at each step.
    void statesAndLists()
    {
        fillForStart();
        m_form->cmdStart_Click();
        QCOMPARE(m_form->state(), frmMain::Running);
        const QString port = QString::number(m_form->server()->LocalPort());
        // Port 0 asked for any free port, so the bound port shown must be a real, nonzero one.
        QVERIFY(port != "0");
        QCOMPARE(child<QLabel>("lblLocalPort")->text(), port);
        QCOMPARE(child<QLabel>("lblLocalAddr")->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(child<QLabel>("lblStatus")->text(), QStringLiteral("运行中..."));
        QVERIFY(child<QLabel>("lblStatus")->styleSheet().contains("background-color: rgb(0,128,0)"));
        // While running, the settings fields are locked, the port edit is hidden and the port
        // label shows the bound port instead.
        QVERIFY(!edit("txtRootDir")->isEnabled());
        QVERIFY(!child<QCheckBox>("chkAllowAnonymous")->isEnabled());
        QVERIFY(edit("txtPort")->isHidden());
        QVERIFY(!child<QPushButton>("cmdStart")->isEnabled());
        QVERIFY(child<QPushButton>("cmdPause")->isEnabled());

        // A real upload and download land in the transfer list.
        QFile up(m_dir->filePath("up.bin"));
        QVERIFY(up.open(QIODevice::WriteOnly));
        up.write(QByteArray(100000, 'x'));
        up.close();
        // Logs in as "Branch" against the configured "branch", so the user name must match
        // regardless of case; the transfer list records the name as typed.
        const QStringList out = ftplib("Branch", "新密码1",
                                       {"put|" + up.fileName() + "|ForUpload/分店.pkg",
                                        "get|ForUpload/分店.pkg|" + m_dir->filePath("down.bin")});
        QCOMPARE(out.value(2), QStringLiteral("ok 226 Transfer complete."));
        QCOMPARE(out.value(3), QStringLiteral("ok 226 Transfer complete."));
        auto* list = child<QTreeWidget>("lvwComplete");
        QCOMPARE(list->topLevelItemCount(), 2);
        // The first row is the upload, with its path given from the site root.
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("STORE"));
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("/ForUpload/分店.pkg"));
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("Branch"));
        QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("RETRIEVE"));
        // The newest row becomes the current item.
        QCOMPARE(list->currentItem(), list->topLevelItem(1));
        QCOMPARE(list->headerItem()->text(3), QStringLiteral("时间"));

        // Sessions list: one row per open session.
        QTcpSocket idle;
        idle.connectToHost(QHostAddress::LocalHost, m_form->server()->LocalPort());
        // QTRY because the server accepts the connection through the event loop.
        QTRY_COMPARE(m_form->server()->Sessions().size(), 1);
        // Called directly so the sessions list refreshes without waiting for the timer.
        m_form->Timer1_Timer();
        auto* sessions = child<QListWidget>("lbxSessions");
        QCOMPARE(sessions->count(), 1);
        QVERIFY2(sessions->item(0)->text().contains("    Idle time: "),
                 qPrintable(sessions->item(0)->text()));

        // Paused: anonymous and restart may change; ticking anonymous admits
        // the next login of an open session at once.
        m_form->cmdPause_Click();
        QCOMPARE(m_form->state(), frmMain::Paused);
        QCOMPARE(child<QLabel>("lblStatus")->text(), QStringLiteral("... 暂停 ..."));
        QVERIFY(child<QLabel>("lblStatus")->styleSheet().contains("background-color: rgb(255,255,0)"));
        QVERIFY(child<QCheckBox>("chkAllowAnonymous")->isEnabled());
        QVERIFY(!edit("txtUserName")->isEnabled());
        QVERIFY(!child<QPushButton>("cmdPause")->isEnabled());
        QCOMPARE(child<QLabel>("lblLocalPort")->text(), port);
        // Ticking the box while paused must reach the session opened before the pause, so its
        // anonymous login gets a 230 reply without a restart.
        child<QCheckBox>("chkAllowAnonymous")->setChecked(true);
        idle.write("USER anonymous\r\nPASS guest\r\n");
        QTRY_VERIFY(idle.bytesAvailable() && idle.peek(4096).contains("230 "));

        // Start from pause, then stop: the transfer list is emptied.
        m_form->cmdStart_Click();
        QCOMPARE(m_form->state(), frmMain::Running);
        QCOMPARE(m_form->server()->Sessions().size(), 1);
        // Stopping closes every session and clears the transfer list.
        m_form->cmdStop_Click();
        QCOMPARE(m_form->state(), frmMain::Stopped);
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(m_form->server()->Sessions().isEmpty());
        QVERIFY(!edit("txtPort")->isHidden());
        QVERIFY(!child<QPushButton>("cmdStop")->isEnabled());
        QCOMPARE(child<QLabel>("lblStatus")->text(), QStringLiteral("已经停止"));
        // A refresh after stopping leaves the sessions list empty.
        m_form->Timer1_Timer();
        QCOMPARE(sessions->count(), 0);
    }

    // Rows: the login sent by the client, the anonymous box setting, and the expected reply
    // prefix. The window always sets "branch" with the first password, so the old built-in
    // password must fail and anonymous works only with the box ticked, here also written with a
    // capital letter.
    void loginUsesTheWindowsAccount_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("anonymousBox");
        QTest::addColumn<QString>("reply");
        QTest::newRow("typed account") << "branch"
                                       << "新密码1" << false << "ok 230";
        QTest::newRow("password with a letter more") << "branch"
                                                     << "新密码1X" << false << "err 530";
        QTest::newRow("old default password") << "branch"
                                              << "pelor" << false << "err 530";
        QTest::newRow("anonymous, box cleared") << "anonymous"
                                                << "" << false << "err 530";
        QTest::newRow("anonymous, box ticked") << "Anonymous"
                                               << "" << true << "ok 230";
    }
    // Each row starts its own server with the window's fields, then logs in once.
    void loginUsesTheWindowsAccount()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, anonymousBox);
        QFETCH(QString, reply);
        fillForStart();
        child<QCheckBox>("chkAllowAnonymous")->setChecked(anonymousBox);
        m_form->cmdStart_Click();
        QCOMPARE(m_form->state(), frmMain::Running);
        // Starting stores the typed password as a hash of it.
        QVERIFY(FtpPassword::verify(ini("Password"), QStringLiteral("新密码1")));
        QCOMPARE(ini("AllowAnonymous"), anonymousBox ? QStringLiteral("1") : QStringLiteral("0"));
        const QStringList out = ftplib(user, password);
        QVERIFY2(out.value(0).startsWith("welcome 220 欢迎使用数据同步FTP服务器"), qPrintable(out.value(0)));
        // The reply line starts with "ok" or "err" and the FTP code.
        QVERIFY2(out.value(1).startsWith(reply), qPrintable(out.value(1)));
    }

    // Pressing Cancel discards the edits; an empty password box keeps the
    // stored password.
    void cancelDiscardsEdits()
    {
        // Hash kept by init, to compare after applying with an empty password box.
        const QString stored = ini("Password");
        m_form->ShowMe();
        edit("txtPort")->setText("2121");
        edit("txtUserName")->setText("other");
        // Cancel hides the window without applying the edited port and user name.
        m_form->cmdCancel_Click();
        QVERIFY(m_form->isHidden());
        m_form->ShowMe();
        // Showing the window again refills the fields from the stored settings.
        QCOMPARE(edit("txtPort")->text(), QStringLiteral("21"));
        QCOMPARE(edit("txtUserName")->text(), QStringLiteral("branch"));
        // The password box is empty after showing; the stored hash is never put into it.
        QVERIFY(edit("txtPassword")->text().isEmpty());
        QVERIFY(m_form->ApplySettings());
        QCOMPARE(ini("Password"), stored);
    }

    void startFailureShowsError()
    {
        // Holds a loopback port so that the server's listen on the same address and port fails.
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        fillForStart();
        edit("txtPort")->setText(QString::number(taken.serverPort()));
        ModalAnswerer::enqueue(press(QMessageBox::Ok), QStringLiteral("msgStartError"));
        m_form->cmdStart_Click();
        QCOMPARE(m_form->state(), frmMain::Stopped);
        // The error box must have been shown and answered under its name.
        QVERIFY(ModalAnswerer::answered().contains("msgStartError"));
    }

    void unknownSavedAddressFallsBack()
    {
        // An address the test expects no local interface to have, so the address box cannot select
        // it.
        gLocalAddr = QStringLiteral("10.254.254.253");
        m_form->SetState(frmMain::Stopped);
        QCOMPARE(child<QComboBox>("cboAddresses")->currentText(), QStringLiteral("(全部)"));
        QCOMPARE(gLocalAddr, QStringLiteral("(全部)"));
        m_form->ShowMe();
        QVERIFY(m_form->ApplySettings());
        // The all-addresses choice is stored as an empty LocalAddr.
        QCOMPARE(ini("LocalAddr"), QString());
    }

    void exitQuestion()
    {
        fillForStart();
        m_form->cmdStart_Click();
        // Created before closing so a programEnded signal from either close attempt is counted.
        QSignalSpy ended(m_form.get(), &frmMain::programEnded);
        // The close box asks; No keeps the program and the server.
        ModalAnswerer::enqueue(press(QMessageBox::No), QStringLiteral("msgExit"));
        // Closing through the close box asks msgExit first; No must keep the window, the server
        // and the program.
        m_form->close();
        // Waits until the queued No has been used, since the box may appear only once the event
        // loop runs.
        QTRY_COMPARE(ModalAnswerer::pending(), 0);
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->state(), frmMain::Running);
        QCOMPARE(ended.count(), 0);
        // Yes stops the server, saves and ends.
        ModalAnswerer::enqueue(press(QMessageBox::Yes), QStringLiteral("msgExit"));
        // With Yes, UnloadMe stops the server, emits programEnded once and leaves the state
        // Stopped.
        m_form->UnloadMe();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(m_form->state(), frmMain::Stopped);
        QVERIFY(!m_form->server()->isListening());
    }

    // The shipped language files reach the window; the tray menu entry
    // follows the window's visibility.
    void languages_data()
    {
        // Columns: the language number saved in the per-user store, and the texts the window
        // should then show for the status label, the port label and the first tray menu entry.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("portLabel");
        QTest::addColumn<QString>("hideEntry");
        QTest::newRow("simplified") << 1 << "已经停止"
                                    << "端口:"
                                    << "隐藏主窗口(&H)";
        QTest::newRow("traditional") << 2 << "已經停止"
                                     << "連接埠:"
                                     << "隱藏主視窗(&H)";
        QTest::newRow("english") << 3 << "Stopped"
                                 << "Port:"
                                 << "&Hide main window";
    }
    void languages()
    {
        QFETCH(int, language);
        QFETCH(QString, status);
        QFETCH(QString, portLabel);
        QFETCH(QString, hideEntry);
        // QOV_PROGRAM_DIR must point at a folder with the shipped language files; a missing file
        // fails here with its path.
        const QString shipped = qEnvironmentVariable("QOV_PROGRAM_DIR") + "/Languages/qovFtpServer" +
                                cLanguage::extensionFor(language);
        QVERIFY2(QFile::exists(shipped), qPrintable(shipped));
        // Copied into the per-test program folder, where the window is expected to find it.
        QDir().mkpath(m_dir->filePath("Languages"));
        QVERIFY(QFile::copy(shipped,
                            m_dir->filePath("Languages/qovFtpServer" + cLanguage::extensionFor(language))));
        // The language choice goes to the per-user store under XDG_CONFIG_HOME; cleanup sets it
        // back to "0".
        QVERIFY(PerUserStore::SaveSetting("Tavrine", "Language", "Language", QString::number(language)));
        InitLanguage(ProgramName());
        ApplyEdition(FtpEdition());
        // Rebuilt after the language is loaded, so the window takes its texts from it.
        m_form = std::make_unique<frmMain>();
        QCOMPARE(child<QLabel>("lblStatus")->text(), status);
        QCOMPARE(child<QLabel>("lblPort")->text(), portLabel);
        QCOMPARE(m_form->windowTitle(), gEditionTitle);
        m_form->ShowMe();
        // Emitted by hand so the menu updates its entries without being opened.
        Q_EMIT m_form->trayMenu()->aboutToShow();
        QCOMPARE(m_form->trayMenu()->actions().first()->text(), hideEntry);
        m_form->HideMe();
        Q_EMIT m_form->trayMenu()->aboutToShow();
        // With the window hidden, the first entry must show a different text.
        QVERIFY(m_form->trayMenu()->actions().first()->text() != hideEntry);
    }

    void autoRunEntry()
    {
        m_form->ShowMe();
        child<QCheckBox>("chkAutoRun")->setChecked(true);
        QVERIFY(m_form->ApplySettings());
        // The autostart entry's command must name the executable path set in init.
        QVERIFY(AutostartEntry(ProgramName()).command().contains(ProgramExecutable()));
        LoadSettings();
        // The ticked box is saved and reads back as true.
        QVERIFY(gAutoRun);
        m_form->ShowMe();
        child<QCheckBox>("chkAutoRun")->setChecked(false);
        QVERIFY(m_form->ApplySettings());
        // Clearing the box removes the entry.
        QVERIFY(!AutostartEntry(ProgramName()).exists());
    }

    // A stored port outside 0-65535 is kept as stored and refused at start
    // with the error box; it never becomes some free port.
    void storedPortOutOfRange_data()
    {
        // "99999999999" does not fit in an int and is expected to come out as the largest int.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("port");
        QTest::newRow("above the range") << "70000" << 70000;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("beyond 32 bits") << "99999999999" << std::numeric_limits<int>::max();
    }
    void storedPortOutOfRange()
    {
        QFETCH(QString, stored);
        QFETCH(int, port);
        // The site folder is valid, so the port is the only setting at fault.
        IniFile(MainIniPath()).write("FtpServer", "Port", stored);
        IniFile(MainIniPath()).write("FtpServer", "RootDir", site());
        LoadSettings();
        // LoadSettings keeps the out-of-range value in gPort and does not correct it.
        QCOMPARE(gPort, port);
        SaveSettings();
        QCOMPARE(ini("Port"), QString::number(port));
        QString text;
        // The lambda keeps the box text in text before clicking Ok, so the message can be checked
        // afterwards.
        ModalAnswerer::enqueue(
            [&text](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                QVERIFY(box);
                text = box->text();
                box->button(QMessageBox::Ok)->click();
            },
            QStringLiteral("msgStartError"));
        QVERIFY(!m_form->StartServer()); // as at log-on: no window checks
        // The message starts with "ERROR #22: " and names the refused port.
        QVERIFY2(text.startsWith("ERROR #22: ") && text.contains(QString::number(port)), qPrintable(text));
        QCOMPARE(m_form->state(), frmMain::Stopped);
        QVERIFY(!m_form->server()->isListening());
        // A failed start leaves the stored port unchanged.
        QCOMPARE(ini("Port"), QString::number(port));
    }

    // The engine's limits are settings with safe defaults; a value that is no
    // whole number from 0 up gives way to the default.
    void limitSettings_data()
    {
        // An empty stored value means the key is removed, so the row checks the built-in default.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("value");
        QTest::newRow("idle default") << "IdleTimeout" << "" << 300;
        QTest::newRow("login default") << "LoginTimeout" << "" << 60;
        QTest::newRow("connections default") << "MaxConnections" << "" << 100;
        QTest::newRow("per address default") << "MaxConnectionsPerAddress" << "" << 10;
        QTest::newRow("stall default") << "StallTimeout" << "" << 300;
        QTest::newRow("failures default") << "MaxLoginFailures" << "" << 10;
        QTest::newRow("lock default") << "LoginLockTime" << "" << 300;
        QTest::newRow("idle set") << "IdleTimeout" << "45" << 45;
        QTest::newRow("zero turns a limit off") << "MaxConnections" << "0" << 0;
        QTest::newRow("negative") << "MaxConnectionsPerAddress" << "-3" << 10;
        QTest::newRow("not a number") << "LoginTimeout" << "soon" << 60;
    }
    void limitSettings()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, value);
        IniFile file(MainIniPath());
        if (stored.isEmpty())
            file.removeKey("FtpServer", key);
        else
            file.write("FtpServer", key, stored);
        // Loading writes the value in effect back to the file, e.g. MaxConnectionsPerAddress "-3"
        // is stored as 10 and "0" stays 0.
        LoadSettings();
        QCOMPARE(ini(key), QString::number(value));
        fillForStart();
        m_form->cmdStart_Click();
        QCOMPARE(m_form->state(), frmMain::Running);
        const FtpServer* e = m_form->server();
        // Maps each key to the matching engine field, so one comparison covers every row.
        const QHash<QString, int> engine{{"IdleTimeout", e->IdleTimeoutSeconds},
                                         {"LoginTimeout", e->LoginTimeoutSeconds},
                                         {"MaxConnections", e->MaxConnections},
                                         {"MaxConnectionsPerAddress", e->MaxConnectionsPerAddress},
                                         {"StallTimeout", e->StallTimeoutSeconds},
                                         {"MaxLoginFailures", e->MaxLoginFailures},
                                         {"LoginLockTime", e->LoginLockSeconds}};
        QCOMPARE(engine.value(key), value);
    }
};

// Creates the application object and runs each slot of tst_frmMain.
QTEST_MAIN(tst_frmMain)
#include "tst_frmMain.moc"
