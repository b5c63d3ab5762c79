#include "cColumnRecord.h"

#include <functional>
#include <unordered_map>

namespace {

bool sameColumn(QStringView stored, const char* column)
{
    if (stored.size() > 1 && stored.startsWith(QLatin1Char('"')) && stored.endsWith(QLatin1Char('"')))
        stored = stored.mid(1, stored.size() - 2);
    return stored.compare(QLatin1String(column), Qt::CaseInsensitive) == 0;
}

} // namespace

int cColumnRecord::fieldNumber(const char* column) const
{
    // Properties are read in loops: each thread remembers what it looked up
    // by table and by the property's name literal, checked on every hit so a
    // reused address can never name another column.
    struct Key
    {
        const RecordTable* table;
        const char* column;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key& k) const noexcept
        {
            return std::hash<const void*>()(k.table) ^ (std::hash<const void*>()(k.column) << 1);
        }
    };
    thread_local std::unordered_map<Key, int, KeyHash> numbers;
    const Key key{&table(), column};
    if (const auto it = numbers.find(key); it != numbers.end()) {
        const RecordField* f = table().field(it->second);
        if (f && (f->column == QLatin1String(column) || sameColumn(f->column, column))) return it->second;
        numbers.erase(it);
    }
    int n = 0;
    for (const RecordField& f : table().fields) {
        if (sameColumn(f.column, column)) {
            n = f.number;
            break;
        }
    }
    Q_ASSERT_X(n > 0, "cColumnRecord", column);
    if (n > 0) numbers.emplace(key, n);
    return n;
}
