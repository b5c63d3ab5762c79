#pragma once

// Binding through QtSql costs far more than comparing, and a prepared
// statement keeps its bound values from one run to the next: a statement run
// once per line binds again only the values that changed. Forget the cache
// whenever the statement is prepared again.

#include <QSqlQuery>
#include <QVariant>

#include <optional>
#include <vector>

class BindCache
{
public:
    void bind(QSqlQuery& q, int index, const QVariant& v);
    void bindAll(QSqlQuery& q, const QVariantList& values);
    void forget() { m_bound.clear(); }

    // True when binding b where a is bound gives the statement the same value.
    static bool sameBinding(const QVariant& a, const QVariant& b);

private:
    std::vector<std::optional<QVariant>> m_bound;
};
