/*
 * Exercises the supervisor dialog frmCheckUser and the rule AuthoriseOperation on the demo
 * restaurant's sqlite data. initTestCase builds the globals gBusiness, gUserRights and a
 * cCardReader without a port; cleanupTestCase deletes them in the reverse order and nulls each
 * one. Dialog tests queue a ModalAnswerer callback before ShowMe, which returns the user who
 * authorised or an empty string. Card reads arrive either as wedge keys typed into the dialog or
 * as serial frames passed to ReceiveText. Rule tests set the mode of setting csCancelMenu and the
 * operator in gUserID, then queue how the dialog is answered. They check the result, the
 * authoriser, the refusal texts in m_alerts and that gUserID is unchanged.
 */
#ifndef Q_MOC_RUN // moc cannot parse <compare>
#include "CBusiness.h"
#include "CUserRights.h"
#endif
#include "AppPath.h"
#include "cCardReader.h"
#include "DemoDb.h"
#include "frmCheckUser.h"
#include "ModalAnswerer.h"
#include "modCheckUser.h"
#include "modControls.h"
#include "modPublic.h"
#include "TouchTest.h"
#include "TouchTimer.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Supervisor authorisation on the demo restaurant's users:
// 1001/1111 manager (card 9000001, every right), 2001/2222 waiter (card
// 9000002, no right 13), 3001/3333 cashier (card 9000003, right 13),
// 4001/4444 stopped (card 9000004).
class tst_CheckUser : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    // Filled by expectAlert and cleared in init, so each test sees only its own refusals.
    QStringList m_alerts;

    // Types a key sequence into the dialog: digits, ";" "?" and the named
    // keys {Enter} {Esc}.
    static void type(QWidget* dlg, const QString& keys)
    {
        // Named keys are matched with startsWith at the current index, and the index then skips
        // the rest of the name.
        for (int i = 0; i < keys.size(); ++i) {
            QWidget* target = QApplication::focusWidget();
            if (!target || target->window() != dlg) target = dlg;
            if (keys.mid(i).startsWith("{Enter}")) {
                QTest::keyClick(target, Qt::Key_Return);
                // "{Enter}" has 7 characters: 6 here plus the loop's ++i.
                i += 6;
            } else if (keys.mid(i).startsWith("{Esc}")) {
                QTest::keyClick(target, Qt::Key_Escape);
                // "{Esc}" has 5 characters: 4 here plus the loop's ++i.
                i += 4;
            } else if (keys[i] == '?') {
                QTest::keyClick(target, Qt::Key_Question, Qt::ShiftModifier);
            } else if (keys[i] == ';') {
                QTest::keyClick(target, Qt::Key_Semicolon);
            } else {
                QTest::keyClick(target, Qt::Key(keys[i].unicode()));
            }
        }
    }
    static QString field(QWidget* dlg, int i) { return static_cast<frmCheckUser*>(dlg)->txtInput[i]->text(); }
    static QString info(QWidget* dlg) { return dlg->findChild<QLabel*>("lblInfo")->text(); }
    // Code and password typed, then OK.
    static ModalAnswerer::Action byPassword(const QString& code, const QString& password)
    {
        // Code and password are captured by value, so the answer still holds them when it runs
        // later, inside ShowMe.
        return [code, password](QWidget* dlg) {
            // Enter after the code moves the input to the password field before the password is
            // typed.
            type(dlg, code + "{Enter}" + password);
            dlg->findChild<QPushButton*>("cmdOK")->click();
        };
    }
    void setMode(int setting, const QString& mode)
    {
        QVERIFY(gBusiness->Setting().SetSetting(setting, mode));
    }
    // Records the refusal texts the rule shows.
    void expectAlert()
    {
        // Records the text of the next frmAlert, so m_alerts can be compared with the refusal the
        // rule should show.
        ModalAnswerer::enqueue(ModalAnswerer::noteText(&m_alerts), "frmAlert");
    }

