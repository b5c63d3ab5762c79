#include "TerminalScreens.h"

#include "Currency.h"
#include "cKeypadDialog.h"
#include "CBusiness.h"
#include "cTouchGrid.h"
#include "frmBillInfo.h"
#include "frmBackGround.h"
#include "frmCheckOut.h"
#include "frmOrderMenu.h"
#include "frmTableStates.h"
#include "modPublic.h"
#include "ShiftDriver.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>

namespace {

// Dishes a waiter orders with one touch each: no set menu, no typed price.
const QStringList kDishes{"1001", "1002", "2001", "3001"};
const QString kCash = QStringLiteral("10101");

QString labelText(QWidget* w, const char* name)
{
    const auto* l = w->findChild<QLabel*>(QLatin1String(name));
    return l ? l->text() : QString();
}

void clickButton(QWidget* w, const char* name)
{
    const auto buttons = w->findChildren<QPushButton*>(QLatin1String(name));
    for (QPushButton* b : buttons)
        if (b->isVisible() && b->isEnabled()) return b->click();
}

} // namespace

TerminalScreens::TerminalScreens(const Options& o, ShiftDriver& driver, TerminalJournal::Writer& journal)
    : m_o(o), m_driver(driver), m_journal(journal), m_rng(o.Seed)
{
    // A refusal or a fault the screen reports: its text goes to the journal.
    m_driver.answerAlways(QStringLiteral("frmAlert"), [this](QWidget* w) {
        m_shown << labelText(w, "lblMessage");
        clickButton(w, "cmdOK");
    });
    // Confirmations, and the warning that the other terminal works on the
    // bill: the waiter goes ahead.
    m_driver.answerAlways(QStringLiteral("frmMsgForm"), [this](QWidget* w) {
        m_shown << labelText(w, "lblMessage");
        clickButton(w, "cmdOK");
    });
    // A supervisor's code asked for: the operator's own.
    m_driver.answerAlways(QStringLiteral("frmCheckUser"), [this](QWidget* w) {
        auto* dlg = static_cast<cKeypadDialog*>(w);
        dlg->txtInput[0]->setText(m_o.User);
        dlg->txtInput[1]->setText(m_o.Password);
        dlg->cmdOK->click();
        if (dlg->isVisible()) dlg->cmdCancel->click();
    });
    // A table that the other terminal freed between the look and the touch.
    m_driver.answerAlways(QStringLiteral("frmOpenTable"), [this](QWidget* w) {
        m_shown << QStringLiteral("the table was free again");
        static_cast<cKeypadDialog*>(w)->cmdCancel->click();
    });
}

void TerminalScreens::note(QJsonObject entry)
{
    entry["role"] = m_o.Role;
    // What the screens said, after what the driver said.
    QStringList detail = m_shown;
    if (!entry.value("detail").toString().isEmpty()) detail.prepend(entry.value("detail").toString());
    if (!detail.isEmpty()) entry["detail"] = detail.join(QStringLiteral(" | "));
    // Windows nobody answered are faults of the act that left them.
    const QStringList unexpected = m_driver.unexpected().mid(m_unexpectedSeen);
    m_unexpectedSeen = m_driver.unexpected().size();
    if (!unexpected.isEmpty()) {
        entry["outcome"] = TerminalJournal::Fault;
        entry["unexpected"] = unexpected.join(QStringLiteral(" | "));
    }
    if (entry.value("outcome").toString() == TerminalJournal::Fault) m_fault = true;
    m_journal.add(entry);
    m_shown.clear();
}

void TerminalScreens::between()
{
    // A second of the screens' time: clocks, the floor refresh and the
    // presence heartbeat come round as they would.
    m_driver.advance(1000);
    QCoreApplication::processEvents();
}

bool TerminalScreens::login()
{
    const bool ok = m_driver.loginByCode(m_o.User, m_o.Password);
    note({{"act", "login"},
          {"outcome", ok ? TerminalJournal::Done : TerminalJournal::Fault},
          {"user", gUserID},
          {"detail", ok ? QString() : m_driver.error()}});
    return ok;
}

bool TerminalScreens::toFloor()
{
    QWidget* front = ShiftDriver::front();
    if (front == ShiftDriver::ordering()) {
        Finger::touch(ShiftDriver::ordering()->ctlTools, QStringLiteral("Return"));
        front = ShiftDriver::front();
    }
    if (front == ShiftDriver::billView()) {
        m_driver.backToFloor();
        front = ShiftDriver::front();
    }
    // Back at the desktop (the program logs out after each order): log in again.
    if (front == ShiftDriver::desktop()) return login();
    if (front == ShiftDriver::floor()) return true;
    note({{"act", "floor"},
          {"outcome", TerminalJournal::Fault},
          {"detail", QStringLiteral("the floor did not come back: %1 in front").arg(front ? front->objectName() : "nothing")}});
    return false;
}

