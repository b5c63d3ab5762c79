/*
 * Builds and runs the SQL for one RecordTable. Conditions and sort orders pile up as pending terms
 * until Query runs them; Query then remembers the statement and its values for ReQuery. Each
 * result row becomes a record from newRecord, and the list holds these records with a parallel
 * list of key strings, addressed by positions that start at 1. DBAdd, DBUPdate and the DBDel
 * functions write rows addressed by key or by the pending conditions, and a delete of many keys
 * runs inside an AtomicStep. Every failure passes through fail, which stores the message in
 * m_lastError and hands it to reportError.
 */
#include "cRecordList.h"

#include "SqlDialect.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Values are bound by position, in list order, so they must follow the order of the ? marks. A
// false result leaves the error on q for sqlErrorText and sqlErrorCode.
bool bindAndExec(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    // Money and quantities as decimal text: never through a double.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql)) return false;
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

// The server's own message is preferred; when it is empty, the driver's text is used instead.
QString sqlErrorText(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.text().trimmed();
    return t;
}

// Gives -1 when the driver supplies no native code or the code is not a number.
int sqlErrorCode(const QSqlQuery& q)
{
    bool ok = false;
    const int n = q.lastError().nativeErrorCode().toInt(&ok);
    return ok ? n : -1;
}

// All-or-nothing for one operation without disturbing the caller's own
// transaction: a savepoint inside an open transaction, else a transaction of
// its own, begun as a writer (on SQLite it then waits its turn for the write
// lock instead of failing when another client wrote meanwhile).
class AtomicStep
{
public:
    explicit AtomicStep(QSqlDatabase db) : m_db(db)
    {
        if (SqlDialect::inTransaction(m_db)) {
            QSqlQuery q(m_db);
            if (q.exec(QStringLiteral("SAVEPOINT qov_step"))) {
                m_mode = Savepoint;
                return;
            }
            // A pending result of another query reads as "inside" on a
            // server connection: a refused savepoint there means none is open.
            m_error = q.lastError().text();
            q.finish();
        }
        // If no transaction can be begun, the mode stays None and m_error holds the reason, which
        // callers read through error() after canUndo() turns false.
        if (SqlDialect::beginTransaction(m_db, &m_error)) m_mode = Transaction;
    }
    QString error() const { return m_error; }
    bool canUndo() const { return m_mode != None; }
    // In None mode there is nothing to commit, so commit reports success.
    bool commit()
    {
        if (m_mode == Savepoint) return QSqlQuery(m_db).exec(QStringLiteral("RELEASE SAVEPOINT qov_step"));
        return m_mode == Transaction ? m_db.commit() : true;
    }
    // The savepoint is released after rolling back to it, so it does not linger in the caller's
    // transaction. In None mode this reports false.
    bool rollback()
    {
        if (m_mode == Savepoint) {
            QSqlQuery q(m_db);
            return q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT qov_step")) &&
                   q.exec(QStringLiteral("RELEASE SAVEPOINT qov_step"));
        }
        return m_mode == Transaction && m_db.rollback();
    }

private:
    enum Mode
    {
        None,
        Savepoint,
        Transaction
    };
    QSqlDatabase m_db;
    Mode m_mode = None;
    QString m_error;
};

const QString kCounterTable = QStringLiteral("sys_NextID");

// Table names are compared without letter case, since the schema's unquoted names may be folded.
bool ensureCounterTable(const QSqlDatabase& db, QString* error)
{
    if (db.tables().contains(kCounterTable, Qt::CaseInsensitive)) return true;
    // A failed CREATE must not spoil a transaction the caller has open.
    AtomicStep step(db);
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sys_NextID ("
                              "TableName VARCHAR(64) NOT NULL PRIMARY KEY, LastID BIGINT NOT NULL)"))) {
        // The statement is finished before the commit, so it no longer holds the connection.
        q.finish();
        return step.commit();
    }
    step.rollback();
    // Another client may have created it at the same moment.
    if (db.tables().contains(kCounterTable, Qt::CaseInsensitive)) return true;
    if (error) *error = QStringLiteral("cannot create %1: %2").arg(kCounterTable, sqlErrorText(q));
    return false;
}

} // namespace

