/*
 * Carries out the till's operations on a bill: it finds the service period and business date for a
 * time, changes guest count, service rate, discount and member, pre-checks out, settles, and
 * queues kitchen and bill tickets. Each write runs as a lambda handed to m_core->write, with ok
 * reset first so any early return reports failure. BillWrite opens a transaction, locks the bill,
 * updates bi_TempBill through set() and commits in finish(), which may recount the bill first and
 * calls afterCommit only after a successful commit. A settlement checks the payment lines before
 * taking the lock and compares them with the bill recounted under the lock. It then charges member
 * cards and accounts with conditional updates, writes the payment rows and moves the bill and its
 * rows to the settled tables, all in one transaction.
 */
#include "BusinessCore.h"
#include "SqlDialect.h"

#include <QSqlQuery>
#include <QTime>

using BusinessData::Tx;

namespace {

// A named span of the day read from dd_Period; contains() includes begin and excludes end, and a
// span whose begin is later than its end wraps past midnight.
struct Period
{
    QString name;
    QTime begin, end;
    // Example: begin 22:00 and end 02:00 take the second branch, so 23:30 and 01:00 are inside
    // while 02:00 and 12:00 are not. When begin equals end the first branch matches nothing, so
    // such a period contains no time.
    bool contains(QTime t) const
    {
        // A time that failed to parse in periods() is invalid, so its period never matches and the
        // search goes on to the next one.
        if (!begin.isValid() || !end.isValid()) return false;
        if (begin <= end) return t >= begin && t < end;
        return t >= begin || t < end; // runs past midnight
    }
};

// Because of the ORDER BY, the first match in a loop over the list is the earliest-starting
// period. A failed query yields an empty list, so GetPeriodName returns an empty name and
// GetBusinessDate returns the calendar date.
QList<Period> periods(BusinessCore& c)
{
    QList<Period> out;
    BusinessCore::Stmt q;
    if (!c.run(q,
               QStringLiteral(
                   "SELECT PeriodName, BeginTime, EndTime FROM dd_Period ORDER BY BeginTime, PeriodID"),
               {}))
        return out;
    while (q.next()) {
        // Times are stored as text. Each is tried as hours and minutes, then with seconds, so 9:30
        // and 09:30:00 both parse; anything else leaves an invalid QTime that contains() rejects.
        const QString b = q.value(1).toString().trimmed(), e = q.value(2).toString().trimmed();
        QTime bt = QTime::fromString(b, QStringLiteral("H:mm"));
        if (!bt.isValid()) bt = QTime::fromString(b, QStringLiteral("H:mm:ss"));
        QTime et = QTime::fromString(e, QStringLiteral("H:mm"));
        if (!et.isValid()) et = QTime::fromString(e, QStringLiteral("H:mm:ss"));
        out << Period{q.value(0).toString(), bt, et};
    }
    return out;
}

// Steps shared by the bill writes: lock, change, recount, commit.
struct BillWrite
{
    BusinessCore& c;
    Tx tx;
    // Filled by lockBill with the row as read under the lock. With LockOnly it stays
    // default-constructed, and set() takes BillID from here, so LockOnly writes must not call
    // set(); the LockOnly callers in this file never do.
    BusinessCore::Bill bill;
    BusinessCore::Actor who;
    // True only when the transaction opened and the lock was taken. Every caller returns at once
    // when it is false, leaving lastError as the failing step set it.
    bool ready = false;

