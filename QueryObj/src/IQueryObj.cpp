/*
 * Implements the entry object and the create-by-name factory. The cQueries and cConditions getters
 * create their object on first use, so a property read never yields null. setConn checks the
 * connection and then stores only its name in the calling thread's shared binding, which every
 * object of the library on that thread then uses for its data operations.
 */
#include "IQueryObj.h"

#include "qovQueryObj.h"
#include "QueryObjShared.h"

#include <cstring>

IQueryObj::IQueryObj(QObject* parent) : QObject(parent) {}

IQueryObj::~IQueryObj() = default;

std::shared_ptr<::cQueries> IQueryObj::cQueries()
{
    // A setcQueries(nullptr) before this makes the next call create a fresh list, and the property
    // reader below goes through here too.
    if (!m_queries) m_queries = std::make_shared<::cQueries>();
    return m_queries;
}

void IQueryObj::setcQueries(std::shared_ptr<::cQueries> value)
{
    m_queries = std::move(value);
}

std::shared_ptr<::cConditions> IQueryObj::cConditions()
{
    if (!m_conditions) m_conditions = std::make_shared<::cConditions>();
    return m_conditions;
}

void IQueryObj::setcConditions(std::shared_ptr<::cConditions> value)
{
    m_conditions = std::move(value);
}

QObject* IQueryObj::cQueriesObject()
{
    return cQueries().get();
}
QObject* IQueryObj::cConditionsObject()
{
    return cConditions().get();
}

bool IQueryObj::setConn(const QSqlDatabase& Connection)
{
    // Only validity is checked: the connection is not opened here and may still be closed.
    if (!Connection.isValid()) return false;
    // Only the name is stored; QueryObjShared::connection looks the connection up again by name on
    // each use.
    QueryObjShared::bind(Connection.connectionName());
    return true;
}

bool IQueryObj::setConn(const QString& connectionName)
{
    // An unknown name fails here without reaching the overload; database(name, false) does not
    // open the connection.
    if (!QSqlDatabase::contains(connectionName)) return false;
    return setConn(QSqlDatabase::database(connectionName, false));
}

extern "C" QObject* qovQueryObj_CreateObject(const char* className)
{
    if (!className) return nullptr;
    const char* name = className;
    static const char prefix[] = "qovQueryObj.";
    // The size minus the terminator is 12, so "qovQueryObj.cQuery" is compared as "cQuery".
    if (std::strncmp(name, prefix, sizeof prefix - 1) == 0) name += sizeof prefix - 1;
    if (std::strcmp(name, "IQueryObj") == 0) return new IQueryObj;
    if (std::strcmp(name, "cQueries") == 0) return new cQueries;
    if (std::strcmp(name, "cQuery") == 0) return new cQuery;
    if (std::strcmp(name, "cConditions") == 0) return new cConditions;
    if (std::strcmp(name, "cCondition") == 0) return new cCondition;
    return nullptr;
}
