/*
 * Runs the settlement of one bill on a touch screen. Prepare loads the bill and its due, the pay
 * subjects in use and an empty set of payment lines. The cashier checks a subject, keys an amount
 * on the on-screen pad and adds it; after every change to the lines, RefreshPayments recomputes
 * paid and change and mirrors them on the customer display. One of four buttons then hands the
 * bill to gBusiness->BillOps() as a normal checkout, a quick one in a fixed subject, one settled
 * with the lines as they are, or one left unpaid. After a stored settlement the dialog hides and
 * ShowMe reports mbResult, while a refused one keeps the dialog open.
 */
#include "frmCheckOut.h"

#include "AppPath.h"
#include "cBillKeypad.h"
#include "cLanguage.h"
#include "frmAccounts.h"
#include "frmAlert.h"
#include "frmMsgForm.h"
#include "HelpTopics.h"
#include "mod_fc_String.h"
#include "modBackground.h"
#include "modCheckOutForms.h"
#include "modCheckUser.h"
#include "modControls.h"
#include "modDisplay.h"
#include "modLanguage.h"
#include "modMain.h"
#include "modPublic.h"
#include "VbFormat.h"

#ifndef Q_MOC_RUN
#include "CBusiness.h"
#endif
#include "CCashDrawer.h"
#include "CCustomerDisplay.h"
#include "CUserRights.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>

// Log category for refused settlements, receipts that were not queued and drawer faults.
Q_LOGGING_CATEGORY(lcCheckOut, "qov.checkout")

namespace {
constexpr int kWidth = 800;
constexpr int kHeight = 660;
// At most five payment lines, one per subject; cmdAdd_Click refuses a line for a sixth subject.
constexpr int kMaxLines = 5;
// Eight subject buttons are shown, so subjects in use beyond the eighth cannot be chosen here.
constexpr int kSubjectCount = 8;
// Right numbers passed to HasRight and AuthoriseOperation for the four settlements.
constexpr int kRightCheckOut = 25;
constexpr int kRightQuickCheckOut = 26;
constexpr int kRightJustCheckOut = 27;
constexpr int kRightNullCheckOut = 28;
// Subject ID that quick checkout always charges; if it is missing or stopped, quick checkout is
// refused.
const char* const kQuickSubject = "10101";

using CheckOutForms::KeyFont;
} // namespace

