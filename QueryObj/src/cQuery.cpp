/*
 * Exposes one row of the query table as a QObject, with each property reading or writing a field
 * of the cQueryRow in d. Besides the field values, the row keeps the key it was stored or loaded
 * under. An update can therefore find the row even after QueryID has been changed. Load and
 * GetNextID use the thread's bound connection, and ToSpread draws into a grid. All three log their
 * failures under cQuery rather than returning an error text.
 */
#include "cQuery.h"

#include "QueryPresenters.h"
#include "QueryRows.h"

// Passing this as owner lets a cQueries list map the row back to this object.
cQuery::cQuery(QObject* parent) : QObject(parent), d(std::make_unique<cQueryRow>(this)) {}

cQuery::~cQuery() = default;

int cQuery::QueryID() const
{
    return d->value(QueryID_Long_cQuery).toInt();
}
void cQuery::setQueryID(int v)
{
    d->setValue(QueryID_Long_cQuery, v);
}
int cQuery::ParentID() const
{
    return d->value(ParentID_Long_cQuery).toInt();
}
void cQuery::setParentID(int v)
{
    d->setValue(ParentID_Long_cQuery, v);
}
QString cQuery::QueryName() const
{
    return d->value(QueryName_String_cQuery).toString();
}
void cQuery::setQueryName(const QString& v)
{
    d->setValue(QueryName_String_cQuery, v);
}
QString cQuery::Title() const
{
    return d->value(Title_String_cQuery).toString();
}
void cQuery::setTitle(const QString& v)
{
    d->setValue(Title_String_cQuery, v);
}
QString cQuery::SourceString() const
{
    return d->value(SourceString_String_cQuery).toString();
}
void cQuery::setSourceString(const QString& v)
{
    d->setValue(SourceString_String_cQuery, v);
}
int cQuery::MergCols() const
{
    return d->value(MergCols_Long_cQuery).toInt();
}
void cQuery::setMergCols(int v)
{
    d->setValue(MergCols_Long_cQuery, v);
}
bool cQuery::IsForder() const
{
    return d->value(IsForder_boolean_cQuery).toBool();
}
void cQuery::setIsForder(bool v)
{
    d->setValue(IsForder_boolean_cQuery, v);
}
QString cQuery::ProgID() const
{
    return d->value(ProgID_String_cQuery).toString();
}
void cQuery::setProgID(const QString& v)
{
    d->setValue(ProgID_String_cQuery, v);
}
QString cQuery::UserID() const
{
    return d->value(UserID_String_cQuery).toString();
}
void cQuery::setUserID(const QString& v)
{
    d->setValue(UserID_String_cQuery, v);
}

int cQuery::Key_QueryID() const
{
    // An empty stored key, as on a new object, reads as 0. Otherwise the first key part is
    // returned as an int.
    const QVariantList k = d->storedKey();
    return k.isEmpty() ? 0 : k.first().toInt();
}

void cQuery::setKey_QueryID(int v)
{
    // Sets which row the next update will target, without touching the QueryID field. The tests
    // use it to aim an update at a row that was never stored.
    d->setStoredKey({v});
}

QVariant cQuery::GetFieldValue(int FieldIndex) const
{
    return d->GetFieldValue(FieldIndex);
}

bool cQuery::Load(int vQueryID)
{
    QString error;
    // The key is a one-element list holding vQueryID.
    const int r = RecordSql::loadByKey(QueryObjShared::connection(), *d, {vQueryID}, &error);
    // Only a negative result is logged. Any other result except 1, such as the missing row in the
    // tests, returns false without a log block, and the tests expect the object unchanged then.
    if (r < 0)
        QueryObjShared::WriteErrorLog(5, error, QStringLiteral("qovQueryObj"), QStringLiteral("cQuery"),
                                      QStringLiteral("Load"));
    return r == 1;
}

QString cQuery::GetNextID(int lLen)
{
    QString error;
    const QString id = RecordSql::nextID(QueryObjShared::connection(), queryTable(), lLen, &error);
    // An empty id is the failure signal, as with the negative length in the tests. It is logged
    // and then returned as it is.
    if (id.isEmpty())
        QueryObjShared::WriteErrorLog(5, error, QStringLiteral("qovQueryObj"), QStringLiteral("cQuery"),
                                      QStringLiteral("GetNextID"));
    return id;
}

void cQuery::ToSpread(IGridTarget* Spread)
{
    QString error;
    // Queries get no remark text, so the remark column stays empty.
    if (!QueryPresent::toSpread(*d, Spread, {}, &error))
        QueryObjShared::WriteErrorLog(5, error, QStringLiteral("qovQueryObj"), QStringLiteral("cQuery"),
                                      QStringLiteral("ToSpread"));
}

void cQuery::ToSpread(QTableWidget* Spread)
{
    cTableWidgetGrid grid(Spread);
    ToSpread(&grid);
}
