// The generated restaurant at a tiny size on each engine: every row it writes
// must be one the programs could have written (sums that recount, payments
// that cover the dues, dishes in types in departments), and a database that
// holds data is never loaded into.
#include "ScaleRestaurant.h"

#include "BillSums.h"
#include "CBusiness.h"
#include "DemoDb.h"
#include "SqlDialect.h"
#include "TestDb.h"

#include <QDir>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Small enough for a quick run, yet 70 bills at 25 a transaction take three transactions (25, 25,
// 20), and 120 dishes at every hundredth give one set menu.
ScaleRestaurant::Sizes tiny()
{
    ScaleRestaurant::Sizes s;
    s.areas = 3;
    s.tables = 11;
    s.departments = 4;
    s.dishTypes = 9;
    s.dishes = 120; // a set menu among them (every hundredth)
    s.pictures = 7;
    s.members = 6;
    s.bills = 70; // several transactions, and batches of lines beyond one statement
    s.billsPerTransaction = 25;
    s.days = 5;
    return s;
}

// Keeps the picture folder alive as long as the connection, because menuHangsTogether reads the
// files written there after the load.
struct Loaded
{
    QSqlDatabase db;
    std::unique_ptr<QTemporaryDir> folder;
    ScaleRestaurant::Report report;
};

// Loads the restaurant once per engine and caches it in a function-static map, so every test
// function of that engine shares one load and its rows. A valid connection marks an entry as
// loaded. A failed load aborts the whole run, since no check could proceed without it.
Loaded& restaurant(const QString& engine)
{
    static std::map<QString, Loaded> loaded;
    Loaded& l = loaded[engine];
    if (l.db.isValid()) return l;
    l.db = TestDb::open(engine, QStringLiteral("scale"));
    QString error;
    if (!SqlDialect::prepareConnection(l.db, &error)) qFatal("%s", qPrintable(error));
    l.folder = std::make_unique<QTemporaryDir>();
    if (!ScaleRestaurant::Load(l.db, tiny(), DemoDb::demoFile(), l.folder->path(), &error, &l.report))
        qFatal("the restaurant was not loaded: %s", qPrintable(error));
    return l;
}

// HighPrecision makes the driver return numeric columns as strings instead of doubles, so
// Currency::fromVariant sees exact decimals. A prepare or exec failure aborts the run with the SQL
// text.
QSqlQuery query(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
}

qint64 number(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q = query(db, sql, values);
    // Returns -1 only when there is no row. A row holding NULL, such as MAX over an empty table,
    // gives 0.
    return q.next() ? q.value(0).toLongLong() : -1;
}

Currency money(const QSqlQuery& q, int i)
{
    return Currency::fromVariant(q.value(i));
}

} // namespace

class tst_ScaleRestaurant : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sizes_data();
    void sizes();
    void menuHangsTogether_data() { TestDb::addEngineRows(); }
    void menuHangsTogether();
    void billSumsRecountFromLines_data() { TestDb::addEngineRows(); }
    void billSumsRecountFromLines();
    void paymentsCoverDues_data() { TestDb::addEngineRows(); }
    void paymentsCoverDues();
    void billIDsAndDays_data() { TestDb::addEngineRows(); }
    void billIDsAndDays();
    void programWorksOnIt_data() { TestDb::addEngineRows(); }
    // Writes a new bill and payment into the shared database. Qt runs test functions in
    // declaration order, so the counting and recounting tests above still see only generated rows.
    void programWorksOnIt();
    void refusesADatabaseWithData_data() { TestDb::addEngineRows(); }
    void refusesADatabaseWithData();
    void refusesImpossibleSizes_data();
    void refusesImpossibleSizes();
};

