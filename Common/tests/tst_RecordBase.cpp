/*
 * Exercises the record layer, cRecordList and RecordSql, on every engine from TestDb::engines(),
 * using a four-column table t_Thing described by thingTable. seeded creates the table on a fresh
 * connection and inserts seven rows. cThings wraps the list, collects the member name of each
 * reportError call in failures, and offers ids() to compare results. The tests build conditions
 * with AddCondition, AddPrefixCondition and AddOrder, run Query and ReQuery, and check the SQL
 * left pending, deletes, updates, inserts and GetNextID numbering, including two threads on cloned
 * connections. A race with WriterRace checks that write units wait on a locked SQLite file.
 */
#include "cRecordList.h"
#include "TestDb.h"
#include "WriterRace.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#ifndef Q_MOC_RUN // moc cannot parse <compare>
#include "Currency.h"
#endif

namespace {

// Field numbers start at 1 and follow the column order in thingTable; 0 and 5 are outside it, and
// badNumbersAreRefused expects them refused.
enum cThing_Field
{
    ThingID = 1,
    Name = 2,
    Flag = 3,
    Amount = 4
};

const RecordTable& thingTable()
{
    // A function-local static, built on first use and shared by every cThing and cThings. The
    // tests treat ThingID as the single key column, as loadByKey({2}) and DBDelByKey({4}) show.
    static const RecordTable t{
        QStringLiteral("t_Thing"),
        {{ThingID, QStringLiteral("ThingID"), FieldType::Int, 0, QStringLiteral("编号")},
         {Name, QStringLiteral("Name"), FieldType::Text, QString(), QStringLiteral("名称")},
         {Flag, QStringLiteral("Flag"), FieldType::Bool, false, QStringLiteral("标志")},
         {Amount, QStringLiteral("Amount"), FieldType::Money, 0, QStringLiteral("金额")}},
        {ThingID}};
    return t;
}

class cThing : public cRecordBase
{
public:
    cThing() : cRecordBase(thingTable()) {}
};

class cThings : public cRecordList<cThing>
{
public:
    // A default QSqlDatabase() is passed by the tests that only build SQL text or manage items in
    // memory.
    explicit cThings(const QSqlDatabase& db) : cRecordList(thingTable()) { setDatabase(db); }
    QStringList failures; // member names reported
    QList<int> ids() const
    {
        QList<int> r;
        for (const auto& t : *this)
            r << t->value(ThingID).toInt();
        return r;
    }

protected:
    void reportError(const char* member, const QString& message, int code) override
    {
        // The base handler still runs first; the name is then kept so tests can count failures per
        // member.
        cRecordList::reportError(member, message, code);
        failures << QString::fromLatin1(member);
    }
};

// The list's own write units, run against another writer.
struct RaceUnit
{
    const char* name;
    bool (*run)(cThings&);
};
// Capture-less lambdas turn into plain function pointers. WriterRace::addRows makes one row per
// unit, and the race slot runs the unit whose index is in that row.
const RaceUnit kRaceUnits[] = {
    {"delete by keys",
     [](cThings& list) {
         const QString sep(QChar(1));
         // Each key is followed by QChar(1), the form splitKeys reads.
         return list.DBDelByKeys({QStringLiteral("1") + sep, QStringLiteral("2") + sep});
     }},
    {"next number, first use", [](cThings& list) { return !list.GetNextID(4).isEmpty(); }},
};

// (field, operator, value, join) of one AddCondition call
using Term = QVariantList;
using Terms = QList<QVariantList>;

} // namespace

class tst_RecordBase : public QObject
{
    Q_OBJECT

    QSqlDatabase m_db;

