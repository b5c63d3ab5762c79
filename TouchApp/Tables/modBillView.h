#pragma once

#include <functional>
#include <QString>

#ifndef Q_MOC_RUN
#include "CBusiness.h"
#endif

// Seam for the bill view (frmBillInfo), which another change builds: the
// members the table and bill dialogs use of it. It keeps the bill in view
// and the selected line, and hands "show this bill" and "bring the view up"
// to whatever registered itself (the bill view when it exists; a test). When
// frmBillInfo lands these become calls of its members.
namespace BillView {

// frmBillInfo.BillID: the bill in view ("" before any).
QString BillID();
// frmBillInfo.BillItemID: the selected line ("" when none).
QString BillItemID();
// frmBillInfo.CurBill: the bill in view read anew (empty when none loads).
cBill CurBill();
// frmBillInfo.ShowBill: the view shows billID with the line billItemID selected.
void ShowBill(const QString& billID, const QString& billItemID);
// frmBillInfo.ShowMe: brings the view up (not modally).
void ShowMe();

// What the bill view does on ShowBill and ShowMe; the default only keeps the bill.
struct Handler
{
    std::function<void(const QString& billID, const QString& billItemID)> showBill;
    std::function<void()> showMe;
};
void SetHandler(const Handler& handler);
// The view's selection changed (the bill view's line list).
void SelectItem(const QString& billItemID);

} // namespace BillView
