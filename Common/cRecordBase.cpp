/*
 * Converts loose values, whether from queries, callers or table defaults, into the one variant
 * type each FieldType keeps, and turns them back into the form bound to a statement for the
 * current engine. RecordTable resolves field numbers to positions in its fields vector, and
 * cRecordBase keeps one value and one change bit at each of those positions. A record starts from
 * the table's cached initial values. setValue converts a value and marks it changed, while readRow
 * overwrites every value from a query row, clears all change bits and remembers the key the row
 * was read under.
 */
#include "cRecordBase.h"

#include "Currency.h"
#include "SqlDialect.h"

#include <QDateTime>
#include <QMutex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

// The pointer goes into the fields vector, so it stays usable only while that vector is left
// unchanged; an unknown number gives null.
const RecordField* RecordTable::field(int number) const
{
    const int i = indexOf(number);
    return i < 0 ? nullptr : &fields[i];
}

// When field numbers run 1, 2, 3… in order, number n sits at index n-1 and is found without a scan
// (number 3 gives index 2). Any other layout falls back to a linear search, which returns the
// first match if a number repeats.
int RecordTable::indexOf(int number) const
{
    // Fields are usually numbered from 1 in order.
    if (number >= 1 && number <= fields.size() && fields[number - 1].number == number) return number - 1;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].number == number) return i;
    return -1;
}

namespace RecordValue {

namespace {

// The date and the time are kept apart so the caller can check that a QDateTime built from them
// kept both unchanged.
struct Stamp
{
    QDate date;
    QTime time;
};

// "yyyy-MM-dd HH:mm:ss" with an optional ".zzz" ("T" may stand for the
// space), read digit by digit: the general parser costs far more, and rows
// come by the hundred thousand. Nothing when the text is not exactly that.
std::optional<Stamp> scanStamp(QStringView s)
{
    // Only 19 characters (seconds) or 23 characters (with ".zzz") can match; everything else goes
    // to the slower parsers.
    if (s.size() != 19 && s.size() != 23) return std::nullopt;
    // Reads exactly `width` digits from position `at`; a sign, a space or any other non-digit
    // makes it fail. Four digits at most cannot overflow an int.
    const auto num = [s](qsizetype at, int width, int* out) {
        int n = 0;
        for (int i = 0; i < width; ++i) {
            const char16_t c = s[at + i].unicode();
            if (c < u'0' || c > u'9') return false;
            n = n * 10 + (c - u'0');
        }
        *out = n;
        return true;
    };
    // ms starts at 0, so a 19-character text gets a zero millisecond.
    int y, mo, d, h, mi, sec, ms = 0;
    if (!num(0, 4, &y) || s[4] != u'-' || !num(5, 2, &mo) || s[7] != u'-' || !num(8, 2, &d) ||
        (s[10] != u' ' && s[10] != u'T') || !num(11, 2, &h) || s[13] != u':' || !num(14, 2, &mi) ||
        s[16] != u':' || !num(17, 2, &sec))
        return std::nullopt;
    if (s.size() == 23 && (s[19] != u'.' || !num(20, 3, &ms))) return std::nullopt;
    // Catches well-formed but impossible values such as month 13, a 31st day in a 30-day month, or
    // hour 24.
    if (!QDate::isValid(y, mo, d) || !QTime::isValid(h, mi, sec, ms)) return std::nullopt;
    return Stamp{QDate(y, mo, d), QTime(h, mi, sec, ms)};
}

} // namespace

// ok is only ever cleared here, never set, so the caller must preset it to true. QDateTime values
// pass through unchanged, and a QDate becomes the start of that day.
static QDateTime parseDateTime(const QVariant& v, bool* ok)
{
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate) return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    if (const auto stamp = scanStamp(s)) {
        // A local time the clocks skip is left to the general parser.
        const QDateTime d(stamp->date, stamp->time);
        // If the local time does not exist, the constructed value differs from the parts read, and
        // the text falls through to the format parsers below.
        if (d.isValid() && d.date() == stamp->date && d.time() == stamp->time) return d;
    }
    // Formats with milliseconds are tried before the same format without them. A date alone is
    // tried last, and ISO with milliseconds is the final fallback.
    for (const char* f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                          "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime d = QDateTime::fromString(s, QLatin1String(f));
        if (d.isValid()) return d;
    }
    const QDateTime d = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!d.isValid() && ok) *ok = false;
    return d;
}

