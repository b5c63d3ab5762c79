/*
 * Carries out the writes on single lines of an open bill: adding lines, hurrying, holding and
 * serving them, changing their price or amount, making them free, cancelling them and moving them
 * to another bill. Each operation runs inside m_core->write and checks its input before it opens a
 * Tx. It then locks the bill through BusinessCore, reads the line, writes and logs the change, and
 * recounts the bill before committing where money changed. ItemWrite bundles the transaction, lock
 * and line read that most single-line operations share. AddItems computes the stored lines and the
 * new sums with newLines before insertLines writes them. Failures leave ok false, and a Tx
 * destroyed without commit rolls back.
 */
#include "BusinessCore.h"

#include <QSqlError>
#include <QSqlQuery>

using BusinessData::Tx;

namespace {

// The line as read under the bill's lock.
struct Line
{
    QString id, billID, menuName, unitID, unitName;
    Currency amount, cancel, onTable, price, price2, cookway, sent;
    bool isSent = false, isSubBill = false;
    int servingState = 0;
    // What is still on the bill. For example, amount 5 with cancel 2 leaves 3; a zero or negative
    // result is refused by every operation here.
    Currency remaining() const { return amount - cancel; }
};

// missing: set when the bill has no such line (rather than an error).
bool readLine(BusinessCore& c, const QString& itemID, const QString& billID, Line& l, bool* missing = nullptr)
{
    BusinessCore::Stmt q;
    // Matching on BillID as well means that a line belonging to another bill reads as missing.
    if (!c.run(q,
               QStringLiteral(
                   "SELECT BillItemID, BillID, MenuName, MenuUnitID, MenuUnitName, MenuAmount, CancelAmount, "
                   "OnTableAmount, MenuPrice, MenuPrice2, CookwayPrice, SentAmount, IsSent, IsSubBill, "
                   "ServingState FROM bi_TempBillItem WHERE BillItemID = ? AND BillID = ?"),
               {itemID, billID}))
        return false;
    if (!q.next()) {
        // missing separates an absent row from a failed statement, so TransferItem can report that
        // the bill changed under the screen.
        if (missing) *missing = true;
        return c.fail(QStringLiteral("no line %1 on the bill").arg(itemID));
    }
    l.id = q.value(0).toString();
    l.billID = q.value(1).toString();
    l.menuName = q.value(2).toString();
    l.unitID = q.value(3).toString();
    l.unitName = q.value(4).toString();
    l.amount = Currency::fromVariant(q.value(5));
    l.cancel = Currency::fromVariant(q.value(6));
    l.onTable = Currency::fromVariant(q.value(7));
    l.price = Currency::fromVariant(q.value(8));
    l.price2 = Currency::fromVariant(q.value(9));
    l.cookway = Currency::fromVariant(q.value(10));
    l.sent = Currency::fromVariant(q.value(11));
    l.isSent = q.value(12).toInt() != 0;
    l.isSubBill = q.value(13).toInt() != 0;
    l.servingState = q.value(14).toInt();
    return true;
}

// Every step of an item write: lock the line's bill, read the line.
struct ItemWrite
{
    BusinessCore& c;
    // Members initialise in declaration order, so tx begins before the bill is locked and the lock
    // is held inside the transaction.
    Tx tx;
    BusinessCore::Bill bill;
    Line line;
    BusinessCore::Actor who;
    // Stays false unless the lock and the line read both succeed. Callers return at once, and tx
    // then rolls back in its destructor.
    bool ready = false;