    // qFatal stops the whole run on a setup error, because a half-seeded table would make every
    // later count wrong. Rows 5 and 6 are there so a LIKE whose % or _ worked as wildcards would
    // wrongly match "500Xoff"; amounts go in as text.
    QSqlDatabase seeded(const QString& engine)
    {
        QSqlDatabase db = TestDb::open(engine, QStringLiteral("recordbase"));
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("CREATE TABLE t_Thing (ThingID INTEGER, Name VARCHAR(50), Flag INTEGER, "
                                   "Amount NUMERIC(19,4))")))
            qFatal("%s", qPrintable(q.lastError().text()));
        const QList<QVariantList> rows{{1, "apple", 0, "1.5"},
                                       {2, "banana", 1, "2"},
                                       {3, "cherry", 1, "3"},
                                       {4, "date", 0, "4"},
                                       {5, "50%_off", 0, "5"},
                                       {6, "500Xoff", 0, "6"},
                                       {7, QStringLiteral("红烧肉"), 1, "7.25"}};
        for (const QVariantList& r : rows) {
            q.prepare(QStringLiteral("INSERT INTO t_Thing VALUES (?, ?, ?, ?)"));
            for (const QVariant& v : r)
                q.addBindValue(v);
            if (!q.exec()) qFatal("%s", qPrintable(q.lastError().text()));
        }
        return db;
    }
    static int rowCount(const QSqlDatabase& db)
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT COUNT(*) FROM t_Thing"));
        // -1 means the count query failed.
        return q.next() ? q.value(0).toInt() : -1;
    }