namespace RecordSql {

// Unknown operator numbers give an empty text, which AddCondition uses as its validity test.
QString operatorText(int op)
{
    switch (op) {
    case RecordOp::Equals:
        return QStringLiteral("=");
    case RecordOp::MoreThan:
        return QStringLiteral(">");
    case RecordOp::LessThan:
        return QStringLiteral("<");
    case RecordOp::MoreThan_Equals:
        return QStringLiteral(">=");
    case RecordOp::LessThan_Equals:
        return QStringLiteral("<=");
    case RecordOp::Like:
        return QStringLiteral("like");
    case RecordOp::UnEquals:
        return QStringLiteral("<>");
    default:
        return QString();
    }
}

// "Key_12" and "KEY_12" both become "12"; text without the prefix is returned unchanged.
QString stripKeyPrefix(const QString& text)
{
    if (text.size() >= 4 && text.left(4).compare(QLatin1String("key_"), Qt::CaseInsensitive) == 0)
        return text.mid(4);
    return text;
}

// Each value must be ended by the character 1, and text after the last one is dropped: "A␁B␁"
// gives A and B, while "A␁B" gives only A.
QStringList splitKeys(const QString& list)
{
    QStringList r;
    const QChar sep(1);
    int start = 0;
    for (int p = list.indexOf(sep); p >= 0; p = list.indexOf(sep, start)) {
        r << stripKeyPrefix(list.mid(start, p - start));
        start = p + 1;
    }
    return r;
}

// Returns the id as decimal text, left-padded with zeros to len but never cut: 42 with len 5 gives
// "00042", and with len 0 gives "42". An empty result means failure, with *error set.
QString nextID(const QSqlDatabase& db, const RecordTable& table, int len, QString* error)
{
    auto failed = [&](const QString& m) {
        if (error) *error = m;
        return QString();
    };
    if (len < 0) return failed(QStringLiteral("the length %1 is negative").arg(len));
    const RecordField* key = table.key.size() == 1 ? table.field(table.key.first()) : nullptr;
    if (!key || (key->type != FieldType::Int && key->type != FieldType::Int64))
        return failed(QStringLiteral("%1 has no single integer key").arg(table.name));
    if (!db.isOpen()) return failed(QStringLiteral("no open database connection"));
    if (!ensureCounterTable(db, error)) return QString();

    // One counter row per table: the UPDATE locks it, so two clients can
    // never read the same value; it never falls below the table's own MAX.
    const QString name = table.name.toLower();
    QSqlQuery q(db);
    // Creates the table's counter row at 0 the first time and leaves an existing row alone.
    if (!bindAndExec(q,
                     QStringLiteral("INSERT INTO sys_NextID (TableName, LastID) VALUES (?, 0) "
                                    "ON CONFLICT (TableName) DO NOTHING"),
                     {name}))
        return failed(sqlErrorText(q));
    const QString maxSql =
        QStringLiteral("(SELECT COALESCE(MAX(%1), 0) FROM %2)").arg(key->column, table.name);
    // With LastID 10 and a MAX of 25 the new id is 26; with LastID 30 and a MAX of 25 it is 31.
    const QString sql =
        QStringLiteral("UPDATE sys_NextID SET LastID = 1 + CASE WHEN LastID >= %1 THEN LastID "
                       "ELSE %1 END WHERE TableName = ? RETURNING LastID")
            .arg(maxSql);
    if (!bindAndExec(q, sql, {name})) return failed(sqlErrorText(q));
    if (!q.next()) return failed(QStringLiteral("no counter row for %1").arg(table.name));
    const qint64 id = q.value(0).toLongLong();
    q.finish(); // SQLite commits the statement only when it is reset
    return QString::number(id).rightJustified(len, QLatin1Char('0'));
}

// Returns 1 when a row was loaded into rec, 0 when no row has the key and -1 on error. Key values
// are normalised and converted just as on writes, so they compare with the stored form; only the
// first row returned is read.
int loadByKey(const QSqlDatabase& db, cRecordBase& rec, const QVariantList& key, QString* error)
{
    const RecordTable& t = rec.table();
    if (t.key.isEmpty() || key.size() != t.key.size()) {
        if (error)
            *error = QStringLiteral("%1: the key has %2 values, %3 expected")
                         .arg(t.name)
                         .arg(key.size())
                         .arg(t.key.size());
        return -1;
    }
    QStringList cols, where;
    for (const RecordField& f : t.fields)
        cols << f.column;
    QVariantList values;
    for (int i = 0; i < t.key.size(); ++i) {
        const RecordField* f = t.field(t.key[i]);
        bool ok = true;
        const QVariant v = RecordValue::normalise(f->type, key[i], &ok);
        if (!ok) {
            if (error)
                *error = QStringLiteral("%1: \"%2\" is not a value of %3")
                             .arg(t.name, key[i].toString(), f->column);
            return -1;
        }
        where << f->column + QStringLiteral(" = ?");
        values << RecordValue::toDatabase(f->type, v, db);
    }
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!bindAndExec(q,
                     QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                         .arg(cols.join(QStringLiteral(", ")), t.name, where.join(QStringLiteral(" AND "))),
                     values)) {
        if (error) *error = sqlErrorText(q);
        return -1;
    }
    if (!q.next()) return 0;
    return rec.readRow(q, error) ? 1 : -1;
}

} // namespace RecordSql

