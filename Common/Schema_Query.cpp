// Stored query definitions and their conditions.
#include "Schema.h"

namespace Schema::detail {

void addQueryTables(QList<TableDef>& t)
{
    t << TableDef{
        "qry_Query",
        "QueryID int pk, ParentID int, QueryName name, Title text, SourceString memo, MergCols int, "
        "IsForder flag, ProgID text, UserID code",
        {"parent(ParentID)"}};
    // Conditions have no key of their own: a query's conditions are its rows.
    t << TableDef{"qry_Condition",
                  "QueryID int nn, FieldName name, OpreateType int, DefaultValue text, LableCaption name, "
                  "ControlType int, ControlWidth int, ComboString memo",
                  {"query(QueryID)"}};
}

} // namespace Schema::detail