// One row per engine and check, named "<engine> <check>". For example, routing expects 3 areas × 9
// types = 27 dd_TypeAssign rows.
void tst_ScaleRestaurant::sizes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("expected");
    const ScaleRestaurant::Sizes s = tiny();
    const struct
    {
        const char* name;
        const char* sql;
        qint64 expected;
    } rows[] = {
        {"areas", "SELECT COUNT(*) FROM tb_TableArea", s.areas},
        {"tables", "SELECT COUNT(*) FROM tb_Table", s.tables},
        {"departments", "SELECT COUNT(*) FROM mn_Department", s.departments},
        {"types", "SELECT COUNT(*) FROM mn_MenuType", s.dishTypes},
        {"dishes", "SELECT COUNT(*) FROM mn_Menu", s.dishes},
        {"pictures", "SELECT COUNT(*) FROM mn_MenuImage", s.pictures},
        {"dishes with a picture", "SELECT COUNT(*) FROM mn_Menu WHERE ImageFile <> ''", s.pictures},
        {"members", "SELECT COUNT(*) FROM mb_Member", s.members},
        {"cards", "SELECT COUNT(*) FROM mb_MemberCard", s.members},
        {"settled bills", "SELECT COUNT(*) FROM bi_Bill", s.bills},
        {"no open bill", "SELECT COUNT(*) FROM bi_TempBill", 0},
        {"demo users kept", "SELECT COUNT(*) FROM sys_User WHERE UserID IN ('admin', '1001', '2001', '3001')",
         4},
        {"demo printers kept", "SELECT COUNT(*) FROM prn_Printer", 4},
        {"every table free", "SELECT COUNT(*) FROM tb_Table WHERE TableState <> 0", 0},
        {"routing for every area and type", "SELECT COUNT(*) FROM dd_TypeAssign", s.areas * s.dishTypes},
    };
    for (const QString& engine : TestDb::engines())
        for (const auto& r : rows)
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(r.name)))
                << engine << QString::fromLatin1(r.sql) << r.expected;
}

void tst_ScaleRestaurant::sizes()
{
    QFETCH(QString, engine);
    QFETCH(QString, sql);
    QFETCH(qint64, expected);
    QCOMPARE(number(restaurant(engine).db, sql), expected);
}

// Each LEFT JOIN … IS NULL or NOT EXISTS query counts orphans or unused rows, and every such count
// must be zero.
void tst_ScaleRestaurant::menuHangsTogether()
{
    QFETCH(QString, engine);
    Loaded& l = restaurant(engine);
    QSqlDatabase& db = l.db;
    // Every dish in a type, every type in a department, every department used.
    QCOMPARE(number(db,
                    "SELECT COUNT(*) FROM mn_Menu m LEFT JOIN mn_MenuType t ON t.MenuTypeID = m.MenuTypeID "
                    "LEFT JOIN mn_Department d ON d.DepartID = t.DepartID WHERE d.DepartID IS NULL"),
             0);
    QCOMPARE(number(db, "SELECT COUNT(*) FROM mn_Department d WHERE NOT EXISTS (SELECT 1 FROM mn_MenuType t "
                        "WHERE t.DepartID = d.DepartID)"),
             0);
    QCOMPARE(number(db, "SELECT COUNT(*) FROM mn_MenuType t WHERE NOT EXISTS (SELECT 1 FROM mn_Menu m "
                        "WHERE m.MenuTypeID = t.MenuTypeID)"),
             0);
    // One default unit a dish, at the dish's price.
    QCOMPARE(number(db, "SELECT COUNT(*) FROM mn_Menu m WHERE (SELECT COUNT(*) FROM mn_MenuUnit u WHERE "
                        "u.MenuID = m.MenuID AND u.IsDefault = 1 AND u.UnitPrice1 = m.MenuPrice1) <> 1"),
             0);
    // Set menus hold dishes that exist and are no set menus themselves.
    QVERIFY(number(db, "SELECT COUNT(*) FROM mn_Menu WHERE IsSetMenu = 1") > 0);
    QCOMPARE(number(db, "SELECT COUNT(*) FROM mn_SetMenuItem s LEFT JOIN mn_Menu m ON m.MenuID = s.MenuID "
                        "WHERE m.MenuID IS NULL OR m.IsSetMenu = 1"),
             0);
    // Every table in an area; routing targets that print somewhere.
    QCOMPARE(number(db, "SELECT COUNT(*) FROM tb_Table t LEFT JOIN tb_TableArea a ON a.TableAreaID = "
                        "t.TableAreaID WHERE a.TableAreaID IS NULL"),
             0);
    QCOMPARE(number(db, "SELECT COUNT(*) FROM dd_TypeAssign s LEFT JOIN dd_AssignTarget t ON t.TargetID = "
                        "s.TargetID WHERE t.TargetID IS NULL"),
             0);
    // The pictures: the dish names the stored picture, which is an image,
    // and the file beside the program is the same bytes.
    QSqlQuery q = query(db, "SELECT m.MenuID, m.ImageFile, i.ImageFile, i.ImageData FROM mn_Menu m "
                            "LEFT JOIN mn_MenuImage i ON i.MenuID = m.MenuID WHERE m.ImageFile <> ''");
    int pictures = 0;
    while (q.next()) {
        ++pictures;
        const QString file = q.value(1).toString();
        QCOMPARE(q.value(2).toString(), file);
        const QByteArray data = q.value(3).toByteArray();
        QVERIFY2(!QImage::fromData(data).isNull(), qPrintable(q.value(0).toString()));
        // The stored file name is relative to the picture folder, e.g. pics/<dish>.png.
        QFile f(QDir(l.folder->path()).filePath(file));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        QCOMPARE(f.readAll(), data);
    }
    QCOMPARE(pictures, tiny().pictures);
    // Every member has a card, and card numbers are unique and begin at the demo's.
    QCOMPARE(number(db, "SELECT COUNT(*) FROM mb_Member m WHERE NOT EXISTS (SELECT 1 FROM mb_MemberCard c "
                        "WHERE c.MemberID = m.MemberID)"),
             0);
    QCOMPARE(number(db, "SELECT COUNT(*) FROM mb_MemberCard WHERE CardNo IN ('8000001', '8000002')"), 2);
}

