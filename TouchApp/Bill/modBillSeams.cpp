#include "modBillSeams.h"

#include "frmCheckOut.h"
#include "frmDoDiscount.h"
#include "frmMemberCheck.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBillSeams, "qov.bill")

namespace {

BillViewSeams defaults()
{
    BillViewSeams s;
    // Replaced by frmOrderMenu::ShowMe when the ordering screen lands.
    s.OrderMenu = [] { qCInfo(lcBillSeams) << "ordering screen not built"; };
    s.CheckOut = [](const QString& billID) { return frmCheckOut::ShowMe(billID); };
    s.DoDiscount = [] { frmDoDiscount::ShowMe(); };
    s.MemberCheck = [] { frmMemberCheck::ShowMe(); };
    return s;
}

} // namespace

BillViewSeams& BillSeams()
{
    static BillViewSeams seams = defaults();
    return seams;
}

void ShowOrderMenu()
{
    if (BillSeams().OrderMenu) BillSeams().OrderMenu();
}

bool ShowCheckOut(const QString& billID)
{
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
