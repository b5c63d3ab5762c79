/*
 * Keeps one presence row per terminal address in sys_OnLine: it first tries an UPDATE keyed by
 * IPAddress, and only when that UPDATE succeeds but changes no row does it INSERT the same values.
 */
#include "COnLine.h"

#include "SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
QVariant orNull(const QString& s)
{
    // An empty bill ID is stored as SQL NULL rather than as an empty string; the other fields are
    // bound exactly as given.
    return s.isEmpty() ? QVariant() : QVariant(s);
}
} // namespace

bool WriteOnLine(const QSqlDatabase& db, const OnLineRow& row, QString* error)
{
    // The dialect's current-time expression is pasted into both statements as SQL text, so
    // UpdateTime comes from the database server's clock.
    const QString now = SqlDialect::nowExpression(db);
    const QVariant values[] = {orNull(row.BillID),        row.TableID,        row.TableName,
                               row.UserID,                row.UserName,       row.WorkStationID,
                               row.WorkStationName,       row.ActiveForm};
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE sys_OnLine SET BillID = ?, TableID = ?, TableName = ?, UserID = ?, "
                             "UserName = ?, WorkStationID = ?, WorkStationName = ?, ActiveForm = ?, "
                             "UpdateTime = %1 WHERE IPAddress = ?")
                  .arg(now));
    for (const QVariant& v : values)
        q.addBindValue(v);
    q.addBindValue(row.IPAddress);
    bool ok = q.exec();
    // If the UPDATE fails, the INSERT is skipped and its error is reported; zero affected rows
    // means this address has no row yet.
    if (ok && q.numRowsAffected() == 0) {
        q.prepare(QStringLiteral("INSERT INTO sys_OnLine (IPAddress, BillID, TableID, TableName, UserID, "
                                 "UserName, WorkStationID, WorkStationName, ActiveForm, UpdateTime) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, %1)")
                      .arg(now));
        q.addBindValue(row.IPAddress);
        for (const QVariant& v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok && error) *error = q.lastError().text();
    return ok;
}
