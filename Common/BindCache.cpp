/*
 * Remembers the last value bound at each placeholder index of one prepared query. A new value is
 * passed to QtSql only when sameBinding says it would bind differently. bindAll binds a list by
 * position, starting at index 0.
 */
#include "BindCache.h"

bool BindCache::sameBinding(const QVariant& a, const QVariant& b)
{
    // A change of type, or between null and non-null, always counts as different, so such a change
    // is always bound again.
    if (a.metaType() != b.metaType() || a.isNull() != b.isNull()) return false;
    // Only types whose equal values always bind alike: equal times of other
    // zones or 0.0 and -0.0 do not.
    switch (a.typeId()) {
    // Two invalid variants have nothing to bind and count as the same.
    case QMetaType::UnknownType:
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return a == b;
    // A null text binds as NULL, an empty one as ''.
    case QMetaType::QString: {
        const auto& x = *static_cast<const QString*>(a.constData());
        const auto& y = *static_cast<const QString*>(b.constData());
        return x.isNull() == y.isNull() && x == y;
    }
    case QMetaType::QByteArray: {
        const auto& x = *static_cast<const QByteArray*>(a.constData());
        const auto& y = *static_cast<const QByteArray*>(b.constData());
        return x.isNull() == y.isNull() && x == y;
    }
    // Every other type, such as doubles and date-times, counts as changed and is bound on every
    // call.
    default:
        return false;
    }
}

void BindCache::bind(QSqlQuery& q, int index, const QVariant& v)
{
    if (index < 0) return;
    // New slots start as empty optionals, so the first bind at an index always reaches the query.
    if (size_t(index) >= m_bound.size()) m_bound.resize(size_t(index) + 1);
    std::optional<QVariant>& held = m_bound[size_t(index)];
    // The held value is replaced only after bindValue has run, so the cache never holds a value
    // the query was not given.
    if (held && sameBinding(*held, v)) return;
    q.bindValue(index, v);
    held = v;
}

void BindCache::bindAll(QSqlQuery& q, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(q, i, values[i]);
}
