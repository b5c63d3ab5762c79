/*
 * Provides the shared machinery of the bill operations. It caches prepared statements by their SQL
 * text and records failures, marking write conflicts. It locks bill and table rows with UPDATE
 * statements, recomputes and stores a bill's sums through BillSums, writes the item log, and
 * queues tickets built from database rows. Settings and controls are cached and all dropped
 * together after thirty seconds. Queued print jobs go out only through afterCommit; after a
 * rollback, forgetAttempt drops them.
 */
#include "BusinessCore.h"

#include "CControl.h"
#include "CSetting.h"
#include "SqlDialect.h"

#include <QSqlError>

BusinessCore::BusinessCore()
{
    // Starts the clock that expireCache compares against its thirty-second limit.
    m_cacheAge.start();
}

BusinessCore::Actor BusinessCore::actor(const QString& opsUserID)
{
    Actor a;
    // The operator acts when one is set. The user passed in is then recorded as authUserID only if
    // it is non-empty and different, for example operator "A" with passed user "B".
    a.userID = operatorID.isEmpty() ? opsUserID : operatorID;
    a.person = personName(a.userID);
    if (!opsUserID.isEmpty() && opsUserID != a.userID) a.authUserID = opsUserID;
    return a;
}

QString BusinessCore::personName(const QString& userID)
{
    if (userID.isEmpty()) return {};
    auto it = m_names.constFind(userID);
    if (it != m_names.constEnd()) return *it;
    Stmt q;
    // If the query fails or finds no row, the ID itself becomes the name. That fallback is cached
    // too, so the lookup is not repeated for this ID.
    QString name = userID;
    if (run(q, QStringLiteral("SELECT UserName FROM sys_User WHERE UserID = ?"), {userID}) && q.next())
        name = q.value(0).toString();
    m_names.insert(userID, name);
    return name;
}

bool BusinessCore::run(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    // An unprepared run. Any failure is routed through failSql, so lastError and conflict are set.
    if (!BusinessData::exec(q, sql, values, nullptr)) return failSql(q.lastError());
    return true;
}

bool BusinessCore::failSql(const QSqlError& error)
{
    fail(error.text());
    // Returns false so callers can write "return failSql(...)".
    conflict = SqlDialect::isConflict(db, error);
    return false;
}

bool BusinessCore::inTransaction() const
{
    return SqlDialect::inTransaction(db);
}

void BusinessCore::forgetAttempt()
{
    // Its transaction was rolled back: nothing of it is to be printed.
    print.dropQueued();
    forgetLines();
    lastError.clear();
    conflict = false;
}

QString BusinessCore::conflictRefusal()
{
    return QStringLiteral("another terminal was changing the same bill, card or member at the same "
                          "moment; nothing was stored: try again");
}

void BusinessCore::refuseConflict()
{
    fail(conflictRefusal());
}

bool BusinessCore::run(Stmt& q, const QString& sql, const QVariantList& values)
{
    // Releases whatever statement this Stmt held from an earlier run before it points elsewhere.
    q.finish();
    q.m_q = nullptr;
    QSqlQuery* kept = prepared(sql);
    if (!kept) return false;
    // If an outer caller is still stepping through the cached statement, re-executing it would
    // reset that cursor. An unprepared query owned by the Stmt runs instead.
    if (kept->isActive()) {
        // Still read by someone further up: this run gets its own.
        q.m_own = std::make_unique<QSqlQuery>(db);
        q.m_q = q.m_own.get();
        return run(*q.m_q, sql, values);
    }
    q.m_q = kept;
    return runPrepared(kept, values);
}

QSqlQuery* BusinessCore::prepared(const QString& sql)
{
    // The exact SQL text is the key, so texts that differ only in spliced parts (now(), a
    // placeholder count) each get their own statement.
    auto it = m_statements.find(sql);
    if (it != m_statements.end()) return it->second.get();
    auto q = std::make_unique<QSqlQuery>(db);
    BusinessData::exactNumbers(*q);
    // A failed prepare is not cached, so the next call tries again. Callers get null with
    // lastError set.
    if (!q->prepare(sql)) {
        failSql(q->lastError());
        return nullptr;
    }
    return m_statements.emplace(sql, std::move(q)).first->second.get();
}

bool BusinessCore::runPrepared(QSqlQuery* q, const QVariantList& values)
{
    // A null statement is accepted, so prepared() can be passed straight in and its failure flows
    // through as false.
    if (!q) return false;
    m_binds[q].bindAll(*q, values);
    if (!q->exec()) return failSql(q->lastError());
    return true;
}

QString BusinessCore::now() const
{
    // A SQL expression for the database's current time. It is spliced into the statement text, not
    // bound.
    return SqlDialect::nowExpression(db);
}

QString BusinessCore::newLineID(const Bill& bill, int seq) const
{
    // Bill "B1" with seq 7 gives "B1-007". The width is a minimum, so seq 1234 gives "B1-1234".
    return bill.billID + QLatin1Char('-') + QStringLiteral("%1").arg(seq, 3, 10, QLatin1Char('0'));
}

