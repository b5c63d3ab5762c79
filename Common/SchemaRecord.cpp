/*
 * Turns the schema's column definitions into record descriptions that are built once per table and
 * then reused. fieldTypeOfKind maps each column kind to a field type. recordTable reads Columns()
 * for a table, numbers the fields, collects the key and initial values, and stores the result. The
 * result sits in a mutex-guarded cache shared by every caller.
 */
#include "SchemaRecord.h"

#include "Schema.h"
#include "SqlDialect.h"

#include <QHash>
#include <QMutex>

#include <memory>

namespace Schema {

FieldType fieldTypeOfKind(const QString& kind)
{
    if (kind == QLatin1String("int") || kind == QLatin1String("state")) return FieldType::Int;
    if (kind == QLatin1String("serial") || kind == QLatin1String("bigint")) return FieldType::Int64;
    if (kind == QLatin1String("money")) return FieldType::Money;
    if (kind == QLatin1String("flag")) return FieldType::Bool;
    if (kind == QLatin1String("dt")) return FieldType::DateTime;
    // Every kind not listed above falls through to Text, including id, code, name, text, memo and
    // blob.
    return FieldType::Text;
}

const RecordTable& recordTable(const QString& table)
{
    static QMutex mutex;
    // Entries are held by shared_ptr, so the returned reference stays valid when the hash grows
    // and rehashes.
    static QHash<QString, std::shared_ptr<RecordTable>> cache;
    QMutexLocker lock(&mutex);
    // The cache key is lower-cased, so "MN_MENU" and "mn_Menu" share one entry, and the first
    // spelling asked for becomes t->name. An unknown table gets an entry with no fields.
    const QString k = table.toLower();
    if (auto it = cache.constFind(k); it != cache.constEnd()) return **it;
    auto t = std::make_shared<RecordTable>();
    t->name = table;
    for (const ColumnInfo& c : Columns(table)) {
        RecordField f;
        // Field numbers start at 1, so the first column is field 1.
        f.number = int(t->fields.size()) + 1;
        // Keywords (IsNull) stay quoted; PostgreSQL then keeps their case.
        f.column = c.name.compare(QLatin1String("IsNull"), Qt::CaseInsensitive) == 0
                       ? SqlDialect::quoteIdent(c.name)
                       : c.name;
        f.type = fieldTypeOfKind(c.kind);
        f.caption = c.name;
        f.initial =
            RecordValue::normalise(f.type, c.defaultValue.isEmpty() ? QVariant() : QVariant(c.defaultValue));
        // Key fields are collected in column order, not in the order of a PRIMARY KEY(...)
        // element. For example, mn_SpecailMenu gives key {1, 2}, with MenuID first.
        if (c.key) t->key.push_back(f.number);
        if (c.kind == QLatin1String("serial")) t->autoKey = true;
        t->fields.push_back(f);
    }
    cache.insert(k, t);
    return *t;
}

} // namespace Schema