// mPayments starts as an empty object so that it is never null; Prepare replaces it for each bill.
frmCheckOut::frmCheckOut(QWidget* parent) : QDialog(parent), mPayments(std::make_unique<cPayments>())
{
    lblBack = CheckOutForms::SetUpDialog(this, QStringLiteral("frmCheckOut"), kWidth, kHeight);

    const QString white = QStringLiteral("color: rgb(255,255,255);");
    auto label = [&](const QString& text, const QString& name, const QRect& r, int points) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setFont(KeyFont(points, true));
        l->setStyleSheet(white);
        l->setGeometry(r);
        return l;
    };
    auto button = [&](const QString& text, const QString& name, const QRect& r, int points) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setFont(KeyFont(points, true));
        b->setFocusPolicy(Qt::NoFocus); // the amount field keeps the focus
        b->setAutoDefault(false);
        b->setGeometry(r);
        return b;
    };

    lblSubject = label(QStringLiteral("【结帐】请选择支付方式并输入金额："), QStringLiteral("lblSubject"),
                       QRect(20, 12, kWidth - 40, 36), 15);
    // Subjects: 4 rows of 2; element 0 is the hidden template.
    for (int i = 0; i <= kSubjectCount; ++i) {
        // Button i from 1 to 8 sits at row (i-1)/2 and column (i-1)%2; for example, i = 5 is at
        // row 2, column 0. Button 0 takes the first cell but stays hidden, so indices match the
        // 1-based subject list.
        const int r = i == 0 ? 0 : (i - 1) / 2, c = i == 0 ? 0 : (i - 1) % 2;
        auto* b =
            button(QString(), QStringLiteral("ctlSubjects"), QRect(20 + c * 188, 56 + r * 62, 182, 56), 14);
        b->setCheckable(true);
        // Auto-exclusive checkable buttons act as one radio group: checking one unchecks the
        // others.
        b->setAutoExclusive(true);
        CheckOutForms::MarkWhenChecked(b);
        b->setProperty("Index", i);
        b->setVisible(false);
        connect(b, &QPushButton::clicked, this, [this] { FocusAmount(); });
        ctlSubjects << b;
    }
    lblPayment = label(QStringLiteral("已支付的结帐方式："), QStringLiteral("lblPayment"),
                       QRect(20, 310, 370, 30), 13);
    QFont lineFont = KeyFont(13, true);
    lineFont.setStyleHint(QFont::TypeWriter);
    // A monospaced face keeps the padded name and amount columns of each line aligned.
    lineFont.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("monospace")});
    for (int i = 0; i <= kMaxLines; ++i) {
        auto* b = button(QString(), QStringLiteral("ctlPayments"),
                         QRect(20, 344 + (i == 0 ? 0 : i - 1) * 54, 370, 48), 13);
        b->setFont(lineFont);
        b->setStyleSheet(QStringLiteral("text-align: left; padding-left: 8px;"));
        b->setProperty("Index", i);
        b->setVisible(false);
        // A line's Tag holds its subject ID, so tapping a line removes every line in that subject.
        connect(b, &QPushButton::clicked, this, [this, b] { RemovePayment(b->property("Tag").toString()); });
        ctlPayments << b;
    }

    lblSumToPay =
        label(QStringLiteral("应收金额"), QStringLiteral("lblSumToPay"), QRect(410, 56, 160, 40), 14);
    lblSumPaid =
        label(QStringLiteral("实收金额"), QStringLiteral("lblSumPaid"), QRect(410, 100, 160, 40), 14);
    lblChange = label(QStringLiteral("应找零￥"), QStringLiteral("lblChange"), QRect(410, 144, 160, 40), 14);
    // lblSum[0], [1] and [2] show due, paid and change, and are filled by RefreshPayments.
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("lblSum"));
        l->setProperty("Index", i);
        l->setFont(KeyFont(18, true));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setAutoFillBackground(true);
        l->setGeometry(570, 56 + i * 44, 210, 40);
        lblSum << l;
    }

    lblInput << label(QStringLiteral("金额:"), QStringLiteral("lblInput"), QRect(410, 196, 96, 50), 14);
    lblInput[0]->setProperty("Index", 0);
    auto* frame = new QLabel(this);
    frame->setObjectName(QStringLiteral("picInput"));
    frame->setProperty("Index", 0);
    frame->setAutoFillBackground(true);
    frame->setGeometry(508, 196, 272, 50);
    picInput << frame;
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("txtInput"));
    edit->setProperty("Index", 0);
    edit->setFont(KeyFont(20, true));
    edit->setFrame(false);
    // Twelve characters at most, the point included.
    edit->setMaxLength(12);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setGeometry(513, 199, 262, 44);
    // The amount comes from the on-screen keys only: nothing typed, pasted
    // or dropped reaches it.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setDragEnabled(false);
    edit->setAcceptDrops(false);
    edit->installEventFilter(this);
    txtInput << edit;
    // Clicks on the caption and the frame are caught by eventFilter to focus the field.
    for (QWidget* w : {static_cast<QWidget*>(lblInput[0]), static_cast<QWidget*>(frame)})
        w->installEventFilter(this);

    // Keypad 7 8 9 / 4 5 6 / 1 2 3 / 0 . 清空; Add and Cancel beside it.
    const int padLeft = 410, padTop = 256, key = 88, keyH = 56, gap = 6;
    // Returns cell (col, row) of a 3-by-4 grid of 88-by-56 keys with 6-pixel gaps.
    auto at = [&](int col, int row) {
        return QRect(padLeft + col * (key + gap), padTop + row * (keyH + gap), key, keyH);
    };
    btnNum.resize(10);
    for (int d = 0; d <= 9; ++d) {
        const int col = d == 0 ? 0 : (d - 1) % 3;
        // 7 8 9 go on row 0, 4 5 6 on row 1, 1 2 3 on row 2 and 0 at the left of row 3. For
        // example, d = 5 gives column 1 and row 2 - 4/3 = 1.
        const int row = d == 0 ? 3 : 2 - (d - 1) / 3;
        btnNum[d] = button(QString::number(d), QStringLiteral("btnNum"), at(col, row), 20);
        btnNum[d]->setProperty("Index", d);
        connect(btnNum[d], &QPushButton::clicked, this, [this, d] { btnNum_Click(d); });
    }
    btnPoint = button(QStringLiteral("."), QStringLiteral("btnPoint"), at(1, 3), 20);
    connect(btnPoint, &QPushButton::clicked, this, &frmCheckOut::btnPoint_Click);
    btnCls = button(QStringLiteral("清\r空"), QStringLiteral("btnCls"), at(2, 3), 14);
    connect(btnCls, &QPushButton::clicked, this, &frmCheckOut::btnCls_Click);
    // Add and Cancel form a fourth column, each two keys high, stretching to the right margin.
    const int sideLeft = padLeft + 3 * (key + gap);
    cmdAdd = button(QStringLiteral("添加"), QStringLiteral("cmdAdd"),
                    QRect(sideLeft, padTop, kWidth - 20 - sideLeft, 2 * keyH + gap), 16);
    connect(cmdAdd, &QPushButton::clicked, this, &frmCheckOut::cmdAdd_Click);
    cmdCancel =
        button(QStringLiteral("取消"), QStringLiteral("cmdCancel"),
               QRect(sideLeft, padTop + 2 * (keyH + gap), kWidth - 20 - sideLeft, 2 * keyH + gap), 16);
    connect(cmdCancel, &QPushButton::clicked, this, &frmCheckOut::cmdCancel_Click);

    // The four settlements along the bottom.
    const int bottom = padTop + 4 * (keyH + gap) + 12, w4 = (kWidth - 20 - padLeft - 3 * 8) / 4;
    auto variant = [&](const QString& text, const QString& name, int i) {
        return button(text, name, QRect(padLeft + i * (w4 + 8), bottom, w4, kHeight - 16 - bottom), 15);
    };
    cmdCheckOut = variant(QStringLiteral("结帐"), QStringLiteral("cmdCheckOut"), 0);
    cmdQuickCheckOut = variant(QStringLiteral("快速\r结帐"), QStringLiteral("cmdQuickCheckOut"), 1);
    cmdJustCheckOut = variant(QStringLiteral("实收\r结帐"), QStringLiteral("cmdJustCheckOut"), 2);
    cmdNullCheckOut = variant(QStringLiteral("零结账"), QStringLiteral("cmdNullCheckOut"), 3);
    connect(cmdCheckOut, &QPushButton::clicked, this, &frmCheckOut::cmdCheckOut_Click);
    connect(cmdQuickCheckOut, &QPushButton::clicked, this, &frmCheckOut::cmdQuickCheckOut_Click);
    connect(cmdJustCheckOut, &QPushButton::clicked, this, &frmCheckOut::cmdJustCheckOut_Click);
    connect(cmdNullCheckOut, &QPushButton::clicked, this, &frmCheckOut::cmdNullCheckOut_Click);

    // Hidden: the drawer's port is opened for each opening, so its set-up
    // button has nothing left to do.
    cmdSetComm = button(QStringLiteral("设置COM端口"), QStringLiteral("cmdSetComm"), QRect(0, 0, 10, 10), 9);
    cmdSetComm->setVisible(false);
    cmdOpenCashDrawer =
        button(QStringLiteral("打开钱箱"), QStringLiteral("cmdOpenCashDrawer"), QRect(0, 0, 10, 10), 9);
    cmdOpenCashDrawer->setVisible(false);
    // Settled also calls cmdOpenCashDrawer_Click directly; the button itself is never shown.
    connect(cmdOpenCashDrawer, &QPushButton::clicked, this, &frmCheckOut::cmdOpenCashDrawer_Click);

    // Form load: texts, help topic, scaling, the empty field, place, background.
    LoadTexts();
    SetHelpContext(this, QString::fromLatin1(HelpTopics::CheckOut));
    ScaleForm(this);
    txtInput[0]->clear();
    const QSize screen = TouchScreenSize(this);
    move((screen.width() - width()) / 2, (screen.height() - height()) / 3);
    LoadDialogBackground(this);
    // The same green goes on the field and on the frame behind it, so the two read as one input
    // box.
    QPalette fp = txtInput[0]->palette();
    fp.setColor(QPalette::Base, QColor(192, 255, 192));
    txtInput[0]->setPalette(fp);
    QPalette pp = picInput[0]->palette();
    pp.setColor(QPalette::Window, QColor(192, 255, 192));
    picInput[0]->setPalette(pp);
}

