/*
 * Dialog for the discount rights of one user: a user list, a grid of every dd_Discount row, and
 * Save/Close. The grid rows are built once here. showUser ticks the discounts the chosen user
 * holds and shows his lowest rates. save turns the ticked rows into the code-to-rate map that
 * SetDiscountRights writes for that user. Choosing another user reloads the grid, so unsaved ticks
 * are lost.
 */
#include "frmDiscountRights.h"

#include "CUserRights.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>

frmDiscountRights::frmDiscountRights(CUserRights& rights, QWidget* parent)
    : RightsForm(rights, QStringLiteral("frmDiscountRights"), QStringLiteral("打折权限设置"), parent)
{
    QLabel* lblUser = nullptr;
    cboUser = userChooser(&lblUser);
    grdRights = new QTableWidget(0, 2, this);
    grdRights->setObjectName(QStringLiteral("grdRights"));
    grdRights->verticalHeader()->hide();
    grdRights->horizontalHeader()->setStretchLastSection(true);
    QSqlQuery q(m_rights.database());
    // If this query fails the grid stays empty and no message is shown.
    if (q.exec(QStringLiteral(
            "SELECT DiscountID, DiscountName, DiscountRate FROM dd_Discount ORDER BY ListIndex, "
            "DiscountID"))) {
        while (q.next()) {
            const int row = grdRights->rowCount();
            grdRights->insertRow(row);
            auto* name = new QTableWidgetItem(
                QStringLiteral("%1 %2").arg(q.value(0).toString(), q.value(1).toString()));
            name->setData(Qt::UserRole, q.value(0).toString());
            // Without ItemIsEditable the name cell can only be ticked. The rate cell keeps the
            // default flags, so its rate can be typed over.
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            name->setCheckState(Qt::Unchecked);
            grdRights->setItem(row, 0, name);
            // The rate column starts with the discount's own DiscountRate, shown with two
            // decimals.
            grdRights->setItem(row, 1, new QTableWidgetItem(Currency::fromVariant(q.value(2)).toString(2)));
        }
    }
    cmdSave = new QPushButton(QStringLiteral("保存"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdClose = new QPushButton(QStringLiteral("关闭"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto* top = new QHBoxLayout;
    top->addWidget(lblUser);
    top->addWidget(cboUser, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(grdRights, 1);
    main->addWidget(lblInfo);
    main->addLayout(buttons);
    resize(480, 420);

    connect(cboUser, &QComboBox::currentIndexChanged, this, &frmDiscountRights::showUser);
    connect(cmdSave, &QPushButton::clicked, this, &frmDiscountRights::save);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    loadTexts();
    // Column headers come from the form's message section, with built-in defaults.
    grdRights->setHorizontalHeaderLabels(
        {msg(QStringLiteral("Msg_ColDiscount"), QStringLiteral("折扣")),
         msg(QStringLiteral("Msg_ColMinRate"), QStringLiteral("最低折扣率"))});
    // Fills the grid for the first user. The list was filled before the signal was connected, so
    // this first load needs an explicit call.
    showUser();
}

void frmDiscountRights::showUser()
{
    const QMap<QString, Currency> has = m_rights.DiscountRightsOf(cboUser->currentData().toString());
    for (int row = 0; row < grdRights->rowCount(); ++row) {
        QTableWidgetItem* name = grdRights->item(row, 0);
        const QString id = name->data(Qt::UserRole).toString();
        // An unheld discount is unticked but its rate text is left as it was. That is either the
        // discount's own rate or a rate from an earlier user, and it becomes the proposed rate
        // once ticked.
        name->setCheckState(has.contains(id) ? Qt::Checked : Qt::Unchecked);
        if (has.contains(id)) grdRights->item(row, 1)->setText(has.value(id).toString(2));
    }
    lblInfo->clear();
}

void frmDiscountRights::save()
{
    QMap<QString, Currency> rights;
    for (int row = 0; row < grdRights->rowCount(); ++row) {
        QTableWidgetItem* name = grdRights->item(row, 0);
        if (name->checkState() != Qt::Checked) continue;
        // Only ticked rows are parsed. The first rate that does not parse stops save with its text
        // shown, and nothing is written.
        const auto rate = Currency::parse(grdRights->item(row, 1)->text());
        if (!rate) {
            showInfo(msg(QStringLiteral("Msg_BadRate"), QStringLiteral("折扣率必须是0到1之间的数字：")) +
                     grdRights->item(row, 1)->text());
            return;
        }
        rights.insert(name->data(Qt::UserRole).toString(), *rate);
    }
    // The whole map for the chosen user goes in one call. For example, with two rows ticked the
    // map holds exactly those two codes with their typed rates.
    if (!m_rights.SetDiscountRights(cboUser->currentData().toString(), rights)) {
        showInfo(msg(QStringLiteral("Msg_SaveFault"), QStringLiteral("保存失败：")) + m_rights.lastError());
        return;
    }
    showInfo(msg(QStringLiteral("Msg_Saved"), QStringLiteral("已保存。")));
}