    enum Read
    {
        ReadBill,
        LockOnly // the write needs nothing of the bill but its lock
    };
    // allowChecked goes to the lock calls. The pre-checkout, settlement, null checkout and print
    // writes pass true, so a bill already checked can still be locked; PrintSubBill passes it only
    // for non-kitchen kinds.
    BillWrite(BusinessCore& core, const QString& billID, const QString& opsUserID, bool allowChecked = false,
              Read read = ReadBill)
        : c(core), tx(core.db), who(core.actor(opsUserID))
    {
        // Cleared before any step can fail, so finish() can tell whether a step already recorded
        // its own error.
        c.lastError.clear();
        if (!tx.ok()) {
            c.fail(tx.error());
            return;
        }
        ready =
            read == LockOnly ? c.lockBillOnly(billID, allowChecked) : c.lockBill(billID, bill, allowChecked);
    }
    // The bill's ID is appended as the last bound value for the WHERE clause, so assignments must
    // hold exactly as many ? placeholders as values has entries.
    bool set(const QString& assignments, QVariantList values)
    {
        BusinessCore::Stmt q;
        values << bill.billID;
        return c.run(q, QStringLiteral("UPDATE bi_TempBill SET %1 WHERE BillID = ?").arg(assignments),
                     values);
    }
    // The recount runs before the commit, so the totals written in the same transaction match the
    // change just made. If recount or commit fails, an error already set is kept and the
    // transaction's error is used only when none was.
    bool finish(bool recount)
    {
        if ((recount && !c.recount(bill)) || !tx.commit()) {
            if (c.lastError.isEmpty()) c.fail(tx.error());
            return false;
        }
        c.afterCommit(tx);
        return true;
    }
};

// Moves a settled bill and everything on it from the open tables to the
// settled ones, column for column.
bool moveToSettled(BusinessCore& c, const QString& billID)
{
    BusinessCore::Stmt q;
    // Header, then lines, sub-items, sub-bills and payments: the inserts copy in this order, and
    // the deletes below run in reverse, so the header leaves the open table last.
    const QList<QPair<QString, QString>> pairs{
        {QStringLiteral("bi_TempBill"), QStringLiteral("bi_Bill")},
        {QStringLiteral("bi_TempBillItem"), QStringLiteral("bi_BillItem")},
        {QStringLiteral("bi_TempSubItem"), QStringLiteral("bi_SubItem")},
        {QStringLiteral("bi_TempSubBill"), QStringLiteral("bi_SubBill")},
        {QStringLiteral("bi_TempBillPayment"), QStringLiteral("bi_BillPayment")}};
    for (const auto& p : pairs) {
        QStringList cols;
        // The column list comes from the open table's field definitions and is used on both sides
        // of INSERT … SELECT. The settled table must therefore have every one of those columns,
        // and any extra column of its own gets its default.
        for (const RecordField& f : BusinessData::table(p.first).fields)
            cols << f.column;
        const QString list = cols.join(QStringLiteral(", "));
        if (!c.run(q,
                   QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE BillID = ?")
                       .arg(p.second, list, p.first),
                   {billID}))
            return false;
    }
    // Any failed statement returns false at once. Callers then return before finish(), so nothing
    // of the move is committed on that path.
    for (auto it = pairs.crbegin(); it != pairs.crend(); ++it)
        if (!c.run(q, QStringLiteral("DELETE FROM %1 WHERE BillID = ?").arg(it->first), {billID}))
            return false;
    // The lock row of the bill is dropped last, in the same transaction as the move.
    return c.run(q, QStringLiteral("DELETE FROM tb_LockTable WHERE BillID = ?"), {billID});
}

} // namespace

// Returns the name of the first period, in start order, that contains the time of day. The date is
// ignored, and an empty string means no period matched.
QString CBillOps::GetPeriodName(const QDateTime& time)
{
    for (const Period& p : periods(*m_core))
        if (p.contains(time.time())) return p.name;
    return {};
}

QDate CBillOps::GetBusinessDate(const QDateTime& time)
{
    // The day a period began: after midnight inside a period that began the
    // evening before, or before the first period of the day, it is yesterday.
    const QList<Period> list = periods(*m_core);
    // Example with periods 11:00–14:00 and 17:00–02:00: at 01:30 on day D the evening period
    // matches with begin > end and t < end, giving D−1. At 09:00 nothing matches and 09:00 is
    // before the earliest begin 11:00, so again D−1. At 15:00 nothing matches but it is after
    // 11:00, giving D.
    const QTime t = time.time();
    for (const Period& p : list)
        if (p.contains(t)) return (p.begin > p.end && t < p.end) ? time.date().addDays(-1) : time.date();
    // The earliest valid start over all periods; rows whose start failed to parse are skipped.
    QTime earliest;
    for (const Period& p : list)
        if (p.begin.isValid() && (!earliest.isValid() || p.begin < earliest)) earliest = p.begin;
    if (earliest.isValid() && t < earliest) return time.date().addDays(-1);
    return time.date();
}

void CBillOps::ChangePeopleCount(const QString& billID, int peopleCount, bool& ok)
{
    m_core->write(ok, [&] {
        ok = false;
        // Checked before the lock is taken, so a bad count never opens a transaction.
        if (peopleCount < 0 || peopleCount > 9999) {
            m_core->fail(QStringLiteral("bad guest count"));
            return;
        }
        BillWrite w(*m_core, billID, m_userID);
        if (!w.ready) return;
        // The log gets the new count and, as its last argument, the old count read under the lock.
        // finish(false) commits without recounting.
        if (!w.set(QStringLiteral("PeopleCount = ?"), {peopleCount}) ||
            !m_core->log(billID, QString(), QStringLiteral("PeopleCount"), Currency(peopleCount), Currency(),
                         QString(), w.who, QString::number(w.bill.peopleCount)))
            return;
        ok = w.finish(false);
    });
}

void CBillOps::ChangeServiceRate(const QString& billID, Currency rate, bool& ok)
{
    m_core->write(ok, [&] {
        ok = false;
        // The rate must lie between 0 and 1 inclusive. It is checked before the lock is taken.
        if (rate.isNegative() || rate > Currency(1)) {
            m_core->fail(QStringLiteral("the service rate must lie between 0 and 1"));
            return;
        }
        BillWrite w(*m_core, billID, m_userID);
        if (!w.ready) return;
        // Set on the locked copy as well as in the row, because finish(true) recounts from w.bill.
        w.bill.serviceRate = rate;
        if (!w.set(QStringLiteral("ServiceRate = ?, AuthUserID = ?"), {rate.toVariant(), w.who.authUserID}) ||
            !m_core->log(billID, QString(), QStringLiteral("ServiceRate"), rate, Currency(), QString(), w.who,
                         QString()))
            return;
        ok = w.finish(true);
    });
}

