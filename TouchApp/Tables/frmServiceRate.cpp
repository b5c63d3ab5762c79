/*
 * Edits the service rate of the bill shown in the bill view. ExtraLoadStep reads the stored rate.
 * A rate from 0 up to below 1 is shown as the digits after a fixed "0." label. Any other rate is
 * shown whole, with the label hidden. The textChanged hook and FormKeyDown return to digit entry
 * as soon as the user edits. TypedRate turns the field back into a rate. DoOK asks for
 * authorisation, writes the rate through the business bill operations, closes the dialog and shows
 * the bill again.
 */
#include "frmServiceRate.h"

#include "CBusiness.h"
#include "HelpTopics.h"
#include "modBillView.h"
#include "modCheckUser.h"
#include "modLanguage.h"
#include "modPublic.h"
#include "VirtualKeys.h"

#include <QLabel>

namespace {
constexpr int kRightChangeServiceRate = 18;
}

frmServiceRate::frmServiceRate(QWidget* parent) : cBillKeypad(QStringLiteral("frmServiceRate"), parent)
{
    mAllowPoint = false;
    mEnterMoves = false;
    buildFields({{QStringLiteral("服务费率:"), 4, false}}, QStringLiteral("【修改服务费率】请输入服务费率："),
                QStringLiteral("(请输入服务费率，然后点击“确定”按钮)"));
    // "0." in front of the digits, inside the field's frame.
    Label1 = new QLabel(QStringLiteral("0."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(txtInput[0]->font());
    const QRect f = txtInput[0]->geometry();
    // The label takes the left 36 pixels of the field's frame and the field shrinks by the same
    // width, so "0." sits just before the typed digits.
    Label1->setGeometry(f.left(), f.top(), 36, f.height());
    txtInput[0]->setGeometry(f.left() + 36, f.top(), f.width() - 36, f.height());
    Label1->raise();
    load(QString::fromLatin1(HelpTopics::ChangeServiceRate));
    connect(txtInput[0], &QLineEdit::textChanged, this, [this](const QString&) {
        // ExtraLoadStep sets whole mode before it writes exactly this text, so loading does not
        // end it; any edit that makes the text differ does.
        if (mbWholeRate && txtInput[0]->text() != KeypadValue::AmountText(mStoredRate)) leaveWholeRate();
    });
}

QString frmServiceRate::RateDigits(Currency rate)
{
    // The rate's text without "0." and without any point: 0.15 -> 15, 0.05 -> 05.
    QString s = KeypadValue::AmountText(rate);
    s.remove(QStringLiteral("0."));
    s.remove(QLatin1Char('.'));
    return s;
}

Currency frmServiceRate::TypedRate() const
{
    // While whole, the field text is ignored, so OK keeps a stored 1.5 as 1.5.
    if (mbWholeRate) return mStoredRate;
    // Typed "15" is read as "0.15", giving 0.15; typed "05" gives 0.05.
    return KeypadValue::LeadingCurrency(QStringLiteral("0.") + txtInput[0]->text());
}

void frmServiceRate::LoadMessages()
{
    msChangeServiceRate = FormText(msFormName, QStringLiteral("Msg_ChangeServiceRate"), QStringLiteral("修改服务费率"));
    msChangeServiceRatePrivilege = FormText(msFormName, QStringLiteral("Msg_ChangeServiceRatePrivilege"),
                                            QStringLiteral("不允许修改服务费率：您的权限不足！"));
    msChangeServiceRateFault =
        FormText(msFormName, QStringLiteral("Msg_ChangeServiceRateFault"), QStringLiteral("修改服务费率失败！"));
}

void frmServiceRate::ExtraLoadStep()
{
    mStoredRate = BillView::CurBill().ServiceRate();
    if (mStoredRate.isNegative() || mStoredRate >= Currency(1)) {
        // Not a fraction below 1: "0." and the digits would misstate it.
        mbWholeRate = true;
        Label1->setVisible(false);
        txtInput[0]->setText(KeypadValue::AmountText(mStoredRate));
    } else {
        txtInput[0]->setText(RateDigits(mStoredRate));
    }
}

void frmServiceRate::leaveWholeRate()
{
    mbWholeRate = false;
    Label1->setVisible(true);
}

bool frmServiceRate::FormKeyDown(int vk, Qt::KeyboardModifiers shift, int fieldIndex)
{
    // A key that edits replaces a whole stored rate: the user types digits after "0." again.
    if (mbWholeRate && fieldIndex == 0 &&
        ((vk >= VK::Key0 && vk <= VK::Key0 + 9) || (vk >= VK::Numpad0 && vk <= VK::Numpad0 + 9) ||
         vk == VK::Back || vk == VK::Delete)) {
        txtInput[0]->clear();
        leaveWholeRate();
        // Back and Delete only clear the field; returning true stops the base class from acting on
        // the emptied field. A digit falls through and lands in the cleared field.
        if (vk == VK::Back || vk == VK::Delete) return true;
    }
    return cBillKeypad::FormKeyDown(vk, shift, fieldIndex);
}

void frmServiceRate::Activate()
{
    cmdBackSpace_Click(0);
}

void frmServiceRate::DoOK()
{
    const QString billID = BillView::BillID();
    const Currency rate = TypedRate();
    QString authoriser;
    if (!AuthoriseOperation(csChangeServiceRate, kRightChangeServiceRate, msChangeServiceRate,
                            msChangeServiceRatePrivilege, authoriser))
        return;
    if (!gBusiness) {
        lblInfo->setText(msChangeServiceRateFault);
        return;
    }
    bool ok = false;
    {
        // The braces end the scope right after the write, before the result is checked or shown.
        AuthoriserScope<CBillOps> scope(gBusiness->BillOps(), authoriser, gUserID);
        gBusiness->BillOps().ChangeServiceRate(billID, rate, ok);
    }
    if (!ok) {
        lblInfo->setText(msChangeServiceRateFault);
        return;
    }
    // The dialog closes first; the bill is then shown again, read after the write.
    closeOK();
    BillView::ShowBill(billID, QString());
}
