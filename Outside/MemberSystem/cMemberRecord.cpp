/*
 * Reads one row of a member table into the record, matched on one column, over CMemberSystem's
 * connection. On request it locks the row until the caller's transaction ends.
 */
#include "cMemberRecord.h"

#include "SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

int cMemberRecord::loadWhere(const char* column, const QVariant& value, Read read)
{
    m_error.clear();
    const QSqlDatabase db = CMemberSystem::connection();
    // An unknown column leaves f null; the query is then built but never run.
    const int field = fieldNumber(column);
    const RecordField* f = table().field(field);
    QStringList cols;
    for (const RecordField& rf : table().fields)
        cols << rf.column;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Numeric columns come back as exact text rather than double.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?%4")
                  .arg(cols.join(QStringLiteral(", ")), table().name, f ? f->column : QString(),
                       read == Read::ToChange ? SqlDialect::rowLockClause(db) : QString()));
    q.addBindValue(RecordValue::toDatabase(f ? f->type : FieldType::Text, value, db));
    if (!f || !q.exec()) {
        m_error = f ? q.lastError().text() : QStringLiteral("no column %1").arg(QLatin1String(column));
        return -1;
    }
    // When there is no row, the record is reset to an empty one of its table.
    if (!q.next()) {
        static_cast<cRecordBase&>(*this) = cRecordBase(table());
        return 0;
    }
    if (!readRow(q, &m_error)) return -1;
    return 1;
}
