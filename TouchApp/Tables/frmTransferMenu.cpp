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

bool frmTransferMenu::Write(const ShownMove& source, const cBill& target, const QString& authoriser)
{
    CBillItemOps& ops = gBusiness->BillItemOps();
    bool ok = false;
    {
        // Only from the bill in view: the line may have gone to another
        // bill from another terminal meanwhile.
        AuthoriserScope<CBillItemOps> scope(ops, authoriser, gUserID);
        ops.TransferItem(BillView::BillItemID(), target.BillID(), Currency(), ok, source.sourceBillID,
                         source.sourceTableID, source.sourceSubTableNo);
    }
    // The view moves to the target bill with the moved line (it keeps its ID) selected.
    if (ok) BillView::ShowBill(target.BillID(), BillView::BillItemID());
    return ok;
}

const COpsBase& frmTransferMenu::WriteOps() const
{
    return gBusiness->BillItemOps();
}

QString frmTransferMenu::ShownItemID() const
{
    return BillView::BillItemID();
}
