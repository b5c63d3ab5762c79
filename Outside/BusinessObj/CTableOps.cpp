/*
 * Opens, moves and merges the bills on dining places, where a place is a table ID plus a sub-table
 * number. Each public write runs inside m_core->write as a lambda that clears lastError, reads
 * what it needs, then does its changes in one Tx. The lambda sets ok only after refreshTables and
 * the commit both succeed. The file-local helpers supply captions, table settings, the server time
 * and fresh bill IDs. Failures are reported through BusinessCore::fail or failChanged, which leave
 * the reason in lastError.
 */
#include "BusinessCore.h"

#include <QSqlQuery>

using BusinessData::Tx;

namespace {

// Uses the table's name unless it is blank after trimming, in which case the ID is used; a
// sub-table adds '*' and its number. For example, ID "T5" with a blank name and sub-table 3 gives
// "T5*3", and sub-table 0 gives just the name or ID.
QString captionOf(const QString& tableID, const QString& tableName, int subTableNo)
{
    QString c = tableName.trimmed().isEmpty() ? tableID : tableName;
    if (subTableNo != 0) c += QLatin1Char('*') + QString::number(subTableNo);
    return c;
}

// Sub-tables are captioned A to Z on the floor, so a place has at most 26.
constexpr int kMaxSubTableNo = 26;

// Sub-table 0 is the table itself and 1 to 26 are its sub-tables; a blank table ID is refused.
bool validPlace(const QString& tableID, int subTableNo)
{
    return !tableID.trimmed().isEmpty() && subTableNo >= 0 && subTableNo <= kMaxSubTableNo;
}

// The settings of a tb_Table row, read by readTable, that opening or moving a bill copies onto the
// bill.
struct TableRow
{
    QString name, areaID, discountID;
    Currency serviceRate;
};

// Fails with a message when no row has this ID or when IsStop is non-zero. The area's columns come
// through a LEFT JOIN, so a table without an area still reads.
bool readTable(BusinessCore& c, const QString& tableID, TableRow& t)
{
    BusinessCore::Stmt q;
    if (!c.run(q,
               QStringLiteral(
                   "SELECT t.TableName, t.TableAreaID, t.ServiceRate, t.DiscountID, t.IsStop, a.ServiceRate "
                   "FROM tb_Table t LEFT JOIN tb_TableArea a ON a.TableAreaID = t.TableAreaID "
                   "WHERE t.TableID = ?"),
               {tableID}))
        return false;
    if (!q.next()) return c.fail(QStringLiteral("no table %1").arg(tableID));
    if (q.value(4).toInt() != 0) return c.fail(QStringLiteral("the table %1 is not in use").arg(tableID));
    t.name = q.value(0).toString();
    t.areaID = q.value(1).toString();
    t.serviceRate = Currency::fromVariant(q.value(2));
    // A table rate of zero means the area's rate applies; for example, a table at 0 in an area at
    // 0.10 gets 0.10.
    if (t.serviceRate.isZero()) t.serviceRate = Currency::fromVariant(q.value(5));
    t.discountID = q.value(3).toString();
    return true;
}

// Asks the database for its time, so the bill's period and business date follow the server clock;
// if that query fails, this machine's clock is used instead.
QDateTime serverNow(BusinessCore& c)
{
    BusinessCore::Stmt q;
    if (c.run(q, QStringLiteral("SELECT %1").arg(c.now()), {}) && q.next())
        return RecordValue::normalise(FieldType::DateTime, q.value(0)).toDateTime();
    return QDateTime::currentDateTime();
}

// Bill IDs: the server's date and a number counted per day in sys_Serial,
// twelve characters or more, and never the code of a table.
bool allocBillID(BusinessCore& c, const QDateTime& now, QString& billID)
{
    // The counter's name carries the day in yyyyMMdd form, so each day counts from 1 again.
    const QString day = now.date().toString(QStringLiteral("yyyyMMdd"));
    const QString name = QStringLiteral("BillID") + day;
    BusinessCore::Stmt q;
    // Up to 20 attempts: an attempt ends without a result when it loses the race to create the
    // day's row, or when its number equals an existing table ID.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Increments the counter and reads it back in one statement; when no row comes back, the
        // day's counter does not exist yet.
        if (!c.run(q,
                   QStringLiteral(
                       "UPDATE sys_Serial SET LastNo = LastNo + 1 WHERE SerialName = ? RETURNING LastNo"),
                   {name}))
            return false;
        int n = 0;
        if (q.next()) {
            n = q.value(0).toInt();
            q.finish();
        } else {
            q.finish();
            // The row is created in a Tx of its own; if that fails, the loop goes back to the
            // UPDATE and counts on from the other terminal's row.
            Tx insert(c.db);
            BusinessCore::Stmt ins;
            if (insert.ok() &&
                c.run(ins,
                      QStringLiteral(
                          "INSERT INTO sys_Serial (SerialName, SerialDate, LastNo) VALUES (?, %1, 1)")
                          .arg(c.now()),
                      {name}) &&
                insert.commit())
                n = 1;
            else
                continue; // another terminal made the row first: count on it
        }
        // The number is zero-padded to four digits after the day, so 7 gives the day followed by
        // 0007; numbers above 9999 simply make the ID longer.
        billID = day + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        if (!c.run(q, QStringLiteral("SELECT 1 FROM tb_Table WHERE TableID = ?"), {billID})) return false;
        // An ID that equals a table code is dropped; the counter has already moved, so the next
        // attempt gets the following number.
        const bool clash = q.next();
        q.finish();
        if (!clash) return true;
    }
    return c.fail(QStringLiteral("no bill number could be allocated"));
}

} // namespace

