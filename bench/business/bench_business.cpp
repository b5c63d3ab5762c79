// Send of 20 lines (with one cooking way each, the order total and the
// kitchen tickets) and a checkout with two payment lines: through the
// library, and as the same rows written by bare SQL in one transaction.
// Run: bench_business (SQLite; PostgreSQL too when QOV_TEST_PG_HOST is set).

#include "CBusiness.h"
#include "Schema.h"
#include "SqlDialect.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 20;

struct Shop
{
    QSqlDatabase db;
    std::unique_ptr<CBusiness> biz;
    int nextSub = 0;
    int printLinesPerSend = 0;
};

Shop& shop(const QString& engine)
{
    static std::map<QString, Shop> shops;
    Shop& s = shops[engine];
    if (s.db.isValid()) return s;
    s.db = TestDb::open(engine, QStringLiteral("bench"));
    if (engine == QLatin1String("sqlite")) QSqlQuery(s.db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    QString error;
    if (!Schema::Ensure(s.db, &error)) qFatal("schema: %s", qPrintable(error));
    QSqlQuery q(s.db);
    for (const char* sql :
         {"INSERT INTO sys_User (UserID, UserName) VALUES ('1001', 'bench')",
          "INSERT INTO tb_TableArea (TableAreaID, TableAreaName, ServiceRate) VALUES ('A', 'hall', 0.1)",
          "INSERT INTO mn_Menu (MenuID, MenuName, NeedSubBill) VALUES ('M01', 'dish', 1)",
          "INSERT INTO prn_Printer (PrinterID, PrinterName, DriverType, Address) VALUES ('P1', 'kitchen', 0, "
          "'')",
          "INSERT INTO prn_Setting (SettingName, SettingValue) VALUES ('LocalPrinter', 'P1')",
          "INSERT INTO prn_Setting (SettingName, SettingValue) VALUES ('TotalBillPrinter', 'P1')",
          "INSERT INTO dd_AssignTarget (TargetID, TargetName, PrinterID) VALUES ('K1', 'kitchen', 'P1')",
          "INSERT INTO dd_PaySubject (SubjectID, SubjectName, Rate, SubjectType) VALUES ('10101', 'cash', 1, "
          "0)"})
        if (!q.exec(QString::fromLatin1(sql))) qFatal("%s", qPrintable(q.lastError().text()));
    for (int t = 0; t < 200; ++t)
        q.exec(
            QStringLiteral("INSERT INTO tb_Table (TableID, TableName, TableAreaID) VALUES ('T%1', 't', 'A')")
                .arg(t));
    s.biz = std::make_unique<CBusiness>();
    s.biz->Init(s.db);
    s.biz->setUserID(QStringLiteral("1001"));
    return s;
}

QString openBill(Shop& s)
{
    const int n = s.nextSub++;
    QString billID;
    bool ok = false;
    s.biz->TableOps().OpenTable(QStringLiteral("T%1").arg(n / 100), n % 100, 2, billID, QString(), ok);
    if (!ok) qFatal("open: %s", qPrintable(s.biz->TableOps().LastError()));
    return billID;
}

cBillItem line(int i)
{
    cBillItem it;
    it.setMenuID(QStringLiteral("M01"));
    it.setMenuName(QStringLiteral("dish %1").arg(i));
    it.setMenuUnitName(QStringLiteral("u"));
    it.setMenuAmount(1 + i % 3);
    it.setMenuPrice(10 + i);
    it.setMenuPrice2(9 + i);
    it.setAssignID(QStringLiteral("K1"));
    auto way = std::make_shared<cSubItem>();
    way->setCookwayID(QStringLiteral("C1"));
    way->setCookway(QStringLiteral("hot"));
    way->setCookwayPrice(2);
    way->setCookwayAmount(1);
    it.SubItems().Add(way);
    return it;
}

void sendLibrary(Shop& s, const QString& bill, bool batch)
{
    s.db.transaction();
    bool ok = true;
    if (batch) {
        QList<cBillItem> items;
        for (int i = 0; i < kLines; ++i)
            items << line(i);
        s.biz->BillItemOps().AddItems(bill, items, ok);
    } else {
        for (int i = 0; i < kLines && ok; ++i) {
            cBillItem it = line(i);
            s.biz->BillItemOps().AddItem(bill, it, ok);
        }
    }
    if (ok) s.biz->BillOps().PrintTotalBill(bill, ok);
    if (ok) s.biz->BillOps().PrintSubBill(0, bill, 0, 0, false, ok);
    if (!ok || !s.db.commit())
        qFatal("send: %s", qPrintable(s.biz->BillItemOps().LastError() + s.biz->BillOps().LastError()));
    s.biz->Printing().dropQueued();
}

bool run(QSqlQuery& q, const QString& sql, const QVariantList& v)
{
    q.prepare(sql);
    for (int i = 0; i < v.size(); ++i)
        q.bindValue(i, v[i]);
    if (!q.exec()) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return true;
}

// The rows a send writes, as bare statements: lines, cooking ways, the bill's
// sums, the split mark, one split record and the tickets with their lines.
void sendBare(Shop& s, const QString& bill)
{
    const QString now = SqlDialect::nowExpression(s.db);
    s.db.transaction();
    QSqlQuery item(s.db), sub(s.db), q(s.db);
    item.prepare(QStringLiteral(
                     "INSERT INTO bi_TempBillItem (BillItemID, BillID, MenuID, MenuName, MenuUnitName, "
                     "MenuAmount, MenuPrice, MenuPrice2, CookwayPrice, AssignID, CreateUserID, CreatePerson, "
                     "CreateTime) VALUES (?, ?, 'M01', ?, 'u', ?, ?, ?, 2, 'K1', '1001', 'bench', %1)")
                     .arg(now));
    sub.prepare(
        QStringLiteral("INSERT INTO bi_TempSubItem (BillItemID, LineNo, BillID, MenuID, CookwayID, Cookway, "
                       "CookwayPrice, CookwayAmount) VALUES (?, 1, ?, 'M01', 'C1', 'hot', 2, 1)"));
    for (int i = 0; i < kLines; ++i) {
        const QString id = bill + QStringLiteral("-x%1").arg(i);
        item.bindValue(0, id);
        item.bindValue(1, bill);
        item.bindValue(2, QStringLiteral("dish %1").arg(i));
        item.bindValue(3, 1 + i % 3);
        item.bindValue(4, 10 + i);
        item.bindValue(5, 9 + i);
        item.exec();
        sub.bindValue(0, id);
        sub.bindValue(1, bill);
        sub.exec();
    }
    run(q,
        QStringLiteral(
            "UPDATE bi_TempBill SET SumOfConsume = 1, SumOfService = 1, SumToPay = 1, ItemSeq = ? WHERE "
            "BillID = ?"),
        {kLines, bill});
    run(q, QStringLiteral("UPDATE bi_TempBillItem SET IsSubBill = 1 WHERE BillID = ?"), {bill});
    run(q,
        QStringLiteral("INSERT INTO bi_TempSubBill (SubBillID, BillID, TargetID, PrinterID, CreateUserID, "
                       "CreateTime) VALUES (?, ?, 'K1', 'P1', '1001', %1)")
            .arg(now),
        {bill + QStringLiteral("-S"), bill});
    QSqlQuery lineQ(s.db);
    lineQ.prepare(
        QStringLiteral("INSERT INTO prn_PrintJobItem (JobID, LineNo, LineText, Style) VALUES (?, ?, ?, 0)"));
    const int jobs = 3;
    for (int j = 0; j < jobs; ++j) {
        run(q,
            QStringLiteral(
                "INSERT INTO prn_PrintJob (JobKind, BillID, PrinterID, Title, State, CreateUserID, "
                "CreateTime) VALUES (0, ?, 'P1', 't', 0, '1001', %1) RETURNING JobID")
                .arg(now),
            {bill});
        q.next();
        const qint64 job = q.value(0).toLongLong();
        q.finish();
        for (int l = j; l < s.printLinesPerSend; l += jobs) {
            lineQ.bindValue(0, job);
            lineQ.bindValue(1, l + 1);
            lineQ.bindValue(2, QStringLiteral("line %1").arg(l));
            lineQ.exec();
        }
    }
    s.db.commit();
}

void checkOutLibrary(Shop& s, const QString& bill)
{
    cPayments pays;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_shared<cPayment>();
        p->setSubjectID(QStringLiteral("10101"));
        p->setAmount(1000);
        pays.Add(p);
    }
    bool ok = false;
    s.biz->BillOps().CheckOut(bill, pays, 0, true, ok);
    if (!ok) qFatal("checkout: %s", qPrintable(s.biz->BillOps().LastError()));
}