private Q_SLOTS:
    void conditions_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<Terms>("terms");
        QTest::addColumn<QList<int>>("expected");
        // Every case is added once per engine, named "engine case".
        for (const QString& e : TestDb::engines()) {
            auto row = [&](const char* name, const Terms& t, const QList<int>& ids) {
                QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name))) << e << t << ids;
            };
            row("nothing pending selects all", {}, {1, 2, 3, 4, 5, 6, 7});
            // An OR on the first term has nothing to its left, so it acts as a plain single term.
            row("leading OR is one term", {{Name, RecordOp::Equals, "apple", RecordJoin::Or}}, {1});
            // Terms group left to right: (apple OR banana) AND Flag, and only banana has Flag 1,
            // so the result is {2}.
            row("A OR B, AND C groups left to right",
                {{Name, RecordOp::Equals, "apple", RecordJoin::And},
                 {Name, RecordOp::Equals, "banana", RecordJoin::Or},
                 {Flag, RecordOp::Equals, true, RecordJoin::And}},
                {2});
            // (Flag = 1 AND banana) OR date gives {2, 4}.
            row("A AND B, OR C",
                {{Flag, RecordOp::Equals, 1, RecordJoin::And},
                 {Name, RecordOp::Equals, "banana", RecordJoin::And},
                 {Name, RecordOp::Equals, "date", RecordJoin::Or}},
                {2, 4});
            row("like percent and underscore are literal", {{Name, RecordOp::Like, "0%_", RecordJoin::And}},
                {5});
            // Only row 5 contains an underscore, so "_" must match that character literally.
            row("like underscore alone", {{Name, RecordOp::Like, "_", RecordJoin::And}}, {5});
            row("like ignores letter case", {{Name, RecordOp::Like, "APP", RecordJoin::And}}, {1});
            row("like Chinese", {{Name, RecordOp::Like, QStringLiteral("烧"), RecordJoin::And}}, {7});
            // LIKE on the integer column matches the number's text, so "7" finds row 7.
            row("like on a number column", {{ThingID, RecordOp::Like, "7", RecordJoin::And}}, {7});
            // Operator -1 stands for AddPrefixCondition.
            row("prefix", {{Name, -1, "ba", RecordJoin::And}}, {2});
            // "an" is inside "banana" but not at its start, so a prefix search finds nothing.
            row("prefix is not contains", {{Name, -1, "an", RecordJoin::And}}, {});
            row("prefix percent is literal", {{Name, -1, "50%", RecordJoin::And}}, {5});
            row("prefix ignores letter case", {{Name, -1, "CH", RecordJoin::And}}, {3});
            row("prefix on a number column", {{ThingID, -1, "6", RecordJoin::And}}, {6});
            // The value is bound as data, so the quote cannot widen the WHERE and no row matches.
            row("quote in a value is data", {{Name, RecordOp::Equals, "x' OR '1'='1", RecordJoin::And}}, {});
            row("ranges",
                {{ThingID, RecordOp::MoreThan_Equals, 3, RecordJoin::And},
                 {ThingID, RecordOp::LessThan, 5, RecordJoin::And}},
                {3, 4});
            // Amount ≠ 2 and ≤ 3 keeps 1.5 and 3, rows 1 and 3.
            row("unequal and money",
                {{Amount, RecordOp::UnEquals, "2", RecordJoin::And},
                 {Amount, RecordOp::LessThan_Equals, "3", RecordJoin::And}},
                {1, 3});
            row("text id converts", {{ThingID, RecordOp::Equals, "6", RecordJoin::And}}, {6});
        }
    }
    void conditions()
    {
        QFETCH(QString, engine);
        QFETCH(Terms, terms);
        QFETCH(QList<int>, expected);
        cThings list(seeded(engine));
        // Operator -1 sends the term to AddPrefixCondition; any other value goes to AddCondition
        // with its join.
        for (const QVariantList& t : terms)
            QVERIFY2(t[1].toInt() == -1 ? list.AddPrefixCondition(t[0].toInt(), t[2].toString(), t[3].toInt())
                                        : list.AddCondition(t[0].toInt(), t[1].toInt(), t[2], t[3].toInt()),
                     qPrintable(list.lastError()));
        list.AddOrder(ThingID);
        QVERIFY2(list.Query(), qPrintable(list.lastError()));
        QCOMPARE(list.ids(), expected);
        // Query clears the pending terms; ReQuery repeats the last select, not the now empty
        // pending one.
        QVERIFY(!list.hasPendingCondition());
        // ReQuery runs the same select again, without duplicates.
        QVERIFY(list.ReQuery());
        QCOMPARE(list.ids(), expected);
    }

    void mixedTermsAreParenthesised()
    {
        // No database is opened here; pendingSql only builds text.
        cThings list{QSqlDatabase()};
        list.AddCondition(Name, RecordOp::Equals, "a", RecordJoin::Or);
        list.AddCondition(Name, RecordOp::Equals, "b", RecordJoin::Or);
        list.AddCondition(Flag, RecordOp::Equals, 1, RecordJoin::And);
        list.AddOrder(Name);
        list.AddOrder(ThingID, RecordOrder::Desc);
        QCOMPARE(
            list.pendingSql(),
            QStringLiteral(" WHERE (((Name = ?) OR (Name = ?)) AND (Flag = ?)) ORDER BY Name, ThingID DESC"));
    }

    void badNumbersAreRefused_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("join");
        QTest::addColumn<bool>("order");
        for (const QString& e : TestDb::engines()) {
            auto row = [&](const char* name, int f, int op, const QVariant& v, int join, bool order) {
                QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name)))
                    << e << f << op << v << join << order;
            };
            // Fields 0 and 5 and operators 0 and 8 fall outside what the list accepts, as does
            // join 3; "abc" cannot convert for the integer ThingID.
            row("field 0", 0, RecordOp::Equals, 1, RecordJoin::And, false);
            row("field 5", 5, RecordOp::Equals, 1, RecordJoin::And, false);
            row("operator 0", ThingID, 0, 1, RecordJoin::And, false);
            row("operator 8", ThingID, 8, 1, RecordJoin::And, false);
            row("join 3", ThingID, RecordOp::Equals, 1, 3, false);
            row("text for a number", ThingID, RecordOp::Equals, "abc", RecordJoin::And, false);
            // In the order row only the field counts; op, value and join are unused.
            row("order field 99", 99, 0, QVariant(), 0, true);
        }
    }
    void badNumbersAreRefused()
    {
        QFETCH(QString, engine);
        QFETCH(int, field);
        QFETCH(int, op);
        QFETCH(QVariant, value);
        QFETCH(int, join);
        QFETCH(bool, order);
        cThings list(seeded(engine));
        // A valid term goes in first so the test can show that the refused one leaves it
        // untouched.
        QVERIFY(list.AddCondition(Flag, RecordOp::Equals, 1));
        const QString before = list.pendingSql();
        QVERIFY(order ? !list.AddOrder(field) : !list.AddCondition(field, op, value, join));
        QVERIFY(!list.lastError().isEmpty());
        // Exactly one reportError call per refused term.
        QCOMPARE(list.failures.size(), 1);
        QCOMPARE(list.pendingSql(), before);
        // The refused term left nothing behind: the next Query runs.
        QVERIFY2(list.Query(), qPrintable(list.lastError()));
        // Flag = 1 matches rows 2, 3 and 7. The second Query has nothing pending and selects all
        // seven, which shows the first Query cleared the term.
        QCOMPARE(list.ids().size(), 3);
        QVERIFY(list.Query());
        QCOMPARE(list.Count(), 7);
    }

    // Money read through a list comes back exactly on both engines: round
    // values whose shortest double spelling is an exponent, values below a
    // thousandth and the largest the suite stores. A comma that does not
    // group thousands is refused, not read as a bigger number.
    void moneyReadsBackExactly_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("amount");
        for (const QString& e : TestDb::engines())
            for (const char* a : {"100000", "1000000", "2000000", "10000000", "12000000", "0.0005", "0.0001",
                                  "-0.0001", "1234.5678", "99999999999.9999", "-99999999999.9999"})
                QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(a)))
                    << e << QString::fromLatin1(a);
    }
    // The amount is stored as text by a plain UPDATE and read back through the list; the texts
    // must match exactly. Then setValue must refuse "1,5" and "12,34" and leave the amount at
    // zero.
    void moneyReadsBackExactly()
    {
        QFETCH(QString, engine);
        QFETCH(QString, amount);
        QSqlDatabase db = seeded(engine);
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("UPDATE t_Thing SET Amount = ? WHERE ThingID = 1")));
        q.addBindValue(amount);
        QVERIFY(q.exec());
        cThings list(db);
        QVERIFY(list.AddCondition(ThingID, RecordOp::Equals, 1));
        QVERIFY2(list.Query(), qPrintable(list.lastError()));
        QCOMPARE(list.Count(), 1);
        QCOMPARE(Currency::fromVariant(list.Item(1)->value(Amount)).toString(),
                 Currency::fromString(amount).toString());
        cThing thing;
        for (const char* text : {"1,5", "12,34"}) {
            QVERIFY(!thing.setValue(Amount, QString::fromLatin1(text)));
            QCOMPARE(Currency::fromVariant(thing.value(Amount)), Currency());
        }
    }

    void deletesNeverTouchEveryRow_data() { TestDb::addEngineRows(); }
    void deletesNeverTouchEveryRow()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = seeded(engine);
        cThings list(db);
        // With no condition, DBDel refuses and all seven rows stay.
        QVERIFY(!list.DBDel());
        QCOMPARE(rowCount(db), 7);
        QVERIFY(list.lastError().contains(QLatin1String("no condition")));

        // A leading OR that matches nothing deletes nothing and says so.
        QVERIFY(list.AddCondition(Name, RecordOp::Equals, "none", RecordJoin::Or));
        QVERIFY(!list.DBDel());
        QCOMPARE(rowCount(db), 7);
        QVERIFY(list.lastError().contains(QLatin1String("no row")));
        list.clearPending();

        // Flag true matches rows 2, 3 and 7, so 7 − 3 = 4 rows stay. The term is still pending
        // afterwards, and the Query finds nothing since those rows are gone.
        QVERIFY(list.AddCondition(Flag, RecordOp::Equals, true, RecordJoin::Or));
        QVERIFY(list.DBDel());
        QCOMPARE(rowCount(db), 4);
        // The condition stays pending for the next Query.
        QVERIFY(list.Query());
        QCOMPARE(list.Count(), 0);
    }

    void keyedDeletes_data() { TestDb::addEngineRows(); }
    void keyedDeletes()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = seeded(engine);
        cThings list(db);
        QVERIFY(!list.DBDelByKey({99}));
        QVERIFY(list.lastError().contains(QLatin1String("no row")));
        QVERIFY(list.DBDelByKey({4}));
        QCOMPARE(rowCount(db), 6);

        const QChar sep(1);
        // An empty key list fails without calling reportError, because nothing was run.
        QVERIFY(!list.DBDelByKeys({}));
        QCOMPARE(list.failures.count(QStringLiteral("DBDelByKeys")), 0); // nothing ran, nothing logged
        // One key is gone: nothing is deleted.
        QVERIFY(!list.DBDelByKeys({QStringLiteral("1") + sep, QStringLiteral("4") + sep}));
        QCOMPARE(rowCount(db), 6);
        // An item with two pieces for a one-column key is refused.
        QVERIFY(!list.DBDelByKeys({QStringLiteral("1") + sep + QStringLiteral("2") + sep}));
        QVERIFY(!list.DBDelByKeys({QStringLiteral("1")}));
        QCOMPARE(rowCount(db), 6);
        // Per splitKeys, "KEY_" is stripped in any case and text after the last separator is
        // dropped, so rows 1 and 2 go and 4 remain.
        QVERIFY2(list.DBDelByKeys(
                     {QStringLiteral("KEY_1") + sep, QStringLiteral("2") + sep + QStringLiteral("junk")}),
                 qPrintable(list.lastError()));
        QCOMPARE(rowCount(db), 4);
    }

    void updateWritesOnlyChanges_data() { TestDb::addEngineRows(); }
    void updateWritesOnlyChanges()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = seeded(engine);
        cThings list(db);
        cThing a, b;
        // loadByKey returns the number of rows loaded: 1, or 0 for a missing key. b still carries
        // row 2 after the miss. Since the row ends with both "kiwi" and 9.99, each DBUPdate wrote
        // only the field its record changed.
        QCOMPARE(RecordSql::loadByKey(db, a, {2}, nullptr), 1);
        QCOMPARE(RecordSql::loadByKey(db, b, {2}, nullptr), 1);
        QCOMPARE(RecordSql::loadByKey(db, b, {42}, nullptr), 0);
        a.setValue(Name, "kiwi");
        b.setValue(Amount, QVariant::fromValue(Currency::fromString("9.99")));
        QVERIFY2(list.DBUPdate(a), qPrintable(list.lastError()));
        QVERIFY2(list.DBUPdate(b), qPrintable(list.lastError()));
        cThing c;
        QCOMPARE(RecordSql::loadByKey(db, c, {2}, nullptr), 1);
        QCOMPARE(c.value(Name).toString(), QStringLiteral("kiwi"));
        QCOMPARE(c.value(Amount).value<Currency>(), Currency::fromString("9.99"));
        QCOMPARE(c.value(Flag).toBool(), true);

        // Changing the key moves the row; the record then names the new key.
        c.setValue(ThingID, 20);
        QVERIFY(list.DBUPdate(c));
        c.setValue(Name, "fig");
        QVERIFY(list.DBUPdate(c));
        QCOMPARE(RecordSql::loadByKey(db, a, {20}, nullptr), 1);
        QCOMPARE(a.value(Name).toString(), QStringLiteral("fig"));

        // A row that is not there is reported, changed or not.
        cThing gone;
        // setStoredKey points the record at row 77, which does not exist. The update fails both
        // with a change and after markClean, and it inserts nothing: seven rows remain.
        gone.setStoredKey({77});
        gone.setValue(Name, "x");
        QVERIFY(!list.DBUPdate(gone));
        QVERIFY(list.lastError().contains(QLatin1String("no row")));
        gone.markClean();
        QVERIFY(!list.DBUPdate(gone));
        QCOMPARE(rowCount(db), 7);
    }

    void addAndNullMapping_data() { TestDb::addEngineRows(); }
    void addAndNullMapping()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = seeded(engine);
        QSqlQuery q(db);
        // Only ThingID is set, so Name, Flag and Amount are NULL in the database.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t_Thing (ThingID) VALUES (30)")));
        cThings list(db);
        QVERIFY(list.loadBy(ThingID, 30));
        QCOMPARE(list.Count(), 1);
        const auto t = list.Item(1);
        // NULL columns come back as the field defaults: empty text, false and zero money.
        QCOMPARE(t->value(Name), QVariant(QString()));
        QCOMPARE(t->value(Flag), QVariant(false));
        QCOMPARE(t->value(Amount).value<Currency>(), Currency());
        QCOMPARE(t->GetFieldValue(0), QVariant(QString()));

        cThing n;
        // The highest ThingID is 30, so the next ID is 31; DBAdd then records 31 as the stored
        // key.
        n.setValue(ThingID, list.GetNextID().toInt());
        n.setValue(Name, QStringLiteral("新菜"));
        n.setValue(Flag, true);
        QVERIFY2(list.DBAdd(n), qPrintable(list.lastError()));
        QCOMPARE(n.storedKey(), QVariantList{31});
        QVERIFY(list.loadBy(Name, QStringLiteral("新菜")));
        QCOMPARE(list.ids(), QList<int>{31});
        QCOMPARE(list.Item(1)->value(Flag), QVariant(true));
    }

    void nextId_data() { TestDb::addEngineRows(); }
    void nextId()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = TestDb::open(engine, QStringLiteral("nextid"));
        QSqlQuery q(db);
        QVERIFY(
            q.exec(QStringLiteral("CREATE TABLE t_Thing (ThingID INTEGER, Name VARCHAR(50), Flag INTEGER, "
                                  "Amount NUMERIC(19,4))")));
        cThings list(db);
        // The first call creates the counter table, here inside the caller's transaction.
        QVERIFY(db.transaction());
        // A width of 4 pads with zeros: "0001"; without a width the next number is plain "2".
        QCOMPARE(list.GetNextID(4), QStringLiteral("0001")); // empty table
        QVERIFY(db.commit());
        QCOMPARE(list.GetNextID(), QStringLiteral("2")); // never the same twice
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t_Thing (ThingID) VALUES (41)")));
        // Row 41 in the table moves the counter past it, to 42.
        QCOMPARE(list.GetNextID(), QStringLiteral("42"));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t_Thing (ThingID) VALUES (9999)")));
        // A number wider than the asked width is not cut: 10000 with width 3.
        QCOMPARE(list.GetNextID(3), QStringLiteral("10000"));
        // A negative width gives an empty string and a reported failure.
        QCOMPARE(list.GetNextID(-1), QString());
        QVERIFY(list.failures.contains(QStringLiteral("GetNextID")));
    }

    void nextIdFromTwoClients_data() { TestDb::addEngineRows(); }
    void nextIdFromTwoClients()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = TestDb::open(engine, QStringLiteral("nextid2"));
        QSqlQuery q(db);
        QVERIFY(
            q.exec(QStringLiteral("CREATE TABLE t_Thing (ThingID INTEGER, Name VARCHAR(50), Flag INTEGER, "
                                  "Amount NUMERIC(19,4))")));
        const QString source = db.connectionName();
        // Each thread uses its own cloned connection, since Qt does not allow one connection to be
        // used from two threads. Forty IDs per thread must give 80 distinct values.
        constexpr int perClient = 40;
        QStringList got[2], errors[2];
        QThread* threads[2];
        for (int c = 0; c < 2; ++c) {
            // The lambda captures the arrays by reference; each thread writes only its own index
            // c, so the two never touch the same list.
            threads[c] = QThread::create([&, c] {
                const QString name = source + QStringLiteral("_client%1").arg(c);
                {
                    QSqlDatabase own = QSqlDatabase::cloneDatabase(source, name);
                    if (!own.open()) {
                        errors[c] << own.lastError().text();
                        return;
                    }
                    for (int i = 0; i < perClient; ++i) {
                        QString e;
                        const QString id = RecordSql::nextID(own, thingTable(), 1, &e);
                        if (id.isEmpty())
                            errors[c] << e;
                        else
                            got[c] << id;
                    }
                    own.close();
                }
                QSqlDatabase::removeDatabase(name);
            });
            threads[c]->start();
        }
        for (QThread* t : threads) {
            // Threads from QThread::create have no parent, so each is deleted here once it has
            // finished.
            t->wait();
            delete t;
        }
        QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable((errors[0] + errors[1]).join('\n')));
        const QStringList all = got[0] + got[1];
        QCOMPARE(all.size(), 2 * perClient);
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 2 * perClient);
    }

    // Another client writes at the same moment: the list's write units wait
    // their turn on the SQLite file instead of failing with "database is locked".
    void writesWaitTheirTurnOnSqlite_data() { WriterRace::addRows(kRaceUnits); }
    void writesWaitTheirTurnOnSqlite()
    {
        QFETCH(int, unit);
        QSqlDatabase db = seeded(QStringLiteral("sqlite"));
        // Each race run hands the unit its own connection; the list's last error is copied out for
        // the failure report.
        const WriterRace::Result result = WriterRace::run(db, [&](QSqlDatabase& own, QString* error) {
            cThings list(own);
            const bool ok = kRaceUnits[unit].run(list);
            *error = list.lastError();
            return ok;
        });
        WriterRace::verifyWaitedAndWrote(result);
    }

    void itemList()
    {
        cThings list{QSqlDatabase()};
        auto a = std::make_shared<cThing>(), b = std::make_shared<cThing>(), c = std::make_shared<cThing>();
        // A key that is already used is refused; an item with no key is always added.
        QVERIFY(list.Add(a, QStringLiteral("a")));
        QVERIFY(!list.Add(b, QStringLiteral("a")));
        QVERIFY(list.Add(b));
        // Position 1 inserts before the first item, so Item(1) is c. Positions count from 1, so
        // Item(0) and Item(4) are null.
        QVERIFY(list.Add(c, QString(), 1)); // before the first
        QCOMPARE(list.Count(), 3);
        QCOMPARE(list.Item(1), c);
        QCOMPARE(list.Item(QStringLiteral("a")), a);
        QVERIFY(!list.Item(0));
        QVERIFY(!list.Item(4));
        QVERIFY(!list.Item(QStringLiteral("zz")));
        QVERIFY(list.Remove(QStringLiteral("a")));
        // After "a" is removed only two items remain, so position 3 fails and b moves to position
        // 2.
        QVERIFY(!list.Remove(3));
        QCOMPARE(list.Item(2), b);
    }

    void reQueryBeforeQueryFails()
    {
        cThings list(seeded(QStringLiteral("sqlite")));
        // ReQuery with no earlier Query fails and calls reportError exactly once.
        QVERIFY(!list.ReQuery());
        QCOMPARE(list.failures, QStringList{QStringLiteral("ReQuery")});
    }

    void failedQueryKeepsPending()
    {
        // A fresh database without t_Thing: Query fails but keeps the condition. Once the table
        // exists, the same condition selects {1}.
        QSqlDatabase db = TestDb::open(QStringLiteral("sqlite"), QStringLiteral("notable"));
        cThings list(db);
        QVERIFY(list.AddCondition(ThingID, RecordOp::Equals, 1));
        QVERIFY(!list.Query());
        QVERIFY(list.hasPendingCondition());
        QSqlQuery q(db);
        QVERIFY(
            q.exec(QStringLiteral("CREATE TABLE t_Thing (ThingID INTEGER, Name VARCHAR(50), Flag INTEGER, "
                                  "Amount NUMERIC(19,4))")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t_Thing (ThingID) VALUES (1), (2)")));
        QVERIFY(list.Query());
        QCOMPARE(list.ids(), QList<int>{1});
    }

    void splitKeys_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("expected");
        // Each item ends at QChar(1) and text after the last separator is dropped. A leading
        // "key_", in any case, is stripped only at the very start of an item, and an input with no
        // separator gives an empty list.
        const QString s(QChar(1));
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("no separator") << "abc" << QStringList();
        QTest::newRow("one") << "a" + s << QStringList{"a"};
        QTest::newRow("prefix and empty item") << "key_a" + s + s << QStringList{"a", ""};
        QTest::newRow("tail dropped") << "12" + s + "key_13" + s + "14" << QStringList{"12", "13"};
        QTest::newRow("upper prefix") << "KEY_12" + s << QStringList{"12"};
        QTest::newRow("prefix only") << "Key_" + s << QStringList{""};
        QTest::newRow("not a prefix") << "xkey_1" + s << QStringList{"xkey_1"};
    }
    void splitKeys()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, expected);
        QCOMPARE(RecordSql::splitKeys(list), expected);
    }
};

QTEST_MAIN(tst_RecordBase)
#include "tst_RecordBase.moc"
