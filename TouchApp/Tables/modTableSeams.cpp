#include "modTableSeams.h"

#include "frmEnterTable.h"
#include "frmMenus.h"
#include "frmOpenTable.h"
#include "modBillView.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSeams, "qov.tables")

namespace {

TableFloorSeams defaults()
{
    TableFloorSeams s;
    s.OpenTable = [](const QString& id) { frmOpenTable::ShowMe(id); };
    s.EnterTable = [](const QString& id) { frmEnterTable::ShowMe(id); };
    // The bill view's own seam (modBillView) until frmBillInfo lands.
    s.ShowBill = [](const QString& id) {
        BillView::ShowBill(id, QString());
        BillView::ShowMe();
    };
    s.ShowSoldOut = [] { frmMenus::Instance()->ShowMe(); };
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