void checkOutBare(Shop& s, const QString& bill, const QString& tableID)
{
    const QString now = SqlDialect::nowExpression(s.db);
    s.db.transaction();
    QSqlQuery q(s.db);
    for (int i = 0; i < 2; ++i)
        run(q,
            QStringLiteral("INSERT INTO bi_TempBillPayment (BillID, SubjectID, SubjectName, Rate, Amount, "
                           "LocalAmount, CreateUserID, CreateTime) VALUES (?, '10101', 'cash', 1, 1000, "
                           "1000, '1001', %1)")
                .arg(now),
            {bill});
    run(q,
        QStringLiteral(
            "UPDATE bi_TempBill SET SumOfPaid = 2000, IsChecked = 1, CheckTime = %1 WHERE BillID = ?")
            .arg(now),
        {bill});
    const QStringList pairs{"bi_TempBill:bi_Bill", "bi_TempBillItem:bi_BillItem", "bi_TempSubItem:bi_SubItem",
                            "bi_TempSubBill:bi_SubBill", "bi_TempBillPayment:bi_BillPayment"};
    for (const QString& p : pairs) {
        const QStringList t = p.split(':');
        const QString cols = Schema::ColumnNames(t[0]).join(QStringLiteral(", "));
        run(q, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE BillID = ?").arg(t[1], cols, t[0]),
            {bill});
    }
    for (const QString& p : pairs)
        run(q, QStringLiteral("DELETE FROM %1 WHERE BillID = ?").arg(p.split(':')[0]), {bill});
    run(q, QStringLiteral("UPDATE tb_Table SET TableState = 0 WHERE TableID = ?"), {tableID});
    s.db.commit();
}