void TerminalScreens::orderRound(const QString& table)
{
    const bool free = m_driver.billOf(table).isEmpty();
    const bool in = free ? m_driver.openTable(table, 4) : m_driver.enterTable(table);
    const QString billID = in ? ShiftDriver::billView()->BillID() : QString();
    if (free)
        note({{"act", "open"},
              {"outcome", in ? TerminalJournal::Done : TerminalJournal::Refused},
              {"table", table},
              {"bill", billID},
              {"detail", in ? QString() : m_driver.error()}});
    if (!in) {
        if (!free) note({{"act", "enter"}, {"outcome", TerminalJournal::Refused}, {"table", table}, {"detail", m_driver.error()}});
        return;
    }
    // Now and then the waiter locks the bill, or takes the lock off.
    if (!free && m_rng.bounded(8) == 0) return toggleLock(billID);
    if (!m_driver.openOrdering()) {
        note({{"act", "order"}, {"outcome", TerminalJournal::Refused}, {"table", table}, {"bill", billID},
              {"detail", m_driver.error()}});
        return;
    }
    const int n = 1 + int(m_rng.bounded(3));
    for (int i = 0; i < n; ++i) {
        const QString dish = kDishes[int(m_rng.bounded(kDishes.size()))];
        if (!m_driver.orderDish(dish, QString::number(1 + m_rng.bounded(3)))) {
            note({{"act", "order"}, {"outcome", TerminalJournal::Fault}, {"table", table}, {"bill", billID},
                  {"detail", m_driver.error()}});
            return;
        }
    }
    // What the kitchen is to get: the pending lines, by dish.
    QHash<QString, Currency> pending;
    for (const auto& item : ShiftDriver::ordering()->mBillItems)
        if (!item->IsSubBill()) pending[item->MenuID()] += item->MenuAmount();
    QJsonObject dishes;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        dishes[it.key()] = it.value().toString();
    const bool screensOk = m_driver.send();
    // Sent: nothing is pending any more.
    bool sent = true;
    for (const auto& item : ShiftDriver::ordering()->mBillItems)
        if (!item->IsSubBill()) sent = false;
    QJsonObject e{{"act", "send"},
                  {"outcome", sent ? TerminalJournal::Done : TerminalJournal::Refused},
                  {"table", table},
                  {"bill", billID},
                  {"dishes", dishes}};
    if (sent && !screensOk) {
        e["outcome"] = TerminalJournal::Fault;
        e["detail"] = m_driver.error();
    }
    note(e);
}

int TerminalScreens::anyLine()
{
    const int lines = qMin(ShiftDriver::billView()->ItemCount(), 16);
    return lines > 0 ? 1 + int(m_rng.bounded(lines)) : 0;
}

void TerminalScreens::checkRound(const QString& table)
{
    // Only bills: this terminal opens no table.
    if (m_driver.billOf(table).isEmpty()) return;
    if (!m_driver.enterTable(table)) {
        note({{"act", "enter"}, {"outcome", TerminalJournal::Refused}, {"table", table}, {"detail", m_driver.error()}});
        return;
    }
    const QString billID = ShiftDriver::billView()->BillID();
    // Dishes and bills move to another table's bill: while no other table
    // has one, the cashier settles nothing, so that bills gather.
    bool others = false;
    for (const QString& t : m_o.Tables)
        if (t != table && !m_driver.billOf(t).isEmpty()) others = true;
    const quint32 pick = m_rng.bounded(100);
    if (!others) {
        if (pick < 40)
            cancelLine(billID);
        else if (pick < 70)
            changeTable(billID);
        else if (pick < 85)
            toggleLock(billID);
        return;
    }
    if (pick < 20)
        cancelLine(billID);
    else if (pick < 40)
        transferLine(billID);
    else if (pick < 48)
        changeTable(billID);
    else if (pick < 65)
        mergeTable(billID);
    else if (pick < 70)
        toggleLock(billID);
    else
        checkOut(billID);
}

