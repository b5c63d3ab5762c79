/*
 * Runs the cooking-way amount keypad modally and copies the typed amount back to the caller.
 */
#include "frmCookwayAmount.h"

#include "HelpTopics.h"

#include <QApplication>
#include <QPointer>

bool frmCookwayAmount::ShowMe(Currency& cCookwayAmount)
{
    QPointer<frmCookwayAmount> dlg = new frmCookwayAmount(QApplication::activeWindow());
    dlg->Fill(cCookwayAmount);
    const bool ok = dlg->showModal();
    // The QPointer is null if the dialog was destroyed during the modal loop; the amount then
    // stays as passed in.
    if (dlg) cCookwayAmount = dlg->Amount();
    delete dlg;
    return ok;
}

frmCookwayAmount::frmCookwayAmount(QWidget* parent) : cBillKeypad(QStringLiteral("frmCookwayAmount"), parent)
{
    mAllowPoint = true;
    mEnterMoves = false;
    buildFields({{QStringLiteral("做法数量:"), 8, false}}, QStringLiteral("【修改做法数量】请输入做法的数量："),
                QStringLiteral("(请输入做法数量，然后点击“确定”按钮)"));
    load(QString::fromLatin1(HelpTopics::Special));
}

void frmCookwayAmount::Fill(Currency cCookwayAmount)
{
    // The whole amount is selected so the first key replaces it.
    txtInput[0]->setText(KeypadValue::AmountText(cCookwayAmount));
    txtInput[0]->selectAll();
}
