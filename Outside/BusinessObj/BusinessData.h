#pragma once

// Internal helpers of the business library: record layouts taken from the
// schema definition, statements with bound values, and the transaction
// scope every write runs in.

#include "cRecordBase.h"
#include "Currency.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace BusinessData {

// The record layout of a schema table: every column in field order, typed
// from the schema's own column types. Throws nothing; an unknown table gives
// an empty layout.
const RecordTable& table(const QString& name);

// NUMERIC values of the statement come as their decimal text, not as a
// double (the PostgreSQL driver's default); set before prepare().
inline void exactNumbers(QSqlQuery& q)
{
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
}

// Runs sql with values bound in order. On failure returns false and sets
// *error to the statement's error text.
bool exec(QSqlQuery& q, const QString& sql, const QVariantList& values, QString* error);

// Why a text cannot be stored as it is in table.column, or "" when it can:
// longer than the column holds (SQLite would keep it, PostgreSQL refuse
// it, so both refuse it here, before anything is written) or holding a
// control character. what names the field in the message (the column
// when empty).
QString textRefusal(const QString& table, const QString& column, const QString& value,
                    const QString& what = QString());
// The same for every text field of a record of a schema table.
QString textRefusal(const cRecordBase& record);

// Why a price, quantity or sum cannot be stored, or "" when it can: beyond
// the money limit (Currency::limit()).
QString moneyRefusal(Currency value, const QString& what);

// The bound form of a value for a column of the given type.
inline QVariant money(Currency c)
{
    return c.toVariant();
}
inline Currency money(const QVariant& v)
{
    return Currency::fromVariant(v);
}

// A unit of writes that belong together. On a connection without an open
// transaction it begins and commits its own; inside a caller's transaction it
// runs under a savepoint, so a refused or failed step leaves the caller's
// earlier writes intact. Destroyed without commit() it rolls back.
class Tx
{
public:
    explicit Tx(QSqlDatabase db);
    ~Tx();
    Tx(const Tx&) = delete;
    Tx& operator=(const Tx&) = delete;

    bool ok() const { return m_state == State::Open; }
    bool ownsTransaction() const { return m_own; }
    bool commit();
    void rollback();
    QString error() const { return m_error; }

private:
    enum class State
    {
        Failed,
        Open,
        Done
    };
    QSqlDatabase m_db;
    bool m_own = false;
    State m_state = State::Failed;
    QString m_savepoint;
    QString m_error;
};

} // namespace BusinessData
