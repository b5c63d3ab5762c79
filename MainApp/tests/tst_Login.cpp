// The login dialog on the real rights object: right, wrong, stopped and
// unknown logins, the typed card text, the keys of the user box, the
// default-account notice, the clock and the language choice, and the
// re-login that cannot leave the previous user's session open.
#include "MainTestKit.h"

#include "CUserRights.h"
#include "ModalAnswerer.h"
#include "TestDb.h"
#include "frm_sm_Login.h"
#include "frmMain.h"
#include "modMain.h"
#include "modMsgBox.h"
#include "modPublic.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// Each test function builds its own MainTestKit, so settings, the demo database and the globals
// are set up anew for every row; rows whose data carries an "engine" column repeat once for each
// engine in TestDb::engines().
class tst_Login : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test function and empties the queue of modal answers, so an answer left
    // unused by a row whose box never appeared cannot be handed to a box in the next row.
    void cleanup() { ModalAnswerer::clear(); }
    void login_data();
    void login();
    void typedCardTextIsNoCredential();
    void userBoxKeys_data();
    void userBoxKeys();
    void defaultAccountNotice();
    void defaultAccountAsWritten_data();
    void defaultAccountAsWritten();
    void clockFromServer_data();
    void clockFromServer();
    void languageChoice();
    void reloginCancelEndsProgram_data();
    void reloginCancelEndsProgram();
    void reloginRebuildsForNewUser();

private:
    // Prepares the globals as start-up leaves them before the login.
    void prepare(MainTestKit& kit, const QString& engine = "sqlite");
};

// The order follows start-up. Connection settings are read before language and edition are
// applied. The connection must be open before the workstation is loaded and the rights are
// initialised.
void tst_Login::prepare(MainTestKit& kit, const QString& engine)
{
    kit.useDemoDatabase(engine, "login");
    kit.installModules();
    ReadConnection();
    InitLanguage();
    ApplyEdition();
    QVERIFY(OpenConnection());
    LoadWorkStation();
    // The previous rights object is deleted before a new one is made, so repeated prepare calls in
    // one process never leave a user's state behind; deleting a null pointer on the first run does
    // nothing.
    delete gUserRights;
    gUserRights = new CUserRights;
    // Init reads through the open global connection and the kit's folder; every login check below
    // depends on the users it loads.
    QVERIFY(gUserRights->Init(gConnection, kit.dir(), 0));
}

// Builds a modal answer that copies the message label's text into *text and then presses cmdOK.
// The string must outlive the box, which holds because every caller keeps it on its stack until
// the login attempt returns.
static ModalAnswerer::Action capture(QString* text)
{
    return [text](QWidget* w) {
        *text = w->findChild<QLabel*>("qt_msgbox_label")->text();
        ModalAnswerer::click("cmdOK")(w);
    };
}

// Each engine adds one group of six rows. The row name is prefixed with the engine, for example
// "sqlite: right", so names stay unique across engines as QtTest requires.
void tst_Login::login_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // empty: logged in
    QTest::addColumn<QString>("selected"); // the box left selected
    // The user code is trimmed, so " 2001 " logs in as 2001, but the password is compared as
    // typed, so "1111 " is refused. The message column only has to be a prefix of the box text,
    // which is why that row can give just the first phrase.
    for (const QString& e : TestDb::engines()) {
        // Creates the row with the engine already streamed in and returns a pointer to it, so each
        // row below only appends its four remaining columns.
        auto row = [&](const char* name) { return &(QTest::newRow(qPrintable(e + ": " + name)) << e); };
        *row("right") << "1001" << "1111" << "" << "";
        *row("blanks around the code") << " 2001 " << "2222" << "" << "";
        *row("wrong password") << "1001" << "1112"
                               << "密码不正确,请重新输入！\r注意: 密码是区分大小写的...\r请检查您的键盘的CASP键是否锁上了?"
                               << "txtPSW";
        *row("password is not trimmed") << "1001" << "1111 " << "密码不正确" << "txtPSW";
        *row("stopped") << "4001" << "4444" << "用户账号已经停止使用，请与您的系统管理员联系！" << "txtUID";
        *row("no such user") << "9999" << "9999" << "登录系统失败：用户编码不存在！" << "txtUID";
    }
}

