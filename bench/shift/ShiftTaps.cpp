/*
 * Walks a bill through the program's real screens by tapping its controls, arming the paint probe
 * before each tap whose answer is timed and then waiting for that paint. A dialog is handled by a
 * callback queued with ModalAnswerer for its window name before the tap that opens it. The
 * callback waits for the dialog's own paint, runs the caller's timing callback, then fills and
 * confirms the dialog, re-arming the probe for the next screen before its last tap. A one-second
 * timer looks for a modal window with no answer queued, and any step that misses its screen ends
 * the process through fail, with m_step naming the call.
 */
#include "ShiftTaps.h"

#include "PaintProbe.h"

#include "cTouchGrid.h"
#include "frmBackGround.h"
#include "frmBillInfo.h"
#include "frmCheckOut.h"
#include "frmLogin.h"
#include "frmOpenTable.h"
#include "frmOrderMenu.h"
#include "frmTableStates.h"
#include "ModalAnswerer.h"
#include "modPublic.h"
#include "ShiftDriver.h"
#include "VbFormat.h"

#ifndef Q_MOC_RUN
#include "CBusiness.h"
#endif

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <cstdio>

namespace {

constexpr int kTouchLogoutButton = 10; // the floor's exit
// Control switch read in checkOutByCash: when CheckControl reports it set, the pre-checkout step
// is skipped.
constexpr int kSwitchNoPreCheckOut = 903;

// The driver, for the windows it closed unanswered (the likely cause).
ShiftDriver* g_driver = nullptr;

// Prints the reason and any windows the driver reports as closed unanswered, then ends the process
// with status 4, apart from the 1, 2 and 3 that bench_shift's main returns.
[[noreturn]] void fail(const QString& what)
{
    const QStringList closed = g_driver ? g_driver->unexpected() : QStringList();
    std::fprintf(stderr, "shift stopped: %s%s\n", qPrintable(what),
                 closed.isEmpty()
                     ? ""
                     : qPrintable(QStringLiteral(" [closed unanswered: %1]").arg(closed.join(u"; "))));
    // Flushed by hand because std::_Exit runs no destructors or atexit handlers and need not flush
    // streams.
    std::fflush(stderr);
    std::_Exit(4);
}

// A press and release in the middle of a control.
void tap(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A touch on a cell, where the finger lands on it.
void tapCell(cTouchGrid* g, int i)
{
    if (!Finger::touchIndex(g, i)) fail(QStringLiteral("no cell %1 in %2").arg(i).arg(g->objectName()));
}

void tapCommand(const QString& tag)
{
    if (!Finger::billCommand(tag)) fail(QStringLiteral("the bill view has no command %1").arg(tag));
}

// Digits on a keypad dialog's number buttons.
void typeOn(const QList<QPushButton*>& digits, QPushButton* point, const QString& text)
{
    // Each character taps the digit button of its value, a point taps the point button: "12.50"
    // taps digits[1], digits[2], point, digits[5], digits[0].
    for (QChar c : text)
        tap(c == QLatin1Char('.') ? point : digits.at(c.digitValue()));
}

} // namespace

ShiftTaps::ShiftTaps(ShiftDriver& driver, PaintProbe& probe) : m_probe(probe)
{
    // Kept global so that fail, a free function, can ask the driver which windows it closed.
    g_driver = &driver;
    // Dishes a tap orders at once: no set menu, price or sold-out question
    // between the finger and the order list, nor a choice of units unless
    // the terminal hides them (HideMenuUnits).
    QSqlQuery q(gConnection);
    q.setForwardOnly(true);
    QString sql = QStringLiteral(
        "SELECT MenuID FROM mn_Menu m WHERE IsSetMenu = 0 AND InputPrice = 0 AND \"IsNull\" = 0 "
        "AND IsStop = 0");
    // With units hidden, a tap orders the first unit, so dishes that have units still count as
    // plain; otherwise any dish with a unit row is left out.
    if (!gHideMenuUnits)
        sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM mn_MenuUnit u WHERE u.MenuID = m.MenuID)");
    if (!q.exec(sql)) fail(QStringLiteral("the menu cannot be read"));
    while (q.next())
        m_plainDishes.insert(q.value(0).toString());
    // Ticks once a second; watchModals counts ten unchanged ticks before stopping the run.
    m_watchdog.setInterval(1000);
    QObject::connect(&m_watchdog, &QTimer::timeout, [this] { watchModals(); });
    m_watchdog.start();
}

