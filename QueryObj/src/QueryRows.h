#pragma once

// The two tables, the rows behind cQuery and cCondition, and the list
// machinery that cQueries and cConditions share.

#include "cRecordList.h"
#include "QueryObjShared.h"

#include <QHash>
#include <QObject>

const RecordTable& queryTable();
const RecordTable& conditionTable();

class IListViewTarget;
class IGridTarget;

namespace QueryPresent {
// Fills the list view: a column per field, a row per item (item i's values
// by field number), each row's icon set when icon is not blank.
bool toListView(cRecordListBase& list, IListViewTarget* target, const QString& icon, QString* error);
// Writes the record as a property sheet; remarks by field number.
bool toSpread(const cRecordBase& rec, IGridTarget* grid, const QHash<int, QString>& remarks, QString* error);
} // namespace QueryPresent

// A record that knows the public object it belongs to.
class cOwnedRow : public cRecordBase
{
public:
    cOwnedRow(const RecordTable& t, QObject* owner) : cRecordBase(t), owner(owner) {}
    QObject* owner;
};

class cQueryRow : public cOwnedRow
{
public:
    explicit cQueryRow(QObject* owner) : cOwnedRow(queryTable(), owner) {}
};

class cConditionRow : public cOwnedRow
{
public:
    explicit cConditionRow(QObject* owner) : cOwnedRow(conditionTable(), owner) {}
};

// The list of one public class Pub (cQuery or cCondition): the items share
// ownership of their Pub object, the operations run on the thread's bound
// connection and every failure goes to the error log under className.
template <class Pub> class cSharedList : public cRecordListBase
{
public:
    cSharedList(const RecordTable& t, const char* className) : cRecordListBase(t), m_class(className) {}

    QSqlDatabase database() const override { return QueryObjShared::connection(); }

    static std::shared_ptr<cRecordBase> asRecord(const std::shared_ptr<Pub>& p)
    {
        return p ? std::shared_ptr<cRecordBase>(p, p->d.get()) : nullptr;
    }
    static std::shared_ptr<Pub> asPublic(const std::shared_ptr<cRecordBase>& r)
    {
        return r ? std::shared_ptr<Pub>(r, static_cast<Pub*>(static_cast<cOwnedRow*>(r.get())->owner))
                 : nullptr;
    }
    std::shared_ptr<Pub> publicAt(int position) const { return asPublic(itemAt(position)); }
    std::shared_ptr<Pub> publicByKey(const QString& key) const { return asPublic(itemByKey(key)); }
    QObject* byVariant(const QVariant& v) const
    {
        const int type = v.metaType().id();
        const std::shared_ptr<Pub> p =
            type == QMetaType::QString ? publicByKey(v.toString()) : publicAt(v.toInt());
        return p.get();
    }
    bool removeByVariant(const QVariant& v)
    {
        return v.metaType().id() == QMetaType::QString ? Remove(v.toString()) : Remove(v.toInt());
    }

    // A late-bound client's object as Pub; logged when it is something else.
    Pub* fromObject(QObject* o, const char* member)
    {
        Pub* p = qobject_cast<Pub*>(o);
        if (!p)
            log(member,
                QStringLiteral("the object is not a %1")
                    .arg(QLatin1String(Pub::staticMetaObject.className())),
                13);
        return p;
    }
    bool present(IListViewTarget* target, const QString& icon)
    {
        QString error;
        if (QueryPresent::toListView(*this, target, icon, &error)) return true;
        log("ToListView", error, 5);
        return false;
    }

    void log(const char* member, const QString& message, int code)
    {
        QueryObjShared::WriteErrorLog(code, message, QStringLiteral("qovQueryObj"), QLatin1String(m_class),
                                      QLatin1String(member));
    }

protected:
    std::shared_ptr<cRecordBase> newRecord() const override { return asRecord(std::make_shared<Pub>()); }
    void reportError(const char* member, const QString& message, int code) override
    {
        cRecordListBase::reportError(member, message, code);
        log(member, message, code);
    }

private:
    const char* m_class;
};
