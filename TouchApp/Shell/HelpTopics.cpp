/*
 * Maps a form's name to its help topic string and turns a topic's leading digits into a help
 * context number, the topic from TopicOfForm being what ContextNumber reads.
 */
#include "HelpTopics.h"

#include <QHash>

namespace HelpTopics {

QString TopicOfForm(const QString& formName)
{
    // Built once, on the first call; several forms share a topic, and "030403_MergeTable" and
    // "030403_TransferTable" both give the number 30403.
    static const QHash<QString, const char*> topics = {
        {"frmAlert", TouchApp},
        {"frmMsgForm", TouchApp},
        {"frmSetting", TouchApp},
        {"frmAccounts", CheckOut},
        {"frmCheckOut", CheckOut},
        {"frmBackGround", Desktop},
        {"frmTableStates", TableState},
        {"frmBillInfo", BillInfo},
        {"frmOrderMenu", OrderMenu},
        {"frmMenus", SetNullMenu},
        {"frmKeyboard", Others},
        {"frmMenuName", Others},
        {"frmCookwayAmount", Special},
        {"frmCheckUser", Login},
        {"frmLogin", Login},
        {"frmManagement", Logout},
        {"frmEnterTable", ViewBill},
        {"frmOpenTable", OpenTable},
        {"frmChangeTable", ChangeTable},
        {"frmMergeTable", MergeTable},
        {"frmTransferMenu", TransferMenu},
        {"frmMenuAmount", ChangeMenuAmount},
        {"frmSentAmount", ChangeMenuAmount},
        {"frmMenuPrice", ChangeMenuPrice},
        {"frmCancelMenu", CancelMenu},
        {"frmPersonAmount", ChangePeopleCount},
        {"frmServiceRate", ChangeServiceRate},
        {"frmDoDiscount", DoDiscount},
        {"frmMemberCheck", MemberDiscount},
    };
    const auto it = topics.constFind(formName);
    // An unknown form gives a null QString, for which ContextNumber returns 0.
    return it == topics.constEnd() ? QString() : QString::fromLatin1(it.value());
}

int ContextNumber(const QString& topic)
{
    qint64 n = 0;
    for (const QChar c : topic) {
        // Reading stops at the first non-digit: "030202_TableState" gives 30202, a topic with no
        // leading digit gives 0, and one whose digits pass the int range also gives 0.
        if (c < '0' || c > '9') break;
        n = n * 10 + (c.unicode() - '0');
        if (n > 0x7fffffff) return 0;
    }
    return int(n);
}

} // namespace HelpTopics