    ItemWrite(BusinessCore& core, const QString& itemID, const QString& opsUserID, int seqBy = 0)
        : c(core), tx(core.db), who(core.actor(opsUserID))
    {
        // Cleared first so that any message left afterwards comes from this write.
        c.lastError.clear();
        if (!tx.ok()) {
            c.fail(tx.error());
            return;
        }
        // seqBy is passed through to lockBill. SentItem passes 1 when it may split off a new line,
        // which it numbers from bill.itemSeq.
        ready = c.lockBill(itemID, bill, false, true, seqBy) && readLine(c, itemID, bill.billID, line);
    }
    bool finish(bool recount = true)
    {
        // recount runs before commit so that the bill's sums change in the same transaction.
        // Serving, hurrying and holding pass false because they change no money. When lastError is
        // still empty, the commit was what failed.
        if ((recount && !c.recount(bill)) || !tx.commit()) {
            if (c.lastError.isEmpty()) c.fail(tx.error());
            return false;
        }
        // Reached only after a successful commit.
        c.afterCommit(tx);
        return true;
    }
};

// Copies a line (with its cooking-way lines) under a new ID, with new amounts.
bool copyLine(BusinessCore& c, const QString& fromID, const QString& newID, const QString& targetBillID,
              Currency amount, bool isSent, bool keepCookway)
{
    // Builds an INSERT ... SELECT over every column of the table, so any column this code does not
    // name is copied unchanged from the source row.
    const RecordTable& t = BusinessData::table(QStringLiteral("bi_TempBillItem"));
    QStringList cols, select;
    for (const RecordField& f : t.fields) {
        cols << f.column;
        // IDs, amounts and IsSent become placeholders. Cancel and on-table start at 0, and the
        // surcharge becomes 0 unless keepCookway is set.
        if (f.column == QLatin1String("BillItemID") || f.column == QLatin1String("BillID"))
            select << QStringLiteral("?");
        else if (f.column == QLatin1String("MenuAmount") || f.column == QLatin1String("SentAmount"))
            select << QStringLiteral("?");
        else if (f.column == QLatin1String("CancelAmount") || f.column == QLatin1String("OnTableAmount"))
            select << QStringLiteral("0");
        else if (f.column == QLatin1String("IsSent"))
            select << QStringLiteral("?");
        else if (f.column == QLatin1String("CookwayPrice") && !keepCookway)
            select << QStringLiteral("0");
        else
            select << f.column;
    }
    // Placeholders bind in the order they appear.
    QVariantList values;
    // This second pass must walk the fields in the same order as the first and push a value for
    // exactly the columns that got a "?", otherwise the bound values shift. A free copy binds
    // SentAmount = amount and IsSent = 1; a paid copy binds 0 for both.
    for (const RecordField& f : t.fields) {
        if (f.column == QLatin1String("BillItemID"))
            values << newID;
        else if (f.column == QLatin1String("BillID"))
            values << targetBillID;
        else if (f.column == QLatin1String("MenuAmount"))
            values << amount.toVariant();
        else if (f.column == QLatin1String("SentAmount"))
            values << (isSent ? amount : Currency()).toVariant();
        else if (f.column == QLatin1String("IsSent"))
            values << (isSent ? 1 : 0);
    }
    // The last placeholder is the WHERE BillItemID that picks the source row.
    values << fromID;
    BusinessCore::Stmt q;
    if (!c.run(q,
               QStringLiteral(
                   "INSERT INTO bi_TempBillItem (%1) SELECT %2 FROM bi_TempBillItem WHERE BillItemID = ?")
                   .arg(cols.join(QStringLiteral(", ")), select.join(QStringLiteral(", "))),
               values))
        return false;
    // The cooking-way lines keep their LineNo and are pointed at the new line and the target bill.
    return c.run(
        q,
        QStringLiteral(
            "INSERT INTO bi_TempSubItem (BillItemID, LineNo, BillID, MenuID, MenuName, MenuTypeID, "
            "CookwayID, Cookway, CookwayPrice, CookwayAmount, MenuPart, Request, Taste, Cookwaies, Memo) "
            "SELECT ?, LineNo, ?, MenuID, MenuName, MenuTypeID, CookwayID, Cookway, CookwayPrice, "
            "CookwayAmount, MenuPart, Request, Taste, Cookwaies, Memo FROM bi_TempSubItem "
            "WHERE BillItemID = ?"),
        {newID, targetBillID, fromID});
}

// assignments is SQL text written by the callers. Its placeholders bind from values in order, and
// itemID is appended for the WHERE.
bool setColumns(BusinessCore& c, const QString& itemID, const QString& assignments, QVariantList values)
{
    BusinessCore::Stmt q;
    values << itemID;
    if (!c.run(q,
               QStringLiteral("UPDATE bi_TempBillItem SET %1, ModifyTime = %2 WHERE BillItemID = ?")
                   .arg(assignments, c.now()),
               values))
        return false;
    // Any count other than 1, e.g. 0 when the ID is gone, becomes a failure, so an update that
    // touched nothing never reports success.
    return q.numRowsAffected() == 1 || c.fail(QStringLiteral("no line %1").arg(itemID));
}

} // namespace

void CBillItemOps::AddItem(const QString& billID, cBillItem& item, bool& ok)
{
    // A single line goes through the list path. The caller's item is replaced by its stored form
    // (new ID, bill, amounts) only on success.
    QList<cBillItem> items{item};
    AddItems(billID, items, ok);
    if (ok) item = items.first();
}

// Who authorised a line: the caller names the supervisor who approved a
// free line on the line itself (its AuthUserID, or the CreateUserID the
// ordering screen gives it), as the free-dish command names him on the
// operations object; otherwise the operations object's authoriser.
static QString giftApprover(const cBillItem& it, const BusinessCore::Actor& who)
{
    // The caller's names count only for a free line. A CreateUserID equal to the acting user is
    // not taken as the approver; in that case the operations object's authoriser is used.
    if (it.IsSent()) {
        if (!it.AuthUserID().isEmpty()) return it.AuthUserID();
        if (!it.CreateUserID().isEmpty() && it.CreateUserID() != who.userID) return it.CreateUserID();
    }
    return who.authUserID;
}

// The lines of an add as they will be stored on the bill, and the bill's
// sums afterwards: computed before anything is written.
struct NewLines
{
    // The caller's lines as they will be stored: IDs, bill, zeroed cancel and on-table amounts,
    // the creator and the approver.
    QList<cBillItem> items;
    BillSums::Totals totals;
    // The bill's surcharge total after the add.
    Currency cookway;
};

