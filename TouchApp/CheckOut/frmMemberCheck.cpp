/*
 * Binds a member to the bill in view by card number. The number comes from the global card reader,
 * from a keyboard card wedge, or from typing when control 904 allows it. The constructor makes
 * room for four lines of member data, adds a side column with show-info and undo buttons, and adds
 * two hidden red flags for a lost and an expired card. Each time the form loads, ExtraLoadStep
 * sets the typing permission, resets the wedge and the last card read, and connects the reader. A
 * card read fills the field and clicks OK. DoOK checks the number, loads the member, refuses lost
 * or expired cards and calls SetMember, then closes and reloads the bill view.
 */
#include "frmMemberCheck.h"

#include "cCardReader.h"
#include "cLanguage.h"
#include "frmAlert.h"
#include "HelpTopics.h"
#include "modBillView.h"
#include "modLanguage.h"
#include "modPublic.h"
#include "VirtualKeys.h"

#ifndef Q_MOC_RUN
#include "CBusiness.h"
#endif

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
constexpr int kSideWidth = 130; // the column of the member buttons right of the keypad
}

frmMemberCheck::frmMemberCheck(QWidget* parent) : cBillKeypad(QStringLiteral("frmMemberCheck"), parent)
{
    mAllowPoint = false;
    mEnterMoves = false;
    buildFields({{QStringLiteral("会员卡号:"), 32, false}},
                QStringLiteral("【会员打折】请刷卡或者手工输入会员卡号："),
                QStringLiteral("(请刷卡或者手工输入会员卡号)"));
    // Room for the four lines of the member's data above the keypad.
    const int more = 44, padTop = lblInfo->geometry().bottom() + 8;
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != lblBack[0] && w->y() >= padTop) w->move(w->x(), w->y() + more);
    lblInfo->resize(lblInfo->width(), lblInfo->height() + more);
    resize(width(), height() + more);
    // This is taken before the side column is added, so the side buttons start 4 pixels past the
    // old right edge.
    const int left = width() + 4;
    resize(width() + kSideWidth, height());
    lblBack[0]->setGeometry(0, 0, width(), height());
    lblCaption->resize(width() - 40, lblCaption->height());
    lblInfo->resize(width() - 40, lblInfo->height());
    const QRect ok = cmdOK->geometry();
    auto side = [&](const QString& text, const QString& name, int top) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setFont(cmdOK->font());
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setGeometry(left, top, kSideWidth - 24, ok.height());
        return b;
    };
    // The show-info button lines up with OK and undo lines up with Cancel, and both take OK's
    // height.
    cmdShowInfo = side(QStringLiteral("查看会\r员资料"), QStringLiteral("cmdShowInfo"), ok.top());
    cmdUnDiscount = side(QStringLiteral("撤销会\r员打折"), QStringLiteral("cmdUnDiscount"), cmdCancel->y());
    QFont sideFont = cmdShowInfo->font();
    sideFont.setPointSize(14);
    cmdShowInfo->setFont(sideFont);
    cmdUnDiscount->setFont(sideFont);
    connect(cmdShowInfo, &QPushButton::clicked, this, &frmMemberCheck::cmdShowInfo_Click);
    connect(cmdUnDiscount, &QPushButton::clicked, this, &frmMemberCheck::cmdUnDiscount_Click);
    const QRect sel = cmdBackSpace[0]->geometry();
    // The flags stack 32 apart from the select button's top. Index 0 marks a lost card and index 1
    // an expired one, which is how cmdShowInfo uses them.
    for (int i = 0; i < 2; ++i) {
        auto* pic = new QLabel(this);
        pic->setObjectName(QStringLiteral("picFlag"));
        pic->setProperty("Index", i);
        pic->setStyleSheet(QStringLiteral("background-color: rgb(255,0,0);"));
        pic->setGeometry(left, sel.top() + i * 32, kSideWidth - 24, 28);
        // The text label is a child of the flag, so hiding the flag hides its text too.
        auto* lbl = new QLabel(i == 0 ? QStringLiteral(" 已挂失 ") : QStringLiteral(" 已过期 "), pic);
        lbl->setObjectName(QStringLiteral("lblFlag"));
        lbl->setProperty("Index", i);
        lbl->setAlignment(Qt::AlignCenter);
        lbl->setStyleSheet(QStringLiteral("color: rgb(255,255,255); font-weight: bold;"));
        lbl->setGeometry(0, 0, pic->width(), pic->height());
        pic->setVisible(false);
        picFlag << pic;
        lblFlag << lbl;
    }
    load(QString::fromLatin1(HelpTopics::MemberDiscount));
}

