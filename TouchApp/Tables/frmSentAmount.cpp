/*
 * A keypad dialog for how much of an ordered dish is given free. ShowMe creates it over the active
 * window, Fill records the ordered amount as the upper bound and prefills the field with it, and
 * DoOK closes the dialog only for an amount that is neither zero nor above that bound.
 */
#include "frmSentAmount.h"

#include "HelpTopics.h"
#include "modLanguage.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

bool frmSentAmount::ShowMe(Currency& cMenuAmount)
{
    QPointer<frmSentAmount> dlg = new frmSentAmount(QApplication::activeWindow());
    dlg->Fill(cMenuAmount);
    // The QPointer goes null if the dialog is destroyed while modal: cMenuAmount then stays as
    // passed in. Otherwise the typed amount is written back whether or not the user confirmed.
    const bool ok = dlg->showModal();
    if (dlg) cMenuAmount = dlg->Amount();
    delete dlg;
    return ok;
}

frmSentAmount::frmSentAmount(QWidget* parent) : cBillKeypad(QStringLiteral("frmSentAmount"), parent)
{
    mAllowPoint = true;
    mEnterMoves = false;
    buildFields({{QStringLiteral("赠送数量:"), 8, false}}, QStringLiteral("【赠送】请输入赠送的数量："),
                QStringLiteral("(请选择单位并输入赠送数量，然后点击“确定”按钮)"));
    load(QString::fromLatin1(HelpTopics::ChangeMenuAmount));
}

void frmSentAmount::LoadMessages()
{
    msSentAmountZero =
        FormText(msFormName, QStringLiteral("Msg_SentAmountZero"), QStringLiteral("错误提示：赠送数量不能为零！"));
    msSentAmountOutOfRange = FormText(msFormName, QStringLiteral("Msg_SentAmountOutOfRange"),
                                      QStringLiteral("错误提示：赠送数量不能大于点菜数量！"));
}

void frmSentAmount::Fill(Currency cMenuAmount)
{
    mMaxAmount = cMenuAmount;
    txtInput[0]->setText(KeypadValue::AmountText(cMenuAmount));
    txtInput[0]->selectAll();
}

void frmSentAmount::DoOK()
{
    const Currency a = Amount();
    if (a.isZero()) {
        lblInfo->setText(msSentAmountZero);
        return;
    }
    // The bound itself passes: with 3 ordered, 3 is accepted and 3.5 is refused.
    if (a > mMaxAmount) {
        lblInfo->setText(msSentAmountOutOfRange);
        return;
    }
    closeOK();
}
