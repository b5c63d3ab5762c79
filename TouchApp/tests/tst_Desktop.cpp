/*
 * Drives the desktop frmBackGround from start to finish on a demo database. It covers password and
 * card logins, the keyboard-wedge reader, the idle time-out and its picture slideshow, returns
 * deferred while a message box is up, the exit menu and its rights, the power command, and the
 * background picture setting. Answers for modal dialogs are queued in ModalAnswerer by form name
 * before the action that opens them, and each answer runs while its dialog is up. Time moves only
 * through FixedClock and TouchTimer::advance. init resets the globals, while program ends and
 * power commands are captured in m_ended and in a log that a shell script writes.
 */
#include "AppPath.h"
#include "cCardReader.h"
#include "CHookManager.h"
#include "CMdiBackground.h"
#include "Clock.h"
#include "DemoDb.h"
#include "frmAlert.h"
#include "frmBackGround.h"
#include "frmLogin.h"
#include "frmMsgForm.h"
#include "ModalAnswerer.h"
#include "modControls.h"
#include "modMain.h"
#include "modManagement.h"
#include "modPublic.h"
#include "PtyPair.h"
#include "TestDb.h"
#include "TouchTest.h"
#include "TouchTimer.h"

#include "CBusiness.h"
#include "CUserRights.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSerialPort>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The desktop on the demo restaurant: 1001/1111 manager (card 9000001,
// every right), 2001/2222 waiter (card 9000002), 3001/3333 cashier (card
// 9000003, none of the exit rights), 4001/4444 stopped (card 9000004).
class tst_Desktop : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // One demo database per engine, opened the first time it is used and kept for all later tests.
    // Any changes a test makes therefore have to be undone by that test.
    QMap<QString, QSqlDatabase> m_dbs;
    // Installed as the current clock in initTestCase, so time-out checks see only the time the
    // tests add.
    FixedClock m_clock;
    // Texts of alerts answered through expectAlert, in the order they appeared.
    QStringList m_alerts;
    // Exit codes passed to EndProgramHook, which records them instead of ending the process.
    QList<int> m_ended;

    // Points gConnection at the engine's database and rebuilds gBusiness and gUserRights on it,
    // deleting the previous objects.
    void useEngine(const QString& engine)
    {
        if (!m_dbs.contains(engine)) m_dbs[engine] = DemoDb::open(engine, "desktop");
        gConnection = m_dbs[engine];
        delete gBusiness;
        gBusiness = new CBusiness;
        QVERIFY(gBusiness->Init(gConnection));
        delete gUserRights;
        gUserRights = new CUserRights;
        QVERIFY(gUserRights->Init(gConnection));
    }
    // The desktop as Main makes it, shown and active.
    std::unique_ptr<frmBackGround> desktop()
    {
        auto d = std::make_unique<frmBackGround>();
        // With delete-on-close turned off, the unique_ptr stays the only owner, and closing the
        // desktop cannot free it under the test.
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        d->ShowMe();
        // QVERIFY returns without a value on failure, so it cannot sit directly in a function that
        // returns the desktop; the lambda gives it a void function to return from.
        [&] { QVERIFY(QTest::qWaitForWindowActive(d.get())); }();
        return d;
    }
    void expectAlert()
    {
        // Queues an answer for the next frmAlert that records its text in m_alerts.
        ModalAnswerer::enqueue(ModalAnswerer::noteText(&m_alerts), "frmAlert");
    }
    static void fillLogin(QWidget* dlg, const QString& code, const QString& password)
    {
        auto* login = static_cast<frmLogin*>(dlg);
        // Field 0 takes the user code and field 1 the password.
        login->txtInput[0]->setText(code);
        login->txtInput[1]->setText(password);
    }
    static QString info(QWidget* dlg) { return dlg->findChild<QLabel*>("lblInfo")->text(); }
    // QImage::save fails if the Flash folder does not exist yet, so callers create it first.
    void writePicture(const QString& name, const char* format)
    {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::green);
        QVERIFY(img.save(m_dir.filePath("Flash/" + name), format));
    }