void tst_Login::login()
{
    QFETCH(QString, engine);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, selected);
    MainTestKit kit;
    prepare(kit, engine);
    frm_sm_Login dialog;
    dialog.show();
    dialog.findChild<QLineEdit*>("txtUID")->setText(user);
    dialog.findChild<QLineEdit*>("txtPSW")->setText(password);
    QString shown;
    // Only refusals queue an answer; a queued answer on a successful row would stay pending and
    // fail the count check below.
    if (!message.isEmpty()) ModalAnswerer::enqueue(capture(&shown), "MsgBox");
    // TryLogin must return true exactly for rows with no expected message.
    QCOMPARE(dialog.TryLogin(), message.isEmpty());
    // Zero pending shows that the refusal box really appeared and was answered, not merely that
    // TryLogin returned false.
    QCOMPARE(ModalAnswerer::pending(), 0);
    if (message.isEmpty()) {
        // The stored id is the trimmed code, so " 2001 " is recorded as "2001".
        QCOMPARE(gUserID, user.trimmed());
        QVERIFY(frmMain::instance()->isVisible());
        QVERIFY(!dialog.isVisible());
        return;
    }
    QVERIFY2(shown.startsWith(message), qPrintable(shown));
    // A refusal must leave no user recorded and no main window created.
    QVERIFY(gUserID.isEmpty());
    QVERIFY(!frmMain::instance());
    // The field to blame keeps all of its text selected so the user can type over it: the password
    // box for a wrong password, and the user box for a stopped or unknown account.
    auto* box = dialog.findChild<QLineEdit*>(selected);
    QCOMPARE(box->selectedText(), box->text());
}

// Types card framing ";1001?" into the user box with an empty password. The framing is stripped,
// and Return then makes an ordinary login attempt, which the empty password fails.
void tst_Login::typedCardTextIsNoCredential()
{
    MainTestKit kit;
    prepare(kit);
    frm_sm_Login dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* uid = dialog.findChild<QLineEdit*>("txtUID");
    uid->setFocus();
    // ";" 1001 "?" Enter, the password box empty.
    QTest::keyClick(uid, Qt::Key_Semicolon);
    QTest::keyClicks(uid, "1001");
    QTest::keyClick(uid, Qt::Key_Question, Qt::ShiftModifier);
    // The semicolon empties the box and the shifted question mark adds nothing, so only the digits
    // are left.
    QCOMPARE(uid->text(), QStringLiteral("1001"));
    QString shown;
    ModalAnswerer::enqueue(capture(&shown), "MsgBox");
    // After card text, Return attempts the login instead of moving to the password box as it does
    // in userBoxKeys; the refusal box must appear and be answered.
    QTest::keyClick(uid, Qt::Key_Return);
    QCOMPARE(ModalAnswerer::pending(), 0);
    QVERIFY2(shown.startsWith("密码不正确"), qPrintable(shown));
    QVERIFY(gUserID.isEmpty());
    QVERIFY(!frmMain::instance());
}

// Key i is sent with modifier i, so both lists in a row must have the same length.
void tst_Login::userBoxKeys_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("modifiers");
    QTest::addColumn<QString>("text");
    using L = QList<int>;
    // Modifiers are stored as int so they fit QList<int>; the loop turns them back into
    // Qt::KeyboardModifiers.
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier;
    // A plain 'a' and a shifted 'b' both come out as capitals.
    QTest::newRow("letters become capitals") << L{Qt::Key_A, Qt::Key_B} << L{none, shift} << "AB";
    QTest::newRow("shifted digit is a digit") << L{Qt::Key_1} << L{shift} << "1";
    QTest::newRow("backspace") << L{Qt::Key_1, Qt::Key_2, Qt::Key_Backspace} << L{none, none, none} << "1";
    // A semicolon clears everything typed before it, so keys 1 ; 2 leave "2"; this is what strips
    // card framing in typedCardTextIsNoCredential.
    QTest::newRow("semicolon empties") << L{Qt::Key_1, Qt::Key_Semicolon, Qt::Key_2} << L{none, none, none} << "2";
    // Comma and space are swallowed rather than inserted.
    QTest::newRow("other keys do nothing") << L{Qt::Key_Comma, Qt::Key_Space, Qt::Key_3} << L{none, none, none} << "3";
}

void tst_Login::userBoxKeys()
{
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, modifiers);
    QFETCH(QString, text);
    MainTestKit kit;
    prepare(kit);
    frm_sm_Login dialog;
    dialog.show();
    auto* uid = dialog.findChild<QLineEdit*>("txtUID");
    for (int i = 0; i < keys.size(); ++i) QTest::keyClick(uid, Qt::Key(keys[i]), Qt::KeyboardModifiers(modifiers[i]));
    QCOMPARE(uid->text(), text);
    // Enter without a card moves to the password, its text selected.
    auto* psw = dialog.findChild<QLineEdit*>("txtPSW");
    // The password box is filled first so that a selection after Return can be seen; with an empty
    // box the selection would be empty whether or not it happened.
    psw->setText("xyz");
    QApplication::setActiveWindow(&dialog);
    uid->setFocus();
    QTest::keyClick(uid, Qt::Key_Return);
    QCOMPARE(psw->selectedText(), QStringLiteral("xyz"));
}

