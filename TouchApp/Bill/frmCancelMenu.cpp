/*
 * Returns a quantity of one bill line through a keypad dialog that is widened by one column for a
 * grid of cancel reasons. ShowMe creates the dialog over the active window, and Fill loads the
 * line and puts the quantity still unreturned into the single field. ExtraLoadStep fills the
 * reason buttons from the stored reasons. DoOK refuses a zero quantity or one above what remains,
 * asks for the right or an authoriser, and then writes the return through BillItemOps. The dialog
 * closes with OK only when that write succeeds.
 */
#include "frmCancelMenu.h"

#ifndef Q_MOC_RUN
#include "CBusiness.h"
#include "cCancelReason.h"
#include "cMenu.h"
#endif
#include "cLanguage.h"
#include "frmAlert.h"
#include "HelpTopics.h"
#include "modCheckUser.h"
#include "modControls.h"
#include "modLanguage.h"
#include "modPublic.h"
#include "Twips.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
constexpr int kRightCancelMenu = 13;
// The reason grid on the right of the keypad, at design size.
constexpr int kReasonTop = 960;    // twips
constexpr int kReasonBottom = 6060; // twips
constexpr int kReasonGap = 90;     // twips
constexpr int kColumnWidth = 300;  // pixels added on the right for the grid
} // namespace

bool frmCancelMenu::ShowMe(const QString& sBillItemID)
{
    if (sBillItemID.isEmpty()) return false;
    // A QPointer, so the deletes below do nothing if the dialog was already destroyed while it was
    // open.
    QPointer<frmCancelMenu> dlg = new frmCancelMenu(QApplication::activeWindow());
    if (!dlg->Fill(sBillItemID)) {
        delete dlg;
        return false;
    }
    const bool ok = dlg->showModal();
    delete dlg;
    // Runs the events queued while the dialog closed before the caller goes on.
    QApplication::processEvents();
    return ok;
}

frmCancelMenu::frmCancelMenu(QWidget* parent) : cBillKeypad(QStringLiteral("frmCancelMenu"), parent)
{
    mAllowPoint = true;
    mEnterMoves = false;
    buildFields({{QStringLiteral("菜品数量:"), 8, false}}, QStringLiteral("【退菜】请选择退菜原因并输入要退菜的数量："),
                QStringLiteral("(请选择退菜原因，并输入要退菜的数量，然后点击“确定”按钮)"));
    // The old width is kept before widening, so the reason column starts near where the keypad
    // ended.
    const int left = width();
    resize(width() + kColumnWidth, height());
    lblBack[0]->resize(size());
    const int gap = Twips::ToPixels(kReasonGap);
    const int top = Twips::ToPixels(kReasonTop);
    const int rows = 4;
    // The four rows share the height from top to kReasonBottom, each less one gap; the two columns
    // share 300 pixels less a 20-pixel margin and one gap. With a gap of 6 pixels, for example,
    // each cell is (300 - 20 - 6) / 2 = 137 pixels wide.
    const int cellH = (Twips::ToPixels(kReasonBottom) - top) / rows - gap;
    const int cellW = (kColumnWidth - 20 - gap) / 2;
    auto* tmpl = new QPushButton(QStringLiteral("客人要求"), this);
    tmpl->setObjectName(QStringLiteral("ctlReasons"));
    tmpl->setCheckable(true);
    tmpl->setFocusPolicy(Qt::NoFocus);
    tmpl->setAutoDefault(false);
    QFont f = tmpl->font();
    f.setPointSize(12);
    f.setBold(true);
    tmpl->setFont(f);
    tmpl->setGeometry(left - 10, top, cellW, cellH);
    tmpl->setVisible(false);
    // Element 0 is the hidden template, so reason buttons are indexed from 1.
    ctlReasons.append(tmpl);
    mReasonGroup = new QButtonGroup(this);
    mReasonGroup->setExclusive(true);
    lblCaption->resize(width() - 40, lblCaption->height());
    lblInfo->resize(width() - 40, lblInfo->height());
    load(QString::fromLatin1(HelpTopics::CancelMenu));
}

void frmCancelMenu::LoadMessages()
{
    auto text = [this](const char* key, const QString& def) { return FormText(msFormName, QLatin1String(key), def); };
    msTitle = text("Msg_Title", QStringLiteral("【退菜】"));
    msInclude = text("Msg_Include", QStringLiteral(", 共"));
    msCancelMenu = text("Msg_CancelMenu", QStringLiteral("退菜"));
    msCancelMenuLeft = FormLanguage().getValue(QStringLiteral("Msg_CancelMenu"), QStringLiteral("Left"),
                                               QStringLiteral("退菜："));
    msCancelAmountZero = text("Msg_CancelAmountZero", QStringLiteral("退菜失败：退菜数量不能等于0!"));
    msCancelAmountOutOfOrder =
        text("Msg_CancelAmountOutOfOrder", QStringLiteral("退菜失败：退菜数量不能大于点菜数量!"));
    msNoPrivilege = text("Msg_NoPrivilege", QStringLiteral("不允许退菜：您的权限不足！"));
    msCancelMenuFault = text("Msg_CancelMenuFault", QStringLiteral("退菜失败!"));
}

