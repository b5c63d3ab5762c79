/*
 * Builds the user maintenance dialog on RightsForm: a user list on the left, and on the right
 * editable fields plus a checkable list of every right in the catalogue, with New, Save and Close
 * buttons below. Changing the current row of lstUsers runs showUser, which loads that user's
 * fields and checks the rights they hold. newUser blanks the form for a fresh code. save sends the
 * fields and checked right numbers to SaveUser in one call and, on success, reloads the list with
 * the saved user current. The constructor calls loadTexts, then refreshUsers, so captions and the
 * first user are in place before the dialog is shown.
 */
#include "frmUserRights.h"

#include "CUserRights.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

frmUserRights::frmUserRights(CUserRights& rights, QWidget* parent)
    : RightsForm(rights, QStringLiteral("frmUserRights"), QStringLiteral("用户权限管理"), parent)
{
    lstUsers = new QListWidget(this);
    lstUsers->setObjectName(QStringLiteral("lstUsers"));
    auto* form = new QFormLayout;
    // Makes one caption label and line edit, adds them as a form row and returns the edit; the
    // object names are the keys the language file uses for captions, as cmdOK is in the language
    // test.
    auto field = [&](const char* label, const char* caption, const char* edit) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QLatin1String(label));
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(edit));
        form->addRow(l, e);
        return e;
    };
    txtUserID = field("lblUserID", "用户编号", "txtUserID");
    txtUserName = field("lblUserName", "用户名称", "txtUserName");
    txtCardNo = field("lblCardNo", "员工卡号", "txtCardNo");
    txtPassword = field("lblPassword", "新密码", "txtPassword");
    // An empty password field means "keep the stored password" to SaveUser, which is why showUser
    // and newUser always clear it.
    txtPassword->setEchoMode(QLineEdit::Password);
    chkStop = new QCheckBox(QStringLiteral("停用"), this);
    chkStop->setObjectName(QStringLiteral("chkStop"));
    form->addRow(QString(), chkStop);
    lstRights = new QListWidget(this);
    lstRights->setObjectName(QStringLiteral("lstRights"));
    // Each right carries its number in Qt::UserRole; showUser and save match and collect rights by
    // that number, not by row or text.
    for (const CUserRights::RightInfo& r : m_rights.RightCatalogue()) {
        auto* item = new QListWidgetItem(QStringLiteral("%1 %2").arg(r.rightNo).arg(r.rightName), lstRights);
        item->setData(Qt::UserRole, r.rightNo);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    cmdNew = new QPushButton(QStringLiteral("新增"), this);
    cmdNew->setObjectName(QStringLiteral("cmdNew"));
    cmdSave = new QPushButton(QStringLiteral("保存"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdClose = new QPushButton(QStringLiteral("关闭"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(lstRights, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(lstUsers, 1);
    top->addLayout(right, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdNew);
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    // lblInfo comes from RightsForm and is the line that showInfo writes to.
    main->addWidget(lblInfo);
    main->addLayout(buttons);
    resize(720, 520);

    // Row changes made by the user fire showUser here; refreshUsers blocks this signal and calls
    // showUser once itself.
    connect(lstUsers, &QListWidget::currentRowChanged, this, &frmUserRights::showUser);
    connect(cmdNew, &QPushButton::clicked, this, &frmUserRights::newUser);
    connect(cmdSave, &QPushButton::clicked, this, &frmUserRights::save);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    loadTexts();
    refreshUsers();
}

void frmUserRights::refreshUsers(const QString& select)
{
    // Blocks currentRowChanged while the list is rebuilt, so clear() and setCurrentRow do not each
    // run showUser with a half-filled list.
    const QSignalBlocker block(lstUsers);
    lstUsers->clear();
    // Falls back to the first row when select is empty or not found; after saving 6001,
    // refreshUsers("6001") makes the new row current instead.
    int row = 0;
    for (const CUserRights::UserInfo& u : m_rights.Users()) {
        auto* item = new QListWidgetItem(QStringLiteral("%1 %2").arg(u.userID, u.userName), lstUsers);
        item->setData(Qt::UserRole, u.userID);
        // The matching item was just appended, so its index is count() - 1.
        if (u.userID == select) row = lstUsers->count() - 1;
    }
    // With no users there is no current item, and showUser then shows a blank form.
    if (lstUsers->count() > 0) lstUsers->setCurrentRow(row);
    showUser();
}

void frmUserRights::showUser()
{
    const QListWidgetItem* cur = lstUsers->currentItem();
    const QString id = cur ? cur->data(Qt::UserRole).toString() : QString();
    CUserRights::UserInfo user;
    // When no user matches, user stays default-constructed, so every field below is cleared.
    for (const CUserRights::UserInfo& u : m_rights.Users())
        if (u.userID == id) user = u;
    txtUserID->setText(user.userID);
    // A saved user's code cannot be edited, since SaveUser finds the record by code; only a blank
    // form (new user) accepts a code.
    txtUserID->setReadOnly(!user.userID.isEmpty());
    txtUserName->setText(user.userName);
    txtCardNo->setText(user.cardNo);
    txtPassword->clear();
    chkStop->setChecked(user.stopped);
    // With no user selected, RightsOf is not called, and every right is unchecked.
    const QList<int> has = id.isEmpty() ? QList<int>() : m_rights.RightsOf(id);
    for (int i = 0; i < lstRights->count(); ++i) {
        QListWidgetItem* item = lstRights->item(i);
        item->setCheckState(has.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
}

void frmUserRights::newUser()
{
    lstUsers->clearSelection();
    txtUserID->clear();
    txtUserID->setReadOnly(false);
    txtUserName->clear();
    txtCardNo->clear();
    txtPassword->clear();
    chkStop->setChecked(false);
    for (int i = 0; i < lstRights->count(); ++i)
        lstRights->item(i)->setCheckState(Qt::Unchecked);
    // Focus goes to the code field because the form now waits for a new user's code.
    txtUserID->setFocus();
    lblInfo->clear();
}

void frmUserRights::save()
{
    // Right numbers are collected in catalogue order; the store drops duplicates and sorts them,
    // as maintainUsers shows with {11, 7, 7}.
    QList<int> rights;
    for (int i = 0; i < lstRights->count(); ++i)
        if (lstRights->item(i)->checkState() == Qt::Checked)
            rights << lstRights->item(i)->data(Qt::UserRole).toInt();
    // Code, name and card are trimmed, so " 2001 " is saved as "2001"; the password is passed as
    // typed.
    const CUserRights::UserInfo user{txtUserID->text().trimmed(), txtUserName->text().trimmed(),
                                     txtCardNo->text().trimmed(), chkStop->isChecked()};
    // On refusal the typed values stay in the form so the user can correct them; the message ends
    // with the store's reason, such as a card held by another user.
    if (!m_rights.SaveUser(user, txtPassword->text(), rights)) {
        showInfo(msg(QStringLiteral("Msg_SaveFault"), QStringLiteral("保存失败：")) + m_rights.lastError());
        return;
    }
    // Reloads so a new user appears in the list and becomes current; this also runs showUser,
    // which clears the password field.
    refreshUsers(user.userID);
    showInfo(msg(QStringLiteral("Msg_Saved"), QStringLiteral("已保存。")));
}