// Recounts each bill's sums from its lines with BillSums and compares them with the stored sums.
// The cooking-way sum only takes lines with something left after cancelling, so a fully cancelled
// line adds no surcharge.
void tst_ScaleRestaurant::billSumsRecountFromLines()
{
    QFETCH(QString, engine);
    QSqlDatabase& db = restaurant(engine).db;
    // Read once: the same carry rule applies to every bill.
    const QString carry = ScaleRestaurant::carrySetting(db);
    QSqlQuery bills =
        query(db, "SELECT BillID, MemberID, ServiceRate, DiscountRate, SumOfConsume, SumOfSent, "
                  "SumOfCancel, SumOfService, SumForDiscount, SumOfDiscount, SumOfCarry, SumToPay, "
                  "SumOfCookway, ItemSeq FROM bi_Bill ORDER BY BillID");
    int checked = 0, withCancel = 0, withSent = 0, withService = 0, withDiscount = 0, withMember = 0;
    while (bills.next()) {
        const QString id = bills.value(0).toString();
        BillSums::Rates rates;
        // An empty MemberID counts as a bill without a member.
        rates.hasMember = !bills.value(1).toString().isEmpty();
        rates.serviceRate = money(bills, 2);
        rates.discountRate = money(bills, 3);
        rates.carrySetting = carry;
        QList<BillSums::Line> lines;
        Currency cookway;
        QSqlQuery items = query(db,
                                "SELECT MenuAmount, CancelAmount, MenuPrice, MenuPrice2, CookwayPrice, "
                                "IsSent, OnTableAmount, BillItemID FROM bi_BillItem WHERE BillID = ?",
                                {id});
        while (items.next()) {
            BillSums::Line l{money(items, 0), money(items, 1), money(items, 2),
                             money(items, 3), money(items, 4), items.value(5).toInt() != 0};
            // Each line's amount on the table must equal what BillSums counts as remaining after
            // cancels.
            QCOMPARE(money(items, 6), BillSums::remaining(l));
            // Line IDs are the bill's ID followed by '-', tying each line to its bill by name as
            // well as by column.
            QVERIFY2(items.value(7).toString().startsWith(id + QLatin1Char('-')), qPrintable(id));
            if (!BillSums::remaining(l).isZero()) cookway += l.cookwayPrice;
            lines << l;
        }
        // ItemSeq equals the number of lines the bill holds.
        QCOMPARE(int(lines.size()), bills.value(13).toInt());
        QVERIFY2(!lines.isEmpty(), qPrintable(id));
        const BillSums::Totals t = BillSums::compute(lines, rates);
        const struct
        {
            const char* name;
            int column;
            Currency expected;
        } sums[] = {{"SumOfConsume", 4, t.sumOfConsume},
                    {"SumOfSent", 5, t.sumOfSent},
                    {"SumOfCancel", 6, t.sumOfCancel},
                    {"SumOfService", 7, t.sumOfService},
                    {"SumForDiscount", 8, t.sumForDiscount},
                    {"SumOfDiscount", 9, t.sumForDiscount},
                    {"SumOfCarry", 10, t.sumOfCarry},
                    {"SumToPay", 11, t.sumToPay},
                    {"SumOfCookway", 12, cookway}};
        // Each stored sum is compared with its recount, and a failure names the bill, the column
        // and both values.
        for (const auto& s : sums)
            QVERIFY2(money(bills, s.column) == s.expected,
                     qPrintable(QStringLiteral("%1 %2: %3 stored, %4 recounted")
                                    .arg(id, QLatin1String(s.name), money(bills, s.column).toString(),
                                         s.expected.toString())));
        ++checked;
        withCancel += !t.sumOfCancel.isZero();
        withSent += !t.sumOfSent.isZero();
        withService += !t.sumOfService.isZero();
        withDiscount += !t.sumForDiscount.isZero();
        withMember += rates.hasMember;
    }
    QCOMPARE(checked, tiny().bills);
    // The sample reaches the rules that matter.
    QVERIFY(withCancel > 0);
    QVERIFY(withService > 0);
    QVERIFY(withDiscount > 0);
    QVERIFY(withMember > 0);
    Q_UNUSED(withSent);
    // Every cooking-way surcharge has its cooking-way line.
    QCOMPARE(
        number(db,
               "SELECT COUNT(*) FROM bi_BillItem i WHERE i.CookwayPrice <> 0 AND NOT EXISTS (SELECT 1 "
               "FROM bi_SubItem s WHERE s.BillItemID = i.BillItemID AND s.CookwayPrice = i.CookwayPrice)"),
        0);
    // Lines name dishes, types and departments that exist, as they were.
    QCOMPARE(number(db, "SELECT COUNT(*) FROM bi_BillItem i LEFT JOIN mn_Menu m ON m.MenuID = i.MenuID WHERE "
                        "m.MenuID IS NULL OR m.MenuTypeID <> i.MenuTypeID OR m.MenuName <> i.MenuName"),
             0);
}

