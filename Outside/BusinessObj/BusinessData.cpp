#include "BusinessData.h"

#include "SchemaRecord.h"
#include "SqlDialect.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>

namespace BusinessData {

const RecordTable& table(const QString& name)
{
    return Schema::recordTable(name);
}

bool exec(QSqlQuery& q, const QString& sql, const QVariantList& values, QString* error)
{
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
        if (!m_db.transaction()) {
            m_error = m_db.lastError().text();
            return;
        }
        m_own = true;
        m_state = State::Open;
        return;
    }
    static QAtomicInt counter;
    m_savepoint = QStringLiteral("qov_sp%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SAVEPOINT ") + m_savepoint)) {
        // The client library cannot always tell (a forward-only result of
        // someone else still pending): a refused savepoint outside any
        // transaction means the unit is ours to begin.
        m_error = q.lastError().text();
        q.finish();
        if (!m_db.transaction()) return;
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
    if (m_state != State::Open) return false;
    bool good;
    if (m_own) {
        good = m_db.commit();
        if (!good) {
            m_error = m_db.lastError().text();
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
        q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    }
    m_state = State::Failed;
}

} // namespace BusinessData