void tst_Login::defaultAccountNotice()
{
    MainTestKit kit;
    // The first dialog lives in an inner scope and is destroyed before the password changes, so
    // the second dialog is built after the change and reflects it.
    prepare(kit);
    {
        frm_sm_Login dialog;
        auto* notice = dialog.findChild<QGroupBox*>("fraNotice");
        // isVisibleTo checks visibility relative to the dialog, which works without showing the
        // dialog.
        QVERIFY(notice->isVisibleTo(&dialog));
        QCOMPARE(notice->title(), QStringLiteral(" 默认帐号与密码 "));
        QCOMPARE(dialog.findChild<QLabel*>("lblDefaultUID")->text(), QStringLiteral("用户帐号: admin"));
        QCOMPARE(dialog.findChild<QLabel*>("lblDefaultPSW")->text(), QStringLiteral("用户密码: 6385"));
    }
    // Once the default password is changed the notice goes.
    QVERIFY(gUserRights->SetPassword("admin", "n3w-Secret"));
    frm_sm_Login dialog;
    QVERIFY(!dialog.findChild<QGroupBox*>("fraNotice")->isVisibleTo(&dialog));
}

void tst_Login::defaultAccountAsWritten_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("loggedIn");
    for (const QString& e : TestDb::engines()) {
        QTest::newRow(qPrintable(e + ": right password")) << e << "6385" << true;
        QTest::newRow(qPrintable(e + ": wrong password")) << e << "6384" << false;
    }
}

// The default account typed as the README writes it: the user box turns
// admin into ADMIN, and the demo stores admin.
void tst_Login::defaultAccountAsWritten()
{
    QFETCH(QString, engine);
    QFETCH(QString, password);
    QFETCH(bool, loggedIn);
    MainTestKit kit;
    prepare(kit, engine);
    frm_sm_Login dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* uid = dialog.findChild<QLineEdit*>("txtUID");
    uid->setFocus();
    QTest::keyClicks(uid, "admin");
    QCOMPARE(uid->text(), QStringLiteral("ADMIN"));
    dialog.findChild<QLineEdit*>("txtPSW")->setText(password);
    // A refusal is told in a box.
    QString shown;
    // The answer is queued for both rows. On success it stays unused: shown is still empty, which
    // proves no box appeared, and cleanup discards the leftover answer.
    ModalAnswerer::enqueue(capture(&shown), "MsgBox");
    dialog.findChild<QPushButton*>("cmdLogin")->click();
    if (loggedIn) {
        QCOMPARE(shown, QString());
        // The box shows ADMIN, yet the recorded id must be the stored lowercase "admin", so the
        // login has to match the code regardless of case.
        QCOMPARE(gUserID, QStringLiteral("admin"));
        QCOMPARE(gUserName, QStringLiteral("系统管理员"));
        QVERIFY(frmMain::instance()->isVisible());
        QVERIFY(!dialog.isVisible());
        return;
    }
    QCOMPARE(ModalAnswerer::pending(), 0);
    QVERIFY2(shown.startsWith("密码不正确"), qPrintable(shown));
    QVERIFY(gUserID.isEmpty());
    QVERIFY(!frmMain::instance());
}

void tst_Login::clockFromServer_data()
{
    QTest::addColumn<bool>("permitted");
    QTest::newRow("permitted") << true;
    QTest::newRow("not permitted") << false;
}

void tst_Login::clockFromServer()
{
    QFETCH(bool, permitted);
    MainTestKit kit;
    prepare(kit);
    QList<QDateTime> set;
    // The hook stands in for setting the machine clock. It records every time it is given and
    // reports whether setting was allowed, so no run changes the real clock.
    frm_sm_Login::SetSystemClockHook() = [&](const QDateTime& t) {
        set << t;
        return permitted;
    };
    frm_sm_Login dialog;
    dialog.show();
    QString shown;
    // A message box is expected only when setting the clock is refused.
    if (!permitted) ModalAnswerer::enqueue(capture(&shown), "MsgBox");
    auto* sync = dialog.findChild<QCheckBox*>("chkSynDate");
    sync->click();
    QCOMPARE(ModalAnswerer::pending(), 0);
    // The server clock is read once and sets date and time together.
    QCOMPARE(set.size(), 1);
    // The time handed over must be within 60 seconds of the local clock, since the demo database
    // here is a local SQLite file.
    QVERIFY(qAbs(set.first().secsTo(QDateTime::currentDateTime())) < 60);
    // A refusal unticks the box again; a permitted setting leaves it ticked.
    QCOMPARE(sync->isChecked(), permitted);
    QCOMPARE(shown, permitted ? QString() : QStringLiteral("没有权限设置本地系统时间。"));
    // The hook captures set and permitted by reference, so it is cleared before those locals go
    // out of scope.
    frm_sm_Login::SetSystemClockHook() = nullptr;
}

