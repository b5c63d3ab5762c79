/*
 * Supplies the merge step of the target-bill dialog. buildTargetDialog gets the merge caption,
 * right number and messages, and Write merges the source place's bill into the target's.
 */
#include "frmMergeTable.h"

#include "HelpTopics.h"
#include "modBillView.h"
#include "modCheckUser.h"
#include "modPublic.h"

namespace {
constexpr int kRightMergeTable = 10;
}

frmMergeTable::frmMergeTable(QWidget* parent) : cTargetBillDialog(QStringLiteral("frmMergeTable"), parent)
{
    buildTargetDialog({csMergeTable, kRightMergeTable, "Msg_MergeTable", "并台", "Msg_MergeTableFault"},
                      HelpTopics::MergeTable);
}

bool frmMergeTable::Write(const ShownMove& source, const cBill& target, const QString& authoriser)
{
    CTableOps& ops = gBusiness->TableOps();
    QString billID;
    bool ok = false;
    {
        // The block limits the authoriser scope to the merge call. On success the bill view shows
        // the bill ID the merge returned.
        AuthoriserScope<CTableOps> scope(ops, authoriser, gUserID);
        ops.MergeTable(source.sourceTableID, target.TableID(), source.sourceSubTableNo, target.SubTableNo(),
                       billID, QString(), ok, source.sourceBillID, target.BillID());
    }
    if (ok) BillView::ShowBill(billID, QString());
    return ok;
}

const COpsBase& frmMergeTable::WriteOps() const
{
    return gBusiness->TableOps();
}