void CBillOps::DoDiscount(const QString& billID, const QString& discountID, Currency rate, bool& ok)
{
    m_core->write(ok, [&] {
        ok = false;
        BusinessCore& c = *m_core;
        QString name;
        // An empty discountID removes the discount: the rate is forced to 1, the caller's rate is
        // ignored and the name stays empty. Otherwise the rate must be above 0 and at most 1, and
        // the discount must exist and not be stopped.
        if (discountID.isEmpty()) {
            rate = Currency(1);
        } else {
            if (rate <= Currency() || rate > Currency(1)) {
                c.fail(QStringLiteral("the discount rate must lie above 0 and at most 1"));
                return;
            }
            BusinessCore::Stmt q;
            if (!c.run(q, QStringLiteral("SELECT DiscountName, IsStop FROM dd_Discount WHERE DiscountID = ?"),
                       {discountID}))
                return;
            // A missing row and a stopped discount both fail with the same message.
            if (!q.next() || q.value(1).toInt() != 0) {
                c.fail(QStringLiteral("no discount %1").arg(discountID));
                return;
            }
            name = q.value(0).toString();
        }
        BillWrite w(c, billID, m_userID);
        if (!w.ready) return;
        w.bill.discountRate = rate;
        if (!w.set(QStringLiteral("DiscountID = ?, DiscountName = ?, DiscountRate = ?, AuthUserID = ?"),
                   {discountID, name, rate.toVariant(), w.who.authUserID}) ||
            !c.log(billID, QString(), QStringLiteral("Discount"), rate, Currency(), discountID, w.who, name))
            return;
        ok = w.finish(true);
    });
}

void CBillOps::SetMember(const QString& billID, const QString& memberID, bool& ok)
{
    // The empty card ID is passed on to the overload below and then to cMember::Load.
    SetMember(billID, memberID, QString(), ok);
}

void CBillOps::SetMember(const QString& billID, const QString& memberID, const QString& memberCardID, bool& ok)
{
    m_core->write(ok, [&] {
        ok = false;
        BusinessCore& c = *m_core;
        BillWrite w(c, billID, m_userID);
        if (!w.ready) return;
        // The card as it stands under the bill's lock: it may have been reported
        // lost, or be another member's, since the dialog read it.
        cMember member;
        // An empty memberID clears the member and skips every card check.
        if (!memberID.isEmpty()) {
            if (!member.Load(memberID, memberCardID)) {
                c.fail(memberCardID.isEmpty()
                           ? QStringLiteral("no member %1").arg(memberID)
                           : QStringLiteral("the member %1 has no card %2").arg(memberID, memberCardID));
                return;
            }
            // A card is usable only when it has an ID, is neither lost nor stopped, and its valid
            // date, if one is set, is today or later. A card valid until today still passes.
            if (member.MemberCardID().isEmpty() || member.IsLost() || member.IsStop() ||
                (member.ValidDate().isValid() && member.ValidDate().date() < QDate::currentDate())) {
                c.fail(QStringLiteral("the member %1 has no card in use").arg(memberID));
                return;
            }
        }
        BusinessCore::Stmt q;
        // The member's own discount comes and goes with the member, and never
        // replaces a discount the bill was given otherwise.
        QString discountID, discountName;
        // The bill's current discount and member are read from the table rather than from w.bill.
        // q is finished before it is reused.
        if (!c.run(
                q,
                QStringLiteral("SELECT DiscountID, DiscountName, MemberID FROM bi_TempBill WHERE BillID = ?"),
                {billID}) ||
            !q.next())
            return;
        discountID = q.value(0).toString();
        discountName = q.value(1).toString();
        const QString oldMember = q.value(2).toString();
        q.finish();
        QString sets = QStringLiteral("MemberID = ?, MemberCardID = ?, MemberName = ?, AuthUserID = ?");
        QVariantList values{memberID, member.MemberCardID(),
                            memberID.isEmpty() ? QString() : member.MemberName(), w.who.authUserID};
        // Example: the old member M1 has own discount D1, which is also the bill's DiscountID. The
        // discount is cleared with the member, the locked bill's rate returns to 1 and discountID
        // is emptied, so the new member's discount may be applied below. A discount whose ID
        // differs from M1's stays.
        if (!oldMember.isEmpty()) {
            cMember old;
            if (old.Load(oldMember) && !old.DiscountID().isEmpty() && old.DiscountID() == discountID) {
                sets += QStringLiteral(", DiscountID = '', DiscountName = '', DiscountRate = 1");
                w.bill.discountRate = Currency(1);
                discountID.clear();
            }
        }
        // The new member's discount applies only when the bill now has no discount and rate 1 and
        // the member's rate lies strictly between 0 and 1. A missing discount name leaves the name
        // empty without failing.
        if (!memberID.isEmpty() && discountID.isEmpty() && w.bill.discountRate == Currency(1) &&
            member.DiscountRate() > Currency() && member.DiscountRate() < Currency(1)) {
            QString name;
            if (c.run(q, QStringLiteral("SELECT DiscountName FROM dd_Discount WHERE DiscountID = ?"),
                      {member.DiscountID()}) &&
                q.next())
                name = q.value(0).toString();
            q.finish();
            sets += QStringLiteral(", DiscountID = ?, DiscountName = ?, DiscountRate = ?");
            values << member.DiscountID() << name << member.DiscountRate().toVariant();
            w.bill.discountRate = member.DiscountRate();
        }
        // w.bill is updated before finish(true) recounts from it. The log records the new member
        // and, as its last argument, the old one.
        w.bill.memberID = memberID;
        if (!w.set(sets, values) || !c.log(billID, QString(), QStringLiteral("Member"), Currency(),
                                           Currency(), memberID, w.who, oldMember))
            return;
        ok = w.finish(true);
    });
}