void tst_Login::languageChoice()
{
    MainTestKit kit;
    prepare(kit);
    // The switch is read when the dialog is built, so it is set before the dialog is constructed.
    gShowLanguage = true;
    frm_sm_Login dialog;
    QVERIFY(dialog.findChild<QGroupBox*>("fraLanguage")->isVisibleTo(&dialog));
    // This height, taken with the language row present, is later compared with a dialog built
    // without the row.
    const int withRow = dialog.height();
    // Choosing option 3 takes effect at once: the global id, the setting stored under
    // Tavrine/Language, the product title and the dialog's own captions all change before any
    // login happens.
    dialog.findChild<QRadioButton*>("optLanguage_3")->click();
    QCOMPARE(gLanguageID, 3);
    QCOMPARE(GetSetting("Tavrine", "Language", "Language"), QStringLiteral("3"));
    QCOMPARE(gProductTitle, QStringLiteral("Restaurant Manager - Back Office"));
    QCOMPARE(dialog.findChild<QLabel*>("lblCaption")->text(), gProductTitle);
    QCOMPARE(dialog.findChild<QLabel*>("lblUID")->text(), QStringLiteral("User code:"));
    // Without the switch the row is cut off; without the pad the window
    // keeps its left part only.
    gShowLanguage = false;
    frm_sm_Login plain;
    QVERIFY(plain.height() < withRow);
    const int withPad = plain.width();
    // Unticking the number pad narrows the window and hides fraNum.
    plain.findChild<QCheckBox*>("chkShowNum")->setChecked(false);
    QVERIFY(plain.width() < withPad);
    QVERIFY(!plain.findChild<QWidget*>("fraNum")->isVisibleTo(&plain));
}

void tst_Login::reloginCancelEndsProgram_data()
{
    QTest::addColumn<bool>("titleBar");
    QTest::newRow("cancel button") << false;
    QTest::newRow("closed by the title bar") << true;
}

void tst_Login::reloginCancelEndsProgram()
{
    QFETCH(bool, titleBar);
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "relogin");
    frmMain* main = kit.logIn("1001", "1111");
    QVERIFY(main);
    int ended = 0;
    // The current hook is saved and later restored, so the end of the program is only counted here
    // and later tests get the previous behaviour back.
    const auto saved = EndProgramHook();
    EndProgramHook() = [&] { ++ended; };
    // The login dialog is dismissed either with its Cancel button or by close(), the same path as
    // the title bar's close box. Both ways must end the program exactly once.
    ModalAnswerer::enqueue(titleBar ? ModalAnswerer::Action([](QWidget* w) { w->close(); })
                                    : ModalAnswerer::click("cmdCancel"),
                           "frm_sm_Login");
    // The checks that follow rely on trigger returning only after the queued answer has dismissed
    // the login dialog.
    main->menuItem("mnu_Admin_ReLogin")->trigger();
    EndProgramHook() = saved;
    QCOMPARE(ModalAnswerer::pending(), 0);
    QCOMPARE(ended, 1);
}

void tst_Login::reloginRebuildsForNewUser()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "relogin2");
    kit.installModules();
    frmMain* main = kit.logIn("1001", "1111");
    QVERIFY(main);
    // The position is kept so the test can show that the re-login reuses the same main window in
    // the same place.
    const QPoint where = main->pos();
    // The journal is cleared after the first login, so only entries caused by the re-login are
    // counted below.
    kit.clearJournal();
    ModalAnswerer::enqueue(
        [](QWidget* w) {
            w->findChild<QLineEdit*>("txtUID")->setText("3001");
            w->findChild<QLineEdit*>("txtPSW")->setText("3333");
            QTest::mouseClick(w->findChild<QWidget*>("cmdLogin"), Qt::LeftButton);
        },
        "frm_sm_Login");
    main->menuItem("mnu_Admin_ReLogin")->trigger();
    QCOMPARE(ModalAnswerer::pending(), 0);
    QCOMPARE(gUserID, QStringLiteral("3001"));
    // The label and status panel 3 must now show cashier 3001; panel 3 has the form "code/name".
    QCOMPARE(main->lblCurUser()->text(), QStringLiteral("张收银"));
    QCOMPARE(main->statusPanel(3), QStringLiteral("3001/张收银"));
    QVERIFY(main->allowClose());
    QCOMPARE(main->pos(), where);
    // One new set of modules for the new user.
    const QStringList inits = kit.journal().filter("Init|");
    // The journal entries containing "Init|" must number exactly six, and the first must name
    // user=3001, so the modules are set up for the new user instead of being kept from user 1001.
    QCOMPARE(inits.size(), 6);
    QVERIFY(inits.first().contains("|user=3001|"));
    // The cashier may not edit rights.
    QVERIFY(!main->menuItem("mnu_Admin_PowerEdit")->isEnabled());
}

QTEST_MAIN(tst_Login)
#include "tst_Login.moc"
