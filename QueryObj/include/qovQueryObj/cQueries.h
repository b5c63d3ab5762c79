#pragma once

#include "cQuery.h"

#include "cListIterator.h"

#include <QStringList>

class IListViewTarget;
class QTreeWidget;
class cQueriesPrivate;

// The query definitions (qry_Query): an ordered list of cQuery with optional
// text keys, the data operations and a builder for filtered, ordered selects.
//
// Data members return false on failure and write the error log; they run on
// the connection bound by IQueryObj::setConn on this thread. Conditions are
// parenthesised and joined left to right, the joining word of the first one
// is ignored, and a field, operator or joining number out of range is refused
// without touching the pending ones. DBUPdate writes the changed columns only.
// DBUPdate, DBDelByKey, DBDelByKeys and DBDel fail when no row matched; DBDel
// without a condition deletes nothing.
class QOVQUERYOBJ_EXPORT cQueries : public QObject
{
    Q_OBJECT
public:
    explicit cQueries(QObject* parent = nullptr);
    ~cQueries() override;

    // --- list members (no log) ---
    Q_INVOKABLE int Count() const;
    // 1-based position or key; nullptr when there is no such item.
    std::shared_ptr<cQuery> Item(int vntIndexKey) const;
    std::shared_ptr<cQuery> Item(const QString& vntIndexKey) const;
    // For late-bound clients: a number is a position, a text a key. The list keeps ownership.
    Q_INVOKABLE QObject* Item(const QVariant& vntIndexKey) const;
    // False for a null item or a key already in the list. Before/After are
    // 1-based positions (0: not given); without them the item goes last.
    bool Add(std::shared_ptr<cQuery> Item, const QString& Key = {}, int Before = 0, int After = 0);
    Q_INVOKABLE bool Remove(const QVariant& vntIndexKey);

    using const_iterator = cListIterator<cQueries, cQuery>;
    // NewEnum: for (const auto& q : queries)
    const_iterator begin() const { return {this, 1}; }
    const_iterator end() const { return {this, Count() + 1}; }

    // --- data members (logged) ---
    bool DBAdd(cQuery& vObject);
    bool DBUPdate(cQuery& vObject);
    Q_INVOKABLE bool DBAdd(QObject* vObject);
    Q_INVOKABLE bool DBUPdate(QObject* vObject);
    Q_INVOKABLE bool DBDelByKey(int vQueryID);
    // Each item holds one QueryID ended by the character with code 1, with an
    // optional "key_" prefix. Every row is deleted, or none.
    Q_INVOKABLE bool DBDelByKeys(const QStringList& cKey);
    Q_INVOKABLE bool DBDel();
    Q_INVOKABLE bool LoadByProgID(const QString& sProgID);
    Q_INVOKABLE bool LoadByParentID(int sParentID);
    Q_INVOKABLE bool ReQuery();
    Q_INVOKABLE bool Query();
    Q_INVOKABLE bool AddCondition(int vfield, int vop, const QVariant& vValue, int vAndOr = qel_And);
    Q_INVOKABLE bool AddOrder(int vfield, int vOrder = qel_Asc);

    // --- field metadata ---
    Q_INVOKABLE QString getFieldName(int vfield) const;
    Q_INVOKABLE QString getFieldCaption(int vfield) const;
    Q_INVOKABLE int getFieldCount() const;
    Q_INVOKABLE bool getFieldVisible(int vfield) const;

    // --- presenter ---
    bool ToListView(IListViewTarget* ListView, const QString& sIcon = {});
    bool ToListView(QTreeWidget* ListView, const QString& sIcon = {});

    // Text of the last failure ("" after none).
    Q_INVOKABLE QString lastError() const;

private:
    std::unique_ptr<cQueriesPrivate> d;
};
