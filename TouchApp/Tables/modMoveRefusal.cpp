#include "modMoveRefusal.h"

#include "modBillView.h"
#include "modLanguage.h"

namespace {

QString placeText(const QString& tableID, int subTableNo)
{
    return subTableNo == 0 ? tableID : tableID + QLatin1Char('*') + QString::number(subTableNo);
}

QString refusalText(const QString& formName, const QString& refused, const char* key, const QString& def)
{
    return FormText(formName, QLatin1String(key), refused + def);
}

} // namespace

ShownMove ShownByView()
{
    ShownMove shown;
    if (!BillView::Loaded()) return shown; // opened without a view: nothing to move
    shown.sourceBillID = BillView::BillID();
    const cBill bill = BillView::CurBill();
    if (!shown.sourceBillID.isEmpty() && bill.BillID() == shown.sourceBillID) {
        shown.sourceTableID = bill.TableID();
        shown.sourceSubTableNo = bill.SubTableNo();
    }
    return shown;
}

QString MoveRefusal(const QString& formName, const QString& refused, const COpsBase& ops, const ShownMove& shown)
{
    auto text = [&](const char* key, const QString& def) { return refusalText(formName, refused, key, def); };
    switch (ops.LastErrorKind()) {
    case COpsBase::ErrorKind::Locked: {
        const COpsBase::LockHolder lock = ops.LastLock();
        QString t = lock.BillID == shown.sourceBillID
                        ? text("Msg_LockedBy", QStringLiteral("该台已经由{@UserName}在{@LockTime}锁定！"))
                        : text("Msg_TargetLockedBy", QStringLiteral("目标台已经由{@UserName}在{@LockTime}锁定！"));
        t.replace(QStringLiteral("{@UserName}"), lock.UserName);
        t.replace(QStringLiteral("{@LockTime}"),
                  lock.LockTime.isValid() ? lock.LockTime.toString(QStringLiteral("HH:mm")) : QString());
        return t;
    }
    case COpsBase::ErrorKind::BillChanged:
        return ChangedRefusal(formName, refused, shown);
    default:
        return {};
    }
}

QString ChangedRefusal(const QString& formName, const QString& refused, const ShownMove& shown)
{
    auto text = [&](const char* key, const QString& def) { return refusalText(formName, refused, key, def); };
    cBill source;
    if (!source.Load(shown.sourceBillID))
        return text("Msg_BillClosed", QStringLiteral("帐单不存在或者已经结帐！"));
    if (source.TableID() != shown.sourceTableID || source.SubTableNo() != shown.sourceSubTableNo) {
        QString t = text("Msg_BillMoved", QStringLiteral("帐单已经转到{@Table}！"));
        t.replace(QStringLiteral("{@Table}"), placeText(source.TableID(), source.SubTableNo()));
        return t;
    }
    if (source.IsChecked()) return text("Msg_BillPreChecked", QStringLiteral("帐单已经埋单！"));
    if (!shown.itemID.isEmpty()) {
        cBillItem item;
        if (!item.Load(shown.itemID) || item.BillID() != shown.sourceBillID)
            return text("Msg_ItemMoved", QStringLiteral("该菜品已经不在本单！"));
    }
    if (!shown.targetBillID.isEmpty()) {
        cBill target;
        if (target.Load(shown.targetBillID) && target.IsChecked())
            return text("Msg_BillChecked", QStringLiteral("目标台已经埋单！"));
        return text("Msg_TargetChanged", QStringLiteral("目标台的帐单已经结帐或者转走，请重新输入！"));
    }
    return {};
}
