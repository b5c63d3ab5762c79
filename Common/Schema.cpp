/*
 * Builds and upgrades the database schema from a fixed list of table definitions written in a
 * short column language ("name kind modifiers"). plan compares that list with the open database
 * and produces only additive statements: CREATE TABLE, ADD COLUMN, then indexes and the
 * system-date view. ensureOnce runs them in one transaction and records the version in sys_Version
 * under the component "Schema". Ensure, the entry point, retries SQLite conflicts. The same
 * definitions answer the column queries, and LoadDemoData runs Ensure before loading.
 */
#include "Schema.h"

#include "SqlDialect.h"

#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>

namespace Schema {

// Zero means the kind is not a text kind, and typeSql then goes on to the other kinds.
int TextLength(const QString& kind)
{
    if (kind == QLatin1String("id")) return 40;
    if (kind == QLatin1String("code")) return 20;
    if (kind == QLatin1String("name")) return 100;
    if (kind == QLatin1String("text")) return 255;
    return 0;
}

using detail::TableDef;

namespace {

const QString kComponent = QStringLiteral("Schema");

const QList<TableDef>& definition()
{
    // Built once on first use; the list order is the order of the CREATE TABLE statements.
    static const QList<TableDef> all = [] {
        QList<TableDef> t;
        // sys_Version first: it records what the rest of the run did.
        t << TableDef{
            QStringLiteral("sys_Version"), QStringLiteral("Version id, Modified dt, Component id"), {}};
        detail::addSystemTables(t);
        detail::addMenuTables(t);
        detail::addBillTables(t);
        detail::addPrintTables(t);
        detail::addMemberTables(t);
        detail::addQueryTables(t);
        return t;
    }();
    return all;
}

// One element of a table definition: a column, or a table-level PRIMARY KEY or UNIQUE constraint,
// for which only ddl and keyColumns are filled.
struct Column
{
    QString name; // as written in DDL (quoted when it is a keyword)
    QString bare; // without quotes, for comparisons
    QString kind;
    QString defaultValue;
    QString ddl; // the whole column definition
    bool constraint = false;
    // True for a column marked pk or of kind serial; columns named in a table-level PRIMARY KEY
    // are added in Columns.
    bool key = false;
    QStringList keyColumns; // of a PRIMARY KEY(...) element
};

// Integer, flag and money kinds are NOT NULL DEFAULT 0, so rows inserted without them read as
// zero, and state is the nullable integer. Any other kind sets known false.
QString typeSql(const QSqlDatabase& db, const QString& type, bool* known)
{
    *known = true;
    if (const int length = TextLength(type)) return SqlDialect::textType(length);
    if (type == QLatin1String("memo")) return SqlDialect::textType();
    if (type == QLatin1String("int")) return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    if (type == QLatin1String("bigint")) return QStringLiteral("BIGINT NOT NULL DEFAULT 0");
    if (type == QLatin1String("money"))
        return SqlDialect::moneyType() + QStringLiteral(" NOT NULL DEFAULT 0");
    if (type == QLatin1String("flag")) return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    if (type == QLatin1String("state")) // a flag that may be Null
        return QStringLiteral("INTEGER");
    if (type == QLatin1String("dt")) return SqlDialect::dateTimeType(db);
    if (type == QLatin1String("blob"))
        return SqlDialect::isPostgres(db) ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    if (type == QLatin1String("serial")) return SqlDialect::autoIdType(db);
    *known = false;
    return {};
}

QList<Column> parseColumns(const QSqlDatabase& db, const TableDef& def)
{
    QList<Column> cols;
    // Split on commas outside parentheses.
    QStringList parts;
    int depth = 0;
    QString cur;
    // Commas inside parentheses stay in their part, so "PRIMARY KEY(a, b)" is one element.
    for (QChar c : def.columns) {
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        if (c == ',' && depth == 0) {
            parts << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.trimmed().isEmpty()) parts << cur.trimmed();

    for (const QString& p : std::as_const(parts)) {
        Column col;
        if (p.startsWith(QLatin1String("PRIMARY KEY")) || p.startsWith(QLatin1String("UNIQUE"))) {
            col.constraint = true;
            col.ddl = p;
            if (p.startsWith(QLatin1String("PRIMARY KEY"))) {
                const int open = p.indexOf('('), close = p.lastIndexOf(')');
                for (const QString& k : p.mid(open + 1, close - open - 1).split(','))
                    col.keyColumns << k.trimmed();
            }
            cols << col;
            continue;
        }
        const QStringList tok = p.split(' ', Qt::SkipEmptyParts);
        Q_ASSERT(tok.size() >= 2);
        col.name = tok.at(0);
        col.bare = col.name;
        col.bare.remove('"');
        col.kind = tok.at(1);
        // Example "Qty money nn default:1": name and bare Qty, kind money, key false.
        col.key = tok.contains(QLatin1String("pk")) || col.kind == QLatin1String("serial");
        bool known = false;
        QString sql = typeSql(db, tok.at(1), &known);
        Q_ASSERT_X(known, "Schema", qPrintable(def.name + '.' + p));
        for (int i = 2; i < tok.size(); ++i) {
            const QString& m = tok.at(i);
            if (m == QLatin1String("pk"))
                sql += QStringLiteral(" PRIMARY KEY");
            else if (m == QLatin1String("nn"))
                sql += QStringLiteral(" NOT NULL");
            else if (m == QLatin1String("unique"))
                sql += QStringLiteral(" UNIQUE");
            else if (m.startsWith(QLatin1String("default:"))) {
                // replaces the type's own default
                const int at = sql.indexOf(QLatin1String(" DEFAULT "));
                // In that example, "... NOT NULL DEFAULT 0" loses its default, then gains " NOT
                // NULL" and " DEFAULT 1", so only the last default stands.
                if (at >= 0) sql.truncate(at);
                sql += QStringLiteral(" DEFAULT ") + m.mid(8);
                col.defaultValue = m.mid(8);
            } else {
                Q_ASSERT_X(false, "Schema", qPrintable(def.name + '.' + p));
            }
        }
        col.ddl = col.name + ' ' + sql;
        cols << col;
    }
    return cols;
}

// Example on table T with "UNIQUE Code(UserCode)": "CREATE UNIQUE INDEX IF NOT EXISTS ix_T_Code ON
// T (UserCode)".
QString indexSql(const TableDef& def, const QString& index)
{
    QString indexText = index.trimmed();
    bool unique = false;
    if (indexText.startsWith(QLatin1String("UNIQUE "))) {
        unique = true;
        indexText = indexText.mid(7).trimmed();
    }
    const int open = indexText.indexOf('(');
    const QString name = QStringLiteral("ix_%1_%2").arg(def.name, indexText.left(open).trimmed());
    return QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 %4")
        .arg(unique ? QStringLiteral("UNIQUE ") : QString(), name, def.name, indexText.mid(open));
}

// A column added to a table that has rows: neither engine adds a key or a
// unique column in place, and a NOT NULL column needs a default. The key
// becomes a unique index; rows already there get the default or Null.
QStringList addColumnSql(const TableDef& def, const Column& c)
{
    QString ddl = c.ddl;
    bool unique = false;
    // Example "Code code nn unique": " UNIQUE" is removed, NOT NULL goes for lack of a default,
    // and a unique index ix_T_Code takes the constraint's place.
    for (const QString& word : {QStringLiteral(" PRIMARY KEY"), QStringLiteral(" UNIQUE")}) {
        if (ddl.contains(word)) {
            ddl.remove(word);
            unique = true;
        }
    }
    if (!ddl.contains(QLatin1String(" DEFAULT "))) ddl.remove(QStringLiteral(" NOT NULL"));
    QStringList out{QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(def.name, ddl)};
    if (unique)
        out << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ix_%1_%2 ON %1 (%3)")
                   .arg(def.name, c.bare, c.name);
    return out;
}

QString viewSql(const QSqlDatabase& db)
{
    const QString body = QStringLiteral(" vw_GetSystemDate AS SELECT ") + SqlDialect::nowExpression(db) +
                         QStringLiteral(" AS SysDate");
    // On SQLite an existing view is left as it is; PostgreSQL replaces it with the current
    // expression.
    return SqlDialect::isPostgres(db) ? QStringLiteral("CREATE OR REPLACE VIEW") + body
                                      : QStringLiteral("CREATE VIEW IF NOT EXISTS") + body;
}

QSet<QString> lowerSet(const QStringList& l)
{
    QSet<QString> s;
    for (const QString& x : l)
        s.insert(x.toLower());
    return s;
}

// The statements that bring the database to the current definition; empty
// when it already is.
bool plan(const QSqlDatabase& db, QStringList* statements, QString* error)
{
    statements->clear();
    // Names are lower-cased for lookups, since PostgreSQL folds unquoted names to lower case.
    const QSet<QString> tables = lowerSet(db.tables(QSql::Tables));
    const QSet<QString> views = lowerSet(db.tables(QSql::Views));
    // A database without sys_Version counts as version 0; -1 means the version could not be read.
    const int installed = tables.contains(QStringLiteral("sys_version")) ? InstalledVersion(db) : 0;
    if (installed < 0) {
        *error = QStringLiteral("cannot read the schema version: %1").arg(db.lastError().text());
        return false;
    }
    // A schema newer than this program's is refused before anything is planned.
    if (installed > CurrentVersion) {
        *error = QStringLiteral("the database has schema version %1, newer than this program's %2; "
                                "use a newer program")
                     .arg(installed)
                     .arg(CurrentVersion);
        return false;
    }

    bool changed = false;
    QStringList indexes;
    for (const TableDef& def : definition()) {
        const QList<Column> cols = parseColumns(db, def);
        // Only additions are planned: columns are never dropped, renamed or retyped, and
        // table-level constraints are not added to an existing table.
        if (!tables.contains(def.name.toLower())) {
            QStringList parts;
            for (const Column& c : cols)
                parts << c.ddl;
            *statements
                << QStringLiteral("CREATE TABLE %1 (%2)").arg(def.name, parts.join(QStringLiteral(", ")));
            changed = true;
        } else {
            // The field names are lower-cased too, so the comparison ignores how the engine spells
            // them.
            const QSqlRecord rec = db.record(def.name.toLower()); // unquoted names fold to lower case
            QSet<QString> have;
            for (int i = 0; i < rec.count(); ++i)
                have.insert(rec.fieldName(i).toLower());
            for (const Column& c : cols) {
                if (c.constraint || have.contains(c.bare.toLower())) continue;
                *statements << addColumnSql(def, c);
                changed = true;
            }
        }
        // Index statements are gathered for every table but only emitted along with other work; IF
        // NOT EXISTS makes repeats harmless.
        for (const QString& ix : def.indexes)
            indexes << indexSql(def, ix);
    }
    const bool viewMissing = !views.contains(QStringLiteral("vw_getsystemdate"));
    // An older installed version with nothing missing still plans the index and view statements,
    // so the version row gets rewritten.
    if (!changed && !viewMissing && installed == CurrentVersion) return true;

    *statements << indexes;
    *statements << viewSql(db);
    return true;
}

// retry tells Ensure that the failure may come from another program writing at the same time.
bool ensureOnce(QSqlDatabase& db, QString* error, bool* retry)
{
    *retry = false;
    QStringList statements;
    if (!plan(db, &statements, error)) return false;
    // Nothing to do: no transaction is begun.
    if (statements.isEmpty()) return true;

    QString begun;
    if (!SqlDialect::beginTransaction(db, &begun)) {
        *error = QStringLiteral("cannot begin the schema transaction: %1").arg(begun);
        *retry = true;
        return false;
    }
    QSqlQuery q(db);
    auto fail = [&](const QString& what) {
        *error = what;
        db.rollback();
        return false;
    };
    if (SqlDialect::isPostgres(db)) {
        // Two programs opening one new server database at once: the second
        // waits here and then finds the work done.
        if (!q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(7316402)")))
            return fail(QStringLiteral("cannot lock the schema: %1").arg(q.lastError().text()));
        // The advisory lock is transaction-scoped and held until the commit or rollback below, so
        // this second plan sees what a program that held it first created.
        if (!plan(db, &statements, error)) {
            db.rollback();
            return false;
        }
        if (statements.isEmpty()) {
            db.commit();
            return true;
        }
    }
    // All statements run inside the transaction begun above, so a failure rolls back every one of
    // them.
    for (const QString& s : std::as_const(statements)) {
        // Only SQLite failures ask for a retry; on PostgreSQL the lock already lets one program at
        // a time through.
        if (!q.exec(s)) {
            *retry = !SqlDialect::isPostgres(db); // a concurrent SQLite writer
            return fail(QStringLiteral("schema statement failed: %1\n%2").arg(q.lastError().text(), s));
        }
    }
    // Delete then insert keeps one row for this component; the version is stored as text, which
    // InstalledVersion reads back with toInt.
    q.prepare(QStringLiteral("DELETE FROM sys_Version WHERE Component = ?"));
    q.addBindValue(kComponent);
    if (!q.exec()) return fail(q.lastError().text());
    q.prepare(QStringLiteral("INSERT INTO sys_Version (Component, Version, Modified) VALUES (?, ?, %1)")
                  .arg(SqlDialect::nowExpression(db)));
    q.addBindValue(kComponent);
    q.addBindValue(QString::number(CurrentVersion));
    if (!q.exec()) return fail(q.lastError().text());
    if (!db.commit()) return fail(QStringLiteral("cannot commit the schema: %1").arg(db.lastError().text()));
    return true;
}

const QList<QPair<QString, QString>>& serialColumns()
{
    static const QList<QPair<QString, QString>> all = [] {
        QList<QPair<QString, QString>> out;
        // An unopened connection: only names and kinds are used from this parse, not the
        // dialect-dependent DDL.
        const QSqlDatabase none;
        for (const TableDef& def : definition())
            for (const Column& c : parseColumns(none, def))
                if (c.kind == QLatin1String("serial")) out << qMakePair(def.name, c.name);
        return out;
    }();
    return all;
}

} // namespace

bool Ensure(QSqlDatabase& db, QString* error)
{
    QString err;
    bool ok = false;
    if (!db.isOpen()) {
        err = QStringLiteral("the database connection is not open");
    } else {
        // At most three attempts, and a further one only when ensureOnce asked for a retry; each
        // attempt plans anew.
        for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
            bool retry = false;
            ok = ensureOnce(db, &err, &retry);
            if (!retry) break;
        }
        // Every open: rows numbered by an older program (an import that
        // wrote its senders' numbers) leave a counter behind, here or in a
        // database upgraded before this was looked at.
        ok = ok && SqlDialect::autoIdsPastRows(db, serialColumns(), &err);
    }
    // error is cleared on success and may be null.
    if (error) *error = ok ? QString() : err;
    return ok;
}

int InstalledVersion(const QSqlDatabase& db)
{
    // Look before querying: a failed statement would abort a PostgreSQL
    // transaction. An older sys_Version without components is version 0.
    const QSqlRecord rec = db.record(QStringLiteral("sys_version"));
    // An empty record means either no such table (0) or a table that could not be read (-1).
    if (rec.isEmpty())
        return db.tables().contains(QStringLiteral("sys_version"), Qt::CaseInsensitive) ? -1 : 0;
    // A sys_Version without a Component column has an older layout and counts as version 0.
    if (rec.indexOf(QStringLiteral("Component")) < 0) return 0;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT Version FROM sys_Version WHERE Component = ?"));
    q.addBindValue(kComponent);
    if (!q.exec()) return -1;
    int v = 0;
    // Several rows give the highest; text that is not a number counts as 0.
    while (q.next())
        v = qMax(v, q.value(0).toString().trimmed().toInt());
    return v;
}

QStringList TableNames()
{
    QStringList names;
    for (const TableDef& def : definition())
        names << def.name;
    return names;
}

QStringList ColumnNames(const QString& table)
{
    for (const TableDef& def : definition()) {
        if (def.name.compare(table, Qt::CaseInsensitive) != 0) continue;
        QStringList names;
        const QSqlDatabase none;
        // Table-level constraints have no name of their own and are skipped.
        for (const Column& c : parseColumns(none, def))
            if (!c.constraint) names << c.bare;
        return names;
    }
    return {};
}

QList<ColumnInfo> Columns(const QString& table)
{
    for (const TableDef& def : definition()) {
        if (def.name.compare(table, Qt::CaseInsensitive) != 0) continue;
        const QSqlDatabase none;
        const QList<Column> cols = parseColumns(none, def);
        QStringList keys;
        for (const Column& c : cols)
            keys << c.keyColumns;
        QList<ColumnInfo> out;
        // A column is a key when marked itself or named by its bare name in the table's PRIMARY
        // KEY(...).
        for (const Column& c : cols)
            if (!c.constraint)
                out << ColumnInfo{c.bare, c.kind, c.key || keys.contains(c.bare), c.defaultValue};
        return out;
    }
    return {};
}

namespace {

// Statements of a data file: ';' at the end of a line closes one, outside
// quotes; "--" lines are comments.
QStringList splitStatements(const QString& text)
{
    QStringList out;
    QString cur;
    bool inQuote = false;
    const QStringList lines = text.split('\n');
    for (QString line : lines) {
        if (line.endsWith('\r')) line.chop(1);
        if (!inQuote && line.trimmed().startsWith(QLatin1String("--"))) continue;
        // Each quote toggles the state, so a doubled '' inside a string toggles twice and leaves
        // it unchanged.
        for (QChar c : line)
            if (c == '\'') inQuote = !inQuote;
        cur += line;
        cur += '\n';
        // A statement ends only where a line ends in ';' outside quotes; that ';' is removed, and
        // a semicolon inside a line does not split.
        if (!inQuote && line.trimmed().endsWith(';')) {
            QString s = cur.trimmed();
            s.chop(1);
            if (!s.trimmed().isEmpty()) out << s;
            cur.clear();
        }
    }
    // Text after the last ';' still forms a final statement.
    if (!cur.trimmed().isEmpty()) out << cur.trimmed();
    return out;
}

} // namespace

bool LoadDemoData(QSqlDatabase& db, const QString& file, QString* error)
{
    auto fail = [&](const QString& e) {
        if (error) *error = e;
        return false;
    };
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the demo data file %1: %2").arg(file, f.errorString()));
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // A file that is not valid UTF-8 is refused rather than loaded with replacement characters.
    if (utf8.hasError()) return fail(QStringLiteral("the demo data file %1 is not UTF-8 text").arg(file));

    QString err;
    // Ensure runs first so the tables exist before the user count and the data statements.
    if (!Ensure(db, &err)) return fail(err);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM sys_User")) || !q.next())
        return fail(q.lastError().text());
    // Any user row means the database is in use, and nothing is loaded.
    if (q.value(0).toInt() > 0)
        return fail(
            QStringLiteral("the database already holds users; demo data is only loaded into a new database"));

    const QStringList statements = splitStatements(text);
    QString begun;
    // One transaction for the whole file: a failed statement rolls everything back, and the error
    // gives its 1-based number and first 200 characters.
    if (!SqlDialect::beginTransaction(db, &begun)) return fail(begun);
    int n = 0;
    for (const QString& s : statements) {
        ++n;
        if (!q.exec(s)) {
            const QString e = QStringLiteral("demo data statement %1 failed: %2\n%3")
                                  .arg(n)
                                  .arg(q.lastError().text(), s.left(200));
            db.rollback();
            return fail(e);
        }
    }
    if (!db.commit()) {
        const QString e = db.lastError().text();
        db.rollback();
        return fail(e);
    }
    if (error) error->clear();
    return true;
}

} // namespace Schema