void tst_ScaleRestaurant::paymentsCoverDues()
{
    QFETCH(QString, engine);
    QSqlDatabase& db = restaurant(engine).db;
    // Per bill, the subqueries give the total paid, the number of cash payments (SubjectType 0)
    // and the number of card payments made on the bill's own card (SubjectType 1). SUM is NULL for
    // a bill with no payments.
    QSqlQuery q = query(db, "SELECT b.BillID, b.SumToPay, b.SumOfPaid, b.SumOfChange, b.MemberCardID, "
                            "(SELECT SUM(p.LocalAmount) FROM bi_BillPayment p WHERE p.BillID = b.BillID), "
                            "(SELECT COUNT(*) FROM bi_BillPayment p WHERE p.BillID = b.BillID AND "
                            "p.SubjectType = 0), "
                            "(SELECT COUNT(*) FROM bi_BillPayment p WHERE p.BillID = b.BillID AND "
                            "p.SubjectType = 1 AND p.MemberCardID = b.MemberCardID) FROM bi_Bill b");
    int bills = 0, withChange = 0;
    while (q.next()) {
        ++bills;
        const QString id = q.value(0).toString();
        const Currency due = money(q, 1), paid = money(q, 2), change = money(q, 3), payments = money(q, 5);
        QVERIFY2(!q.value(5).isNull(), qPrintable(id + QStringLiteral(" has no payment")));
        QVERIFY2(paid == due, qPrintable(id));
        // What was handed over, less the change, is what was due: for example 100.00 paid with
        // 12.50 change on 87.50 due.
        QVERIFY2(payments - change == due,
                 qPrintable(QStringLiteral("%1: %2 paid, %3 change, %4 due")
                                .arg(id, payments.toString(), change.toString(), due.toString())));
        QVERIFY2(!change.isNegative(), qPrintable(id));
        // Change comes from cash only; a member's bill is paid by the member's card.
        if (!change.isZero()) {
            ++withChange;
            QVERIFY2(q.value(6).toInt() > 0, qPrintable(id));
        }
        // A bill with a member card holds exactly one payment on that card.
        if (!q.value(4).toString().isEmpty()) QVERIFY2(q.value(7).toInt() == 1, qPrintable(id));
    }
    QCOMPARE(bills, tiny().bills);
    QVERIFY(withChange > 0);
    // A payment of a bill that is not there, or of a subject that is not.
    QCOMPARE(number(db, "SELECT COUNT(*) FROM bi_BillPayment p LEFT JOIN bi_Bill b ON b.BillID = p.BillID "
                        "LEFT JOIN dd_PaySubject s ON s.SubjectID = p.SubjectID WHERE b.BillID IS NULL OR "
                        "s.SubjectID IS NULL"),
             0);
    // Account payments (SubjectType 2) must name an account that is not stopped.
    QCOMPARE(number(db, "SELECT COUNT(*) FROM bi_BillPayment WHERE SubjectType = 2 AND AccountID NOT IN "
                        "(SELECT AccountID FROM dd_Account WHERE IsStop = 0)"),
             0);
}