bool BusinessCore::lockBill(const QString& billOrItemID, Bill& bill, bool allowChecked, bool byItem,
                            int seqBy, bool* notOpen)
{
    // Looking up by line lets a caller that holds only a BillItemID reach and lock its bill.
    const QString where =
        byItem ? QStringLiteral("BillID = (SELECT BillID FROM bi_TempBillItem WHERE BillItemID = ?)")
               : QStringLiteral("BillID = ?");
    QSqlQuery* stmt = prepared(
        QStringLiteral(
            "UPDATE bi_TempBill SET ItemSeq = ItemSeq + ?, ModifyTime = %1 WHERE %2 RETURNING BillID, "
            "TableID, TableName, TableAreaID, TableCaption, MemberID, SubTableNo, PeopleCount, ItemSeq, "
            "IsChecked, ServiceRate, DiscountRate, SumOfConsume, SumOfSent, SumOfCancel, SumOfCookway")
            .arg(now(), where));
    // The UPDATE both locks the row and adds seqBy to ItemSeq. RETURNING hands back the values
    // after the update, so bill.itemSeq already includes seqBy. A seqBy of 0 only locks.
    if (!runPrepared(stmt, {seqBy, billOrItemID})) return false;
    QSqlQuery& q = *stmt;
    if (!q.next()) {
        // Finishing the cached statement before returning leaves it free for the next run.
        q.finish();
        if (notOpen) *notOpen = true;
        return fail(byItem ? QStringLiteral("no open bill has the line %1").arg(billOrItemID)
                           : QStringLiteral("the bill %1 is not open").arg(billOrItemID));
    }
    bill.billID = q.value(0).toString();
    bill.tableID = q.value(1).toString();
    bill.tableName = q.value(2).toString();
    bill.tableAreaID = q.value(3).toString();
    bill.tableCaption = q.value(4).toString();
    bill.memberID = q.value(5).toString();
    bill.subTableNo = q.value(6).toInt();
    bill.peopleCount = q.value(7).toInt();
    bill.itemSeq = q.value(8).toInt();
    bill.isChecked = q.value(9).toInt() != 0;
    bill.serviceRate = Currency::fromVariant(q.value(10));
    bill.discountRate = Currency::fromVariant(q.value(11));
    bill.consume = Currency::fromVariant(q.value(12));
    bill.sent = Currency::fromVariant(q.value(13));
    bill.cancel = Currency::fromVariant(q.value(14));
    bill.cookway = Currency::fromVariant(q.value(15));
    q.finish();
    // A bill in pre-checkout is still locked and read, so callers that allow it get its data.
    if (bill.isChecked && !allowChecked)
        return fail(QStringLiteral("the bill %1 is in pre-checkout").arg(bill.billID));
    return true;
}

bool BusinessCore::lockShownBill(const QString& billID, Bill& bill, const QString& userID, int seqBy)
{
    bool notOpen = false;
    // Checked bills are allowed here so that both "not open" and "in pre-checkout" are reported
    // through failChanged, not as plain failures.
    if (!lockBill(billID, bill, true, false, seqBy, &notOpen)) return notOpen ? failChanged(lastError) : false;
    if (bill.isChecked) return failChanged(QStringLiteral("the bill %1 is in pre-checkout").arg(billID));
    Stmt q;
    if (!run(q, QStringLiteral("SELECT UserID, UserName, LockTime FROM tb_LockTable WHERE BillID = ?"), {billID}))
        return false;
    // No lock row, or a lock held by this same user, lets the work go ahead.
    if (!q.next() || q.value(0).toString() == userID) return true;
    const COpsBase::LockHolder holder{billID, q.value(0).toString(), q.value(1).toString(),
                                      RecordValue::normalise(FieldType::DateTime, q.value(2)).toDateTime()};
    fail(QStringLiteral("the bill %1 is locked by %2").arg(billID, holder.UserID));
    // billLocked and lockHolder let the caller show who holds the bill.
    billLocked = true;
    lockHolder = holder;
    return false;
}

// The stored sums of a bill: the assignments and their values, in one order.
static const char kSumColumns[] =
    "SumOfConsume = ?, SumOfSent = ?, SumOfCancel = ?, SumOfService = ?, SumForDiscount = ?, "
    "SumOfDiscount = ?, SumOfCarry = ?, SumToPay = ?, SumOfCookway = ?";

static QVariantList sumValues(const BillSums::Totals& t, Currency cookway)
{
    // Matches the order of kSumColumns placeholder for placeholder.
    return {t.sumOfConsume.toVariant(), t.sumOfSent.toVariant(),      t.sumOfCancel.toVariant(),
            t.sumOfService.toVariant(), t.sumForDiscount.toVariant(), t.sumForDiscount.toVariant(),
            t.sumOfCarry.toVariant(),   t.sumToPay.toVariant(),       cookway.toVariant()};
}

bool BusinessCore::lockBillOnly(const QString& billID, bool allowChecked)
{
    QSqlQuery* stmt = prepared(
        QStringLiteral("UPDATE bi_TempBill SET ModifyTime = %1 WHERE BillID = ?%2")
            .arg(now(), allowChecked ? QString() : QStringLiteral(" AND COALESCE(IsChecked, 0) = 0")));
    if (!runPrepared(stmt, {billID})) return false;
    const bool locked = stmt->numRowsAffected() == 1;
    stmt->finish();
    if (locked) return true;
    // Refused: say why.
    QSqlQuery* state = prepared(QStringLiteral("SELECT COUNT(*) FROM bi_TempBill WHERE BillID = ?"));
    // With zero rows updated, an existing bill can only have been excluded by the pre-checkout
    // filter. A missing one is not open.
    const bool exists = runPrepared(state, {billID}) && state->next() && state->value(0).toInt() > 0;
    if (state) state->finish();
    return fail(exists ? QStringLiteral("the bill %1 is in pre-checkout").arg(billID)
                       : QStringLiteral("the bill %1 is not open").arg(billID));
}

