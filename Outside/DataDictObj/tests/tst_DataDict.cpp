/*
 * Checks the dictionary records and lists against the demo restaurant database on each engine.
 * Most tests are data-driven with one row per engine. use() opens that engine's demo database
 * once, caches it, and makes it the shared dictionary connection before any record is built.
 * cleanup clears the connection after every test, so each test calls use() first, as badInput does
 * with sqlite. Lists are read through Item indices from 1 after Query, and a record load answers
 * false both for a missing row and for a failed read; lastError tells the two apart.
 */
#ifndef Q_MOC_RUN // moc cannot parse <compare>
#include "cAssignTarget.h"
#include "cCancelReason.h"
#include "cCookway.h"
#include "cCookwaySet.h"
#include "cDepartment.h"
#include "cMenu.h"
#include "cMenuImage.h"
#include "cMenuPart.h"
#include "cMenuType.h"
#include "cMenuUnit.h"
#include "cPriceRule.h"
#include "cRequest.h"
#include "cRequestType.h"
#include "cSetMenuItem.h"
#include "cSpecailType.h"
#include "cTaste.h"
#include "cTypeAssign.h"
#endif
#include "DemoDb.h"
#include "TestDb.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The dictionary read on the demo restaurant, on every engine.
class tst_DataDict : public QObject
{
    Q_OBJECT

    QHash<QString, QSqlDatabase> m_db;

    // Caching per engine keeps one open demo database for each engine across all tests, instead of
    // reopening it for every row.
    void use(const QString& engine)
    {
        if (!m_db.contains(engine)) m_db.insert(engine, DemoDb::open(engine, "dict"));
        CDictSystem().SetConnection(m_db.value(engine));
    }
    // Parses decimal text so expected prices are compared as Currency values.
    static Currency money(const char* text) { return Currency::fromString(QString::fromLatin1(text)); }

private Q_SLOTS:
    // Runs after every test function; the invalid connection keeps a test from reading through the
    // engine an earlier test chose.
    void cleanup() { CDictSystem::setConnection(QSqlDatabase()); }

    // Supplies the engine column that each test here fetches, with one row per engine.
    void dishes_data() { TestDb::addEngineRows(); }
    void dishes()
    {
        QFETCH(QString, engine);
        use(engine);
        cMenu m;
        QVERIFY(m.Load("1005"));
        QCOMPARE(m.MenuName(), QString("北京烤鸭"));
        QCOMPARE(m.MenuUnit(), QString("只"));
        QCOMPARE(m.MenuPrice1(), money("168"));
        QVERIFY(m.NeedSubBill());
        QVERIFY(!m.IsNull());
        // Drinks are not made in the kitchen.
        QVERIFY(m.Load("3001"));
        QVERIFY(!m.NeedSubBill());
        // Not found is no error and leaves nothing of the dish before.
        QVERIFY(!m.Load("no-dish"));
        QVERIFY(m.lastError().isEmpty());
        // The reset record answers empty text and a default Currency where dish 1005 had values.
        QCOMPARE(m.MenuName(), QString());
        QCOMPARE(m.MenuPrice1(), Currency());
    }

