#include "TerminalScreens.h"

#include "Currency.h"
#include "cKeypadDialog.h"
#include "cTouchGrid.h"
#include "frmBackGround.h"
#include "frmBillInfo.h"
#include "frmCheckOut.h"
#include "frmOrderMenu.h"
#include "frmTableStates.h"
#include "KeypadScript.h"
#include "ModalAnswerer.h"
#include "modMain.h"
#include "modPublic.h"
#include "TouchTimer.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

namespace {

// Dishes a waiter orders with one touch each: no set menu, no typed price.
const QStringList kDishes{"1001", "1002", "2001", "3001"};
const QString kCash = QStringLiteral("10101");

frmTableStates* floorView() { return frmTableStates::Instance(); }
frmBillInfo* billView() { return frmBillInfo::Instance(); }
frmOrderMenu* orderView() { return frmOrderMenu::Instance(); }

QVariant value(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q(gConnection);
    q.prepare(sql);
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec() || !q.next()) return {};
    return q.value(0);
}

Currency money(const QString& sql, const QVariantList& binds)
{
    return Currency::fromVariant(value(sql, binds));
}

int visibleCell(const cTouchGrid* g, const QString& tag)
{
    for (int i = 1; i <= g->Count(); ++i)
        if (g->cell(i).Visible && g->cell(i).Tag == tag) return i;
    return 0;
}

// A finger on a cell.
bool touch(cTouchGrid* g, const QString& tag)
{
    const int i = visibleCell(g, tag);
    if (!i) return false;
    QTest::mouseClick(g, Qt::LeftButton, {}, g->cellRect(i).center());
    return true;
}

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

// Fills the keypad dialog's fields as typed and presses OK; a dialog that
// stays open (its info line refused the values) is cancelled, and its line
// kept. True when the dialog closed by its OK.
bool keypadOK(cKeypadDialog* dlg, const QStringList& fields, QStringList* shown)
{
    for (int i = 0; i < fields.size() && i < dlg->txtInput.size(); ++i) {
        // Set as a whole: table codes hold letters the keypad has no key for.
        dlg->txtInput[i]->setFocus();
        dlg->txtInput[i]->setText(fields[i]);
    }
    dlg->cmdOK->click();
    if (!dlg->isVisible()) return true;
    *shown << dlg->lblInfo->text();
    dlg->cmdCancel->click();
    return false;
}

} // namespace

TerminalScreens::TerminalScreens(const Options& o, TerminalJournal::Writer& journal)
    : m_o(o), m_journal(journal), m_rng(o.Seed)
{
    // Every modal window goes through dispatch(); the answerer comes back
    // for the next one (also one opened from inside an answer).
    static std::function<void(QWidget*)> dispatcher;
    dispatcher = [this](QWidget* w) {
        ModalAnswerer::enqueue(dispatcher);
        dispatch(w);
    };
    ModalAnswerer::enqueue(dispatcher);
}

void TerminalScreens::dispatch(QWidget* w)
{
    const QString name = w->objectName();
    if (const auto it = m_answers.constFind(name); it != m_answers.constEnd()) {
        const Answer a = *it;
        a(w);
        return;
    }
    if (name == QLatin1String("frmAlert")) {
        // A refusal or a fault the screen reports: its text goes to the journal.
        m_shown << labelText(w, "lblMessage");
        clickButton(w, "cmdOK");
    } else if (name == QLatin1String("frmMsgForm")) {
        // Confirmations, and the warning that the other terminal works on
        // the bill: the waiter goes ahead.
        m_shown << labelText(w, "lblMessage");
        clickButton(w, "cmdOK");
    } else if (name == QLatin1String("frmCheckUser")) {
        auto* dlg = static_cast<cKeypadDialog*>(w);
        keypadOK(dlg, {m_o.User, m_o.Password}, &m_shown);
    } else {
        m_unexpected << name + QStringLiteral(": ") + labelText(w, "lblMessage") + labelText(w, "lblInfo");
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }
}

void TerminalScreens::note(QJsonObject entry)
{
    entry["role"] = m_o.Role;
    if (!m_shown.isEmpty() && !entry.contains("detail")) entry["detail"] = shown();
    if (!m_unexpected.isEmpty()) {
        entry["outcome"] = TerminalJournal::Fault;
        entry["unexpected"] = m_unexpected.join(QStringLiteral(" | "));
    }
    if (entry.value("outcome").toString() == TerminalJournal::Fault) m_fault = true;
    m_journal.add(entry);
    m_shown.clear();
    m_unexpected.clear();
    m_answers.clear();
}