// A modal window that stays up unanswered for ten seconds is a question the
// shift did not expect: say which and stop.
void ShiftTaps::watchModals()
{
    QWidget* w = QApplication::activeModalWidget();
    // The count grows only while the same modal stays active with no answer queued; a new modal,
    // no modal or a queued answer resets it. A box first seen at one tick reaches the count of 10
    // ten ticks later and fails.
    if (w && w == m_lastModal && ModalAnswerer::pending() == 0) {
        if (++m_modalTicks < 10) return;
        QString texts;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty()) texts += QStringLiteral(" [%1]").arg(l->text());
        fail(QStringLiteral("%1 left open:%2").arg(w->objectName(), texts));
    }
    m_lastModal = w;
    m_modalTicks = 0;
}

void ShiftTaps::waitPainted()
{
    // The probe's default limit of 30 seconds from the arm applies.
    if (!m_probe.wait())
        fail(QStringLiteral("%1 was not painted (%2)").arg(m_probe.watched(), QString::fromLatin1(m_step)));
}

void ShiftTaps::logIn(const QString& code, const QString& password, const std::function<void()>& onDialog)
{
    m_step = "logIn";
    ModalAnswerer::enqueue(
        [=, this](QWidget* w) {
            // Runs while the dialog is up: this wait is for the frmLogin arm made below, so
            // onDialog times the dialog itself.
            waitPainted();
            onDialog();
            auto* dlg = static_cast<frmLogin*>(w);
            dlg->txtInput[0]->setText(code);
            dlg->txtInput[1]->setText(password);
            // Armed before OK so the caller's wait that follows covers login check and floor
            // paint, timed as Floor.
            m_probe.arm(QStringLiteral("frmTableStates"));
            tap(dlg->cmdOK);
            // A dialog still shown after OK means the login was refused; its lblInfo text says
            // why.
            if (dlg->isVisible())
                fail(QStringLiteral("login refused: %1")
                         .arg(dlg->findChild<QLabel*>(QStringLiteral("lblInfo"))->text()));
        },
        QStringLiteral("frmLogin"));
    // Armed after the answer is queued and before the tap, so no paint of the dialog can come
    // before the arm.
    m_probe.arm(QStringLiteral("frmLogin"));
    tap(frmBackGround::instance());
    waitPainted();
}

void ShiftTaps::logOut()
{
    m_step = "logOut";
    frmTableStates* floor = frmTableStates::Instance();
    tapCell(floor->ctlButtons, kTouchLogoutButton);
    // The exit must hide the floor; if it does not, nothing after it can run.
    if (floor->isVisible()) fail(QStringLiteral("the floor's exit left the floor up"));
}

void ShiftTaps::openTable(int n, const std::function<void()>& onDialog)
{
    m_step = "openTable";
    frmTableStates* floor = frmTableStates::Instance();
    cTouchGrid* tables = floor->ctlTables;
    // The free tables of the page, in order; the n-th of them, round the page.
    QList<int> free;
    // Free cells are visible, tagged and painted in the floor's FreeColor, counted from 1. With
    // free cells 2, 4, 7, 8, 9 and n = 7, 7 % 5 = 2 picks cell 7.
    for (int i = 1; i <= tables->Count(); ++i)
        if (tables->cell(i).Visible && !tables->cell(i).Tag.isEmpty() &&
            tables->cell(i).BackColor == floor->FreeColor)
            free << i;
    if (free.isEmpty()) fail(QStringLiteral("no free table on the floor's page"));
    const int cell = free.at(n % free.size());
    // The dialog is answered from inside, once it is painted.
    ModalAnswerer::enqueue(
        [this, onDialog](QWidget* w) {
            waitPainted();
            onDialog();
            auto* dlg = static_cast<frmOpenTable*>(w);
            m_probe.arm(QStringLiteral("frmBillInfo"));
            // Index 2 of the number buttons is used as the guest count.
            tap(dlg->btnNum[2]); // two guests
            tap(dlg->cmdOK);
            if (dlg->isVisible()) fail(QStringLiteral("the table was not opened"));
        },
        QStringLiteral("frmOpenTable"));
    m_probe.arm(QStringLiteral("frmOpenTable"));
    tapCell(tables, cell);
    waitPainted();
}

