/*
 * Carries rows of member tables from one database to another inside a SQLite package file, and the
 * two directions swap the roles of Source and Target. Sending: Export runs each table's SelectSQL
 * on Source and copies the rows into pkg_RowsN tables of the package in Target. It then writes
 * pkg_Info, pkg_Table and pkg_Step, all in one transaction, and MarkSent afterwards sets the sent
 * flag on the source rows whose keys the package holds. Receiving: Load reads the description from
 * the package, which becomes Source. Import vets it with checkAgainstSchema and then, in one
 * exclusive transaction on Target, applies each table through applyTable and records the PackageID
 * in sys_SyncPackage. Errors gather in m_errors through fail, and Import also fills m_skipped,
 * m_passing and m_alreadyApplied.
 */
#include "cPackage.h"

#include "Clock.h"
#include "Currency.h"
#include "Schema.h"
#include "SchemaRecord.h"
#include "SqlDialect.h"

#include <algorithm>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

// Guards gAllowed, which SetAllowedTables replaces while imports read it; both sides go through
// this lock, and readers get a copy.
QMutex gAllowedMutex;
// These are the tables a package may carry into this database unless SetAllowedTables says
// otherwise. Names are compared without regard to case and must also be tables of the schema.
QStringList gAllowed{QStringLiteral("mb_Member"), QStringLiteral("mb_MemberCard"), QStringLiteral("mb_CardLog"),
                     QStringLiteral("mb_Consume")};

// Millisecond text in which CreateTime is stored in pkg_Info and in which times appear in skip
// notes. Load parses CreateTime with the same format, and a time that does not parse fails the
// package.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// Table ord of m_tables keeps its rows in pkg_Rows<ord>, so ord 2 gives pkg_Rows2. The ord is the
// 1-based position, also written as pkg_Table.Ord.
QString rowsTable(int ord)
{
    return QStringLiteral("pkg_Rows%1").arg(ord);
}

// The schema's spelling of a column of a table; empty when it has none.
QString schemaColumn(const QString& table, const QString& column)
{
    // The first name that matches case-insensitively wins, so a query's "cardno" comes back in the
    // schema's own spelling.
    for (const QString& c : Schema::ColumnNames(table))
        if (c.compare(column, Qt::CaseInsensitive) == 0) return c;
    return {};
}

// Same lookup for a table; an empty result means the schema has no such table, which makes it not
// allowed in checkAgainstSchema.
QString schemaTable(const QString& table)
{
    for (const QString& t : Schema::TableNames())
        if (t.compare(table, Qt::CaseInsensitive) == 0) return t;
    return {};
}

// The order the tables are applied in: the package's, except that the rows
// a till's checkout also writes go in the till's order, member cards before
// members (the payment, then the member's total), whatever order the
// package lists them in. Then a till and an import on one member wait for
// each other rather than deadlock.
QList<int> applyOrder(cPackageTables& tables)
{
    static const QStringList tillOrder{QStringLiteral("mb_MemberCard"), QStringLiteral("mb_Member")};
    // Position in tillOrder, or -1 for every other table; names go through schemaTable, so case
    // does not matter.
    const auto rank = [&](int ord) { return tillOrder.indexOf(schemaTable(tables.Item(ord)->TableName)); };
    // order starts as 1..Count; places keeps the 0-based slots that hold a till table, and shared
    // keeps the ordinals found there.
    QList<int> order, places, shared;
    for (int i = 1; i <= tables.Count(); ++i) {
        order << i;
        if (rank(i) >= 0) {
            places << i - 1;
            shared << i;
        }
    }
    // Only the till tables are sorted, then put back into the slots they came from, so other
    // tables keep their place. Example: 1 mb_Member, 2 mb_CardLog, 3 mb_MemberCard gives places
    // [0,2], shared sorted [3,1] and order [3,2,1]. The stable sort keeps two entries of one table
    // in package order.
    std::stable_sort(shared.begin(), shared.end(), [&](int a, int b) { return rank(a) < rank(b); });
    for (int k = 0; k < places.size(); ++k)
        order[places[k]] = shared[k];
    return order;
}

// A column without a schema field counts as Text with *known false; exportTable then passes its
// values through as read.
FieldType typeOf(const QString& table, const QString& column, bool* known = nullptr)
{
    const RecordTable& t = Schema::recordTable(table);
    for (const RecordField& f : t.fields) {
        if (f.column.compare(column, Qt::CaseInsensitive) == 0) {
            if (known) *known = true;
            return f.type;
        }
    }
    if (known) *known = false;
    return FieldType::Text;
}

// A column as SQL on the database side: the schema's own spelling (quoted
// only where the name is a keyword), so PostgreSQL folds it like the schema.
QString sqlColumn(const QString& table, const QString& column)
{
    // Schema columns may be stored quoted, so the quotes are stripped only for comparison and the
    // stored form is returned. A name the schema lacks is returned unchanged.
    for (const RecordField& f : Schema::recordTable(table).fields) {
        QString bare = f.column;
        bare.remove('"');
        if (bare.compare(column, Qt::CaseInsensitive) == 0) return f.column;
    }
    return column;
}

QString sqlColumns(const QString& table, const QStringList& cols)
{
    QStringList out;
    for (const QString& c : cols)
        out << sqlColumn(table, c);
    return out.join(QStringLiteral(", "));
}

// The schema's kind text of a column; "flag", "serial" and "dt" are the ones this file tests. The
// result is empty when the column is unknown.
QString kindOf(const QString& table, const QString& column)
{
    for (const Schema::ColumnInfo& c : Schema::Columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) return c.kind;
    return {};
}

// Key columns in schema order; an empty list means the table has no key, and markSent refuses to
// mark such a table.
QStringList keyColumns(const QString& table)
{
    QStringList keys;
    for (const Schema::ColumnInfo& c : Schema::Columns(table))
        if (c.key) keys << c.name;
    return keys;
}