void CBillOps::PreCheckOut(const QString& billID, PreCheck direction, bool& ok)
{
    m_core->write(ok, [&] {
        ok = false;
        BusinessCore& c = *m_core;
        BillWrite w(c, billID, m_userID, true);
        if (!w.ready) return;
        // Decided under the lock: the bill may have gone that way meanwhile.
        if (w.bill.isChecked != (direction == PreCheck::Undo)) {
            c.fail(QStringLiteral("不允许埋单"));
            return;
        }
        if (w.bill.isChecked) {
            if (!w.set(QStringLiteral("IsChecked = 0, IsCheckOuting = 0, AuthUserID = ?"),
                       {w.who.authUserID}) ||
                !c.log(billID, QString(), QStringLiteral("UnCheckOut"), Currency(), Currency(), QString(),
                       w.who, QString()))
                return;
        } else {
            // CheckTime takes c.now() as SQL text through %1 rather than as a bound value.
            // CheckCount grows by one on every pre-checkout.
            if (!w.set(QStringLiteral(
                           "IsChecked = 1, IsCheckOuting = 1, CheckCount = CheckCount + 1, ChargeUserID = ?, "
                           "ChargePerson = ?, CheckTime = %1")
                           .arg(c.now()),
                       {w.who.userID, w.who.person}) ||
                !c.log(billID, QString(), QStringLiteral("PreCheckOut"), Currency(), Currency(), QString(),
                       w.who, QString()))
                return;
            // Recounted here, before the ticket is queued; finish(false) below does not recount
            // again.
            if (!c.recount(w.bill)) return;
            // The ticket is queued for the local printer only when cachedControl(903) is false. A
            // failed queue aborts the whole write.
            if (!c.cachedControl(903) &&
                !c.queueBillTicket(QStringLiteral("埋单"), billID, false, w.who, TicketKind::PreCheckOut,
                                   false, {c.localPrinter()}))
                return;
        }
        // Both directions refresh the bill's table before the commit.
        if (!c.refreshTables({w.bill.tableID})) return;
        ok = w.finish(false);
    });
}