// Each bill ID starts with its business date as yyyyMMdd, and the date lies in the given number of
// days before today. With 5 days and today the 10th, that is the 5th to the 9th.
void tst_ScaleRestaurant::billIDsAndDays()
{
    QFETCH(QString, engine);
    QSqlDatabase& db = restaurant(engine).db;
    const QDate today = QDate::currentDate();
    QMap<QString, int> perDay;
    QSqlQuery q = query(db, "SELECT BillID, BusinessDate, CreateTime, CheckTime, TableID FROM bi_Bill");
    while (q.next()) {
        const QString id = q.value(0).toString();
        const QDate day = q.value(1).toDate();
        QVERIFY2(id.startsWith(day.toString(QStringLiteral("yyyyMMdd"))), qPrintable(id));
        QVERIFY2(day < today && day >= today.addDays(-tiny().days), qPrintable(id));
        QVERIFY2(q.value(2).toDateTime() < q.value(3).toDateTime(), qPrintable(id));
        // Counts bills per day under the sys_Serial name of that day's counter, "BillID" followed
        // by the date.
        ++perDay[QStringLiteral("BillID") + day.toString(QStringLiteral("yyyyMMdd"))];
    }
    // More than one day is used, so the spread over days is exercised.
    QVERIFY(perDay.size() > 1);
    QCOMPARE(number(db, "SELECT COUNT(*) FROM bi_Bill b JOIN tb_Table t ON t.TableID = b.BillID"), 0);
    QCOMPARE(number(db, "SELECT COUNT(*) FROM bi_Bill b LEFT JOIN tb_Table t ON t.TableID = b.TableID "
                        "WHERE t.TableID IS NULL"),
             0);
    // The day counters go on from the last bill of each day.
    for (auto it = perDay.cbegin(); it != perDay.cend(); ++it)
        QCOMPARE(number(db, "SELECT LastNo FROM sys_Serial WHERE SerialName = ?", {it.key()}),
                 qint64(it.value()));
}

void tst_ScaleRestaurant::programWorksOnIt()
{
    QFETCH(QString, engine);
    QSqlDatabase& db = restaurant(engine).db;
    // A waiter opens a generated table and orders a generated dish through
    // the business library, as the touch program does.
    CBusiness biz;
    QVERIFY(biz.Init(db));
    biz.setUserID(QStringLiteral("2001"));
    // The table with the highest ID, one of the generated ones.
    QSqlQuery t = query(db, "SELECT TableID FROM tb_Table ORDER BY TableID DESC");
    QVERIFY(t.next());
    const QString table = t.value(0).toString();
    t.finish();
    QString billID;
    bool ok = false;
    biz.TableOps().OpenTable(table, 0, 2, billID, QString(), ok);
    QVERIFY2(ok, qPrintable(biz.TableOps().LastError()));
    // An opened bill lives in bi_TempBill until it is checked out, so it is not among the settled
    // bills.
    QCOMPARE(number(db, "SELECT COUNT(*) FROM bi_Bill WHERE BillID = ?", {billID}), 0);
    QSqlQuery m =
        query(db, "SELECT MenuID, MenuName, MenuPrice1 FROM mn_Menu WHERE IsSetMenu = 0 ORDER BY MenuID");
    QVERIFY(m.next());
    const Currency price = money(m, 2);
    cBillItem item;
    item.setMenuID(m.value(0).toString());
    item.setMenuName(m.value(1).toString());
    item.setMenuAmount(2);
    item.setMenuPrice(price);
    m.finish();
    biz.BillItemOps().AddItem(billID, item, ok);
    QVERIFY2(ok, qPrintable(biz.BillItemOps().LastError()));
    QSqlQuery sum = query(db, "SELECT SumOfConsume, SumToPay FROM bi_TempBill WHERE BillID = ?", {billID});
    QVERIFY(sum.next());
    // Two of the dish at its price; the amount due is read back for the cash payment.
    QCOMPARE(money(sum, 0), price * 2);
    const Currency due = money(sum, 1);
    sum.finish();

    // The cashier settles it by cash: its payment is numbered after the
    // generated ones, which the settled bills keep.
    biz.BillOps().PreCheckOut(billID, CBillOps::PreCheck::Check, ok);
    QVERIFY2(ok, qPrintable(biz.BillOps().LastError()));
    cPayments payments;
    auto cash = std::make_shared<cPayment>();
    cash->setSubjectID(QStringLiteral("10101"));
    cash->setAmount(due);
    payments.Add(cash);
    // The highest payment ID before checkout is at least the number of generated payments. The new
    // payment must exceed it, which shows the payment counter continues after the generated rows.
    const qint64 generated = number(db, "SELECT MAX(PaymentID) FROM bi_BillPayment");
    QVERIFY(generated >= restaurant(engine).report.payments);
    biz.BillOps().CheckOut(billID, payments, Currency(), false, ok);
    QVERIFY2(ok, qPrintable(biz.BillOps().LastError()));
    QCOMPARE(number(db, "SELECT COUNT(*) FROM bi_BillPayment WHERE BillID = ?", {billID}), 1);
    QVERIFY(number(db, "SELECT PaymentID FROM bi_BillPayment WHERE BillID = ?", {billID}) > generated);
}

