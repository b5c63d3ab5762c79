/*
 * Builds the discount dialog on the bill keypad by shifting the keypad right to make room for a
 * column of scheme buttons, putting a fixed "0." label in front of the rate field, and adding an
 * undo button. When the form loads, the schemes in use are queried and turned into checkable
 * buttons. Pressing a scheme writes its rate into the field, either as the two digits after "0."
 * or, for rates outside (0,1), as a whole value with the "0." hidden. The mbWholeRate flag is
 * shared by the text-change handler, FormKeyDown and TypedRate. DoOK reads the rate back, checks
 * it, asks for the discount right and applies the discount through the business bill operations,
 * then closes and reloads the bill view.
 */
#include "frmDoDiscount.h"

#include "cLanguage.h"
#include "HelpTopics.h"
#include "modBillView.h"
#include "modCheckOutForms.h"
#include "modCheckUser.h"
#include "modControls.h"
#include "modLanguage.h"
#include "modPublic.h"
#include "VbFormat.h"
#include "VirtualKeys.h"

#ifndef Q_MOC_RUN
#include "CBusiness.h"
#endif
#include "CUserRights.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
// Every direct child is moved right by this width plus 20 to free the scheme column.
constexpr int kSchemeWidth = 200; // the column of scheme buttons left of the keypad
constexpr int kGap = 6;
} // namespace

frmDoDiscount::frmDoDiscount(QWidget* parent) : cBillKeypad(QStringLiteral("frmDoDiscount"), parent)
{
    mAllowPoint = false;
    mEnterMoves = false;
    buildFields({{QStringLiteral("折 扣 率:"), 2, false}},
                QStringLiteral("【打折】请选择打折方式并输入折扣率："),
                QStringLiteral("(请选择打折方式并输入折扣率，然后点击“打折”按钮)"));
    cmdOK->setText(QStringLiteral("打折"));
    cmdCancel->setText(QStringLiteral("取消"));
    // The keypad moves right; the schemes take a column on the left.
    const int shift = kSchemeWidth + 20;
    // This runs before the "0." label, the undo button and the scheme template exist, so those
    // keep the coordinates they are given below.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != lblBack[0]) w->move(w->x() + shift, w->y());
    // The caption was shifted too, so it is put back at x 20. Since width() is still the old width
    // here, the caption spans the new width less 40.
    lblCaption->setGeometry(20, lblCaption->y(), width() + shift - 40, lblCaption->height());
    resize(width() + shift, height());
    // The background is re-spanned because it was excluded from the move and must cover the
    // widened dialog.
    lblBack[0]->setGeometry(0, 0, width(), height());

    // "0." in front of the digits, inside the field's frame.
    auto* point = new QLabel(QStringLiteral("0."), this);
    point->setObjectName(QStringLiteral("lblPoint"));
    point->setProperty("Index", 0);
    point->setFont(txtInput[0]->font());
    const QRect f = txtInput[0]->geometry();
    point->setGeometry(f.left(), f.top(), 36, f.height());
    // The field gives up its left 36 pixels to the label, so "0." and the digits read as one value
    // inside the same frame.
    txtInput[0]->setGeometry(f.left() + 36, f.top(), f.width() - 36, f.height());
    point->installEventFilter(this);
    lblPoint << point;

    // Undo sits in the info line's place under the field's select button.
    cmdUnDiscount = new QPushButton(QStringLiteral("撤销\r打折"), this);
    cmdUnDiscount->setObjectName(QStringLiteral("cmdUnDiscount"));
    cmdUnDiscount->setFont(cmdBackSpace[0]->font());
    cmdUnDiscount->setFocusPolicy(Qt::NoFocus);
    cmdUnDiscount->setAutoDefault(false);
    const QRect sel = cmdBackSpace[0]->geometry();
    cmdUnDiscount->setGeometry(sel.left(), sel.bottom() + 8, sel.width(), 52);
    // The info line is narrowed to end 8 pixels left of the select button's column, because the
    // undo button now sits in that column.
    lblInfo->setGeometry(lblInfo->x(), lblInfo->y() + 4, sel.left() - lblInfo->x() - 8, lblInfo->height());
    connect(cmdUnDiscount, &QPushButton::clicked, this, &frmDoDiscount::cmdUnDiscount_Click);

    // Scheme buttons: element 0 the template; lblBack(1) marks how far down they may go.
    auto* tmpl = new QPushButton(this);
    tmpl->setObjectName(QStringLiteral("ctlDiscounts"));
    tmpl->setCheckable(true);
    tmpl->setAutoExclusive(true);
    tmpl->setFocusPolicy(Qt::NoFocus);
    tmpl->setAutoDefault(false);
    QFont tf = tmpl->font();
    tf.setPointSize(14);
    tf.setBold(true);
    tmpl->setFont(tf);
    tmpl->setGeometry(20, 60, kSchemeWidth, 56);
    tmpl->setVisible(false);
    ctlDiscounts << tmpl;
    auto* edge = new QLabel(this);
    edge->setObjectName(QStringLiteral("lblBack"));
    edge->setProperty("Index", 1);
    // This is placed after the resize, so the edge lies 20 pixels above the final bottom.
    // LoadDiscounts measures the room for the buttons down to this edge.
    edge->setGeometry(20, height() - 20, kSchemeWidth, 1);
    edge->setVisible(false);
    lblBack << edge;

    load(QString::fromLatin1(HelpTopics::DoDiscount));
    connect(txtInput[0], &QLineEdit::textChanged, this, [this](const QString& text) {
        // A whole rate stays whole only while the field still shows its exact text. Any other text
        // means the user has edited it, so the "0." comes back.
        if (mbWholeRate && text != KeypadValue::AmountText(mWholeRate)) SetWholeRate(false);
    });
}