bool BusinessCore::lockBillWithSums(const Bill& bill, int seqBy, const BillSums::Totals& t, Currency cookway,
                                    bool& locked)
{
    // Returns true whenever the statement ran. locked says whether the row still matched and so
    // took the new sums. A false locked leaves the caller to lock and recount another way.
    locked = false;
    // Money is compared as the column's own type (the bound text converts
    // to it); a Null matches nothing and takes the long way.
    QSqlQuery* stmt =
        prepared(QStringLiteral("UPDATE bi_TempBill SET ItemSeq = ItemSeq + ?, ModifyTime = %1, %2 "
                                "WHERE BillID = ? AND ItemSeq = ? AND COALESCE(IsChecked, 0) = 0 AND "
                                "COALESCE(MemberID, '') = ? AND ServiceRate = ? AND DiscountRate = ? AND "
                                "SumOfConsume = ? AND SumOfSent = ? AND SumOfCancel = ? AND SumOfCookway = ?")
                     .arg(now(), QLatin1String(kSumColumns)));
    // A null text would bind as Null, which equals nothing.
    const QString member = bill.memberID.isEmpty() ? QStringLiteral("") : bill.memberID;
    // Bound in placeholder order: seqBy for ItemSeq, the nine sums of kSumColumns, then the WHERE
    // values. ItemSeq is compared with bill.itemSeq - seqBy, its value before the bump that
    // lockBill already counted in.
    QVariantList values{seqBy};
    values << sumValues(t, cookway)
           << QVariantList{bill.billID,
                           bill.itemSeq - seqBy,
                           member,
                           bill.serviceRate.toVariant(),
                           bill.discountRate.toVariant(),
                           bill.consume.toVariant(),
                           bill.sent.toVariant(),
                           bill.cancel.toVariant(),
                           bill.cookway.toVariant()};
    if (!runPrepared(stmt, values)) return false;
    locked = stmt->numRowsAffected() == 1;
    stmt->finish();
    return true;
}

BillSums::Rates BusinessCore::rates(const Bill& bill)
{
    BillSums::Rates r;
    // Trimmed, so a member ID of blanks counts as no member. This matches how queueBillTicket
    // decides the unit price.
    r.hasMember = !bill.memberID.trimmed().isEmpty();
    r.serviceRate = bill.serviceRate;
    r.discountRate = bill.discountRate;
    r.serviceOnSent = cachedControl(100);
    // "0.5" when setting 200 is absent, so tails of half a unit or more carry up by default.
    r.carrySetting = cachedSetting(200, QStringLiteral("0.5"));
    return r;
}

bool BusinessCore::recount(const Bill& bill, BillSums::Totals* totals)
{
    Stmt q;
    if (!run(q,
             QStringLiteral("SELECT MenuAmount, CancelAmount, MenuPrice, MenuPrice2, CookwayPrice, IsSent "
                            "FROM bi_TempBillItem WHERE BillID = ?"),
             {bill.billID}))
        return false;
    QList<BillSums::Line> lines;
    Currency cookway;
    while (q.next()) {
        BillSums::Line l;
        l.menuAmount = Currency::fromVariant(q.value(0));
        l.cancelAmount = Currency::fromVariant(q.value(1));
        l.menuPrice = Currency::fromVariant(q.value(2));
        l.menuPrice2 = Currency::fromVariant(q.value(3));
        l.cookwayPrice = Currency::fromVariant(q.value(4));
        l.isSent = q.value(5).toInt() != 0;
        // The stored cooking-way sum follows lineAmount's rule: a line adds its CookwayPrice only
        // while something of it remains.
        if (!BillSums::remaining(l).isZero()) cookway += l.cookwayPrice;
        lines << l;
    }
    q.finish();
    const BillSums::Totals t = BillSums::compute(lines, rates(bill));
    if (totals) *totals = t;
    // totals is filled before the store, so the caller sees the computed sums even when the money
    // limit refuses them.
    return storeTotals(bill.billID, t, cookway);
}

bool BusinessCore::dishesExist(const QStringList& menuIDs)
{
    // An empty list is accepted without a query.
    if (menuIDs.isEmpty()) return true;
    QString marks;
    QVariantList values;
    for (const QString& id : menuIDs) {
        // One placeholder per ID, so each list length prepares its own statement.
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        values << id;
    }
    QSqlQuery* q = prepared(QStringLiteral("SELECT MenuID FROM mn_Menu WHERE MenuID IN (%1)").arg(marks));
    if (!runPrepared(q, values)) return false;
    QStringList missing = menuIDs;
    while (q->next())
        missing.removeAll(q->value(0).toString());
    q->finish();
    if (missing.isEmpty()) return true;
    return fail(QStringLiteral("the dish %1 is not on the menu").arg(missing.first()));
}

bool BusinessCore::withinLimit(const BillSums::Totals& t, Currency cookway)
{
    for (Currency sum : {t.sumOfConsume, t.sumOfSent, t.sumOfCancel, t.sumOfService, t.sumForDiscount,
                         t.sumOfCarry, t.sumToPay, cookway})
        if (!sum.withinLimit()) return false;
    return true;
}

