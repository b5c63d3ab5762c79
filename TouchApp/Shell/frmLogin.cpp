/*
 * Builds the login dialog on frmCheckUser's shared layout and loads its texts. An authenticated
 * user is accepted only when the rights object grants right 7. Only then do the global operator
 * fields and the business object's user change, and the dialog closes with that user's ID.
 */
#include "frmLogin.h"

#include "cLanguage.h"
#include "HelpTopics.h"
#include "modLanguage.h"
#include "modPublic.h"

#include "CBusiness.h"
#include "CUserRights.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

frmLogin::frmLogin(const QString& sDesktopCard, QWidget* parent)
    : frmCheckUser(QStringLiteral("frmLogin"), QStringLiteral("用户账号:"), QStringLiteral("登录密码:"),
                   QStringLiteral("【系统登录】请输入用户账号及登录密码："),
                   QStringLiteral("(请输入用户账号及登录密码，然后点击“确定”按钮)"), parent)
{
    load(QString::fromLatin1(HelpTopics::Login));
    if (!sDesktopCard.isEmpty()) txtInput[0]->setText(sDesktopCard);
}

bool frmLogin::ShowMe(const QString& sDesktopCard)
{
    QPointer<frmLogin> dlg = new frmLogin(sDesktopCard, QApplication::activeWindow());
    // If the dialog is destroyed during the modal run, the QPointer becomes null and the delete
    // below does nothing.
    const bool ok = dlg->showModal();
    delete dlg.data();
    return ok;
}

void frmLogin::LoadMessages()
{
    cLanguage& lang = FormLanguage();
    auto text = [&](const char* key, const QString& def) {
        return lang.getValue(QLatin1String(key), QStringLiteral("Default"), def);
    };
    msUserNotExist = text("Msg_UserNotExist", QStringLiteral("用户账号不存在！"));
    msUserIsStop = text("Msg_UserIsStop", QStringLiteral("用户账号已经停止使用，请与您的系统管理员联系！"));
    msPasswordWrong = text("Msg_PasswordWrong", QStringLiteral("登录密码不正确，请重新输入！"));
    msLoginPrivilege = text("Msg_LoginPrivilege", QStringLiteral("不允许登录系统：您的权限不足！"));
}

void frmLogin::Authenticated(const QString& user)
{
    // The ID and name are read from gUserRights, not from the argument.
    Q_UNUSED(user)
    const QString id = gUserRights ? gUserRights->UserID() : QString();
    const QString name = gUserRights ? gUserRights->UserName() : QString();
    // Every check first: a refused user leaves the operator as he was.
    if (!gUserRights || !gUserRights->HasRight(id, kTouchLoginRight)) {
        lblInfo->setText(msLoginPrivilege);
        return;
    }
    gUserID = id;
    gUserName = name;
    // The business object takes the new operator too, so its later work runs under the same user
    // as the globals.
    if (gBusiness) gBusiness->setUserID(gUserID);
    // Set before closing, so AuthorisedUser() answers this ID once the dialog has closed.
    msAuthUser = id;
    closeOK();
}