void frmDoDiscount::ShowMe()
{
    QPointer<frmDoDiscount> dlg = new frmDoDiscount(QApplication::activeWindow());
    dlg->showModal();
    delete dlg;
}

void frmDoDiscount::LoadMessages()
{
    msDoDiscountPrivilege = FormText(msFormName, QStringLiteral("Msg_DoDiscountPrivilege"),
                                     QStringLiteral("不允许打折：您的权限不足！"));
    msDoDiscountFault =
        FormText(msFormName, QStringLiteral("Msg_DoDiscountFault"), QStringLiteral("打折失败！"));
    msUnDiscountFault =
        FormText(msFormName, QStringLiteral("Msg_UnDiscountFault"), QStringLiteral("撤销打折失败！"));
    msRateInvalid = FormText(msFormName, QStringLiteral("Msg_RateInvalid"),
                             QStringLiteral("折扣率必须大于0且不大于1，请重新输入！"));
    msNoDiscount = FormText(msFormName, QStringLiteral("Msg_NoDiscount"),
                            QStringLiteral("(该打折方式不打折：折扣率为1，点击“打折”按钮即可应用)"));
    cLanguage& lang = FormLanguage();
    SetCaption(lang, cmdUnDiscount);
    cmdUnDiscount->setText(cmdUnDiscount->text().replace(QLatin1Char('\r'), QLatin1Char('\n')));
    msInfo = lblInfo->text();
}

void frmDoDiscount::ExtraLoadStep()
{
    LoadDiscounts();
}

void frmDoDiscount::LoadDiscounts()
{
    cDiscounts discounts;
    discounts.AddCondition(5, RecordOp::Equals, false); // schemes in use
    discounts.AddOrder(1, RecordOrder::Asc);
    discounts.Query();
    const int n = discounts.Count();
    QPushButton* tmpl = ctlDiscounts[0];
    if (n > 0) {
        // The buttons share the room down to lblBack(1); they never grow.
        const int h = (lblBack[1]->y() - tmpl->y() - n * kGap) / n;
        if (h < tmpl->height()) tmpl->resize(tmpl->width(), std::max(h, 1));
    }
    LoadControlGrid(n, 1, ctlDiscounts, kGap, false);
    // Button i carries scheme i's ID in "Tag"; DoOK and SelectDiscount read the scheme back from
    // this tag.
    for (int i = 1; i < ctlDiscounts.size(); ++i) {
        const auto d = discounts.Item(i);
        QPushButton* b = ctlDiscounts[i];
        b->setText(d->DiscountName());
        b->setProperty("Tag", d->DiscountID());
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setFocusPolicy(Qt::NoFocus);
        CheckOutForms::MarkWhenChecked(b);
        b->setVisible(true);
        // The rate is filled in on press rather than on click.
        connect(b, &QPushButton::pressed, this, [this, i] { SelectDiscount(i); });
    }
    // The first scheme is preselected, so OK has a scheme even if the user only types a rate.
    if (n > 0) {
        ctlDiscounts[1]->setChecked(true);
        SelectDiscount(1);
    }
}

void frmDoDiscount::SetWholeRate(bool whole)
{
    mbWholeRate = whole;
    lblPoint[0]->setVisible(!whole);
    lblInfo->setText(whole ? msNoDiscount : msInfo);
}

