#include "modTableSeams.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSeams, "qov.tables")

namespace {

TableFloorSeams defaults()
{
    TableFloorSeams s;
    // The open-table dialog (frmOpenTable::ShowMe) replaces this.
    s.OpenTable = [](const QString& id) { qCInfo(lcSeams) << "open-table dialog not built; table" << id; };
    // The enter-table dialog (frmEnterTable::ShowMe) replaces this.
    s.EnterTable = [](const QString& id) { qCInfo(lcSeams) << "enter-table dialog not built; table" << id; };
    // The bill view (frmBillInfo::ShowBill, then ShowMe) replaces this.
    s.ShowBill = [](const QString& id) { qCInfo(lcSeams) << "bill view not built; bill" << id; };
    // The sold-out dish screen (frmMenus::ShowMe) replaces this.
    s.ShowSoldOut = [] { qCInfo(lcSeams) << "sold-out screen not built"; };
    // The bill view reports its bill here while it is visible (gBillInfoLoaded first).
    s.CurrentBill = [] { return OnLineBill{}; };
    return s;
}

} // namespace

TableFloorSeams& FloorSeams()
{
    static TableFloorSeams seams = defaults();
    return seams;
}

void ShowOpenTableDialog(const QString& sTableID)
{
    if (FloorSeams().OpenTable) FloorSeams().OpenTable(sTableID);
}

void ShowEnterTableDialog(const QString& sTableID)
{
    if (FloorSeams().EnterTable) FloorSeams().EnterTable(sTableID);
}

void ShowBillInBillView(const QString& sBillID)
{
    if (FloorSeams().ShowBill) FloorSeams().ShowBill(sBillID);
}

void ShowSoldOutScreen()
{
    if (FloorSeams().ShowSoldOut) FloorSeams().ShowSoldOut();
}

OnLineBill BillViewCurrentBill()
{
    return FloorSeams().CurrentBill ? FloorSeams().CurrentBill() : OnLineBill{};
}
