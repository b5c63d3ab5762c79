#pragma once

// The query definitions library: stored queries (qry_Query), their filter
// fields (qry_Condition), and their list and property-grid presenters.
//
//   IQueryObj obj;
//   obj.setConn(QSqlDatabase::database("main"));
//   auto queries = obj.cQueries();
//   if (queries->LoadByProgID("qovReport.cSales"))
//       for (const auto& q : *queries) ...
//
// Clients that load the library at run time create the classes by name:
//   QObject* o = qovQueryObj_CreateObject("IQueryObj");   // or "qovQueryObj.IQueryObj"
// and reach them through Qt's meta-object system (properties, invokable
// members). The caller owns the object.

#include "cCondition.h"
#include "cConditions.h"
#include "cQueries.h"
#include "cQuery.h"
#include "IQueryObj.h"
#include "QueryPresenters.h"

extern "C" {
// "IQueryObj", "cQueries", "cQuery", "cConditions" or "cCondition", with or
// without the "qovQueryObj." prefix; nullptr for any other name.
QOVQUERYOBJ_EXPORT QObject* qovQueryObj_CreateObject(const char* className);
typedef QObject* (*qovQueryObj_CreateObject_t)(const char* className);
}
