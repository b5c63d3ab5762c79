// An outside client of libqovQueryObj: it includes only the installed
// headers and links only the installed library.
#include "TestDb.h"

#include <qovQueryObj.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <dlfcn.h>

#include <functional>

namespace {

QString libraryPath()
{
    // dladdr on the exported factory gives the file of the shared object this process loaded.
    // canonicalFilePath resolves links, so later path checks see its real location.
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&qovQueryObj_CreateObject), &info);
    return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
}

QString logFile()
{
    // The library writes its log beside itself, in one file per day named Error_ plus a two-digit
    // year, month and day.
    return QFileInfo(libraryPath()).absolutePath() + QStringLiteral("/Error") +
           QDate::currentDate().toString(QStringLiteral("_yyMMdd")) + QStringLiteral(".log");
}

QStringList logLines()
{
    QFile f(logFile());
    // A missing log reads as no lines, so a count taken before the first failure is 0.
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Log lines end with CR LF. Splitting on that sequence leaves one empty string after the final
    // line end, which the next step removes.
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast(); // after the last line end
    return lines;
}

void createTables(QSqlDatabase& db)
{
    QSqlQuery q(db);
    // qry_Condition has no primary key, which is why condition tests delete by composite key
    // strings. IsForder is an integer column that defaults to 0.
    for (const char* sql :
         {"CREATE TABLE qry_Query (QueryID INTEGER PRIMARY KEY, ParentID INTEGER, QueryName VARCHAR(100), "
          "Title VARCHAR(255), SourceString TEXT, MergCols INTEGER, IsForder INTEGER NOT NULL DEFAULT 0, "
          "ProgID VARCHAR(255), UserID VARCHAR(20))",
          "CREATE TABLE qry_Condition (QueryID INTEGER NOT NULL, FieldName VARCHAR(100), OpreateType "
          "INTEGER, "
          "DefaultValue VARCHAR(255), LableCaption VARCHAR(100), ControlType INTEGER, ControlWidth INTEGER, "
          "ComboString TEXT)"})
        if (!q.exec(QLatin1String(sql))) qFatal("%s", qPrintable(q.lastError().text()));
}

std::shared_ptr<cQuery> makeQuery(int id, int parent, const QString& name, const QString& prog,
                                  bool folder = false)
{
    auto q = std::make_shared<cQuery>();
    q->setQueryID(id);
    q->setParentID(parent);
    q->setQueryName(name);
    q->setTitle(name + QStringLiteral(" 标题"));
    q->setSourceString(QStringLiteral("SELECT * FROM bill WHERE x = '1'"));
    // MergCols is id modulo 3, so a query made with id 2 reads back 2 after a load.
    q->setMergCols(id % 3);
    q->setIsForder(folder);
    q->setProgID(prog);
    q->setUserID(QStringLiteral("admin"));
    return q;
}

std::shared_ptr<cCondition> makeCondition(int queryId, const QString& field, int op, const QString& def = {})
{
    // ControlType and ControlWidth are left at the row defaults; the tests expect 1200 for the
    // width.
    auto c = std::make_shared<cCondition>();
    c->setQueryID(queryId);
    c->setFieldName(field);
    c->setOpreateType(op);
    c->setDefaultValue(def);
    c->setLableCaption(field + QStringLiteral("："));
    return c;
}

QStringList names(const cQueries& list)
{
    QStringList r;
    // Range-for over the list yields each item's public object, in list order.
    for (const auto& q : list)
        r << q->QueryName();
    return r;
}

// A grid that records every call and can refuse one of them.
class RecordingGrid : public IGridTarget
{
public:
    QStringList calls;
    int failAt = -1; // index of the call that answers false
    bool redraw = true;

    bool step(const QString& call)
    {
        calls << call;
        // Every call is recorded, including the refused one. Only the call at index failAt answers
        // false, so with failAt -1 nothing fails.
        return calls.size() - 1 != failAt;
    }
    bool setRedraw(bool on) override
    {
        // redraw keeps the last value set, so a test can check that drawing was switched back on
        // after a refused call.
        redraw = on;
        return step(QStringLiteral("Redraw=%1").arg(on));
    }
    bool setAppearance(const QVariant& v) override
    {
        return step(QStringLiteral("Appearance=%1").arg(v.toInt()));
    }
    bool setCol(int c) override { return step(QStringLiteral("Col=%1").arg(c)); }
    bool setRow(int r) override { return step(QStringLiteral("Row=%1").arg(r)); }
    bool setAction(int a) override { return step(QStringLiteral("Action=%1").arg(a)); }
    bool setMaxCols(int n) override { return step(QStringLiteral("MaxCols=%1").arg(n)); }
    bool setMaxRows(int n) override { return step(QStringLiteral("MaxRows=%1").arg(n)); }
    bool setColsFrozen(int n) override { return step(QStringLiteral("ColsFrozen=%1").arg(n)); }
    bool setText(const QString& t) override { return step(QStringLiteral("Text=") + t); }
    // Always reports 301. The sheet splits this over its two visible columns as 150.5 each.
    bool getWidth(double* w) override
    {
        *w = 301;
        return step(QStringLiteral("Width"));
    }
    bool setColWidth(int c, double w) override
    {
        return step(QStringLiteral("ColWidth(%1)=%2").arg(c).arg(w));
    }
    bool setColHidden(bool h) override { return step(QStringLiteral("ColHidden=%1").arg(h)); }
    bool setCellType(int t) override { return step(QStringLiteral("CellType=%1").arg(t)); }
    bool setValue(const QVariant& v) override
    {
        return step(QStringLiteral("Value=%1:%2").arg(QLatin1String(v.typeName())).arg(v.toString()));
    }
};

} // namespace

