/*
 * Keeps error descriptions in the order they were added. Add appends one, clear empties the list,
 * and Count bounds a 1-based read loop over Item.
 */
#pragma once

#include <QList>
#include <QString>

class cPackageError
{
public:
    QString Description;
};

class cPackageErrors
{
public:
    int Count() const { return int(m_items.size()); }
    // 1-based; an empty error outside 1..Count.
    cPackageError Item(int i) const { return m_items.value(i - 1); }
    void Add(const QString& description) { m_items << cPackageError{description}; }
    void clear() { m_items.clear(); }

private:
    QList<cPackageError> m_items;
};