namespace {

// Chooses how settle() compares the sum paid with the due. WithChange needs paid at least the due
// and change equal to the difference. AsReceived needs paid at most the due and does not compare
// change with it.
enum class Settle
{
    WithChange, // the lines cover the due; change is what they pay beyond it
    AsReceived  // the lines are the whole settlement, never more than the due
};

// The payment lines as checked before anything is written.
struct Pay
{
    // Shared with the caller's cPayments, so the names, rates, amounts, card and bill IDs that
    // readPayments and settle fill in are seen by the caller.
    std::shared_ptr<cPayment> p;
    // The SubjectType from dd_PaySubject, compared with cPaySubject::MemberCard and
    // cPaySubject::CreditAccount.
    int type = 0;
    // Cash and foreign money give change; a card or an account is charged
    // only what is due.
    bool givesChange() const { return type != cPaySubject::MemberCard && type != cPaySubject::CreditAccount; }
};

// Checks each line against dd_PaySubject and adds its local amount to total. The first bad line
// sets lastError and returns false. Lines are numbered from 1 in cPayments, and total is added to
// rather than reset, so callers pass a zero Currency.
bool readPayments(BusinessCore& c, cPayments& payments, QList<Pay>& lines, Currency& total)
{
    if (payments.Count() == 0) return c.fail(QStringLiteral("no payment lines"));
    BusinessCore::Stmt q;
    for (int i = 1; i <= payments.Count(); ++i) {
        auto p = payments.Item(i);
        if (!c.run(
                q,
                QStringLiteral(
                    "SELECT SubjectName, Rate, SubjectType, IsStop FROM dd_PaySubject WHERE SubjectID = ?"),
                {p->SubjectID()}))
            return false;
        if (!q.next() || q.value(3).toInt() != 0)
            return c.fail(QStringLiteral("no payment subject %1").arg(p->SubjectID()));
        // A blank name or a rate of 0 or less is filled from the subject, so a caller may send
        // only the subject and the amount.
        if (p->SubjectName().isEmpty()) p->setSubjectName(q.value(0).toString());
        if (p->Rate() <= Currency()) p->setRate(Currency::fromVariant(q.value(1)));
        const int type = q.value(2).toInt();
        q.finish();
        if (p->Amount().isNegative() || p->Rate() <= Currency())
            return c.fail(QStringLiteral("a payment line has a negative amount or no rate"));
        for (const QString& why : {BusinessData::moneyRefusal(p->Amount(), QStringLiteral("payment")),
                                   BusinessData::moneyRefusal(p->Rate(), QStringLiteral("rate"))})
            if (!why.isEmpty()) return c.fail(why);
        // A zero local amount is derived as amount times rate; for example, 20 at rate 6.5 gives
        // 130. A nonzero local amount from the caller is kept as given.
        if (p->LocalAmount().isZero()) p->setLocalAmount(p->Amount() * p->Rate());
        if (p->LocalAmount().isNegative())
            return c.fail(QStringLiteral("a payment line has a negative amount"));
        const QString why = BusinessData::moneyRefusal(p->LocalAmount(), QStringLiteral("payment"));
        if (!why.isEmpty()) return c.fail(why);
        // An on-account line must name its account here, because settle charges dd_Account by that
        // ID.
        if (type == cPaySubject::CreditAccount && p->AccountID().isEmpty())
            return c.fail(QStringLiteral("an on-account line names no account"));
        const QString text = BusinessData::textRefusal(*p);
        if (!text.isEmpty()) return c.fail(text);
        total += p->LocalAmount();
        // The running total is checked after each line, so an overflow fails on the line that
        // causes it.
        if (!total.withinLimit())
            return c.fail(BusinessData::moneyRefusal(total, QStringLiteral("sum paid")));
        lines << Pay{p, type};
    }
    return true;
}

// Settles the bill: the payments are compared with the bill recounted under
// its lock, so what another terminal sent meanwhile is paid for too.
void settle(BusinessCore& c, const QString& opsUserID, const QString& billID, cPayments& payments,
            Currency change, Settle how, std::optional<Currency> shownDue, Currency& recountedDue, bool& ok)
{
    // Order matters. Lines are checked before the lock is taken, then the bill is recounted under
    // the lock. Cards and accounts are charged, payment rows inserted, the member's total raised
    // and the header written, then everything is moved, all in one transaction committed by
    // finish(false).
    ok = false;
    c.lastError.clear();
    if (change.isNegative()) {
        c.fail(QStringLiteral("the change cannot be negative"));
        return;
    }
    QList<Pay> lines;
    Currency total;
    if (!readPayments(c, payments, lines, total)) return;
    // Change cannot exceed what was tendered; for example, 50 paid cannot give 60 back.
    if (change > total) {
        c.fail(QStringLiteral("the change is more than was paid"));
        return;
    }
    BillWrite w(c, billID, opsUserID, true);
    if (!w.ready) return;
    BillSums::Totals sums;
    if (!c.recount(w.bill, &sums)) return;
    const Currency due = sums.sumToPay;
    // When the caller showed a due and the recount differs, recountedDue carries the new amount
    // back and failChanged reports it. Without shownDue the recounted due is taken as it is.
    if (shownDue && *shownDue != due) {
        recountedDue = due;
        c.failChanged(QStringLiteral("the bill changed: it comes to %1 now, not %2")
                          .arg(due.toString(2), shownDue->toString(2)));
        return;
    }
    // To the cent, as the screen shows paid and change: a rate's fourth
    // decimal is rounding, not money owed.
    const Currency beyond = (total - due).rounded(2);
    if (how == Settle::AsReceived) {
        if (beyond > Currency()) {
            c.fail(QStringLiteral("%1 paid is more than the %2 due").arg(total.toString(2), due.toString(2)));
            return;
        }
    } else {
        if (beyond.isNegative()) {
            c.fail(
                QStringLiteral("%1 paid does not cover the %2 due").arg(total.toString(2), due.toString(2)));
            return;
        }
        if (change != beyond) {
            c.fail(QStringLiteral("the change must be %1 (%2 paid, %3 due)")
                       .arg(beyond.toString(2), total.toString(2), due.toString(2)));
            return;
        }
        // Change may come only from lines that give change. Example: 130 on a member card plus 10
        // cash against a due of 120 makes beyond and change 20, which is more than the 10 cash, so
        // it fails.
        Currency cash;
        for (const Pay& pay : lines)
            if (pay.givesChange()) cash += pay.p->LocalAmount();
        if (change > cash) {
            c.fail(QStringLiteral("change of %1 cannot come from a member card or an account")
                       .arg(change.toString(2)));
            return;
        }
    }
    BusinessCore::Stmt q;
    QString memberID, memberCardID;
    // Member and card are read from the bill row under the lock. The card is the default for
    // member-card lines that name none.
    if (!c.run(q, QStringLiteral("SELECT MemberID, MemberCardID FROM bi_TempBill WHERE BillID = ?"),
               {billID}) ||
        !q.next())
        return;
    memberID = q.value(0).toString();
    memberCardID = q.value(1).toString();
    q.finish();
    for (Pay& pay : lines) {
        cPayment& p = *pay.p;
        if (pay.type == cPaySubject::MemberCard) {
            const QString card = p.MemberCardID().isEmpty() ? memberCardID : p.MemberCardID();
            if (card.isEmpty()) {
                c.fail(QStringLiteral("a member-card line but no member card"));
                return;
            }
            // Conditional on the balance read, so two tills never spend it twice.
            if (!c.run(q,
                       QStringLiteral(
                           "SELECT Balance, MemberID, CardNo FROM mb_MemberCard WHERE MemberCardID = ? AND "
                           "IsLost = 0 AND IsStop = 0"),
                       {card}))
                return;
            if (!q.next()) {
                c.fail(QStringLiteral("the member card %1 cannot pay").arg(card));
                return;
            }
            // The balance is kept in its raw form, so the update below matches only while the
            // stored value is still exactly what was read.
            const QVariant raw = q.value(0);
            const Currency balance = Currency::fromVariant(raw);
            const QString cardMember = q.value(1).toString(), cardNo = q.value(2).toString();
            q.finish();
            if (balance < p.LocalAmount()) {
                c.fail(QStringLiteral("the member card holds %1 only").arg(balance.toString(2)));
                return;
            }
            const Currency left = balance - p.LocalAmount();
            // What was paid adds to the card's total as the payment to its count.
            if (!c.run(q,
                       QStringLiteral("UPDATE mb_MemberCard SET Balance = ?, ConsumeCount = "
                                      "COALESCE(ConsumeCount, 0) + 1, ConsumeTotal = COALESCE(ConsumeTotal, 0) + "
                                      "?, ModifyTime = %1 WHERE MemberCardID = ? AND Balance = ?")
                           .arg(c.now()),
                       {left.toVariant(), p.LocalAmount().toVariant(), card, raw}))
                return;
            // Zero rows means the balance moved since the read, and the whole settlement fails
            // rather than spend it twice.
            if (q.numRowsAffected() != 1) {
                c.fail(QStringLiteral("the member card changed meanwhile"));
                return;
            }
            // The consume row records the member and card number from the card row, the amount
            // charged and the balance left.
            if (!c.run(q,
                       QStringLiteral(
                           "INSERT INTO mb_Consume (MemberID, CardNo, BillID, Amount, Balance, ConsumeTime, "
                           "UserID) VALUES (?, ?, ?, ?, ?, %1, ?)")
                           .arg(c.now()),
                       {cardMember, cardNo, billID, p.LocalAmount().toVariant(), left.toVariant(),
                        w.who.userID}))
                return;
            // Written back to the caller's line, so the payment row stores the card actually
            // charged.
            p.setMemberCardID(card);
        } else if (pay.type == cPaySubject::CreditAccount) {
            if (!c.run(q,
                       QStringLiteral("SELECT Balance, Credit, IsStop FROM dd_Account WHERE AccountID = ?"),
                       {p.AccountID()}))
                return;
            if (!q.next() || q.value(2).toInt() != 0) {
                c.fail(QStringLiteral("no account %1").arg(p.AccountID()));
                return;
            }
            const QVariant raw = q.value(0);
            // balance is the account's balance after this line. The credit limit applies only when
            // credit is above 0; for example, balance 800, a line of 300 and credit 1000 give 1100
            // and fail.
            const Currency balance = Currency::fromVariant(raw) + p.LocalAmount();
            const Currency credit = Currency::fromVariant(q.value(1));
            q.finish();
            if (credit > Currency() && balance > credit) {
                c.fail(QStringLiteral("the account %1 would go over its credit").arg(p.AccountID()));
                return;
            }
            if (!c.run(
                    q,
                    QStringLiteral("UPDATE dd_Account SET Balance = ? WHERE AccountID = ? AND Balance = ?"),
                    {balance.toVariant(), p.AccountID(), raw}))
                return;
            if (q.numRowsAffected() != 1) {
                c.fail(QStringLiteral("the account changed meanwhile"));
                return;
            }
        }
        // Each line becomes a row in the open payment table, which moveToSettled copies along with
        // the bill.
        if (!c.run(q,
                   QStringLiteral("INSERT INTO bi_TempBillPayment (BillID, SubjectID, SubjectName, Rate, "
                                  "Amount, LocalAmount, "
                                  "AccountID, MemberCardID, SubjectType, CreateUserID, CreateTime) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1)")
                       .arg(c.now()),
                   {billID, p.SubjectID(), p.SubjectName(), p.Rate().toVariant(), p.Amount().toVariant(),
                    p.LocalAmount().toVariant(), p.AccountID(), p.MemberCardID(), pay.type, w.who.userID}))
            return;
        p.setBillID(billID);
    }
    // SumOfConsume rises by the bill's due, not by the sum tendered, and only when the member row
    // exists.
    if (!memberID.isEmpty()) {
        // Read under the member's row lock: a till that settles a bill of
        // the same member meanwhile is waited for, and both bills count.
        BusinessCore::Stmt m;
        if (!c.run(m,
                   QStringLiteral("SELECT SumOfConsume FROM mb_Member WHERE MemberID = ?") +
                       SqlDialect::rowLockClause(c.db),
                   {memberID}))
            return;
        if (m.next()) {
            const Currency total = Currency::fromVariant(m.value(0)) + due; // never set counts as 0
            m.finish();
            if (!c.run(m, QStringLiteral("UPDATE mb_Member SET SumOfConsume = ? WHERE MemberID = ?"),
                       {total.toVariant(), memberID}))
                return;
        }
    }
    // SumOfPaid is the sum tendered less change; for example, 200 paid with 20 change stores 180
    // paid and 20 change. The log kind follows how.
    if (!w.set(QStringLiteral(
                   "SumOfPaid = ?, SumOfChange = ?, IsChecked = 1, ChargeUserID = ?, ChargePerson = ?, "
                   "CheckTime = %1, AuthUserID = ?")
                   .arg(c.now()),
               {(total - change).toVariant(), change.toVariant(), w.who.userID, w.who.person,
                w.who.authUserID}) ||
        !c.log(billID, QString(),
               how == Settle::AsReceived ? QStringLiteral("JustCheckOut") : QStringLiteral("CheckOut"),
               total - change, change, QString(), w.who, QString()) ||
        !moveToSettled(c, billID) || !c.refreshTables({w.bill.tableID}))
        return;
    ok = w.finish(false);
}

// The settlement as a till's write: a second attempt starts from the lines
// as the caller gave them, not as the first one filled them in.
void settleAsWrite(BusinessCore& c, const QString& opsUserID, const QString& billID, cPayments& payments,
                   Currency change, Settle how, std::optional<Currency> shownDue, Currency& recountedDue,
                   bool& ok)
{
    // Copies of each line as given, taken before write runs. Each run of the lambda puts them back
    // first, so fields settle filled in on an earlier run are cleared.
    QList<cPayment> given;
    for (int i = 1; i <= payments.Count(); ++i)
        given << *payments.Item(i);
    c.write(ok, [&] {
        // Both bounds keep the restore within the lines copied, even if payments holds more or
        // fewer lines by then.
        for (int i = 1; i <= payments.Count() && i <= given.size(); ++i)
            *payments.Item(i) = given[i - 1];
        settle(c, opsUserID, billID, payments, change, how, shownDue, recountedDue, ok);
    });
}

} // namespace

