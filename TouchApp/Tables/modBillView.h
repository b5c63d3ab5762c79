#pragma once

#include <functional>
#include <QString>

#ifndef Q_MOC_RUN
#include "CBusiness.h"
#endif

// The bill view's public access for the table and bill dialogs, the
// ordering screen and the checkout: each call goes to the one frmBillInfo
// of the program (loaded on first use).
namespace BillView {

// The view has been loaded (the calls below load it on first use).
bool Loaded();
// frmBillInfo.BillID: the bill in view ("" before any).
QString BillID();
// frmBillInfo.BillItemID: the selected line ("" when none).
QString BillItemID();
// frmBillInfo.CurBill: the bill as the view last loaded it (empty when none loaded).
cBill CurBill();
// frmBillInfo.ShowBill: the view shows billID with the line billItemID selected.
void ShowBill(const QString& billID, const QString& billItemID);
// frmBillInfo.ShowMe: brings the view up (not modally).
void ShowMe();
// frmBillInfo.BillItemID = billItemID: selects a line of the page shown.
void SelectItem(const QString& billItemID);

// Told after the view has acted on ShowBill and ShowMe (tests watch the calls here).
struct Handler
{
    std::function<void(const QString& billID, const QString& billItemID)> showBill;
    std::function<void()> showMe;
};
void SetHandler(const Handler& handler);

} // namespace BillView