// ok starts true and is cleared only on a failed conversion; even then the type's default is
// returned, so callers must check ok rather than the result.
QVariant normalise(FieldType type, const QVariant& v, bool* ok)
{
    if (ok) *ok = true;
    const bool empty = v.isNull() || !v.isValid();
    bool good = true;
    switch (type) {
    case FieldType::Int: {
        if (empty) return 0;
        if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? 1 : 0;
        // Blank text reads as 0 instead of failing.
        if (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty()) return 0;
        const int r = v.toInt(&good);
        if (good) return r;
        // "12.0" from a NUMERIC column still names 12
        const double d = v.toDouble(&good);
        // "12.0" gives 12, while "12.5" fails because truncating it to 12 changes the value.
        if (good && d == static_cast<double>(static_cast<int>(d))) return static_cast<int>(d);
        if (ok) *ok = false;
        return 0;
    }
    case FieldType::Int64: {
        if (empty) return qint64(0);
        const qint64 r = v.toLongLong(&good);
        if (!good && ok) *ok = false;
        return good ? r : qint64(0);
    }
    case FieldType::Text:
        return empty ? QString() : v.toString();
    // "true" and "false" match in any letter case and blank text is false. Other text must be
    // numeric: "0.0" gives false, "2" gives true, and "yes" gives false with ok cleared.
    case FieldType::Bool: {
        if (empty) return false;
        if (v.metaType().id() == QMetaType::Bool) return v.toBool();
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s.isEmpty()) return false;
        const double d = s.toDouble(&good);
        if (!good && ok) *ok = false;
        return good && d != 0;
    }
    case FieldType::Money: {
        if (empty) return QVariant::fromValue(Currency());
        // A value that already holds a Currency is returned as it is, without going through
        // fromVariant.
        if (v.canConvert<Currency>() && v.metaType() == QMetaType::fromType<Currency>()) return v;
        const Currency c = Currency::fromVariant(v, &good);
        if (!good && ok) *ok = false;
        return QVariant::fromValue(good ? c : Currency());
    }
    case FieldType::Double: {
        if (empty) return 0.0;
        const double d = v.toDouble(&good);
        if (!good && ok) *ok = false;
        return good ? d : 0.0;
    }
    case FieldType::DateTime: {
        // An empty text gives a null QDateTime without clearing ok.
        if (empty || v.toString().isEmpty()) return QVariant(QMetaType::fromType<QDateTime>());
        bool dok = true;
        const QDateTime d = parseDateTime(v, &dok);
        if (!dok && ok) *ok = false;
        return d;
    }
    }
    // Reached only for a FieldType value outside the listed enumerators; the value is then
    // returned unchanged.
    return v;
}

// Only a QString variant counts, and it is read in place without conversion. A text that scanStamp
// accepts gets a space at position 10, and ".000" is appended to the 19-character form, so
// "yyyy-MM-ddTHH:mm:ss" becomes "yyyy-MM-dd HH:mm:ss.000".
QString storedTimeText(const QVariant& v)
{
    if (v.metaType().id() != QMetaType::QString) return {};
    const QString& s = *static_cast<const QString*>(v.constData());
    if (!scanStamp(s)) return {};
    QString out = s;
    out[10] = u' ';
    if (out.size() == 19) out += QLatin1String(".000");
    return out;
}

// Expects a value already normalised to the field's type: Bool is bound as 1/0 and Money in
// Currency's own variant form. An invalid DateTime is bound as a null text.
QVariant toDatabase(FieldType type, const QVariant& v, const QSqlDatabase& db)
{
    switch (type) {
    case FieldType::Bool:
        return v.toBool() ? 1 : 0;
    case FieldType::Money:
        return Currency::fromVariant(v).toVariant();
    case FieldType::DateTime: {
        const QDateTime d = v.toDateTime();
        if (!d.isValid()) return QVariant(QMetaType::fromType<QString>());
        // SQLite compares times as text: keep the one layout the server clock uses.
        if (!SqlDialect::isPostgres(db)) return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        return d;
    }
    default:
        return v;
    }
}

} // namespace RecordValue

// The mutex guards the first build of the cache. Once the cache is set it is never replaced, so
// the returned reference stays valid for every later caller.
const QVariantList& RecordTable::initialValues() const
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (!initialCache) {
        auto values = std::make_shared<QVariantList>();
        for (const RecordField& f : fields)
            *values << RecordValue::normalise(f.type, f.initial);
        initialCache = std::move(values);
    }
    return *initialCache;
}

// m_changed holds one clear bit per field, at the same positions as m_values.
cRecordBase::cRecordBase(const RecordTable& table)
    : m_table(&table), m_values(table.initialValues()), m_changed(table.fields.size())
{
}

cRecordBase::~cRecordBase() = default;

QVariant cRecordBase::GetFieldValue(int number) const
{
    // An unknown number gives an empty-text variant, not an invalid one.
    const int i = m_table->indexOf(number);
    return i < 0 ? QVariant(QString()) : m_values[i];
}

// On failure neither the value nor its change bit is touched. Storing a value equal to the current
// one still marks the field changed.
bool cRecordBase::setValue(int number, const QVariant& v)
{
    const int i = m_table->indexOf(number);
    if (i < 0) return false;
    bool ok = true;
    const QVariant n = RecordValue::normalise(m_table->fields[i].type, v, &ok);
    if (!ok) return false;
    m_values[i] = n;
    m_changed.setBit(i);
    return true;
}

bool cRecordBase::isChanged(int number) const
{
    const int i = m_table->indexOf(number);
    return i >= 0 && m_changed.testBit(i);
}

void cRecordBase::markClean()
{
    m_changed.fill(false);
}

QVariantList cRecordBase::keyValues() const
{
    QVariantList k;
    for (int n : m_table->key)
        k << GetFieldValue(n);
    return k;
}

// Column i of the query is read into field i by position, so the SELECT must list the columns in
// table order, as selectList and loadByKey do. The stored key is taken from the values just read.
bool cRecordBase::readRow(const QSqlQuery& q, QString* error)
{
    for (int i = 0; i < m_table->fields.size(); ++i) {
        const RecordField& f = m_table->fields[i];
        bool ok = true;
        const QVariant n = RecordValue::normalise(f.type, q.value(i), &ok);
        if (!ok) {
            if (error)
                *error = QStringLiteral("%1.%2: the value \"%3\" does not convert")
                             .arg(m_table->name, f.column, q.value(i).toString());
            return false;
        }
        m_values[i] = n;
    }
    markClean();
    m_storedKey = keyValues();
    return true;
}
