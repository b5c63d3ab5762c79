#include "frmTransferMenu.h"

#include "HelpTopics.h"
#include "modBillView.h"
#include "modCheckUser.h"
#include "modPublic.h"

namespace {
constexpr int kRightTransferMenu = 1015;
}

frmTransferMenu::frmTransferMenu(QWidget* parent) : cTargetBillDialog(QStringLiteral("frmTransferMenu"), parent)
{
    buildTargetDialog({csTransferTable, kRightTransferMenu, "Msg_TransferMenu", "菜品转台", "Msg_TransferMenuFault"},
                      HelpTopics::TransferMenu);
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
