#include "cTargetBillDialog.h"

#include "modBillView.h"
#include "modCheckUser.h"
#include "modLanguage.h"
#include "modLockTable.h"
#include "modMoveRefusal.h"
#include "modOnLine.h"
#include "modPublic.h"

#include <QLabel>
#include <QPushButton>

void cTargetBillDialog::buildTargetDialog(const Operation& operation, const char* helpTopic)
{
    mOperation = operation;
    mAllowPoint = false;
    const QString name = QString::fromUtf8(operation.name);
    buildFields({{QStringLiteral("台     号:"), 8, false}, {QStringLiteral("搭 台 号:"), 2, false}},
                QStringLiteral("【") + name + QStringLiteral("】请输入目标台的台号及搭台号："),
                QStringLiteral("(请输入台号及搭台号，然后点击“确定”按钮)"));
    btnPoint->setEnabled(false);
    load(QString::fromLatin1(helpTopic));
    mShown = ShownByView();
}

void cTargetBillDialog::LoadMessages()
{
    const QString name = QString::fromUtf8(mOperation.name);
    const QString refused = QStringLiteral("不允许") + name + QStringLiteral("：");
    auto text = [this](const char* key, const QString& def) { return FormText(msFormName, QLatin1String(key), def); };
    mTexts.Operation = text(mOperation.nameKey, name);
    mTexts.TheSameTable = text("Msg_TheSameTable", refused + QStringLiteral("源台不能和目标台相同！"));
    mTexts.NoTable = text("Msg_NoTable", refused + QStringLiteral("查无此台，请输入正确的台号！"));
    mTexts.NoBill = text("Msg_NoBill", refused + QStringLiteral("目标台尚未开台！"));
    mTexts.BillChecked = text("Msg_BillChecked", refused + QStringLiteral("目标台已经埋单！"));
    mTexts.BillLocked = text("Msg_BillLocked", refused + QStringLiteral("目标台已被锁定！"));
    mTexts.NoPrivilege = text("Msg_NoPrivilege", refused + QStringLiteral("您的权限不足！"));
    mTexts.Fault = text(mOperation.faultKey, name + QStringLiteral("失败！"));
}

void cTargetBillDialog::DoOK()
{
    cBill source;
    if (!gBusiness || !source.Load(mShown.sourceBillID)) {
        lblInfo->setText(mTexts.Fault);
        return;
    }
    const QString name = QString::fromUtf8(mOperation.name);
    const QString refused = QStringLiteral("不允许") + name + QStringLiteral("：");
    const QString tableID = txtInput[0]->text();
    const int subTableNo = KeypadValue::LeadingLong(txtInput[1]->text());
    if (tableID == mShown.sourceTableID && subTableNo == mShown.sourceSubTableNo) {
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
    if (targetID == mShown.sourceBillID) {
        // The typed place is where the bill in view has gone since.
        lblInfo->setText(ChangedRefusal(msFormName, refused, mShown));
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
    if (!AuthoriseOperation(mOperation.setting, mOperation.right, mTexts.Operation, mTexts.NoPrivilege, authoriser)) {
        Activate();
        return;
    }
    if (!Write(mShown, target, authoriser)) {
        // The library checks both bills, their places and their locks again
        // inside the write (the supervisor may have taken a while): say
        // what changed.
        ShownMove shown = mShown;
        shown.targetBillID = target.BillID();
        shown.itemID = ShownItemID();
        const QString changed = MoveRefusal(msFormName, refused, WriteOps(), shown);
        lblInfo->setText(changed.isEmpty() ? mTexts.Fault : changed);
        return;
    }
    closeOK();
}
