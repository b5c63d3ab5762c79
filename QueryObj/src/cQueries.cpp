/*
 * Keeps an ordered, keyed list of cQuery objects over the query table. Each call is forwarded to
 * cQueriesPrivate, which runs SQL on the thread's bound connection and logs failures with cQueries
 * as the module. The QObject* overloads of DBAdd and DBUPdate serve late-bound clients and refuse
 * any object that is not a cQuery. A condition and an order left pending by AddCondition and
 * AddOrder shape the next Query.
 */
#include "cQueries.h"

#include "QueryPresenters.h"
#include "QueryRows.h"

class cQueriesPrivate : public cSharedList<cQuery>
{
public:
    cQueriesPrivate() : cSharedList(queryTable(), "cQueries") {}
};

cQueries::cQueries(QObject* parent) : QObject(parent), d(std::make_unique<cQueriesPrivate>()) {}

cQueries::~cQueries() = default;

int cQueries::Count() const
{
    return d->Count();
}
std::shared_ptr<cQuery> cQueries::Item(int vntIndexKey) const
{
    return d->publicAt(vntIndexKey);
}
std::shared_ptr<cQuery> cQueries::Item(const QString& vntIndexKey) const
{
    return d->publicByKey(vntIndexKey);
}
QObject* cQueries::Item(const QVariant& vntIndexKey) const
{
    return d->byVariant(vntIndexKey);
}

bool cQueries::Add(std::shared_ptr<cQuery> Item, const QString& Key, int Before, int After)
{
    // asRecord wraps the query's row in a pointer that shares ownership of the cQuery, so the list
    // keeps the object alive.
    return d->addItem(cQueriesPrivate::asRecord(Item), Key, Before, After);
}

bool cQueries::Remove(const QVariant& vntIndexKey)
{
    return d->removeByVariant(vntIndexKey);
}

bool cQueries::DBAdd(cQuery& vObject)
{
    return d->DBAdd(*vObject.d);
}
bool cQueries::DBUPdate(cQuery& vObject)
{
    return d->DBUPdate(*vObject.d);
}

bool cQueries::DBAdd(QObject* vObject)
{
    // A non-cQuery object is logged with code 13 under DBAdd, and nothing is stored.
    cQuery* q = d->fromObject(vObject, "DBAdd");
    return q && DBAdd(*q);
}

bool cQueries::DBUPdate(QObject* vObject)
{
    cQuery* q = d->fromObject(vObject, "DBUPdate");
    return q && DBUPdate(*q);
}

bool cQueries::DBDelByKey(int vQueryID)
{
    // The single QueryID becomes a one-element key list. The tests expect false and a log block
    // when no row has that key.
    return d->DBDelByKey({vQueryID});
}
bool cQueries::DBDelByKeys(const QStringList& cKey)
{
    return d->DBDelByKeys(cKey);
}
bool cQueries::DBDel()
{
    return d->DBDel();
}
bool cQueries::LoadByProgID(const QString& sProgID)
{
    // ProgID goes to loadBy as text and ParentID as a number; both filter on the field whose
    // number is passed.
    return d->loadBy(ProgID_String_cQuery, sProgID);
}
bool cQueries::LoadByParentID(int sParentID)
{
    return d->loadBy(ParentID_Long_cQuery, sParentID);
}
bool cQueries::ReQuery()
{
    return d->ReQuery();
}
bool cQueries::Query()
{
    return d->Query();
}

bool cQueries::AddCondition(int vfield, int vop, const QVariant& vValue, int vAndOr)
{
    return d->AddCondition(vfield, vop, vValue, vAndOr);
}

bool cQueries::AddOrder(int vfield, int vOrder)
{
    return d->AddOrder(vfield, vOrder);
}

QString cQueries::getFieldName(int vfield) const
{
    return d->getFieldName(vfield);
}
QString cQueries::getFieldCaption(int vfield) const
{
    return d->getFieldCaption(vfield);
}
int cQueries::getFieldCount() const
{
    return d->getFieldCount();
}
bool cQueries::getFieldVisible(int vfield) const
{
    return d->getFieldVisible(vfield);
}

bool cQueries::ToListView(IListViewTarget* ListView, const QString& sIcon)
{
    return d->present(ListView, sIcon);
}

bool cQueries::ToListView(QTreeWidget* ListView, const QString& sIcon)
{
    cTreeWidgetList list(ListView);
    return ToListView(&list, sIcon);
}

QString cQueries::lastError() const
{
    return d->lastError();
}
