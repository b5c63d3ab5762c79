/*
 * Forwards each BillView call to the program's single frmBillInfo. After ShowBill and ShowMe it
 * also calls the installed Handler's matching function, when one is set.
 */
#include "modBillView.h"

#include "frmBillInfo.h"

namespace BillView {

namespace {
Handler& observer()
{
    static Handler h;
    return h;
}
} // namespace

bool Loaded()
{
    return frmBillInfo::Loaded();
}

QString BillID()
{
    return frmBillInfo::Instance()->BillID();
}

QString BillItemID()
{
    return frmBillInfo::Instance()->BillItemID();
}

cBill CurBill()
{
    return frmBillInfo::Instance()->CurBill();
}

void ShowBill(const QString& billID, const QString& billItemID)
{
    frmBillInfo::Instance()->ShowBill(billID, billItemID);
    if (observer().showBill) observer().showBill(billID, billItemID);
}

void ShowMe()
{
    frmBillInfo::Instance()->ShowMe();
    if (observer().showMe) observer().showMe();
}

void SelectItem(const QString& billItemID)
{
    frmBillInfo::Instance()->setBillItemID(billItemID);
}

void SetHandler(const Handler& handler)
{
    // A new handler replaces the whole previous one; passing a default Handler turns both notices
    // off.
    observer() = handler;
}

} // namespace BillView