private Q_SLOTS:
    void initTestCase()
    {
        TouchTest::Start(m_dir.path());
        m_db = DemoDb::open("sqlite", "checkuser");
        gBusiness = new CBusiness;
        QVERIFY(gBusiness->Init(m_db));
        gUserRights = new CUserRights;
        QVERIFY(gUserRights->Init(m_db));
        // With no port open, frames are only handed in through ReceiveText by the serial tests.
        gCardReader = new cCardReader(m_dir.filePath("MAIN.INI")); // no port: events come from ReceiveText
    }
    void cleanupTestCase()
    {
        delete gCardReader;
        gCardReader = nullptr;
        delete gUserRights;
        gUserRights = nullptr;
        delete gBusiness;
        gBusiness = nullptr;
    }
    void init() { m_alerts.clear(); }
    void cleanup()
    {
        TouchTest::NoAnswerLeft();
    }

    void title_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::newRow("operation") << "退菜"
                                   << "【操作授权：退菜】请刷卡：";
        QTest::newRow("none") << ""
                              << "【操作授权】请刷卡：";
        // Wraps: the dialog grows under it.
        QTest::newRow("long operation") << "取消已经送往厨房并已开始制作的菜品"
                                        << "【操作授权：取消已经送往厨房并已开始制作的菜品】请刷卡：";
    }
    void title()
    {
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QString seen;
        bool fits = false;
        ModalAnswerer::enqueue([&](QWidget* dlg) {
            auto* label = dlg->findChild<QLabel*>("lblCaption");
            seen = label->text();
            // Fits when the label needs no more height than it has at its width, and the first
            // input label starts below the label's bottom edge.
            fits = label->heightForWidth(label->width()) <= label->height() &&
                   static_cast<frmCheckUser*>(dlg)->lblInput[0]->y() >= label->y() + label->height();
            type(dlg, "{Esc}");
        });
        // Esc closes without authorisation, so ShowMe returns an empty string.
        QCOMPARE(frmCheckUser::ShowMe(caption), QString());
        QCOMPARE(seen, title);
        QVERIFY(fits);
    }

    // The dialog alone: who authenticates, and what a failed try shows.
    void dialog_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("pressOK");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("code and password") << "1001{Enter}1111" << true << "1001"
                                           << "";
        QTest::newRow("Enter in the password runs OK") << "3001{Enter}3333{Enter}" << false << "3001"
                                                       << "";
        QTest::newRow("wrong password") << "1001{Enter}2222" << true << ""
                                        << "授权密码不正确，请重新输入！";
        QTest::newRow("no such user") << "9999{Enter}1" << true << ""
                                      << "授权账号不存在！";
        QTest::newRow("stopped user") << "4001{Enter}4444" << true << ""
                                      << "授权账号已经停止使用，请与您的系统管理员联系！";
        QTest::newRow("wedge card, then Enter") << ";9000003?{Enter}" << false << "3001"
                                                << "";
        QTest::newRow("wedge stopped card") << ";9000004?{Enter}" << false << ""
                                            << "授权账号已经停止使用，请与您的系统管理员联系！";
        // A user code typed as if it were a card is no credential.
        QTest::newRow("typed ;code? is no card") << ";1001?{Enter}" << false << ""
                                                 << "授权账号不存在！";
        // The Enter after a swipe checks the card read, not what was typed
        // into the field afterwards.
        QTest::newRow("Enter uses the card read") << ";9000003?1001{Enter}" << false << "3001"
                                                  << "";
        // OK instead of Enter: the card number is checked as a user code
        // with the stars as password.
        QTest::newRow("OK after a swipe") << ";9000001?" << true << ""
                                          << "授权账号不存在！";
    }
    void dialog()
    {
        QFETCH(QString, keys);
        QFETCH(bool, pressOK);
        QFETCH(QString, result);
        QFETCH(QString, message);
        QString shown;
        ModalAnswerer::enqueue([&](QWidget* dlg) {
            type(dlg, keys);
            if (pressOK) dlg->findChild<QPushButton*>("cmdOK")->click();
            // The dialog is still open only after a failed try. Its message is read first, then
            // Esc closes it.
            if (dlg->isVisible()) {
                shown = info(dlg);
                type(dlg, "{Esc}");
            }
        });
        QCOMPARE(frmCheckUser::ShowMe("退菜"), result);
        if (!message.isEmpty()) QCOMPARE(shown, message);
        // ShowMe returns who authorised but never logs that user in.
        QCOMPARE(gUserID, QString()); // the operator is never changed here
    }

    void failedTrySelectsTheField()
    {
        int selectedField = -1;
        QString password;
        ModalAnswerer::enqueue([&](QWidget* w) {
            auto* dlg = static_cast<frmCheckUser*>(w);
            // Password "9" is wrong for 1001, so OK fails.
            type(dlg, "1001{Enter}9");
            dlg->cmdOK->click();
            // After the failure the current field is the password, index 1, and its text is
            // selected.
            selectedField = dlg->miCurIndex;
            password = dlg->txtInput[1]->selectedText();
            // Typing replaces the selected "9", so the second OK succeeds with 1111 and ShowMe
            // returns 1001.
            type(dlg, "1111"); // typed over the selection
            dlg->cmdOK->click();
        });
        QCOMPARE(frmCheckUser::ShowMe(""), QString("1001"));
        QCOMPARE(selectedField, 1);
        QCOMPARE(password, QString("9"));
    }

    void wedgeSequence()
    {
        QStringList seen;
        ModalAnswerer::enqueue([&](QWidget* w) {
            auto* dlg = static_cast<frmCheckUser*>(w);
            type(dlg, "55{Enter}66");
            type(dlg, ";"); // a read starts: both fields emptied, field 0 selected
            // Expected "||0": the ";" emptied both the "55" code and the "66" password and
            // selected field 0.
            seen << field(dlg, 0) + "|" + field(dlg, 1) + "|" + QString::number(dlg->miCurIndex);
            type(dlg, "9000");
            seen << field(dlg, 0); // the digits also reach the field
            type(dlg, "001?");
            // Expected "9000001|*******": the completed read puts the card in field 0 and one star
            // per digit in field 1.
            seen << field(dlg, 0) + "|" + field(dlg, 1);
            // the focus moved to the password drops a read in progress
            type(dlg, ";12");
            dlg->cmdBackSpace[1]->click();
            type(dlg, "3?");
            // Expected "12|3|": the ";12" read put 12 in field 0. Moving to the password field
            // dropped the read, so "3" is typed as a password, "?" ends nothing and msReaded is
            // empty.
            seen << field(dlg, 0) + "|" + field(dlg, 1) + "|" + dlg->mWedge.msReaded;
            type(dlg, "{Esc}");
        });
        QCOMPARE(frmCheckUser::ShowMe(""), QString());
        QCOMPARE(seen, QStringList({"||0", "9000", "9000001|*******", "12|3|"}));
    }

    void serialCard_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("result");
        // STX (\x02) and ETX (\x03) frame the card number; the string is split in two so that \x02
        // does not take the following digits as hex.
        QTest::newRow("registered card") << QString("\x02"
                                                    "9000001\x03")
                                         << "1001";
        QTest::newRow("a user code is no card") << QString("\x02"
                                                           "1001\x03")
                                                << "";
        QTest::newRow("stopped card") << QString("\x02"
                                                 "9000004\x03")
                                      << "";
    }
    void serialCard()
    {
        QFETCH(QString, frame);
        QFETCH(QString, result);
        QString fields;
        ModalAnswerer::enqueue([&](QWidget* w) {
            auto* dlg = static_cast<frmCheckUser*>(w);
            dlg->activateWindow();
            // The dialog only takes reads while it is the active window, so the test waits until
            // it is.
            QTRY_VERIFY(QApplication::activeWindow() == dlg);
            gCardReader->ReceiveText(frame);
            fields = field(dlg, 0) + "|" + field(dlg, 1);
            // A recognised card closes the dialog. A refused one leaves it open, and Esc then
            // closes it.
            if (dlg->isVisible()) type(dlg, "{Esc}");
        });
        QCOMPARE(frmCheckUser::ShowMe("退菜"), result);
        // Strips the STX and ETX. For "9000001" the fields must read "9000001|*******", whether or
        // not the card was accepted.
        const QString card = frame.mid(1, frame.size() - 2);
        QCOMPARE(fields, card + "|" + QString(card.size(), '*'));
    }

    void cardWhileAnotherWindowIsActive()
    {
        QWidget other;
        other.setObjectName("frmOther");
        bool stillOpen = false;
        QString fields;
        ModalAnswerer::enqueue([&](QWidget* w) {
            auto* dlg = static_cast<frmCheckUser*>(w);
            other.show();
            other.activateWindow();
            QTRY_VERIFY(QApplication::activeWindow() == &other);
            gCardReader->ReceiveText(QString("\x02"
                                             "9000001\x03"));
            // A read that arrives while another window is active is left to that window. The
            // dialog stays open and its field stays empty.
            stillOpen = dlg->isVisible();
            fields = field(dlg, 0);
            dlg->cmdCancel->click();
        });
        QCOMPARE(frmCheckUser::ShowMe(""), QString());
        QVERIFY(stillOpen);
        QCOMPARE(fields, QString());
    }

    // The rule under each mode, right 13 (cancel a dish).
    void rule_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("operatorID");
        QTest::addColumn<QString>("supervisor"); // how the dialog is answered: "" none shown,
                                                 // "cancel", "pw:code:pass", "card:number"
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QString>("authoriser");
        // Whether the refusal text must appear as an alert.
        QTest::addColumn<bool>("refused");
        QTest::newRow("0 own right") << "0"
                                     << "3001"
                                     << "" << true << "" << false;
        QTest::newRow("0 supervisor by password") << "0"
                                                  << "2001"
                                                  << "pw:1001:1111" << true << "1001" << false;
        QTest::newRow("0 supervisor by card") << "0"
                                              << "2001"
                                              << "card:9000003" << true << "3001" << false;
        QTest::newRow("0 supervisor without the right") << "0"
                                                        << "2001"
                                                        << "pw:2001:2222" << false << "" << true;
        QTest::newRow("0 cancelled") << "0"
                                     << "2001"
                                     << "cancel" << false << "" << false;
        QTest::newRow("1 own right still asks") << "1"
                                                << "3001"
                                                << "pw:3001:3333" << true << "3001" << false;
        QTest::newRow("1 supervisor by card") << "1"
                                              << "1001"
                                              << "card:9000001" << true << "1001" << false;
        QTest::newRow("2 own right") << "2"
                                     << "3001"
                                     << "" << true << "" << false;
        QTest::newRow("2 no supervisor can help") << "2"
                                                  << "2001"
                                                  << "" << false << "" << true;
        QTest::newRow("unknown mode tests the right") << "7"
                                                      << "2001"
                                                      << "cancel" << false << "" << false;
        QTest::newRow("unknown mode, own right") << "x"
                                                 << "3001"
                                                 << "" << true << "" << false;
        QTest::newRow("no operator") << "0"
                                     << ""
                                     << "cancel" << false << "" << false;
    }
    void rule()
    {
        QFETCH(QString, mode);
        QFETCH(QString, operatorID);
        QFETCH(QString, supervisor);
        QFETCH(bool, goesOn);
        QFETCH(QString, authoriser);
        QFETCH(bool, refused);
        setMode(csCancelMenu, mode);
        gUserID = operatorID;
        QStringList dialogs;
        if (supervisor == "cancel") {
            ModalAnswerer::enqueue(ModalAnswerer::click("cmdCancel"), "frmCheckUser");
        } else if (supervisor.startsWith("pw:")) {
            const QStringList p = supervisor.split(':');
            ModalAnswerer::enqueue(byPassword(p[1], p[2]), "frmCheckUser");
        } else if (supervisor.startsWith("card:")) {
            const QString card = supervisor.mid(5);
            ModalAnswerer::enqueue([card](QWidget* dlg) { type(dlg, ";" + card + "?{Enter}"); },
                                   "frmCheckUser");
        }
        if (refused) expectAlert();
        QString who = "unset";
        const bool result = AuthoriseOperation(csCancelMenu, 13, "退菜", "您没有退菜的权限！", who);
        QCOMPARE(result, goesOn);
        QCOMPARE(who, authoriser);
        QCOMPARE(m_alerts, refused ? QStringList{"您没有退菜的权限！"} : QStringList{});
        if (supervisor.isEmpty()) QVERIFY(!ModalAnswerer::answered().contains("frmCheckUser"));
        // The rule never changes the operator, whichever user authorised.
        QCOMPARE(gUserID, operatorID);
        gUserID.clear();
    }

    void perObjectRightTest()
    {
        // Setting 301 guards giving a dish free with the per-dish right.
        setMode(csSentMenu, "0");
        gUserID = "2001";
        QStringList asked;
        ModalAnswerer::enqueue(byPassword("1001", "1111"), "frmCheckUser");
        QString who;
        // The predicate is asked first for operator 2001. It refuses, so the dialog opens and the
        // predicate is asked again for supervisor 1001, which passes; the call records both in
        // asked.
        QVERIFY(AuthoriseOperation(
            csSentMenu,
            [&](const QString& user) {
                asked << user;
                return user == "1001";
            },
            "赠送菜", "没有权限", who));
        QCOMPARE(who, QString("1001"));
        QCOMPARE(asked, QStringList({"2001", "1001"}));
        gUserID.clear();
    }

    void authoriserScope()
    {
        struct Ops
        {
            QString id = "op";
            void setUserID(const QString& u) { id = u; }
        } ops;
        {
            // On construction the scope sets the ID to its first user, and on destruction to its
            // second. Ops needs only setUserID and no other member.
            AuthoriserScope<Ops> scope(ops, "1001", "2001");
            QCOMPARE(ops.id, QString("1001"));
        }
        QCOMPARE(ops.id, QString("2001"));
    }

    void screenshot()
    {
        const QString dir = qEnvironmentVariable("QOV_SCREENSHOT_DIR");
        // Without the variable the test is skipped, so a normal run writes no file.
        if (dir.isEmpty()) QSKIP("set QOV_SCREENSHOT_DIR to keep a picture of the dialog");
        ModalAnswerer::enqueue([dir](QWidget* dlg) {
            type(dlg, "1001{Enter}11");
            dlg->grab().save(dir + "/frmCheckUser.png");
            type(dlg, "{Esc}");
        });
        frmCheckUser::ShowMe("退菜");
    }
};

QTEST_MAIN(tst_CheckUser)
#include "tst_CheckUser.moc"