cRecordListBase::cRecordListBase(const RecordTable& table) : m_table(&table) {}

cRecordListBase::~cRecordListBase() = default;

// This version only records the message; the member name and the code are not used here.
void cRecordListBase::reportError(const char*, const QString& message, int)
{
    m_lastError = message;
}

// Always returns false, so callers can end with `return fail(...)`.
bool cRecordListBase::fail(const char* member, const QString& message, int code)
{
    m_lastError = message;
    reportError(member, message, code);
    return false;
}

bool cRecordListBase::failSql(const char* member, const QString& what, const QSqlQuery& q)
{
    return fail(member, QStringLiteral("%1: %2").arg(what, sqlErrorText(q)), sqlErrorCode(q));
}

// --- item list ---

std::shared_ptr<cRecordBase> cRecordListBase::itemAt(int position) const
{
    // Positions start at 1, so 0 or anything past Count() gives null.
    if (position < 1 || position > Count()) return nullptr;
    return m_items[position - 1];
}

std::shared_ptr<cRecordBase> cRecordListBase::itemByKey(const QString& key) const
{
    // An empty key never matches; rows loaded by runSelect carry empty keys, so they can be found
    // only by position.
    if (key.isEmpty()) return nullptr;
    const int i = m_keys.indexOf(key);
    return i < 0 ? nullptr : m_items[i];
}

// A non-empty key already in the list is refused, and `before` wins over `after`. With 3 items,
// before=2 inserts at index 1 (the new second item), after=2 inserts at index 2 (the new third
// item), and both 0 append. m_items and m_keys are changed together so that they stay parallel.
bool cRecordListBase::addItem(std::shared_ptr<cRecordBase> item, const QString& key, int before, int after)
{
    if (!item || (!key.isEmpty() && m_keys.contains(key))) return false;
    int at = Count();
    if (before > 0) {
        if (before > Count()) return false;
        at = before - 1;
    } else if (after > 0) {
        if (after > Count()) return false;
        at = after;
    }
    m_items.insert(m_items.begin() + at, std::move(item));
    m_keys.insert(at, key);
    return true;
}

bool cRecordListBase::Remove(int position)
{
    if (position < 1 || position > Count()) return false;
    m_items.erase(m_items.begin() + (position - 1));
    m_keys.removeAt(position - 1);
    return true;
}

bool cRecordListBase::Remove(const QString& key)
{
    // An empty key removes nothing, and only the first item holding the key is removed.
    const int i = key.isEmpty() ? -1 : int(m_keys.indexOf(key));
    return i >= 0 && Remove(i + 1);
}

// --- metadata ---

QString cRecordListBase::getFieldName(int field) const
{
    const RecordField* f = m_table->field(field);
    return f ? f->column : QString();
}