// Returns true only when the query runs and finds a row; a query error reads as "no such table".
bool CTableOps::TableExists(const QString& tableID)
{
    BusinessCore::Stmt q;
    return m_core->run(q, QStringLiteral("SELECT 1 FROM tb_Table WHERE TableID = ?"), {tableID}) && q.next();
}

// A place counts as in use while bi_TempBill holds a bill for that table and sub-table; a query
// error reads as free.
bool CTableOps::TableInUse(const QString& tableID, int subTableNo)
{
    BusinessCore::Stmt q;
    return m_core->run(q, QStringLiteral("SELECT 1 FROM bi_TempBill WHERE TableID = ? AND SubTableNo = ?"),
                       {tableID, subTableNo}) &&
           q.next();
}

// Reports through ok and billID; billID is left untouched unless ok ends true, and otherwise the
// reason is in lastError.
void CTableOps::GetTableBill(const QString& tableID, int subTableNo, QString& billID, bool& ok)
{
    ok = false;
    m_core->lastError.clear();
    BusinessCore::Stmt q;
    if (!m_core->run(q, QStringLiteral("SELECT BillID FROM bi_TempBill WHERE TableID = ? AND SubTableNo = ?"),
                     {tableID, subTableNo}))
        return;
    if (!q.next()) {
        m_core->fail(QStringLiteral("no open bill on %1*%2").arg(tableID).arg(subTableNo));
        return;
    }
    billID = q.value(0).toString();
    ok = true;
}