void ShiftTaps::openOrderScreen()
{
    m_step = "openOrderScreen";
    m_probe.arm(QStringLiteral("frmOrderMenu"));
    tapCommand(QStringLiteral("OrderMenu"));
    waitPainted();
}

void ShiftTaps::tapDish(int n)
{
    m_step = "tapDish";
    frmOrderMenu* f = frmOrderMenu::Instance();
    QList<int> plain;
    for (int i = 1; i <= f->ctlMenus->Count(); ++i)
        if (f->ctlMenus->cell(i).Visible && m_plainDishes.contains(f->ctlMenus->cell(i).Tag)) plain << i;
    if (plain.isEmpty()) fail(QStringLiteral("no plain dish on the ordering screen's page"));
    // Counted before the tap: a dish tap must add exactly one bill line, else the paint timed
    // something other than an order.
    const int before = int(f->mBillItems.size());
    // Armed on the widget so a paint of any child of the ordering screen ends the wait.
    m_probe.arm(f);
    tapCell(f->ctlMenus, plain.at(n % plain.size()));
    waitPainted();
    if (int(f->mBillItems.size()) != before + 1) fail(QStringLiteral("the dish tap ordered nothing"));
}

void ShiftTaps::send()
{
    m_step = "send";
    frmOrderMenu* f = frmOrderMenu::Instance();
    ModalAnswerer::enqueue(
        [this](QWidget* w) {
            // The send's confirmation: arming here, before OK, makes the timed wait end on the
            // bill view.
            m_probe.arm(QStringLiteral("frmBillInfo"));
            tap(w->findChild<QPushButton*>(QStringLiteral("cmdOK")));
        },
        QStringLiteral("frmMsgForm"));
    // Zero means no visible tools cell tagged OrderMenu, which is the send.
    const int cell = Finger::visibleCell(f->ctlTools, QStringLiteral("OrderMenu"));
    if (!cell) fail(QStringLiteral("the ordering screen has no send"));
    tapCell(f->ctlTools, cell);
    waitPainted();
    if (f->isVisible()) fail(QStringLiteral("the send left the ordering screen up"));
}

void ShiftTaps::checkOutByCash(const std::function<void()>& onDialog)
{
    m_step = "checkOutByCash";
    frmBillInfo* view = frmBillInfo::Instance();
    // The pre-checkout is untimed: no arm, and its confirmation is answered by a click on cmdOK;
    // an answer still pending afterwards means no box came.
    if (!gBusiness->Control().CheckControl(kSwitchNoPreCheckOut)) {
        ModalAnswerer::enqueue(ModalAnswerer::click(QStringLiteral("cmdOK")), QStringLiteral("frmMsgForm"));
        tapCommand(QStringLiteral("PreCheckOut"));
        if (ModalAnswerer::pending()) fail(QStringLiteral("the pre-checkout asked nothing"));
    }
    ModalAnswerer::enqueue(
        [this, onDialog](QWidget* w) {
            waitPainted();
            onDialog();
            auto* f = static_cast<frmCheckOut*>(w);
            if (!f->SelectSubject(QStringLiteral("10101"))) fail(QStringLiteral("no cash on the checkout"));
            tap(f->btnCls);
            // The due is typed with two decimals after clearing the entry: a due of 23.5 gives
            // "23.50", tapped as 2, 3, point, 5, 0, then added as the payment.
            typeOn(f->btnNum, f->btnPoint, Format(f->Due(), QStringLiteral("0.00")));
            tap(f->cmdAdd);
            m_probe.arm(QStringLiteral("frmTableStates"));
            tap(f->cmdCheckOut);
            if (f->isVisible()) fail(QStringLiteral("the checkout stayed open"));
        },
        QStringLiteral("frmCheckOut"));
    m_probe.arm(QStringLiteral("frmCheckOut"));
    tapCommand(QStringLiteral("CheckOut"));
    waitPainted();
    // After the cash payment the bill view must be gone as well as the checkout.
    if (view->isVisible()) fail(QStringLiteral("the bill view stayed up after the checkout"));
}
