/*
 * Gives each sync-tool test a site of its own. The constructor opens a database for one engine
 * through TestDb, ensures the schema, and writes a MAIN.INI into a temporary folder whose
 * Connection entry points at that database. A test calls use() so the tools run in that folder,
 * seeds rows with the add helpers (all through bound statements in exec), runs a tool, and then
 * reads the results back through card, money, rows, log and files. The second constructor shares
 * another site's database but gets its own folder and INI.
 */
#pragma once

// A head office (or branch) for the sync tools' tests: a program folder with
// MAIN.INI pointing at a fresh database of the engine, rows written by
// bound statements, and readers for the log and the tables.

#include "BatchTool.h"
#include "Clock.h"
#include "Currency.h"
#include "IniFile.h"
#include "modAPI.h"
#include "modSetting.h"
#include "Schema.h"
#include "SchemaRecord.h"
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

class SyncSite
{
public:
    // qFatal aborts the whole test run, because no test can go on without the schema; the database
    // is opened before writeIni since connectionString reads its name, host and credentials.
    SyncSite(const QString& engine, const QString& tag) : engine(engine)
    {
        db = TestDb::open(engine, tag);
        QString error;
        if (!Schema::Ensure(db, &error)) qFatal("schema: %s", qPrintable(error));
        writeIni();
    }
    // A second program folder on the database of another (two installations
    // on one server database).
    SyncSite(const SyncSite& other, const QString& tag) : engine(other.engine)
    {
        // The schema is not ensured again here: the database is the other site's, already prepared
        // by its constructor.
        db = TestDb::reopen(other.db, tag);
        writeIni();
    }
    ~SyncSite()
    {
        // The name is taken before the handle is cleared, and db is reset to an empty handle
        // first, because Qt's removeDatabase warns about and keeps a connection that a live handle
        // still refers to.
        const QString name = db.connectionName();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    // This folder is the program folder of the tools from now on.
    void use() const { SetServiceProgramDir(dir.path()); }
    QString path(const QString& relative = QString()) const { return QDir(dir.path()).filePath(relative); }

    // SQLite needs only the database file; any other engine is written as host:port, catalog and
    // credentials with the QPSQL provider, the form the tools read back from MAIN.INI.
    QString connectionString() const
    {
        if (engine == QLatin1String("sqlite"))
            return QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(db.databaseName());
        return QStringLiteral("Provider=QPSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
            .arg(db.hostName())
            .arg(db.port())
            .arg(db.databaseName(), db.userName(), db.password());
    }

    bool exec(const QString& sql, const QVariantList& values = {}) const { return TestDb::exec(db, sql, values); }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) const
    {
        return TestDb::scalar(db, sql, values);
    }

    // The phone is "139" followed by the id, so "M1" gives "139M1"; IsUploaded is always 0, and
    // the default downloaded = 0 leaves the member among the rows the export still has to send.
    bool addMember(const QString& id, const QString& name, int downloaded = 0) const
    {
        return exec(QStringLiteral("INSERT INTO mb_Member (MemberID, MemberName, Phone, DiscountRate, IsUploaded, "
                                   "IsDownloaded) VALUES (?, ?, ?, ?, 0, ?)"),
                    {id, name, QStringLiteral("139%1").arg(id), QStringLiteral("0.9"), downloaded});
    }
    // Cards default to downloaded = 1, already sent, so only cards given 0 or touched by a replay
    // go out; money is passed as text to keep exact decimals.
    bool addCard(const QString& key, const QString& cardNo, const QString& member, const QString& balance,
                 const QString& points = QStringLiteral("0"), int downloaded = 1) const
    {
        return exec(QStringLiteral("INSERT INTO mb_MemberCard (MemberCardID, CardNo, MemberID, ValidDate, Balance, "
                                   "Points, ConsumeCount, ConsumeTotal, IsDownloaded) VALUES (?, ?, ?, ?, ?, ?, 0, 0, ?)"),
                    {key, cardNo, member, time("2025-12-31 00:00:00"), balance, points, downloaded});
    }
    // Each entry gets the same ValidDate, which renewal and replacement copy onto the card, and
    // Processed = 0, so the replay picks it up.
    bool addLog(const QString& logID, const QString& op, const QString& cardNo, const QString& amount,
                const QString& points, const char* at, const QString& newCardNo = QString()) const
    {
        return exec(QStringLiteral("INSERT INTO mb_CardLog (LogID, Operation, CardNo, NewCardNo, Amount, Points, "
                                   "ValidDate, OperateTime, Processed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                    {logID, op, cardNo, newCardNo, amount, points, time("2027-06-30 00:00:00"), time(at)});
    }
    bool addBranch(const QVariant& id) const
    {
        // A null id is bound as a typed null string rather than an invalid QVariant, so the driver
        // receives a string-typed NULL.
        return exec(QStringLiteral("INSERT INTO dd_Branch (BranchID, BranchName) VALUES (?, ?)"),
                    {id.isNull() ? QVariant(QMetaType::fromType<QString>()) : id, QStringLiteral("分店")});
    }
    QVariant time(const char* text) const
    {
        // The text must match the format exactly; the value is converted into whatever form this
        // engine stores for DateTime fields.
        return RecordValue::toDatabase(FieldType::DateTime,
                                       QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                       db);
    }

    // One column of a card, in its field type.
    QVariant card(const QString& cardNo, const char* column) const
    {
        QSqlQuery q(db);
        // HighPrecision makes numeric columns arrive as strings rather than doubles, so money
        // values keep every decimal.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.prepare(QStringLiteral("SELECT %1 FROM mb_MemberCard WHERE CardNo = ?").arg(QLatin1String(column)));
        q.addBindValue(cardNo);
        if (!q.exec() || !q.next()) return {};
        const RecordTable& t = Schema::recordTable(QStringLiteral("mb_MemberCard"));
        // The column is matched case-insensitively against the schema; a column missing from the
        // schema comes back as the driver returned it.
        for (const RecordField& f : t.fields)
            if (f.column.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
                return RecordValue::normalise(f.type, q.value(0));
        return q.value(0);
    }
    QString money(const QString& cardNo, const char* column, int decimals = 2) const
    {
        // A card that cannot be found yields an invalid QVariant; the default of two decimals
        // matches texts such as "100.00".
        return card(cardNo, column).value<Currency>().toString(decimals);
    }

    // Every row of a table in key order, each value in its field type, the
    // given columns left out.
    QList<QVariantList> rows(const QString& table, const QStringList& skip = {}) const
    {
        const RecordTable& t = Schema::recordTable(table);
        QStringList cols;
        QList<FieldType> types;
        for (const RecordField& f : t.fields)
            if (!skip.contains(f.column)) {
                cols << f.column;
                types << f.type;
            }
        QSqlQuery q(db);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        // The rows are sorted by the schema's first field. Every value is normalised and then
        // turned into text, so rows from different engines compare equal.
        q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(cols.join(','), table, t.fields[0].column));
        QList<QVariantList> out;
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < cols.size(); ++i)
                r << RecordValue::normalise(types[i], q.value(i)).toString();
            out << r;
        }
        return out;
    }

    // The run log's records of today, the quotes of each field removed.
    QStringList log() const
    {
        QFile f(LogFilePath());
        // No log file yet, for example before the first run, gives an empty list.
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            QString s = QString::fromUtf8(line).trimmed();
            if (s.isEmpty()) continue;
            // This finds the second "," separator: in "a","b","text" it yields the index before
            // "text", mid keeps text", and the chop removes the closing quote. A line with fewer
            // separators only loses its outer quotes.
            const int third = s.indexOf(QLatin1String("\",\""), s.indexOf(QLatin1String("\",\"")) + 1);
            if (third > 0)
                s = s.mid(third + 3);
            else if (s.startsWith('"'))
                s = s.mid(1);
            if (s.endsWith('"')) s.chop(1);
            out << s;
        }
        return out;
    }
    QStringList files(const QString& folder) const
    {
        // Only plain files are listed, sorted by name; a missing folder gives an empty list.
        return QDir(path(folder)).entryList(QDir::Files, QDir::Name);
    }

    QString engine;
    // Declared before db and removed with the site; it exists before the constructor bodies call
    // writeIni.
    QTemporaryDir dir;
    QSqlDatabase db;

private:
    void writeIni() const
    {
        IniFile ini(QDir(dir.path()).filePath(QStringLiteral("MAIN.INI")));
        // This is the one entry the tools read for their connection.
        ini.write(QStringLiteral("Connection"), QStringLiteral("Connection"), connectionString());
    }
};