void frmMemberCheck::ShowMe()
{
    QPointer<frmMemberCheck> dlg = new frmMemberCheck(QApplication::activeWindow());
    dlg->showModal();
    delete dlg;
}

void frmMemberCheck::LoadMessages()
{
    auto text = [&](const char* key, const QString& def) {
        return FormText(msFormName, QLatin1String(key), def);
    };
    msEnterCard = text("Msg_EnterCard", QStringLiteral("(请刷卡或者手工输入会员卡号！)"));
    msNoMemberCard = text("Msg_NoMemberCard", QStringLiteral("卡号不存在，或者已经过期！"));
    msCardLocked = text("Msg_CardLocked", QStringLiteral("该卡号已经挂失：要使用该卡，请先解挂！"));
    msCardOutOfDate = text("Msg_CardOutOfDate", QStringLiteral("该卡号已经过期：要使用该卡，请先续卡！"));
    msMemberDiscountFault = text("Msg_MemberDiscountFault", QStringLiteral("会员打折失败！"));
    msMemberUnDiscountFault = text("Msg_MemberUnDiscountFault", QStringLiteral("撤销会员打折失败！"));
    msMemberCardID = text("Msg_MemberCardID", QStringLiteral("【会员卡号】"));
    msMemberName = text("Msg_MemberName", QStringLiteral("【会员姓名】"));
    msConsumeSum = text("Msg_ConsumeSum", QStringLiteral("【消费累计】"));
    msIntegralSum = text("Msg_IntegralSum", QStringLiteral("【积分累计】"));
    cLanguage& lang = FormLanguage();
    for (QPushButton* b : {cmdShowInfo, cmdUnDiscount}) {
        SetCaption(lang, b);
        b->setText(b->text().replace(QLatin1Char('\r'), QLatin1Char('\n')));
    }
}

void frmMemberCheck::ExtraLoadStep()
{
    // Without a business object, typing is off.
    mbAllowTyping = gBusiness && gBusiness->Control().CheckControl(904);
    for (QPushButton* b : std::as_const(btnNum))
        b->setEnabled(mbAllowTyping);
    // These are cleared so that a half-read wedge sequence or an earlier card read does not carry
    // into this showing.
    mWedge.reset();
    msCardRead.clear();
    mCardReader = gCardReader;
    if (mCardReader)
        connect(mCardReader, &cCardReader::OnReaded, this, &frmMemberCheck::mCardReader_OnReaded);
}

void frmMemberCheck::Activate()
{
    txtInput[0]->setFocus();
}

bool frmMemberCheck::Expired(const QDateTime& validDate)
{
    // An invalid date never expires. A card dated today is still valid and expires from the next
    // day on.
    return validDate.isValid() && validDate.date() < QDate::currentDate();
}

void frmMemberCheck::mCardReader_OnReaded(const QString& sCardID)
{
    // Reads that arrive while another window is active, and blank reads, are ignored.
    if (QApplication::activeWindow() != this || sCardID.trimmed().isEmpty()) return;
    CardRead(sCardID);
}

void frmMemberCheck::CardRead(const QString& card)
{
    txtInput[0]->setText(card);
    // msCardRead is stored trimmed to match the trimmed number that DoOK compares it with.
    msCardRead = card.trimmed();
    cmdOK->click();
}

bool frmMemberCheck::FormKeyDown(int vk, Qt::KeyboardModifiers shift, int fieldIndex)
{
    Q_UNUSED(fieldIndex)
    switch (mWedge.keyDown(vk, shift, cCardWedge::Dialog)) {
    case cCardWedge::Started:
        mbSwallowEnter = false;
        txtInput[0]->clear();
        return true;
    // The flag makes the Enter that follows a finished read be swallowed, because CardRead has
    // already clicked OK. Any other key clears the flag again.
    case cCardWedge::Finished:
        mbSwallowEnter = true;
        CardRead(mWedge.msReaded);
        return true;
    // Wedge digits are edited in even with typing off, so a wedge read works when 904 is off.
    case cCardWedge::Digit:
        EditKey(vk);
        return true;
    case cCardWedge::NotMine:
        break;
    }
    if (vk == VK::Return) {
        if (!mbSwallowEnter) cmdOK->click();
        mbSwallowEnter = false;
        return true;
    }
    mbSwallowEnter = false;
    if (vk == VK::Escape) {
        cmdCancel->click();
        return true;
    }
    const bool digit = (vk >= VK::Key0 && vk <= VK::Key9) || (vk >= VK::Numpad0 && vk <= VK::Numpad9);
    // With 904 off a number is never typed by hand, on any keyboard.
    if (digit && !mbAllowTyping) return true;
    // Every key ends here, and EditKey ignores all but digits, Back and Delete. True is returned
    // so the base handler never edits the field.
    EditKey(vk);
    return true;
}

