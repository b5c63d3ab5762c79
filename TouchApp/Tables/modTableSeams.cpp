#include "modTableSeams.h"

#include "frmBillInfo.h"
#include "frmEnterTable.h"
#include "frmMenus.h"
#include "frmOpenTable.h"
#include "modPublic.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSeams, "qov.tables")

namespace {

TableFloorSeams defaults()
{
    TableFloorSeams s;
    s.OpenTable = [](const QString& id) { frmOpenTable::ShowMe(id); };
    s.EnterTable = [](const QString& id) { frmEnterTable::ShowMe(id); };
    s.ShowBill = [](const QString& id) {
        frmBillInfo* view = frmBillInfo::Instance();
        view->ShowBill(id, QString());
        view->ShowMe();
    };
    s.ShowSoldOut = [] { frmMenus::Instance()->ShowMe(); };
    // The bill the bill view shows, while it is loaded and visible.
    s.CurrentBill = [] {
        if (!gBillInfoLoaded || !frmBillInfo::Loaded() || !frmBillInfo::Instance()->isVisible()) return OnLineBill{};
        const cBill& bill = frmBillInfo::Instance()->CurBill();
        return OnLineBill{bill.BillID(), bill.TableID(), bill.TableName()};
    };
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
