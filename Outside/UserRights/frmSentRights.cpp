/*
 * Dialog for which dishes a user may give free: a user list, a checkable list of every mn_Menu
 * dish, select-all and select-none buttons, and Save/Close. The dish list is built once here.
 * showUser ticks the chosen user's dishes from SentRightsOf. save sends the ticked codes to
 * SetSentRights for that user. Choosing another user reloads the ticks, so unsaved changes are
 * lost.
 */
#include "frmSentRights.h"

#include "CUserRights.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>

frmSentRights::frmSentRights(CUserRights& rights, QWidget* parent)
    : RightsForm(rights, QStringLiteral("frmSentRights"), QStringLiteral("赠送权限设置"), parent)
{
    QLabel* lblUser = nullptr;
    cboUser = userChooser(&lblUser);
    lstMenus = new QListWidget(this);
    lstMenus->setObjectName(QStringLiteral("lstMenus"));
    QSqlQuery q(m_rights.database());
    // If this query fails the list stays empty and no message is shown.
    if (q.exec(QStringLiteral("SELECT MenuID, MenuName FROM mn_Menu ORDER BY MenuID"))) {
        while (q.next()) {
            auto* item = new QListWidgetItem(
                QStringLiteral("%1 %2").arg(q.value(0).toString(), q.value(1).toString()), lstMenus);
            item->setData(Qt::UserRole, q.value(0).toString());
            // The checkable flag is added to the default flags. The code kept as data lets
            // showUser and save work with codes instead of the displayed text.
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    cmdAll = button("cmdAll", "全选");
    cmdNone = button("cmdNone", "全不选");
    cmdSave = button("cmdSave", "保存");
    cmdClose = button("cmdClose", "关闭");

    auto* top = new QHBoxLayout;
    top->addWidget(lblUser);
    top->addWidget(cboUser, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAll);
    buttons->addWidget(cmdNone);
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(lstMenus, 1);
    main->addWidget(lblInfo);
    main->addLayout(buttons);
    resize(420, 520);

    // A change of user reloads the ticks; Close accepts without saving.
    connect(cboUser, &QComboBox::currentIndexChanged, this, &frmSentRights::showUser);
    connect(cmdAll, &QPushButton::clicked, this, [this] { checkAll(true); });
    connect(cmdNone, &QPushButton::clicked, this, [this] { checkAll(false); });
    connect(cmdSave, &QPushButton::clicked, this, &frmSentRights::save);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    loadTexts();
    // The users were added before the signal was connected, so the first user is loaded by this
    // explicit call.
    showUser();
}

void frmSentRights::showUser()
{
    const QStringList has = m_rights.SentRightsOf(cboUser->currentData().toString());
    for (int i = 0; i < lstMenus->count(); ++i) {
        QListWidgetItem* item = lstMenus->item(i);
        // contains compares whole strings with case, so a stored code that differs from the
        // mn_Menu code in case or spacing stays unticked.
        item->setCheckState(has.contains(item->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
    lblInfo->clear();
}

void frmSentRights::checkAll(bool on)
{
    // Only the ticks change; nothing reaches the database until save.
    for (int i = 0; i < lstMenus->count(); ++i)
        lstMenus->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void frmSentRights::save()
{
    QStringList menus;
    for (int i = 0; i < lstMenus->count(); ++i)
        if (lstMenus->item(i)->checkState() == Qt::Checked)
            menus << lstMenus->item(i)->data(Qt::UserRole).toString();
    // The list holds the ticked codes in list order, and it is empty when nothing is ticked. On
    // failure the message is followed by the component's lastError text.
    if (!m_rights.SetSentRights(cboUser->currentData().toString(), menus)) {
        showInfo(msg(QStringLiteral("Msg_SaveFault"), QStringLiteral("保存失败：")) + m_rights.lastError());
        return;
    }
    showInfo(msg(QStringLiteral("Msg_Saved"), QStringLiteral("已保存。")));
}