void frmMemberCheck::EditKey(int vk)
{
    QLineEdit* t = txtInput[0];
    const QString text = t->text();
    const bool sel = t->hasSelectedText();
    // A selection is replaced; otherwise the edit happens at the cursor. For example, "1234" with
    // the cursor at 2 and key 5 becomes "12534" with the cursor at 3.
    const int start = sel ? t->selectionStart() : t->cursorPosition();
    const int length = sel ? int(t->selectedText().size()) : 0;
    QString digit;
    if (vk >= VK::Key0 && vk <= VK::Key9) digit = QString::number(vk - VK::Key0);
    if (vk >= VK::Numpad0 && vk <= VK::Numpad9) digit = QString::number(vk - VK::Numpad0);
    if (!digit.isEmpty()) {
        // The selected length is counted as freed, so a full field with two characters selected
        // still takes a digit.
        if (t->maxLength() > 0 && text.size() - length >= t->maxLength()) return;
        t->setText(text.left(start) + digit + text.mid(start + length));
        t->setCursorPosition(start + 1);
    } else if (vk == VK::Back) {
        if (length > 0) {
            t->setText(text.left(start) + text.mid(start + length));
            t->setCursorPosition(start);
        } else if (start > 0) {
            t->setText(text.left(start - 1) + text.mid(start));
            t->setCursorPosition(start - 1);
        }
    } else if (vk == VK::Delete && length > 0) {
        t->setText(text.left(start) + text.mid(start + length));
        t->setCursorPosition(start);
    }
}

void frmMemberCheck::DoOK()
{
    const QString billID = BillView::BillID();
    const QString card = txtInput[0]->text().trimmed();
    // With typing off, a number edited after a read, for example with Back, no longer equals
    // msCardRead and is refused.
    if (card.isEmpty() || (!mbAllowTyping && card != msCardRead)) {
        // With 904 off only a card read counts.
        lblInfo->setText(msEnterCard);
        SelectField(0);
        return;
    }
    cMember member;
    if (!member.LoadByCardNo(card)) {
        lblInfo->setText(msNoMemberCard);
        SelectField(0);
        return;
    }
    // A lost card is checked before an expired one. Both alerts leave the dialog open.
    if (member.IsLost()) return frmAlert::ShowMe(msCardLocked, 4000);
    if (Expired(member.ValidDate())) return frmAlert::ShowMe(msCardOutOfDate, 4000);
    bool ok = false;
    // The card read is the card bound, and charged at the checkout.
    if (gBusiness) gBusiness->BillOps().SetMember(billID, member.MemberID(), member.MemberCardID(), ok);
    if (!ok) return frmAlert::ShowMe(msMemberDiscountFault, 4000);
    closeOK();
    QCoreApplication::processEvents();
    BillView::ShowBill(billID, QString());
}

void frmMemberCheck::cmdShowInfo_Click()
{
    const QString card = txtInput[0]->text().trimmed();
    cMember member;
    // Both flags are hidden first so they do not linger when the number is empty or unknown.
    picFlag[0]->setVisible(false);
    picFlag[1]->setVisible(false);
    if (card.isEmpty()) {
        lblInfo->setText(msEnterCard);
    } else if (!member.LoadByCardNo(card)) {
        lblInfo->setText(msNoMemberCard);
    } else {
        picFlag[0]->setVisible(member.IsLost());
        picFlag[1]->setVisible(Expired(member.ValidDate()));
        lblInfo->setText(msMemberCardID + member.CardNo() + QLatin1Char('\n') + msMemberName +
                         member.MemberName() + QLatin1Char('\n') + msConsumeSum +
                         KeypadValue::AmountText(member.SumOfConsume()) + QLatin1Char('\n') + msIntegralSum +
                         KeypadValue::AmountText(member.SumOfIntegral()));
    }
    SelectField(0);
}

void frmMemberCheck::cmdUnDiscount_Click()
{
    const QString billID = BillView::BillID();
    bool ok = false;
    // Passing an empty member ID takes the member off the bill; no card is needed.
    if (gBusiness) gBusiness->BillOps().SetMember(billID, QString(), ok);
    if (!ok) return frmAlert::ShowMe(msMemberUnDiscountFault, 4000);
    closeOK();
    QCoreApplication::processEvents();
    BillView::ShowBill(billID, QString());
}