// m_core->write receives ok; every early return inside the lambda leaves ok false, because the
// lambda sets it true only after the commit.
void CTableOps::OpenTable(const QString& tableID, int subTableNo, int peopleCount, QString& billID,
                          const QString& originalID, bool& ok)
{
    m_core->write(ok, [&] {
        ok = false;
        BusinessCore& c = *m_core;
        c.lastError.clear();
        // The guest count may be anywhere from 0 to 9999; the paper bill number is checked against
        // bi_TempBill.OriginalID by checkText.
        if (!validPlace(tableID, subTableNo) || peopleCount < 0 || peopleCount > 9999) {
            c.fail(QStringLiteral("bad table, sub-table or guest count"));
            return;
        }
        if (!c.checkText(QStringLiteral("bi_TempBill"), QStringLiteral("OriginalID"), originalID,
                         QStringLiteral("paper bill number")))
            return;
        TableRow t;
        if (!readTable(c, tableID, t)) return;
        QString discountName;
        // Without a discount, or when a lookup finds no row or fails, the bill keeps discount rate
        // 1, price level 0 and price rate 1.
        Currency discountRate(1);
        int priceLevel = 0;
        Currency priceRate(1);
        BusinessCore::Stmt q;
        if (!t.discountID.isEmpty()) {
            if (c.run(
                    q,
                    QStringLiteral("SELECT DiscountName, DiscountRate FROM dd_Discount WHERE DiscountID = ?"),
                    {t.discountID}) &&
                q.next()) {
                discountName = q.value(0).toString();
                discountRate = Currency::fromVariant(q.value(1));
            }
            if (c.run(q,
                      QStringLiteral("SELECT PriceLevel, PriceRate FROM dd_PriceRule WHERE DiscountID = ?"),
                      {t.discountID}) &&
                q.next()) {
                priceLevel = q.value(0).toInt();
                priceRate = Currency::fromVariant(q.value(1));
            }
            q.finish();
        }
        // Taken before the transaction starts; the period and business date are both derived from
        // this one server time.
        const QDateTime now = serverNow(c);
        const QString period = c.billOps.GetPeriodName(now);
        const QDate businessDate = c.billOps.GetBusinessDate(now);
        const BusinessCore::Actor who = c.actor(m_userID);

        Tx tx(c.db);
        if (!tx.ok()) {
            c.fail(tx.error());
            return;
        }
        QString id;
        // The ID is allocated after tx starts, so the counter's UPDATE runs on the same connection
        // as the bill insert.
        if (!allocBillID(c, now, id)) return;
        // CreateTime uses the server's now expression, BusinessDate is the business day at
        // midnight, and ItemSeq starts at 0.
        if (!c.run(q,
                   QStringLiteral("INSERT INTO bi_TempBill (BillID, TableID, SubTableNo, TableName, "
                                  "TableCaption, TableAreaID, PeopleCount, OriginalID, DiscountID, "
                                  "DiscountName, DiscountRate, ServiceRate, CreateUserID, CreatePerson, "
                                  "CreateTime, BusinessDate, PeriodName, WorkStationID, AuthUserID, PriceLevel, "
                                  "PriceRate, ItemSeq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1, "
                                  "?, ?, ?, ?, ?, ?, 0)")
                       .arg(c.now()),
                   {id,
                    tableID,
                    subTableNo,
                    t.name,
                    captionOf(tableID, t.name, subTableNo),
                    t.areaID,
                    peopleCount,
                    originalID,
                    t.discountID,
                    discountName,
                    discountRate.toVariant(),
                    t.serviceRate.toVariant(),
                    who.userID,
                    who.person,
                    RecordValue::toDatabase(FieldType::DateTime, QDateTime(businessDate, QTime(0, 0)), c.db),
                    period,
                    c.workStationID,
                    who.authUserID,
                    priceLevel,
                    priceRate.toVariant()})) {
            // Every failure of this insert is reported with this message, whatever the database's
            // own error text was.
            c.fail(QStringLiteral("the place %1*%2 already has an open bill").arg(tableID).arg(subTableNo));
            return;
        }
        // refreshTables runs before the commit, so the table state changes in the same
        // transaction. When the commit itself fails, lastError is still empty and takes the Tx's
        // error.
        if (!c.refreshTables({tableID}) || !tx.commit()) {
            if (c.lastError.isEmpty()) c.fail(tx.error());
            return;
        }
        billID = id;
        ok = true;
    });
}

// Moves the bill the screen showed to another place and keeps its BillID, so newBillID ends equal
// to the bill's own ID.
void CTableOps::ChangeTable(const QString& fromTableID, const QString& toTableID, int fromSubTableNo,
                            int toSubTableNo, QString& newBillID, bool& ok, const QString& shownBillID)
{
    m_core->write(ok, [&] {
        ok = false;
        BusinessCore& c = *m_core;
        c.lastError.clear();
        // The target must be a valid place that differs from the source; the source itself is
        // checked later, against the locked bill.
        if (!validPlace(toTableID, toSubTableNo) ||
            (fromTableID == toTableID && fromSubTableNo == toSubTableNo)) {
            c.fail(QStringLiteral("bad target place"));
            return;
        }
        TableRow t;
        // The target table is read before the transaction starts, so a stopped or missing target
        // fails before any bill is locked.
        if (!readTable(c, toTableID, t)) return;
        const BusinessCore::Actor who = c.actor(m_userID);
        Tx tx(c.db);
        if (!tx.ok()) {
            c.fail(tx.error());
            return;
        }
        // The bill the screen showed, by its ID: whatever else sits on the old
        // place now is not moved.
        BusinessCore::Bill bill;
        if (!c.lockShownBill(shownBillID, bill, who.userID)) return;
        // Catches a bill that moved after the screen showed it, for example one that another
        // terminal already moved to a third place.
        if (bill.tableID != fromTableID || bill.subTableNo != fromSubTableNo) {
            c.failChanged(QStringLiteral("the bill %1 is no longer on %2*%3")
                              .arg(shownBillID, fromTableID)
                              .arg(fromSubTableNo));
            return;
        }
        BusinessCore::Stmt q;
        // Only the place fields and ModifyTime change; the discount and service rate read by
        // readTable are not applied to the moved bill.
        if (!c.run(q,
                   QStringLiteral(
                       "UPDATE bi_TempBill SET TableID = ?, SubTableNo = ?, TableName = ?, TableCaption = ?, "
                       "TableAreaID = ?, ModifyTime = %1 WHERE BillID = ?")
                       .arg(c.now()),
                   {toTableID, toSubTableNo, t.name, captionOf(toTableID, t.name, toSubTableNo), t.areaID,
                    bill.billID})) {
            c.fail(
                QStringLiteral("the place %1*%2 already has an open bill").arg(toTableID).arg(toSubTableNo));
            return;
        }
        // For example, "T1*0 -> T2*3" for a move from table T1 to sub-table 3 of T2.
        const QString remark = QStringLiteral("%1*%2 -> %3*%4")
                                   .arg(fromTableID)
                                   .arg(fromSubTableNo)
                                   .arg(toTableID)
                                   .arg(toSubTableNo);
        // Logging, refreshing both places and committing run in that order, and the first failure
        // stops the rest.
        if (!c.log(bill.billID, QString(), QStringLiteral("ChangeTable"), Currency(), Currency(), QString(),
                   who, remark) ||
            !c.refreshTables({fromTableID, toTableID}) || !tx.commit()) {
            if (c.lastError.isEmpty()) c.fail(tx.error());
            return;
        }
        newBillID = bill.billID;
        ok = true;
    });
}