class tst_QueryObjClient : public QObject
{
    Q_OBJECT

    QSqlDatabase fresh(const QString& engine)
    {
        // Creates both tables on the connection that TestDb opens for the engine.
        QSqlDatabase db = TestDb::open(engine, QStringLiteral("queryobj"));
        createTables(db);
        return db;
    }
    // Binds db and stores three queries and four conditions.
    QSqlDatabase seeded(const QString& engine, IQueryObj& obj)
    {
        QSqlDatabase db = fresh(engine);
        // Binding comes first, because the list operations below run on the thread's bound
        // connection.
        if (!obj.setConn(db)) qFatal("setConn failed");
        auto queries = obj.cQueries();
        const QString sales = QStringLiteral("qovReport.cSales");
        // Query 1 is a folder with parent 0, and queries 2 and 3 are its children. Query 3's name
        // holds the LIKE wildcards % and _, and its ProgID differs; the query-building rows rely
        // on both.
        for (const auto& q : {makeQuery(1, 0, QStringLiteral("报表"), sales, true),
                              makeQuery(2, 1, QStringLiteral("日销售"), sales),
                              makeQuery(3, 1, QStringLiteral("50%_off"), QStringLiteral("qovReport.cStock"))})
            if (!queries->DBAdd(*q)) qFatal("DBAdd: %s", qPrintable(queries->lastError()));
        auto conditions = obj.cConditions();
        // Query 2 gets three conditions, two of them on BillDate forming a range, and query 3 gets
        // one. Only the TableName and MenuID rows carry default values.
        for (const auto& c : {makeCondition(2, QStringLiteral("BillDate"), qel_MoreThan_Equals),
                              makeCondition(2, QStringLiteral("BillDate"), qel_LessThan_Equals),
                              makeCondition(2, QStringLiteral("TableName"), qel_Like, QStringLiteral("A")),
                              makeCondition(3, QStringLiteral("MenuID"), qel_Equals, QStringLiteral("7"))})
            if (!conditions->DBAdd(*c)) qFatal("DBAdd: %s", qPrintable(conditions->lastError()));
        return db;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The library under test must come from the installed SDK tree.
        QVERIFY2(libraryPath().contains(QLatin1String("qovqueryobj-sdk")), qPrintable(libraryPath()));
    }