QString cRecordListBase::getFieldCaption(int field) const
{
    const RecordField* f = m_table->field(field);
    return f ? f->caption : QString();
}

bool cRecordListBase::getFieldVisible(int field) const
{
    const RecordField* f = m_table->field(field);
    return f && f->visible;
}

// --- query building ---

bool cRecordListBase::AddCondition(int field, int op, const QVariant& value, int andOr)
{
    // Each check refuses a bad argument before any term is added, so a failed call leaves the
    // pending terms as they were.
    const RecordField* f = m_table->field(field);
    if (!f)
        return fail("AddCondition",
                    QStringLiteral("%1: there is no field number %2").arg(m_table->name).arg(field));
    if (RecordSql::operatorText(op).isEmpty())
        return fail("AddCondition",
                    QStringLiteral("%1: there is no operator number %2").arg(m_table->name).arg(op));
    if (andOr != RecordJoin::And && andOr != RecordJoin::Or)
        return fail("AddCondition",
                    QStringLiteral("%1: %2 is neither AND (1) nor OR (2)").arg(m_table->name).arg(andOr));
    Term t;
    t.join = andOr;
    // The column is cast to text and lowered, and the value is lowered and escaped, so wildcards
    // typed by the user count as literal characters: "50%" finds the text "50%" anywhere in the
    // column.
    if (op == RecordOp::Like) {
        // The text is matched literally anywhere in the column, in any letter case.
        t.sql =
            QStringLiteral("LOWER(CAST(%1 AS TEXT)) LIKE ?").arg(f->column) + SqlDialect::likeEscapeClause();
        t.values << QStringLiteral("%") + SqlDialect::escapeLike(value.toString().toLower()) +
                        QStringLiteral("%");
    } else {
        bool ok = true;
        // For the other operators the value is first converted to the field's type, so "abc"
        // against an Int field is refused here rather than by the database.
        const QVariant v = RecordValue::normalise(f->type, value, &ok);
        if (!ok)
            return fail("AddCondition", QStringLiteral("%1: \"%2\" is not a value of %3")
                                            .arg(m_table->name, value.toString(), f->column));
        t.sql = QStringLiteral("%1 %2 ?").arg(f->column, RecordSql::operatorText(op));
        t.values << RecordValue::toDatabase(f->type, v, database());
    }
    m_terms.push_back(t);
    return true;
}

bool cRecordListBase::AddPrefixCondition(int field, const QString& value, int andOr)
{
    const RecordField* f = m_table->field(field);
    if (!f)
        return fail("AddPrefixCondition",
                    QStringLiteral("%1: there is no field number %2").arg(m_table->name).arg(field));
    if (andOr != RecordJoin::And && andOr != RecordJoin::Or)
        return fail("AddPrefixCondition",
                    QStringLiteral("%1: %2 is neither AND (1) nor OR (2)").arg(m_table->name).arg(andOr));
    Term t;
    t.join = andOr;
    t.sql = QStringLiteral("LOWER(CAST(%1 AS TEXT)) LIKE ?").arg(f->column) + SqlDialect::likeEscapeClause();
    // Only a trailing wildcard is added, so the value must match the start of the column's text.
    t.values << SqlDialect::escapeLike(value.toLower()) + QStringLiteral("%");
    m_terms.push_back(t);
    return true;
}

bool cRecordListBase::AddOrder(int field, int order)
{
    const RecordField* f = m_table->field(field);
    if (!f)
        return fail("AddOrder",
                    QStringLiteral("%1: there is no field number %2").arg(m_table->name).arg(field));
    // Any order other than Desc sorts ascending, and columns sort in the order the calls were
    // made.
    m_order << (order == RecordOrder::Desc ? f->column + QStringLiteral(" DESC") : f->column);
    return true;
}

void cRecordListBase::clearPending()
{
    m_terms.clear();
    m_order.clear();
}