frmCheckOut::~frmCheckOut() = default;

void frmCheckOut::LoadTexts()
{
    cLanguage& lang = FormLanguage();
    lang.AppExeName = lang.programName();
    // Fills every message in T from this form's language section.
    lang.Section = objectName();
    ::LoadTexts<Texts>(T, objectName(),
                       {{&Texts::ToSelectSubject, "Msg_ToSelectSubject"},
                        {&Texts::AmountZero, "Msg_AmountZero"},
                        {&Texts::NoSubject, "Msg_NoSubject"},
                        {&Texts::PaymentOutOfRange, "Msg_PaymentOutOfRange"},
                        {&Texts::CurrencyFormat, "Msg_CurrencyFormat"},
                        {&Texts::CheckOutPrivilege, "Msg_CheckOutPrivilege"},
                        {&Texts::ChangeOutOfRange, "Msg_ChangeOutOfRange"},
                        {&Texts::QuickCheckOutConfirm, "Msg_QuickCheckOutConfirm"},
                        {&Texts::QuickCheckOutPrivilege, "Msg_QuickCheckOutPrivilege"},
                        {&Texts::JustCheckOut, "Msg_JustCheckOut"},
                        {&Texts::JustCheckOutPrivilege, "Msg_JustCheckOutPrivilege"},
                        {&Texts::JustCheckOutConfirm, "Msg_JustCheckOutConfirm"},
                        {&Texts::NullCheckOut, "Msg_NullCheckOut"},
                        {&Texts::NullCheckOutPrivilege, "Msg_NullCheckOutPrivilege"},
                        {&Texts::NullCheckOutConfirm, "Msg_NullCheckOutConfirm"},
                        {&Texts::NullCheckOutFault, "Msg_NullCheckOutFault"},
                        {&Texts::NoPayment, "Msg_NoPayment"},
                        {&Texts::CheckOutFault, "Msg_CheckOutFault"},
                        {&Texts::PrintBillFault, "Msg_PrintBillFault"},
                        {&Texts::CurrencyDefault, "Msg_CurrencyDefault"},
                        {&Texts::MemberCard, "Msg_MemberCard"},
                        {&Texts::MemberCardNull, "Msg_MemberCard_Null"},
                        {&Texts::BalanceLeft, "Msg_MemberCard_Balance_Left"},
                        {&Texts::BalanceRight, "Msg_MemberCard_Balance_Right"},
                        {&Texts::AccountSubject, "Msg_Account_Subject"},
                        {&Texts::QuickSubjectMissing, "Msg_QuickSubjectMissing"},
                        {&Texts::BillChanged, "Msg_BillChanged"},
                        {&Texts::CashDrawerFault, "Msg_CashDrawerFault"}});

    // The input caption takes the key suffixed "_0", matching its Index 0.
    SetCaption(lang, lblInput[0], QStringLiteral("_0"));
    for (QWidget* w : std::initializer_list<QWidget*>{lblSubject, lblPayment, lblSumToPay, lblSumPaid,
                                                      lblChange, cmdNullCheckOut, cmdJustCheckOut,
                                                      cmdQuickCheckOut, cmdCheckOut, cmdCancel, cmdAdd})
        SetCaption(lang, w);
    // Two-line captions carry the character 13.
    for (QPushButton* b :
         {btnCls, cmdNullCheckOut, cmdJustCheckOut, cmdQuickCheckOut, cmdCheckOut, cmdCancel, cmdAdd})
        b->setText(b->text().replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

// Must run before exec. It resets all per-bill state; if the bill cannot be loaded, it returns
// false before subjects or sums are filled.
bool frmCheckOut::Prepare(const QString& billID)
{
    txtInput[0]->clear();
    msBillID = billID;
    msMemberID.clear();
    mPayments = std::make_unique<cPayments>();
    mbResult = false;
    mBill = std::make_unique<cBill>();
    if (!mBill->Load(billID)) return false;
    // The due as loaded; SettlementRefused may later replace it with the library's recount.
    mDue = mBill->SumToPay();
    msMemberID = mBill->MemberID();
    // With no lines yet, paid is 0 and change is minus the due, shown in red.
    RefreshPayments();
    // LoadSubjects checks the first subject, so Add works without a tap.
    LoadSubjects();
    return true;
}

bool frmCheckOut::ShowMe(const QString& billID)
{
    QPointer<frmCheckOut> dlg = new frmCheckOut(QApplication::activeWindow());
    // A bill that does not load never shows the dialog, and ShowMe returns false as it would for a
    // cancel.
    if (!dlg->Prepare(billID)) {
        delete dlg;
        return false;
    }
    // exec returns when a settlement or a cancel hides the dialog.
    if (!dlg->isVisible()) dlg->exec();
    bool result = false;
    if (dlg) {
        result = dlg->mbResult;
        delete dlg;
    }
    // Queued events are processed before the caller continues.
    QCoreApplication::processEvents();
    return result;
}

QString frmCheckOut::Money(Currency value) const
{
    // Every amount on screen uses the currency format from the language file.
    return Format(value, T.CurrencyFormat);
}

void frmCheckOut::LoadSubjects()
{
    cPaySubjects subjects;
    subjects.AddCondition(6, RecordOp::Equals, false); // subjects in use
    subjects.AddOrder(1, RecordOrder::Asc);
    subjects.Query();
    for (int i = 1; i < ctlSubjects.size(); ++i) {
        QPushButton* b = ctlSubjects[i];
        // Buttons past the number of subjects are emptied and hidden; with more than eight
        // subjects, only the first eight are used.
        if (i > subjects.Count()) {
            b->setText(QString());
            b->setProperty("Tag", QString());
            b->setVisible(false);
            continue;
        }
        // Item is 1-based, matching button index i.
        const auto s = subjects.Item(i);
        b->setText(s->SubjectName());
        b->setProperty("Tag", s->SubjectID());
        b->setVisible(true);
    }
    // Only button 1 is checked; auto-exclusivity clears any other.
    if (subjects.Count() > 0) ctlSubjects[1]->setChecked(true);
}

// isVisible is false for every button until the dialog itself is shown, so before that this
// returns an empty ID. SelectSubject and cmdAdd_Click test isHidden instead.
QString frmCheckOut::SelectedSubjectID() const
{
    for (int i = 1; i < ctlSubjects.size(); ++i)
        if (ctlSubjects[i]->isVisible() && ctlSubjects[i]->isChecked())
            return ctlSubjects[i]->property("Tag").toString();
    return {};
}

// Returns false and changes nothing when no shown button carries subjectID.
bool frmCheckOut::SelectSubject(const QString& subjectID)
{
    for (int i = 1; i < ctlSubjects.size(); ++i)
        if (!ctlSubjects[i]->isHidden() && ctlSubjects[i]->property("Tag").toString() == subjectID) {
            ctlSubjects[i]->setChecked(true);
            return true;
        }
    return false;
}

// Adds the keyed amount to the checked subject, merging it into that subject's line if one exists.
// Refusals show a 4-second alert.
void frmCheckOut::cmdAdd_Click()
{
    QLineEdit* field = txtInput[0];
    auto refuse = [&](const QString& text) { frmAlert::ShowMe(text, 4000); };
    // The immediately called lambda lets each check return early and still reach the selectAll and
    // focus that follow it.
    [&] {
        QString subjectID;
        for (int i = 1; i < ctlSubjects.size(); ++i)
            if (!ctlSubjects[i]->isHidden() && ctlSubjects[i]->isChecked()) {
                subjectID = ctlSubjects[i]->property("Tag").toString();
                break;
            }
        if (subjectID.isEmpty()) return refuse(T.ToSelectSubject);
        cPaySubject subject;
        // The subject is re-read, so a subject stopped since the buttons were filled is refused.
        if (!subject.Load(subjectID) || subject.IsStop()) return refuse(T.NoSubject);
        const Currency rate = subject.Rate();
        std::shared_ptr<cPayment> found;
        for (const auto& p : *mPayments)
            if (p->SubjectID() == subjectID) {
                found = p;
                break;
            }
        // An empty field while money is owed: what covers it in this currency.
        if (field->text().trimmed().isEmpty() && mChange.isNegative()) {
            // A rate of zero or less leaves silently.
            if (rate <= Currency()) return;
            // For example, change of -100.00 at rate 1 with no line in this subject fills in
            // 100.00, which the steps below then add.
            field->setText(AmountThatCovers(rate, found.get()).toString(2));
        }
        const Currency amount = KeypadValue::LeadingCurrency(field->text().trimmed());
        // A parsed amount of zero or less is refused.
        if (amount <= Currency()) return refuse(T.AmountZero);
        if (rate <= Currency()) return;

        const int type = subject.SubjectType();
        // The card bound with the member is the card charged: its balance counts.
        cMember member;
        // A member card needs a member on the bill whose card, as recorded on the bill, loads;
        // otherwise MemberCardNull is shown.
        if (type == cPaySubject::MemberCard &&
            (msMemberID.isEmpty() || !member.Load(msMemberID, mBill->MemberCardID())))
            return refuse(T.MemberCardNull);
        auto balanceShort = [&](Currency amountInSubject) {
            // The card balance must cover the amount converted at rate. For example, a balance of
            // 50 refuses 60 at rate 1, quoting the balance. For an existing line, the whole new
            // total is checked.
            if (type != cPaySubject::MemberCard || member.Balance() >= amountInSubject * rate) return false;
            refuse(T.BalanceLeft + Money(member.Balance()) + T.BalanceRight);
            return true;
        };

        if (found) {
            // An existing line in this subject grows by the amount: 20 already there plus 30 keyed
            // make 50, and the local amount becomes 50 times the rate.
            const Currency total = found->Amount() + amount;
            if (balanceShort(total)) return;
            if (type == cPaySubject::CreditAccount) {
                // The field is cleared before the account picker opens; cancelling the picker
                // leaves the line unchanged.
                field->clear();
                QString account = found->AccountID();
                // The picker is given the new local total and preselects the line's current
                // account, which is replaced on accept.
                if (!frmAccounts::ShowMe(total * rate, account)) return;
                found->setAccountID(account);
            }
            found->setAmount(total);
            found->setLocalAmount(total * rate);
        } else {
            // A new subject needs a free line, so with five lines a sixth subject is refused.
            if (mPayments->Count() >= kMaxLines) return refuse(T.PaymentOutOfRange);
            if (balanceShort(amount)) return;
            auto line = std::make_shared<cPayment>();
            line->setBillID(msBillID);
            line->setSubjectID(subjectID);
            line->setSubjectName(subject.SubjectName());
            line->setSubjectType(type);
            line->setRate(rate);
            line->setAmount(amount);
            line->setLocalAmount(amount * rate);
            if (type == cPaySubject::CreditAccount) {
                field->clear();
                QString account;
                // A new credit line needs an account; if the picker is cancelled, the line is
                // never added.
                if (!frmAccounts::ShowMe(amount * rate, account)) return;
                line->setAccountID(account);
            }
            // The line enters mPayments only after every check has passed.
            mPayments->Add(line);
        }
        field->clear();
        RefreshPayments();
    }();
    field->selectAll();
    FocusAmount();
}

// Returns the extra amount, in the subject's currency, that brings paid up to the due.
Currency frmCheckOut::AmountThatCovers(Currency rate, const cPayment* sameSubject) const
{
    // Rounded up to the cent of this currency, so that converted back it
    // never falls short of the due; a line already in this subject is paid
    // as one amount with it.
    const Currency cent = Currency::fromRaw(Currency::Scale / 100);
    const Currency held = sameSubject ? sameSubject->Amount() : Currency();
    const Currency others = mPaid - (sameSubject ? sameSubject->LocalAmount() : Currency());
    auto covers = [&](Currency amount) { return !(others + (held + amount) * rate - mDue).rounded(2).isNegative(); };
    // -mChange is what is still owed in the house currency. For example, 100.00 owed at rate 7.3
    // gives an exact 13.6986… and a rounded 13.70.
    const Currency exact = (-mChange).divided(rate);
    Currency amount = exact.rounded(2);
    // If rounding went down, one cent is added, so the amount is never below exact.
    if (amount < exact) amount += cent;
    // Each further cent is tried, at most 100 times, until the converted sum rounded to the cent
    // reaches the due. For example, 13.70 × 7.3 = 100.01 covers 100.00 at once.
    for (int i = 0; i < 100 && !covers(amount); ++i)
        amount += cent;
    return amount;
}

void frmCheckOut::RemovePayment(const QString& subjectID)
{
    // Walking backward keeps the 1-based indices of the lines not yet visited valid while lines
    // are removed.
    for (int i = mPayments->Count(); i >= 1; --i)
        if (mPayments->Item(i)->SubjectID() == subjectID) mPayments->Remove(i);
    RefreshPayments();
}

void frmCheckOut::RefreshPayments()
{
    // Button i shows line i; spare buttons are emptied and hidden.
    for (int i = 1; i < ctlPayments.size(); ++i) {
        QPushButton* b = ctlPayments[i];
        if (i > mPayments->Count()) {
            b->setText(QString());
            b->setProperty("Tag", QString());
            b->setVisible(false);
            continue;
        }
        const auto p = mPayments->Item(i);
        // The name goes in a 14-wide field and the amount in a 12-wide one, so the columns line
        // up.
        b->setText(FixWidth(p->SubjectName(), 14, true) + FixWidth(Money(p->Amount()), 12, false));
        b->setProperty("Tag", p->SubjectID());
        b->setVisible(true);
    }
    mPaid = Currency();
    // Paid is summed in the house currency from each line's local amount.
    for (const auto& p : *mPayments)
        mPaid += p->LocalAmount();
    // To the cent, as shown and as the library settles it.
    mChange = (mPaid - mDue).rounded(2);
    lblSum[0]->setText(Money(mDue));
    lblSum[1]->setText(Money(mPaid));
    lblSum[2]->setText(Money(mChange));
    QPalette p = lblSum[2]->palette();
    // Change turns red while money is still owed.
    p.setColor(QPalette::WindowText, mChange.isNegative() ? QColor(255, 0, 0) : QColor(0, 0, 0));
    lblSum[2]->setPalette(p);

    CCustomerDisplay& display = CustomerDisplay();
    display.SetValue(QStringLiteral("table"), mBill ? mBill->TableID() : QString());
    display.SetValue(QStringLiteral("total"), lblSum[0]->text());
    display.SetValue(QStringLiteral("paid"), lblSum[1]->text());
    display.SetValue(QStringLiteral("change"), lblSum[2]->text());
    display.Command(mPayments->Count() == 0 ? QStringLiteral("CheckOut") : QStringLiteral("Change"));
    FocusAmount();
}

void frmCheckOut::FocusAmount()
{
    txtInput[0]->setFocus();
}

void frmCheckOut::btnNum_Click(int index)
{
    FocusAmount();
    // Digits go in at the cursor and replace any selection, so after selectAll the next digit
    // starts a new amount.
    txtInput[0]->insert(QString::number(index));
}

void frmCheckOut::btnPoint_Click()
{
    QLineEdit* t = txtInput[0];
    FocusAmount();
    // A second point is refused unless the selection holds the current one, since insert replaces
    // the selection.
    if (t->text().contains(QLatin1Char('.')) && !t->selectedText().contains(QLatin1Char('.'))) return;
    t->insert(QStringLiteral("."));
}

void frmCheckOut::btnCls_Click()
{
    FocusAmount();
    txtInput[0]->clear();
}

bool frmCheckOut::HasRight(int rightNo) const
{
    // No rights object, or no signed-in user, means no right.
    return gUserRights && !gUserID.isEmpty() && gUserRights->HasRight(gUserID, rightNo);
}

void frmCheckOut::cmdCheckOut_Click()
{
    // The checks run in this order: right, at least one line, no shortfall, business object. An
    // overpayment passes, and its change goes to the library.
    if (!HasRight(kRightCheckOut)) return frmAlert::ShowMe(T.CheckOutPrivilege, 4000);
    if (mPayments->Count() == 0) return frmAlert::ShowMe(T.NoPayment, 4000);
    if (mChange.isNegative()) return frmAlert::ShowMe(T.ChangeOutOfRange, 4000);
    if (!gBusiness) return frmAlert::ShowMe(T.CheckOutFault, 4000);
    bool ok = false;
    // ok reports the outcome; the due shown is passed along, and a refusal for a changed bill is
    // handled in SettlementRefused.
    gBusiness->BillOps().CheckOut(msBillID, *mPayments, mChange, true, ok, mDue);
    if (!ok) return SettlementRefused(T.CheckOutFault);
    Settled();
}

void frmCheckOut::cmdQuickCheckOut_Click()
{
    if (!HasRight(kRightQuickCheckOut)) return frmAlert::ShowMe(T.QuickCheckOutPrivilege, 4000);
    // Lines already added are not part of a quick checkout, so setting them aside needs
    // confirming.
    if (mPayments->Count() > 0 && !frmMsgForm::ShowMe(T.QuickCheckOutConfirm, 6000)) return;
    // The whole due in the house currency; never in a subject that is not there.
    cPaySubject subject;
    if (!subject.Load(QString::fromLatin1(kQuickSubject)) || subject.IsStop())
        return frmAlert::ShowMe(T.QuickSubjectMissing, 4000);
    if (!gBusiness) return frmAlert::ShowMe(T.CheckOutFault, 4000);
    cPayments lines;
    auto line = std::make_shared<cPayment>();
    line->setBillID(msBillID);
    line->setSubjectID(subject.SubjectID());
    line->setSubjectName(subject.SubjectName().isEmpty() ? T.CurrencyDefault : subject.SubjectName());
    line->setSubjectType(subject.SubjectType());
    // One line at rate 1 covers the whole due, with zero change.
    line->setRate(Currency(1));
    line->setAmount(mDue);
    line->setLocalAmount(mDue);
    lines.Add(line);
    bool ok = false;
    gBusiness->BillOps().CheckOut(msBillID, lines, Currency(), true, ok, mDue);
    if (!ok) return SettlementRefused(T.CheckOutFault);
    Settled();
}

void frmCheckOut::cmdJustCheckOut_Click()
{
    // There is no shortfall check here; AuthoriseOperation below decides whether the operation may
    // go ahead.
    if (mPayments->Count() == 0) return frmAlert::ShowMe(T.NoPayment, 4000);
    QString authoriser;
    if (!AuthoriseOperation(csJustCheckOut, kRightJustCheckOut, T.JustCheckOut, T.JustCheckOutPrivilege,
                            authoriser))
        return;
    // When no authoriser is returned, the cashier confirms instead.
    if (authoriser.isEmpty() && !frmMsgForm::ShowMe(T.JustCheckOutConfirm, 6000)) return;
    if (!gBusiness) return frmAlert::ShowMe(T.CheckOutFault, 4000);
    bool ok = false;
    {
        // The scope covers only this call, so it has ended before any refusal is shown.
        AuthoriserScope<CBillOps> scope(gBusiness->BillOps(), authoriser, gUserID);
        gBusiness->BillOps().JustCheckOut(msBillID, *mPayments, mDue, ok);
    }
    if (!ok) return SettlementRefused(T.CheckOutFault);
    Settled();
}

void frmCheckOut::cmdNullCheckOut_Click()
{
    // Needs no payment lines.
    QString authoriser;
    if (!AuthoriseOperation(csCheckOutNull, kRightNullCheckOut, T.NullCheckOut, T.NullCheckOutPrivilege,
                            authoriser))
        return;
    if (authoriser.isEmpty() && !frmMsgForm::ShowMe(T.NullCheckOutConfirm, 6000)) return;
    if (!gBusiness) return frmAlert::ShowMe(T.NullCheckOutFault, 4000);
    bool ok = false;
    {
        // The supervisor who let the bill go unpaid is recorded beside the operator.
        AuthoriserScope<CBillOps> scope(gBusiness->BillOps(), authoriser, gUserID);
        // Only the bill as shown goes unpaid: dishes sent meanwhile refuse it.
        gBusiness->BillOps().NullCheckOut(msBillID, 0, ok, mDue);
    }
    if (!ok) return SettlementRefused(T.NullCheckOutFault);
    // No drawer and no receipt: nothing was paid.
    mbResult = true;
    hide();
    QCoreApplication::processEvents();
}

void frmCheckOut::SettlementRefused(const QString& fault)
{
    // Callers reach this only after checking gBusiness. The payment lines stay as they were, so
    // the cashier can retry.
    CBillOps& ops = gBusiness->BillOps();
    qCInfo(lcCheckOut) << "checkout of" << msBillID << "refused:" << ops.LastError();
    if (ops.LastErrorKind() == COpsBase::ErrorKind::BillChanged) {
        // The bill no longer comes to what was shown (another terminal, or a
        // carry or service setting changed since it was stored): show the
        // due the library counted, which the next try settles.
        mDue = ops.RecountedDue();
        (void)mBill->Load(msBillID);
        RefreshPayments();
        frmAlert::ShowMe(T.BillChanged, 4000);
        return;
    }
    frmAlert::ShowMe(fault, 4000);
}

void frmCheckOut::Settled()
{
    // The settlement is stored: from here nothing undoes it.
    cmdOpenCashDrawer_Click();
    // A receipt that is not queued is only logged and reported; the result stays true.
    bool ok = false;
    gBusiness->BillOps().PrintCheckOutBill(msBillID, ok);
    if (!ok) {
        qCWarning(lcCheckOut) << "receipt of" << msBillID
                              << "not queued:" << gBusiness->BillOps().LastError();
        frmAlert::ShowMe(T.PrintBillFault, 4000);
    }
    mbResult = true;
    hide();
    QCoreApplication::processEvents();
}

void frmCheckOut::cmdOpenCashDrawer_Click()
{
    if (!gBusiness) return;
    CBusinessSetting& settings = gBusiness->Setting();
    auto get = [&settings](int n) { return settings.GetSetting(n, QString()); };
    bool anyWay = false;
    // The drawer opens only when at least one of these four settings reads TRUE, trimmed and
    // case-insensitive.
    for (int n : {201, 212, 205, 208})
        anyWay = anyWay || get(n).trimmed().toUpper() == QLatin1String("TRUE");
    if (!anyWay) return;
    CCashDrawer drawer(AppPath());
    // Settings are read through get, and the customer display is passed on; a true result ends
    // here without a message.
    if (drawer.Open(get, &CustomerDisplay())) return;
    // The checkout stands; the cashier is told to open the drawer by hand.
    qCWarning(lcCheckOut) << "cash drawer did not open:" << drawer.lastError();
    frmAlert::ShowMe(T.CashDrawerFault, 4000);
}

void frmCheckOut::cmdCancel_Click()
{
    // The payment lines are not kept; ShowMe deletes the dialog with them.
    mbResult = false;
    hide();
}

void frmCheckOut::reject()
{
    // Closing the dialog counts as Cancel.
    cmdCancel_Click();
}

void frmCheckOut::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Focus returns to the amount field each time the dialog is shown.
    FocusAmount();
}

bool frmCheckOut::eventFilter(QObject* watched, QEvent* event)
{
    // value(0) gives null rather than failing if the list is empty.
    if (watched == txtInput.value(0)) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // Esc still reaches the form's cancel; every other key is ignored.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) cmdCancel_Click();
            return true;
        }
        // Shortcut overrides and input-method events are swallowed, so no key or composed text
        // reaches the field; only the keypad's insert calls change it.
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::MouseButtonPress &&
               (watched == lblInput.value(0) || watched == picInput.value(0))) {
        // The press then goes on to the default handling.
        FocusAmount();
    }
    return QDialog::eventFilter(watched, event);
}