void CBillOps::CheckOut(const QString& billID, cPayments& payments, Currency change, bool print, bool& ok,
                        std::optional<Currency> shownDue)
{
    Q_UNUSED(print); // the receipt is PrintCheckOutBill's
    // The recounted due goes to m_recountedDue when the due shown was out of date.
    settleAsWrite(*m_core, m_userID, billID, payments, change, Settle::WithChange, shownDue, m_recountedDue,
                  ok);
}

void CBillOps::JustCheckOut(const QString& billID, cPayments& payments, Currency shownDue, bool& ok)
{
    // shownDue is always present here, so any change in the bill since it was shown fails the
    // settlement.
    settleAsWrite(*m_core, m_userID, billID, payments, Currency(), Settle::AsReceived, shownDue,
                  m_recountedDue, ok);
}

void CBillOps::NullCheckOut(const QString& billID, int reserved, bool& ok, std::optional<Currency> shownDue)
{
    // Closes the bill with nothing paid. No payment line, card or account is touched, the bill is
    // marked IsNullCheckOut and moved to the settled tables, and the due check matches settle's.
    m_core->write(ok, [&] {
        Q_UNUSED(reserved);
        ok = false;
        BusinessCore& c = *m_core;
        BillWrite w(c, billID, m_userID, true);
        if (!w.ready) return;
        BillSums::Totals sums;
        if (!c.recount(w.bill, &sums)) return;
        if (shownDue && *shownDue != sums.sumToPay) {
            m_recountedDue = sums.sumToPay;
            c.failChanged(QStringLiteral("the bill changed: it comes to %1 now, not %2")
                              .arg(sums.sumToPay.toString(2), shownDue->toString(2)));
            return;
        }
        if (!w.set(QStringLiteral(
                       "SumOfPaid = 0, SumOfChange = 0, IsChecked = 1, IsNullCheckOut = 1, ChargeUserID = ?, "
                       "ChargePerson = ?, CheckTime = %1, AuthUserID = ?")
                       .arg(c.now()),
                   {w.who.userID, w.who.person, w.who.authUserID}) ||
            !c.log(billID, QString(), QStringLiteral("NullCheckOut"), Currency(), Currency(), QString(),
                   w.who, QString()) ||
            !moveToSettled(c, billID) || !c.refreshTables({w.bill.tableID}))
            return;
        ok = w.finish(false);
    });
}