    void installedPackage()
    {
        const QString pc = QStringLiteral(QOV_QUERYOBJ_PKGCONFIG);
        QVERIFY(QFileInfo::exists(pc));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // PKG_CONFIG_PATH is set to the directory of the installed .pc file, so pkg-config
        // resolves the package from the SDK.
        env.insert(QStringLiteral("PKG_CONFIG_PATH"), QFileInfo(pc).absolutePath());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("pkg-config"),
                {QStringLiteral("--cflags"), QStringLiteral("--libs"), QStringLiteral("qovQueryObj")});
        // A missing pkg-config program skips the test instead of failing it.
        if (!p.waitForStarted()) QSKIP("pkg-config is not installed");
        QVERIFY(p.waitForFinished());
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), 0);
        // The SDK root is two levels above the directory holding the .pc file, and the public
        // header must exist under its include tree.
        const QString sdk = QDir(QFileInfo(pc).absolutePath() + QStringLiteral("/../..")).canonicalPath();
        QVERIFY2(out.contains(QLatin1String("-lqovQueryObj")), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("/include/qovQueryObj")), qPrintable(out));
        QVERIFY2(QFileInfo::exists(sdk + QStringLiteral("/include/qovQueryObj/qovQueryObj.h")),
                 qPrintable(sdk));
    }

    void entryObject()
    {
        IQueryObj obj;
        // setConn refuses an invalid database and an unknown connection name.
        QVERIFY(!obj.setConn(QSqlDatabase()));
        QVERIFY(!obj.setConn(QStringLiteral("no such connection")));
        const auto q1 = obj.cQueries();
        // cQueries returns the same list on every call until setcQueries replaces it. Passing null
        // leaves a new, empty list in its place.
        QCOMPARE(obj.cQueries(), q1);
        obj.setcQueries(nullptr);
        QVERIFY(obj.cQueries() != q1);
        QCOMPARE(obj.cQueries()->Count(), 0);
        QCOMPARE(obj.cConditions(), obj.cConditions());
    }

    void storeLoadEditDelete_data() { TestDb::addEngineRows(); }
    void storeLoadEditDelete()
    {
        QFETCH(QString, engine);
        IQueryObj obj;
        QSqlDatabase db = fresh(engine);
        QVERIFY(obj.setConn(db));
        auto queries = obj.cQueries();

        cQuery probe;
        // On an empty table the next id is 1. The second call, still with nothing stored, is
        // expected to give an id whose value is 2.
        QCOMPARE(probe.GetNextID(), QStringLiteral("1")); // empty table
        auto q = makeQuery(probe.GetNextID(4).toInt(), 0, QStringLiteral("月报"),
                           QStringLiteral("qovReport.cSales"), true);
        QCOMPARE(q->QueryID(), 2);
        QVERIFY2(queries->DBAdd(*q), qPrintable(queries->lastError()));
        // After DBAdd, the stored key matches the QueryID.
        QCOMPARE(q->Key_QueryID(), 2);

        cQuery loaded;
        QVERIFY(loaded.Load(2));
        QCOMPARE(loaded.QueryName(), QStringLiteral("月报"));
        QCOMPARE(loaded.Title(), QStringLiteral("月报 标题"));
        QCOMPARE(loaded.SourceString(), QStringLiteral("SELECT * FROM bill WHERE x = '1'"));
        QCOMPARE(loaded.MergCols(), 2);
        QCOMPARE(loaded.IsForder(), true);
        QCOMPARE(loaded.GetFieldValue(IsForder_boolean_cQuery), QVariant(true));
        QCOMPARE(loaded.GetFieldValue(QueryID_Long_cQuery), QVariant(2));
        QCOMPARE(loaded.Key_QueryID(), 2);
        QVERIFY(!loaded.Load(99)); // no such row: false, nothing logged, object unchanged
        QCOMPARE(loaded.QueryName(), QStringLiteral("月报"));

        // Two clients edit different fields of one row: both changes stay.
        cQuery other;
        QVERIFY(other.Load(2));
        loaded.setTitle(QStringLiteral("新标题"));
        other.setUserID(QStringLiteral("mgr"));
        QVERIFY(queries->DBUPdate(loaded));
        QVERIFY(queries->DBUPdate(other));
        QVERIFY(queries->LoadByProgID(QStringLiteral("qovReport.cSales")));
        QCOMPARE(queries->Count(), 1);
        QCOMPARE(queries->Item(1)->Title(), QStringLiteral("新标题"));
        QCOMPARE(queries->Item(1)->UserID(), QStringLiteral("mgr"));

        // A new key: the row moves and the object follows it.
        loaded.setQueryID(20);
        // The update finds the row by the stored key 2 and writes QueryID 20. The stored key then
        // follows, so id 2 no longer loads and the next id is 21.
        QVERIFY(queries->DBUPdate(loaded));
        QCOMPARE(loaded.Key_QueryID(), 20);
        QVERIFY(!cQuery().Load(2));
        QCOMPARE(probe.GetNextID(), QStringLiteral("21"));

        QVERIFY(queries->DBAdd(*makeQuery(30, 20, QStringLiteral("子查询"), QStringLiteral("p"))));
        QVERIFY(queries->DBAdd(*makeQuery(31, 20, QStringLiteral("子查询2"), QStringLiteral("p"))));
        QVERIFY(queries->LoadByParentID(20));
        QCOMPARE(queries->Count(), 2);
        const QChar sep(1);
        // Each key part ends with the character 1. The tests expect both the key_ prefixed form
        // and the plain form to name a row.
        QVERIFY(queries->DBDelByKeys({QStringLiteral("key_30") + sep, QStringLiteral("31") + sep}));
        // Both children are gone, so reloading yields no rows.
        QVERIFY(queries->ReQuery());
        QCOMPARE(queries->Count(), 0);
        QVERIFY(queries->DBDelByKey(20));
        // With nothing pending, Query selects the whole table, which is empty now that row 20 is
        // gone too.
        QVERIFY(queries->Query());
        QCOMPARE(queries->Count(), 0);
    }

    void conditions_data() { TestDb::addEngineRows(); }
    void conditions()
    {
        QFETCH(QString, engine);
        IQueryObj obj;
        QSqlDatabase db = seeded(engine, obj);
        auto conditions = obj.cConditions();

        // Ordering by operator fixes the positions used below, with the TableName row last.
        QVERIFY(
            conditions->AddOrder(OpreateType_Long_cCondition)); // the engines keep no row order of their own
        QVERIFY(conditions->LoadByQueryID(QStringLiteral("2")));
        QCOMPARE(conditions->Count(), 3);
        const auto last = conditions->Item(3);
        QCOMPARE(last->FieldName(), QStringLiteral("TableName"));
        QCOMPARE(last->OpreateType(), int(qel_Like));
        QCOMPARE(last->ControlWidth(), 1200);
        QCOMPARE(last->GetFieldValue(ControlWidth_Long_cCondition), QVariant(1200));
        // Field 9 is past the eight condition fields and reads as an empty string rather than
        // failing.
        QCOMPARE(last->GetFieldValue(9), QVariant(QString()));

        // The range pair on BillDate is two rows: changing one leaves the other.
        const auto from = conditions->Item(1);
        from->setDefaultValue(QStringLiteral("2026-01-01"));
        QVERIFY2(conditions->DBUPdate(*from), qPrintable(conditions->lastError()));
        QVERIFY(conditions->ReQuery());
        QCOMPARE(conditions->Item(1)->DefaultValue(), QStringLiteral("2026-01-01"));
        QCOMPARE(conditions->Item(2)->DefaultValue(), QString());

        const QChar sep(1);
        // A condition key is QueryID, FieldName and operator, each followed by the character 1.
        // This one names only the upper bound of the BillDate range.
        QVERIFY(conditions->DBDelByKeys({QStringLiteral("2") + sep + QStringLiteral("BillDate") + sep +
                                         QString::number(qel_LessThan_Equals) + sep}));
        QVERIFY(conditions->LoadByQueryID(QStringLiteral("2")));
        QCOMPARE(conditions->Count(), 2);

        // A QueryID that is no number loads nothing rather than everything.
        QVERIFY(!conditions->LoadByQueryID(QStringLiteral("2 OR 1=1")));
        QCOMPARE(conditions->Count(), 2);

        QVERIFY(!conditions->DBDel()); // nothing pending: nothing deleted
        QVERIFY(conditions->AddCondition(QueryID_Long_cCondition, qel_Equals, 2));
        QVERIFY(conditions->DBDel());
        QVERIFY(conditions->Query()); // the condition stayed pending
        QCOMPARE(conditions->Count(), 0);
        // The first Query used up the pending condition. This one therefore selects every
        // remaining row, which is only query 3's.
        QVERIFY(conditions->Query());
        QCOMPARE(conditions->Count(), 1);
        QCOMPARE(conditions->Item(1)->FieldName(), QStringLiteral("MenuID"));
    }

    void queryBuilding_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QList<QVariantList>>("terms"); // field, operator, value, joining word
        QTest::addColumn<QStringList>("expected");
        for (const QString& e : TestDb::engines()) {
            auto row = [&](const char* name, const QList<QVariantList>& t, const QStringList& x) {
                QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name))) << e << t << x;
            };
            row("everything", {}, {"报表", "日销售", "50%_off"});
            // The first term's joining word has nothing to join, so a leading OR still filters.
            row("leading OR", {{ParentID_Long_cQuery, qel_Equals, 0, qel_Or}}, {"报表"});
            // Terms group left to right, not by SQL precedence. (ID 1 OR ID 2) AND not a folder
            // leaves only query 2, where precedence would also keep query 1.
            row("OR then AND groups left to right",
                {{QueryID_Long_cQuery, qel_Equals, 1, qel_And},
                 {QueryID_Long_cQuery, qel_Equals, 2, qel_Or},
                 {IsForder_boolean_cQuery, qel_Equals, false, qel_And}},
                {"日销售"});
            // Wildcard characters in a LIKE value match literally, so %_ finds only the name
            // 50%_off.
            row("like is literal", {{QueryName_String_cQuery, qel_Like, "%_", qel_And}}, {"50%_off"});
            // LIKE matches a contained substring regardless of case, so csales finds both
            // qovReport.cSales rows.
            row("like contains", {{ProgID_String_cQuery, qel_Like, "csales", qel_And}}, {"报表", "日销售"});
            row("unequal", {{QueryID_Long_cQuery, qel_UnEqusls, 2, qel_And}}, {"报表", "50%_off"});
        }
    }
    void queryBuilding()
    {
        QFETCH(QString, engine);
        QFETCH(QList<QVariantList>, terms);
        QFETCH(QStringList, expected);
        IQueryObj obj;
        seeded(engine, obj);
        auto queries = obj.cQueries();
        for (const QVariantList& t : terms)
            QVERIFY(queries->AddCondition(t[0].toInt(), t[1].toInt(), t[2], t[3].toInt()));
        QVERIFY(queries->AddOrder(QueryID_Long_cQuery));
        // Refused numbers leave the pending query as it was.
        QVERIFY(!queries->AddCondition(10, qel_Equals, 1));
        QVERIFY(!queries->AddCondition(QueryID_Long_cQuery, 8, 1));
        QVERIFY(!queries->AddOrder(0));
        QVERIFY2(queries->Query(), qPrintable(queries->lastError()));
        QCOMPARE(names(*queries), expected);
    }

    void orderTerms_data() { TestDb::addEngineRows(); }
    void orderTerms()
    {
        QFETCH(QString, engine);
        IQueryObj obj;
        seeded(engine, obj);
        auto queries = obj.cQueries();
        // ParentID ascending, then QueryID descending. Parent 0 gives query 1, then parent 1 gives
        // query 3 before query 2.
        QVERIFY(queries->AddOrder(ParentID_Long_cQuery));
        QVERIFY(queries->AddOrder(QueryID_Long_cQuery, qel_Desc));
        QVERIFY(queries->Query());
        QCOMPARE(names(*queries), (QStringList{"报表", "50%_off", "日销售"}));
    }

    void listMembers()
    {
        cQueries list;
        auto a = makeQuery(1, 0, "a", "p"), b = makeQuery(2, 0, "b", "p"), c = makeQuery(3, 0, "c", "p");
        QVERIFY(list.Add(a, QStringLiteral("ka")));
        // A key that is already in the list is refused.
        QVERIFY(!list.Add(b, QStringLiteral("ka")));
        QVERIFY(list.Add(b));
        QVERIFY(list.Add(c, {}, 0, 1)); // after the first
        QCOMPARE(names(list), (QStringList{"a", "c", "b"}));
        QCOMPARE(list.Item(QStringLiteral("ka")), a);
        // Positions are 1-based, so 0 and one past the end both give null.
        QVERIFY(!list.Item(0));
        QVERIFY(!list.Item(4));
        // A non-string QVariant is taken as a position, and item 2 is c after the insert.
        QCOMPARE(list.Item(QVariant(2)), static_cast<QObject*>(c.get()));
        QVERIFY(list.Remove(QVariant(QStringLiteral("ka"))));
        // After the removal only two items remain, so position 3 fails.
        QVERIFY(!list.Remove(QVariant(3)));
        QCOMPARE(names(list), (QStringList{"c", "b"}));
        QCOMPARE(list.getFieldCount(), 9);
        QCOMPARE(list.getFieldName(IsForder_boolean_cQuery), QStringLiteral("IsForder"));
        QCOMPARE(list.getFieldCaption(ParentID_Long_cQuery), QStringLiteral("父节点编号"));
        // Field numbers run from 1 to the field count, which is 9 for queries and 8 for
        // conditions. Numbers 0 and 10 give an empty name or false.
        QVERIFY(!list.getFieldVisible(10));
        QCOMPARE(list.getFieldName(0), QString());
        cConditions conditions;
        QCOMPARE(conditions.getFieldCount(), 8);
        QCOMPARE(conditions.getFieldCaption(LableCaption_String_cCondition), QStringLiteral("标题"));
        QCOMPARE(conditions.getFieldName(OpreateType_Long_cCondition), QStringLiteral("OpreateType"));
        cCondition fresh;
        // A new condition starts from the row defaults, operator 1 and width 1200, before any
        // load.
        QCOMPARE(fresh.OpreateType(), 1);
        QCOMPARE(fresh.GetFieldValue(ControlWidth_Long_cCondition), QVariant(1200));
        QCOMPARE(fresh.GetFieldValue(0), QVariant(QString()));
    }

    // Every trapped failure writes one eight-line block naming the class and
    // member, and the member answers false.
    void errorLog_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("module");
        for (const QString& e : TestDb::engines()) {
            for (const auto& [member, module] :
                 std::initializer_list<std::pair<const char*, const char*>>{{"DBDel", "cQueries"},
                                                                            {"DBUPdate", "cQueries"},
                                                                            {"DBDelByKey", "cQueries"},
                                                                            {"DBDelByKeys", "cQueries"},
                                                                            {"DBAdd", "cQueries"},
                                                                            {"AddCondition", "cQueries"},
                                                                            {"AddOrder", "cQueries"},
                                                                            {"ReQuery", "cQueries"},
                                                                            {"ToListView", "cQueries"},
                                                                            {"Load", "cQuery"},
                                                                            {"GetNextID", "cQuery"},
                                                                            {"ToSpread", "cQuery"},
                                                                            {"DBDelByKey", "cConditions"},
                                                                            {"DBUPdate", "cConditions"},
                                                                            {"Query", "cConditions"},
                                                                            {"ToSpread", "cCondition"}})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2.%3").arg(e, module, member)))
                    << e << QString::fromLatin1(member) << QString::fromLatin1(module);
        }
    }
    void errorLog()
    {
        QFETCH(QString, engine);
        QFETCH(QString, member);
        QFETCH(QString, module);
        IQueryObj obj;
        QSqlDatabase db = seeded(engine, obj);
        auto queries = obj.cQueries();
        auto conditions = obj.cConditions();
        // Only lines appended after this count are examined, because the daily log file outlives
        // each test.
        const int before = logLines().size();

        bool result = true;
        const QString op = module + QLatin1Char('.') + member;
        if (op == QLatin1String("cQueries.DBDel"))
            result = queries->DBDel();
        else if (op == QLatin1String("cQueries.DBUPdate")) {
            // Stored key 77 names a row that was never stored, so the update has nothing to
            // change.
            auto q = makeQuery(77, 0, "gone", "p");
            q->setKey_QueryID(77);
            result = queries->DBUPdate(*q);
        } else if (op == QLatin1String("cQueries.DBDelByKey"))
            result = queries->DBDelByKey(77);
        else if (op == QLatin1String("cQueries.DBDelByKeys"))
            result = queries->DBDelByKeys({QStringLiteral("1") + QChar(1), QStringLiteral("77") + QChar(1)});
        else if (op == QLatin1String("cQueries.DBAdd")) {
            // A cCondition handed to the query list fails the type check and is logged with code
            // 13.
            cCondition wrong;
            result = queries->DBAdd(static_cast<QObject*>(&wrong));
        } else if (op == QLatin1String("cQueries.AddCondition"))
            result = queries->AddCondition(QueryID_Long_cQuery, 0, 1);
        else if (op == QLatin1String("cQueries.AddOrder"))
            result = queries->AddOrder(99);
        else if (op == QLatin1String("cQueries.ReQuery"))
            result = queries->ReQuery();
        else if (op == QLatin1String("cQueries.ToListView"))
            result = queries->ToListView(static_cast<IListViewTarget*>(nullptr));
        else if (op == QLatin1String("cQuery.Load")) {
            // Dropping the table turns Load into a SQL failure, a negative result, rather than a
            // missing row.
            QSqlQuery(db).exec(QStringLiteral("DROP TABLE qry_Query"));
            result = cQuery().Load(1);
        } else if (op == QLatin1String("cQuery.GetNextID"))
            result = !cQuery().GetNextID(-1).isEmpty();
        else if (op == QLatin1String("cQuery.ToSpread")) {
            // The table behind the grid is deleted before drawing. ToSpread returns nothing, so
            // result is forced to false and only the log block is checked.
            auto* table = new QTableWidget;
            cTableWidgetGrid grid(table);
            delete table;
            cQuery().ToSpread(&grid);
            result = false;
        } else if (op == QLatin1String("cConditions.DBDelByKey"))
            result = conditions->DBDelByKey();
        else if (op == QLatin1String("cConditions.DBUPdate")) {
            // No row has this QueryID, FieldName and operator, so the update matches nothing.
            auto c = makeCondition(9, "nothing", qel_Equals);
            result = conditions->DBUPdate(*c);
        } else if (op == QLatin1String("cConditions.Query")) {
            QSqlQuery(db).exec(QStringLiteral("DROP TABLE qry_Condition"));
            result = conditions->Query();
        } else if (op == QLatin1String("cCondition.ToSpread")) {
            RecordingGrid grid;
            // Call index 20 is the Text=说明 header step in the order that gridCallOrder lists, so
            // drawing fails partway through the header.
            grid.failAt = 20;
            cCondition().ToSpread(&grid);
            QVERIFY(grid.redraw); // drawing is switched back on after the failure
            result = false;
        } else {
            QFAIL("no such row");
        }
        QVERIFY(!result);

        const QStringList lines = logLines();
        // Each failure adds exactly eight lines. In order: a starred header, a blank, the code,
        // the description, one line not checked here, the module, the member and a closing blank.
        QCOMPARE(lines.size() - before, 8);
        const QStringList block = lines.mid(before, 8);
        QVERIFY2(block[0].startsWith(QStringLiteral("****** 错误发生 : ")), qPrintable(block[0]));
        QVERIFY(block[0].endsWith(QStringLiteral(" ******")));
        QVERIFY(block[1].isEmpty());
        QVERIFY(block[2].startsWith(QStringLiteral("错误代码  :  ")));
        QVERIFY(block[3].size() > QStringLiteral("错误描述  :  ").size());
        QCOMPARE(block[5], QStringLiteral("出错模块  :  ") + module);
        QCOMPARE(block[6], QStringLiteral("出错过程  :  ") + member);
        QVERIFY(block[7].isEmpty());
    }

    void failuresWithoutLog_data() { TestDb::addEngineRows(); }
    void failuresWithoutLog()
    {
        QFETCH(QString, engine);
        IQueryObj obj;
        seeded(engine, obj);
        const int before = logLines().size();
        // A missing row, an empty key list and an out-of-range position all fail quietly; none of
        // them counts as a logged error.
        QVERIFY(!cQuery().Load(42));
        QVERIFY(!obj.cQueries()->DBDelByKeys({}));
        QVERIFY(!obj.cQueries()->Item(7));
        QCOMPARE(logLines().size(), before);
    }

    void sharedConnection()
    {
        IQueryObj first, second;
        QSqlDatabase a = fresh(QStringLiteral("sqlite"));
        QSqlDatabase b = fresh(QStringLiteral("sqlite"));
        QVERIFY(first.setConn(a));
        QVERIFY(first.cQueries()->DBAdd(*makeQuery(1, 0, "in a", "p")));
        // setConn binds per thread. Binding b therefore replaces a for every object on this
        // thread, first included.
        QVERIFY(second.setConn(b));
        QVERIFY(second.cQueries()->DBAdd(*makeQuery(1, 0, "in b", "p")));
        // One binding per thread: the first object now works on b too.
        QVERIFY(first.cQueries()->Query());
        QCOMPARE(names(*first.cQueries()), QStringList{"in b"});

        // Another thread has no binding of its own until it calls setConn.
        bool ran = true;
        // A cQueries made on the new thread finds no binding there, so Query fails. ran starts
        // true, so only a real false passes the check.
        QThread* t = QThread::create([&] { ran = cQueries().Query(); });
        t->start();
        t->wait();
        delete t;
        QVERIFY(!ran);
    }

    void listPresenter_data() { TestDb::addEngineRows(); }
    void listPresenter()
    {
        QFETCH(QString, engine);
        IQueryObj obj;
        seeded(engine, obj);
        auto queries = obj.cQueries();
        QTreeWidget tree;
        tree.setColumnCount(5);
        tree.addTopLevelItem(new QTreeWidgetItem(QStringList{"old"}));

        // Even with no items the view is rebuilt. Old rows are cleared, and the columns are reset
        // to the nine query fields headed by their captions.
        QVERIFY(queries->ToListView(&tree)); // empty collection
        QCOMPARE(tree.columnCount(), 9);
        QCOMPARE(tree.topLevelItemCount(), 0);
        QCOMPARE(tree.headerItem()->text(0), QStringLiteral("查询编号"));
        QCOMPARE(tree.headerItem()->text(6), QStringLiteral("是否文件夹"));

        QVERIFY(queries->AddOrder(QueryID_Long_cQuery));
        QVERIFY(queries->Query());
        cTreeWidgetList target(&tree);
        // The icon text is stored as given, surrounding spaces kept, in two roles of the first
        // column.
        QVERIFY(queries->ToListView(&target, QStringLiteral(" folder ")));
        QCOMPARE(tree.topLevelItemCount(), 3);
        QTreeWidgetItem* first = tree.topLevelItem(0);
        QCOMPARE(first->data(0, Qt::DisplayRole), QVariant(1));
        QCOMPARE(first->columnCount(), 9);
        QCOMPARE(first->text(2), QStringLiteral("报表"));
        QCOMPARE(first->data(6, Qt::DisplayRole), QVariant(true));
        QCOMPARE(first->data(0, Qt::UserRole), QVariant(QStringLiteral(" folder ")));
        QCOMPARE(first->data(0, Qt::UserRole + 1), QVariant(QStringLiteral(" folder ")));
        // An icon of only spaces counts as blank, so no icon data is set.
        QVERIFY(queries->ToListView(&tree, QStringLiteral("   ")));
        QVERIFY(!tree.topLevelItem(0)->data(0, Qt::UserRole).isValid());

        auto conditions = obj.cConditions();
        QVERIFY(conditions->AddOrder(OpreateType_Long_cCondition));
        QVERIFY(conditions->LoadByQueryID(QStringLiteral("2")));
        // Conditions reshape the same tree to eight columns. With ordering by operator, the
        // TableName row comes third.
        QVERIFY(conditions->ToListView(&tree));
        QCOMPARE(tree.columnCount(), 8);
        QCOMPARE(tree.topLevelItemCount(), 3);
        QCOMPARE(tree.topLevelItem(2)->text(1), QStringLiteral("TableName"));
        QCOMPARE(tree.topLevelItem(2)->columnCount(), 8);
    }

    void gridPresenter()
    {
        QTableWidget table;
        table.resize(400, 300);
        cQuery q;
        q.setQueryID(5);
        q.setIsForder(true);
        q.setQueryName(QStringLiteral("日报"));
        q.ToSpread(&table);
        // Fields fill the rows in order from row 0, so IsForder, field 7, is row 6 and QueryName,
        // field 3, is row 2. A third, hidden column holds remarks.
        QCOMPARE(table.rowCount(), 9);
        QCOMPARE(table.columnCount(), 3);
        QCOMPARE(table.horizontalHeaderItem(0)->text(), QStringLiteral("属性"));
        QCOMPARE(table.horizontalHeaderItem(1)->text(), QStringLiteral("值"));
        QVERIFY(table.isColumnHidden(2));
        QCOMPARE(table.item(6, 0)->data(Qt::EditRole), QVariant(QStringLiteral("是否文件夹")));
        QCOMPARE(table.item(6, 1)->data(Qt::EditRole), QVariant(true));
        QCOMPARE(table.item(2, 1)->data(Qt::EditRole), QVariant(QStringLiteral("日报")));
        // Captions are read-only and values are editable. Updates are back on once drawing ends.
        QVERIFY(!(table.item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(table.item(0, 1)->flags() & Qt::ItemIsEditable);
        QVERIFY(table.updatesEnabled());

        cCondition c;
        c.ToSpread(&table); // clears the sheet first
        QCOMPARE(table.rowCount(), 8);
        // Expected values follow the condition row's defaults: operator 1, control type 0 and
        // width 1200.
        const QVariantList values{0, QString(), 1, QString(), QString(), 0, 1200, QString()};
        for (int r = 0; r < 8; ++r)
            QCOMPARE(table.item(r, 1)->data(Qt::EditRole), values[r]);
        // Remarks appear only on the operator row, 2, and the control-type row, 5; the other rows
        // have empty remark text.
        QVERIFY(table.item(2, 2)->text().startsWith(QStringLiteral("eEquals = 1;")));
        QVERIFY(table.item(5, 2)->text().startsWith(QStringLiteral("eEdit = 0;")));
        QCOMPARE(table.item(0, 2)->text(), QString());
    }

    void gridCallOrder()
    {
        RecordingGrid grid;
        cCondition().ToSpread(&grid);
        // Setup turns drawing off, then sets three columns with two frozen and eight data rows
        // before writing header row 0. Grid columns and data rows count from 1. Each visible
        // column gets half the reported width, 301 / 2 = 150.5, and the remark column is hidden.
        const QStringList head{"Redraw=0",
                               "Appearance=0",
                               "Col=-1",
                               "Row=-1",
                               "Action=3",
                               "MaxCols=3",
                               "ColsFrozen=2",
                               "MaxRows=8",
                               "Row=0",
                               "Col=1",
                               "Text=属性",
                               "Width",
                               "ColWidth(1)=150.5",
                               "Row=0",
                               "Col=2",
                               "Text=值",
                               "Width",
                               "ColWidth(2)=150.5",
                               "Row=0",
                               "Col=3",
                               "Text=说明",
                               "ColHidden=1",
                               "Row=1",
                               "Col=1",
                               "CellType=5",
                               "Value=QString:查询编码",
                               "Col=2",
                               "CellType=1",
                               "Value=int:0",
                               "Col=3",
                               "CellType=5",
                               "Value=QString:"};
        QCOMPARE(grid.calls.mid(0, head.size()), head);
        // The expected total is 22 setup calls, then ten calls for each of the 8 fields, then
        // Redraw=1, which makes 103. The ten are Row, then Col, CellType and Value for each of the
        // three columns.
        QCOMPARE(grid.calls.size(), 22 + 8 * 10 + 1);
        QCOMPARE(grid.calls.last(), QStringLiteral("Redraw=1"));
    }

    void runtimeLoading_data() { TestDb::addEngineRows(); }
    void runtimeLoading()
    {
        QFETCH(QString, engine);
        // Loads the same library file at run time, as a late-bound client would. Everything is
        // then reached through the exported factory, invokeMethod and properties.
        QLibrary lib(libraryPath());
        QVERIFY2(lib.load(), qPrintable(lib.errorString()));
        auto create = reinterpret_cast<qovQueryObj_CreateObject_t>(lib.resolve("qovQueryObj_CreateObject"));
        QVERIFY(create);
        // Unknown class names and null both give no object.
        QVERIFY(!create("cNothing"));
        QVERIFY(!create(nullptr));

        QSqlDatabase db = fresh(engine);
        // The test takes ownership of every object the factory creates, through unique_ptr.
        std::unique_ptr<QObject> entry(create("qovQueryObj.IQueryObj"));
        QVERIFY(entry);
        bool ok = false;
        // setConn by connection name binds the thread. The other factory objects below then use
        // that binding without calling setConn themselves.
        QVERIFY(QMetaObject::invokeMethod(entry.get(), "setConn", Q_RETURN_ARG(bool, ok),
                                          Q_ARG(QString, db.connectionName())));
        QVERIFY(ok);
        QObject* queries = entry->property("cQueries").value<QObject*>();
        QVERIFY(queries);

        std::unique_ptr<QObject> q(create("cQuery"));
        QString id;
        QVERIFY(QMetaObject::invokeMethod(q.get(), "GetNextID", Q_RETURN_ARG(QString, id), Q_ARG(int, 3)));
        // Length 3 pads the first id of an empty table to 001.
        QCOMPARE(id, QStringLiteral("001"));
        q->setProperty("QueryID", id.toInt());
        q->setProperty("QueryName", QStringLiteral("动态"));
        q->setProperty("ProgID", QStringLiteral("ext.Client"));
        q->setProperty("IsForder", true);
        QVERIFY(
            QMetaObject::invokeMethod(queries, "DBAdd", Q_RETURN_ARG(bool, ok), Q_ARG(QObject*, q.get())));
        QVERIFY(ok);
        QVERIFY(QMetaObject::invokeMethod(queries, "LoadByProgID", Q_RETURN_ARG(bool, ok),
                                          Q_ARG(QString, QStringLiteral("ext.Client"))));
        QVERIFY(ok);
        int count = 0;
        QVERIFY(QMetaObject::invokeMethod(queries, "Count", Q_RETURN_ARG(int, count)));
        QCOMPARE(count, 1);
        QObject* item = nullptr;
        // A QVariant holding an int selects an item by position, here item 1.
        QVERIFY(QMetaObject::invokeMethod(queries, "Item", Q_RETURN_ARG(QObject*, item),
                                          Q_ARG(QVariant, QVariant(1))));
        QVERIFY(item);
        QCOMPARE(item->property("QueryName").toString(), QStringLiteral("动态"));
        QCOMPARE(item->property("IsForder").toBool(), true);
        // Key_QueryID reads 1 because storing set the stored key from QueryID 1.
        QCOMPARE(item->property("Key_QueryID").toInt(), 1);

        std::unique_ptr<QObject> conditions(create("cConditions"));
        std::unique_ptr<QObject> c(create("cCondition"));
        c->setProperty("QueryID", 1);
        c->setProperty("FieldName", QStringLiteral("Price"));
        // This cConditions was made separately, yet it runs on the connection that the entry
        // object bound.
        QVERIFY(QMetaObject::invokeMethod(conditions.get(), "DBAdd", Q_RETURN_ARG(bool, ok),
                                          Q_ARG(QObject*, c.get())));
        QVERIFY(ok);
        QVERIFY(QMetaObject::invokeMethod(conditions.get(), "LoadByQueryID", Q_RETURN_ARG(bool, ok),
                                          Q_ARG(QString, QStringLiteral("1"))));
        QVERIFY(ok);
        QVERIFY(QMetaObject::invokeMethod(conditions.get(), "Count", Q_RETURN_ARG(int, count)));
        QCOMPARE(count, 1);
    }
};

QTEST_MAIN(tst_QueryObjClient)
#include "tst_QueryObjClient.moc"
