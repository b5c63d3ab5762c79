/*
 * Shows a modal list of credit accounts, from which the cashier picks the one a payment is charged
 * to. ShowMe builds the dialog, and Prepare stores the amount and the preselected ID, then fills
 * the list through LoadAccounts. exec runs until cmdOK_Click or cmdCancel_Click sets mbOK and
 * hides the dialog. Each change to the combo's edit text reloads and refilters the list. Key
 * presses on the combo, its line edit and the list all pass through FormKeyDown, so arrows, Enter
 * and Esc work from any of them.
 */
#include "frmAccounts.h"

#include "cLanguage.h"
#include "frmMsgForm.h"
#include "HelpTopics.h"
#include "modBackground.h"
#include "modCheckOutForms.h"
#include "modControls.h"
#include "modLanguage.h"
#include "modMain.h"

#ifndef Q_MOC_RUN
#include "BusinessRecords.h"
#endif

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace {
constexpr int kWidth = 720;
constexpr int kHeight = 520;

using CheckOutForms::KeyFont;

// An account ID prefix is searched when the text is a plain number.
bool IsNumber(const QString& text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}
} // namespace

frmAccounts::frmAccounts(QWidget* parent) : QDialog(parent)
{
    // SetUpDialog sizes the dialog to kWidth by kHeight and returns the background label kept in
    // lblBack. Children are placed in these unscaled sizes, and ScaleForm runs only after every
    // one of them exists.
    lblBack = CheckOutForms::SetUpDialog(this, QStringLiteral("frmAccounts"), kWidth, kHeight);

    const QString white = QStringLiteral("color: rgb(255,255,255);");
    lblCaption = new QLabel(QStringLiteral("请选择要挂帐的帐户"), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setFont(KeyFont(15, true));
    lblCaption->setStyleSheet(white);
    lblCaption->setGeometry(20, 12, kWidth - 40, 36);

    lblTitle = new QLabel(QStringLiteral("查找:"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(KeyFont(12, true));
    lblTitle->setStyleSheet(white);
    lblTitle->setGeometry(20, 56, 120, 36);

    cboOpCode = SharedLookComboBox(this);
    cboOpCode->setObjectName(QStringLiteral("cboOpCode"));
    // Editable with NoInsert, the combo serves only as a search field: Enter never adds the typed
    // text as an item.
    cboOpCode->setEditable(true);
    cboOpCode->setInsertPolicy(QComboBox::NoInsert);
    cboOpCode->setFont(KeyFont(12, false));
    cboOpCode->setGeometry(140, 56, 300, 36);
    // Every edit, including each keystroke, runs a fresh query and rebuilds the list.
    connect(cboOpCode, &QComboBox::editTextChanged, this, [this](const QString&) { LoadAccounts(); });

    lvwAccounts = new QTreeWidget(this);
    ShareHeaderLook(lvwAccounts);
    lvwAccounts->setObjectName(QStringLiteral("lvwAccounts"));
    lvwAccounts->setRootIsDecorated(false);
    lvwAccounts->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwAccounts->setFont(KeyFont(11, false));
    lvwAccounts->setGeometry(20, 104, kWidth - 40, 320);
    // Double-clicking a row accepts it through the same checks as the OK button.
    connect(lvwAccounts, &QTreeWidget::itemDoubleClicked, this, [this] { cmdOK_Click(); });

    auto button = [&](const QString& text, const QString& name, int left) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setFont(KeyFont(14, true));
        b->setAutoDefault(false);
        // The buttons take no focus, so the search field keeps it while they are tapped.
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(left, 436, 150, 64);
        return b;
    };
    cmdPrev = button(QStringLiteral("上一个"), QStringLiteral("cmdPrev"), 20);
    cmdNext = button(QStringLiteral("下一个"), QStringLiteral("cmdNext"), 190);
    cmdOK = button(QStringLiteral("确定"), QStringLiteral("cmdOK"), 380);
    cmdCancel = button(QStringLiteral("取消"), QStringLiteral("cmdCancel"), 550);
    connect(cmdPrev, &QPushButton::clicked, this, [this] { MoveSelection(false); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { MoveSelection(true); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // The filter goes on the combo, its line edit and the list because the key press goes to
    // whichever has focus. Without the line edit, arrows typed while searching would be handled by
    // the editor instead of FormKeyDown.
    cboOpCode->installEventFilter(this);
    if (cboOpCode->lineEdit()) cboOpCode->lineEdit()->installEventFilter(this);
    lvwAccounts->installEventFilter(this);

    // Form load: texts, help topic, scaling, place, background, columns.
    cLanguage& lang = FormLanguage();
    // The shared language object is pointed at this form's section before any caption or message
    // is read. InitColumns sets it again before its own reads.
    lang.AppExeName = lang.programName();
    lang.Section = objectName();
    for (QWidget* w : std::initializer_list<QWidget*>{lblTitle, cmdPrev, cmdNext, cmdOK, cmdCancel})
        SetCaption(lang, w);
    auto text = [&](const char* key, const char* property, const QString& def) {
        return lang.getValue(QLatin1String(key), QLatin1String(property), def);
    };
    // Each message falls back to the given text when the language file has no value for that key
    // and property.
    msCaption = text("Msg_Caption", "Default", QStringLiteral("请选择要挂帐的帐户"));
    msCaptionLeft = text("Msg_Caption", "Left", QStringLiteral("（挂帐金额: "));
    msCaptionRight = text("Msg_Caption", "Right", QStringLiteral("）"));
    msOutOfLimit =
        text("Msg_OutOfLimit", "Default", QStringLiteral("该帐户的信用额及余额不足，是否要继续结帐？"));
    lblCaption->setText(msCaption);
    SetHelpContext(this, QString::fromLatin1(HelpTopics::CheckOut));
    // Scaling comes before the move so that centring uses the final size. The dialog is centred
    // across the screen and placed a third of the way down.
    ScaleForm(this);
    const QSize screen = TouchScreenSize(this);
    move((screen.width() - width()) / 2, (screen.height() - height()) / 3);
    LoadDialogBackground(this);
    // Columns are set last so that their widths follow the list's scaled width.
    InitColumns();
}

void frmAccounts::InitColumns()
{
    cLanguage& lang = FormLanguage();
    lang.AppExeName = lang.programName();
    lang.Section = objectName();
    // Headers and widths: ID, name, contact, balance, credit; six units plus
    // a margin fill the list.
    const QStringList defaults{QStringLiteral("帐号"), QStringLiteral("帐户名称"), QStringLiteral("联系人"),
                               QStringLiteral("余额"), QStringLiteral("信用额")};
    QStringList headers;
    for (int i = 0; i < defaults.size(); ++i)
        headers << lang.getValue(QStringLiteral("lvwAccounts_%1").arg(i + 1), QStringLiteral("Caption"),
                                 defaults[i]);
    lvwAccounts->setColumnCount(5);
    lvwAccounts->setHeaderLabels(headers);
    // The five columns share six units of the width left after a 20-pixel margin. For example, a
    // list 680 wide gives u = 110 and widths of 110, 198, 110, 121 and 121.
    const int u = (lvwAccounts->width() - 20) / 6;
    const double factor[] = {1.0, 1.8, 1.0, 1.1, 1.1};
    for (int i = 0; i < 5; ++i)
        lvwAccounts->setColumnWidth(i, int(u * factor[i]));
    // The balance and credit headers are right-aligned to match the amounts in their rows.
    lvwAccounts->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    lvwAccounts->headerItem()->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
}

// Runs before exec. It also resets mbOK, so an earlier accept cannot carry into this call.
void frmAccounts::Prepare(Currency cAmount, const QString& sAccountID)
{
    mAmount = cAmount;
    msAccountID = sAccountID;
    mbOK = false;
    lblCaption->setText(msCaption + QLatin1Char(' ') + msCaptionLeft + cAmount.toString(2) + msCaptionRight);
    // Blocking signals keeps the clearing from starting a LoadAccounts of its own, so the list is
    // built once, by the explicit call below.
    const QSignalBlocker quiet(cboOpCode);
    cboOpCode->setEditText(QString());
    LoadAccounts();
}

bool frmAccounts::ShowMe(Currency cAmount, QString& sAccountID)
{
    // The QPointer turns null if the dialog is destroyed while exec runs, so the reads after exec
    // check it first.
    QPointer<frmAccounts> dlg = new frmAccounts(QApplication::activeWindow());
    dlg->Prepare(cAmount, sAccountID);
    // exec blocks until hide() in cmdOK_Click or cmdCancel_Click ends it.
    if (!dlg->isVisible()) dlg->exec();
    bool ok = false;
    if (dlg) {
        const QString chosen = dlg->SelectedAccountID();
        // A true result needs both an accept and a selected row; otherwise sAccountID is left
        // unchanged.
        if (dlg->mbOK && !chosen.isEmpty()) {
            sAccountID = chosen;
            ok = true;
        }
        delete dlg;
    }
    return ok;
}

void frmAccounts::LoadAccounts()
{
    // The text is trimmed, so spaces alone mean no filter.
    const QString search = cboOpCode->currentText().trimmed();
    cAccounts accounts;
    // The typed text is matched here, not handed to the query: only accounts
    // in use are listed whatever it says.
    accounts.AddCondition(8, RecordOp::Equals, false);
    // The query sorts ascending on field 1, and the loop keeps that order, so filtered rows keep
    // the same relative order.
    accounts.AddOrder(1, RecordOrder::Asc);
    // On a failed query, the search field is hidden, the title label shows the error and the list
    // keeps whatever rows it had.
    if (!accounts.Query()) {
        cboOpCode->setVisible(false);
        lblTitle->setText(accounts.lastError());
        return;
    }
    // Empty text lists every account the query returned.
    const bool byID = !search.isEmpty() && IsNumber(search);
    // The list stays hidden while it is cleared and refilled, and is shown again at the end.
    lvwAccounts->setVisible(false);
    lvwAccounts->clear();
    QTreeWidgetItem* preselected = nullptr;
    for (const auto& a : accounts) {
        // An ID match is a case-insensitive prefix: "10" keeps "100" and "1050" but not "210".
        if (byID && !a->AccountID().startsWith(search, Qt::CaseInsensitive)) continue;
        // Otherwise a row stays when any one of name, phone or contact contains the text. Phone is
        // searched even though it has no column.
        if (!byID && !search.isEmpty() && !a->AccountName().contains(search, Qt::CaseInsensitive) &&
            !a->Phone().contains(search, Qt::CaseInsensitive) &&
            !a->Contact().contains(search, Qt::CaseInsensitive))
            continue;
        auto* row = new QTreeWidgetItem(lvwAccounts);
        // The leading space pads only the shown ID. The raw ID is stored as user data for
        // SelectedAccountID.
        row->setText(0, QLatin1Char(' ') + a->AccountID());
        row->setText(1, a->AccountName());
        row->setText(2, a->Contact());
        row->setText(3, a->Balance().toString(2));
        row->setText(4, a->Credit().toString(2));
        row->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        row->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        row->setData(0, Qt::UserRole, a->AccountID());
        // The preselection is an exact, case-sensitive match, and it is kept only if that row
        // passes the current filter. If the ID appears twice, the last row wins.
        if (!msAccountID.isEmpty() && a->AccountID() == msAccountID) preselected = row;
    }
    // With no preselected row, nothing is selected, and OK does nothing until a row is picked.
    lvwAccounts->clearSelection();
    lvwAccounts->setCurrentItem(nullptr);
    if (preselected) {
        lvwAccounts->setCurrentItem(preselected);
        preselected->setSelected(true);
        lvwAccounts->scrollToItem(preselected);
    }
    lvwAccounts->setVisible(true);
}

QString frmAccounts::SelectedAccountID() const
{
    const auto rows = lvwAccounts->selectedItems();
    // Reads the user-role ID, so the padding space never reaches callers. With single selection,
    // at most one row is selected.
    return rows.isEmpty() ? QString() : rows.first()->data(0, Qt::UserRole).toString();
}

void frmAccounts::MoveSelection(bool down)
{
    const int count = lvwAccounts->topLevelItemCount();
    if (count == 0) return;
    const auto rows = lvwAccounts->selectedItems();
    QTreeWidgetItem* target = nullptr;
    // With no selection, or only one row, both directions pick the first row. For example, with
    // three rows and none selected, Next selects row 0, not row 1.
    if (count == 1 || rows.isEmpty()) {
        target = lvwAccounts->topLevelItem(0);
    } else {
        const int at = lvwAccounts->indexOfTopLevelItem(rows.first()) + (down ? 1 : -1);
        // At either end the selection stays where it is.
        if (at < 0 || at >= count) return; // no wrap-around
        target = lvwAccounts->topLevelItem(at);
    }
    // Scrolling is skipped while the list is hidden.
    if (lvwAccounts->isVisible()) lvwAccounts->scrollToItem(target);
    lvwAccounts->clearSelection();
    lvwAccounts->setCurrentItem(target);
    target->setSelected(true);
}

// Re-reads the selected account before accepting it. With no selection, a failed load or a stopped
// account, it returns silently and the dialog stays open.
void frmAccounts::cmdOK_Click()
{
    const QString id = SelectedAccountID();
    if (id.isEmpty()) return;
    cAccount account;
    if (!account.Load(id) || account.IsStop()) return;
    // The room left is credit minus balance. For example, credit 1000 and balance 800 leave 200;
    // an amount of 200 is not less than that, so the cashier is asked whether to go on. Declining
    // keeps the dialog open.
    const Currency left = account.Credit() - account.Balance();
    if (left <= mAmount && !frmMsgForm::ShowMe(msOutOfLimit, 6000)) return;
    // mbOK is set before hide() so that ShowMe reads it after exec returns.
    mbOK = true;
    hide();
}

void frmAccounts::cmdCancel_Click()
{
    // Hiding ends exec with mbOK false, so ShowMe reports no account.
    mbOK = false;
    hide();
}

void frmAccounts::reject()
{
    // Closing the dialog is routed through Cancel, so it clears mbOK and hides in the same way.
    cmdCancel_Click();
}

// Returns true when the key was handled, which stops the event; other keys go on to the widget.
bool frmAccounts::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Up:
        MoveSelection(false);
        return true;
    case Qt::Key_Down:
        MoveSelection(true);
        return true;
    case Qt::Key_Escape:
        cmdCancel_Click();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        cmdOK_Click();
        return true;
    default:
        return false;
    }
}

bool frmAccounts::eventFilter(QObject* watched, QEvent* event)
{
    // Handled keys are consumed here, so Up and Down move the list selection instead of acting in
    // the combo or its editor.
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
    return QDialog::eventFilter(watched, event);
}

void frmAccounts::keyPressEvent(QKeyEvent* e)
{
    // Keys reaching the dialog itself use the same mapping; unhandled ones get QDialog's default
    // handling.
    if (!FormKeyDown(e->key())) QDialog::keyPressEvent(e);
}
