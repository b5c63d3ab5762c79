/*
 * Tests the schema layer against each database engine that TestDb supplies. Most tests open a
 * fresh named database, call Schema::Ensure or Schema::LoadDemoData, and then inspect the result
 * through plain SQL and QSqlRecord. The static helpers at the top turn the live database into
 * comparable values: a sorted table list, a text snapshot of columns and version rows, and single
 * query results. The tests cover the static column catalogue, creating the schema in a new
 * database, upgrading an older one, refusing bad input without changing anything, and two threads
 * opening one new database at the same time.
 */
#include "DemoDb.h"
#include "Schema.h"
#include "SchemaRecord.h"
#ifndef Q_MOC_RUN // moc cannot parse <compare>
#include "Currency.h"
#endif
#include "SqlDialect.h"
#include "TestDb.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// Each private slot is one test case. A slot paired with a _data slot runs once per engine row
// that TestDb::addEngineRows adds, and reads the engine through QFETCH. Slots without a _data slot
// run once, and some of them never touch a database.
class tst_Schema : public QObject
{
    Q_OBJECT

    static QStringList tableSet(const QSqlDatabase& db)
    {
        // Names are lower-cased and sorted so that two lists can be compared with QCOMPARE
        // whatever case or order the driver reports. PostgreSQL, for instance, folds unquoted
        // names to lower case.
        QStringList l;
        for (const QString& t : db.tables())
            l << t.toLower();
        l.sort();
        return l;
    }
    static QString snapshot(const QSqlDatabase& db)
    {
        // Builds one line per schema table, such as "tb_Table:tableid,...,", plus one line per
        // sys_Version row. Two snapshots are equal only if no column was added, dropped or
        // reordered and no version row changed, including its Modified time. A table that does not
        // exist gives an empty record and so just "name:".
        QString s;
        for (const QString& t : Schema::TableNames()) {
            const QSqlRecord r = db.record(t.toLower());
            s += t + ':';
            for (int i = 0; i < r.count(); ++i)
                s += r.fieldName(i).toLower() + ',';
            s += '\n';
        }
        QSqlQuery q(db);
        // Modified is part of the snapshot so that a version row rewritten with the same number
        // still shows up as a change.
        q.exec("SELECT Component, Version, Modified FROM sys_Version ORDER BY Component");
        while (q.next())
            s += q.value(0).toString() + '=' + q.value(1).toString() + '@' + q.value(2).toString() + '\n';
        return s;
    }
    static bool exec(QSqlDatabase& db, const QString& sql)
    {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            // The failing SQL and the driver's message are logged, so a failed QVERIFY(exec(...))
            // says why it failed.
            qWarning() << sql << q.lastError().text();
            return false;
        }
        return true;
    }
    static QVariant scalar(const QSqlDatabase& db, const QString& sql)
    {
        QSqlQuery q(db);
        // A failed query or an empty result gives an invalid QVariant. Callers then see toInt() as
        // 0 and toString() as empty, which is how the zero counts below are read.
        if (!q.exec(sql) || !q.next()) return {};
        return q.value(0);
    }

