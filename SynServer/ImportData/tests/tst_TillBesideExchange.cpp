// A till's member-card payment and the exchange tools on the same card:
// whichever holds the card first, the other sees what it committed, so
// neither the payment nor the replayed or imported change is lost.
#include "PackageMaker.h"

#include "SqlDialect.h"

// moc need not read the library headers (it stumbles on <compare>).
#ifndef Q_MOC_RUN
#include "../../../Outside/BusinessObj/tests/BusinessFixture.h"
#endif

#include <QScopeGuard>
#include <QThread>

namespace {

// The till's restaurant on the office's database: one table, a dish, the
// member-card subject and member M1 (no discount) with card K1 (C1) holding
// 100, last changed at 09:00 and valid for a year.
bool seedTill(const SyncSite& office)
{
    for (const char* sql :
         {"INSERT INTO sys_User (UserID, UserName) VALUES ('1001', '王小二')",
          "INSERT INTO tb_TableArea (TableAreaID, TableAreaName, ListIndex, ServiceRate) VALUES ('A', "
          "'大厅', 1, 0)",
          "INSERT INTO tb_Table (TableID, TableName, TableAreaID) VALUES ('A01', '一号台', 'A')",
          "INSERT INTO mn_Menu (MenuID, MenuName, NeedSubBill) VALUES ('M01', '红烧肉', 0)",
          "INSERT INTO dd_PaySubject (SubjectID, SubjectName, Rate, SubjectType) VALUES ('20101', '会员卡', "
          "1, 1)",
          "INSERT INTO mb_Member (MemberID, MemberName, DiscountRate) VALUES ('M1', '张三', 1)"})
        if (!office.exec(QString::fromUtf8(sql))) return false;
    const QVariant valid =
        RecordValue::toDatabase(FieldType::DateTime, QDateTime::currentDateTime().addYears(1), office.db);
    return office.addCard("K1", "C1", "M1", "100") &&
           office.exec("UPDATE mb_MemberCard SET ModifyTime = ?, ValidDate = ?",
                       {office.time("2026-03-05 09:00:00"), valid});
}

// What the tool has to do to K1: replay a deposit of 50 of 11:00, or import
// a branch's K1 of 150 changed at 10:00. The tool's name.
QString toolWork(const SyncSite& office, bool replay)
{
    if (replay)
        return office.addLog("L1", "存款", "C1", "50", "0", "2026-03-05 11:00:00")
                   ? QStringLiteral("qovExportData")
                   : QString();
    SyncSite branch(QStringLiteral("sqlite"), QStringLiteral("till_branch"));
    QDir().mkpath(office.path("ForUpload"));
    const bool made =
        branch.addCard("K1", "C1", "M1", "150") &&
        branch.exec("UPDATE mb_MemberCard SET ModifyTime = ?", {branch.time("2026-03-05 10:00:00")}) &&
        makePackage(branch, office.path("ForUpload/BR01-1.pkg"));
    return made ? QStringLiteral("qovImportData") : QString();
}

// A bill of 30 at A01 with member M1 and card K1 on it; "" when refused.
QString memberBill(CBusiness& biz)
{
    QString bill;
    bool ok = false;
    biz.TableOps().OpenTable(QStringLiteral("A01"), 0, 2, bill, QString(), ok);
    QList<cBillItem> items{BusinessFixture::item("M01", "红烧肉", 1, 30, 30)};
    if (ok) biz.BillItemOps().AddItems(bill, items, ok);
    if (ok) biz.BillOps().SetMember(bill, QStringLiteral("M1"), QStringLiteral("K1"), ok);
    return ok ? bill : QString();
}

// The same through the office's own connection; why it was refused.
QString memberBill(const SyncSite& office, QString* why)
{
    CBusiness biz;
    biz.Init(office.db);
    biz.setUserID(QStringLiteral("1001"));
    const QString bill = memberBill(biz);
    *why = biz.BillOps().LastError();
    return bill;
}

// The checkout with one member-card line of 30; "" when settled, else why not.
QString payByCard(CBusiness& biz, const QString& bill)
{
    cPayments lines;
    auto card = std::make_shared<cPayment>();
    card->setSubjectID(QStringLiteral("20101"));
    card->setAmount(Currency(30));
    lines.Add(card);
    bool ok = false;
    biz.BillOps().CheckOut(bill, lines, Currency(), true, ok);
    return ok ? QString() : biz.BillOps().LastError();
}

// A till paying the bill by card on a connection and a thread of its own.
struct PayingTill
{
    QString refused = QStringLiteral("not run"), error; // "" once settled; why not
    std::unique_ptr<QThread> thread;
    PayingTill(const SyncSite& office, const QString& bill)
    {
        thread.reset(QThread::create([this, &office, bill] {
            BusinessFixture::asTerminal(
                office.db, office.db.connectionName() + QStringLiteral("_till"), QStringLiteral("1001"),
                [&](CBusiness& biz) { refused = payByCard(biz, bill); }, &error);
        }));
        thread->start();
    }
};

int rowsOfBill(const SyncSite& office, const char* table, const QString& bill)
{
    return office
        .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BillID = ?").arg(QLatin1String(table)), {bill})
        .toInt();
}

} // namespace

