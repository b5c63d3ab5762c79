#pragma once

#include "cCondition.h"

#include "cListIterator.h"

#include <QStringList>

class IListViewTarget;
class QTreeWidget;
class cConditionsPrivate;

// The filter fields of stored queries (qry_Condition), with the same list,
// data and builder members as cQueries. A row is addressed by QueryID,
// FieldName and OpreateType as the row was read or last written.
class QOVQUERYOBJ_EXPORT cConditions : public QObject
{
    Q_OBJECT
public:
    explicit cConditions(QObject* parent = nullptr);
    ~cConditions() override;

    Q_INVOKABLE int Count() const;
    std::shared_ptr<cCondition> Item(int vntIndexKey) const;
    std::shared_ptr<cCondition> Item(const QString& vntIndexKey) const;
    Q_INVOKABLE QObject* Item(const QVariant& vntIndexKey) const;
    bool Add(std::shared_ptr<cCondition> Item, const QString& Key = {}, int Before = 0, int After = 0);
    Q_INVOKABLE bool Remove(const QVariant& vntIndexKey);

    using const_iterator = cListIterator<cConditions, cCondition>;
    const_iterator begin() const { return {this, 1}; }
    const_iterator end() const { return {this, Count() + 1}; }

    bool DBAdd(cCondition& vObject);
    bool DBUPdate(cCondition& vObject);
    Q_INVOKABLE bool DBAdd(QObject* vObject);
    Q_INVOKABLE bool DBUPdate(QObject* vObject);
    // A condition row has no single key: this fails (logged) and deletes
    // nothing. Use DBDelByKeys or AddCondition and DBDel.
    Q_INVOKABLE bool DBDelByKey();
    // Each item holds QueryID, FieldName and OpreateType, each ended by the
    // character with code 1. Every row is deleted, or none.
    Q_INVOKABLE bool DBDelByKeys(const QStringList& cKey);
    Q_INVOKABLE bool DBDel();
    // The conditions of one query; a text that is not a number is refused
    // (logged) and nothing is loaded.
    Q_INVOKABLE bool LoadByQueryID(const QString& sQueryID);
    Q_INVOKABLE bool ReQuery();
    Q_INVOKABLE bool Query();
    Q_INVOKABLE bool AddCondition(int vfield, int vop, const QVariant& vValue, int vAndOr = qel_And);
    Q_INVOKABLE bool AddOrder(int vfield, int vOrder = qel_Asc);

    Q_INVOKABLE QString getFieldName(int vfield) const;
    Q_INVOKABLE QString getFieldCaption(int vfield) const;
    Q_INVOKABLE int getFieldCount() const;
    Q_INVOKABLE bool getFieldVisible(int vfield) const;

    bool ToListView(IListViewTarget* ListView, const QString& sIcon = {});
    bool ToListView(QTreeWidget* ListView, const QString& sIcon = {});

    Q_INVOKABLE QString lastError() const;

private:
    std::unique_ptr<cConditionsPrivate> d;
};