static NewLines newLines(BusinessCore& c, const BusinessCore::Bill& bill, const QList<cBillItem>& items,
                         const BusinessCore::Actor& who)
{
    // Works on a copy of the lines, so the caller's list stays untouched until AddItems commits.
    NewLines out{items, {}, bill.cookway};
    const BillSums::Rates rates = c.rates(bill);
    Currency consume = bill.consume, sent = bill.sent;
    // bill.itemSeq already includes the reserved lines, so numbering starts just after the old
    // value. For example, itemSeq 7 after reserving 3 gives IDs from 5, 6 and 7.
    int seq = bill.itemSeq - int(items.size());
    for (cBillItem& it : out.items) {
        const QString id = c.newLineID(bill, ++seq);
        // The surcharge is the money of the cooking-way lines when there are any.
        Currency surcharge = it.CookwayPrice();
        bool hasLines = false;
        Currency fromLines;
        for (const auto& s : it.SubItems()) {
            hasLines = true;
            fromLines += s->CookwayPrice() * s->CookwayAmount();
        }
        // The cooking-way lines override the line's own CookwayPrice. For example, lines of 2 × 1
        // and 3 × 2 give a surcharge of 8.
        if (hasLines) surcharge = fromLines;
        it.setBillItemID(id);
        it.setBillID(bill.billID);
        it.setCancelAmount(Currency());
        it.setOnTableAmount(Currency());
        it.setCookwayPrice(surcharge);
        // A free line is free in whole: its SentAmount is its full MenuAmount.
        it.setSentAmount(it.IsSent() ? it.MenuAmount() : Currency());
        it.setIsSubBill(false);
        it.setAuthUserID(giftApprover(it, who));
        it.setCreateUserID(who.userID);
        it.setCreatePerson(who.person);
        BillSums::Line l;
        l.menuAmount = it.MenuAmount();
        l.menuPrice = it.MenuPrice();
        l.menuPrice2 = it.MenuPrice2();
        l.cookwayPrice = surcharge;
        l.isSent = it.IsSent();
        (l.isSent ? sent : consume) += BillSums::lineAmount(l, rates.hasMember);
        // The surcharge joins the bill's cookway total only when BillSums::remaining gives a
        // nonzero value for the line.
        if (!BillSums::remaining(l).isZero()) out.cookway += surcharge;
    }
    // The bill's existing cancel sum is carried into the new totals unchanged.
    out.totals = BillSums::finish(consume, sent, bill.cancel, rates);
    return out;
}