void TerminalScreens::between()
{
    // Answers of one act never carry over to the next.
    m_answers.clear();
    // A second of the screens' time: clocks, the floor refresh and the
    // presence heartbeat come round as they would.
    TouchTimer::advance(1000);
    QCoreApplication::processEvents();
}

bool TerminalScreens::login()
{
    frmBackGround* desk = frmBackGround::instance();
    if (!desk) return false;
    bool answered = false;
    expect(QStringLiteral("frmLogin"), [&](QWidget* w) {
        answered = true;
        keypadOK(static_cast<cKeypadDialog*>(w), {m_o.User, m_o.Password}, &m_shown);
    });
    QTest::mouseClick(desk, Qt::LeftButton, {}, desk->rect().center());
    const bool ok = answered && gUserID == m_o.User && floorView()->isVisible();
    note({{"act", "login"}, {"outcome", ok ? TerminalJournal::Done : TerminalJournal::Fault}, {"user", gUserID}});
    return ok;
}

bool TerminalScreens::command(const QString& tag)
{
    const frmBillInfo::Button b = billView()->GetButton(tag);
    if (!b.grid || !b.index || !billView()->isVisible()) return false;
    QTest::mouseClick(b.grid, Qt::LeftButton, {}, b.grid->cellRect(b.index).center());
    return true;
}

bool TerminalScreens::toFloor()
{
    // Back at the desktop (after a send, by the program's choice): log in again.
    if (!floorView()->isVisible() && !billView()->isVisible() && !orderView()->isVisible()) return login();
    if (orderView()->isVisible()) touch(orderView()->ctlTools, QStringLiteral("Return"));
    if (billView()->isVisible()) command(QStringLiteral("Return"));
    if (floorView()->isVisible() && !billView()->isVisible() && !orderView()->isVisible()) return true;
    note({{"act", "floor"},
          {"outcome", TerminalJournal::Fault},
          {"detail", QStringLiteral("the floor did not come back (bill view %1, ordering %2)")
                         .arg(billView()->isVisible())
                         .arg(orderView()->isVisible())}});
    // The program's own way back, so the run goes on.
    ReturnToTableView();
    floorView()->ShowMe();
    return false;
}

bool TerminalScreens::touchTable(const QString& table)
{
    return touch(floorView()->ctlTables, table);
}

// The table's bill in the bill view, "" when it is not there (free and
// mayOpen false, or refused). A free table is opened when mayOpen.
QString TerminalScreens::openTable(const QString& table, bool mayOpen)
{
    bool offered = false, opened = false;
    expect(QStringLiteral("frmOpenTable"), [&](QWidget* w) {
        offered = true;
        auto* dlg = static_cast<cKeypadDialog*>(w);
        if (!mayOpen) return dlg->cmdCancel->click();
        // Four guests on the table offered.
        KeypadScript::play(dlg, QStringLiteral("4O"));
        opened = !dlg->isVisible();
        if (!opened) {
            m_shown << dlg->lblInfo->text();
            dlg->cmdCancel->click();
        }
    });
    expect(QStringLiteral("frmEnterTable"), [&](QWidget* w) {
        // One terminal never puts a second bill on a table of the run.
        m_unexpected << QStringLiteral("frmEnterTable: several bills on ") + table;
        static_cast<cKeypadDialog*>(w)->cmdCancel->click();
    });
    if (!touchTable(table)) {
        note({{"act", "touch"}, {"outcome", TerminalJournal::Fault}, {"table", table},
              {"detail", "the table is not on the floor"}});
        return {};
    }
    if (offered && !mayOpen) {
        m_answers.clear();
        m_shown.clear();
        return {};
    }
    const bool inView = billView()->isVisible() && billView()->CurBill().TableID() == table;
    if (offered)
        note({{"act", "open"},
              {"outcome", opened && inView ? TerminalJournal::Done : TerminalJournal::Refused},
              {"table", table},
              {"bill", inView ? billView()->BillID() : QString()}});
    if (!inView) {
        if (!offered) note({{"act", "enter"}, {"outcome", TerminalJournal::Refused}, {"table", table}});
        return {};
    }
    return billView()->BillID();
}

bool TerminalScreens::orderDish(const QString& menuID)
{
    const QString type = value("SELECT MenuTypeID FROM mn_Menu WHERE MenuID = ?", {menuID}).toString();
    const QString dept = value("SELECT DepartID FROM mn_MenuType WHERE MenuTypeID = ?", {type}).toString();
    frmOrderMenu* f = orderView();
    if (!touch(f->ctlDepts, dept) || !touch(f->ctlTypes, type)) return false;
    for (int page = 0; page < 20; ++page) {
        if (touch(f->ctlMenus, menuID)) return true;
        if (!touch(f->ctlTools, QStringLiteral("PageDown"))) return false;
    }
    return false;
}