// normalise then toDatabase, as one step: the forms rows come in most take a
// short way to the same value (a text time is not read through the local
// time zone, an amount is read once).
QVariant bound(FieldType type, const QVariant& v, const QSqlDatabase& db, bool postgres, bool* ok)
{
    *ok = true;
    switch (type) {
    case FieldType::Money:
        // Money is parsed once by Currency, which reports a failure through ok.
        return Currency::fromVariant(v, ok).toVariant();
    case FieldType::Bool:
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            // An integer flag becomes 1 or 0, so 5 gives 1; any other form takes the general way
            // below.
            return v.toLongLong() != 0 ? 1 : 0;
        default:
            break;
        }
        break;
    case FieldType::DateTime:
        // Off PostgreSQL, a time that storedTimeText recognises is bound as that text directly. A
        // null text means it was not recognised, and the general way is taken.
        if (!postgres) {
            const QString text = RecordValue::storedTimeText(v);
            if (!text.isNull()) return text;
        }
        break;
    default:
        break;
    }
    // The general way: normalise may set *ok false, and every caller checks ok before using the
    // value.
    return RecordValue::toDatabase(type, RecordValue::normalise(type, v, ok), db);
}

// n question marks joined by commas, so 3 gives "?, ?, ?" and 0 gives an empty text.
QString placeholders(int n)
{
    QStringList p;
    for (int i = 0; i < n; ++i)
        p << QStringLiteral("?");
    return p.join(QStringLiteral(", "));
}

// Each name is quoted by SqlDialect; this is used for the package's own tables, where schema
// spelling is not looked up.
QString quotedList(const QStringList& cols)
{
    QStringList q;
    for (const QString& c : cols)
        q << SqlDialect::quoteIdent(c);
    return q.join(QStringLiteral(", "));
}

} // namespace

// A copy is taken under the lock, so a later SetAllowedTables does not change a list a caller is
// walking.
QStringList cPackage::AllowedTables()
{
    QMutexLocker lock(&gAllowedMutex);
    return gAllowed;
}

// Replaces the whole list; an import already past checkAgainstSchema keeps using the copy it took.
void cPackage::SetAllowedTables(const QStringList& tables)
{
    QMutexLocker lock(&gAllowedMutex);
    gAllowed = tables;
}

// Appends the text and returns false, so callers can write good = fail(...) or return fail(...).
// Errors accumulate until Export, Load or Import clears them.
bool cPackage::fail(const QString& description)
{
    m_errors.Add(description);
    return false;
}

// ---------------------------------------------------------------- sending

void cPackage::Export(bool withRows, int, int, bool* ok)
{
    // The two int arguments are ignored. Every call makes a new PackageID, which Import looks up
    // in sys_SyncPackage, so each export counts as a different package.
    m_errors.clear();
    PackageID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    CreateTime = Clock::current().now();
    // Here Target is the package file being written, and Source is the database being read.
    QSqlDatabase& db = Target;
    QSqlQuery q(db);
    // fail returns false, so a closed file ends the export with its reason recorded, and every
    // later step is skipped through good.
    bool good = db.isOpen() || fail(QStringLiteral("the package file is not open"));
    // A package file is written once, start to end: no journal needed.
    good = good && q.exec(QStringLiteral("PRAGMA journal_mode=OFF")) && q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    QString why;
    // Rows and description are committed together; on any failure the rollback below undoes them.
    if (good && !SqlDialect::beginTransaction(db, &why)) good = fail(QStringLiteral("the package file: %1").arg(why));
    // Without withRows, no pkg_Rows tables are made and only the description is written, with each
    // table's Columns and RowCount as they already stand.
    for (int i = 1; good && withRows && i <= m_tables.Count(); ++i)
        good = exportTable(i, *m_tables.Item(i));
    good = good && writeDescription(db);
    if (good && !db.commit()) good = fail(QStringLiteral("the package file: %1").arg(db.lastError().text()));
    if (!good && db.isOpen()) db.rollback();
    if (ok) *ok = good;
}

bool cPackage::exportTable(int ord, cPackageTable& t)
{
    // Source is the database here, and SelectSQL decides which rows and columns go.
    QSqlQuery src(Source);
    src.setForwardOnly(true);
    src.setNumericalPrecisionPolicy(QSql::HighPrecision); // money as exact text
    if (!src.exec(t.SelectSQL))
        return fail(QStringLiteral("%1: %2").arg(t.TableName, src.lastError().text()));
    const QSqlRecord rec = src.record();
    t.Columns.clear();
    QList<FieldType> types;
    QList<bool> typed;
    for (int i = 0; i < rec.count(); ++i) {
        // Names are taken in the schema's spelling where the schema has them. Others keep the
        // query's spelling, and a receiver's checkAgainstSchema rejects them.
        const QString name = schemaColumn(t.TableName, rec.fieldName(i));
        t.Columns << (name.isEmpty() ? rec.fieldName(i) : name);
        bool known = false;
        types << typeOf(t.TableName, t.Columns.last(), &known);
        typed << known;
    }
    QSqlQuery dst(Target);
    // Columns are declared without types, so SQLite keeps each value with the type it was bound
    // with.
    if (!dst.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(rowsTable(ord), quotedList(t.Columns))))
        return fail(QStringLiteral("%1: %2").arg(t.TableName, dst.lastError().text()));
    // Values go by position, in the SELECT's column order, which is also the order of t.Columns
    // and later of ColumnList.
    if (!dst.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(rowsTable(ord), placeholders(rec.count()))))
        return fail(QStringLiteral("%1: %2").arg(t.TableName, dst.lastError().text()));
    // RowCount counts the rows actually inserted; markSent skips a table where it is 0.
    t.RowCount = 0;
    // Decides whether bound takes the short text way for times; the package file is the Target
    // here.
    const bool postgres = SqlDialect::isPostgres(Target);
    while (src.next()) {
        for (int i = 0; i < rec.count(); ++i) {
            const QVariant v = src.value(i);
            // Texts and numbers go as they are; money, flags and times take
            // the one form the package keeps.
            if (!typed[i] || v.isNull() || types[i] == FieldType::Text || types[i] == FieldType::Int) {
                dst.bindValue(i, v);
                continue;
            }
            bool good = true;
            // Money, flags, times and other typed values are converted by bound.
            const QVariant b = bound(types[i], v, Target, postgres, &good);
            // One value that does not convert ends the export, and the error names the table, the
            // column and the value.
            if (!good)
                return fail(QStringLiteral("%1.%2: the value \"%3\" does not convert")
                                .arg(t.TableName, t.Columns[i], v.toString()));
            dst.bindValue(i, b);
        }
        // The prepared insert is reused for every row; a failure stops the export at that row.
        if (!dst.exec()) return fail(QStringLiteral("%1: %2").arg(t.TableName, dst.lastError().text()));
        ++t.RowCount;
    }
    // An error that ended next() early is reported here rather than being taken as the end of the
    // rows.
    if (src.lastError().isValid())
        return fail(QStringLiteral("%1: %2").arg(t.TableName, src.lastError().text()));
    return true;
}

