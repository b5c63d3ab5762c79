// Packages between two databases of either engine: every value comes out as
// the receiver's field type reads it, in the layout the receiver keeps; a
// value that names nothing refuses the package; the sender marks exactly the
// rows the package carried, over many batches and keys of two columns.
#include "cPackage.h"
#include "Schema.h"
#include "SchemaRecord.h"
#include "TestDb.h"

#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#ifndef Q_MOC_RUN // moc cannot parse <compare>
#include "Currency.h"
#endif

namespace {

using TestDb::exec;
using TestDb::scalar;

// Aborts the whole run through qFatal when the schema cannot be ensured, because no later check
// would mean anything without it.
QSqlDatabase withSchema(const QString& engine, const QString& tag)
{
    QSqlDatabase db = TestDb::open(engine, tag);
    QString error;
    if (!Schema::Ensure(db, &error)) qFatal("schema: %s", qPrintable(error));
    return db;
}

// Every row of the table by key, each value as its field type reads it.
QMap<QString, QVariantList> rowsOf(const QSqlDatabase& db, const QString& table, const QString& key)
{
    // Only columns listed in the record table's fields contribute values, in the order the query
    // returns them; other columns are skipped.
    const RecordTable& t = Schema::recordTable(table);
    QSqlQuery q(db);
    // Numeric values are read at the driver's highest precision, so amounts are not rounded before
    // normalise sees them.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QMap<QString, QVariantList> rows;
    if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(table))) return rows;
    while (q.next()) {
        QVariantList values;
        QString id;
        for (int i = 0; i < q.record().count(); ++i) {
            const QString name = q.record().fieldName(i);
            for (const RecordField& f : t.fields)
                if (f.column.compare(name, Qt::CaseInsensitive) == 0)
                    values << RecordValue::normalise(f.type, q.value(i));
            // The key column's text becomes the map key, so two snapshots compare by key whatever
            // order each engine returned its rows in.
            if (name.compare(key, Qt::CaseInsensitive) == 0) id = q.value(i).toString();
        }
        // A row without the key column is stored under an empty key.
        rows.insert(id, values);
    }
    return rows;
}

} // namespace

class tst_cPackage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The cards of the database into a package file, as a sender does.
    struct Sent
    {
        // Kept after Export, because MarkSent later works from the same package object.
        cPackage package;
        QSqlDatabase file;
        // Connection name that close passes to removeDatabase.
        QString connection;
    };
    void exportCards(Sent& sent, const QSqlDatabase& from, const QString& table, const QString& flag)
    {
        // Named after the data tag with spaces replaced, so each data row gets its own connection
        // and its own package file.
        sent.connection = QStringLiteral("pkg_file_%1").arg(QTest::currentDataTag()).replace(' ', '_');
        sent.file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), sent.connection);
        const QString path = QDir(m_dir.path()).filePath(sent.connection + QStringLiteral(".mdb"));
        // A file left by an earlier run is removed so the package starts empty.
        QFile::remove(path);
        sent.file.setDatabaseName(path);
        QVERIFY(sent.file.open());
        // The selection takes only rows whose flag is 0, the rows still waiting to be sent.
        sent.package.Tables().Add(QStringLiteral("rows"), QStringLiteral("SELECT * FROM %1 WHERE %2 = 0").arg(table, flag),
                                  table);
        // A mark-sent step on the same table and flag column, which MarkSent applies later to the
        // rows the package carried.
        sent.package.Steps().Add(QStringLiteral("sent"), pskMarkSent, table, flag);
        sent.package.Source = from;
        sent.package.Target = sent.file;
        bool ok = false;
        sent.package.Export(true, 0, 1, &ok);
        // Errors are printed before ok is checked, so a failed export shows its reason in the log.
        for (int i = 1; i <= sent.package.Errors().Count(); ++i)
            qWarning().noquote() << sent.package.Errors().Item(i).Description;
        QVERIFY(ok);
    }
    static void close(Sent& sent)
    {
        // Every handle to the connection is released before removeDatabase, since Qt warns about
        // and invalidates a connection still in use when it is removed.
        sent.package.Source = QSqlDatabase();
        sent.package.Target = QSqlDatabase();
        sent.file.close();
        sent.file = QSqlDatabase();
        QSqlDatabase::removeDatabase(sent.connection);
    }

    // The package file loaded and applied to the database; errors are printed.
    static bool receive(const Sent& sent, const QSqlDatabase& to, cPackage& in)
    {
        bool ok = false;
        // Import runs only after a successful Load, with the target set in between; errors from
        // either stage are printed.
        in.Load(sent.file, 0, &ok);
        if (ok) {
            in.Target = to;
            in.Import(true, 0, 0, &ok);
        }
        for (int i = 1; i <= in.Errors().Count(); ++i)
            qWarning().noquote() << in.Errors().Item(i).Description;
        // Released here so that close can remove the package connection afterwards.
        in.Source = QSqlDatabase();
        in.Target = QSqlDatabase();
        return ok;
    }

    static bool addCard(const QSqlDatabase& db, const QString& key, const QVariant& validDate,
                        const QVariant& balance, const QVariant& lost, int downloaded = 0)
    {
        // Each card gets MemberID M1, Points 2.5 and a ModifyTime with milliseconds; downloaded
        // defaults to 0, the waiting state.
        return exec(db,
                    QStringLiteral("INSERT INTO mb_MemberCard (MemberCardID, CardNo, MemberID, ValidDate, Balance, "
                                   "Points, IsLost, ModifyTime, IsDownloaded) VALUES (?, ?, 'M1', ?, ?, 2.5, ?, ?, ?)"),
                    {key, QStringLiteral("No-") + key, validDate, balance, lost,
                     QStringLiteral("2026-03-05 10:00:00.125"), downloaded});
    }

