#include "frmTransferMenu.h"

#include "HelpTopics.h"
#include "modBillView.h"
#include "modCheckUser.h"
#include "modLanguage.h"
#include "modPublic.h"

namespace {
constexpr int kRightTransferMenu = 1015;
}

frmTransferMenu::frmTransferMenu(QWidget* parent) : cTargetBillDialog(QStringLiteral("frmTransferMenu"), parent)
{
    mSetting = csTransferTable;
    mRightNo = kRightTransferMenu;
    buildTargetDialog(QStringLiteral("【菜品转台】请输入目标台的台号及搭台号："), QString::fromLatin1(HelpTopics::TransferMenu));
}

cTargetBillDialog::Texts frmTransferMenu::ReadTexts()
{
    auto text = [this](const char* key, const char* def) {
        return FormText(msFormName, QLatin1String(key), QString::fromUtf8(def));
    };
    Texts t;
    t.Operation = text("Msg_TransferMenu", "菜品转台");
    t.TheSameTable = text("Msg_TheSameTable", "不允许菜品转台：源台不能和目标台相同！");
    t.NoTable = text("Msg_NoTable", "不允许菜品转台：查无此台，请输入正确的台号！");
    t.NoBill = text("Msg_NoBill", "不允许菜品转台：目标台尚未开台！");
    t.BillChecked = text("Msg_BillChecked", "不允许菜品转台：目标台已经埋单！");
    t.BillLocked = text("Msg_BillLocked", "不允许菜品转台：目标台已被锁定！");
    t.NoPrivilege = text("Msg_NoPrivilege", "不允许菜品转台：您的权限不足！");
    t.Fault = text("Msg_TransferMenuFault", "菜品转台失败！");
    return t;
}

bool frmTransferMenu::Write(const cBill& source, const cBill& target, const QString& authoriser)
{
    Q_UNUSED(source)
    CBillItemOps& ops = gBusiness->BillItemOps();
    bool ok = false;
    {
        AuthoriserScope<CBillItemOps> scope(ops, authoriser, gUserID);
        ops.TransferItem(BillView::BillItemID(), target.BillID(), Currency(), ok);
    }
    // The view moves to the target bill with the moved line (it keeps its ID) selected.
    if (ok) BillView::ShowBill(target.BillID(), BillView::BillItemID());
    return ok;
}