private Q_SLOTS:
    void firstOpenCreatesEverything_data() { TestDb::addEngineRows(); }
    void firstOpenCreatesEverything()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = TestDb::open(engine, "schema_new");
        QString error;
        QVERIFY2(Schema::Ensure(db, &error), qPrintable(error));
        const QStringList have = tableSet(db);
        for (const QString& t : Schema::TableNames()) {
            QVERIFY2(have.contains(t.toLower()), qPrintable(t));
            // Columns come back in definition order: field n is column n.
            const QSqlRecord r = db.record(t.toLower());
            // ColumnNames is the schema's own definition. The live record must match it in both
            // count and order, because other code addresses fields by position.
            const QStringList cols = Schema::ColumnNames(t);
            QCOMPARE(r.count(), cols.size());
            for (int i = 0; i < cols.size(); ++i)
                QCOMPARE(r.fieldName(i).toLower(), cols.at(i).toLower());
        }
        QCOMPARE(Schema::InstalledVersion(db), Schema::CurrentVersion);
        // The server clock view answers one date-time.
        const QVariant now = scalar(db, "SELECT * FROM vw_GetSystemDate");
        QVERIFY(now.isValid());
        // Some drivers return the view's value as a string rather than a date-time. The first 19
        // characters cut a value like "2024-05-06 07:08:09.123" down to the seconds, which the
        // format can parse.
        const QDateTime dt = now.toDateTime().isValid()
                                 ? now.toDateTime()
                                 : QDateTime::fromString(now.toString().left(19), "yyyy-MM-dd HH:mm:ss");
        QVERIFY2(dt.isValid(), qPrintable(now.toString()));
        // Allows five minutes of skew between the database clock and the local clock.
        QVERIFY(qAbs(dt.secsTo(QDateTime::currentDateTime())) < 300);
    }

    void overviewTablesArePresent()
    {
        // The tables the programs name directly.
        const QStringList named{"bi_TempBill",     "bi_TempBillItem", "bi_Bill",
                                "bi_BillItem",     "bi_BillPayment",  "bi_SubBill",
                                "bi_SubItem",      "bi_Order",        "bi_OrderItem",
                                "mb_Member",       "mb_MemberCard",   "mb_Consume",
                                "mn_Menu",         "mn_SpecailMenu",  "prn_Printer",
                                "prn_Setting",     "prn_PrintJob",    "prn_PrintJobItem",
                                "sys_Setting",     "sys_Control",     "sys_OnLine",
                                "sys_Version",     "tb_Table",        "tb_LockTable",
                                "tb_Book",         "dd_Branch",       "qry_Query",
                                "qry_Condition",   "SM_NUMBER",       "sys_Serial",
                                "st_Serial",       "prn_JobParamer",  "bi_TempBillPayment",
                                "bi_TempSubBill",  "bi_TempSubItem",  "mb_Summary",
                                "mb_GiftSend",     "bi_AutoSaleOut",  "st_AutoSaleOut",
                                "st_Bill",         "st_BillItem",     "st_Calendar",
                                "st_Distribution", "st_Inventory",    "st_Inventory_Month"};
        // contains() is case-sensitive, so each name must appear with exactly the spelling listed
        // here.
        const QStringList all = Schema::TableNames();
        for (const QString& t : named)
            QVERIFY2(all.contains(t), qPrintable(t));
    }

    // Field numbers here are 1-based. For example, "item 33" means index 32 of
    // ColumnNames("bi_TempBillItem"), the same column that columnKindsAndKeys reads as
    // item.at(32).
    void fieldPositions_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("column");
        QTest::newRow("item 1") << "bi_TempBillItem" << 1 << "BillItemID";
        QTest::newRow("item 2") << "bi_TempBillItem" << 2 << "BillID";
        QTest::newRow("item 3") << "bi_TempBillItem" << 3 << "MenuID";
        QTest::newRow("item 18") << "bi_TempBillItem" << 18 << "Value18";
        QTest::newRow("item 20") << "bi_TempBillItem" << 20 << "Value20";
        QTest::newRow("item 28") << "bi_TempBillItem" << 28 << "CreateUserID";
        QTest::newRow("item 30") << "bi_TempBillItem" << 30 << "CreateTime";
        QTest::newRow("item 33") << "bi_TempBillItem" << 33 << "IsSubBill";
        // The settled table must keep the same position for IsSubBill as the open one.
        QTest::newRow("settled item 33") << "bi_BillItem" << 33 << "IsSubBill";
        QTest::newRow("bill 2") << "bi_TempBill" << 2 << "TableID";
        QTest::newRow("bill 3") << "bi_TempBill" << 3 << "SubTableNo";
        QTest::newRow("bill 6") << "bi_TempBill" << 6 << "TableAreaID";
        QTest::newRow("bill 19") << "bi_TempBill" << 19 << "IsChecked";
        QTest::newRow("sub item 1") << "bi_TempSubItem" << 1 << "BillItemID";
        QTest::newRow("table 4") << "tb_Table" << 4 << "TableAreaID";
        QTest::newRow("table 5") << "tb_Table" << 5 << "TableState";
        QTest::newRow("book 8") << "tb_Book" << 8 << "BookTime";
        QTest::newRow("book 11") << "tb_Book" << 11 << "Remark";
        QTest::newRow("book 13") << "tb_Book" << 13 << "Contact";
        QTest::newRow("book 18") << "tb_Book" << 18 << "BookState";
        QTest::newRow("period 3") << "dd_Period" << 3 << "BeginTime";
        QTest::newRow("menu 3") << "mn_Menu" << 3 << "SpellCode";
        QTest::newRow("menu 4") << "mn_Menu" << 4 << "MenuTypeID";
        QTest::newRow("menu 19") << "mn_Menu" << 19 << "IsNull";
        QTest::newRow("unit 2") << "mn_MenuUnit" << 2 << "MenuUnitID";
        QTest::newRow("type 3") << "mn_MenuType" << 3 << "DepartID";
        QTest::newRow("type 5") << "mn_MenuType" << 5 << "ListIndex";
        QTest::newRow("depart 4") << "mn_Department" << 4 << "ListIndex";
        QTest::newRow("cookway 5") << "dd_Cookway" << 5 << "NeedAmount";
        QTest::newRow("taste 8") << "dd_Taste" << 8 << "TasteFlag";
        QTest::newRow("request 3") << "dd_Request" << 3 << "RequestTypeID";
        QTest::newRow("account 8") << "dd_Account" << 8 << "IsStop";
        QTest::newRow("card log 12") << "mb_CardLog" << 12 << "OperateTime";
        QTest::newRow("card log 15") << "mb_CardLog" << 15 << "Processed";
        QTest::newRow("query 7") << "qry_Query" << 7 << "IsForder";
        QTest::newRow("condition 8") << "qry_Condition" << 8 << "ComboString";
    }
    void fieldPositions()
    {
        QFETCH(QString, table);
        QFETCH(int, field);
        QFETCH(QString, column);
        const QStringList cols = Schema::ColumnNames(table);
        // This guard turns a too-short column list into a test failure instead of an out-of-range
        // at().
        QVERIFY(cols.size() >= field);
        QCOMPARE(cols.at(field - 1), column);
    }

    void columnKindsAndKeys()
    {
        // Columns() is 0-based, unlike the field numbers above. at(8) is the ninth column,
        // CookwayPrice.
        const QList<Schema::ColumnInfo> sub = Schema::Columns("bi_TempSubItem");
        QCOMPARE(sub.at(0).name, QString("BillItemID"));
        QVERIFY(sub.at(0).key);
        // Both of the first two columns carry key, so the key of bi_TempSubItem spans two columns.
        QVERIFY(sub.at(1).key); // LineNo, of the composite key
        QVERIFY(!sub.at(2).key);
        QCOMPARE(sub.at(8).kind, QString("money")); // CookwayPrice
        const QList<Schema::ColumnInfo> item = Schema::Columns("bi_TempBillItem");
        QCOMPARE(item.at(32).kind, QString("flag")); // IsSubBill
        // An unknown table yields an empty list rather than an error.
        QVERIFY(Schema::Columns("no_such_table").isEmpty());
    }

    // Record descriptions follow the schema: field n is column n.
    void recordTables()
    {
        const RecordTable& menu = Schema::recordTable("mn_Menu");
        QCOMPARE(int(menu.fields.size()), Schema::ColumnNames("mn_Menu").size());
        // field() takes the same 1-based numbers as fieldPositions. The column text is the
        // dialect-quoted identifier, because IsNull is an SQL keyword.
        QCOMPARE(menu.field(19)->column, SqlDialect::quoteIdent("IsNull"));
        QCOMPARE(menu.field(19)->type, FieldType::Bool);
        QCOMPARE(menu.field(6)->type, FieldType::Money);
        QCOMPARE(menu.field(12)->initial.toBool(), true); // NeedSubBill
        // key lists 1-based field numbers: {1} is a single-column key, and {1, 2} for mn_MenuUnit
        // is a composite key.
        QCOMPARE(menu.key, QVector<int>{1});
        const RecordTable& units = Schema::recordTable("mn_MenuUnit");
        QCOMPARE(units.key, (QVector<int>{1, 2}));
        const RecordTable& payments = Schema::recordTable("bi_TempBillPayment");
        QVERIFY(payments.autoKey);
        // The initial value of a money field is a Currency, so Rate starts at Currency(1) rather
        // than a plain number.
        QCOMPARE(payments.field(5)->initial.value<Currency>(), Currency(1)); // Rate
        // Lookup ignores case and returns the very same object both times, so records can be
        // compared by address.
        QCOMPARE(&Schema::recordTable("MN_MENU"), &menu);
        // An unknown table gives a RecordTable with no fields instead of failing.
        QVERIFY(Schema::recordTable("no_such_table").fields.isEmpty());
    }

    void secondEnsureChangesNothing_data() { TestDb::addEngineRows(); }
    void secondEnsureChangesNothing()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = TestDb::open(engine, "schema_twice");
        QVERIFY(Schema::Ensure(db));
        // A user row added between the two Ensure calls must survive the second call untouched.
        QVERIFY(exec(
            db, "INSERT INTO sys_Setting (Type, Attribute, Content) VALUES ('CheckUser', 'SentMenu', '2')"));
        // A rewritten version row would carry the current time again.
        QVERIFY(exec(db, "UPDATE sys_Version SET Modified = '2001-02-03 04:05:06'"));
        // The snapshot is taken only after Modified is pinned to a fixed past time, so any rewrite
        // by the second Ensure would differ.
        const QString before = snapshot(db);
        QString error;
        QVERIFY2(Schema::Ensure(db, &error), qPrintable(error));
        QCOMPARE(snapshot(db), before);
        QCOMPARE(scalar(db, "SELECT Content FROM sys_Setting").toString(), QString("2"));
        // Another connection to the same database sees it current too.
        QSqlDatabase other = TestDb::reopen(db, "b");
        QVERIFY(Schema::Ensure(other));
        QCOMPARE(snapshot(db), before);
    }

    void upgradesAnOlderDatabase_data() { TestDb::addEngineRows(); }
    void upgradesAnOlderDatabase()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = TestDb::open(engine, "schema_old");
        // What an older program left: a version table without components, a
        // settings table and a lock table created on first use, with rows.
        const QString dt = SqlDialect::dateTimeType(db);
        // This sys_Version has no Component column, which InstalledVersion reads as version 0.
        QVERIFY(exec(db, "CREATE TABLE sys_Version (Version VARCHAR(40), Modified " + dt + ")"));
        QVERIFY(
            exec(db, "INSERT INTO sys_Version (Version, Modified) VALUES ('3.2.0', '2020-01-01 00:00:00')"));
        QVERIFY(exec(
            db, "CREATE TABLE sys_Setting (Type VARCHAR(40), Attribute VARCHAR(40), Content VARCHAR(255))"));
        QVERIFY(exec(db, "INSERT INTO sys_Setting VALUES ('Branch', 'ID', 'FD01')"));
        QVERIFY(exec(db, "CREATE TABLE tb_LockTable (BillID VARCHAR(40), UserID VARCHAR(40))"));
        QVERIFY(exec(db, "INSERT INTO tb_LockTable VALUES ('B1', 'u1')"));
        // sys_User starts with only UserID and one row, so the columns added later meet existing
        // data.
        QVERIFY(exec(db, "CREATE TABLE sys_User (UserID VARCHAR(20))"));
        QVERIFY(exec(db, "INSERT INTO sys_User VALUES ('u1')"));
        // A version of 0 makes Ensure treat every table as needing its full upgrade.
        QCOMPARE(Schema::InstalledVersion(db), 0);

        QString error;
        QVERIFY2(Schema::Ensure(db, &error), qPrintable(error));
        QCOMPARE(Schema::InstalledVersion(db), Schema::CurrentVersion);
        // Rows kept, missing columns added, other tables created.
        QCOMPARE(scalar(db, "SELECT Content FROM sys_Setting WHERE Attribute = 'ID'").toString(),
                 QString("FD01"));
        QCOMPARE(scalar(db, "SELECT UserID FROM tb_LockTable WHERE BillID = 'B1'").toString(), QString("u1"));
        QVERIFY(db.record("tb_locktable").indexOf("LockTime") >= 0);
        QVERIFY(db.record("tb_locktable").indexOf("UserName") >= 0);
        // The old version row is kept as it was, not replaced.
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sys_Version WHERE Version = '3.2.0'").toInt(), 1);
        for (const QString& t : Schema::TableNames())
            QVERIFY2(tableSet(db).contains(t.toLower()), qPrintable(t));
        // Key and unique columns added to a table with rows become unique indexes.
        QVERIFY(exec(db, "INSERT INTO sys_User (UserID, UserName, CardNo) VALUES ('u2', 'b', '77')"));
        QSqlQuery dup(db);
        // A raw QSqlQuery is used here because this insert is expected to fail, and the exec
        // helper would log a warning for it.
        QVERIFY(!dup.exec("INSERT INTO sys_User (UserID, UserName, CardNo) VALUES ('u3', 'c', '77')"));
        // The old row stays; a NOT NULL column added later is Null there.
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sys_User WHERE UserID = 'u1' AND UserName IS NULL").toInt(),
                 1);
        // The unique key now holds: one row per section and key.
        QSqlQuery q(db);
        // ('Branch', 'ID') already exists from the old data, so this row breaks the unique key on
        // Type and Attribute.
        QVERIFY(!q.exec("INSERT INTO sys_Setting (Type, Attribute, Content) VALUES ('Branch', 'ID', 'x')"));
    }

    // Consumption rows of a version-2 database keep their numbers; the
    // columns that tell where a received row came from are appended, and
    // one origin and number is taken once while the own rows go on numbering.
    void consumeGainsItsOrigin_data() { TestDb::addEngineRows(); }
    void consumeGainsItsOrigin()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = TestDb::open(engine, "schema_consume");
        // The old table has the auto-numbered ConsumeID but neither SourceName nor
        // SourceConsumeID.
        QVERIFY(exec(db, "CREATE TABLE mb_Consume (ConsumeID " + SqlDialect::autoIdType(db) +
                             ", MemberID VARCHAR(40), Amount NUMERIC(19,4) NOT NULL DEFAULT 0)"));
        QVERIFY(exec(db, "INSERT INTO mb_Consume (MemberID, Amount) VALUES ('M1', 5)"));
        QVERIFY(exec(db, "INSERT INTO mb_Consume (MemberID, Amount) VALUES ('M2', 6)"));
        QString error;
        QVERIFY2(Schema::Ensure(db, &error), qPrintable(error));
        // Both old rows get the default origin: SourceName NULL and SourceConsumeID 0.
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM mb_Consume WHERE SourceName IS NULL AND SourceConsumeID = 0")
                     .toInt(),
                 2);
        // The same SourceConsumeID 1 is accepted under two different origins, BR01 and BR02.
        QVERIFY(exec(db, "INSERT INTO mb_Consume (MemberID, SourceName, SourceConsumeID) VALUES ('M3', 'BR01', 1)"));
        QVERIFY(exec(db, "INSERT INTO mb_Consume (MemberID, SourceName, SourceConsumeID) VALUES ('M4', 'BR02', 1)"));
        QSqlQuery again(db);
        // A second BR01 row with number 1 is refused. Rows without a SourceName do not collide
        // with each other, as M1, M2 and M6 show.
        QVERIFY(!again.exec("INSERT INTO mb_Consume (MemberID, SourceName, SourceConsumeID) VALUES ('M5', 'BR01', 1)"));
        // M6 is an own row and takes its number from the counter.
        QVERIFY(exec(db, "INSERT INTO mb_Consume (MemberID) VALUES ('M6')"));
        // After every number given (PostgreSQL spends one on the refused row too).
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM mb_Consume WHERE ConsumeID >= "
                            "(SELECT ConsumeID FROM mb_Consume WHERE MemberID = 'M6')")
                     .toInt(),
                 1);
    }

    // Consumption rows an earlier import wrote with their own numbers, in a
    // database already at this version: every open moves the counter past
    // them, so the office's own rows number on.
    void everyOpenNumbersPastRows_data() { TestDb::addEngineRows(); }
    void everyOpenNumbersPastRows()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = TestDb::open(engine, "schema_numbers");
        QVERIFY(Schema::Ensure(db));
        // These rows carry explicit ConsumeID values 1 to 3. A PostgreSQL sequence, for example,
        // is not advanced by explicit values, so the counter alone would hand out 1 again.
        for (int id = 1; id <= 3; ++id)
            QVERIFY(
                exec(db, QString("INSERT INTO mb_Consume (ConsumeID, MemberID) VALUES (%1, 'M1')").arg(id)));
        // Each pass calls Ensure again and then expects the next own row to be numbered one past
        // the highest row. Pass 4 follows rows 1 to 3 and gets 4; pass 5 follows 4 and gets 5.
        for (int open = 4; open <= 5; ++open) {
            QString error;
            QVERIFY2(Schema::Ensure(db, &error), qPrintable(error));
            QVERIFY(exec(
                db, QString("INSERT INTO mb_Consume (MemberID, BillID) VALUES ('M2', 'B%1')").arg(open)));
            QCOMPARE(scalar(db, QString("SELECT ConsumeID FROM mb_Consume WHERE BillID = 'B%1'").arg(open))
                         .toInt(),
                     open);
        }
    }

    void failedUpgradeChangesNothing_data() { TestDb::addEngineRows(); }
    void failedUpgradeChangesNothing()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = TestDb::open(engine, "schema_dup");
        // Duplicate settings rows block the unique key: the upgrade stops,
        // says why, and leaves the database as it was.
        QVERIFY(exec(
            db, "CREATE TABLE sys_Setting (Type VARCHAR(40), Attribute VARCHAR(40), Content VARCHAR(255))"));
        QVERIFY(exec(db, "INSERT INTO sys_Setting VALUES ('Branch', 'ID', 'A')"));
        // Two rows with the same Type and Attribute make it impossible to create the unique index
        // ix_sys_Setting_key.
        QVERIFY(exec(db, "INSERT INTO sys_Setting VALUES ('Branch', 'ID', 'B')"));
        const QStringList before = tableSet(db);
        QString error;
        QVERIFY(!Schema::Ensure(db, &error));
        // The error must name the index that could not be built.
        QVERIFY2(error.contains("ix_sys_Setting_key"), qPrintable(error));
        // The unchanged table list shows that none of the tables Ensure would create were left
        // behind by the failed upgrade.
        QCOMPARE(tableSet(db), before);
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sys_Setting").toInt(), 2);
    }

    void refusesNewerSchema_data() { TestDb::addEngineRows(); }
    void refusesNewerSchema()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = TestDb::open(engine, "schema_newer");
        QVERIFY(exec(db, "CREATE TABLE sys_Version (Version VARCHAR(40), Modified " +
                             SqlDialect::dateTimeType(db) + ", Component VARCHAR(40))"));
        // The stored version is one above what this program knows, written into the Schema
        // component row.
        QVERIFY(exec(db, QString("INSERT INTO sys_Version (Component, Version) VALUES ('Schema', '%1')")
                             .arg(Schema::CurrentVersion + 1)));
        QString error;
        QVERIFY(!Schema::Ensure(db, &error));
        QVERIFY2(error.contains("newer"), qPrintable(error));
        // Only the pre-made sys_version table exists, so Ensure created nothing before refusing.
        QCOMPARE(tableSet(db), QStringList{"sys_version"});
    }

    void demoDataLoads_data() { TestDb::addEngineRows(); }
    void demoDataLoads()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = TestDb::open(engine, "schema_demo");
        QString error;
        // LoadDemoData starts from an empty database and also installs the schema, as the version
        // check that follows shows.
        QVERIFY2(Schema::LoadDemoData(db, DemoDb::demoFile(), &error), qPrintable(error));
        QCOMPARE(Schema::InstalledVersion(db), Schema::CurrentVersion);
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sys_User").toInt(), 5);
        QVERIFY(scalar(db, "SELECT COUNT(*) FROM tb_Table").toInt() >= 10);
        // The expected names are exact stored strings, so this checks that non-ASCII text reaches
        // the database unchanged.
        QCOMPARE(scalar(db, "SELECT MenuName FROM mn_Menu WHERE MenuID = '1005'").toString(),
                 QString("北京烤鸭"));
        QCOMPARE(scalar(db, "SELECT SubjectName FROM dd_PaySubject WHERE SubjectID = '10101'").toString(),
                 QString("人民币"));
        // Every dish type of every area has a kitchen target.
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM dd_TypeAssign").toInt(),
                 scalar(db, "SELECT COUNT(*) FROM tb_TableArea").toInt() *
                     scalar(db, "SELECT COUNT(*) FROM mn_MenuType").toInt());
        // Money keeps its decimals.
        QCOMPARE(scalar(db, "SELECT Balance FROM mb_MemberCard WHERE CardNo = '8000002'").toString().left(6),
                 QString("1200.5"));

        // A second load would mix demo rows into the data: refused, nothing changes.
        QVERIFY(!Schema::LoadDemoData(db, DemoDb::demoFile(), &error));
        // The refusal message says the database already holds data, and the user count stays at 5.
        QVERIFY2(error.contains("already holds"), qPrintable(error));
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sys_User").toInt(), 5);
    }

    void badDemoDataChangesNothing_data() { TestDb::addEngineRows(); }
    void badDemoDataChangesNothing()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = TestDb::open(engine, "schema_baddemo");
        QTemporaryDir dir;
        QString error;
        // A missing file fails with an error that names the file.
        QVERIFY(!Schema::LoadDemoData(db, dir.filePath("missing.sql"), &error));
        QVERIFY(error.contains("missing.sql"));

        QFile f(dir.filePath("bad.sql"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The ';' inside the quoted 'a;b' must not split the first statement. The comment line is
        // not counted either, so the failure is reported as statement 2, not statement 1.
        f.write("-- one good row, then a broken statement\n"
                "INSERT INTO dd_Branch (BranchID, BranchName) VALUES ('X1', 'a;b');\n"
                "INSERT INTO no_such_table VALUES (1);\n");
        f.close();
        QVERIFY(!Schema::LoadDemoData(db, f.fileName(), &error));
        QVERIFY2(error.contains("statement 2"), qPrintable(error));
        // The first, valid row is not kept after the second statement fails, so a failed load
        // leaves no partial data.
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM dd_Branch").toInt(), 0);

        QFile g(dir.filePath("latin1.sql"));
        QVERIFY(g.open(QIODevice::WriteOnly));
        // This file's bytes must be refused before anything is executed: the message names UTF-8
        // and dd_Branch stays empty.
        g.write("INSERT INTO dd_Branch (BranchID, BranchName) VALUES ('X1', '\xe9\xff');\n");
        g.close();
        QVERIFY(!Schema::LoadDemoData(db, g.fileName(), &error));
        QVERIFY(error.contains("UTF-8"));
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM dd_Branch").toInt(), 0);
    }

    // Two terminals opening one new database at the same moment: both end
    // up with the whole schema and one version row.
    void concurrentFirstOpen_data() { TestDb::addEngineRows(); }
    void concurrentFirstOpen()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = TestDb::open(engine, "schema_race");
        // Each thread needs its own connection, because a Qt SQL connection may only be used in
        // the thread that created it. The clones are made from this connection's name.
        const QString name = db.connectionName();
        bool ok[2] = {false, false};
        QString err[2];
        QList<QThread*> threads;
        for (int i = 0; i < 2; ++i) {
            // The lambda captures ok, err and name by reference and i by value. Each thread writes
            // only its own slot, and the main thread reads the slots only after wait().
            threads << QThread::create([&, i] {
                const QString cn = name + QString("_th%1").arg(i);
                {
                    QSqlDatabase mine = QSqlDatabase::cloneDatabase(name, cn);
                    // With a busy timeout of 5000 ms, SQLite waits for the other thread's write
                    // lock instead of failing at once with a locked database.
                    if (mine.driverName() == "QSQLITE") mine.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
                    if (mine.open())
                        ok[i] = Schema::Ensure(mine, &err[i]);
                    else
                        err[i] = "cannot open";
                    // The inner scope destroys mine before removeDatabase, which otherwise would
                    // warn that the connection is still in use.
                    mine.close();
                }
                QSqlDatabase::removeDatabase(cn);
            });
        }
        // Both threads are started before either is waited on, so their Ensure calls can overlap.
        for (QThread* t : threads)
            t->start();
        for (QThread* t : threads) {
            t->wait();
            delete t;
        }
        QVERIFY2(ok[0], qPrintable(err[0]));
        QVERIFY2(ok[1], qPrintable(err[1]));
        QCOMPARE(Schema::InstalledVersion(db), Schema::CurrentVersion);
        // Exactly one version row shows that the two first opens did not both record the version.
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sys_Version").toInt(), 1);
        for (const QString& t : Schema::TableNames())
            QVERIFY2(tableSet(db).contains(t.toLower()), qPrintable(t));
    }

    void closedConnectionIsRefused()
    {
        // The connection is registered but never opened. This test has no _data slot and uses
        // SQLite only.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "never_opened");
        QString error;
        QVERIFY(!Schema::Ensure(db, &error));
        // Ensure must refuse a closed connection before doing any work, with a message that says
        // it is not open.
        QVERIFY(error.contains("not open"));
    }

    void keywordColumnNeedsQuotes_data() { TestDb::addEngineRows(); }
    void keywordColumnNeedsQuotes()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = TestDb::open(engine, "schema_isnull");
        QVERIFY(Schema::Ensure(db));
        // Here IsNull is written with standard double quotes, while the SELECT below uses
        // SqlDialect::quoteIdent. Both forms must reach the same column.
        QVERIFY(exec(db, "INSERT INTO mn_Menu (MenuID, MenuName, \"IsNull\") VALUES ('101', 'x', 1)"));
        QCOMPARE(scalar(db, "SELECT " + SqlDialect::quoteIdent("IsNull") + " FROM mn_Menu").toInt(), 1);
        QCOMPARE(scalar(db, "SELECT NeedSubBill FROM mn_Menu").toInt(),
                 1); // dishes go to the kitchen by default
        // MenuPrice1 was left out of the insert and must read 0 from its default.
        QCOMPARE(scalar(db, "SELECT MenuPrice1 FROM mn_Menu").toInt(), 0);
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(tst_Schema)
#include "tst_Schema.moc"