bool cPackage::writeDescription(QSqlDatabase& db)
{
    QSqlQuery q(db);
    // run prepares, binds positionally and executes; any failure is recorded through fail and
    // yields false.
    const auto run = [&](const QString& sql, const QVariantList& values = {}) {
        if (!q.prepare(sql)) return fail(q.lastError().text());
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        return q.exec() || fail(q.lastError().text());
    };
    // pkg_Info holds name and value pairs, and pkg_Table holds one row per table. pkg_Step holds
    // the steps, where TableOrd 0 marks a step of the whole package.
    bool good = run(QStringLiteral("CREATE TABLE pkg_Info (Name TEXT PRIMARY KEY, Value TEXT)")) &&
                run(QStringLiteral("CREATE TABLE pkg_Table (Ord INTEGER, Caption TEXT, TableName TEXT, Arg1 INTEGER, "
                                   "Arg2 INTEGER, ColumnList TEXT, RowCount INTEGER)")) &&
                run(QStringLiteral("CREATE TABLE pkg_Step (TableOrd INTEGER, Ord INTEGER, Caption TEXT, Kind INTEGER, "
                                   "TableName TEXT, ColumnName TEXT, Arg INTEGER)"));
    // Load compares FormatVersion as exact text and parses CreateTime with kTimeFormat.
    const QList<QPair<QString, QString>> info{
        {QStringLiteral("FormatVersion"), QString::number(FormatVersion)},
        {QStringLiteral("PackageID"), PackageID},
        {QStringLiteral("Title"), Title},
        {QStringLiteral("SourceName"), SourceName},
        {QStringLiteral("CreateTime"), CreateTime.toString(kTimeFormat)}};
    // The && stops writing after the first failure, so its error stays the first one recorded.
    for (const auto& [name, value] : info)
        good = good && run(QStringLiteral("INSERT INTO pkg_Info VALUES (?, ?)"), {name, value});
    // Steps get Ord 1.. in list order. A step without a table is written with its table's name, so
    // Load and checkAgainstSchema see that name explicitly; package steps pass an empty name and
    // keep their own.
    const auto addSteps = [&](int tableOrd, const cPackageSteps& steps, const QString& table) {
        for (int s = 1; good && s <= steps.Count(); ++s) {
            const auto st = steps.Item(s);
            good = run(QStringLiteral("INSERT INTO pkg_Step VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {tableOrd, s, st->Caption, st->Kind, st->TableName.isEmpty() ? table : st->TableName,
                        st->ColumnName, st->Arg});
        }
    };
    for (int i = 1; good && i <= m_tables.Count(); ++i) {
        const auto t = m_tables.Item(i);
        // Ord is i, so Load finds the tables numbered 1..Count; the Columns are joined by ',' and
        // Load splits them again.
        good = run(QStringLiteral("INSERT INTO pkg_Table VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {i, t->Caption, t->TableName, t->Arg1, t->Arg2, t->Columns.join(','), t->RowCount});
        // addSteps checks good itself, so a failed table row writes no steps.
        addSteps(i, t->Steps(), t->TableName);
    }
    // Package-wide steps are written under TableOrd 0, after every table.
    addSteps(0, m_steps, QString());
    return good;
}

bool cPackage::MarkSent()
{
    const bool postgres = SqlDialect::isPostgres(Source);
    // The Source setting is switched before any marking happens.
    if (!SqlDialect::planOnce(Source, true)) return fail(Source.lastError().text());
    const bool marked = markSent(postgres);
    // planOnce(Source, false) comes first in the &&, so the setting is switched back even when
    // marking failed.
    return SqlDialect::planOnce(Source, false) && marked;
}

bool cPackage::markSent(bool postgres)
{
    // Only package-wide MarkSent steps mark anything.
    for (int s = 1; s <= m_steps.Count(); ++s) {
        const auto st = m_steps.Item(s);
        if (st->Kind != pskMarkSent) continue;
        const QString table = schemaTable(st->TableName);
        const QString flag = schemaColumn(table, st->ColumnName);
        const QStringList keys = keyColumns(table);
        // Marking needs a schema table, a column of kind flag and a key to find rows by; otherwise
        // the step fails.
        if (table.isEmpty() || flag.isEmpty() || kindOf(table, flag) != QLatin1String("flag") || keys.isEmpty())
            return fail(QStringLiteral("%1.%2: no flag to mark").arg(st->TableName, st->ColumnName));
        QList<FieldType> types;
        QStringList keyTerms;
        for (const QString& k : keys) {
            types << typeOf(table, k);
            keyTerms << sqlColumn(table, k) + QStringLiteral(" = ?");
        }
        // This is empty for a one-column key, which is matched with IN. A compound key gets an AND
        // term repeated once per row.
        const QString oneKey = keys.size() == 1 ? QString() : QStringLiteral("(%1)").arg(keyTerms.join(QStringLiteral(" AND ")));
        // Keys go by the hundred: one statement marks many rows.
        const int perBatch = qMax(1, 500 / int(keys.size()));
        for (int i = 1; i <= m_tables.Count(); ++i) {
            const auto t = m_tables.Item(i);
            // Only tables of this package with that name, and with exported rows, are marked.
            if (t->TableName.compare(table, Qt::CaseInsensitive) != 0 || t->RowCount == 0) continue;
            QSqlQuery keysOf(Target);
            keysOf.setForwardOnly(true);
            // The keys come back from the package's own rows, so only rows that were exported are
            // marked.
            if (!keysOf.exec(QStringLiteral("SELECT %1 FROM %2").arg(quotedList(keys), rowsTable(i))))
                return fail(QStringLiteral("%1: %2").arg(table, keysOf.lastError().text()));
            QSqlQuery upd(Source);
            // The number of rows upd is prepared for. It is prepared again only when a batch size
            // differs, which in practice means the last, shorter batch.
            int prepared = 0;
            QVariantList batch;
            const auto flush = [&]() -> bool {
                const int n = int(batch.size() / keys.size());
                if (n == 0) return true;
                if (prepared != n) {
                    QString where;
                    // Example with two rows: a key CardNo gives "CardNo IN (?, ?)", and keys A and
                    // B give "((A = ? AND B = ?) OR (A = ? AND B = ?))".
                    if (oneKey.isEmpty()) {
                        where = QStringLiteral("%1 IN (%2)").arg(sqlColumn(table, keys[0]), placeholders(n));
                    } else {
                        QStringList any;
                        for (int r = 0; r < n; ++r)
                            any << oneKey;
                        where = QStringLiteral("(%1)").arg(any.join(QStringLiteral(" OR ")));
                    }
                    // Only a row still waiting: one changed again since is sent next time.
                    // "+" keeps the flag's index out: found by it, every waiting
                    // row would be read for each batch instead of the batch's own.
                    if (!upd.prepare(QStringLiteral("UPDATE %1 SET %2 = 1 WHERE +%2 = 0 AND %3")
                                         .arg(table, sqlColumn(table, flag), where)))
                        return fail(QStringLiteral("%1: %2").arg(table, upd.lastError().text()));
                    prepared = n;
                }
                // Values lie row after row, with key columns in key order, matching the
                // placeholders above.
                for (int v = 0; v < batch.size(); ++v)
                    upd.bindValue(v, batch[v]);
                // The batch is emptied before running, so the next rows start a new batch.
                batch.clear();
                return upd.exec() || fail(QStringLiteral("%1: %2").arg(table, upd.lastError().text()));
            };
            // Each key value is converted against Source, the database being marked.
            while (keysOf.next()) {
                for (int k = 0; k < keys.size(); ++k) {
                    bool good = true;
                    batch << bound(types[k], keysOf.value(k), Source, postgres, &good);
                }
                // A batch is sent once it holds perBatch rows; for example, 250 rows of a
                // two-column key fill 500 values.
                if (batch.size() >= perBatch * keys.size() && !flush()) return false;
            }
            if (keysOf.lastError().isValid())
                return fail(QStringLiteral("%1: %2").arg(table, keysOf.lastError().text()));
            // This sends the last batch, which may be shorter or empty; an empty one does nothing.
            if (!flush()) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- receiving

void cPackage::Load(const QSqlDatabase& conn, int, bool* ok)
{
    // The description and errors of an earlier package are dropped before reading.
    m_errors.clear();
    m_tables.clear();
    m_steps.clear();
    // The package becomes Source, and applyTable later reads its pkg_Rows tables from it.
    Source = conn;
    bool good = true;
    QSqlQuery q(conn);
    q.setForwardOnly(true);
    QHash<QString, QString> info;
    // A file without pkg_Info is not a package.
    if (!q.exec(QStringLiteral("SELECT Name, Value FROM pkg_Info"))) {
        good = fail(QStringLiteral("not a package: %1").arg(q.lastError().text()));
    } else {
        while (q.next())
            info.insert(q.value(0).toString(), q.value(1).toString());
    }
    // A missing FormatVersion reads as empty text and fails as well.
    if (good && info.value(QStringLiteral("FormatVersion")) != QString::number(FormatVersion))
        good = fail(QStringLiteral("package format \"%1\" is not one this program reads")
                        .arg(info.value(QStringLiteral("FormatVersion"))));
    // The identity fields are set even when an earlier check failed.
    PackageID = info.value(QStringLiteral("PackageID"));
    Title = info.value(QStringLiteral("Title"));
    SourceName = info.value(QStringLiteral("SourceName"));
    CreateTime = QDateTime::fromString(info.value(QStringLiteral("CreateTime")), kTimeFormat);
    // Import needs PackageID to recognise a package that was applied before.
    if (good && (PackageID.isEmpty() || !CreateTime.isValid()))
        good = fail(QStringLiteral("the package has no identity or no time"));

    QList<int> ords;
    if (good && q.exec(QStringLiteral("SELECT Ord, Caption, TableName, Arg1, Arg2, ColumnList, RowCount "
                                      "FROM pkg_Table ORDER BY Ord"))) {
        while (q.next()) {
            ords << q.value(0).toInt();
            auto t = m_tables.Add(q.value(1).toString(), QString(), q.value(2).toString(), q.value(3).toInt(),
                                  q.value(4).toInt());
            // An empty ColumnList gives no columns rather than one empty name.
            t->Columns = q.value(5).toString().split(',', Qt::SkipEmptyParts);
            t->RowCount = q.value(6).toLongLong();
        }
    } else if (good) {
        good = fail(QStringLiteral("not a package: %1").arg(q.lastError().text()));
    }
    // Ords must run 1, 2, 3 and so on, so that table i of m_tables is pkg_Rows i. For example,
    // Ords 1 and 3 fail at the second.
    for (int i = 0; good && i < ords.size(); ++i)
        if (ords[i] != i + 1) good = fail(QStringLiteral("the package's tables are out of order"));

    if (good && q.exec(QStringLiteral("SELECT TableOrd, Caption, Kind, TableName, ColumnName, Arg FROM pkg_Step "
                                      "ORDER BY TableOrd, Ord"))) {
        while (q.next()) {
            const int tableOrd = q.value(0).toInt();
            const int kind = q.value(2).toInt();
            const QString caption = q.value(1).toString();
            // TableOrd 0 is a package step, which may only be MarkReceived or MarkSent. The step
            // is kept even when it fails, but good stays false.
            if (tableOrd == 0) {
                if (kind != pskMarkReceived && kind != pskMarkSent)
                    good = fail(QStringLiteral("step \"%1\": kind %2 is not a package step").arg(caption).arg(kind));
                m_steps.Add(caption, kind, q.value(3).toString(), q.value(4).toString(), q.value(5).toInt());
            } else if (tableOrd < 1 || tableOrd > m_tables.Count()) {
                good = fail(QStringLiteral("step \"%1\" belongs to no table").arg(caption));
            } else {
                // A table may only carry DeleteSame steps.
                if (kind != pskDeleteSame)
                    good = fail(QStringLiteral("step \"%1\": kind %2 is not a table step").arg(caption).arg(kind));
                m_tables.Item(tableOrd)->Steps().Add(caption, kind, q.value(3).toString(), q.value(4).toString(),
                                                     q.value(5).toInt());
            }
        }
    } else if (good) {
        good = fail(QStringLiteral("not a package: %1").arg(q.lastError().text()));
    }
    if (ok) *ok = good;
}

bool cPackage::checkAgainstSchema()
{
    // One copy of the allowed list serves the whole check.
    const QStringList allowed = AllowedTables();
    bool good = true;
    // A table must be allowed and must also exist in the schema.
    const auto isAllowed = [&](const QString& table) {
        for (const QString& a : allowed)
            if (a.compare(table, Qt::CaseInsensitive) == 0) return !schemaTable(table).isEmpty();
        return false;
    };
    // Failures are collected rather than returned, so one call lists every problem. A table that
    // is not allowed skips its column checks.
    for (int i = 1; i <= m_tables.Count(); ++i) {
        const auto t = m_tables.Item(i);
        if (!isAllowed(t->TableName)) {
            good = fail(QStringLiteral("table \"%1\" is not one this database takes").arg(t->TableName));
            continue;
        }
        for (const QString& c : std::as_const(t->Columns))
            if (schemaColumn(t->TableName, c).isEmpty())
                good = fail(QStringLiteral("table %1 has no column \"%2\"").arg(t->TableName, c));
        // Every schema key must arrive among the rows, because applyTable finds held rows by it.
        for (const QString& k : keyColumns(t->TableName)) {
            bool present = false;
            for (const QString& c : std::as_const(t->Columns))
                present = present || c.compare(k, Qt::CaseInsensitive) == 0;
            if (!present) good = fail(QStringLiteral("table %1: the rows lack the key %2").arg(t->TableName, k));
        }
        // A step must name its own table and a column that is both in the rows and in the schema.
        // applyTable looks up the step's column in the rows without checking again.
        for (int s = 1; s <= t->Steps().Count(); ++s) {
            const auto st = t->Steps().Item(s);
            bool inRows = false;
            for (const QString& c : std::as_const(t->Columns))
                inRows = inRows || c.compare(st->ColumnName, Qt::CaseInsensitive) == 0;
            if (st->TableName.compare(t->TableName, Qt::CaseInsensitive) != 0 || !inRows ||
                schemaColumn(t->TableName, st->ColumnName).isEmpty())
                good = fail(QStringLiteral("step \"%1\": column \"%2\" is not one of table %3")
                                .arg(st->Caption, st->ColumnName, t->TableName));
        }
    }
    // Package steps must name an allowed table and a column of kind flag.
    for (int s = 1; s <= m_steps.Count(); ++s) {
        const auto st = m_steps.Item(s);
        const QString table = schemaTable(st->TableName);
        if (!isAllowed(st->TableName)) {
            good = fail(QStringLiteral("step \"%1\": table \"%2\" is not one this database takes")
                            .arg(st->Caption, st->TableName));
        } else if (kindOf(table, st->ColumnName) != QLatin1String("flag")) {
            good = fail(QStringLiteral("step \"%1\": \"%2\" is no flag of table %3")
                            .arg(st->Caption, st->ColumnName, table));
        }
    }
    return good;
}

bool cPackage::failTarget(const QSqlError& error, const QString& description)
{
    // m_passing is set when SqlDialect::isPassingError classes the error that way; the description
    // is recorded either way.
    if (SqlDialect::isPassingError(Target, error)) m_passing = true;
    return fail(description);
}

void cPackage::Import(bool, int, int, bool* ok)
{
    // The bool and int arguments are ignored, and all result state is reset for this call.
    m_errors.clear();
    m_skipped.clear();
    m_alreadyApplied = false;
    m_passing = false;
    // The description is checked before any transaction is begun.
    bool good = checkAgainstSchema();
    QSqlDatabase& db = Target;
    QString why;
    // The only writer from its start: it waits its turn here rather than
    // failing at its first write behind another writer, and the rows it
    // looks up (a card's time, an entry held) stay as seen until it commits,
    // whatever another import or the card-log replay does meanwhile.
    if (good && !SqlDialect::beginExclusiveTransaction(db, &why)) {
        // A begin that failed counts as passing.
        m_passing = true;
        good = fail(QStringLiteral("cannot begin: %1").arg(why));
    }
    if (!good) {
        if (ok) *ok = false;
        return;
    }
    QSqlQuery q(db);
    // A package is applied at most once per database, so its PackageID is looked up first.
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM sys_SyncPackage WHERE PackageID = ?"));
    q.addBindValue(PackageID);
    if (!q.exec() || !q.next()) {
        good = failTarget(q.lastError(), q.lastError().text());
    } else if (q.value(0).toInt() > 0) {
        m_alreadyApplied = true;
        db.rollback();
        if (ok) *ok = true;
        return;
    }
    // Tables go in applyOrder, and the && stops at the first table that fails.
    for (int i : applyOrder(m_tables))
        good = good && applyTable(i, *m_tables.Item(i));
    if (good) {
        // The package's record is written in the same transaction as its rows, so both commit or
        // neither does. A second import of the same package then stops at the lookup above.
        q.prepare(QStringLiteral("INSERT INTO sys_SyncPackage (PackageID, SourceName, WorkStation, CreateTime, "
                                 "FileName, AppliedTime) VALUES (?, ?, ?, ?, ?, ?)"));
        q.addBindValue(PackageID);
        // Texts are cut to 100, 20 and 255 characters before being bound.
        q.addBindValue(SourceName.left(100));
        q.addBindValue(WorkStation.left(20));
        q.addBindValue(RecordValue::toDatabase(FieldType::DateTime, CreateTime, db));
        q.addBindValue(FileName.left(255));
        q.addBindValue(RecordValue::toDatabase(FieldType::DateTime, Clock::current().now(), db));
        if (!q.exec()) good = failTarget(q.lastError(), q.lastError().text());
    }
    if (good && !db.commit()) {
        // A failed commit also counts as passing.
        m_passing = true;
        good = fail(QStringLiteral("cannot commit: %1").arg(db.lastError().text()));
    }
    if (!good) {
        db.rollback();
        // The skip notes belong to rows that were rolled back, so they are dropped.
        m_skipped.clear();
    }
    if (ok) *ok = good;
}

namespace {

// How the rows of a table are taken.
enum class RowRule
{
    Replace, // a row replaces the held rows with its key or its steps' values
    Newer,   // the same, unless a held row carries a later change time
    Once,    // a row is taken once: a key already held is skipped
    Renumber // the receiver numbers the row; where it came from and its number there tell a repeat
};

// A table with a ModifyTime column of kind dt takes RowRule::Newer.
const QString kChangeTime = QStringLiteral("ModifyTime");
// The column naming where a renumbered row came from.
const QString kOrigin = QStringLiteral("SourceName");

// The checks go in order: mb_CardLog is Once whatever its columns, then any serial column makes
// Renumber and is named in *serial. After that, ModifyTime decides Newer, and every other table
// takes Replace.
RowRule ruleOf(const QString& table, QString* serial)
{
    // The card-operation log holds events: each entry is applied once, so a
    // copy that arrives again must not come back unprocessed.
    if (table.compare(QLatin1String("mb_CardLog"), Qt::CaseInsensitive) == 0) return RowRule::Once;
    for (const Schema::ColumnInfo& c : Schema::Columns(table)) {
        if (c.kind == QLatin1String("serial")) {
            *serial = c.name;
            return RowRule::Renumber;
        }
    }
    if (kindOf(table, kChangeTime) == QLatin1String("dt")) return RowRule::Newer;
    return RowRule::Replace;
}

QDateTime timeOf(const QVariant& v)
{
    // No value, or an empty text, means no time: an invalid QDateTime that the Newer comparison
    // treats as oldest.
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty())) return {};
    return RecordValue::normalise(FieldType::DateTime, v).toDateTime();
}

} // namespace

bool cPackage::applyTable(int ord, const cPackageTable& t)
{
    // checkAgainstSchema has made sure the table and every column exist in the schema.
    const QString table = schemaTable(t.TableName);
    QStringList cols;
    QList<FieldType> types;
    for (const QString& c : t.Columns) {
        cols << schemaColumn(table, c);
        types << typeOf(table, cols.last());
    }
    // Columns appended after this index are not in the package, so their values start null.
    const int fromPackage = int(cols.size());
    // Position in cols, compared case-insensitively; -1 when absent.
    const auto indexOf = [&](const QString& c) {
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].compare(c, Qt::CaseInsensitive) == 0) return i;
        return -1;
    };
    QString serial;
    const RowRule rule = ruleOf(table, &serial);
    // Renumbered rows leave out their number and carry their origin.
    int serialAt = -1, originAt = -1, originIdAt = -1;
    if (rule == RowRule::Renumber) {
        // The number a row had at its origin sits in "Source" plus the serial's name, so a serial
        // ID gives SourceID. Both that column and SourceName must exist.
        const QString originId = schemaColumn(table, QStringLiteral("Source") + serial);
        if (schemaColumn(table, kOrigin).isEmpty() || originId.isEmpty())
            return fail(QStringLiteral("%1: no columns for the origin of its rows").arg(table));
        // Origin columns the package lacks are appended, and each row fills them below.
        for (const QString& c : {kOrigin, originId}) {
            if (indexOf(c) < 0) {
                cols << schemaColumn(table, c);
                types << typeOf(table, cols.last());
            }
        }
        // serialAt is -1 when the package carries no serial column; such rows must then already
        // carry their origin.
        serialAt = indexOf(serial);
        originAt = indexOf(kOrigin);
        originIdAt = indexOf(originId);
    }
    // Without ModifyTime in the rows, every row of a Newer table counts as having no time.
    const int timeAt = rule == RowRule::Newer ? indexOf(kChangeTime) : -1;
    // The serial column is left out of the insert, so the receiver numbers the row.
    QList<int> written;
    for (int i = 0; i < cols.size(); ++i)
        if (i != serialAt) written << i;
    // Once and Renumber only insert; Replace and Newer delete held rows first.
    const bool replaces = rule == RowRule::Replace || rule == RowRule::Newer;

    // Rows that go before a row is stored: the same value in a step's
    // column, or the same key (the row is replaced).
    QStringList terms;
    QList<int> termColumns;
    QList<int> stepColumns;
    // Each DeleteSame step adds a term that deletes held rows with the same value in its column.
    for (int s = 1; s <= t.Steps().Count(); ++s) {
        const int c = indexOf(t.Steps().Item(s)->ColumnName);
        terms << QStringLiteral("(%1 = ?)").arg(sqlColumn(table, cols[c]));
        termColumns << c;
        stepColumns << c;
    }
    // The key that tells a row held: the origin and its number there for a
    // renumbered row, else the table's key.
    const QStringList keys = rule == RowRule::Renumber ? QStringList{cols[originAt], cols[originIdAt]}
                                                       : keyColumns(table);
    QStringList keyTerms;
    QList<int> keyIdx;
    // keyIdx gives each key's position in cols, and keyTerms gives its "col = ?" text.
    for (const QString& k : keys) {
        keyIdx << indexOf(k);
        keyTerms << sqlColumn(table, cols[keyIdx.last()]) + QStringLiteral(" = ?");
    }
    // A single-column key already deleted by a step needs no term of its own. Otherwise the key
    // term goes last and termColumns gains all key positions, so termColumns is longer than terms
    // exactly when that last term is a compound key. Example: a step on CardNo and key (A, B) give
    // terms [CardNo, A AND B] and termColumns [c, a, b].
    if (!(keyIdx.size() == 1 && termColumns.contains(keyIdx[0]))) {
        terms << QStringLiteral("(%1)").arg(keyTerms.join(QStringLiteral(" AND ")));
        termColumns << keyIdx;
    }
    // These are the columns named by this table's MarkReceived steps, and each row's value there
    // is replaced by true before storing. A column missing from the rows is passed over.
    QList<int> marks;
    for (int s = 1; s <= m_steps.Count(); ++s) {
        const auto st = m_steps.Item(s);
        if (st->Kind == pskMarkReceived && st->TableName.compare(table, Qt::CaseInsensitive) == 0) {
            const int c = indexOf(st->ColumnName);
            if (c >= 0) marks << c;
        }
    }

    // Held rows are looked at only where there are any: a table empty at the
    // start holds nothing a row of this package could repeat or be older than.
    bool compare = rule != RowRule::Replace;
    if (compare) {
        QSqlQuery any(Target);
        any.setForwardOnly(true);
        // One row is enough to tell whether the table holds anything.
        if (!any.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table)))
            return failTarget(any.lastError(), QStringLiteral("%1: %2").arg(table, any.lastError().text()));
        compare = any.next();
    }
    // Names a row by its key values for the skip notes, for example "mb_Member MemberID=17".
    const auto describe = [&](const QVariantList& row) {
        QStringList parts;
        for (int k : std::as_const(keyIdx))
            parts << QStringLiteral("%1=%2").arg(cols[k], row[k].toString());
        return QStringLiteral("%1 %2").arg(table, parts.join(QLatin1Char(' ')));
    };
    // The rows of the batch that a held row makes a repeat or older, each
    // noted; false when the lookup failed.
    const auto dropHeld = [&](QList<QVariantList>& batch) -> bool {
        // Held rows are read by key, and for Newer also by each step's value, because a held row
        // met through a step column is deleted too.
        QList<int> lookup = keyIdx;
        if (rule == RowRule::Newer)
            for (int c : std::as_const(stepColumns))
                if (!lookup.contains(c)) lookup << c;
        QStringList where;
        QVariantList values;
        // Each row adds its key term and, for Newer, its step terms. All terms are ORed, and the
        // values follow the same order.
        for (const QVariantList& row : std::as_const(batch)) {
            where << QStringLiteral("(%1)").arg(keyTerms.join(QStringLiteral(" AND ")));
            for (int k : std::as_const(keyIdx))
                values << row[k];
            if (rule != RowRule::Newer) continue;
            for (int c : std::as_const(stepColumns)) {
                where << QStringLiteral("(%1 = ?)").arg(sqlColumn(table, cols[c]));
                values << row[c];
            }
        }
        QStringList selected;
        for (int c : std::as_const(lookup))
            selected << sqlColumn(table, cols[c]);
        // The change time is selected last, at index lookup.size().
        if (rule == RowRule::Newer) selected << sqlColumn(table, schemaColumn(table, kChangeTime));
        QSqlQuery held(Target);
        held.setForwardOnly(true);
        // Rows that a newer one may replace are read as held: the time
        // compared is that of the row deleted, even where a till changed it
        // meanwhile.
        held.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                         .arg(selected.join(QStringLiteral(", ")), table, where.join(QStringLiteral(" OR ")),
                              rule == RowRule::Newer ? SqlDialect::rowLockClause(Target) : QString()));
        for (int i = 0; i < values.size(); ++i)
            held.bindValue(i, values[i]);
        if (!held.exec())
            return failTarget(held.lastError(), QStringLiteral("%1: %2").arg(table, held.lastError().text()));
        // Per held row: its key, and for a changing row its step values and time.
        QHash<QString, QDateTime> byKey;
        QList<QHash<QString, QDateTime>> byStep(stepColumns.size());
        // Key values are joined by the 0x1f separator, so ("a","bc") and ("ab","c") stay apart.
        // Held values and package values match by their text.
        const auto keyText = [](const QVariantList& v) {
            QStringList s;
            for (const QVariant& x : v)
                s << x.toString();
            return s.join(QChar(0x1f));
        };
        while (held.next()) {
            QVariantList key;
            for (int k = 0; k < keyIdx.size(); ++k)
                key << held.value(k);
            // For Once and Renumber only whether a key is held counts, so no time is read.
            const QDateTime at = rule == RowRule::Newer ? timeOf(held.value(int(lookup.size()))) : QDateTime();
            byKey.insert(keyText(key), at);
            if (rule != RowRule::Newer) continue;
            // byStep[s] maps a held value of step column s to that row's time.
            for (int s = 0; s < stepColumns.size(); ++s)
                byStep[s].insert(held.value(int(lookup.indexOf(stepColumns[s]))).toString(), at);
        }
        QList<QVariantList> kept;
        for (const QVariantList& row : std::as_const(batch)) {
            QVariantList key;
            for (int k : std::as_const(keyIdx))
                key << row[k];
            const QString text = keyText(key);
            // Once and Renumber: a held key makes the row a repeat, which is noted and left out.
            if (rule != RowRule::Newer) {
                if (!byKey.contains(text)) {
                    kept << row;
                    continue;
                }
                m_skipped << QStringLiteral("%1: received before, not applied again").arg(describe(row));
                continue;
            }
            // The row replaces what it meets unless one of those is newer;
            // a row without a time counts as older than any with one.
            const QDateTime mine = timeAt >= 0 ? timeOf(row[timeAt]) : QDateTime();
            // Collects the times of every held row this row would delete, whether met by key or by
            // a step's value.
            QList<QDateTime> met;
            if (byKey.contains(text)) met << byKey.value(text);
            for (int s = 0; s < stepColumns.size(); ++s) {
                const auto it = byStep[s].constFind(row[stepColumns[s]].toString());
                if (it != byStep[s].constEnd()) met << *it;
            }
            QDateTime newest;
            for (const QDateTime& at : std::as_const(met))
                if (at.isValid() && (!newest.isValid() || at > newest)) newest = at;
            // Example: with a held row at 10:00, a row at 09:00 is skipped, and a row at 10:00 or
            // later replaces it. Held rows without a time never stop a row.
            if (newest.isValid() && (!mine.isValid() || newest > mine)) {
                m_skipped << QStringLiteral("%1: the row held is newer (%2, this one %3), kept")
                                 .arg(describe(row), newest.toString(kTimeFormat),
                                      mine.isValid() ? mine.toString(kTimeFormat) : QStringLiteral("no time"));
                continue;
            }
            kept << row;
        }
        // Only the kept rows reach the delete and the insert.
        batch = kept;
        return true;
    };

    // Rows go in batches: one statement deletes what a batch replaces, one
    // inserts it, so a package costs few round trips on a server.
    QSqlQuery src(Source);
    src.setForwardOnly(true);
    // Source is the package here.
    if (!src.exec(QStringLiteral("SELECT * FROM %1").arg(rowsTable(ord))))
        return fail(QStringLiteral("%1: %2").arg(table, src.lastError().text()));
    // The rows must have exactly the columns pkg_Table listed, because values are read by
    // position.
    if (src.record().count() != fromPackage)
        return fail(QStringLiteral("%1: the rows do not match their columns").arg(table));
    QStringList writtenCols;
    for (int i : std::as_const(written))
        writtenCols << cols[i];
    const QString insertHead = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, sqlColumns(table, writtenCols));
    const QString rowMarks = QStringLiteral("(%1)").arg(placeholders(int(written.size())));
    // The delete and insert prepared for a batch of that many rows. They are kept across batches
    // and prepared again only when the batch size changes.
    struct Prepared
    {
        int rows = 0;
        std::unique_ptr<QSqlQuery> del, ins;
    } prepared;
    QList<QVariantList> batch;
    const auto flush = [&]() -> bool {
        // Skipped rows are dropped before the delete, so they neither remove held rows nor get
        // inserted.
        if (compare && !batch.isEmpty() && !dropHeld(batch)) return false;
        const int n = int(batch.size());
        if (n == 0) return true;
        if (prepared.rows != n) {
            QStringList where, values;
            for (int t = 0; t < terms.size(); ++t) {
                // Single-column terms become "col IN (?, ...)" with n marks; the compound key term
                // is repeated once per row and ORed.
                const bool keyTerm = t == terms.size() - 1 && termColumns.size() > terms.size();
                if (!keyTerm) {
                    where << QStringLiteral("%1 IN (%2)").arg(sqlColumn(table, cols[termColumns[t]]), placeholders(n));
                    continue;
                }
                QStringList one;
                for (int r = 0; r < n; ++r)
                    one << terms[t];
                where << one.join(QStringLiteral(" OR "));
            }
            for (int r = 0; r < n; ++r)
                values << rowMarks;
            prepared.rows = n;
            prepared.del = std::make_unique<QSqlQuery>(Target);
            prepared.ins = std::make_unique<QSqlQuery>(Target);
            // When no delete was prepared, its lastError is invalid, so the insert's error is
            // reported instead.
            if ((replaces &&
                 !prepared.del->prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where.join(QStringLiteral(" OR "))))) ||
                !prepared.ins->prepare(insertHead + values.join(QStringLiteral(", "))))
                return failTarget(prepared.del->lastError().isValid() ? prepared.del->lastError()
                                                                      : prepared.ins->lastError(),
                                  QStringLiteral("%1: %2").arg(table, prepared.del->lastError().text() +
                                                                          prepared.ins->lastError().text()));
        }
        // Values are bound term by term, each term for all rows. With two rows, a step on c and
        // key (a, b), the order is c1, c2, a1, b1, a2, b2, matching the WHERE built above.
        if (replaces) {
            int at = 0;
            for (int t = 0; t < terms.size(); ++t) {
                // A term names one column, or the whole key (several columns).
                const bool keyTerm = t == terms.size() - 1 && termColumns.size() > terms.size();
                const QList<int> colsOfTerm = keyTerm ? termColumns.mid(t) : QList<int>{termColumns[t]};
                for (const QVariantList& row : std::as_const(batch))
                    for (int c : colsOfTerm)
                        prepared.del->bindValue(at++, row[c]);
            }
            // The lookups of the delete are planned against the table as it is
            // now; the insert keeps its plan (planning it costs more than it runs).
            if (!SqlDialect::planEachExecution(Target, true) || !prepared.del->exec() ||
                !SqlDialect::planEachExecution(Target, false))
                return failTarget(prepared.del->lastError(),
                                  QStringLiteral("%1: %2").arg(table, prepared.del->lastError().text()));
        }
        // Insert values go row after row in the written order, with the serial column left out.
        int at = 0;
        for (const QVariantList& row : std::as_const(batch))
            for (int i : std::as_const(written))
                prepared.ins->bindValue(at++, row[i]);
        if (!prepared.ins->exec())
            return failTarget(prepared.ins->lastError(),
                              QStringLiteral("%1: %2").arg(table, prepared.ins->lastError().text()));
        batch.clear();
        return true;
    };
    // Small enough that the server looks the rows up by their indexes.
    const int perBatch = qBound(1, 2000 / int(cols.size()), 50);
    const bool postgres = SqlDialect::isPostgres(Target);
    // true in the database's own form, written into MarkReceived columns.
    const QVariant received = RecordValue::toDatabase(FieldType::Bool, true, Target);
    // Where a renumbered row comes from when it does not say: the sender.
    const QString origin = (SourceName.trimmed().isEmpty() ? WorkStation : SourceName).left(100);
    while (src.next()) {
        // Each value as it is bound, converted once for the delete and the insert.
        QVariantList values(cols.size());
        for (int i = 0; i < cols.size(); ++i) {
            bool conv = true;
            // Appended origin columns read as null.
            const QVariant raw = i < fromPackage ? src.value(i) : QVariant();
            // A null text stays a typed null string. Everything else goes through bound, converted
            // once for both the delete and the insert.
            values[i] = raw.isNull() && types[i] == FieldType::Text ? QVariant(QMetaType::fromType<QString>())
                                                                     : bound(types[i], raw, Target, postgres, &conv);
            if (!conv)
                return fail(QStringLiteral("%1.%2: the value \"%3\" does not convert")
                                .arg(table, cols[i], raw.toString()));
        }
        // A renumbered row with no origin was made by the sender, so its own number becomes its
        // number at the origin. Rows that already carry an origin keep it.
        if (rule == RowRule::Renumber && values[originAt].toString().isEmpty()) {
            // A row made by the sender: its own number names it there.
            if (serialAt < 0 || values[serialAt].isNull())
                return fail(QStringLiteral("%1: a row without its %2").arg(table, serial));
            values[originAt] = origin;
            values[originIdAt] = values[serialAt];
        }
        // MarkReceived overrides whatever value the package sent.
        for (int c : std::as_const(marks))
            values[c] = received;
        batch << values;
        if (batch.size() >= perBatch && !flush()) return false;
    }
    // The rows left after the loop form the last batch.
    return flush();
}
