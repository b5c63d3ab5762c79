/*
 * Drives the four rights dialogs through their public widgets against the SQLite demo database:
 * tests fill fields, click buttons, then check the dialog's info text and what the store holds
 * afterwards. Qt Test runs init before each test slot, which reopens the "forms" database and
 * reinitialises m_rights, the store every dialog is given. A last test writes a language file into
 * a temporary directory to show that captions and messages come from it, and that missing entries
 * fall back to the built-in texts.
 */
#ifndef Q_MOC_RUN // moc cannot parse <compare>
#include "CUserRights.h"
#endif
#include "DemoDb.h"
#include "frmChangePassword.h"
#include "frmDiscountRights.h"
#include "frmSentRights.h"
#include "frmUserRights.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

// The maintenance dialogs of the rights component, driven like a user would.
class tst_RightsForms : public QObject
{
    Q_OBJECT

    QSqlDatabase m_db;
    // Passed by reference to each dialog, so it must outlive every dialog a test builds.
    CUserRights m_rights;

    // Finds a list entry by the value stored in Qt::UserRole, such as a user code or right number;
    // returns nullptr when none matches.
    static QListWidgetItem* itemWithData(QListWidget* list, const QVariant& data)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole) == data) return list->item(i);
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        m_db = DemoDb::open("sqlite", "forms");
        QVERIFY(m_rights.Init(m_db));
    }

    void changePassword()
    {
        frmChangePassword f(m_rights, "2001");
        f.txtOld->setText("2222");
        f.txtNew->setText("7777");
        // A mismatched confirmation is refused before the store is asked, and the confirm field is
        // emptied.
        f.txtConfirm->setText("7778");
        f.cmdOK->click();
        QCOMPARE(f.infoText(), QString("两次输入的新密码不一致！"));
        QVERIFY(f.txtConfirm->text().isEmpty());
        f.txtOld->setText("wrong");
        f.txtConfirm->setText("7777");
        f.cmdOK->click();
        // A wrong old password shows the store's failure and keeps the dialog open, so its result
        // stays Rejected.
        QVERIFY(f.infoText().startsWith("修改密码失败"));
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QCOMPARE(m_rights.Login("2001", "2222"), 0); // unchanged so far
        f.txtOld->setText("2222");
        f.cmdOK->click();
        // With all three fields right, OK changes the password and accepts the dialog.
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(m_rights.Login("2001", "7777"), 0);
    }

    void userRights()
    {
        frmUserRights f(m_rights);
        QCOMPARE(f.lstUsers->count(), 5);
        // Making 2001 current fires currentRowChanged, which fills the form through showUser.
        f.lstUsers->setCurrentItem(itemWithData(f.lstUsers, "2001"));
        QCOMPARE(f.txtUserName->text(), QString("李服务员"));
        QCOMPARE(f.txtCardNo->text(), QString("9000002"));
        QVERIFY(f.txtUserID->isReadOnly());
        QCOMPARE(itemWithData(f.lstRights, 11)->checkState(), Qt::Checked);
        QCOMPARE(itemWithData(f.lstRights, 13)->checkState(), Qt::Unchecked);
        itemWithData(f.lstRights, 13)->setCheckState(Qt::Checked);
        // The password field is empty, so saving keeps 2222, as the login below confirms.
        f.cmdSave->click();
        QCOMPARE(f.infoText(), QString("已保存。"));
        QVERIFY(m_rights.HasRight("2001", 13));
        QCOMPARE(m_rights.Login("2001", "2222"), 0); // password kept

        // A new user with a card that someone holds: refused, nothing added.
        f.cmdNew->click();
        QVERIFY(!f.txtUserID->isReadOnly());
        f.txtUserID->setText("6001");
        f.txtUserName->setText("周传菜");
        // 9000001 is manager 1001's card, so the save is refused and the user count stays at 5.
        f.txtCardNo->setText("9000001");
        itemWithData(f.lstRights, 7)->setCheckState(Qt::Checked);
        f.cmdSave->click();
        QVERIFY2(f.infoText().startsWith("保存失败"), qPrintable(f.infoText()));
        QCOMPARE(m_rights.Users().size(), 5);
        f.txtCardNo->setText("9000006");
        f.cmdSave->click();
        QCOMPARE(m_rights.Users().size(), 6);
        // After the save, refreshUsers made the new user's row current.
        QCOMPARE(f.lstUsers->currentItem()->data(Qt::UserRole).toString(), QString("6001"));
        QCOMPARE(m_rights.LoginByCard("9000006"), 0);
        QCOMPARE(m_rights.RightsOf("6001"), QList<int>{7});
    }

    void discountRights()
    {
        frmDiscountRights f(m_rights);
        f.cboUser->setCurrentIndex(f.cboUser->findData("3001"));
        // Row 0 is discount 01, which 3001 holds with limit 0.90; row 1 starts unchecked.
        QCOMPARE(f.grdRights->item(0, 0)->checkState(), Qt::Checked); // 01 九折
        QCOMPARE(f.grdRights->item(0, 1)->text(), QString("0.90"));
        QCOMPARE(f.grdRights->item(1, 0)->checkState(), Qt::Unchecked);
        f.grdRights->item(1, 0)->setCheckState(Qt::Checked);
        // Text that is not a number is named in the message, and nothing is saved: 3001 still has
        // 2 discount rights.
        f.grdRights->item(1, 1)->setText("abc");
        f.cmdSave->click();
        QVERIFY(f.infoText().contains("abc"));
        QCOMPARE(m_rights.DiscountRightsOf("3001").size(), 2);
        // 1.5 is a number but above 1, so the store refuses it.
        f.grdRights->item(1, 1)->setText("1.5");
        f.cmdSave->click();
        QVERIFY(f.infoText().startsWith("保存失败"));
        f.grdRights->item(1, 1)->setText("0.85");
        f.cmdSave->click();
        QCOMPARE(f.infoText(), QString("已保存。"));
        // Row 1 is discount 02, now saved with limit 0.85.
        QVERIFY(m_rights.HasDiscountRight("3001", "02", Currency::fromString("0.85")));
    }

    void sentRights()
    {
        frmSentRights f(m_rights);
        f.cboUser->setCurrentIndex(f.cboUser->findData("2001"));
        QCOMPARE(itemWithData(f.lstMenus, "3002")->checkState(), Qt::Unchecked);
        // Check all, then save: the store holds one free-dish right for each listed dish.
        f.cmdAll->click();
        f.cmdSave->click();
        QCOMPARE(m_rights.SentRightsOf("2001").size(), f.lstMenus->count());
        f.cmdNone->click();
        itemWithData(f.lstMenus, "3003")->setCheckState(Qt::Checked);
        f.cmdSave->click();
        QCOMPARE(m_rights.SentRightsOf("2001"), QStringList{"3003"});
    }

    // Captions come from the program's language file, section = form.
    void textsFromLanguageFile()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("Languages");
        // The file is named after the executable's base name with .eng and placed in Languages
        // under the given directory.
        const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        QFile f(dir.filePath("Languages/" + exe + ".eng"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Inside the Language root, the sections are the executable name and then the form name;
        // each entry is keyed by object name, with Caption for a widget and Default for a message.
        f.write(
            QString("<Language><%1><frmChangePassword><cmdOK Caption=\"OK\"/>"
                    "<Msg_Empty Default=\"The new password is empty.\"/></frmChangePassword></%1></Language>")
                .arg(exe)
                .toUtf8());
        f.close();
        CUserRights r;
        // Init receives the directory that holds Languages; the 3 is passed as the test gives it.
        QVERIFY(r.Init(m_db, dir.path(), 3));
        frmChangePassword form(r, "2001");
        QCOMPARE(form.cmdOK->text(), QString("OK"));
        // cmdCancel has no entry in the file, so its built-in caption stays.
        QCOMPARE(form.cmdCancel->text(), QString("取消")); // not in the file: the built-in text
        // Clicking OK with an empty new password shows the message taken from the file.
        form.cmdOK->click();
        QCOMPARE(form.infoText(), QString("The new password is empty."));
    }
};

QTEST_MAIN(tst_RightsForms)
#include "tst_RightsForms.moc"