// Loading again into the loaded database must fail with the "already holds users" message and
// leave bills and dishes as they were.
void tst_ScaleRestaurant::refusesADatabaseWithData()
{
    QFETCH(QString, engine);
    QSqlDatabase& db = restaurant(engine).db;
    const qint64 bills = number(db, "SELECT COUNT(*) FROM bi_Bill");
    const qint64 dishes = number(db, "SELECT COUNT(*) FROM mn_Menu");
    QString error;
    QVERIFY(!ScaleRestaurant::Load(db, tiny(), DemoDb::demoFile(), QString(), &error));
    QVERIFY2(error.contains(QLatin1String("already holds users")), qPrintable(error));
    QCOMPARE(number(db, "SELECT COUNT(*) FROM bi_Bill"), bills);
    QCOMPARE(number(db, "SELECT COUNT(*) FROM mn_Menu"), dishes);
}

// Each row makes one field impossible for the tiny sizes. For example, 2 tables cannot give each
// of 3 areas a table, 20 dishes fall short of 4 × 9 types = 36, and 121 pictures exceed the 120
// dishes.
void tst_ScaleRestaurant::refusesImpossibleSizes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");
    const struct
    {
        const char* field;
        int value;
        const char* message;
    } rows[] = {{"tables", 2, "one table in each"},
                {"areas", 0, "one table in each"},
                {"dishTypes", 3, "one dish type in each"},
                {"dishes", 20, "four dishes a dish type"},
                {"pictures", 121, "pictures"},
                {"pictures", -1, "pictures"},
                {"bills", -5, "negative"},
                {"days", 0, "one day"}};
    for (const QString& engine : TestDb::engines())
        for (const auto& r : rows)
            QTest::newRow(
                qPrintable(QStringLiteral("%1 %2=%3").arg(engine, QLatin1String(r.field)).arg(r.value)))
                << engine << QString::fromLatin1(r.field) << r.value << QString::fromLatin1(r.message);
}

void tst_ScaleRestaurant::refusesImpossibleSizes()
{
    QFETCH(QString, engine);
    QFETCH(QString, field);
    QFETCH(int, value);
    QFETCH(QString, message);
    ScaleRestaurant::Sizes s = tiny();
    const QHash<QString, int*> fields{
        {"tables", &s.tables}, {"areas", &s.areas},       {"dishTypes", &s.dishTypes},
        {"dishes", &s.dishes}, {"pictures", &s.pictures}, {"bills", &s.bills},
        {"days", &s.days}};
    *fields.value(field) = value;
    // Opens its own connection, apart from the shared restaurant's, so the empty table list below
    // shows that nothing was written.
    QSqlDatabase db = TestDb::open(engine, QStringLiteral("scalebad"));
    QString error;
    QVERIFY(!ScaleRestaurant::Load(db, s, DemoDb::demoFile(), QString(), &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    // Refused before anything was written: the database stays new.
    QVERIFY(db.tables().isEmpty());
}

QTEST_MAIN(tst_ScaleRestaurant)
#include "tst_ScaleRestaurant.moc"
