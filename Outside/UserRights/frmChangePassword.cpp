/*
 * Dialog for changing one user's password: three masked fields, an info line and OK/Cancel. save
 * first checks the new password locally, then calls CUserRights::ChangePassword, which also checks
 * the old one. The dialog closes as accepted only when that call succeeds.
 */
#include "frmChangePassword.h"

#include "CUserRights.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmChangePassword::frmChangePassword(CUserRights& rights, const QString& userID, QWidget* parent)
    : RightsForm(rights, QStringLiteral("frmChangePassword"), QStringLiteral("修改密码"), parent),
      m_userID(userID)
{
    auto* form = new QFormLayout;
    // Builds one named label and masked edit, adds them as a form row and returns the edit.
    auto field = [&](const char* label, const char* caption, const char* edit) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QLatin1String(label));
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(edit));
        e->setEchoMode(QLineEdit::Password);
        form->addRow(l, e);
        return e;
    };
    txtOld = field("lblOld", "原密码", "txtOld");
    txtNew = field("lblNew", "新密码", "txtNew");
    txtConfirm = field("lblConfirm", "确认新密码", "txtConfirm");
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(lblInfo);
    main->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &frmChangePassword::save);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Runs after every widget exists, because it loads the captions of the finished form.
    loadTexts();
}

void frmChangePassword::save()
{
    // An empty new password is refused here, as ChangePassword also refuses one.
    if (txtNew->text().isEmpty()) {
        showInfo(msg(QStringLiteral("Msg_Empty"), QStringLiteral("新密码不能为空！")));
        return;
    }
    if (txtNew->text() != txtConfirm->text()) {
        showInfo(msg(QStringLiteral("Msg_Mismatch"), QStringLiteral("两次输入的新密码不一致！")));
        // On a mismatch only the confirmation is cleared; the old and new entries stay for the
        // retry.
        txtConfirm->clear();
        return;
    }
    // A false answer does not tell a wrong old password from a failed write, so one message covers
    // both and the old entry is cleared for retyping.
    if (!m_rights.ChangePassword(m_userID, txtOld->text(), txtNew->text())) {
        showInfo(msg(QStringLiteral("Msg_Fault"), QStringLiteral("修改密码失败：原密码不正确或无法保存。")));
        txtOld->clear();
        return;
    }
    accept();
}
