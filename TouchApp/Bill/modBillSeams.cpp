/*
 * Holds the hand-over points of the bill view in one shared set, filled with the real dialogs, and
 * each Show function calls its entry only when it is set.
 */
#include "modBillSeams.h"

#include "frmCheckOut.h"
#include "frmDoDiscount.h"
#include "frmMemberCheck.h"
#include "frmOrderMenu.h"

namespace {

BillViewSeams defaults()
{
    BillViewSeams s;
    s.OrderMenu = [] { frmOrderMenu::Instance()->ShowMe(); };
    s.CheckOut = [](const QString& billID) { return frmCheckOut::ShowMe(billID); };
    s.DoDiscount = [] { frmDoDiscount::ShowMe(); };
    s.MemberCheck = [] { frmMemberCheck::ShowMe(); };
    return s;
}

} // namespace

BillViewSeams& BillSeams()
{
    // Built once on first use; a member that is replaced here changes every later call.
    static BillViewSeams seams = defaults();
    return seams;
}

void ShowOrderMenu()
{
    if (BillSeams().OrderMenu) BillSeams().OrderMenu();
}

bool ShowCheckOut(const QString& billID)
{
    // An empty CheckOut entry counts as not settled.
    return BillSeams().CheckOut ? BillSeams().CheckOut(billID) : false;
}

void ShowDoDiscount()
{
    if (BillSeams().DoDiscount) BillSeams().DoDiscount();
}

void ShowMemberCheck()
{
    if (BillSeams().MemberCheck) BillSeams().MemberCheck();
}