static bool insertLines(BusinessCore& c, const NewLines& lines)
{
    const RecordTable& t = BusinessData::table(QStringLiteral("bi_TempBillItem"));
    // The insert text is built once and kept on the core. CreateTime takes the SQL from c.now()
    // instead of a placeholder.
    if (c.itemInsertSql.isEmpty()) {
        QStringList cols, marks;
        for (const RecordField& f : t.fields) {
            cols << f.column;
            marks << (f.column == QLatin1String("CreateTime") ? c.now() : QStringLiteral("?"));
        }
        c.itemInsertSql = QStringLiteral("INSERT INTO bi_TempBillItem (%1) VALUES (%2)")
                              .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    QSqlQuery* ins = c.prepared(c.itemInsertSql);
    QSqlQuery* sub = c.prepared(QStringLiteral(
        "INSERT INTO bi_TempSubItem (BillItemID, LineNo, BillID, MenuID, MenuName, MenuTypeID, "
        "CookwayID, Cookway, CookwayPrice, CookwayAmount, MenuPart, Request, Taste, Cookwaies, "
        "Memo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // prepared gives null on failure, and the whole add is then abandoned.
    if (!ins || !sub) return false;
    BindCache& insBinds = c.binds(ins);
    BindCache& subBinds = c.binds(sub);
    for (const cBillItem& it : lines.items) {
        int pos = 0;
        // pos counts only placeholders and skips CreateTime, so each bind index matches its "?" in
        // itemInsertSql.
        for (const RecordField& f : t.fields) {
            if (f.column == QLatin1String("CreateTime")) continue;
            insBinds.bind(*ins, pos++, RecordValue::toDatabase(f.type, it.GetFieldValue(f.number), c.db));
        }
        const bool stored = ins->exec();
        // The reused prepared statement is finished before its next exec.
        ins->finish();
        if (!stored) return c.failSql(ins->lastError());
        // Cooking-way lines are numbered from 1 for each dish line, whatever LineNo the caller
        // gave them.
        int lineNo = 0;
        for (const auto& s : it.SubItems()) {
            // A cooking-way line with no dish ID or name of its own takes the dish line's.
            const QVariantList v{it.BillItemID(),
                                 ++lineNo,
                                 it.BillID(),
                                 s->MenuID().isEmpty() ? it.MenuID() : s->MenuID(),
                                 s->MenuName().isEmpty() ? it.MenuName() : s->MenuName(),
                                 s->MenuTypeID(),
                                 s->CookwayID(),
                                 s->Cookway(),
                                 s->CookwayPrice().toVariant(),
                                 s->CookwayAmount().toVariant(),
                                 s->MenuPart(),
                                 s->Request(),
                                 s->Taste(),
                                 s->Cookwaies(),
                                 s->Memo()};
            subBinds.bindAll(*sub, v);
            const bool subStored = sub->exec();
            sub->finish();
            if (!subStored) return c.failSql(sub->lastError());
            // The in-memory cooking-way line gets the stored line ID, number and bill.
            s->setBillItemID(it.BillItemID());
            s->setLineNo(lineNo);
            s->setBillID(it.BillID());
        }
    }
    return true;
}

// A line added free is logged as the free-dish command logs a gift, with
// the supervisor who approved it.
static bool logGifts(BusinessCore& c, const NewLines& lines, const BusinessCore::Actor& who)
{
    for (const cBillItem& it : lines.items) {
        if (!it.IsSent()) continue;
        // Each gift is logged with its own line's approver rather than the acting user's
        // authoriser.
        BusinessCore::Actor by = who;
        by.authUserID = it.AuthUserID();
        if (!c.log(it.BillID(), it.BillItemID(), QStringLiteral("Sent"), it.MenuAmount(), it.MenuPrice(), QString(),
                   by, QString()))
            return false;
    }
    return true;
}

void CBillItemOps::AddItems(const QString& billID, QList<cBillItem>& items, bool& ok)
{
    // Every check on the list runs before a transaction opens, and a single bad line rejects the
    // whole list.
    m_core->write(ok, [&] {
        ok = false;
        BusinessCore& c = *m_core;
        c.lastError.clear();
        if (items.isEmpty()) {
            c.fail(QStringLiteral("no lines to add"));
            return;
        }
        QStringList dishes;
        for (const cBillItem& it : items) {
            if (it.MenuID().trimmed().isEmpty()) {
                c.fail(QStringLiteral("a line has no dish"));
                return;
            }
            if (it.MenuAmount().isNegative() || it.MenuPrice().isNegative() || it.MenuPrice2().isNegative() ||
                it.CookwayPrice().isNegative()) {
                c.fail(QStringLiteral("negative amount or price on %1").arg(it.MenuName()));
                return;
            }
            // why keeps only the first refusal found: text fields first, then amount, price,
            // member price and surcharge, then each cooking-way line. A negative cooking-way value
            // fails at once.
            QString why = BusinessData::textRefusal(it);
            for (const auto& [value, what] : {std::pair{it.MenuAmount(), "amount"},
                                              {it.MenuPrice(), "price"},
                                              {it.MenuPrice2(), "member price"},
                                              {it.CookwayPrice(), "surcharge"}})
                if (why.isEmpty()) why = BusinessData::moneyRefusal(value, QString::fromLatin1(what));
            for (const auto& sub : it.SubItems()) {
                if (sub->CookwayPrice().isNegative() || sub->CookwayAmount().isNegative()) {
                    c.fail(QStringLiteral("negative cooking-way price on %1").arg(it.MenuName()));
                    return;
                }
                if (why.isEmpty()) why = BusinessData::textRefusal(*sub);
                if (why.isEmpty())
                    why =
                        BusinessData::moneyRefusal(sub->CookwayPrice(), QStringLiteral("cooking-way price"));
                if (why.isEmpty())
                    why = BusinessData::moneyRefusal(sub->CookwayAmount(),
                                                     QStringLiteral("cooking-way amount"));
            }
            if (!why.isEmpty()) {
                c.fail(it.MenuName() + QStringLiteral(": ") + why);
                return;
            }
            // Distinct dish IDs are collected and checked together by dishesExist.
            if (!dishes.contains(it.MenuID())) dishes << it.MenuID();
        }
        if (!c.dishesExist(dishes)) return;
        const BusinessCore::Actor who = c.actor(m_userID);
        Tx tx(c.db);
        if (!tx.ok()) {
            c.fail(tx.error());
            return;
        }
        const int n = int(items.size());
        BusinessCore::Bill bill;
        NewLines lines;
        // When this object added to the bill last, the lock and the new sums go
        // in one statement; otherwise the bill is locked and read first.
        bool stored = false;
        // lastLines gives the bill as the core remembered it after its last add, when that add was
        // to billID.
        if (c.lastLines(billID, bill)) {
            // The n new line numbers are reserved here by hand; on the other path lockBill
            // reserves them.
            bill.itemSeq += n;
            lines = newLines(c, bill, items, who);
            // Beyond the limit on what was remembered: the long way below
            // decides on the bill as it stands.
            if (BusinessCore::withinLimit(lines.totals, lines.cookway) &&
                !c.lockBillWithSums(bill, n, lines.totals, lines.cookway, stored))
                return;
        }
        // Forgotten in every case, so a failed add leaves nothing remembered; rememberLines
        // restores it only after a commit.
        c.forgetLines();
        if (!stored) {
            // Locks and reads the bill as it stands, reserving n line numbers, and computes the
            // lines again from it.
            if (!c.lockBill(billID, bill, false, false, n)) return;
            lines = newLines(c, bill, items, who);
        }
        if (!insertLines(c, lines) || !logGifts(c, lines, who) ||
            (!stored && !c.storeTotals(bill.billID, lines.totals, lines.cookway)) || !tx.commit()) {
            if (c.lastError.isEmpty()) c.fail(tx.error());
            return;
        }
        // The remembered bill takes the committed sums, so the next add on this bill can use the
        // short path.
        bill.consume = lines.totals.sumOfConsume;
        bill.sent = lines.totals.sumOfSent;
        bill.cancel = lines.totals.sumOfCancel;
        bill.cookway = lines.cookway;
        c.rememberLines(bill);
        c.afterCommit(tx);
        items = lines.items;
        ok = true;
    });
}

static void serving(BusinessCore& c, const QString& opsUserID, const QString& itemID, int state,
                    const QString& title, int kind, const QString& operation, const QString& remark, bool& ok)
{
    ok = false;
    c.lastError.clear();
    if (!c.checkRemark(remark)) return;
    ItemWrite w(c, itemID, opsUserID);
    if (!w.ready) return;
    // A line with nothing left, e.g. amount 2 and cancel 2, cannot be hurried or held.
    if (w.line.remaining().isZero() || w.line.remaining().isNegative()) {
        c.fail(QStringLiteral("nothing of the line is left"));
        return;
    }
    // Only a line already sent to the kitchen (IsSubBill) gets a kitchen ticket.
    if (!w.line.isSubBill) {
        c.fail(QStringLiteral("the line has not been sent to the kitchen"));
        return;
    }
    // The state number, the log operation and the ticket kind all come from the caller.
    if (!setColumns(c, itemID, QStringLiteral("ServingState = ?"), {state}) ||
        !c.log(w.bill.billID, itemID, operation, Currency(), Currency(), QString(), w.who, remark) ||
        !c.queueKitchen(title, w.bill.billID, {itemID}, w.who, kind, false))
        return;
    // finish(false) skips the recount because no money changed.
    ok = w.finish(false);
}

void CBillItemOps::HurryItem(const QString& billItemID, const QString& remark, bool& ok)
{
    m_core->write(ok, [&] {
        // Runs the shared serving path with its own state number, ticket title, ticket kind and
        // log operation.
        serving(*m_core, m_userID, billItemID, 3, QStringLiteral("催菜单"), TicketKind::Hurry,
                QStringLiteral("Hurry"), remark, ok);
    });
}

void CBillItemOps::HoldItem(const QString& billItemID, const QString& remark, bool& ok)
{
    m_core->write(ok, [&] {
        // Runs the shared serving path with its own state number, ticket title, ticket kind and
        // log operation.
        serving(*m_core, m_userID, billItemID, 5, QStringLiteral("叫起单"), TicketKind::Hold,
                QStringLiteral("Hold"), remark, ok);
    });
}

void CBillItemOps::ServeItem(const QString& billItemID, Currency onTableAmount, const QString& remark,
                             bool& ok)
{
    m_core->write(ok, [&] {
        ok = false;
        m_core->lastError.clear();
        if (!m_core->checkRemark(remark)) return;
        ItemWrite w(*m_core, billItemID, m_userID);
        if (!w.ready) return;
        // OnTableAmount is replaced, not added to. With 3 left, any value from 0 to 3 is accepted.
        if (onTableAmount.isNegative() || onTableAmount > w.line.remaining()) {
            m_core->fail(QStringLiteral("the served amount must lie between 0 and what is left"));
            return;
        }
        if (!setColumns(*m_core, billItemID, QStringLiteral("OnTableAmount = ?"),
                        {onTableAmount.toVariant()}) ||
            !m_core->log(w.bill.billID, billItemID, QStringLiteral("Serve"), onTableAmount, Currency(),
                         QString(), w.who, remark))
            return;
        // No recount is needed, because served amounts do not enter the bill's sums here.
        ok = w.finish(false);
    });
}

void CBillItemOps::ChangePrice(const QString& billItemID, Currency price, Currency price2,
                               const QString& remark, bool& ok)
{
    m_core->write(ok, [&] {
        ok = false;
        // The prices are checked before the bill is locked, so a refused price opens no
        // transaction.
        if (price.isNegative() || price2.isNegative()) {
            m_core->fail(QStringLiteral("a price cannot be negative"));
            return;
        }
        for (const QString& why : {BusinessData::moneyRefusal(price, QStringLiteral("price")),
                                   BusinessData::moneyRefusal(price2, QStringLiteral("member price"))})
            if (!why.isEmpty()) {
                m_core->fail(why);
                return;
            }
        if (!m_core->checkRemark(remark)) return;
        ItemWrite w(*m_core, billItemID, m_userID);
        if (!w.ready) return;
        if (w.line.remaining() <= Currency()) {
            m_core->fail(QStringLiteral("nothing of the line is left"));
            return;
        }
        // The log records what is left at the new price, with a note of old and new prices such as
        // "12.00/10.00 -> 15.00/13.00".
        if (!setColumns(*m_core, billItemID, QStringLiteral("MenuPrice = ?, MenuPrice2 = ?, AuthUserID = ?"),
                        {price.toVariant(), price2.toVariant(), w.who.authUserID}) ||
            !m_core->log(w.bill.billID, billItemID, QStringLiteral("ChangePrice"), w.line.remaining(), price,
                         QStringLiteral("%1/%2 -> %3/%4")
                             .arg(w.line.price.toString(2), w.line.price2.toString(2), price.toString(2),
                                  price2.toString(2)),
                         w.who, remark))
            return;
        // Recounts, since the line's price feeds the bill's sums.
        ok = w.finish();
    });
}

void CBillItemOps::ChangeAmount(const QString& billItemID, Currency newAmount, const QString& unitID,
                                const QString& unitName, const QString& remark, bool& ok)
{
    m_core->write(ok, [&] {
        ok = false;
        if (newAmount <= Currency()) {
            m_core->fail(QStringLiteral("the new amount must be above 0"));
            return;
        }
        const QString tooMuch = BusinessData::moneyRefusal(newAmount, QStringLiteral("amount"));
        if (!tooMuch.isEmpty()) {
            m_core->fail(tooMuch);
            return;
        }
        // The unit texts and the remark are checked against their columns before the bill is
        // locked.
        if (!m_core->checkText(QStringLiteral("bi_TempBillItem"), QStringLiteral("MenuUnitID"), unitID,
                               QStringLiteral("unit code")) ||
            !m_core->checkText(QStringLiteral("bi_TempBillItem"), QStringLiteral("MenuUnitName"), unitName,
                               QStringLiteral("unit name")) ||
            !m_core->checkRemark(remark))
            return;
        ItemWrite w(*m_core, billItemID, m_userID);
        if (!w.ready) return;
        const Currency remaining = w.line.remaining();
        if (remaining <= Currency()) {
            m_core->fail(QStringLiteral("nothing of the line is left"));
            return;
        }
        // diff compares the new amount with what is left. For example, with amount 5 and cancel 1,
        // a new amount of 6 gives diff 2 and raises MenuAmount to 7, while a new amount of 3 gives
        // diff -1 and raises CancelAmount to 2.
        const Currency diff = newAmount - remaining;
        QString sets = QStringLiteral("MenuUnitID = ?, MenuUnitName = ?, AuthUserID = ?");
        QVariantList values{unitID, unitName, w.who.authUserID};
        if (diff > Currency()) {
            sets += QStringLiteral(", MenuAmount = ?");
            values << (w.line.amount + diff).toVariant();
        } else if (diff < Currency()) {
            sets += QStringLiteral(", CancelAmount = ?");
            values << (w.line.cancel - diff).toVariant();
            // What is on the table cannot exceed the new amount; e.g. 4 served is cut to 3.
            if (w.line.onTable > newAmount) {
                sets += QStringLiteral(", OnTableAmount = ?");
                values << newAmount.toVariant();
            }
        }
        // A free line stays wholly free, so its SentAmount follows the new amount.
        if (w.line.isSent) {
            sets += QStringLiteral(", SentAmount = ?");
            values << newAmount.toVariant();
        }
        // The unit change is noted only when the unit ID differs from the stored one.
        const QString unitNote =
            unitID == w.line.unitID ? QString() : w.line.unitName + QStringLiteral(" -> ") + unitName;
        // A decrease is logged as Cancel, anything else as ChangeAmount, with the signed diff.
        if (!setColumns(*m_core, billItemID, sets, values) ||
            !m_core->log(w.bill.billID, billItemID,
                         diff < Currency() ? QStringLiteral("Cancel") : QStringLiteral("ChangeAmount"), diff,
                         w.line.price, unitNote, w.who, remark))
            return;
        // The kitchen hears of a change to a line it already has: the dish line
        // carries how many more or fewer, not the line's new total.
        if (w.line.isSubBill && !diff.isZero()) {
            // The ticket carries diff.abs() as its amount. A unit-only change (diff 0) queues no
            // ticket.
            const bool more = diff > Currency();
            const QString title = more ? QStringLiteral("加菜单") : QStringLiteral("退菜单");
            if (!m_core->queueKitchen(title + QStringLiteral(" ") + (more ? QStringLiteral("+") : QString()) +
                                          diff.toString(2),
                                      w.bill.billID, {billItemID}, w.who,
                                      more ? TicketKind::AddAmount : TicketKind::Cancel, false, diff.abs()))
                return;
        }
        ok = w.finish();
    });
}

void CBillItemOps::SentItem(const QString& billItemID, Currency amount, const QString& remark, bool& ok)
{
    m_core->write(ok, [&] {
        ok = false;
        if (amount.isNegative()) {
            m_core->fail(QStringLiteral("the free amount cannot be negative"));
            return;
        }
        if (!m_core->checkRemark(remark)) return;
        // One line number is reserved when the amount is nonzero, since a part given free may
        // become a new line.
        ItemWrite w(*m_core, billItemID, m_userID, amount.isZero() ? 0 : 1);
        if (!w.ready) return;
        const Currency remaining = w.line.remaining();
        if (remaining <= Currency()) {
            m_core->fail(QStringLiteral("nothing of the line is left"));
            return;
        }
        // An amount of zero takes back the free status of a line that is already free.
        if (amount.isZero()) {
            if (!w.line.isSent) {
                m_core->fail(QStringLiteral("the line is not free"));
                return;
            }
            if (!setColumns(*m_core, billItemID, QStringLiteral("IsSent = 0, SentAmount = 0, AuthUserID = ?"),
                            {w.who.authUserID}) ||
                !m_core->log(w.bill.billID, billItemID, QStringLiteral("UnSent"), remaining, w.line.price,
                             QString(), w.who, remark))
                return;
            ok = w.finish();
            return;
        }
        if (w.line.isSent) {
            m_core->fail(QStringLiteral("the line is already free"));
            return;
        }
        if (amount > remaining) {
            m_core->fail(QStringLiteral("more than is left of the line"));
            return;
        }
        // Giving all that is left marks the line itself as free.
        if (amount == remaining) {
            if (!setColumns(*m_core, billItemID, QStringLiteral("IsSent = 1, SentAmount = ?, AuthUserID = ?"),
                            {amount.toVariant(), w.who.authUserID}))
                return;
        } else {
            // A part given free becomes a line of its own; the surcharge stays
            // with the part that is paid.
            const QString newID = m_core->newLineID(w.bill, w.bill.itemSeq);
            // For example, with amount 5, cancel 1 and 1 given free, the new line has MenuAmount 1
            // and SentAmount 1, while the original keeps cancel 1 and drops to MenuAmount 4,
            // leaving 3.
            if (!copyLine(*m_core, billItemID, newID, w.bill.billID, amount, true, false) ||
                !setColumns(*m_core, billItemID, QStringLiteral("MenuAmount = ?"),
                            {(w.line.amount - amount).toVariant()}) ||
                !setColumns(*m_core, newID, QStringLiteral("AuthUserID = ?"), {w.who.authUserID}))
                return;
        }
        // The same Sent entry is logged for a whole line and for a split part, under the original
        // line's ID.
        if (!m_core->log(w.bill.billID, billItemID, QStringLiteral("Sent"), amount, w.line.price, QString(),
                         w.who, remark))
            return;
        ok = w.finish();
    });
}

void CBillItemOps::CancelItem(const QString& billItemID, Currency amount, int kind, const QString& reason,
                              const QString& remark, bool& ok)
{
    m_core->write(ok, [&] {
        ok = false;
        if (amount <= Currency()) {
            m_core->fail(QStringLiteral("the returned amount must be above 0"));
            return;
        }
        // The reason goes whole into the line and the change log.
        if (!m_core->checkText(QStringLiteral("bi_TempBillItem"), QStringLiteral("CancelReason"), reason,
                               QStringLiteral("cancel reason")) ||
            !m_core->checkText(QStringLiteral("bi_ItemLog"), QStringLiteral("Reason"), reason,
                               QStringLiteral("cancel reason")) ||
            !m_core->checkRemark(remark))
            return;
        ItemWrite w(*m_core, billItemID, m_userID);
        if (!w.ready) return;
        const Currency remaining = w.line.remaining();
        if (amount > remaining) {
            m_core->fail(QStringLiteral("more than is left of the line (%1)").arg(remaining.toString(2)));
            return;
        }
        // For example, with 4 left and 1 returned, left is 3: on-table is capped at 3, and a free
        // line's SentAmount becomes 3.
        const Currency left = remaining - amount;
        QString sets = QStringLiteral("CancelAmount = ?, CancelReason = ?, AuthUserID = ?");
        QVariantList values{(w.line.cancel + amount).toVariant(), reason, w.who.authUserID};
        if (w.line.onTable > left) {
            sets += QStringLiteral(", OnTableAmount = ?");
            values << left.toVariant();
        }
        if (w.line.isSent) {
            sets += QStringLiteral(", SentAmount = ?");
            values << left.toVariant();
        }
        if (!setColumns(*m_core, billItemID, sets, values) ||
            !m_core->log(w.bill.billID, billItemID, QStringLiteral("Cancel"), amount, w.line.price, reason,
                         w.who, remark.isEmpty() ? QString::number(kind) : remark))
            return;
        // The dish line carries the amount returned; the reason is a line of
        // the ticket, not part of its title (a short label).
        if (w.line.isSubBill &&
            !m_core->queueKitchen(QStringLiteral("退菜单 -") + amount.toString(2), w.bill.billID,
                                  {billItemID}, w.who, TicketKind::Cancel, false, amount,
                                  reason.isEmpty() ? QString() : QStringLiteral("原因: ") + reason))
            return;
        ok = w.finish();
    });
}

void CBillItemOps::TransferItem(const QString& billItemID, const QString& targetBillID, Currency amount,
                                bool& ok, const QString& shownBillID, const QString& shownTableID,
                                int shownSubTableNo)
{
    m_core->write(ok, [&] {
        ok = false;
        BusinessCore& c = *m_core;
        c.lastError.clear();
        if (amount.isNegative()) {
            c.fail(QStringLiteral("the amount to move cannot be negative"));
            return;
        }
        // The source is the bill the screen showed, not one looked up from the line; readLine then
        // checks that the line is really on it.
        const QString sourceID = shownBillID;
        if (sourceID == targetBillID) {
            c.fail(QStringLiteral("the line is already on that bill"));
            return;
        }
        const BusinessCore::Actor who = c.actor(m_userID);
        Tx tx(c.db);
        if (!tx.ok()) {
            c.fail(tx.error());
            return;
        }
        // Both bills locked in one order, so two moves never wait on each other.
        BusinessCore::Bill source, target;
        // Locks are taken in the order of the bill IDs as strings. The target is always locked
        // with seqBy 1, which reserves the number a split-off line needs.
        const bool sourceFirst = sourceID < targetBillID;
        if (!c.lockShownBill(sourceFirst ? sourceID : targetBillID, sourceFirst ? source : target, who.userID,
                             sourceFirst ? 0 : 1) ||
            !c.lockShownBill(sourceFirst ? targetBillID : sourceID, sourceFirst ? target : source, who.userID,
                             sourceFirst ? 1 : 0))
            return;
        // The source bill must still sit on the table and sub-table the screen showed.
        if (source.tableID != shownTableID || source.subTableNo != shownSubTableNo) {
            c.failChanged(QStringLiteral("the bill %1 is no longer on %2*%3")
                              .arg(sourceID, shownTableID)
                              .arg(shownSubTableNo));
            return;
        }
        // The line must still be on the bill the screen showed it on.
        Line line;
        bool missing = false;
        if (!readLine(c, billItemID, source.billID, line, &missing)) {
            if (missing)
                c.failChanged(
                    QStringLiteral("the line %1 is no longer on the bill %2").arg(billItemID, sourceID));
            return;
        }
        const Currency remaining = line.remaining();
        if (remaining <= Currency()) {
            c.fail(QStringLiteral("nothing of the line is left"));
            return;
        }
        if (amount > remaining) {
            c.fail(QStringLiteral("more than is left of the line"));
            return;
        }
        BusinessCore::Stmt q;
        QString movedID = billItemID;
        // An amount of 0 moves the whole line, just as moving all that is left does.
        if (amount.isZero() || amount == remaining) {
            // On condition that it is still on the source bill: of two moves of
            // one line exactly one finds it there.
            if (!c.run(q,
                       QStringLiteral(
                           "UPDATE bi_TempBillItem SET BillID = ?, ModifyTime = %1 WHERE BillItemID = ? "
                           "AND BillID = ?")
                           .arg(c.now()),
                       {target.billID, billItemID, source.billID}))
                return;
            // No row updated means another move took the line first, and this is reported as a
            // changed bill.
            if (q.numRowsAffected() != 1) {
                c.failChanged(
                    QStringLiteral("the line %1 is no longer on the bill %2").arg(billItemID, sourceID));
                return;
            }
            // The cooking-way lines follow the line to the target bill.
            if (!c.run(q, QStringLiteral("UPDATE bi_TempSubItem SET BillID = ? WHERE BillItemID = ?"),
                       {target.billID, billItemID}))
                return;
        } else {
            // A part moves as a new line on the target, numbered from the target's reserved
            // sequence. A free line's split keeps IsSent and SentAmount = amount.
            movedID = c.newLineID(target, target.itemSeq);
            if (!copyLine(c, billItemID, movedID, target.billID, amount, line.isSent, false) ||
                !setColumns(c, billItemID, QStringLiteral("MenuAmount = ?"),
                            {(line.amount - amount).toVariant()}))
                return;
            // A free source line keeps only what stays behind as its SentAmount.
            if (line.isSent && !setColumns(c, billItemID, QStringLiteral("SentAmount = ?"),
                                           {(remaining - amount).toVariant()}))
                return;
        }
        // The amount logged is what actually moved: all that was left when amount is 0.
        const Currency moved = amount.isZero() ? remaining : amount;
        // Each bill logs its side with the other bill's ID, and both bills are recounted before
        // the single commit.
        if (!c.log(source.billID, billItemID, QStringLiteral("TransferOut"), moved, line.price, target.billID,
                   who, QString()) ||
            !c.log(target.billID, movedID, QStringLiteral("TransferIn"), moved, line.price, source.billID,
                   who, QString()) ||
            !c.recount(source) || !c.recount(target) || !tx.commit()) {
            if (c.lastError.isEmpty()) c.fail(tx.error());
            return;
        }
        c.afterCommit(tx);
        ok = true;
    });
}
