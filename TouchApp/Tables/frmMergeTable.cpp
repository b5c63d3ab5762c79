#include "frmMergeTable.h"

#include "HelpTopics.h"
#include "modBillView.h"
#include "modCheckUser.h"
#include "modLanguage.h"
#include "modPublic.h"

namespace {
constexpr int kRightMergeTable = 10;
}

frmMergeTable::frmMergeTable(QWidget* parent) : cTargetBillDialog(QStringLiteral("frmMergeTable"), parent)
{
    mSetting = csMergeTable;
    mRightNo = kRightMergeTable;
    buildTargetDialog(QStringLiteral("【并台】请输入目标台的台号及搭台号："), QString::fromLatin1(HelpTopics::MergeTable));
}

cTargetBillDialog::Texts frmMergeTable::ReadTexts()
{
    auto text = [this](const char* key, const char* def) {
        return FormText(msFormName, QLatin1String(key), QString::fromUtf8(def));
    };
    Texts t;
    t.Operation = text("Msg_MergeTable", "并台");
    t.TheSameTable = text("Msg_TheSameTable", "不允许并台：源台不能和目标台相同！");
    t.NoTable = text("Msg_NoTable", "不允许并台：查无此台，请输入正确的台号！");
    t.NoBill = text("Msg_NoBill", "不允许并台：目标台尚未开台！");
    t.BillChecked = text("Msg_BillChecked", "不允许并台：目标台已经埋单！");
    t.BillLocked = text("Msg_BillLocked", "不允许并台：目标台已被锁定！");
    t.NoPrivilege = text("Msg_NoPrivilege", "不允许并台：您的权限不足！");
    t.Fault = text("Msg_MergeTableFault", "并台失败！");
    return t;
}

bool frmMergeTable::Write(const cBill& source, const cBill& target, const QString& authoriser)
{
    CTableOps& ops = gBusiness->TableOps();
    QString billID;
    bool ok = false;
    {
        AuthoriserScope<CTableOps> scope(ops, authoriser, gUserID);
        ops.MergeTable(source.TableID(), target.TableID(), source.SubTableNo(), target.SubTableNo(), billID,
                       QString(), ok);
    }
    if (ok) BillView::ShowBill(billID, QString());
    return ok;
}