bool BusinessCore::checkTotals(const BillSums::Totals& t, Currency cookway)
{
    // Returns true when every sum fits; otherwise fail's result is returned, with the limit named
    // in the message.
    return withinLimit(t, cookway) ||
           fail(QStringLiteral("the bill would come to more than the money limit of %1")
                    .arg(Currency::limit().toString()));
}

bool BusinessCore::storeTotals(const QString& billID, const BillSums::Totals& t, Currency cookway)
{
    if (!checkTotals(t, cookway)) return false;
    QSqlQuery* q = prepared(
        QStringLiteral("UPDATE bi_TempBill SET %1 WHERE BillID = ?").arg(QLatin1String(kSumColumns)));
    // The bill ID is appended after the nine sums to fill the WHERE placeholder.
    if (!runPrepared(q, sumValues(t, cookway) << billID)) return false;
    const bool one = q->numRowsAffected() == 1;
    q->finish();
    // No matching row means the bill is no longer open.
    return one || fail(QStringLiteral("the bill %1 is not open").arg(billID));
}

bool BusinessCore::log(const QString& billID, const QString& itemID, const QString& operation,
                       Currency amount, Currency price, const QString& reason, const Actor& who,
                       const QString& remark)
{
    // Never cut: a text that does not fit is refused (callers check theirs first).
    if (!checkText(QStringLiteral("bi_ItemLog"), QStringLiteral("Reason"), reason,
                   QStringLiteral("reason")) ||
        !checkRemark(remark))
        return false;
    Stmt q;
    // authUserID stays empty unless someone other than the acting user authorised the change.
    return run(q,
               QStringLiteral(
                   "INSERT INTO bi_ItemLog (BillID, BillItemID, Operation, Amount, Price, Reason, UserID, "
                   "AuthUserID, OperateTime, Remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, %1, ?)")
                   .arg(now()),
               {billID, itemID, operation, amount.toVariant(), price.toVariant(), reason, who.userID,
                who.authUserID, remark});
}

bool BusinessCore::refreshTables(const QStringList& tableIDs)
{
    // Lock the table rows first (in one order, so two moves never wait on
    // each other), then count: the count then sees every bill committed by
    // a terminal that held the row before.
    QStringList ids = tableIDs;
    // Sorting and removing duplicates give every caller the same lock order and lock each row
    // once.
    ids.sort();
    ids.removeDuplicates();
    Stmt q;
    for (const QString& id : ids)
        if (!run(q, QStringLiteral("UPDATE tb_Table SET TableState = TableState WHERE TableID = ?"), {id}))
            return false;
    for (const QString& id : ids) {
        // TableState becomes the number of open bills at the table, and IsChecked the number of
        // those in pre-checkout.
        if (!run(q,
                 QStringLiteral("UPDATE tb_Table SET TableState = (SELECT COUNT(*) FROM bi_TempBill b WHERE "
                                "b.TableID = ?), "
                                "IsChecked = (SELECT COUNT(*) FROM bi_TempBill b WHERE b.TableID = ? AND "
                                "b.IsChecked <> 0) "
                                "WHERE TableID = ?"),
                 {id, id, id}))
            return false;
    }
    return true;
}

void BusinessCore::afterCommit(const BusinessData::Tx& tx)
{
    // A nested Tx does not own the transaction, so its jobs stay queued until the outer commit
    // sends them.
    if (tx.ownsTransaction()) print.sendQueued();
}

// A setting changed in the back office reaches the tills within half a minute.
void BusinessCore::expireCache()
{
    // Checked on every cached read. The caches age together and drop all at once, not entry by
    // entry.
    if (m_cacheAge.elapsed() > 30000) {
        m_settings.clear();
        m_controls.clear();
        m_printSettings.clear();
        m_cacheAge.restart();
    }
}

QString BusinessCore::cachedSetting(int number, const QString& def)
{
    expireCache();
    auto it = m_settings.constFind(number);
    // The key is the number alone. A later call with another default gets the value cached by the
    // first call.
    if (it != m_settings.constEnd()) return *it;
    const QString v = setting.GetSetting(number, def);
    m_settings.insert(number, v);
    return v;
}

bool BusinessCore::cachedControl(int number)
{
    expireCache();
    auto it = m_controls.constFind(number);
    if (it != m_controls.constEnd()) return *it;
    // Cached like settings, so a change in the back office shows only after expireCache clears the
    // cache.
    const bool v = control.CheckControl(number);
    m_controls.insert(number, v);
    return v;
}

// ---- tickets ---------------------------------------------------------------

QString BusinessCore::cachedPrintSetting(const QString& name)
{
    expireCache();
    auto it = m_printSettings.constFind(name);
    if (it != m_printSettings.constEnd()) return *it;
    QString v;
    QSqlQuery* q = prepared(QStringLiteral("SELECT SettingValue FROM prn_Setting WHERE SettingName = ?"));
    // An absent row or a failed query caches an empty string. Values are trimmed before they are
    // cached.
    if (runPrepared(q, {name}) && q->next()) v = q->value(0).toString().trimmed();
    if (q) q->finish();
    m_printSettings.insert(name, v);
    return v;
}

