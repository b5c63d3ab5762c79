#pragma once

#include "cConditions.h"
#include "cQueries.h"

#include <QSqlDatabase>

// The entry object: hands out one cQueries and one cConditions and binds the
// connection that every data operation of this thread runs on.
class QOVQUERYOBJ_EXPORT IQueryObj : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* cQueries READ cQueriesObject)
    Q_PROPERTY(QObject* cConditions READ cConditionsObject)

public:
    explicit IQueryObj(QObject* parent = nullptr);
    ~IQueryObj() override;

    // The held list; created on the first get. A null set makes the next get
    // create a new one.
    std::shared_ptr<::cQueries> cQueries();
    void setcQueries(std::shared_ptr<::cQueries> value);
    std::shared_ptr<::cConditions> cConditions();
    void setcConditions(std::shared_ptr<::cConditions> value);

    // Binds the connection for every object of the library on the calling
    // thread (the connection must belong to this thread). True on success,
    // false for an invalid connection (nothing is logged).
    bool setConn(const QSqlDatabase& Connection);
    // The same by the connection's name (QSqlDatabase::addDatabase).
    Q_INVOKABLE bool setConn(const QString& connectionName);

private:
    QObject* cQueriesObject();
    QObject* cConditionsObject();
    std::shared_ptr<::cQueries> m_queries;
    std::shared_ptr<::cConditions> m_conditions;
};