void CBillOps::PrintSubBill(int kind, const QString& billID, int reserved1, int reserved2, bool remote,
                            bool& ok)
{
    m_core->write(ok, [&] {
        Q_UNUSED(reserved1);
        Q_UNUSED(reserved2);
        Q_UNUSED(remote);
        ok = false;
        BusinessCore& c = *m_core;
        // Any other kind fails before a transaction opens.
        if (kind != TicketKind::Kitchen && kind != TicketKind::HurryAll && kind != TicketKind::HoldAll) {
            c.fail(QStringLiteral("unknown ticket kind %1").arg(kind));
            return;
        }
        // Only Kitchen passes allowChecked false, so only it refuses a checked bill.
        BillWrite w(c, billID, m_userID, kind != TicketKind::Kitchen, BillWrite::LockOnly);
        if (!w.ready) return;
        // Kitchen queues the new lines and then marks every unsent line as split. HurryAll and
        // HoldAll set a serving state on the lines still waiting and queue a ticket naming them.
        if (kind == TicketKind::Kitchen) {
            // Lines that never go to a kitchen count as split too; only what is
            // left of a line is printed.
            if (!c.queueNewKitchen(QStringLiteral("分单"), billID, w.who) ||
                !c.runPrepared(
                    c.prepared(QStringLiteral(
                        "UPDATE bi_TempBillItem SET IsSubBill = 1 WHERE BillID = ? AND IsSubBill = 0")),
                    {billID}))
                return;
        } else {
            // Only what waits is hurried or held.
            QSqlQuery* lines = c.prepared(QStringLiteral(
                "SELECT i.BillItemID, COALESCE(m.NeedSubBill, 1), i.MenuAmount, i.CancelAmount, "
                "i.OnTableAmount FROM bi_TempBillItem i LEFT JOIN mn_Menu m ON m.MenuID = i.MenuID "
                "WHERE i.BillID = ? AND IsSubBill <> 0 ORDER BY i.BillItemID"));
            if (!c.runPrepared(lines, {billID})) return;
            QSqlQuery& q = *lines;
            QStringList open;
            // A line waits when its menu item needs a kitchen ticket, a missing menu row counting
            // as yes, and ordered minus cancelled minus on-table is above 0. For example, 3
            // ordered, 1 cancelled and 1 on table leave 1, so the line waits.
            while (q.next()) {
                const Currency left = Currency::fromVariant(q.value(2)) - Currency::fromVariant(q.value(3));
                if (q.value(1).toInt() != 0 && left - Currency::fromVariant(q.value(4)) > Currency())
                    open << q.value(0).toString();
            }
            q.finish();
            const int state = kind == TicketKind::HurryAll ? 3 : 5;
            // With nothing waiting the write fails, so no empty ticket is queued and nothing is
            // committed.
            if (open.isEmpty()) {
                c.fail(QStringLiteral("no line waits for the kitchen"));
                return;
            }
            QSqlQuery* serving = c.prepared(
                QStringLiteral("UPDATE bi_TempBillItem SET ServingState = ? WHERE BillItemID = ?"));
            // Each waiting line is updated by its own statement, and the first failure ends the
            // write.
            for (const QString& id : open)
                if (!c.runPrepared(serving, {state, id})) return;
            if (!c.queueKitchen(kind == TicketKind::HurryAll ? QStringLiteral("全单催菜")
                                                             : QStringLiteral("全单叫起"),
                                billID, open, w.who, kind, false) ||
                !c.log(billID, QString(),
                       kind == TicketKind::HurryAll ? QStringLiteral("HurryAll") : QStringLiteral("HoldAll"),
                       Currency(), Currency(), QString(), w.who, QString()))
                return;
        }
        ok = w.finish(false);
    });
}