private Q_SLOTS:
    void valuesCrossEngines_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Every ordered pair of engines, including an engine sending to itself, so n engines give
        // n×n rows.
        for (const QString& a : TestDb::engines())
            for (const QString& b : TestDb::engines())
                QTest::newRow(qPrintable(a + QStringLiteral(" to ") + b)) << a << b;
    }
    void valuesCrossEngines()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QSqlDatabase src = withSchema(from, QStringLiteral("cross_src"));
        const QSqlDatabase dst = withSchema(to, QStringLiteral("cross_dst"));
        // A null QVariant of string type, which binds as SQL NULL.
        const QVariant null(QMetaType::fromType<QString>());
        // The forms a time, an amount and a flag come in.
        QVERIFY(addCard(src, QStringLiteral("K1"), QStringLiteral("2026-03-05 10:00:00"), QStringLiteral("1.25"), 1));
        QVERIFY(addCard(src, QStringLiteral("K2"), QStringLiteral("2026-03-05 10:00:00.250"), QStringLiteral("0.1"), 0));
        QVERIFY(addCard(src, QStringLiteral("K3"), QStringLiteral("2026-03-05T23:59:59.999"), QStringLiteral("-3.5"), 0));
        QVERIFY(addCard(src, QStringLiteral("K4"), QStringLiteral("2026-03-05"), QStringLiteral("100000"), 1));
        QVERIFY(addCard(src, QStringLiteral("K5"), null, QStringLiteral("99999999999.9999"), 0));
        QVERIFY(addCard(src, QStringLiteral("K6"), QStringLiteral("2024-02-29 00:00:00"), 7, 1));
        // Snapshot of the sender's rows, taken before export and compared with the receiver after
        // import.
        const auto sent = rowsOf(src, QStringLiteral("mb_MemberCard"), QStringLiteral("MemberCardID"));
        QCOMPARE(sent.size(), 6);

        Sent out;
        exportCards(out, src, QStringLiteral("mb_MemberCard"), QStringLiteral("IsDownloaded"));
        // The package keeps one layout of a time, whatever the sender's.
        QSqlQuery raw(out.file);
        // Ordered by key, so the rows come out as K1 to K6, each contributing ValidDate then
        // ModifyTime.
        QVERIFY(raw.exec(QStringLiteral("SELECT ValidDate, ModifyTime FROM pkg_Rows1 ORDER BY MemberCardID")));
        QStringList times;
        while (raw.next())
            times << raw.value(0).toString() << raw.value(1).toString();
        // The layout is date, space, time with three-digit milliseconds: K1's "10:00:00" gains
        // ".000", K3's "T" becomes a space, K4's bare date becomes midnight, and K5's NULL reads
        // as empty text.
        QCOMPARE(times, (QStringList{"2026-03-05 10:00:00.000", "2026-03-05 10:00:00.125",
                                     "2026-03-05 10:00:00.250", "2026-03-05 10:00:00.125",
                                     "2026-03-05 23:59:59.999", "2026-03-05 10:00:00.125",
                                     "2026-03-05 00:00:00.000", "2026-03-05 10:00:00.125",
                                     "",                        "2026-03-05 10:00:00.125",
                                     "2024-02-29 00:00:00.000", "2026-03-05 10:00:00.125"}));
        // The query is released before close removes the package connection.
        raw = QSqlQuery();

        cPackage in;
        QVERIFY(receive(out, dst, in));
        close(out);
        // Compared after normalise, so the receiver's engine may store the values in its own way.
        QCOMPARE(rowsOf(dst, QStringLiteral("mb_MemberCard"), QStringLiteral("MemberCardID")), sent);
        // SQLite compares times as text: the receiver holds them in its one layout.
        if (to == QLatin1String("sqlite")) {
            QCOMPARE(scalar(dst, QStringLiteral("SELECT ValidDate FROM mb_MemberCard WHERE MemberCardID = 'K3'")),
                     QVariant(QStringLiteral("2026-03-05 23:59:59.999")));
            QCOMPARE(scalar(dst, QStringLiteral("SELECT COUNT(*) FROM mb_MemberCard WHERE ValidDate IS NULL")).toInt(), 1);
        }
        // Three cards are at or after that time: K1 at 10:00:00.000, K2 at 10:00:00.250 and K3 at
        // 23:59:59.999. K4 at midnight, K5 with NULL and K6 in 2024 fall outside, on every engine.
        QCOMPARE(scalar(dst, QStringLiteral("SELECT COUNT(*) FROM mb_MemberCard WHERE ValidDate >= '2026-03-05 10:00:00'"))
                     .toInt(),
                 3);
    }

    // A value that names no time or amount refuses the package on either side.
    void valuesThatNameNothing_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        for (const QString& e : TestDb::engines()) {
            // Adds one data row per engine, tagged with the engine and the case name.
            const auto row = [&](const char* name, const char* column, const char* value) {
                QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name)))
                    << e << QString::fromLatin1(column) << QString::fromLatin1(value);
            };
            row("day 30 of February", "ValidDate", "2026-02-30 10:00:00");
            row("minute 60", "ValidDate", "2026-03-05 10:60:00.000");
            row("words for a time", "ValidDate", "yesterday");
            row("words for an amount", "Balance", "ten");
            row("comma that groups nothing", "Balance", "12,34");
        }
    }
    void valuesThatNameNothing()
    {
        QFETCH(QString, engine);
        QFETCH(QString, column);
        QFETCH(QString, value);
        // The sender is SQLite, which keeps whatever text it is given.
        const QSqlDatabase src = withSchema(QStringLiteral("sqlite"), QStringLiteral("bad_src"));
        // K1 stays valid and only K2 carries the bad value, so exactly one error is expected.
        QVERIFY(addCard(src, QStringLiteral("K1"), QStringLiteral("2026-03-05 10:00:00"), QStringLiteral("1"), 0));
        QVERIFY(addCard(src, QStringLiteral("K2"), QStringLiteral("2026-03-05 10:00:00"), QStringLiteral("2"), 0));
        QVERIFY(exec(src, QStringLiteral("UPDATE mb_MemberCard SET %1 = ? WHERE MemberCardID = 'K2'").arg(column),
                     {value}));
        {
            Sent out;
            // A package built by hand with no mark-sent step, because this export is meant to
            // fail.
            out.connection = QStringLiteral("bad_out");
            out.file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), out.connection);
            out.file.setDatabaseName(QDir(m_dir.path()).filePath(QStringLiteral("bad_out.mdb")));
            QFile::remove(out.file.databaseName());
            QVERIFY(out.file.open());
            out.package.Tables().Add(QStringLiteral("rows"), QStringLiteral("SELECT * FROM mb_MemberCard"),
                                     QStringLiteral("mb_MemberCard"));
            out.package.Source = src;
            out.package.Target = out.file;
            // ok starts true, so the check below proves that Export set it to false.
            bool ok = true;
            out.package.Export(true, 0, 1, &ok);
            QVERIFY(!ok);
            QCOMPARE(out.package.Errors().Count(), 1);
            // The error text must contain the offending value itself.
            QVERIFY2(out.package.Errors().Item(1).Description.contains(value),
                     qPrintable(out.package.Errors().Item(1).Description));
            close(out);
        }
        // The same value slipped into a package file is refused by the receiver, whole.
        QVERIFY(exec(src, QStringLiteral("UPDATE mb_MemberCard SET %1 = ? WHERE MemberCardID = 'K2'").arg(column),
                     {column == QLatin1String("Balance") ? QStringLiteral("2") : QStringLiteral("2026-03-05")}));
        Sent out;
        exportCards(out, src, QStringLiteral("mb_MemberCard"), QStringLiteral("IsDownloaded"));
        QVERIFY(exec(out.file, QStringLiteral("UPDATE pkg_Rows1 SET %1 = ? WHERE MemberCardID = 'K2'").arg(column),
                     {value}));
        const QSqlDatabase dst = withSchema(engine, QStringLiteral("bad_dst"));
        // The receiver's K1, with balance 9, is the row the package's K1 would replace.
        QVERIFY(addCard(dst, QStringLiteral("K1"), QStringLiteral("2020-01-01 00:00:00"), QStringLiteral("9"), 0));
        cPackage in;
        QVERIFY(!receive(out, dst, in));
        QVERIFY(in.Errors().Count() >= 1);
        QVERIFY2(in.Errors().Item(1).Description.contains(value), qPrintable(in.Errors().Item(1).Description));
        close(out);
        // Nothing of it stayed: the row it would have replaced is as it was.
        QCOMPARE(scalar(dst, QStringLiteral("SELECT COUNT(*) FROM mb_MemberCard")).toInt(), 1);
        QCOMPARE(Currency::fromVariant(scalar(dst, QStringLiteral("SELECT Balance FROM mb_MemberCard"))).toString(),
                 QStringLiteral("9.0000"));
        // No row in sys_SyncPackage, so the refused package was not recorded either.
        QCOMPARE(scalar(dst, QStringLiteral("SELECT COUNT(*) FROM sys_SyncPackage")).toInt(), 0);
    }

    // The sender marks the rows the package carried, by their keys, many
    // batches of them; a row that came after the package stays waiting, as
    // does a row that was not waiting when the package was made.
    void marksExactlyTheRowsSent_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rows");
        for (const QString& e : TestDb::engines()) {
            QTest::newRow(qPrintable(e + QStringLiteral(" one-column key"))) << e << QStringLiteral("mb_MemberCard") << 1203;
            QTest::newRow(qPrintable(e + QStringLiteral(" two-column key"))) << e << QStringLiteral("mn_MenuUnit") << 611;
            QTest::newRow(qPrintable(e + QStringLiteral(" one row"))) << e << QStringLiteral("mb_MemberCard") << 1;
        }
    }
    void marksExactlyTheRowsSent()
    {
        QFETCH(QString, engine);
        QFETCH(QString, table);
        QFETCH(int, rows);
        // Menu units use IsDefault as their flag column.
        const bool cards = table == QLatin1String("mb_MemberCard");
        const QString flag = cards ? QStringLiteral("IsDownloaded") : QStringLiteral("IsDefault");
        QSqlDatabase src = withSchema(engine, QStringLiteral("mark_src"));
        const auto add = [&](int i, int flagValue) {
            if (cards)
                return addCard(src, QStringLiteral("K%1").arg(i), QStringLiteral("2026-03-05 10:00:00"),
                               QStringLiteral("1"), 0, flagValue);
            // Keys of two columns that each repeat: only the pair names a row.
            return exec(src, QStringLiteral("INSERT INTO mn_MenuUnit (MenuID, MenuUnitID, UnitName, IsDefault) "
                                            "VALUES (?, ?, 'u', ?)"),
                        {QStringLiteral("D%1").arg(i / 7), QStringLiteral("U%1").arg(i % 7), flagValue});
        };
        QVERIFY(src.transaction());
        for (int i = 0; i < rows; ++i)
            QVERIFY(add(i, 0));
        // Already sent before: stays as it is, and is not in the package.
        QVERIFY(add(rows, 1));
        QVERIFY(src.commit());

        Sent out;
        // The transaction stays open across export, the later inserts and MarkSent, so everything
        // the test does happens inside one writer.
        QVERIFY(src.transaction());
        exportCards(out, src, table, flag);
        // RowCount equals rows, which shows that the already-flagged row was left out.
        QCOMPARE(out.package.Tables().Item(1)->RowCount, qint64(rows));
        // Rows that came while the package travelled (the same MenuID as sent rows).
        QVERIFY(add(rows + 1, 0));
        QVERIFY(add(rows + 2, 0));
        const bool marked = out.package.MarkSent();
        for (int i = 1; i <= out.package.Errors().Count(); ++i)
            qWarning().noquote() << out.package.Errors().Item(i).Description;
        QVERIFY(marked);
        QVERIFY(src.commit());
        close(out);
        // Flagged rows are those sent plus the one flagged before; only the two later rows wait.
        QCOMPARE(scalar(src, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 1").arg(table, flag)).toInt(), rows + 1);
        QCOMPARE(scalar(src, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 0").arg(table, flag)).toInt(), 2);
        const QString waiting = cards ? QStringLiteral("SELECT MemberCardID FROM %1 WHERE %2 = 0 ORDER BY 1")
                                      : QStringLiteral("SELECT MenuID || '/' || MenuUnitID FROM %1 WHERE %2 = 0 ORDER BY 1");
        QSqlQuery q(src);
        QVERIFY(q.exec(waiting.arg(table, flag)));
        QStringList left;
        while (q.next())
            left << q.value(0).toString();
        const QStringList expected =
            cards ? QStringList{QStringLiteral("K%1").arg(rows + 1), QStringLiteral("K%1").arg(rows + 2)}
                  : QStringList{QStringLiteral("D%1/U%2").arg((rows + 1) / 7).arg((rows + 1) % 7),
                                QStringLiteral("D%1/U%2").arg((rows + 2) / 7).arg((rows + 2) % 7)};
        // Sorted as text to match ORDER BY on strings, where for example K10 would come before K9.
        QStringList sorted = expected;
        sorted.sort();
        QCOMPARE(left, sorted);
    }

    // The import is a writer from its start: behind another writer it waits
    // its turn (the busy handler runs, here letting the other commit) and
    // then applies the package, instead of failing at its first write.
    void importWaitsForTheWriteLock()
    {
        const QSqlDatabase src = withSchema(QStringLiteral("sqlite"), QStringLiteral("wait_src"));
        QSqlDatabase dst = withSchema(QStringLiteral("sqlite"), QStringLiteral("wait_dst"));
        // In WAL mode the holder's open write blocks only other writers, so the wait the import
        // meets is for the write lock.
        QVERIFY(exec(dst, QStringLiteral("PRAGMA journal_mode=WAL")));
        QVERIFY(addCard(src, QStringLiteral("K1"), QStringLiteral("2026-03-05 10:00:00"), QStringLiteral("12.5"), 0));
        Sent sent;
        exportCards(sent, src, QStringLiteral("mb_MemberCard"), QStringLiteral("IsDownloaded"));
        // A second connection to the receiver's file, which takes the write lock before the import
        // starts.
        QSqlDatabase holder = TestDb::reopen(dst, QStringLiteral("holder"));
        QVERIFY(exec(holder, QStringLiteral("BEGIN IMMEDIATE")));
        // The holder's own insert is the evidence, checked at the end, that its commit went
        // through.
        QVERIFY(exec(holder, QStringLiteral("INSERT INTO mb_Member (MemberID) VALUES ('H1')")));
        struct Turn
        {
            QSqlDatabase* holder;
            int waits = 0;
        } turn{&holder};
        // The SQLite driver's handle carries the raw sqlite3 pointer.
        sqlite3* handle = *static_cast<sqlite3* const*>(dst.driver()->handle().constData());
        sqlite3_busy_handler(
            handle,
            [](void* p, int) -> int {
                auto* t = static_cast<Turn*>(p);
                // The first call commits the holder and so frees the lock; a nonzero return asks
                // SQLite to retry, and from the fifth call on the handler gives up with busy.
                if (t->waits++ == 0) exec(*t->holder, QStringLiteral("COMMIT"));
                return t->waits < 5;
            },
            &turn);
        cPackage in;
        const bool applied = receive(sent, dst, in);
        // A plain timeout replaces the custom handler before turn goes out of scope.
        sqlite3_busy_timeout(handle, 5000);
        close(sent);
        QVERIFY(applied);
        // Exactly one wait: the import met the lock once, when it began as a writer.
        QCOMPARE(turn.waits, 1);
        QCOMPARE(Currency::fromVariant(scalar(dst, QStringLiteral("SELECT Balance FROM mb_MemberCard"))).toString(4),
                 QStringLiteral("12.5000"));
        // Only H1 is in mb_Member, because the package carried cards alone.
        QCOMPARE(scalar(dst, QStringLiteral("SELECT COUNT(*) FROM mb_Member")).toInt(), 1);
    }
};

QTEST_MAIN(tst_cPackage)
#include "tst_cPackage.moc"
