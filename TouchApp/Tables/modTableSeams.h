#pragma once

// Where the table floor hands over to other screens: the open-table and
// enter-table dialogs, the bill view and the sold-out dish screen. Each is
// one small function here (the sold-out screen's body is replaced when it
// lands); tests put in their own through FloorSeams().

#include "modOnLine.h"

#include <QString>

#include <functional>

struct TableFloorSeams
{
    // frmOpenTable.ShowMe(sTableID): "" lets the user type the table.
    std::function<void(const QString& sTableID)> OpenTable;
    // frmEnterTable.ShowMe(sTableID).
    std::function<void(const QString& sTableID)> EnterTable;
    // frmBillInfo.ShowBill(sBillID, "") then frmBillInfo.ShowMe.
    std::function<void(const QString& sBillID)> ShowBill;
    // frmMenus.ShowMe: the sold-out dish screen.
    std::function<void()> ShowSoldOut;
    // The bill the bill view shows while it is visible, else empty.
    std::function<OnLineBill()> CurrentBill;
};

TableFloorSeams& FloorSeams();

void ShowOpenTableDialog(const QString& sTableID);
void ShowEnterTableDialog(const QString& sTableID);
void ShowBillInBillView(const QString& sBillID);
void ShowSoldOutScreen();
OnLineBill BillViewCurrentBill();
