#include "cTargetBillDialog.h"

#include "modBillView.h"
#include "modCheckUser.h"
#include "modLockTable.h"
#include "modOnLine.h"
#include "modPublic.h"

#include <QLabel>
#include <QPushButton>

void cTargetBillDialog::buildTargetDialog(const QString& caption, const QString& helpTopic)
{
    mAllowPoint = false;
    buildFields({{QStringLiteral("台     号:"), 8, false}, {QStringLiteral("搭 台 号:"), 2, false}}, caption,
                QStringLiteral("(请输入台号及搭台号，然后点击“确定”按钮)"));
    btnPoint->setEnabled(false);
    load(helpTopic);
}

void cTargetBillDialog::DoOK()
{
    cBill source;
    if (!gBusiness || !source.Load(BillView::BillID())) {
        lblInfo->setText(mTexts.Fault);
        return;
    }
    const QString tableID = txtInput[0]->text();
    const int subTableNo = KeypadValue::LeadingLong(txtInput[1]->text());
    if (tableID == source.TableID() && subTableNo == source.SubTableNo()) {
        lblInfo->setText(mTexts.TheSameTable);
        return;
    }
    CTableOps& ops = gBusiness->TableOps();
    if (!ops.TableExists(tableID)) {
        lblInfo->setText(mTexts.NoTable);
        return;
    }
    QString targetID;
    bool ok = false;
    ops.GetTableBill(tableID, subTableNo, targetID, ok);
    cBill target;
    if (!ok || !target.Load(targetID)) {
        lblInfo->setText(mTexts.NoBill);
        return;
    }
    if (target.IsChecked()) {
        lblInfo->setText(mTexts.BillChecked);
        return;
    }
    // The target is guarded as the bill view guards its own bill: another
    // user's lock refuses, a lock that cannot be read refuses too.
    QString lockUser, lockName;
    QDateTime lockTime;
    switch (GetBillLock(targetID, lockUser, lockName, lockTime)) {
    case LockState::Unknown:
        lblInfo->setText(mTexts.Fault);
        return;
    case LockState::Locked:
        if (lockUser != gUserID) {
            lblInfo->setText(mTexts.BillLocked);
            return;
        }
        break;
    case LockState::Unlocked:
        break;
    }
    // Another terminal is working on the target and the waiter stays out.
    // Back from a box, field 0 takes the focus.
    if (CheckOnLine(targetID)) {
        Activate();
        return;
    }
    QString authoriser;
    if (!AuthoriseOperation(mSetting, mRightNo, mTexts.Operation, mTexts.NoPrivilege, authoriser)) {
        Activate();
        return;
    }
    if (!Write(source, target, authoriser)) {
        lblInfo->setText(mTexts.Fault);
        return;
    }
    closeOK();
}