class tst_TillBesideExchange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The till has paid 30 of K1's 100 and not committed yet when the tool
    // starts; the tool waits for it and works on the 70 it committed: the
    // replay's deposit of 50 gives 120, and the import keeps the till's card
    // (changed now) over the package's older one.
    void tillPaysFirst_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("replay"); // else an import
        QTest::addColumn<QString>("balance");
        for (const QString& e : TestDb::engines()) {
            QTest::newRow(qPrintable(e + " replay")) << e << true << "120.0000";
            QTest::newRow(qPrintable(e + " import")) << e << false << "70.0000";
        }
    }
    void tillPaysFirst()
    {
        QFETCH(QString, engine);
        QFETCH(bool, replay);
        QFETCH(QString, balance);
        SyncSite office(engine, QStringLiteral("till_office"));
        QVERIFY(SqlDialect::prepareConnection(office.db, nullptr)); // the log mode the programs set
        QVERIFY(seedTill(office));
        const QString tool = toolWork(office, replay);
        QVERIFY(!tool.isEmpty());
        // SQLite: the tool waits on the till's write lock, reached after its
        // log line; PostgreSQL shows it waiting.
        const QString reached = replay ? QStringLiteral("....开始处理的操作日志: 共 1 条记录")
                                       : QStringLiteral("....加载数据包成功！");
        BusinessFixture::Till till(office.db, QStringLiteral("till"));
        const QString bill = memberBill(*till.biz);
        QVERIFY2(!bill.isEmpty(), qPrintable(till.biz->BillOps().LastError()));
        QVERIFY(SqlDialect::beginTransaction(till.db));
        auto rollback = qScopeGuard([&] { till.db.rollback(); });
        const QString refused = payByCard(*till.biz, bill);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        const QDateTime paidAt =
            RecordValue::normalise(
                FieldType::DateTime,
                TestDb::scalar(till.db, "SELECT ModifyTime FROM mb_MemberCard WHERE MemberCardID = 'K1'"))
                .toDateTime();
        const auto run = startTool(tool, office.path(), {QStringLiteral("QOV_SQLITE_BUSY_TIMEOUT=120000")});
        QVERIFY(engine == QLatin1String("postgres") ? TestDb::lockWaiters(office.db, 1)
                                                    : logShows(office, reached));
        rollback.dismiss();
        QVERIFY(till.db.commit());
        QCOMPARE(finished(*run), 0);
        office.use();
        const QString log = office.log().join('\n');
        QVERIFY2(office.money("C1", "Balance", 4) == balance,
                 qPrintable(office.money("C1", "Balance", 4) + QLatin1Char('\n') + log));
        QCOMPARE(office.card("C1", "ModifyTime").toDateTime(), paidAt);
        QCOMPARE(rowsOfBill(office, "bi_Bill", bill), 1);
        QCOMPARE(rowsOfBill(office, "mb_Consume", bill), 1);
        QCOMPARE(
            Currency::fromVariant(office.scalar("SELECT Amount FROM mb_Consume WHERE BillID = ?", {bill})),
            Currency(30));
        if (replay)
            QCOMPARE(office.scalar("SELECT Processed FROM mb_CardLog WHERE LogID = 'L1'").toInt(), 1);
        else
            QVERIFY2(log.contains(
                         QStringLiteral("........未导入的行: mb_MemberCard MemberCardID=K1: the row held is "
                                        "newer (%1, this one 2026-03-05 10:00:00.000), kept")
                             .arg(paidAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))),
                     qPrintable(log));
    }

    // PostgreSQL: the tool has read K1 and holds it, its write held up by a
    // third connection; the till's payment then waits for the tool and is
    // refused on the card the tool committed: nothing of the bill settles.
    void toolHoldsCardFirst_data()
    {
        QTest::addColumn<bool>("replay");
        QTest::newRow("replay") << true;
        QTest::newRow("import") << false;
    }
    void toolHoldsCardFirst()
    {
        if (!TestDb::engines().contains(QStringLiteral("postgres"))) QSKIP("no PostgreSQL server");
        QFETCH(bool, replay);
        SyncSite office(QStringLiteral("postgres"), QStringLiteral("held_office"));
        QVERIFY(seedTill(office));
        const QString tool = toolWork(office, replay);
        QVERIFY(!tool.isEmpty());
        QString why;
        const QString bill = memberBill(office, &why);
        QVERIFY2(!bill.isEmpty(), qPrintable(why));
        // Reading rows to change them passes a share lock of the table;
        // writing them waits for it.
        QSqlDatabase holder = TestDb::reopen(office.db, QStringLiteral("holder"));
        QVERIFY(holder.transaction());
        QVERIFY(QSqlQuery(holder).exec("LOCK TABLE mb_MemberCard IN SHARE MODE"));
        const auto letGo = [&] {
            if (holder.isOpen()) holder.rollback();
        };
        const auto release = qScopeGuard(letGo);
        const auto run = startTool(tool, office.path());
        QVERIFY(TestDb::lockWaiters(office.db, 1));
        PayingTill till(office, bill);
        const auto join = qScopeGuard([&] {
            letGo();
            till.thread->wait();
        });
        QVERIFY(TestDb::lockWaiters(office.db, 2));
        QVERIFY(holder.commit());
        holder.close();
        QCOMPARE(finished(*run), 0);
        QVERIFY(till.thread->wait(120000));
        QVERIFY2(till.error.isEmpty(), qPrintable(till.error));
        QCOMPARE(till.refused, QStringLiteral("the member card changed meanwhile"));
        office.use();
        QCOMPARE(office.money("C1", "Balance", 4), QStringLiteral("150.0000"));
        QCOMPARE(rowsOfBill(office, "bi_TempBill", bill), 1);
        QCOMPARE(rowsOfBill(office, "bi_Bill", bill), 0);
        QCOMPARE(rowsOfBill(office, "bi_TempBillPayment", bill), 0);
        QCOMPARE(rowsOfBill(office, "mb_Consume", bill), 0);
    }
    // PostgreSQL: a package carries member M1 and an older copy of M1's
    // card while a till pays with that card. The till has written the card
    // and is held (a trigger) before it adds to the member's total until the
    // import waits for it. The import takes the card before the member, as
    // the till does, so it waits for the till's commit instead of holding the
    // member the till reaches for next: the payment settles and the import
    // ends normally, keeping the till's newer card.
    void importAndTillTakeTheirRowsInOneOrder()
    {
        if (!TestDb::engines().contains(QStringLiteral("postgres"))) QSKIP("no PostgreSQL server");
        SyncSite office(QStringLiteral("postgres"), QStringLiteral("order_office"));
        QVERIFY(seedTill(office));
        {
            SyncSite branch(QStringLiteral("sqlite"), QStringLiteral("order_branch"));
            QDir().mkpath(office.path("ForUpload"));
            BranchPackage what;
            what.members = true;
            QVERIFY(branch.addMember("M1", QStringLiteral("张三")) &&
                    branch.addCard("K1", "C1", "M1", "150") &&
                    branch.exec("UPDATE mb_MemberCard SET ModifyTime = ?",
                                {branch.time("2026-03-05 10:00:00")}) &&
                    makePackage(branch, office.path("ForUpload/BR01-1.pkg"), what));
        }
        QString why;
        const QString bill = memberBill(office, &why);
        QVERIFY2(!bill.isEmpty(), qPrintable(why));
        constexpr int kHold = 4712;
        QVERIFY(TestDb::holdUpdatesOf(office.db, QStringLiteral("mb_MemberCard"), kHold));
        QVERIFY(office.exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kHold)));
        bool held = true;
        const auto letGo = [&] {
            if (held) office.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kHold));
            held = false;
        };
        PayingTill till(office, bill);
        const auto join = qScopeGuard([&] {
            letGo();
            till.thread->wait();
        });
        QVERIFY(TestDb::lockWaiters(office.db, 1, QStringLiteral("advisory")));
        const auto run = startTool(QStringLiteral("qovImportData"), office.path());
        QVERIFY(TestDb::lockWaiters(office.db, 2));
        letGo();
        QVERIFY(till.thread->wait(120000));
        QCOMPARE(finished(*run), 0);
        QVERIFY2(till.error.isEmpty(), qPrintable(till.error));
        office.use();
        const QString log = office.log().join('\n');
        QVERIFY2(till.refused.isEmpty(), qPrintable(till.refused + QLatin1Char('\n') + log));
        QVERIFY2(log.contains(QStringLiteral("....导入数据包成功！")) &&
                     !log.contains(QLatin1String("deadlock"), Qt::CaseInsensitive),
                 qPrintable(log));
        QCOMPARE(office.money("C1", "Balance", 4), QStringLiteral("70.0000"));
        QCOMPARE(rowsOfBill(office, "bi_Bill", bill), 1);
        QCOMPARE(rowsOfBill(office, "mb_Consume", bill), 1);
    }
};

QTEST_MAIN(tst_TillBesideExchange)
#include "tst_TillBesideExchange.moc"