void TerminalScreens::cancelLine(const QString& billID)
{
    const int k = anyLine();
    if (!k || !m_driver.selectLine(k)) return;
    const QString itemID = ShiftDriver::billView()->BillItemID();
    const auto cancelled = [&] {
        return Currency::fromVariant(
            m_driver.scalar("SELECT CancelAmount FROM bi_TempBillItem WHERE BillItemID = ?", {itemID}));
    };
    const Currency before = cancelled();
    const bool accepted = m_driver.cancelLine(k, QStringLiteral("1"), 1 + int(m_rng.bounded(3)));
    const Currency after = cancelled();
    QJsonObject e{{"act", "cancel"}, {"bill", billID}, {"item", itemID}, {"amount", (after - before).toString()}};
    if (!accepted) e["detail"] = m_driver.error();
    // Only this terminal returns dishes: what the dialog took is what the line shows.
    if (accepted && after - before == Currency(1))
        e["outcome"] = TerminalJournal::Done;
    else if (!accepted && after == before)
        e["outcome"] = TerminalJournal::Refused;
    else
        e["outcome"] = TerminalJournal::Fault;
    note(e);
}

void TerminalScreens::transferLine(const QString& billID)
{
    const QString from = ShiftDriver::billView()->CurBill().TableID();
    QStringList targets;
    for (const QString& t : m_o.Tables)
        if (t != from && !m_driver.billOf(t).isEmpty()) targets << t;
    const int k = anyLine();
    if (targets.isEmpty() || !k || !m_driver.selectLine(k)) return;
    const QString itemID = ShiftDriver::billView()->BillItemID();
    const QString to = targets[int(m_rng.bounded(targets.size()))];
    const bool accepted = m_driver.transferLine(k, to);
    const QString now = m_driver.scalar("SELECT BillID FROM bi_TempBillItem WHERE BillItemID = ?", {itemID}).toString();
    QJsonObject e{{"act", "transfer"}, {"bill", billID}, {"item", itemID}, {"table", to}, {"target", now}};
    if (accepted)
        e["outcome"] = now != billID && ShiftDriver::billView()->BillID() == now ? TerminalJournal::Done
                                                                                 : TerminalJournal::Fault;
    else
        e["outcome"] = now == billID ? TerminalJournal::Refused : TerminalJournal::Fault;
    if (!accepted) e["detail"] = m_driver.error();
    note(e);
}

void TerminalScreens::changeTable(const QString& billID)
{
    const QString to = m_o.Tables[int(m_rng.bounded(m_o.Tables.size()))];
    const QString was = ShiftDriver::billView()->CurBill().TableID();
    const bool accepted = m_driver.changeTable(to);
    const QString now = m_driver.scalar("SELECT TableID FROM bi_TempBill WHERE BillID = ?", {billID}).toString();
    QJsonObject e{{"act", "change"}, {"bill", billID}, {"table", to}};
    if (accepted)
        e["outcome"] = now == to ? TerminalJournal::Done : TerminalJournal::Fault;
    else
        e["outcome"] = now == was ? TerminalJournal::Refused : TerminalJournal::Fault;
    if (!accepted) e["detail"] = m_driver.error();
    note(e);
}

// Merges the bill in view into another table's: done, the bill is gone
// (not settled) and the view shows the target bill; refused, it is still
// open (only this terminal closes bills).
void TerminalScreens::mergeTable(const QString& billID)
{
    const QString from = ShiftDriver::billView()->CurBill().TableID();
    QStringList targets;
    for (const QString& t : m_o.Tables)
        if (t != from && !m_driver.billOf(t).isEmpty()) targets << t;
    if (targets.isEmpty()) return;
    const QString to = targets[int(m_rng.bounded(targets.size()))];
    const bool accepted = m_driver.mergeTable(to);
    const QString into = ShiftDriver::billView()->BillID();
    const bool open = m_driver.scalar("SELECT COUNT(*) FROM bi_TempBill WHERE BillID = ?", {billID}).toInt() == 1;
    const bool settled = m_driver.scalar("SELECT COUNT(*) FROM bi_Bill WHERE BillID = ?", {billID}).toInt() == 1;
    QJsonObject e{{"act", "merge"}, {"bill", billID}, {"table", to}, {"target", accepted ? into : QString()}};
    if (accepted)
        e["outcome"] = !open && !settled && into != billID ? TerminalJournal::Done : TerminalJournal::Fault;
    else
        e["outcome"] = open ? TerminalJournal::Refused : TerminalJournal::Fault;
    if (!accepted) e["detail"] = m_driver.error();
    note(e);
}