// Terms nest to the left, so each join applies to everything before it: A, OR B, AND C gives
// "(((A) OR (B)) AND (C))". The first term's join is ignored. Values are appended in the same
// order as their ? marks.
cRecordListBase::Bound cRecordListBase::whereClause() const
{
    Bound b;
    for (size_t i = 0; i < m_terms.size(); ++i) {
        const Term& t = m_terms[i];
        if (i == 0)
            b.sql = QLatin1Char('(') + t.sql + QLatin1Char(')');
        else
            b.sql = QStringLiteral("(%1 %2 (%3))")
                        .arg(b.sql, t.join == RecordJoin::Or ? QStringLiteral("OR") : QStringLiteral("AND"),
                             t.sql);
        b.values << t.values;
    }
    return b;
}

QString cRecordListBase::pendingSql() const
{
    QString s;
    const Bound w = whereClause();
    if (!w.sql.isEmpty()) s += QStringLiteral(" WHERE ") + w.sql;
    if (!m_order.isEmpty()) s += QStringLiteral(" ORDER BY ") + m_order.join(QStringLiteral(", "));
    return s;
}

QString cRecordListBase::selectList() const
{
    QStringList cols;
    for (const RecordField& f : m_table->fields)
        cols << f.column;
    return cols.join(QStringLiteral(", "));
}

// The list is cleared first, so a failed statement leaves it empty; a row that does not convert
// stops the read, keeping the records taken before it.
bool cRecordListBase::runSelect(const char* member, const QString& sql, const QVariantList& values)
{
    m_items.clear();
    m_keys.clear();
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // NUMERIC as exact text: a double loses money beyond 15 digits.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!bindAndExec(q, sql, values)) return failSql(member, m_table->name, q);
    while (q.next()) {
        std::shared_ptr<cRecordBase> rec = newRecord();
        QString error;
        if (!rec->readRow(q, &error)) return fail(member, error);
        m_items.push_back(rec);
        m_keys << QString();
    }
    return true;
}

bool cRecordListBase::Query()
{
    const Bound w = whereClause();
    // The statement is remembered before it runs, so ReQuery after a failed Query repeats the
    // failed statement. On failure the pending terms also stay in place.
    m_rememberedSql = QStringLiteral("SELECT %1 FROM %2").arg(selectList(), m_table->name) + pendingSql();
    m_rememberedValues = w.values;
    if (!runSelect("Query", m_rememberedSql, m_rememberedValues)) return false;
    clearPending();
    return true;
}

// The remembered statement and values are reused unchanged, so conditions added since the last
// Query do not affect it.
bool cRecordListBase::ReQuery()
{
    if (m_rememberedSql.isEmpty()) {
        m_items.clear();
        m_keys.clear();
        return fail("ReQuery",
                    QStringLiteral("%1: there is no earlier Query to run again").arg(m_table->name));
    }
    return runSelect("ReQuery", m_rememberedSql, m_rememberedValues);
}

bool cRecordListBase::loadBy(int field, const QVariant& value)
{
    // The condition joins any terms already pending, and Query then clears them all once it
    // succeeds.
    if (!AddCondition(field, RecordOp::Equals, value)) return false;
    return Query();
}

// --- data operations ---

QString cRecordListBase::keyWhere(QVariantList* values, const QVariantList& key, bool* ok) const
{
    *ok = false;
    // Builds "col = ? AND col = ?" in table key order, appending each converted value to *values.
    // A key of the wrong length or a value that does not convert gives *ok false, after some
    // values may already have been appended.
    if (m_table->key.isEmpty() || key.size() != m_table->key.size()) return QString();
    QStringList where;
    for (int i = 0; i < m_table->key.size(); ++i) {
        const RecordField* f = m_table->field(m_table->key[i]);
        bool good = true;
        const QVariant v = RecordValue::normalise(f->type, key[i], &good);
        if (!good) return QString();
        where << f->column + QStringLiteral(" = ?");
        *values << RecordValue::toDatabase(f->type, v, database());
    }
    *ok = true;
    return where.join(QStringLiteral(" AND "));
}

static QString keyText(const QVariantList& key)
{
    QStringList parts;
    for (const QVariant& v : key)
        parts << v.toString();
    return parts.join(QStringLiteral(", "));
}

