/*
 * Checks text and money values against the schema's limits before they are written, runs
 * positional-parameter statements, and wraps a write in Tx. Tx begins a transaction of its own
 * when none is open and otherwise nests as a savepoint. commit() and rollback() act on whichever
 * of the two it took, and the destructor rolls back a unit left open.
 */
#include "BusinessData.h"

#include "SchemaRecord.h"
#include "SqlDialect.h"

#include "Schema.h"

#include <QAtomicInt>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>

namespace BusinessData {

const RecordTable& table(const QString& name)
{
    return Schema::recordTable(name);
}

namespace {

// Text lengths of a table's columns in field order (0 = no limit).
const QVector<int>& textLengths(const QString& table)
{
    // The mutex guards the shared cache, so each table's lengths are built on first use and then
    // served from the hash.
    static QMutex mutex;
    static QHash<QString, QVector<int>> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(table);
    if (it != cache.constEnd()) return *it;
    QVector<int> lengths;
    for (const Schema::ColumnInfo& c : Schema::Columns(table))
        lengths << Schema::TextLength(c.kind);
    return *cache.insert(table, lengths);
}

QString checkText(const QString& value, int length, const QString& what)
{
    // Control characters are checked before length, so a tab in an overlong value reports "U+0009"
    // rather than the length.
    for (const QChar ch : value)
        if (ch.category() == QChar::Other_Control)
            return QStringLiteral("the %1 holds a control character (U+%2)")
                .arg(what)
                .arg(ch.unicode(), 4, 16, QLatin1Char('0'));
    // A length of 0 means no limit; size() counts UTF-16 units, not visible characters.
    if (length > 0 && value.size() > length)
        return QStringLiteral("the %1 is %2 characters long; at most %3 fit")
            .arg(what)
            .arg(value.size())
            .arg(length);
    return {};
}

} // namespace

QString textRefusal(const QString& tableName, const QString& column, const QString& value,
                    const QString& what)
{
    const RecordTable& t = table(tableName);
    const QVector<int>& lengths = textLengths(tableName);
    int length = 0;
    // Fields and lengths are matched by position. A column that is not found keeps length 0, so
    // only the control-character check applies.
    for (int i = 0; i < t.fields.size() && i < lengths.size(); ++i)
        if (t.fields[i].column.compare(column, Qt::CaseInsensitive) == 0) length = lengths[i];
    return checkText(value, length, what.isEmpty() ? column : what);
}

QString textRefusal(const cRecordBase& record)
{
    const RecordTable& t = record.table();
    const QVector<int>& lengths = textLengths(t.name);
    for (int i = 0; i < t.fields.size(); ++i) {
        // Only text fields are checked, in field order, and the first refusal found is returned.
        if (t.fields[i].type != FieldType::Text) continue;
        const QString why = checkText(record.GetFieldValue(t.fields[i].number).toString(),
                                      i < lengths.size() ? lengths[i] : 0, t.fields[i].column);
        if (!why.isEmpty()) return why;
    }
    return {};
}

QString moneyRefusal(Currency value, const QString& what)
{
    if (value.withinLimit()) return {};
    return QStringLiteral("the %1 lies beyond the money limit of %2").arg(what, Currency::limit().toString());
}

bool exec(QSqlQuery& q, const QString& sql, const QVariantList& values, QString* error)
{
    // values[i] is bound to the i-th placeholder, so the list must follow the placeholders' order
    // in sql.
    exactNumbers(q);
    if (!q.prepare(sql)) {
        if (error) *error = q.lastError().text();
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) {
        if (error) *error = q.lastError().text();
        return false;
    }
    return true;
}

Tx::Tx(QSqlDatabase db) : m_db(db)
{
    if (!m_db.isOpen()) {
        m_error = QStringLiteral("database not open");
        return;
    }
    if (!SqlDialect::inTransaction(m_db)) {
        if (!SqlDialect::beginTransaction(m_db, &m_error)) return;
        m_own = true;
        m_state = State::Open;
        return;
    }
    // The process-wide counter gives each savepoint a distinct name; the first is qov_sp1.
    static QAtomicInt counter;
    m_savepoint = QStringLiteral("qov_sp%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SAVEPOINT ") + m_savepoint)) {
        // The client library cannot always tell (a forward-only result of
        // someone else still pending): a refused savepoint outside any
        // transaction means the unit is ours to begin.
        m_error = q.lastError().text();
        q.finish();
        // If this begin fails too, the savepoint's error stays in m_error and the state is not
        // Open.
        if (!SqlDialect::beginTransaction(m_db)) return;
        m_error.clear();
        m_own = true;
    }
    m_state = State::Open;
}

Tx::~Tx()
{
    if (m_state == State::Open) rollback();
}

bool Tx::commit()
{
    // A unit already committed, rolled back or never opened refuses a second commit.
    if (m_state != State::Open) return false;
    bool good;
    if (m_own) {
        good = m_db.commit();
        if (!good) {
            m_error = m_db.lastError().text();
            // A failed commit of our own transaction undoes the whole transaction; a failed
            // release undoes only the savepoint's changes.
            m_db.rollback();
        }
    } else {
        QSqlQuery q(m_db);
        good = q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
        if (!good) {
            m_error = q.lastError().text();
            q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        }
    }
    m_state = good ? State::Done : State::Failed;
    return good;
}

void Tx::rollback()
{
    if (m_state != State::Open) return;
    if (m_own) {
        m_db.rollback();
    } else {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        // ROLLBACK TO leaves the savepoint defined, so it is then released and the outer
        // transaction continues.
        q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    }
    m_state = State::Failed;
}

} // namespace BusinessData
