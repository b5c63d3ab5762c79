#include "modBillSeams.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBillSeams, "qov.bill")

namespace {

BillViewSeams defaults()
{
    BillViewSeams s;
    // Replaced by frmOrderMenu::ShowMe when the ordering screen lands.
    s.OrderMenu = [] { qCInfo(lcBillSeams) << "ordering screen not built"; };
    // Replaced by frmCheckOut::ShowMe when the checkout lands; until then
    // nothing is settled.
    s.CheckOut = [](const QString& billID) {
        qCInfo(lcBillSeams) << "checkout not built; bill" << billID << "stays open";
        return false;
    };
    // Replaced by the discount dialog (frmDoDiscount) when it lands.
    s.DoDiscount = [] { qCInfo(lcBillSeams) << "discount dialog not built"; };
    // Replaced by the member dialog (frmMemberCheck) when it lands.
    s.MemberCheck = [] { qCInfo(lcBillSeams) << "member dialog not built"; };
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