void CBillOps::PrintTotalBill(const QString& billID, bool& ok)
{
    m_core->write(ok, [&] {
        ok = false;
        BusinessCore& c = *m_core;
        // The lock is taken though no bill data is read, so the ticket is queued only while the
        // bill can be locked.
        BillWrite w(c, billID, m_userID, true, BillWrite::LockOnly);
        if (!w.ready) return;
        // Tickets are queued only when cachedControl(303) is false, to the printers that 301 and
        // 302 switch on. Empty printer names are dropped, and with none left the write commits
        // without a ticket.
        if (!c.cachedControl(303)) {
            QStringList printers;
            if (c.cachedControl(301)) printers << c.remoteTotalPrinter();
            if (c.cachedControl(302)) printers << c.localPrinter();
            printers.removeAll(QString());
            if (!printers.isEmpty() && !c.queueBillTicket(QStringLiteral("点菜总单"), billID, false, w.who,
                                                          TicketKind::OrderTotal, true, printers))
                return;
        }
        ok = w.finish(false);
    });
}

void CBillOps::RePrintTotalBill(const QString& billID, bool& ok)
{
    m_core->write(ok, [&] {
        ok = false;
        BusinessCore& c = *m_core;
        BillWrite w(c, billID, m_userID, true, BillWrite::LockOnly);
        if (!w.ready) return;
        // The waiter's reprint of the bill sends its failed tickets again too.
        QString error;
        if (!c.queueBillTicket(QStringLiteral("总单(重印)"), billID, false, w.who, TicketKind::OrderTotal,
                               false, {c.localPrinter()}))
            return;
        // Runs before the commit; if it returns false, its error fails the whole write, including
        // the ticket just queued.
        if (!c.print.retryBillAfterCommit(billID, &error)) {
            c.fail(error);
            return;
        }
        ok = w.finish(false);
    });
}

void CBillOps::PrintCheckOutBill(const QString& billID, bool& ok)
{
    m_core->write(ok, [&] {
        ok = false;
        BusinessCore& c = *m_core;
        c.lastError.clear();
        // When cachedControl(902) is true, the write reports success without queuing anything.
        if (c.cachedControl(902)) {
            ok = true;
            return;
        }
        const BusinessCore::Actor who = c.actor(m_userID);
        // A bare transaction instead of BillWrite, so no bill lock is taken and no bill row is
        // read. For that reason lastError is cleared above, since BillWrite is not there to clear
        // it.
        Tx tx(c.db);
        if (!tx.ok()) {
            c.fail(tx.error());
            return;
        }
        if (!c.queueBillTicket(QStringLiteral("结帐单"), billID, true, who, TicketKind::CheckOut, false,
                               {c.localPrinter()}) ||
            !tx.commit()) {
            if (c.lastError.isEmpty()) c.fail(tx.error());
            return;
        }
        c.afterCommit(tx);
        ok = true;
    });
}
