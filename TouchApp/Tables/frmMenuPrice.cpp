/*
 * Edits a dish's non-member and member prices and checks them on OK. ShowMe fills both fields,
 * runs the dialog and copies the typed prices back through its references.
 */
#include "frmMenuPrice.h"

#include "frmAlert.h"
#include "frmMsgForm.h"
#include "HelpTopics.h"
#include "modLanguage.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

bool frmMenuPrice::ShowMe(Currency& cMenuPrice1, Currency& cMenuPrice2)
{
    QPointer<frmMenuPrice> dlg = new frmMenuPrice(QApplication::activeWindow());
    dlg->Fill(cMenuPrice1, cMenuPrice2);
    const bool ok = dlg->showModal();
    // The prices are read only when the dialog still exists after the modal run.
    if (dlg) {
        cMenuPrice1 = dlg->Price1();
        cMenuPrice2 = dlg->Price2();
    }
    delete dlg;
    return ok;
}

frmMenuPrice::frmMenuPrice(QWidget* parent) : cBillKeypad(QStringLiteral("frmMenuPrice"), parent)
{
    mAllowPoint = true;
    mbReactivate = false; // a refused check focuses the field it names
    buildFields({{QStringLiteral("非会员价:"), 8, false}, {QStringLiteral("会 员 价 :"), 8, false}},
                QStringLiteral("【修改菜品价格】请输入菜品的非会员价及会员价："),
                QStringLiteral("(请输入菜品的非会员价及会员价，然后点击“确定”按钮)"));
    load(QString::fromLatin1(HelpTopics::ChangeMenuPrice));
    // Every change of the non-member price becomes the member price too.
    connect(txtInput[0], &QLineEdit::textChanged, this, [this](const QString& t) { txtInput[1]->setText(t); });
}

void frmMenuPrice::LoadMessages()
{
    auto text = [this](const char* key, const char* def) {
        return FormText(msFormName, QLatin1String(key), QString::fromUtf8(def));
    };
    msEnterPrice = text("Msg_EnterPrice", "请输入非会员价！");
    msEnterMemberPrice = text("Msg_EnterMemberPrice", "请输入会员价！");
    msPriceNumeric = text("Msg_PriceNumeric", "非会员价必须是数字！");
    msMemberPriceNumeric = text("Msg_MemberPriceNumeric", "会员价必须是数字！");
    msMemberPriceLess = text("Msg_MemberPriceLess", "会员价不能大于非会员价！");
    msMemberPriceConfirm = text("Msg_MemberPriceConfirm", "会员价小于非会员价的80％，是否还要修改价格！");
}

// Field 0 must be set first. Its textChanged copy overwrites field 1, which is then set to the
// member price; in the other order both fields would end up with the non-member price.
void frmMenuPrice::Fill(Currency cMenuPrice1, Currency cMenuPrice2)
{
    txtInput[0]->setText(KeypadValue::AmountText(cMenuPrice1));
    txtInput[0]->selectAll();
    txtInput[1]->setText(KeypadValue::AmountText(cMenuPrice2));
    txtInput[1]->selectAll();
}

// Refuses, with a timed alert and focus on the field concerned, in this order: empty fields,
// non-numeric text, and a member price above the non-member one.
void frmMenuPrice::DoOK()
{
    const Currency p1 = Price1();
    const Currency p2 = Price2();
    auto refuse = [this](const QString& message, int field) {
        frmAlert::ShowMe(message, 4000);
        SelectField(field);
    };
    if (txtInput[0]->text().trimmed().isEmpty()) return refuse(msEnterPrice, 0);
    if (txtInput[1]->text().trimmed().isEmpty()) return refuse(msEnterMemberPrice, 1);
    if (!KeypadValue::IsNumericText(txtInput[0]->text())) return refuse(msPriceNumeric, 0);
    if (!KeypadValue::IsNumericText(txtInput[1]->text())) return refuse(msMemberPriceNumeric, 1);
    if (p2 > p1) return refuse(msMemberPriceLess, 1);
    // Below 80 per cent, compared exactly: p2 * 10 < p1 * 8.
    if (p2.raw() * 10 < p1.raw() * 8 && !frmMsgForm::ShowMe(msMemberPriceConfirm, 6000)) {
        SelectField(1);
        return;
    }
    closeOK();
}
