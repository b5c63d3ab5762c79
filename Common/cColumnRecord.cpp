#include "cColumnRecord.h"

#include <QHash>
#include <QMutex>

int cColumnRecord::fieldNumber(const char* column) const
{
    // Looked up once per table and column: properties are read in loops.
    static QMutex mutex;
    static QHash<QString, int> numbers; // "table.column" -> field number
    const QString key = table().name + QLatin1Char('.') + QLatin1String(column);
    QMutexLocker lock(&mutex);
    const auto it = numbers.constFind(key);
    if (it != numbers.constEnd()) return *it;
    int n = 0;
    for (const RecordField& f : table().fields) {
        QString c = f.column;
        c.remove(QLatin1Char('"'));
        if (c.compare(QLatin1String(column), Qt::CaseInsensitive) == 0) {
            n = f.number;
            break;
        }
    }
    Q_ASSERT_X(n > 0, "cColumnRecord", column);
    numbers.insert(key, n);
    return n;
}