void frmDoDiscount::SelectDiscount(int index)
{
    if (index < 1 || index >= ctlDiscounts.size()) return;
    ctlDiscounts[index]->setChecked(true);
    cDiscount d;
    // If the scheme fails to load, the field and the mode are left as they were.
    if (!d.Load(ctlDiscounts[index]->property("Tag").toString())) return;
    const Currency rate = d.DiscountRate();
    // A rate of 0 or below is shown whole as well; DoOK then refuses it as invalid.
    if (rate >= Currency(1) || rate <= Currency()) {
        // Not a fraction below 1: "0." and two digits would misstate it
        // (1.00 would read as 0.00, a free bill).
        mWholeRate = rate;
        txtInput[0]->setText(KeypadValue::AmountText(rate));
        SetWholeRate(true);
    } else {
        SetWholeRate(false);
        // For example, 0.85 formats as "0.85" and right(2) gives "85", while 0.5 gives "0.50" and
        // so "50".
        txtInput[0]->setText(Format(rate, QStringLiteral("0.00")).right(2));
    }
    if (txtInput[0]->isEnabled()) SelectField(0);
}

int frmDoDiscount::SelectedDiscount() const
{
    // The search starts at 1 so the hidden template never counts. A result of 0 makes DoOK return
    // without a message.
    for (int i = 1; i < ctlDiscounts.size(); ++i)
        if (ctlDiscounts[i]->isChecked()) return i;
    return 0;
}

std::optional<Currency> frmDoDiscount::TypedRate() const
{
    // In whole mode the stored rate is returned, not the field text.
    if (mbWholeRate) return mWholeRate;
    const QString digits = txtInput[0]->text().trimmed();
    if (digits.isEmpty()) return std::nullopt;
    // For example, "85" becomes "0.85", which is 0.85, and "5" becomes "0.5", which is 0.5.
    return KeypadValue::LeadingCurrency(QStringLiteral("0.") + digits);
}

bool frmDoDiscount::FormKeyDown(int vk, Qt::KeyboardModifiers shift, int fieldIndex)
{
    // A key that edits replaces a whole rate: the user types digits after "0." again.
    if (mbWholeRate && fieldIndex == 0 &&
        ((vk >= VK::Key0 && vk <= VK::Key0 + 9) || (vk >= VK::Numpad0 && vk <= VK::Numpad0 + 9) ||
         vk == VK::Back || vk == VK::Delete)) {
        txtInput[0]->clear();
        SetWholeRate(false);
        // The digit still goes on to the base handler and lands in the now empty field. Back and
        // Delete are consumed, so they only clear the field.
        if (vk == VK::Back || vk == VK::Delete) return true;
    }
    return cBillKeypad::FormKeyDown(vk, shift, fieldIndex);
}

void frmDoDiscount::Activate()
{
    SelectField(0);
}

void frmDoDiscount::DoOK()
{
    const QString billID = BillView::BillID();
    const int index = SelectedDiscount();
    if (index == 0) return;
    const QString discountID = ctlDiscounts[index]->property("Tag").toString();
    const QString discountName = ctlDiscounts[index]->text();
    const std::optional<Currency> rate = TypedRate();
    // 0 (a free bill) and more than 1 are no discount rates.
    if (!rate || *rate <= Currency() || *rate > Currency(1)) {
        lblInfo->setText(msRateInvalid);
        SelectField(0);
        return;
    }
    QString authoriser;
    const auto right = [&](const QString& user) {
        // The right is refused when there is no rights object or no user name, and it is checked
        // for this scheme at this rate.
        return gUserRights && !user.isEmpty() && gUserRights->HasDiscountRight(user, discountID, *rate);
    };
    if (!AuthoriseOperation(csDoDiscount, right, discountName, msDoDiscountPrivilege, authoriser)) return;
    if (!gBusiness) {
        lblInfo->setText(msDoDiscountFault);
        return;
    }
    bool ok = false;
    {
        // The braces end the scope object right after DoDiscount, before the result is checked.
        AuthoriserScope<CBillOps> scope(gBusiness->BillOps(), authoriser, gUserID);
        gBusiness->BillOps().DoDiscount(billID, discountID, *rate, ok);
    }
    if (!ok) {
        lblInfo->setText(msDoDiscountFault);
        return;
    }
    closeOK();
    // Pending events, such as the dialog closing, run before the bill view is reloaded.
    QCoreApplication::processEvents();
    BillView::ShowBill(billID, QString());
}

void frmDoDiscount::cmdUnDiscount_Click()
{
    const QString billID = BillView::BillID();
    bool ok = false;
    // Undo applies rate 1 with an empty scheme and needs no right. Without gBusiness, ok stays
    // false and the fault is shown.
    if (gBusiness) gBusiness->BillOps().DoDiscount(billID, QString(), Currency(1), ok);
    if (!ok) {
        lblInfo->setText(msUnDiscountFault);
        return;
    }
    closeOK();
    QCoreApplication::processEvents();
    BillView::ShowBill(billID, QString());
}
