/*
 * Keeps an ordered, keyed list of cCondition objects over the condition table. Each call is
 * forwarded to cConditionsPrivate, which loads, stores and deletes rows on the thread's bound
 * connection and logs failures under cConditions. Items are found by 1-based position or by key; a
 * QVariant argument picks the key for a string and the position for anything else. A condition has
 * no one-field key, so deletion goes by composite key strings or by a pending condition built with
 * AddCondition.
 */
#include "cConditions.h"

#include "QueryPresenters.h"
#include "QueryRows.h"

class cConditionsPrivate : public cSharedList<cCondition>
{
public:
    // The name given here is the module written into every error-log block that this list
    // produces.
    cConditionsPrivate() : cSharedList(conditionTable(), "cConditions") {}
};

cConditions::cConditions(QObject* parent) : QObject(parent), d(std::make_unique<cConditionsPrivate>()) {}

cConditions::~cConditions() = default;

int cConditions::Count() const
{
    return d->Count();
}
std::shared_ptr<cCondition> cConditions::Item(int vntIndexKey) const
{
    return d->publicAt(vntIndexKey);
}
std::shared_ptr<cCondition> cConditions::Item(const QString& vntIndexKey) const
{
    return d->publicByKey(vntIndexKey);
}
QObject* cConditions::Item(const QVariant& vntIndexKey) const
{
    // Returns a raw pointer for late-bound callers. The object stays alive through the list's own
    // shared reference for as long as the item remains in the list.
    return d->byVariant(vntIndexKey);
}

bool cConditions::Add(std::shared_ptr<cCondition> Item, const QString& Key, int Before, int After)
{
    // A null Item becomes a null record before it reaches addItem. Before and After are 1-based
    // positions; the tests place an item after the first one with After 1.
    return d->addItem(cConditionsPrivate::asRecord(Item), Key, Before, After);
}

bool cConditions::Remove(const QVariant& vntIndexKey)
{
    return d->removeByVariant(vntIndexKey);
}

bool cConditions::DBAdd(cCondition& vObject)
{
    return d->DBAdd(*vObject.d);
}
bool cConditions::DBUPdate(cCondition& vObject)
{
    return d->DBUPdate(*vObject.d);
}

bool cConditions::DBAdd(QObject* vObject)
{
    // fromObject logs code 13 and yields null when the object is not a cCondition. The && then
    // skips the store.
    cCondition* q = d->fromObject(vObject, "DBAdd");
    return q && DBAdd(*q);
}

bool cConditions::DBUPdate(QObject* vObject)
{
    cCondition* q = d->fromObject(vObject, "DBUPdate");
    return q && DBUPdate(*q);
}

bool cConditions::DBDelByKey()
{
    // Always fails and logs, because a condition row has no one-field key to delete by.
    d->log("DBDelByKey",
           QStringLiteral("a condition has no single key: use DBDelByKeys, or AddCondition and DBDel"), 5);
    return false;
}
bool cConditions::DBDelByKeys(const QStringList& cKey)
{
    return d->DBDelByKeys(cKey);
}
bool cConditions::DBDel()
{
    return d->DBDel();
}
// A text that is no number is refused before anything runs, so it can never
// turn into a select of every query's conditions.
bool cConditions::LoadByQueryID(const QString& sQueryID)
{
    return d->loadBy(QueryID_Long_cCondition, sQueryID);
}
bool cConditions::ReQuery()
{
    return d->ReQuery();
}
bool cConditions::Query()
{
    return d->Query();
}

bool cConditions::AddCondition(int vfield, int vop, const QVariant& vValue, int vAndOr)
{
    return d->AddCondition(vfield, vop, vValue, vAndOr);
}

bool cConditions::AddOrder(int vfield, int vOrder)
{
    return d->AddOrder(vfield, vOrder);
}

QString cConditions::getFieldName(int vfield) const
{
    return d->getFieldName(vfield);
}
QString cConditions::getFieldCaption(int vfield) const
{
    return d->getFieldCaption(vfield);
}
int cConditions::getFieldCount() const
{
    return d->getFieldCount();
}
bool cConditions::getFieldVisible(int vfield) const
{
    return d->getFieldVisible(vfield);
}

bool cConditions::ToListView(IListViewTarget* ListView, const QString& sIcon)
{
    return d->present(ListView, sIcon);
}

bool cConditions::ToListView(QTreeWidget* ListView, const QString& sIcon)
{
    cTreeWidgetList list(ListView);
    return ToListView(&list, sIcon);
}

QString cConditions::lastError() const
{
    return d->lastError();
}
