#include "modBillView.h"

namespace BillView {

namespace {
struct State
{
    QString billID;
    QString billItemID;
    Handler handler;
};
State& state()
{
    static State s;
    return s;
}
} // namespace

QString BillID()
{
    return state().billID;
}

QString BillItemID()
{
    return state().billItemID;
}

cBill CurBill()
{
    cBill bill;
    if (!state().billID.isEmpty()) bill.Load(state().billID);
    return bill;
}

void ShowBill(const QString& billID, const QString& billItemID)
{
    state().billID = billID;
    state().billItemID = billItemID;
    if (state().handler.showBill) state().handler.showBill(billID, billItemID);
}

void ShowMe()
{
    if (state().handler.showMe) state().handler.showMe();
}

void SetHandler(const Handler& handler)
{
    state().handler = handler;
}

void SelectItem(const QString& billItemID)
{
    state().billItemID = billItemID;
}

} // namespace BillView