bool TerminalScreens::selectLine(int index)
{
    cTouchGrid* g = billView()->ctlItems;
    if (index < 1 || index > g->Count() || !g->cell(index).Visible) return false;
    QTest::mouseClick(g, Qt::LeftButton, {}, g->cellRect(index).center());
    return !billView()->BillItemID().isEmpty();
}

void TerminalScreens::orderRound(const QString& table)
{
    const QString billID = openTable(table, true);
    if (billID.isEmpty()) return;
    command(QStringLiteral("OrderMenu"));
    if (!orderView()->isVisible()) {
        note({{"act", "order"}, {"outcome", TerminalJournal::Refused}, {"table", table}, {"bill", billID}});
        return;
    }
    // A dish's unit and quantity, where the screen asks for them.
    expect(QStringLiteral("frmMenuAmount"), [this](QWidget* w) {
        auto* dlg = static_cast<cKeypadDialog*>(w);
        KeypadScript::play(dlg, QStringLiteral("C%1O").arg(1 + m_rng.bounded(3)));
        if (dlg->isVisible()) {
            m_shown << dlg->lblInfo->text();
            dlg->cmdCancel->click();
        }
    });
    const int n = 1 + int(m_rng.bounded(3));
    for (int i = 0; i < n; ++i) {
        const QString dish = kDishes[int(m_rng.bounded(kDishes.size()))];
        if (!orderDish(dish)) {
            note({{"act", "order"}, {"outcome", TerminalJournal::Fault}, {"table", table}, {"bill", billID},
                  {"detail", "dish not found: " + dish}});
            return;
        }
    }
    // What the kitchen is to get: the pending lines, by dish.
    QHash<QString, Currency> pending;
    for (const auto& item : orderView()->mBillItems)
        if (!item->IsSubBill()) pending[item->MenuID()] += item->MenuAmount();
    QJsonObject dishes;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        dishes[it.key()] = it.value().toString();
    touch(orderView()->ctlTools, QStringLiteral("OrderMenu"));
    // Sent: nothing is pending any more.
    bool sent = true;
    for (const auto& item : orderView()->mBillItems)
        if (!item->IsSubBill()) sent = false;
    QJsonObject e{{"act", "send"},
                  {"outcome", sent ? TerminalJournal::Done : TerminalJournal::Refused},
                  {"table", table},
                  {"bill", billID},
                  {"dishes", dishes}};
    if (sent && gExitAfterOrderMenu) {
        // The program goes back to its desktop at the desktop's next tick.
        between();
        if (orderView()->isVisible() || billView()->isVisible()) {
            e["outcome"] = TerminalJournal::Fault;
            e["detail"] = QStringLiteral("still on the ordering screen after the send");
        }
    } else if (sent && (orderView()->isVisible() || !billView()->isVisible())) {
        e["outcome"] = TerminalJournal::Fault;
        e["detail"] = QStringLiteral("the bill view did not come back after the send");
    }
    note(e);
}

void TerminalScreens::checkRound(const QString& table)
{
    const QString billID = openTable(table, false);
    if (billID.isEmpty()) return;
    const quint32 pick = m_rng.bounded(100);
    if (pick < 35)
        cancelLine(billID);
    else if (pick < 55)
        transferLine(billID);
    else if (pick < 65)
        changeTable(billID);
    else
        checkOut(billID);
}