void BM_Send(benchmark::State& state, const QString& engine, int mode)
{
    Shop& s = shop(engine);
    if (s.printLinesPerSend == 0) {
        const QString bill = openBill(s);
        QSqlQuery c(s.db);
        c.exec(QStringLiteral("SELECT COUNT(*) FROM prn_PrintJobItem"));
        c.next();
        const int a = c.value(0).toInt();
        sendLibrary(s, bill, true);
        c.exec(QStringLiteral("SELECT COUNT(*) FROM prn_PrintJobItem"));
        c.next();
        s.printLinesPerSend = c.value(0).toInt() - a;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString bill = openBill(s);
        state.ResumeTiming();
        if (mode == 0)
            sendLibrary(s, bill, false);
        else if (mode == 1)
            sendLibrary(s, bill, true);
        else
            sendBare(s, bill);
    }
}

void BM_CheckOut(benchmark::State& state, const QString& engine, bool library)
{
    Shop& s = shop(engine);
    for (auto _ : state) {
        state.PauseTiming();
        const QString bill = openBill(s);
        sendLibrary(s, bill, true);
        QSqlQuery q(s.db);
        q.exec(QStringLiteral("SELECT TableID FROM bi_TempBill WHERE BillID = '%1'").arg(bill));
        q.next();
        const QString table = q.value(0).toString();
        q.finish();
        state.ResumeTiming();
        if (library)
            checkOutLibrary(s, bill);
        else
            checkOutBare(s, bill, table);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const QString& e : TestDb::engines()) {
        const std::string n = e.toStdString();
        benchmark::RegisterBenchmark((n + "/send20/library AddItem each").c_str(), BM_Send, e, 0)
            ->Iterations(150);
        benchmark::RegisterBenchmark((n + "/send20/library AddItems").c_str(), BM_Send, e, 1)
            ->Iterations(150);
        benchmark::RegisterBenchmark((n + "/send20/bare SQL").c_str(), BM_Send, e, 2)->Iterations(150);
        benchmark::RegisterBenchmark((n + "/checkout/library").c_str(), BM_CheckOut, e, true)
            ->Iterations(150);
        benchmark::RegisterBenchmark((n + "/checkout/bare SQL").c_str(), BM_CheckOut, e, false)
            ->Iterations(150);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