// Re-points every child row of the source bill to the target, adds the guest counts, deletes the
// source bill and its tb_LockTable row, then recounts the target; billID ends as the target's ID.
void CTableOps::MergeTable(const QString& fromTableID, const QString& toTableID, int fromSubTableNo,
                           int toSubTableNo, QString& billID, const QString& remark, bool& ok,
                           const QString& shownSourceBillID, const QString& shownTargetBillID)
{
    m_core->write(ok, [&] {
        ok = false;
        BusinessCore& c = *m_core;
        c.lastError.clear();
        // Checked once by place and once below by the shown IDs, because either pair can be equal
        // while the other differs.
        if (fromTableID == toTableID && fromSubTableNo == toSubTableNo) {
            c.fail(QStringLiteral("a bill cannot be merged into itself"));
            return;
        }
        if (!c.checkRemark(remark)) return;
        const QString source = shownSourceBillID, target = shownTargetBillID;
        if (source == target) {
            c.fail(QStringLiteral("a bill cannot be merged into itself"));
            return;
        }
        const BusinessCore::Actor who = c.actor(m_userID);
        Tx tx(c.db);
        if (!tx.ok()) {
            c.fail(tx.error());
            return;
        }
        // Lock both bills in one order, so two merges never wait on each other.
        BusinessCore::Bill a, b;
        // The IDs' string order decides which bill is locked first; whatever the order, a always
        // receives the source and b the target.
        const bool sourceFirst = source < target;
        if (!c.lockShownBill(sourceFirst ? source : target, sourceFirst ? a : b, who.userID) ||
            !c.lockShownBill(sourceFirst ? target : source, sourceFirst ? b : a, who.userID))
            return;
        // Both bills must still be at the places the caller named, or nothing is changed.
        if (a.tableID != fromTableID || a.subTableNo != fromSubTableNo || b.tableID != toTableID ||
            b.subTableNo != toSubTableNo) {
            c.failChanged(QStringLiteral("the bills are no longer at the places shown"));
            return;
        }
        BusinessCore::Stmt q;
        // The items, sub-items, sub-bills and payments of the source follow it to the target bill.
        for (const char* table :
             {"bi_TempBillItem", "bi_TempSubItem", "bi_TempSubBill", "bi_TempBillPayment"})
            if (!c.run(q,
                       QStringLiteral("UPDATE %1 SET BillID = ? WHERE BillID = ?").arg(QLatin1String(table)),
                       {target, source}))
                return;
        // For example, 2 guests merged into 3 gives the target 5.
        if (!c.run(q, QStringLiteral("UPDATE bi_TempBill SET PeopleCount = ? WHERE BillID = ?"),
                   {a.peopleCount + b.peopleCount, target}) ||
            !c.run(q, QStringLiteral("DELETE FROM bi_TempBill WHERE BillID = ?"), {source}) ||
            !c.run(q, QStringLiteral("DELETE FROM tb_LockTable WHERE BillID = ?"), {source}))
            return;
        // Keeps b in step with the row just updated, since recount works on b's values.
        b.peopleCount += a.peopleCount;
        // The bills in the reason, so the caller's remark is kept whole.
        if (!c.recount(b) ||
            !c.log(target, QString(), QStringLiteral("MergeTable"), Currency(), Currency(),
                   QStringLiteral("%1 -> %2").arg(source, target), who, remark) ||
            !c.refreshTables({fromTableID, toTableID}) || !tx.commit()) {
            // Reached also when only the commit failed, in which case lastError is still empty and
            // takes the Tx's error.
            if (c.lastError.isEmpty()) c.fail(tx.error());
            return;
        }
        billID = target;
        ok = true;
    });
}