// The bill view's lock command on the bill in view: locks it, or takes the
// lock off (another user's only with right 1023). What the other terminal
// does meanwhile may refuse it; the lock then stays as that terminal left it.
void TerminalScreens::toggleLock(const QString& billID)
{
    const auto holder = [&] {
        return m_driver.scalar("SELECT UserID FROM tb_LockTable WHERE BillID = ?", {billID}).toString();
    };
    const QString before = holder();
    const bool confirmed = m_driver.billConfirmed(QStringLiteral("LockTable"));
    const QString after = holder();
    QJsonObject e{{"act", before.isEmpty() ? "lock" : "unlock"}, {"bill", billID}, {"holder", after}};
    const bool done = before.isEmpty() ? after == m_o.User : after.isEmpty() || after != before;
    e["outcome"] = confirmed && done ? TerminalJournal::Done : TerminalJournal::Refused;
    if (!confirmed) e["detail"] = m_driver.error();
    note(e);
}

// The checkout dialog as the cashier works it: whole notes up to the due it
// shows (now and then fifty more), or the zero checkout of a bill of nothing.
bool TerminalScreens::checkOut(const QString& billID)
{
    // Now and then the guest sees the bill first.
    if (m_rng.bounded(3) == 0) m_driver.preCheckOut();
    Currency due, paid, change;
    bool settled = false;
    const bool offered = m_driver.billDialog(QStringLiteral("CheckOut"), QStringLiteral("frmCheckOut"), [&](QWidget* w) {
        auto* f = static_cast<frmCheckOut*>(w);
        due = f->Due();
        if (due == Currency()) {
            f->cmdNullCheckOut->click();
        } else if (f->SelectSubject(kCash)) {
            const qint64 units = (due.raw() + Currency::Scale - 1) / Currency::Scale + m_rng.bounded(2) * 50;
            paid = Currency(units);
            f->btnCls->click();
            for (QChar c : QString::number(units))
                f->btnNum[c.digitValue()]->click();
            f->cmdAdd->click();
            change = f->Change();
            f->cmdCheckOut->click();
        }
        settled = !f->isVisible();
    });
    const bool stored = m_driver.scalar("SELECT COUNT(*) FROM bi_Bill WHERE BillID = ?", {billID}).toInt() == 1;
    QJsonObject e{{"act", "checkout"}, {"bill", billID}, {"due", due.toString()}, {"paid", paid.toString()},
                  {"change", change.toString()}};
    if (!offered) e["detail"] = m_driver.error();
    if (settled && stored)
        e["outcome"] = ShiftDriver::front() == ShiftDriver::floor() ? TerminalJournal::Done : TerminalJournal::Fault;
    else if (!settled && !stored)
        e["outcome"] = TerminalJournal::Refused;
    else
        e["outcome"] = TerminalJournal::Fault;
    note(e);
    return settled && stored;
}

void TerminalScreens::settleAll()
{
    // Every bill left on the tables, each tried a few times.
    for (int round = 0; round < 5; ++round) {
        bool open = false;
        for (const QString& t : m_o.Tables) {
            if (m_driver.billOf(t).isEmpty()) continue;
            open = true;
            if (m_driver.enterTable(t)) {
                // A lock the waiter left would refuse the checkout: the
                // cashier takes it off first, as a supervisor would.
                const QString bill = ShiftDriver::billView()->BillID();
                const QString holder =
                    m_driver.scalar("SELECT UserID FROM tb_LockTable WHERE BillID = ?", {bill}).toString();
                if (!holder.isEmpty() && holder != m_o.User) toggleLock(bill);
                checkOut(bill);
            }
            toFloor();
            between();
        }
        if (!open) return;
    }
}

bool TerminalScreens::Run()
{
    if (!login()) return false;
    QElapsedTimer clock;
    clock.start();
    const bool checker = m_o.Role == QLatin1String("check");
    for (;;) {
        const bool timeUp = clock.elapsed() >= qint64(m_o.Seconds) * 1000;
        if (timeUp && (!checker || m_o.StopFile.isEmpty() || QFile::exists(m_o.StopFile))) break;
        if (timeUp) {
            // Waiting for the other terminal to finish its orders.
            QThread::msleep(50);
        } else {
            const QString table = m_o.Tables[int(m_rng.bounded(m_o.Tables.size()))];
            if (checker)
                checkRound(table);
            else
                orderRound(table);
            if (!toFloor()) break;
        }
        between();
    }
    if (checker) settleAll();
    // The tickets of the last acts reach their printers before the terminal goes.
    const bool printed = QTest::qWaitFor([] { return !gBusiness || gBusiness->Printing().pending() == 0; }, 20000);
    note({{"act", "end"},
          {"outcome", printed ? TerminalJournal::Done : TerminalJournal::Fault},
          {"detail", printed ? QString() : QStringLiteral("tickets still waiting for their printers")}});
    return !m_fault;
}