private Q_SLOTS:
    void initTestCase()
    {
        TouchTest::Start(m_dir.path());
        Clock::setCurrent(&m_clock);
        // Ending the program only records the exit code, so exit choices can be checked without
        // stopping the test run.
        EndProgramHook() = [this](int code) { m_ended << code; };
        // The power command becomes a shell script that appends its first argument to power.log
        // beside it. The exit tests read that log to see which command ran.
        qputenv("QOV_POWER_COMMAND", QByteArray("/bin/sh ") + m_dir.filePath("power.sh").toUtf8());
        QFile script(m_dir.filePath("power.sh"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("echo \"$1\" >> \"$(dirname \"$0\")/power.log\"\n");
    }
    void cleanupTestCase()
    {
        Clock::setCurrent(nullptr);
        delete gBusiness;
        gBusiness = nullptr;
        delete gUserRights;
        gUserRights = nullptr;
        gConnection = QSqlDatabase();
    }
    void init()
    {
        m_alerts.clear();
        m_ended.clear();
        // A failed login must leave the user as "prev", which the rows check against. gTimesUp 0
        // keeps the idle time-out off unless a test sets it.
        gUserID = "prev";
        gUserName = "上一位";
        gTimesUp = 0;
        // Each test starts without a power log, an INI file or a Flash folder, and on sqlite.
        QFile::remove(m_dir.filePath("power.log"));
        QFile::remove(m_dir.filePath("MAIN.INI"));
        QDir(m_dir.filePath("Flash")).removeRecursively();
        useEngine("sqlite");
    }
    void cleanup()
    {
        TouchTest::NoAnswerLeft();
    }

    // A touch on the desktop, then code and password.
    void loginByPassword_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("withoutRight7");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        // Every row is repeated for each engine, with the engine name prefixed to the row name.
        for (const QString& e : TestDb::engines()) {
            const QByteArray p = e.toLatin1() + ": ";
            QTest::newRow(p + "manager") << e << "1001" << "1111" << false << "1001"
                                         << "";
            // The README's default account, as it writes it.
            QTest::newRow(p + "default account") << e << "admin"
                                                 << "6385" << false << "admin"
                                                 << "";
            QTest::newRow(p + "spaces around are dropped") << e << " 2001 " << "2222 " << false << "2001"
                                                           << "";
            QTest::newRow(p + "wrong password") << e << "1001" << "2222" << false << "prev"
                                                << "登录密码不正确，请重新输入！";
            QTest::newRow(p + "no such user") << e << "9999" << "1" << false << "prev"
                                              << "用户账号不存在！";
            QTest::newRow(p + "stopped") << e << "4001" << "4444" << false << "prev"
                                         << "用户账号已经停止使用，请与您的系统管理员联系！";
            QTest::newRow(p + "no right 7") << e << "2001" << "2222" << true << "prev"
                                            << "不允许登录系统：您的权限不足！";
        }
    }
    void loginByPassword()
    {
        QFETCH(QString, engine);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(bool, withoutRight7);
        QFETCH(QString, user);
        QFETCH(QString, message);
        useEngine(engine);
        QSqlQuery q(gConnection);
        // Right 7 is removed only for this row and put back at the end, because the database is
        // kept for later rows.
        if (withoutRight7) {
            q.prepare("DELETE FROM sys_UserRight WHERE UserID = ? AND RightNo = ?");
            q.addBindValue(code.trimmed());
            q.addBindValue(7);
            QVERIFY(q.exec());
        }
        // The business object is given the same previous user, so a failed login can be seen to
        // leave both unchanged.
        gBusiness->setUserID("prev");
        auto d = desktop();
        QString shown;
        bool stayedOpen = false;
        ModalAnswerer::enqueue(
            [&](QWidget* dlg) {
                fillLogin(dlg, code, password);
                dlg->findChild<QPushButton*>("cmdOK")->click();
                // If the dialog is still visible after OK, the login failed. Its message is read
                // from lblInfo and Cancel closes it so the modal call returns.
                stayedOpen = dlg->isVisible();
                shown = info(dlg);
                if (stayedOpen) dlg->findChild<QPushButton*>("cmdCancel")->click();
            },
            "frmLogin");
        // Pressing on the desktop opens the login dialog, and the queued answer runs inside that
        // call.
        QTest::mouseClick(d.get(), Qt::LeftButton, {}, QPoint(500, 400));
        QCOMPARE(gUserID, user);
        QCOMPARE(gBusiness->UserID(), user);
        // The dialog stays open exactly in the rows that expect a message.
        QCOMPARE(stayedOpen, !message.isEmpty());
        if (!message.isEmpty()) {
            QCOMPARE(shown, message);
            QCOMPARE(gUserName, QString("上一位"));
        }
        if (withoutRight7) {
            q.prepare("INSERT INTO sys_UserRight (UserID, RightNo) VALUES (?, ?)");
            q.addBindValue(code.trimmed());
            q.addBindValue(7);
            QVERIFY(q.exec());
        }
    }

    // Cards swiped at the desktop log in at once, without a password.
    void cardOnSerialReader_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        // A card frame is the card digits between two control bytes.
        QTest::newRow("manager's card") << QByteArray("\x02" "9000001\x03") << "1001" << "";
        QTest::newRow("stopped user's card") << QByteArray("\x02" "9000004\x03") << "prev"
                                             << "不允许登录系统：用户账号已经停止使用！";
        QTest::newRow("unknown card") << QByteArray("\x02" "1234567\x03") << "prev"
                                      << "不允许登录系统：用户账号不存在！";
        // A user code is no card.
        QTest::newRow("user code as card") << QByteArray("\x02" "1001\x03") << "prev"
                                           << "不允许登录系统：用户账号不存在！";
    }
    void cardOnSerialReader()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, user);
        QFETCH(QString, message);
        PtyPair pty;
        QVERIFY2(pty.isReady(), qPrintable(pty.error()));
        QFile ini(m_dir.filePath("MAIN.INI"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The INI maps reader port 2 to one end of the pseudo-terminal pair. It is written before
        // the desktop is created, because the reader is set up then; the check right after
        // desktop() relies on this.
        ini.write(QString("[IDCard]\nCommPort=2\n[Ports]\nCOM2=%1\n").arg(pty.a()).toUtf8());
        ini.close();
        auto d = desktop();
        QVERIFY2(gCardReader && gCardReader->isPortOpen(), gCardReader ? qPrintable(gCardReader->lastError()) : "");
        // The alert answer must be queued before the frame is written, because the alert opens as
        // soon as the frame is read.
        if (!message.isEmpty()) expectAlert();
        QSerialPort peer;
        peer.setPortName(pty.b());
        QVERIFY(peer.open(QIODevice::ReadWrite));
        peer.write(frame);
        QVERIFY(peer.waitForBytesWritten(2000));
        // The QTRY forms let the event loop run until the serial data has been read and handled.
        if (message.isEmpty())
            QTRY_COMPARE(gUserID, user);
        else
            QTRY_COMPARE(m_alerts, QStringList{message});
        // For failing cards this confirms the user is still "prev" after the alert.
        QCOMPARE(gUserID, user);
    }

    // A keyboard-wedge reader types ";", the digits and "?", then Enter.
    void cardOnKeyboardWedge()
    {
        auto d = desktop();
        QTest::keyClick(d.get(), Qt::Key_Semicolon);
        QTest::keyClicks(d.get(), "9000003");
        QTest::keyClick(d.get(), Qt::Key_Question, Qt::ShiftModifier);
        // The ";" and "?" are stripped; only the digits are kept as the read card.
        QCOMPARE(d->msReaded(), QString("9000003"));
        QTest::keyClick(d.get(), Qt::Key_Return);
        // Enter after a read card logs in that card's user, here the cashier, without a password.
        QCOMPARE(gUserID, QString("3001"));
        QCOMPARE(gUserName, QString("张收银"));

        // Enter without a card opens the login dialog.
        ModalAnswerer::enqueue(ModalAnswerer::click("cmdCancel"), "frmLogin");
        QTest::keyClick(d.get(), Qt::Key_Return);
        QCOMPARE(ModalAnswerer::answered(), QStringList{"frmLogin"});
    }

    // The idle time-out closes an open dialog and starts the screensaver;
    // the .swf file and the note are never shown.
    void idleTimeOutFromOpenDialog()
    {
        QVERIFY(QDir().mkpath(m_dir.filePath("Flash")));
        writePicture("a.png", "PNG");
        {
            // Qt writes no GIF: a one-pixel one by hand.
            QFile gif(m_dir.filePath("Flash/b.gif"));
            QVERIFY(gif.open(QIODevice::WriteOnly));
            // A ready-made image file written as raw bytes.
            gif.write(QByteArray::fromHex("4749463839610100010080000000ffffff00000021f90401000000002c000000000100"
                                          "01000002024401003b"));
        }
        {
            QFile swf(m_dir.filePath("Flash/c.swf"));
            QVERIFY(swf.open(QIODevice::WriteOnly));
            // A .swf file and a text note sit beside the pictures. The slideshow below must skip
            // both.
            swf.write(QByteArray("FWS\x09") + QByteArray(60, '\0'));
            QFile note(m_dir.filePath("Flash/readme.txt"));
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write("pictures for the screensaver\n");
        }
        gTimesUp = 5; // becomes 10
        auto d = desktop();
        RegisterForm(d.get());
        // The later steps depend on a 10-second time-out: 9 s plus typing restarts the count, 10 s
        // is not yet past it, and 11 s is.
        QCOMPARE(gTimesUp, 10.0);
        // A time-out is set, so the desktop is hooked for activity. noTimeOutWithoutSetting checks
        // the opposite.
        QVERIFY(gHookManager && gHookManager->IsHooked(d.get()));

        bool closedByTimeOut = false;
        ModalAnswerer::enqueue(
            [&](QWidget* dlg) {
                RegisterForm(dlg);
                // Typing is activity: the time-out waits.
                m_clock.advanceMs(9000);
                QTest::keyClick(static_cast<frmLogin*>(dlg)->txtInput[0], Qt::Key_1);
                QCOMPARE(d->LastActivity(), m_clock.now());
                // The key press set LastActivity to now, so after exactly 10000 ms more the next
                // tick must not fire yet.
                m_clock.advanceMs(10000); // exactly 10 s: not yet
                TouchTimer::advance(1000);
                QVERIFY(dlg->isVisible());
                m_clock.advanceMs(1000);
                // One more second makes 11 s without activity, and this tick closes the login
                // dialog.
                TouchTimer::advance(1000);
                closedByTimeOut = !dlg->isVisible();
            },
            "frmLogin");
        // DesktopPress opens the login dialog modally; the answer above runs inside this call.
        d->DesktopPress(Qt::LeftButton);
        QVERIFY(closedByTimeOut);
        // A dialog closed by time-out is no login, so the previous user stays.
        QCOMPARE(gUserID, QString("prev"));
        QVERIFY(d->FlashShowing());
        QCOMPARE(QFileInfo(d->CurrentFlash()).fileName(), QString("a.png"));

        // One picture after another, round and round.
        QStringList shown{"a.png"};
        for (int i = 0; i < 2; ++i) {
            // Each step of kFlashSeconds shows the next picture. After b.gif it wraps to a.png,
            // proving the .swf and .txt files were skipped.
            TouchTimer::advance(1000 * frmBackGround::kFlashSeconds);
            shown << QFileInfo(d->CurrentFlash()).fileName();
        }
        QCOMPARE(shown, QStringList({"a.png", "b.gif", "a.png"}));

        // A touch stops it; the clock runs again.
        QTest::mousePress(d->lblFlash, Qt::LeftButton);
        QVERIFY(!d->FlashShowing());
        // IsClose returns to the desktop without waiting for the time-out.
        d->IsClose = true;
        TouchTimer::advance(1000);
        QVERIFY(d->FlashShowing());
        QCOMPARE(QFileInfo(d->CurrentFlash()).fileName(), QString("b.gif"));
        QVERIFY(!d->IsClose);
    }

    void noTimeOutWithoutSetting()
    {
        gTimesUp = 0;
        auto d = desktop();
        QVERIFY(!gHookManager || !gHookManager->IsHooked(d.get()));
        // An hour passes with a tick, yet nothing starts, because gTimesUp is 0.
        m_clock.advanceMs(3600 * 1000);
        TouchTimer::advance(1000);
        QVERIFY(!d->FlashShowing()); // and no Flash folder: nothing to show anyway
    }

    // A return asked for while a message box is up (a failed ticket's alert
    // after a send) waits for the box: the tick under the box keeps it, the
    // first tick after the answer does it, and no later tick does it again.
    void returnWaitsForTheBox_data()
    {
        QTest::addColumn<bool>("timeOut");
        QTest::addColumn<QString>("box");
        for (const char* box : {"frmAlert", "frmMsgForm"}) {
            QTest::addRow("a screen asks, %s up", box) << false << QString(box);
            QTest::addRow("time-out, %s up", box) << true << QString(box);
        }
    }
    void returnWaitsForTheBox()
    {
        QFETCH(bool, timeOut);
        QFETCH(QString, box);
        // A 60-second time-out in the time-out rows. In the other rows no time-out is set and the
        // return is asked for by setting IsClose.
        gTimesUp = timeOut ? 60 : 0;
        auto d = desktop();
        RegisterForm(d.get());
        // A dialog under the box: the return unloads it.
        QDialog under;
        // A registered dialog that stands for a screen left open under the box; a completed return
        // hides it.
        under.setObjectName("frmCancelMenu");
        RegisterForm(&under);
        under.show();
        bool heldUnderBox = false;
        ModalAnswerer::enqueue(
            [&](QWidget* dlg) {
                RegisterForm(dlg);
                // 61 s is past the 60-second time-out, so this tick would return if no box were
                // up.
                if (timeOut)
                    m_clock.advanceMs(61000);
                else
                    d->IsClose = true;
                TouchTimer::advance(1000);
                // The tick under the box must keep both windows and leave the return pending in
                // IsClose.
                heldUnderBox = dlg->isVisible() && under.isVisible() && d->IsClose;
                dlg->findChild<QPushButton*>("cmdOK")->click();
            },
            box);
        // Both calls are modal and return only after the queued answer clicks OK.
        if (box == "frmAlert")
            frmAlert::ShowMe(QStringLiteral("送单以及分单打印失败!"), 0);
        else
            frmMsgForm::ShowMe(QStringLiteral("?"), 0);
        QVERIFY(heldUnderBox);
        QVERIFY(under.isVisible());
        // The first tick after the box is gone carries out the return: the dialog under it closes
        // and IsClose is cleared.
        TouchTimer::advance(1000);
        QVERIFY(!under.isVisible());
        QVERIFY(!d->IsClose);
        // Done once: a dialog opened afterwards stays.
        RegisterForm(&under);
        under.show();
        TouchTimer::advance(1000);
        QVERIFY(under.isVisible());
    }

    // The exit menu: each choice under a supervisor with or without its right.
    void exitMenu_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("supervisor");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        // Supervisor "" cancels the check dialog, and "-" queues no check dialog at all, since
        // Close only shuts the menu. ends expects exit code 0, and command is the line expected in
        // power.log.
        QTest::newRow("leave, manager") << "cmdExit" << "1001" << "1111" << true << "" << "";
        QTest::newRow("shut down, manager") << "cmdShutDown" << "1001" << "1111" << true << "poweroff" << "";
        QTest::newRow("restart, manager") << "cmdReset" << "1001" << "1111" << true << "reboot" << "";
        QTest::newRow("leave, cashier") << "cmdExit" << "3001" << "3333" << false << ""
                                        << "不允许退出本系统：您的权限不足！";
        QTest::newRow("shut down, cashier") << "cmdShutDown" << "3001" << "3333" << false << ""
                                            << "不允许关闭计算机：您的权限不足！";
        QTest::newRow("restart, cashier") << "cmdReset" << "3001" << "3333" << false << ""
                                          << "不允许重启计算机：您的权限不足！";
        QTest::newRow("leave, cancelled") << "cmdExit" << "" << "" << false << "" << "";
        QTest::newRow("close the menu") << "cmdClose" << "-" << "" << false << "" << "";
    }
    void exitMenu()
    {
        QFETCH(QString, button);
        QFETCH(QString, supervisor);
        QFETCH(QString, password);
        QFETCH(bool, ends);
        QFETCH(QString, command);
        QFETCH(QString, message);
        auto d = desktop();
        // Answers are queued in the order the dialogs open: the menu, then the supervisor check,
        // then an alert when a message is expected.
        ModalAnswerer::enqueue(ModalAnswerer::click(button), "frmManagement");
        if (supervisor.isEmpty()) {
            ModalAnswerer::enqueue(ModalAnswerer::click("cmdCancel"), "frmCheckUser");
        } else if (supervisor != "-") {
            ModalAnswerer::enqueue(
                [=](QWidget* dlg) {
                    fillLogin(dlg, supervisor, password);
                    dlg->findChild<QPushButton*>("cmdOK")->click();
                },
                "frmCheckUser");
        }
        if (!message.isEmpty()) expectAlert();
        // A click on lblExit opens the management menu, and the whole chain runs inside this call.
        QTest::mouseClick(d->lblExit, Qt::LeftButton);
        QCOMPARE(m_alerts, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(m_ended, ends ? QList<int>{0} : QList<int>());
        QFile log(m_dir.filePath("power.log"));
        // A missing log reads as an empty string, which matches rows that expect no power command.
        QCOMPARE(log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).trimmed() : QString(), command);
    }

    // Without a database there is no rights store: the confirmation is all.
    void exitWithoutDatabase_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<QString>("command");
        QTest::newRow("restart confirmed") << 3 << "cmdOK" << true << "reboot";
        QTest::newRow("restart refused") << 3 << "cmdCancel" << false << "";
        QTest::newRow("leave confirmed") << 1 << "cmdOK" << true << "";
    }
    void exitWithoutDatabase()
    {
        QFETCH(int, choice);
        QFETCH(QString, answer);
        QFETCH(bool, ends);
        QFETCH(QString, command);
        // With no connection there is no rights store, so only the frmMsgForm confirmation stands
        // between the choice and its effect. Choice 3 leads to a reboot, and choice 1 ends the
        // program with no command.
        gConnection = QSqlDatabase();
        ModalAnswerer::enqueue(ModalAnswerer::click(answer), "frmMsgForm");
        RunSessionChoice(choice);
        QCOMPARE(m_ended, ends ? QList<int>{0} : QList<int>());
        QFile log(m_dir.filePath("power.log"));
        QCOMPARE(log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).trimmed() : QString(), command);
    }

    // Esc is no way around the exit right.
    void escAsksTheExitRight()
    {
        auto d = desktop();
        ModalAnswerer::enqueue(
            [=](QWidget* dlg) {
                fillLogin(dlg, "3001", "3333");
                dlg->findChild<QPushButton*>("cmdOK")->click();
            },
            "frmCheckUser");
        expectAlert();
        // Esc goes through the same supervisor check as the exit button. The cashier lacks the
        // right, so the alert appears and nothing ends.
        QTest::keyClick(d.get(), Qt::Key_Escape);
        QCOMPARE(m_alerts, QStringList{"不允许退出本系统：您的权限不足！"});
        QVERIFY(m_ended.isEmpty());
    }

    void powerCommandDefault()
    {
        // The variable set in initTestCase is saved and restored around the check, so later tests
        // keep the logging script.
        const QByteArray saved = qgetenv("QOV_POWER_COMMAND");
        qunsetenv("QOV_POWER_COMMAND");
        QCOMPARE(ShutDownCommand(ewxPowerOff), QStringList({"systemctl", "poweroff"}));
        QCOMPARE(ShutDownCommand(ewxReboot), QStringList({"systemctl", "reboot"}));
        // Log off has no power command, so the list is empty.
        QCOMPARE(ShutDownCommand(ewxLogOff), QStringList());
        qputenv("QOV_POWER_COMMAND", saved);
    }

    // Setting 912/913: the site's picture painted over the desktop.
    void backgroundSetting_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<bool>("painter");
        QTest::addColumn<int>("expected");
        // Setting 913 must equal the exact word "mdiTiled" to give position 2; the capitals row
        // shows that any other spelling gives 0.
        QTest::newRow("tiled") << "mdiTiled" << true << 2;
        QTest::newRow("capitals are not the word") << "MDITILED" << true << 0;
        // Setting 912 names a file that does not exist, so the desktop has no background painter
        // at all.
        QTest::newRow("missing file") << "-" << false << 0;
    }
    void backgroundSetting()
    {
        QFETCH(QString, position);
        QFETCH(bool, painter);
        QFETCH(int, expected);
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(m_dir.filePath("site.png")));
        QVERIFY(gBusiness->Setting().SetSetting(912, position == "-" ? m_dir.filePath("gone.png")
                                                                     : m_dir.filePath("site.png")));
        QVERIFY(gBusiness->Setting().SetSetting(913, position));
        auto d = desktop();
        QCOMPARE(d->Background() != nullptr, painter);
        if (painter) QCOMPARE(d->Background()->GraphicPosition(), expected);
        // Setting 912 is cleared afterwards because the database is kept, and later desktops would
        // otherwise paint the picture.
        QVERIFY(gBusiness->Setting().SetSetting(912, QString()));
    }
};

QTEST_MAIN(tst_Desktop)
#include "tst_Desktop.moc"
