/*
 * Implements the authorisation dialog, which asks for a second user's code and password, or a
 * card, before an operation. ShowMe builds the dialog over the active window, puts the operation
 * into the caption and returns the trimmed ID of the authorising user, or an empty string when the
 * dialog is cancelled or gone. Input comes three ways: the OK button checks code and password,
 * while the global serial reader and the keyboard wedge check a card number. Every path ends in
 * ApplyLoginResult, which either accepts the user and closes or shows the reason and selects a
 * field to try again.
 */
#include "frmCheckUser.h"

#include "cCardReader.h"
#include "cLanguage.h"
#include "HelpTopics.h"
#include "modLanguage.h"
#include "modPublic.h"
#include "VirtualKeys.h"

#include "CUserRights.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

frmCheckUser::frmCheckUser(QWidget* parent)
    : frmCheckUser(QStringLiteral("frmCheckUser"), QStringLiteral("授权账号:"), QStringLiteral("授权密码:"),
                   QStringLiteral("【操作授权】请刷卡："),
                   QStringLiteral("(请输入授权账号及授权密码，然后点击“确定”按钮)"), parent)
{
    load(QString::fromLatin1(HelpTopics::Login));
}

frmCheckUser::frmCheckUser(const QString& formName, const QString& userLabel, const QString& passwordLabel,
                           const QString& caption, const QString& info, QWidget* parent)
    : cKeypadDialog(formName, parent)
{
    mAllowPoint = false;
    mEnterMoves = true;
    mEscInField = false; // the form's own key handler cancels
    buildFields({{userLabel, 0, false}, {passwordLabel, 0, true}}, caption, info);
}

void frmCheckUser::Authenticated(const QString& user)
{
    msAuthUser = user;
    closeOK();
}

void frmCheckUser::LoadMessages()
{
    cLanguage& lang = FormLanguage();
    auto text = [&](const char* key, const QString& def) {
        return lang.getValue(QLatin1String(key), QStringLiteral("Default"), def);
    };
    msUserNotExist = text("Msg_UserNotExist", QStringLiteral("授权账号不存在！"));
    msUserIsStop = text("Msg_UserIsStop", QStringLiteral("授权账号已经停止使用，请与您的系统管理员联系！"));
    msPasswordWrong = text("Msg_PasswordWrong", QStringLiteral("授权密码不正确，请重新输入！"));
    msCheckUser = text("Msg_CheckUser", QStringLiteral("【操作授权】请刷卡："));
    msCheckUserLeft = text("Msg_CheckUser_Left", QStringLiteral("【操作授权："));
    msCheckUserRight = text("Msg_CheckUser_Right", QStringLiteral("】请刷卡："));
}

void frmCheckUser::ExtraLoadStep()
{
    mWedge.reset();
    msCardRead.clear();
    // The global reader is borrowed, not owned. With none present, the dialog takes only typed and
    // wedge input.
    mCardReader = gCardReader;
    if (mCardReader) connect(mCardReader, &cCardReader::OnReaded, this, &frmCheckUser::mCardReader_OnReaded);
}

void frmCheckUser::setOperation(const QString& sCaption)
{
    // With no operation the plain prompt shows; otherwise the operation is placed between the left
    // and right texts.
    lblCaption->setText(sCaption.isEmpty() ? msCheckUser : msCheckUserLeft + sCaption + msCheckUserRight);
    FitCaption();
}

QString frmCheckUser::ShowMe(const QString& sCaption)
{
    // The dialog may be deleted while it is modal, for example by a closing parent. The QPointer
    // lets it be read and deleted only if it still exists.
    QPointer<frmCheckUser> dlg = new frmCheckUser(QApplication::activeWindow());
    dlg->setOperation(sCaption);
    const bool ok = dlg->showModal();
    QString result;
    if (dlg) {
        if (ok) result = dlg->msAuthUser.trimmed();
        delete dlg;
    }
    return result;
}