QString BusinessCore::localPrinter()
{
    // Setting 1101 names this station's printer: a printer's ID or name.
    const QString name = cachedSetting(1101, QString()).trimmed();
    // With setting 1101 empty, the LocalPrinter print setting decides.
    if (name.isEmpty()) return cachedPrintSetting(QStringLiteral("LocalPrinter"));
    QSqlQuery* q = prepared(QStringLiteral(
        "SELECT PrinterID FROM prn_Printer WHERE PrinterID = ? OR PrinterName = ? ORDER BY PrinterID"));
    QString id = name;
    // The lowest matching PrinterID wins. If nothing matches, the setting's text itself is used as
    // the ID.
    if (runPrepared(q, {name, name}) && q->next()) id = q->value(0).toString();
    if (q) q->finish();
    return id;
}

QString BusinessCore::remoteTotalPrinter()
{
    return cachedPrintSetting(QStringLiteral("TotalBillPrinter"));
}

QList<PrintLine> BusinessCore::ticketHead(const QString& title, const QString& billID, const Actor& who)
{
    QList<PrintLine> lines;
    lines << PrintLine{title, PrintLine::Large};
    // Prepared once: a send writes a ticket per kitchen.
    QSqlQuery* head = prepared(
        QStringLiteral(
            "SELECT TableCaption, TableID, SubTableNo, PeopleCount, %1 FROM bi_TempBill WHERE BillID = ?")
            .arg(now()));
    QString time;
    if (runPrepared(head, {billID}) && head->next()) {
        QSqlQuery& q = *head;
        QString table = q.value(1).toString();
        // Sub-table 2 of table "T5" prints as "T5*2". Sub-table 0 prints no suffix.
        if (q.value(2).toInt() != 0) table += QLatin1Char('*') + QString::number(q.value(2).toInt());
        lines << PrintLine{QStringLiteral("台号: %1 %2").arg(table, q.value(0).toString()), PrintLine::Bold};
        lines << PrintLine{QStringLiteral("人数: %1").arg(q.value(3).toInt())};
        // The time is the database's now(), read in the same statement, so it matches the server's
        // clock.
        time = RecordValue::normalise(FieldType::DateTime, q.value(4))
                   .toDateTime()
                   .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    // With no row, the head still prints, with the bill number and an empty time.
    if (head) head->finish();
    lines << PrintLine{QStringLiteral("单号: %1").arg(billID)};
    lines << PrintLine{QStringLiteral("时间: %1  %2").arg(time, who.person)};
    lines << PrintLine{QString(32, QLatin1Char('-'))};
    return lines;
}

static QString plain(Currency c)
{
    // Four decimals with trailing zeros dropped: 2.5000 becomes "2.5" and 3.0000 becomes "3".
    // Whole numbers without a point, such as "10", keep their zeros.
    QString s = c.toString(4);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s;
}

// The columns a kitchen ticket prints of a line, grouped by the kitchen's
// printer; lines that never go to a kitchen are left out.
static const char kKitchenLines[] =
    "SELECT i.BillItemID, i.MenuName, i.MenuAmount, i.CancelAmount, i.MenuUnitName, i.Cookway, "
    "i.MenuPart, i.Request, i.Taste, i.AssignID, t.TargetName, t.PrinterID, i.IsSent "
    "FROM bi_TempBillItem i LEFT JOIN dd_AssignTarget t ON t.TargetID = i.AssignID "
    "LEFT JOIN mn_Menu m ON m.MenuID = i.MenuID "
    "WHERE %1 AND COALESCE(m.NeedSubBill, 1) <> 0 "
    "ORDER BY i.AssignID, i.BillItemID";

// The cooking-way lines of the same lines, in their order.
static const char kKitchenSubLines[] =
    "SELECT s.BillItemID, s.Cookway, s.CookwayAmount, s.MenuPart, s.Request, s.Taste "
    "FROM bi_TempSubItem s JOIN bi_TempBillItem i ON i.BillItemID = s.BillItemID "
    "WHERE %1 ORDER BY s.BillItemID, s.LineNo";

QString BusinessCore::remarkText(const QString& cookway, Currency portions, const QString& part,
                                 const QString& request, const QString& taste)
{
    // (cooking way:dish part) as the cooking-way list titles a line.
    QString text = cookway;
    // Portions beyond one that the cooking way's own text does not carry.
    if (!cookway.isEmpty() && !portions.isZero() && portions != Currency(1))
        text += QLatin1Char('*') + plain(portions);
    if (!part.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral(":")) + part;
    // Text that already opens with "(" is not wrapped again.
    if (!text.isEmpty() && !text.startsWith(QLatin1Char('('))) text = QLatin1Char('(') + text + QLatin1Char(')');
    return text + request + taste;
}

BusinessCore::Remarks BusinessCore::readRemarks(QSqlQuery& q)
{
    Remarks out;
    while (q.next()) {
        const QString text = remarkText(q.value(1).toString(), Currency::fromVariant(q.value(2)),
                                        q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
        // Grouped by BillItemID in query order. Empty texts are skipped, so a line may have no
        // entry at all.
        if (!text.isEmpty()) out[q.value(0).toString()] << text;
    }
    q.finish();
    return out;
}

QList<PrintLine> BusinessCore::remarkLines(const QStringList& remarks, const QString& itemLevel)
{
    QList<PrintLine> out;
    // Every cooking-way line as the bill view shows it; a line without any
    // has its remarks on the item.
    if (remarks.isEmpty()) {
        if (!itemLevel.isEmpty()) out << PrintLine{QStringLiteral("  ") + itemLevel};
        return out;
    }
    // A single remark is only indented; several are numbered "1. ", "2. " and so on.
    for (int i = 0; i < remarks.size(); ++i)
        out << PrintLine{remarks.size() == 1 ? QStringLiteral("  ") + remarks[i]
                                             : QStringLiteral("  %1. %2").arg(i + 1).arg(remarks[i])};
    return out;
}

bool BusinessCore::queueKitchen(const QString& title, const QString& billID, const QStringList& itemIDs,
                                const Actor& who, int kind, bool recordSubBill,
                                std::optional<Currency> change, const QString& note)
{
    // With no lines there is nothing to print or record, and the call succeeds.
    if (itemIDs.isEmpty()) return true;
    // The placeholder count changes with the list, so this runs unprepared on a local query.
    QSqlQuery q(db);
    QString marks;
    for (int i = 0; i < itemIDs.size(); ++i)
        marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
    QVariantList values;
    for (const QString& id : itemIDs)
        values << id;
    const QString where = QStringLiteral("i.BillItemID IN (%1)").arg(marks);
    if (!run(q, QString::fromLatin1(kKitchenSubLines).arg(where), values)) return false;
    const Remarks remarks = readRemarks(q);
    // The same query is reused for the lines; readRemarks has already finished it.
    if (!run(q, QString::fromLatin1(kKitchenLines).arg(where), values)) return false;
    return queueKitchenLines(q, remarks, title, billID, who, kind, recordSubBill, change, note);
}

bool BusinessCore::queueNewKitchen(const QString& title, const QString& billID, const Actor& who)
{
    // One statement each whatever the number of lines, so they are prepared once.
    const QString where = QStringLiteral("i.BillID = ? AND i.IsSubBill = 0 AND "
                                         "COALESCE(i.MenuAmount, 0) > COALESCE(i.CancelAmount, 0)");
    // Only lines not yet sent to a kitchen (IsSubBill 0) with something remaining are selected.
    QSqlQuery* sub = prepared(QString::fromLatin1(kKitchenSubLines).arg(where));
    if (!runPrepared(sub, {billID})) return false;
    const Remarks remarks = readRemarks(*sub);
    QSqlQuery* q = prepared(QString::fromLatin1(kKitchenLines).arg(where));
    if (!runPrepared(q, {billID})) return false;
    return queueKitchenLines(*q, remarks, title, billID, who, TicketKind::Kitchen, true, std::nullopt);
}

bool BusinessCore::queueKitchenLines(QSqlQuery& q, const Remarks& remarks, const QString& title,
                                     const QString& billID, const Actor& who, int kind, bool recordSubBill,
                                     std::optional<Currency> change, const QString& note)
{
    struct Group
    {
        QString targetID, targetName, printerID;
        QList<PrintLine> lines;
    };
    QList<Group> groups;
    while (q.next()) {
        // A given change, such as an added or returned amount, prints in place of each line's
        // remaining amount.
        const Currency amount =
            change ? *change : Currency::fromVariant(q.value(2)) - Currency::fromVariant(q.value(3));
        const QString target = q.value(9).toString();
        // Rows come ordered by AssignID, so one new group per change of target gives one ticket
        // per kitchen.
        if (groups.isEmpty() || groups.last().targetID != target)
            groups << Group{target, q.value(10).toString(), q.value(11).toString(), {}};
        QString line = q.value(1).toString() + QLatin1Char(' ') + plain(amount) + q.value(4).toString();
        if (q.value(12).toInt() != 0) line += QStringLiteral("(赠)");
        groups.last().lines << PrintLine{line, PrintLine::Bold};
        groups.last().lines << remarkLines(remarks.value(q.value(0).toString()),
                                           remarkText(q.value(5).toString(), Currency(1), q.value(6).toString(),
                                                      q.value(7).toString(), q.value(8).toString()));
    }
    q.finish();
    // Control 303 stops all printing. Kitchen-kind tickets print only with control 300 set; other
    // kinds always print.
    const bool printNothing = cachedControl(303);
    const bool printRemote = cachedControl(300);
    for (const Group& g : groups) {
        qint64 jobID = 0;
        if (!printNothing && (printRemote || kind != TicketKind::Kitchen)) {
            QList<PrintLine> lines =
                ticketHead(title + (g.targetName.isEmpty() ? QString() : QStringLiteral(" ") + g.targetName),
                           billID, who);
            lines << g.lines;
            if (!note.isEmpty()) lines << PrintLine{note};
            QString error;
            jobID = print.queue(kind, billID, g.printerID, title, lines, who.userID, &error);
            // The first queue failure aborts. Jobs already queued stay until afterCommit sends
            // them or forgetAttempt drops them.
            if (!jobID) return fail(error);
        }
        // A sub-bill is recorded even when nothing printed, with jobID 0.
        if (recordSubBill) {
            QSqlQuery* seq = prepared(QStringLiteral(
                "UPDATE bi_TempBill SET ItemSeq = ItemSeq + 1 WHERE BillID = ? RETURNING ItemSeq"));
            // A failed run has already set lastError. An empty lastError means there was no row,
            // so the bill is not open.
            if (!runPrepared(seq, {billID}) || !seq->next()) {
                if (seq) seq->finish();
                return fail(lastError.isEmpty() ? QStringLiteral("the bill %1 is not open").arg(billID)
                                                : lastError);
            }
            // The sub-bill ID uses the bumped ItemSeq: bill "B1" going from 12 to 13 gives
            // "B1-S13".
            const QString subBillID = billID + QStringLiteral("-S") + QString::number(seq->value(0).toInt());
            seq->finish();
            QSqlQuery* ins = prepared(
                QStringLiteral(
                    "INSERT INTO bi_TempSubBill (SubBillID, BillID, SubBillKind, TargetID, TargetName, "
                    "PrinterID, JobID, CreateUserID, CreatePerson, CreateTime) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, %1)")
                    .arg(now()));
            if (!runPrepared(ins, {subBillID, billID, kind, g.targetID, g.targetName, g.printerID, jobID,
                                   who.userID, who.person}))
                return false;
            ins->finish();
        }
    }
    return true;
}

// A ticket's rule, as wide as the paper takes.
static const QString kRule = QString(32, QLatin1Char('-'));

QList<PrintLine> BusinessCore::pageSetup(const QString& printerID, int* columns)
{
    *columns = 32;
    // Paper and margins are this station's receipt printer's (setting 1101).
    if (printerID.isEmpty() || printerID != localPrinter()) return {};
    // Millimetre settings that cannot be read as numbers, or are negative, count as 0.
    auto mm = [this](int number) { return qMax(0.0, cachedSetting(number, QStringLiteral("0")).toDouble()); };
    const double width = mm(1102), left = mm(1103), top = mm(1104);
    // If all three are zero, no layout line is sent and the ticket keeps 32 columns.
    if (width <= 0 && left <= 0 && top <= 0) return {};
    // 8 dots a millimetre, 12 dots a character of the printer's first font.
    if (width > left) *columns = qBound(16, int((width - left) * 8 / 12), 96);
    return {PrintLine{QStringLiteral("%1;%2;%3").arg(width).arg(left).arg(top), PrintLine::Layout}};
}

bool BusinessCore::queueBillTicket(const QString& title, const QString& billID, bool settled,
                                   const Actor& who, int kind, bool onlyNew, const QStringList& printerIDs)
{
    // A settled bill is read from the closed tables, an open one from the temporary tables.
    const QString bills = settled ? QStringLiteral("bi_Bill") : QStringLiteral("bi_TempBill");
    const QString items = settled ? QStringLiteral("bi_BillItem") : QStringLiteral("bi_TempBillItem");
    // Every kind but the order total is treated as a guest's ticket.
    const bool receipt = kind != TicketKind::OrderTotal;
    QSqlQuery* head =
        prepared(QStringLiteral(
                     "SELECT TableID, SubTableNo, TableCaption, PeopleCount, SumOfConsume, SumOfService, "
                     "SumForDiscount, SumOfCarry, SumToPay, SumOfPaid, SumOfChange, MemberName, DiscountName, %2 "
                     "FROM %1 WHERE BillID = ?")
                     .arg(bills, now()));
    if (!runPrepared(head, {billID})) return false;
    QSqlQuery& q = *head;
    if (!q.next()) {
        q.finish();
        return fail(QStringLiteral("no bill %1").arg(billID));
    }
    QList<PrintLine> lines;
    // A guest's ticket names the restaurant.
    const QString company = receipt ? cachedPrintSetting(QStringLiteral("CompanyName")) : QString();
    if (!company.isEmpty()) lines << PrintLine{company, PrintLine::Large};
    lines << PrintLine{title, PrintLine::Large};
    QString table = q.value(0).toString();
    if (q.value(1).toInt() != 0) table += QLatin1Char('*') + QString::number(q.value(1).toInt());
    lines << PrintLine{QStringLiteral("台号: %1 %2").arg(table, q.value(2).toString()), PrintLine::Bold};
    lines << PrintLine{QStringLiteral("单号: %1  人数: %2").arg(billID).arg(q.value(3).toInt())};
    lines << PrintLine{QStringLiteral("时间: %1").arg(RecordValue::normalise(FieldType::DateTime, q.value(13))
                                                         .toDateTime()
                                                         .toString(QStringLiteral("yyyy-MM-dd HH:mm")))};
    lines << PrintLine{QStringLiteral("操作: %1").arg(who.person)};
    lines << PrintLine{kRule};
    const Currency consume = Currency::fromVariant(q.value(4)), service = Currency::fromVariant(q.value(5)),
                   discount = Currency::fromVariant(q.value(6)), carry = Currency::fromVariant(q.value(7)),
                   toPay = Currency::fromVariant(q.value(8)), paid = Currency::fromVariant(q.value(9)),
                   change = Currency::fromVariant(q.value(10));
    const QString member = q.value(11).toString(), discountName = q.value(12).toString();
    q.finish();
    // The order summaries carry the cooking ways and requests only when the
    // restaurant asks for them; the guest's tickets name the cooking way.
    const bool remarks = !receipt && cachedPrintSetting(QStringLiteral("ToPrintRemark")) == QLatin1String("True");
    Remarks subLines;
    if (remarks) {
        QSqlQuery* sub = prepared(QString::fromLatin1(kKitchenSubLines).arg(QStringLiteral("i.BillID = ?")));
        if (!runPrepared(sub, {billID})) return false;
        subLines = readRemarks(*sub);
    }
    QSqlQuery* rows = prepared(
        QStringLiteral("SELECT MenuName, MenuAmount, CancelAmount, MenuUnitName, MenuPrice, MenuPrice2, "
                       "CookwayPrice, IsSent, Cookway, BillItemID, MenuPart, Request, Taste FROM %1 "
                       "WHERE BillID = ? %2 ORDER BY BillItemID")
            .arg(items, onlyNew ? QStringLiteral("AND IsSubBill = 0") : QString()));
    if (!runPrepared(rows, {billID})) return false;
    QSqlQuery& r = *rows;
    // Trimmed like rates(), so the ticket prices lines as the stored sums did.
    const bool member_ = !member.trimmed().isEmpty();
    while (r.next()) {
        BillSums::Line l;
        l.menuAmount = Currency::fromVariant(r.value(1));
        l.cancelAmount = Currency::fromVariant(r.value(2));
        l.menuPrice = Currency::fromVariant(r.value(4));
        l.menuPrice2 = Currency::fromVariant(r.value(5));
        l.cookwayPrice = Currency::fromVariant(r.value(6));
        l.isSent = r.value(7).toInt() != 0;
        const Currency remain = BillSums::remaining(l);
        // A line with nothing left is skipped on receipts but listed with 0 on order totals.
        if (remain.isZero() && kind != TicketKind::OrderTotal) continue;
        QString text = r.value(0).toString() + (receipt ? r.value(8).toString() : QString()) + QLatin1Char(' ') +
                       plain(remain) + r.value(3).toString();
        // A free line shows its marker instead of an amount. The others show lineAmount rounded to
        // two places.
        text += l.isSent ? QStringLiteral(" (赠)")
                         : QStringLiteral(" ") + BillSums::lineAmount(l, member_).toString(2);
        lines << PrintLine{text};
        if (remarks)
            lines << remarkLines(subLines.value(r.value(9).toString()),
                                 remarkText(r.value(8).toString(), Currency(1), r.value(10).toString(),
                                            r.value(11).toString(), r.value(12).toString()));
    }
    r.finish();
    lines << PrintLine{kRule};
    if (receipt) {
        lines << PrintLine{QStringLiteral("消费总额: %1").arg(consume.toString(2))};
        if (!service.isZero()) lines << PrintLine{QStringLiteral("服务费: %1").arg(service.toString(2))};
        if (!discount.isZero())
            lines << PrintLine{QStringLiteral("折扣额(%1): %2").arg(discountName, discount.toString(2))};
        if (!carry.isZero()) lines << PrintLine{QStringLiteral("进位: %1").arg(carry.toString(2))};
        lines << PrintLine{QStringLiteral("应收金额: %1").arg(toPay.toString(2)), PrintLine::Bold};
        if (member_) lines << PrintLine{QStringLiteral("会员: %1").arg(member)};
        if (settled) {
            // Each payment line as it was taken: its subject, its own
            // currency's amount, and the local amount when they differ.
            QSqlQuery* pays = prepared(QStringLiteral(
                "SELECT SubjectName, Amount, LocalAmount, Rate FROM bi_BillPayment WHERE BillID = ? "
                "ORDER BY PaymentID"));
            if (!runPrepared(pays, {billID})) return false;
            QSqlQuery& p = *pays;
            while (p.next()) {
                const Currency amount = Currency::fromVariant(p.value(1)),
                               local = Currency::fromVariant(p.value(2));
                QString text = QStringLiteral("%1: %2").arg(p.value(0).toString(), amount.toString(2));
                // At a rate other than 1, the local amount follows in parentheses.
                if (Currency::fromVariant(p.value(3)) != Currency(1))
                    text += QStringLiteral(" (%1)").arg(local.toString(2));
                lines << PrintLine{text};
            }
            p.finish();
            lines << PrintLine{QStringLiteral("实收金额: %1").arg(paid.toString(2))};
            lines << PrintLine{QStringLiteral("找零: %1").arg(change.toString(2))};
        }
        // The footer lines the restaurant chose to print.
        bool ruled = false;
        for (const char* name : {"PhoneNumber", "Welcome", "AboutUs"}) {
            const QString key = QString::fromLatin1(name);
            const QString text = cachedPrintSetting(key);
            // A footer prints only when its text is set and its "ToPrint" flag, for example
            // "ToPrintWelcome", reads "True".
            if (text.isEmpty() || cachedPrintSetting(QStringLiteral("ToPrint") + key) != QLatin1String("True"))
                continue;
            // A single rule goes before the first footer line only.
            if (!ruled) lines << PrintLine{kRule};
            ruled = true;
            lines << PrintLine{text};
        }
    }
    QString error;
    for (const QString& printerID : printerIDs) {
        int columns = 32;
        QList<PrintLine> page = pageSetup(printerID, &columns);
        for (const PrintLine& l : std::as_const(lines))
            page << (l.text == kRule ? PrintLine{QString(columns, QLatin1Char('-')), l.style} : l);
        // Printers are queued in the order given. The first failure stops, and printers after it
        // get nothing.
        if (!print.queue(kind, billID, printerID, title, page, who.userID, &error)) return fail(error);
    }
    return true;
}