// An auto key field holding 0 is left out of the INSERT, and the id made by the database is read
// back through RETURNING. Afterwards the record is clean and its stored key is set, so a later
// DBUPdate addresses this row.
bool cRecordListBase::DBAdd(cRecordBase& rec)
{
    const QSqlDatabase db = database();
    QStringList cols, marks;
    QVariantList values;
    QString returning;
    for (const RecordField& f : m_table->fields) {
        const QVariant v = rec.GetFieldValue(f.number);
        if (m_table->autoKey && m_table->key.size() == 1 && m_table->key.first() == f.number &&
            v.toLongLong() == 0) {
            returning = QStringLiteral(" RETURNING ") + f.column;
            continue;
        }
        cols << f.column;
        marks << QStringLiteral("?");
        values << RecordValue::toDatabase(f.type, v, db);
    }
    QSqlQuery q(db);
    if (!bindAndExec(
            q,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(m_table->name, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))) +
                returning,
            values))
        return failSql("DBAdd", m_table->name, q);
    if (!returning.isEmpty()) {
        if (!q.next())
            return fail("DBAdd", QStringLiteral("%1: the database gave no new key").arg(m_table->name));
        const QVariant id = q.value(0);
        q.finish();
        // setValue converts the returned id to the key's type, for example a qint64 id into an Int
        // field.
        rec.setValue(m_table->key.first(), id);
    }
    rec.markClean();
    rec.setStoredKey(rec.keyValues());
    return true;
}

bool cRecordListBase::DBUPdate(cRecordBase& rec)
{
    if (m_table->key.isEmpty())
        return fail("DBUPdate", QStringLiteral("%1 has no key to address a row by").arg(m_table->name));
    // The stored key is used when there is one, so a changed key value still finds the original
    // row: a row read with key 5 and then set to 6 is updated WHERE key = 5 with key = 6 in the
    // SET, and afterwards its stored key is 6.
    const QVariantList key = rec.storedKey().isEmpty() ? rec.keyValues() : rec.storedKey();
    QVariantList whereValues;
    bool ok = false;
    const QString where = keyWhere(&whereValues, key, &ok);
    if (!ok) return fail("DBUPdate", QStringLiteral("%1: bad key %2").arg(m_table->name, keyText(key)));
    const QSqlDatabase db = database();
    QStringList sets;
    QVariantList values;
    for (const RecordField& f : m_table->fields) {
        // Only fields whose change bits are set are written; the other columns keep their values
        // in the database.
        if (!rec.isChanged(f.number)) continue;
        sets << f.column + QStringLiteral(" = ?");
        values << RecordValue::toDatabase(f.type, rec.GetFieldValue(f.number), db);
    }
    QSqlQuery q(db);
    int rows = 0;
    if (sets.isEmpty()) {
        // Nothing changed: still tell the caller whether the row is there.
        if (!bindAndExec(q, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(m_table->name, where),
                         whereValues))
            return failSql("DBUPdate", m_table->name, q);
        rows = q.next() ? q.value(0).toInt() : 0;
    } else {
        if (!bindAndExec(q,
                         QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                             .arg(m_table->name, sets.join(QStringLiteral(", ")), where),
                         values + whereValues))
            return failSql("DBUPdate", m_table->name, q);
        rows = q.numRowsAffected();
    }
    // Zero rows counts as failure, whether the UPDATE touched nothing or the COUNT found no row.
    if (rows <= 0)
        return fail("DBUPdate", QStringLiteral("%1: no row has the key %2").arg(m_table->name, keyText(key)));
    rec.markClean();
    rec.setStoredKey(rec.keyValues());
    return true;
}

bool cRecordListBase::DBDelByKey(const QVariantList& key)
{
    if (m_table->key.isEmpty())
        return fail("DBDelByKey", QStringLiteral("%1 has no key to address a row by").arg(m_table->name));
    QVariantList values;
    bool ok = false;
    const QString where = keyWhere(&values, key, &ok);
    if (!ok) return fail("DBDelByKey", QStringLiteral("%1: bad key %2").arg(m_table->name, keyText(key)));
    QSqlQuery q(database());
    if (!bindAndExec(q, QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table->name, where), values))
        return failSql("DBDelByKey", m_table->name, q);
    // Deleting nothing is a failure, so a caller learns that the key no longer names a row.
    if (q.numRowsAffected() <= 0)
        return fail("DBDelByKey",
                    QStringLiteral("%1: no row has the key %2").arg(m_table->name, keyText(key)));
    return true;
}