void frmCheckUser::Activate()
{
    mWedge.reset();
    msCardRead.clear();
    cKeypadDialog::Activate();
    // Both fields are selected, so the first key typed replaces the old entry.
    for (cKeypadEdit* t : std::as_const(txtInput))
        t->selectAll();
}

void frmCheckUser::OnFieldGotFocus(int index)
{
    // A read in progress is dropped when the password field takes the focus.
    if (index != 0) {
        mWedge.reset();
        msCardRead.clear();
    }
}

void frmCheckUser::mCardReader_OnReaded(const QString& sCardID)
{
    if (QApplication::activeWindow() != this || sCardID.trimmed().isEmpty()) return;
    txtInput[0]->setText(sCardID);
    // The password field shows one asterisk per card character, so an 8-character card shows eight
    // asterisks.
    txtInput[1]->setText(QString(sCardID.size(), QLatin1Char('*')));
    CheckAuthCard(sCardID);
}

bool frmCheckUser::FormKeyDown(int vk, Qt::KeyboardModifiers shift, int fieldIndex)
{
    Q_UNUSED(fieldIndex)
    switch (mWedge.keyDown(vk, shift, cCardWedge::Dialog)) {
    case cCardWedge::Started:
        msCardRead.clear();
        txtInput[0]->clear();
        txtInput[1]->clear();
        cmdBackSpace_Click(0);
        // selecting field 0 must not drop the read just begun
        mWedge.mbReading = true;
        return true;
    case cCardWedge::Finished:
        msCardRead = mWedge.msReaded;
        txtInput[0]->setText(mWedge.msReaded);
        txtInput[1]->setText(QString(mWedge.msReaded.size(), QLatin1Char('*')));
        cmdBackSpace_Click(0);
        return true;
    case cCardWedge::Digit:
    case cCardWedge::NotMine:
        break;
    }
    if (vk == VK::Escape) {
        cmdCancel->click();
        return true;
    }
    // Enter after a finished read checks the card stored at Finished. Clearing msReaded first
    // keeps a second Enter from checking it again.
    if (vk == VK::Return && !mWedge.msReaded.isEmpty() && !mWedge.mbReading) {
        mWedge.msReaded.clear();
        CheckAuthCard(msCardRead);
        return true;
    }
    return false;
}

void frmCheckUser::cmdOK_Click()
{
    CheckAuthUser(txtInput[0]->text().trimmed(), txtInput[1]->text().trimmed(), true);
}

void frmCheckUser::CheckAuthUser(const QString& sUser, const QString& sPassword, bool bByPassword)
{
    Q_UNUSED(bByPassword)
    int r = -1;
    // Without a rights object, r stays -1 and is reported as a wrong password.
    if (gUserRights) r = gUserRights->Login(sUser, sPassword);
    ApplyLoginResult(r, sUser, true);
}

void frmCheckUser::CheckAuthCard(const QString& sCard)
{
    // A card counts only as a registered card number, never as a user code.
    int r = -1;
    QString user;
    if (gUserRights && !sCard.trimmed().isEmpty()) {
        r = gUserRights->LoginByCard(sCard.trimmed());
        user = gUserRights->UserID();
    }
    ApplyLoginResult(r, user, false);
}

void frmCheckUser::ApplyLoginResult(int r, const QString& user, bool byPassword)
{
    switch (r) {
    case 0:
        Authenticated(user);
        return;
    case 2:
        lblInfo->setText(msUserIsStop);
        // Field 0 is selected for a retry. Only a wrong password selects field 1 instead, in the
        // default case below.
        cmdBackSpace_Click(0);
        return;
    case 1:
        lblInfo->setText(msUserNotExist);
        cmdBackSpace_Click(0);
        return;
    default:
        // A wrong password, or no rights object to ask; a card is only ever unknown.
        lblInfo->setText(byPassword ? msPasswordWrong : msUserNotExist);
        cmdBackSpace_Click(byPassword ? 1 : 0);
        return;
    }
}
