#pragma once

// Where the bill view hands over to the ordering screen, the checkout, the
// discount and the member dialogs. Tests put in their own through
// BillSeams() to see that a command reached them.

#include <QString>

#include <functional>

struct BillViewSeams
{
    // frmOrderMenu.ShowMe: the ordering screen for the bill in view (modeless).
    std::function<void()> OrderMenu;
    // frmCheckOut.ShowMe(sBillID): true only when the bill was settled.
    std::function<bool(const QString& sBillID)> CheckOut;
    // frmDoDiscount, shown modally; it refreshes the bill view itself.
    std::function<void()> DoDiscount;
    // frmMemberCheck, shown modally; it refreshes the bill view itself.
    std::function<void()> MemberCheck;
};

BillViewSeams& BillSeams();

void ShowOrderMenu();
bool ShowCheckOut(const QString& billID);
void ShowDoDiscount();
void ShowMemberCheck();