    // Conditions and orders of the ordering screens: field numbers are columns.
    void dishLists_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("dishes"); // in MenuID order
        // Every engine gets the same seven cases, named for what they check. Empty results for the
        // percent, underscore and quote rows show those characters are matched as text, not as
        // patterns or SQL.
        for (const QString& e : TestDb::engines()) {
            // Prefixing the engine keeps row names distinct across engines.
            auto row = [&](const char* name) { return &QTest::newRow(qPrintable(e + ": " + name)); };
            *row("type 201") << e << 4 << 1 << QVariant("201") << QStringList{"2001", "2002", "2003"};
            *row("spell code contains") << e << 3 << 6 << QVariant("jd") << QStringList{"1001"};
            *row("code like") << e << 1 << 6 << QVariant("300") << QStringList{"3001", "3002", "3003"};
            *row("sold out") << e << 19 << 1 << QVariant(true) << QStringList{"1202"};
            *row("percent is literal") << e << 3 << 6 << QVariant("%") << QStringList{};
            *row("underscore is literal") << e << 1 << 6 << QVariant("_00") << QStringList{};
            *row("quote is data") << e << 2 << 1 << QVariant("x' OR '1'='1") << QStringList{};
        }
    }
    void dishLists()
    {
        QFETCH(QString, engine);
        QFETCH(int, field);
        QFETCH(int, op);
        QFETCH(QVariant, value);
        QFETCH(QStringList, dishes);
        use(engine);
        cMenus list;
        // AddCondition answers false for a refused term, as badInput checks.
        QVERIFY(list.AddCondition(field, op, value, 1));
        // Ordering by field 1 makes the result comparable with the expected lists, which are in
        // MenuID order.
        QVERIFY(list.AddOrder(1, 1));
        QVERIFY2(list.Query(), qPrintable(list.lastError()));
        QStringList got;
        // Items are numbered from 1 to Count inclusive.
        for (int i = 1; i <= list.Count(); ++i)
            got << list.Item(i)->MenuID();
        QCOMPARE(got, dishes);
    }

    // The sold-out screen writes IsNull through the list, inside the
    // caller's transaction: a rollback undoes it.
    void soldOutWriteJoinsTransaction_data() { TestDb::addEngineRows(); }
    void soldOutWriteJoinsTransaction()
    {
        QFETCH(QString, engine);
        use(engine);
        // Copies of a QSqlDatabase share one connection, so this transaction covers the list's
        // write.
        QSqlDatabase db = CDictSystem::connection();
        cMenus list;
        // Loads the single dish whose field 1 is 1003.
        QVERIFY(list.loadBy(1, "1003"));
        QCOMPARE(list.Count(), 1);
        auto dish = list.Item(1);
        QVERIFY(db.transaction());
        dish->setIsNull(true);
        QVERIFY2(list.DBUPdate(*dish), qPrintable(list.lastError()));
        cMenu check;
        // Read back on the same connection, the uncommitted flag is already visible.
        QVERIFY(check.Load("1003") && check.IsNull());
        QVERIFY(db.rollback());
        // After the rollback the flag reads false again, which shows the write joined the
        // transaction.
        QVERIFY(check.Load("1003"));
        QVERIFY(!check.IsNull());
    }

    void unitsTypesAndSets_data() { TestDb::addEngineRows(); }
    void unitsTypesAndSets()
    {
        QFETCH(QString, engine);
        use(engine);
        cMenuUnits units;
        // Units of dish 1005 by field 1, ordered by field 2; the second is the half unit.
        units.AddCondition(1, 1, "1005", 1);
        units.AddOrder(2, 1);
        QVERIFY(units.Query());
        QCOMPARE(units.Count(), 2);
        QCOMPARE(units.Item(2)->UnitName(), QString("半只"));
        cMenuUnit unit;
        // The key order is dish code, then unit code.
        QVERIFY(unit.LoadByUnit("1005", "02"));
        QCOMPARE(unit.UnitPrice1(), money("88"));
        QCOMPARE(unit.UnitPrice2(), money("80"));
        // An unknown unit of a known dish is not found.
        QVERIFY(!unit.LoadByUnit("1005", "09"));

        cDepartments departs;
        departs.AddOrder(4, 1);
        departs.AddOrder(1, 1);
        QVERIFY(departs.Query());
        QCOMPARE(departs.Count(), 3);
        QCOMPARE(departs.Item(1)->DepartName(), QString("中厨"));
        cMenuTypes types;
        types.AddCondition(3, 1, "01", 1);
        types.AddOrder(5, 1);
        QVERIFY(types.Query());
        QCOMPARE(types.Count(), 4);
        QCOMPARE(types.Item(1)->MenuTypeName(), QString("热菜"));
        cMenuType type;
        QVERIFY(type.Load("201"));
        QCOMPARE(type.DepartID(), QString("02"));

        cSpecailTypes specials;
        specials.AddOrder(3, 1);
        QVERIFY(specials.Query());
        QCOMPARE(specials.Count(), 2);
        QCOMPARE(specials.Item(1)->SpecailTypeName(), QString("招牌菜"));

        cSetMenuItems set;
        set.AddCondition(1, 1, "1901", 1);
        set.AddOrder(2, 1);
        QVERIFY(set.Query());
        QCOMPARE(set.Count(), 4);
        // Of the four items ordered by field 2, the last is dish 3002, counted twice per set.
        QCOMPARE(set.Item(4)->MenuID(), QString("3002"));
        QCOMPARE(set.Item(4)->Amount(), money("2"));
    }

    void cookingWaysAndOptions_data() { TestDb::addEngineRows(); }
    void cookingWaysAndOptions()
    {
        QFETCH(QString, engine);
        use(engine);
        cCookwaySets sets;
        sets.AddOrder(3, 1);
        QVERIFY(sets.Query());
        QCOMPARE(sets.Count(), 3);
        cCookways ways;
        // Cooking-way set 101 holds five ways; its code matches dish type 101, which the parts
        // below are filtered by.
        ways.AddCondition(1, 1, "101", 1);
        QVERIFY(ways.Query());
        QCOMPARE(ways.Count(), 5);
        cCookway way;
        // The key is the set code, then the way code; way 04 needs an amount and costs 3.
        QVERIFY(way.LoadByKeys("101", "04"));
        QCOMPARE(way.CookwayName(), QString("加蛋"));
        QCOMPARE(way.CookwayPrice(), money("3"));
        QVERIFY(way.NeedAmount());

        cMenuParts parts;
        parts.AddCondition(1, 1, "101", 1);
        QVERIFY(parts.Query());
        QCOMPARE(parts.Count(), 4);

        cRequestType rt;
        // Request types 1 to 6 exist, and 7 does not.
        for (int i = 1; i <= 6; ++i)
            QVERIFY(rt.Load(QString::number(i)));
        QVERIFY(!rt.Load("7"));
        cRequests requests;
        requests.AddCondition(3, 1, "2", 1);
        QVERIFY(requests.Query());
        QCOMPARE(requests.Count(), 3);

        cTastes tastes;
        tastes.AddOrder(1, 1);
        QVERIFY(tastes.Query());
        QCOMPARE(tastes.Count(), 3);
        QCOMPARE(tastes.Item(2)->Option2(), QString("微辣"));

        cCancelReasons reasons;
        reasons.AddOrder(1, 1);
        QVERIFY(reasons.Query());
        QCOMPARE(reasons.Count(), 5);
        QCOMPARE(reasons.Item(1)->ReasonID(), QString("01"));
        QCOMPARE(reasons.Item(1)->ReasonText(), QString("客人退菜"));
    }

    // An unknown price rule leaves prices as they are: level 0, rate 1.
    void priceRules_data() { TestDb::addEngineRows(); }
    void priceRules()
    {
        QFETCH(QString, engine);
        use(engine);
        cPriceRule rule;
        // A record that was never loaded already reads level 0 and rate 1, the same values a
        // failed load returns to.
        QCOMPARE(rule.PriceLevel(), 0);
        QCOMPARE(rule.PriceRate(), Currency(1));
        QVERIFY(rule.Load("04"));
        QCOMPARE(rule.PriceLevel(), 1);
        // Discount 01 has no rule, so the level 1 from the earlier load is dropped.
        QVERIFY(!rule.Load("01"));
        QCOMPARE(rule.PriceLevel(), 0);
        QCOMPARE(rule.PriceRate(), Currency(1));
        // An empty key is just another miss.
        QVERIFY(!rule.Load(""));
        QCOMPARE(rule.PriceRate(), Currency(1));
    }

    void kitchenRouting_data() { TestDb::addEngineRows(); }
    void kitchenRouting()
    {
        QFETCH(QString, engine);
        use(engine);
        cTypeAssign assign;
        QVERIFY(assign.LoadByKeys("A", "201"));
        QCOMPARE(assign.TargetID(), QString("02"));
        QVERIFY(!assign.LoadByKeys("Z", "201")); // no target: the dish is not routed
        // A miss leaves no target from the earlier load.
        QCOMPARE(assign.TargetID(), QString());
        cAssignTarget target;
        QVERIFY(target.Load("02"));
        QCOMPARE(target.TargetName(), QString("点心部"));
        QCOMPARE(target.PrinterID(), QString("K2"));
    }

    void menuImages_data() { TestDb::addEngineRows(); }
    void menuImages()
    {
        QFETCH(QString, engine);
        use(engine);
        QTemporaryDir dir;
        cMenuImage img;
        // Dish 1001 starts with no picture row, so extraction answers the empty stored path.
        QVERIFY(!img.Load("1001"));
        QCOMPARE(img.ExtractImage(dir.path()), QString());
        // The explicit length keeps the embedded zero bytes; without it the array would end at the
        // first one.
        const QByteArray png("\x89PNG\r\n\x1a\n\0\0binary", 16);
        QVERIFY2(img.Save("1001", "pics/1001.png", png), qPrintable(img.lastError()));
        QVERIFY(img.Load("1001"));
        QCOMPARE(img.ImageFile(), QString("pics/1001.png"));
        const QString path = img.ExtractImage(dir.path());
        QVERIFY(path.startsWith(dir.path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), png);
        f.close();
        // Written once: an unchanged picture is not written again on the
        // next look, a changed one is.
        const QDateTime longAgo(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC);
        // Backdating the file lets the next extraction show whether it rewrote the file.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(longAgo, QFileDevice::FileModificationTime));
        f.close();
        // The bytes are the same, so the file is kept and its time stays backdated.
        QCOMPARE(img.ExtractImage(dir.path()), path);
        QCOMPARE(QFileInfo(path).lastModified(), longAgo);
        // The new data is four bytes longer, so the size check alone sends it to a rewrite.
        const QByteArray other = png + QByteArray("more");
        QVERIFY(img.Save("1001", "pics/1001.png", other));
        QVERIFY(img.Load("1001"));
        QCOMPARE(img.ExtractImage(dir.path()), path);
        QVERIFY(QFileInfo(path).lastModified() != longAgo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), other);
        f.close();
        // A dish code never leads the file out of the folder.
        QVERIFY(img.Save("../x", "", png));
        // The code ../x becomes ___x, so the file lands directly in the folder.
        QVERIFY(img.Load("../x"));
        QVERIFY(QFileInfo(img.ExtractImage(dir.path())).absolutePath() ==
                QFileInfo(dir.path()).absoluteFilePath());
        // Only a path stored: that path.
        QVERIFY(img.Save("1002", "pics/1002.jpg", QByteArray()));
        // Empty data is stored as null, so only the stored path comes back.
        QVERIFY(img.Load("1002"));
        QCOMPARE(img.ExtractImage(dir.path()), QString("pics/1002.jpg"));
    }

    void badInput()
    {
        use("sqlite");
        cMenus list;
        // Field 99 and op 42 are refused, and neither term is kept.
        QVERIFY(!list.AddCondition(99, 1, "x", 1));
        QVERIFY(!list.AddCondition(1, 42, "x", 1));
        QVERIFY(list.Query()); // the refused terms were not kept
        // With no terms kept, all 17 demo dishes are read.
        QCOMPARE(list.Count(), 17);
        // Without a connection nothing is read, and it says so.
        CDictSystem::setConnection(QSqlDatabase());
        cMenu m;
        QVERIFY(!m.Load("1001"));
        // Unlike a plain miss, a missing connection leaves lastError set.
        QVERIFY(!m.lastError().isEmpty());
        cMenus none;
        QVERIFY(!none.Query());
        // A failed query leaves the list empty.
        QCOMPARE(none.Count(), 0);
    }
};

QTEST_MAIN(tst_DataDict)
#include "tst_DataDict.moc"