void TerminalScreens::cancelLine(const QString& billID)
{
    const int lines = qMin(billView()->ItemCount(), 16);
    if (lines == 0 || !selectLine(1 + int(m_rng.bounded(lines)))) return;
    const QString itemID = billView()->BillItemID();
    const Currency before = money("SELECT CancelAmount FROM bi_TempBillItem WHERE BillItemID = ?", {itemID});
    bool accepted = false;
    expect(QStringLiteral("frmCancelMenu"), [&](QWidget* w) {
        accepted = keypadOK(static_cast<cKeypadDialog*>(w), {QStringLiteral("1")}, &m_shown);
    });
    command(QStringLiteral("CancelMenu"));
    const Currency after = money("SELECT CancelAmount FROM bi_TempBillItem WHERE BillItemID = ?", {itemID});
    QJsonObject e{{"act", "cancel"}, {"bill", billID}, {"item", itemID}, {"amount", (after - before).toString()}};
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
    const QString from = billView()->CurBill().TableID();
    QStringList targets;
    for (const QString& t : m_o.Tables)
        if (t != from && value("SELECT COUNT(*) FROM bi_TempBill WHERE TableID = ?", {t}).toInt() > 0) targets << t;
    const int lines = qMin(billView()->ItemCount(), 16);
    if (targets.isEmpty() || lines == 0 || !selectLine(1 + int(m_rng.bounded(lines)))) return;
    const QString itemID = billView()->BillItemID();
    const QString to = targets[int(m_rng.bounded(targets.size()))];
    bool accepted = false;
    expect(QStringLiteral("frmTransferMenu"), [&](QWidget* w) {
        accepted = keypadOK(static_cast<cKeypadDialog*>(w), {to, QString()}, &m_shown);
    });
    command(QStringLiteral("TransferMenu"));
    const QString now = value("SELECT BillID FROM bi_TempBillItem WHERE BillItemID = ?", {itemID}).toString();
    QJsonObject e{{"act", "transfer"}, {"bill", billID}, {"item", itemID}, {"table", to}, {"target", now}};
    if (accepted)
        e["outcome"] = now != billID && billView()->BillID() == now ? TerminalJournal::Done : TerminalJournal::Fault;
    else
        e["outcome"] = TerminalJournal::Refused;
    note(e);
}

void TerminalScreens::changeTable(const QString& billID)
{
    const QString to = m_o.Tables[int(m_rng.bounded(m_o.Tables.size()))];
    bool accepted = false;
    expect(QStringLiteral("frmChangeTable"), [&](QWidget* w) {
        accepted = keypadOK(static_cast<cKeypadDialog*>(w), {to, QString()}, &m_shown);
    });
    command(QStringLiteral("ChangeTable"));
    const QString now = value("SELECT TableID FROM bi_TempBill WHERE BillID = ?", {billID}).toString();
    QJsonObject e{{"act", "change"}, {"bill", billID}, {"table", to}};
    if (accepted)
        e["outcome"] = now == to ? TerminalJournal::Done : TerminalJournal::Fault;
    else
        e["outcome"] = TerminalJournal::Refused;
    note(e);
}

bool TerminalScreens::checkOut(const QString& billID)
{
    // Now and then the guest sees the bill first.
    if (m_rng.bounded(3) == 0) command(QStringLiteral("PreCheckOut"));
    Currency due, paid, change;
    bool settled = false, offered = false;
    expect(QStringLiteral("frmCheckOut"), [&](QWidget* w) {
        offered = true;
        auto* f = static_cast<frmCheckOut*>(w);
        due = f->Due();
        if (due == Currency()) {
            f->cmdNullCheckOut->click();
        } else if (f->SelectSubject(kCash)) {
            // Whole notes up to the due, and sometimes one more.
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
        if (!settled) f->cmdCancel->click();
    });
    command(QStringLiteral("CheckOut"));
    const bool stored = value("SELECT COUNT(*) FROM bi_Bill WHERE BillID = ?", {billID}).toInt() == 1;
    QJsonObject e{{"act", "checkout"}, {"bill", billID}, {"due", due.toString()}, {"paid", paid.toString()},
                  {"change", change.toString()}};
    if (settled && stored)
        e["outcome"] = TerminalJournal::Done;
    else if (!settled && !stored)
        e["outcome"] = TerminalJournal::Refused;
    else
        e["outcome"] = TerminalJournal::Fault;
    if (!offered) e["detail"] = QStringLiteral("no checkout dialog: ") + shown();
    note(e);
    return settled && stored;
}

void TerminalScreens::settleAll()
{
    // Every bill left on the tables, each tried a few times.
    for (int round = 0; round < 5; ++round) {
        bool open = false;
        for (const QString& t : m_o.Tables) {
            if (value("SELECT COUNT(*) FROM bi_TempBill WHERE TableID = ?", {t}).toInt() == 0) continue;
            open = true;
            const QString billID = openTable(t, false);
            if (!billID.isEmpty()) checkOut(billID);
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
        const QString table = m_o.Tables[int(m_rng.bounded(m_o.Tables.size()))];
        if (timeUp) {
            // Waiting for the other terminal to finish its orders.
            QThread::msleep(50);
        } else {
            if (checker)
                checkRound(table);
            else
                orderRound(table);
            toFloor();
        }
        between();
    }
    if (checker) settleAll();
    note({{"act", "end"}, {"outcome", TerminalJournal::Done}});
    return !m_fault;
}