void frmCancelMenu::ExtraLoadStep()
{
    LoadReasons();
}

void frmCancelMenu::LoadReasons()
{
    // A grid of 4 rows by 2 columns; the loop below stops at the last button, so reasons beyond
    // that count get none.
    LoadControlGrid(4, 2, ctlReasons, Twips::ToPixels(kReasonGap), false);
    cCancelReasons reasons;
    reasons.AddOrder(1, RecordOrder::Asc);
    reasons.Query();
    for (int i = 1; i < ctlReasons.size(); ++i) {
        QPushButton* b = ctlReasons[i];
        b->setCheckable(true);
        // The button's id in the exclusive group is its index, so checking one reason unchecks the
        // others.
        mReasonGroup->addButton(b, i);
        connect(b, &QPushButton::clicked, this, [this, i] { ctlReasons_Click(i); });
        // Reasons are read from index 1, in the same order as the buttons. Buttons past the reason
        // count are hidden and their tag is cleared, and ReasonText skips hidden buttons.
        if (i <= reasons.Count()) {
            b->setText(reasons.Item(i)->ReasonText());
            b->setProperty("Tag", reasons.Item(i)->ReasonID());
            b->setVisible(true);
        } else {
            b->setText(QString());
            b->setProperty("Tag", QString());
            b->setVisible(false);
        }
    }
    // The first reason is preselected, so a return made without touching the grid still carries a
    // reason.
    if (reasons.Count() > 0 && ctlReasons.size() > 1) ctlReasons[1]->setChecked(true);
}

void frmCancelMenu::ctlReasons_Click(int index)
{
    // Checks the pressed reason again, so a press never leaves the group empty, then returns focus
    // to the quantity field.
    if (index > 0 && index < ctlReasons.size()) ctlReasons[index]->setChecked(true);
    SelectField(0);
}

bool frmCancelMenu::Fill(const QString& sBillItemID)
{
    cBillItem item;
    if (!item.Load(sBillItemID)) return false;
    mBillItem = item;
    cMenu menu;
    menu.Load(item.MenuID());
    // The quantity ordered less the quantity already returned; for example, 5 ordered with 2
    // returned gives 3. It becomes the default quantity and is shown in the caption.
    const QString remaining = KeypadValue::AmountText(item.MenuAmount() - item.CancelAmount());
    txtInput[0]->setText(remaining);
    SelectField(0);
    lblCaption->setText(msTitle + item.MenuID() + QLatin1Char('-') + item.MenuName() + msInclude + QLatin1Char(' ') +
                        remaining + QLatin1Char(' ') + menu.MenuUnit());
    return true;
}

QString frmCancelMenu::ReasonText() const
{
    // Only a visible, checked button counts, and its text is wrapped with the prefix, as in
    // "(退菜：客人要求)".
    for (int i = 1; i < ctlReasons.size(); ++i)
        if (!ctlReasons[i]->isHidden() && ctlReasons[i]->isChecked())
            return QLatin1Char('(') + msCancelMenuLeft + ctlReasons[i]->text() + QLatin1Char(')');
    return QString();
}

void frmCancelMenu::DoOK()
{
    const QString reason = ReasonText();
    const Currency q = KeypadValue::LeadingCurrency(txtInput[0]->text());
    // A zero quantity is refused before any right is asked for.
    if (q == Currency()) {
        frmAlert::ShowMe(msCancelAmountZero, 4000);
        SelectField(0);
        return;
    }
    // With 3 left, typing 4 is refused here, before authorisation.
    if (q > mBillItem.MenuAmount() - mBillItem.CancelAmount()) {
        frmAlert::ShowMe(msCancelAmountOutOfOrder, 4000);
        SelectField(0);
        return;
    }
    QString authoriser;
    // authoriser comes back set when a supervisor approves in place of the user.
    if (!AuthoriseOperation(csCancelMenu, kRightCancelMenu, msCancelMenu, msNoPrivilege, authoriser)) {
        SelectField(0);
        return;
    }
    // Without the business object the dialog stays open and shows nothing.
    if (!gBusiness) return;
    bool ok = false;
    {
        // The write checks the quantity again against the line as stored.
        AuthoriserScope<CBillItemOps> scope(gBusiness->BillItemOps(), authoriser, gUserID);
        gBusiness->BillItemOps().CancelItem(mBillItem.BillItemID(), q, 1, reason, QString(), ok);
    }
    if (!ok) {
        frmAlert::ShowMe(msCancelMenuFault, 4000);
        SelectField(0);
        return;
    }
    // Closing with OK happens only after a successful write, so ShowMe returns true only then.
    closeOK();
}