// Each item holds one key whose values are ended by the character 1. All keys go into a single
// DELETE joined by OR, inside an AtomicStep, so that the delete can be undone when rows are
// missing.
bool cRecordListBase::DBDelByKeys(const QStringList& items)
{
    if (items.isEmpty()) {
        // Unlike the other failures, an empty list bypasses fail, so reportError is not called.
        m_lastError = QStringLiteral("no key given");
        return false;
    }
    if (m_table->key.isEmpty())
        return fail("DBDelByKeys", QStringLiteral("%1 has no key to address a row by").arg(m_table->name));
    QStringList terms;
    QVariantList values;
    QSet<QString> distinct;
    for (const QString& item : items) {
        const QStringList pieces = RecordSql::splitKeys(item);
        QVariantList key(pieces.begin(), pieces.end());
        bool ok = false;
        const QString where = keyWhere(&values, key, &ok);
        if (!ok)
            return fail("DBDelByKeys",
                        QStringLiteral("%1: \"%2\" is not a key (%3 values ended by \\x01 expected)")
                            .arg(m_table->name, QString(item).replace(QChar(1), QStringLiteral("\\x01")))
                            .arg(m_table->key.size()));
        terms << QLatin1Char('(') + where + QLatin1Char(')');
        // Keys are counted once even when listed twice, so a repeated key does not later read as a
        // missing row.
        distinct.insert(pieces.join(QChar(1)));
    }
    QSqlDatabase db = database();
    AtomicStep step(db);
    if (!step.canUndo())
        return fail("DBDelByKeys",
                    QStringLiteral("%1: cannot begin: %2; nothing deleted").arg(m_table->name, step.error()));
    QSqlQuery q(db);
    if (!bindAndExec(
            q,
            QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table->name, terms.join(QStringLiteral(" OR "))),
            values)) {
        const QString text = sqlErrorText(q);
        const int code = sqlErrorCode(q);
        q.finish();
        step.rollback();
        return fail("DBDelByKeys", QStringLiteral("%1: %2").arg(m_table->name, text), code);
    }
    const int rows = q.numRowsAffected();
    q.finish();
    // With 3 distinct keys and only 2 rows deleted, the step is rolled back. If the rollback
    // itself fails, the message says that the rows found were deleted.
    if (rows < distinct.size()) {
        // All or nothing: a key that is gone means the caller's list is stale.
        const bool undone = step.rollback();
        return fail("DBDelByKeys", QStringLiteral("%1: only %2 of %3 keys found; %4")
                                       .arg(m_table->name)
                                       .arg(rows)
                                       .arg(distinct.size())
                                       .arg(undone ? QStringLiteral("nothing deleted")
                                                   : QStringLiteral("the rows found were deleted")));
    }
    if (!step.commit())
        return fail("DBDelByKeys", QStringLiteral("%1: %2").arg(m_table->name, db.lastError().text()));
    return true;
}

bool cRecordListBase::DBDel()
{
    // Without any condition this refuses, rather than deleting every row. Pending terms are not
    // cleared here and remain for the next call.
    if (m_terms.empty())
        return fail("DBDel", QStringLiteral("%1: no condition given; nothing deleted").arg(m_table->name));
    const Bound w = whereClause();
    QSqlQuery q(database());
    if (!bindAndExec(q, QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table->name, w.sql), w.values))
        return failSql("DBDel", m_table->name, q);
    if (q.numRowsAffected() <= 0)
        return fail("DBDel", QStringLiteral("%1: no row matched the condition").arg(m_table->name));
    return true;
}

QString cRecordListBase::GetNextID(int len)
{
    QString error;
    const QString id = RecordSql::nextID(database(), *m_table, len, &error);
    // An empty id marks failure, and the error from nextID is routed through fail.
    if (id.isEmpty()) fail("GetNextID", error);
    return id;
}
