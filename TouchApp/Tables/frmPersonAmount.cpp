/*
 * Changes the guest count of the bill in the bill view. The field starts from the stored count,
 * and OK writes the typed count and shows that bill again.
 */
#include "frmPersonAmount.h"

#include "CBusiness.h"
#include "HelpTopics.h"
#include "modBillView.h"
#include "modLanguage.h"
#include "modPublic.h"

#include <QLabel>

frmPersonAmount::frmPersonAmount(QWidget* parent) : cBillKeypad(QStringLiteral("frmPersonAmount"), parent)
{
    mAllowPoint = true;
    mEnterMoves = false;
    buildFields({{QStringLiteral("就餐人数:"), 8, false}}, QStringLiteral("【修改就餐人数】请输入就餐人数："),
                QStringLiteral("(请输入人数，然后点击“确定”按钮)"));
    load(QString::fromLatin1(HelpTopics::ChangePeopleCount));
}

void frmPersonAmount::LoadMessages()
{
    msPersonAmountFault =
        FormText(msFormName, QStringLiteral("Msg_PersonAmountFault"), QStringLiteral("修改人数失败！"));
}

void frmPersonAmount::ExtraLoadStep()
{
    // The field starts with the count stored on the bill.
    txtInput[0]->setText(QString::number(BillView::CurBill().PeopleCount()));
}

void frmPersonAmount::Activate()
{
    cmdBackSpace_Click(0);
}

void frmPersonAmount::DoOK()
{
    // The dialog closes before the bill view shows the bill again. Without gBusiness, ok stays
    // false and the fault line shows.
    const QString billID = BillView::BillID();
    const int count = KeypadValue::LeadingLong(txtInput[0]->text());
    bool ok = false;
    if (gBusiness) gBusiness->BillOps().ChangePeopleCount(billID, count, ok);
    if (!ok) {
        lblInfo->setText(msPersonAmountFault);
        return;
    }
    closeOK();
    BillView::ShowBill(billID, QString());
}
