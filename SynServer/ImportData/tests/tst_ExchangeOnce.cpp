// Member data exchange on the real programs when rows arrive twice, late,
// out of order or during a lock: every change is applied exactly once, a
// package is refused only for its content, and money stays exact.
#include "PackageMaker.h"

#include "SqlDialect.h"

namespace {

QString month()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
}

int importRun(const SyncSite& office, const QStringList& env = {})
{
    return runTool(QStringLiteral("qovImportData"), office.path(), env);
}

int exportRun(const SyncSite& office)
{
    return runTool(QStringLiteral("qovExportData"), office.path());
}

// A tool to run: its name and its program folder.
struct Run
{
    QString tool;
    QString folder;
};

// Two tools on one PostgreSQL database, in turn: a third connection holds a
// lock (the statement given); the first tool is started and waits for it,
// then the second, until it waits too (for the lock or for the first); then
// the lock goes and both run to their end, each with exit code 0.
void runInTurn(const SyncSite& site, const char* lock, const Run& first, const Run& second)
{
    QSqlDatabase holder = TestDb::reopen(site.db, QStringLiteral("holder"));
    QVERIFY(holder.transaction());
    QVERIFY(QSqlQuery(holder).exec(QLatin1String(lock)));
    const auto one = startTool(first.tool, first.folder);
    QVERIFY(TestDb::lockWaiters(site.db, 1));
    const auto two = startTool(second.tool, second.folder);
    QVERIFY(TestDb::lockWaiters(site.db, 2));
    QVERIFY(holder.commit());
    holder.close();
    QCOMPARE(finished(*one), 0);
    QCOMPARE(finished(*two), 0);
}

} // namespace

class tst_ExchangeOnce : public QObject
{
    Q_OBJECT

    // The run log of the office as one text, for messages.
    static QString logOf(const SyncSite& office)
    {
        office.use();
        return office.log().join('\n');
    }

private Q_SLOTS:
    // A card-log entry that arrives again in a new package is applied once:
    // its copy never comes back unprocessed.
    void cardLogAppliedOnce_data() { TestDb::addEngineRows(); }
    void cardLogAppliedOnce()
    {
        QFETCH(QString, engine);
        SyncSite office(engine, QStringLiteral("once_office"));
        SyncSite branch(QStringLiteral("sqlite"), QStringLiteral("once_branch"));
        QDir().mkpath(office.path("ForUpload"));
        QVERIFY(office.addCard("K1", "C1", "M1", "114.75", "7.5"));
        QVERIFY(branch.addLog("L1", "存款", "C1", "100", "0.5", "2026-03-05 09:00:00"));
        BranchPackage log;
        log.cards = false;
        log.cardLog = true;
        for (int round = 1; round <= 3; ++round) {
            QVERIFY(makePackage(branch, office.path(QStringLiteral("ForUpload/BR01-%1.pkg").arg(round)), log));
            QCOMPARE(importRun(office), 0);
            QCOMPARE(office.files("ForUpload"), QStringList());
            QCOMPARE(exportRun(office), 0);
            QVERIFY2(office.money("C1", "Balance", 4) == "214.7500", qPrintable(logOf(office)));
            QCOMPARE(office.money("C1", "Points", 4), QStringLiteral("7.0000"));
            QCOMPARE(office.scalar("SELECT Processed FROM mb_CardLog WHERE LogID = 'L1'").toInt(), 1);
        }
        QVERIFY2(logOf(office).contains("........未导入的行: mb_CardLog LogID=L1: received before, not applied again"),
                 qPrintable(logOf(office)));
    }

    // Consumption rows numbered 1 by two branches are two rows here; the
    // office's own next consumption still gets its number; a row sent again
    // is taken once.
    void consumeOfTwoBranches_data() { TestDb::addEngineRows(); }
    void consumeOfTwoBranches()
    {
        QFETCH(QString, engine);
        SyncSite office(engine, QStringLiteral("consume_office"));
        SyncSite br1(QStringLiteral("sqlite"), QStringLiteral("consume_br1"));
        SyncSite br2(QStringLiteral("sqlite"), QStringLiteral("consume_br2"));
        QDir().mkpath(office.path("ForUpload"));
        const QString insert = QStringLiteral(
            "INSERT INTO mb_Consume (MemberID, CardNo, BillID, Amount, Balance, ConsumeTime, UserID) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)");
        QVERIFY(br1.exec(insert, {"M1", "C1", "B1", "10.5", "89.5", br1.time("2026-03-05 09:00:00"), "u1"}));
        QVERIFY(br2.exec(insert, {"M2", "C2", "B1", "20.25", "9.75", br2.time("2026-03-05 09:05:00"), "u2"}));
        BranchPackage consume;
        consume.cards = false;
        consume.consume = true;
        QVERIFY(makePackage(br1, office.path("ForUpload/BR01-1.pkg"), consume));
        consume.source = QStringLiteral("BR02");
        QVERIFY(makePackage(br2, office.path("ForUpload/BR02-1.pkg"), consume));
        QCOMPARE(importRun(office), 0);
        QVERIFY2(office.files("ForUpload").isEmpty(), qPrintable(logOf(office)));
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM mb_Consume").toInt(), 2);
        const auto amount = [&](const char* source) {
            return Currency::fromVariant(office.scalar(
                                             "SELECT Amount FROM mb_Consume WHERE SourceName = ? AND SourceConsumeID = 1",
                                             {QLatin1String(source)}))
                .toString(4);
        };
        QCOMPARE(amount("BR01"), QStringLiteral("10.5000"));
        QCOMPARE(amount("BR02"), QStringLiteral("20.2500"));

        // The office's own consumption, as a member-card payment writes it.
        QVERIFY(office.exec(insert, {"M3", "C3", "B7", "3", "97", office.time("2026-03-05 10:00:00"), "u0"}));
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM mb_Consume WHERE BillID = 'B7'").toInt(), 1);

        // BR01 sends its row again in a new package: it stays one row.
        consume.source = QStringLiteral("BR01");
        QVERIFY(makePackage(br1, office.path("ForUpload/BR01-2.pkg"), consume));
        QCOMPARE(importRun(office), 0);
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM mb_Consume").toInt(), 3);
        QCOMPARE(amount("BR01"), QStringLiteral("10.5000"));
        QVERIFY(office.exec(insert, {"M3", "C3", "B8", "4", "93", office.time("2026-03-05 10:05:00"), "u0"}));
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM mb_Consume").toInt(), 4);
        QVERIFY2(logOf(office).contains(
                     "........未导入的行: mb_Consume SourceName=BR01 SourceConsumeID=1: received before, not applied again"),
                 qPrintable(logOf(office)));
    }

    // Another connection holds the write lock: the package stays in the
    // upload folder (not in the error folder), the log says why and how long
    // it has waited since it arrived, and the next run applies it.
    void lockedDatabaseKeepsPackage_data() { TestDb::addEngineRows(); }
    void lockedDatabaseKeepsPackage()
    {
        QFETCH(QString, engine);
        SyncSite office(engine, QStringLiteral("lock_office"));
        SyncSite branch(QStringLiteral("sqlite"), QStringLiteral("lock_branch"));
        QVERIFY(SqlDialect::prepareConnection(office.db, nullptr)); // the log mode the programs set
        QDir().mkpath(office.path("ForUpload"));
        QVERIFY(branch.addCard("K1", "C1", "M1", "10.125"));
        QVERIFY(makePackage(branch, office.path("ForUpload/BR01-1.pkg")));
        {
            QFile upload(office.path("ForUpload/BR01-1.pkg"));
            QVERIFY(upload.open(QIODevice::ReadWrite));
            QVERIFY(upload.setFileTime(QDateTime::currentDateTime().addSecs(-(50 * 3600 + 1800)),
                                       QFileDevice::FileModificationTime));
        }
        QSqlDatabase holder = TestDb::reopen(office.db, QStringLiteral("holder"));
        QStringList env;
        if (engine == QLatin1String("sqlite")) {
            // The lock is held for the whole run: the tool need not wait long to see it.
            QVERIFY(TestDb::exec(holder, "BEGIN IMMEDIATE"));
            env << QStringLiteral("QOV_SQLITE_BUSY_TIMEOUT=0");
        } else {
            QVERIFY(holder.transaction());
            QVERIFY(QSqlQuery(holder).exec("LOCK TABLE mb_MemberCard IN EXCLUSIVE MODE"));
            env << QStringLiteral("PGOPTIONS=-c lock_timeout=1");
        }
        QCOMPARE(importRun(office, env), 0);
        QCOMPARE(office.files("ForUpload"), QStringList{"BR01-1.pkg"});
        QCOMPARE(office.files("ErrPackage/" + month()), QStringList());
        QCOMPARE(office.files("Temp"), QStringList());
        const QString log = logOf(office);
        QVERIFY2(log.contains("....导入数据包失败，原因可能是暂时的，留待下次导入！错误信息:"), qPrintable(log));
        QVERIFY2(log.contains("....BR01-1.pkg 上传后已等待50小时"), qPrintable(log));
        if (engine == QLatin1String("sqlite"))
            QVERIFY(TestDb::exec(holder, "ROLLBACK"));
        else
            QVERIFY(holder.rollback());
        holder.close();

        QCOMPARE(importRun(office), 0);
        QCOMPARE(office.files("ForUpload"), QStringList());
        QCOMPARE(office.money("C1", "Balance", 4), QStringLiteral("10.1250"));
        QCOMPARE(office.files("ErrPackage/" + month()), QStringList());
    }

    // Two exports from two program folders on one database replay each
    // deposit once. Both counted the entries as pending while a third
    // connection held a lock; the second reads them again as the writer and
    // finds them taken. On PostgreSQL the first waits to mark its first
    // entry, C0 changed; a second that went by what it counted would wait
    // for that card and then replay C1 on top of the first's commit.
    void twoExportsReplayOnce_data() { TestDb::addEngineRows(); }
    void twoExportsReplayOnce()
    {
        QFETCH(QString, engine);
        SyncSite office(engine, QStringLiteral("twice_office"));
        SyncSite other(office, QStringLiteral("twice_other"));
        QVERIFY(SqlDialect::prepareConnection(office.db, nullptr)); // the log mode the programs set
        QVERIFY(office.addCard("K0", "C0", "M1", "100"));
        QVERIFY(office.addCard("K1", "C1", "M1", "100"));
        QVERIFY(office.addLog("L0", "存款", "C0", "50", "0", "2026-03-05 08:00:00"));
        QVERIFY(office.addLog("L1", "存款", "C1", "100", "0", "2026-03-05 09:00:00"));
        const QString exportTool = QStringLiteral("qovExportData");
        if (engine == QLatin1String("sqlite")) {
            const QStringList env{QStringLiteral("QOV_SQLITE_BUSY_TIMEOUT=120000")};
            const QString counted = QStringLiteral("....开始处理的操作日志: 共 2 条记录");
            QSqlDatabase holder = TestDb::reopen(office.db, QStringLiteral("holder"));
            QVERIFY(TestDb::exec(holder, "BEGIN IMMEDIATE"));
            const auto first = startTool(exportTool, office.path(), env);
            const auto second = startTool(exportTool, other.path(), env);
            QVERIFY(logShows(office, counted));
            QVERIFY(logShows(other, counted));
            QVERIFY(TestDb::exec(holder, "COMMIT"));
            holder.close();
            QCOMPARE(finished(*first), 0);
            QCOMPARE(finished(*second), 0);
        } else {
            runInTurn(office, "LOCK TABLE mb_CardLog IN EXCLUSIVE MODE", {exportTool, office.path()},
                      {exportTool, other.path()});
            if (QTest::currentTestFailed()) return;
        }
        const QString log = logOf(office) + '\n' + logOf(other);
        QVERIFY2(office.money("C1", "Balance", 4) == "200.0000", qPrintable(log));
        QCOMPARE(office.money("C0", "Balance", 4), QStringLiteral("150.0000"));
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM mb_CardLog WHERE Processed = 1").toInt(), 2);
    }

    // PostgreSQL: an import waits for the replay's whole transaction before
    // it looks at the card, so a package's card of 10:00 never replaces the
    // replay's card of 11:00.
    void importWaitsForReplay()
    {
        if (!TestDb::engines().contains(QStringLiteral("postgres"))) QSKIP("no PostgreSQL server");
        SyncSite office(QStringLiteral("postgres"), QStringLiteral("replay_office"));
        SyncSite branch(QStringLiteral("sqlite"), QStringLiteral("replay_branch"));
        QDir().mkpath(office.path("ForUpload"));
        QVERIFY(office.addCard("K1", "C1", "M1", "100"));
        QVERIFY(office.exec("UPDATE mb_MemberCard SET ModifyTime = ?", {office.time("2026-03-05 09:00:00")}));
        QVERIFY(office.addLog("L1", "存款", "C1", "100", "0", "2026-03-05 11:00:00"));
        QVERIFY(branch.addCard("K1", "C1", "M1", "150"));
        QVERIFY(branch.exec("UPDATE mb_MemberCard SET ModifyTime = ?", {branch.time("2026-03-05 10:00:00")}));
        QVERIFY(makePackage(branch, office.path("ForUpload/BR01-1.pkg")));
        // The replay has changed the card and waits to mark its entry.
        runInTurn(office, "LOCK TABLE mb_CardLog IN EXCLUSIVE MODE",
                  {QStringLiteral("qovExportData"), office.path()},
                  {QStringLiteral("qovImportData"), office.path()});
        if (QTest::currentTestFailed()) return;
        const QString log = logOf(office);
        QVERIFY2(office.money("C1", "Balance", 4) == "200.0000", qPrintable(log));
        QCOMPARE(office.card("C1", "ModifyTime").toDateTime(), QDateTime(QDate(2026, 3, 5), QTime(11, 0)));
        QCOMPARE(office.files("ForUpload"), QStringList());
        QVERIFY2(log.contains("........未导入的行: mb_MemberCard MemberCardID=K1: the row held is newer "
                              "(2026-03-05 11:00:00.000, this one 2026-03-05 10:00:00.000), kept"),
                 qPrintable(log));
    }

    // PostgreSQL: two imports (two program folders) of one card-log entry.
    // The second waits for the first's whole transaction, then finds the
    // entry received before, skips it and applies the rest of its package.
    void twoImportsOfOneEntry()
    {
        if (!TestDb::engines().contains(QStringLiteral("postgres"))) QSKIP("no PostgreSQL server");
        SyncSite office(QStringLiteral("postgres"), QStringLiteral("entry_office"));
        SyncSite other(office, QStringLiteral("entry_other"));
        SyncSite br1(QStringLiteral("sqlite"), QStringLiteral("entry_br1"));
        SyncSite br2(QStringLiteral("sqlite"), QStringLiteral("entry_br2"));
        QDir().mkpath(office.path("ForUpload"));
        QDir().mkpath(other.path("ForUpload"));
        QVERIFY(br1.addLog("L1", "存款", "C1", "100", "0", "2026-03-05 09:00:00"));
        QVERIFY(br2.addLog("L1", "存款", "C1", "100", "0", "2026-03-05 09:00:00"));
        QVERIFY(br2.addCard("K2", "C2", "M2", "20.5"));
        BranchPackage logOnly;
        logOnly.cards = false;
        logOnly.cardLog = true;
        QVERIFY(makePackage(br1, office.path("ForUpload/BR01-1.pkg"), logOnly));
        BranchPackage cardsAndLog;
        cardsAndLog.cardLog = true;
        cardsAndLog.source = QStringLiteral("BR02");
        QVERIFY(makePackage(br2, other.path("ForUpload/BR02-1.pkg"), cardsAndLog));
        // The first import holds the entry and waits to record its package.
        const QString importTool = QStringLiteral("qovImportData");
        runInTurn(office, "LOCK TABLE sys_SyncPackage IN EXCLUSIVE MODE", {importTool, office.path()},
                  {importTool, other.path()});
        if (QTest::currentTestFailed()) return;
        const QString log = logOf(other);
        QCOMPARE(other.files("ForUpload"), QStringList());
        QVERIFY2(other.files("ErrPackage/" + month()).isEmpty(), qPrintable(log));
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM mb_CardLog").toInt(), 1);
        QCOMPARE(office.money("C2", "Balance", 4), QStringLiteral("20.5000"));
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM sys_SyncPackage").toInt(), 2);
        QVERIFY2(log.contains("........未导入的行: mb_CardLog LogID=L1: received before, not applied again"),
                 qPrintable(log));
    }

    // A server database of version 2 whose consumption rows 1-3 an earlier
    // import wrote with their own numbers: once a program has opened it, an
    // imported consumption row and the office's own both get new numbers.
    void upgradedDatabaseNumbersConsumption_data() { TestDb::addEngineRows(); }
    void upgradedDatabaseNumbersConsumption()
    {
        QFETCH(QString, engine);
        SyncSite office(engine, QStringLiteral("v2_office"));
        SyncSite branch(QStringLiteral("sqlite"), QStringLiteral("v2_branch"));
        QDir().mkpath(office.path("ForUpload"));
        QSqlQuery ddl(office.db);
        QVERIFY(ddl.exec("DROP TABLE mb_Consume"));
        QVERIFY(ddl.exec("CREATE TABLE mb_Consume (ConsumeID " + SqlDialect::autoIdType(office.db) +
                         ", MemberID VARCHAR(40), CardNo VARCHAR(40), BillID VARCHAR(40), "
                         "Amount NUMERIC(19,4) NOT NULL DEFAULT 0, Points NUMERIC(19,4) NOT NULL DEFAULT 0, "
                         "Balance NUMERIC(19,4) NOT NULL DEFAULT 0, ConsumeTime " +
                         SqlDialect::dateTimeType(office.db) +
                         ", UserID VARCHAR(20), BranchID VARCHAR(20), IsUploaded INTEGER NOT NULL DEFAULT 0, "
                         "IsDownloaded INTEGER NOT NULL DEFAULT 0)"));
        for (int id = 1; id <= 3; ++id)
            QVERIFY(office.exec("INSERT INTO mb_Consume (ConsumeID, MemberID, Amount) VALUES (?, 'M1', 1)",
                                {id}));
        QVERIFY(office.exec("UPDATE sys_Version SET Version = '2' WHERE Component = 'Schema'"));
        const QString insert = QStringLiteral(
            "INSERT INTO mb_Consume (MemberID, CardNo, BillID, Amount, Balance, ConsumeTime, UserID) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)");
        QVERIFY(branch.exec(insert,
                            {"M1", "C1", "B1", "10.5", "89.5", branch.time("2026-03-05 09:00:00"), "u1"}));
        BranchPackage consume;
        consume.cards = false;
        consume.consume = true;
        QVERIFY(makePackage(branch, office.path("ForUpload/BR01-1.pkg"), consume));
        QCOMPARE(importRun(office), 0);
        const QString log = logOf(office);
        QVERIFY2(office.files("ForUpload").isEmpty() && office.files("ErrPackage/" + month()).isEmpty(),
                 qPrintable(log));
        QCOMPARE(Schema::InstalledVersion(office.db), Schema::CurrentVersion);
        QCOMPARE(office.scalar("SELECT ConsumeID FROM mb_Consume WHERE SourceName = 'BR01'").toInt(), 4);
        QVERIFY(office.exec(insert, {"M3", "C3", "B7", "3", "97", office.time("2026-03-05 10:00:00"), "u0"}));
        QCOMPARE(office.scalar("SELECT ConsumeID FROM mb_Consume WHERE BillID = 'B7'").toInt(), 5);
    }

    // Two uploads whose names differ only by a ".pkg" are both applied, each
    // with its own rows.
    void uploadsNeverShareTempFile_data() { TestDb::addEngineRows(); }
    void uploadsNeverShareTempFile()
    {
        QFETCH(QString, engine);
        SyncSite office(engine, QStringLiteral("names_office"));
        SyncSite a(QStringLiteral("sqlite"), QStringLiteral("names_a"));
        SyncSite b(QStringLiteral("sqlite"), QStringLiteral("names_b"));
        QDir().mkpath(office.path("ForUpload"));
        QVERIFY(a.addCard("K1", "C1", "M1", "10"));
        QVERIFY(b.addCard("K2", "C2", "M2", "20.5"));
        QVERIFY(makePackage(a, office.path("ForUpload/BR01-x.pkg")));
        QVERIFY(makePackage(b, office.path("ForUpload/BR01-x.pkg.pkg")));
        QCOMPARE(importRun(office), 0);
        QCOMPARE(office.files("ForUpload"), QStringList());
        QCOMPARE(office.files("Temp"), QStringList());
        QVERIFY2(office.money("C1", "Balance", 4) == "10.0000", qPrintable(logOf(office)));
        QCOMPARE(office.money("C2", "Balance", 4), QStringLiteral("20.5000"));
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM sys_SyncPackage").toInt(), 2);
    }

    // A card row older than the one held (by its change time) is skipped and
    // logged, whatever the order the packages come in; a newer one applies.
    void olderPackageNeverUndoesNewer_data() { TestDb::addEngineRows(); }
    void olderPackageNeverUndoesNewer()
    {
        QFETCH(QString, engine);
        SyncSite office(engine, QStringLiteral("older_office"));
        SyncSite branch(QStringLiteral("sqlite"), QStringLiteral("older_branch"));
        QDir().mkpath(office.path("ForUpload"));
        const auto state = [&](const char* balance, const char* at) {
            return branch.exec("UPDATE mb_MemberCard SET Balance = ?, ModifyTime = ? WHERE CardNo = 'C1'",
                               {QLatin1String(balance), branch.time(at)});
        };
        QVERIFY(branch.addCard("K1", "C1", "M1", "0"));
        QVERIFY(state("114.75", "2026-03-05 09:00:00"));
        QVERIFY(makePackage(branch, office.path("older.pkg")));
        QVERIFY(state("314.75", "2026-03-05 10:00:00"));
        QVERIFY(makePackage(branch, office.path("ForUpload/BR01-2.pkg")));
        QCOMPARE(importRun(office), 0);
        QCOMPARE(office.money("C1", "Balance", 4), QStringLiteral("314.7500"));
        QVERIFY(office.exec("UPDATE mb_MemberCard SET IsDownloaded = 1"));

        QVERIFY(QFile::rename(office.path("older.pkg"), office.path("ForUpload/BR01-1.pkg")));
        QCOMPARE(importRun(office), 0);
        QCOMPARE(office.files("ForUpload"), QStringList());
        QVERIFY2(office.money("C1", "Balance", 4) == "314.7500", qPrintable(logOf(office)));
        QCOMPARE(office.card("C1", "IsDownloaded").toBool(), true); // not sent out again
        QVERIFY2(logOf(office).contains("........未导入的行: mb_MemberCard MemberCardID=K1: the row held is newer "
                                        "(2026-03-05 10:00:00.000, this one 2026-03-05 09:00:00.000), kept"),
                 qPrintable(logOf(office)));

        QVERIFY(state("50", "2026-03-05 11:00:00"));
        QVERIFY(makePackage(branch, office.path("ForUpload/BR01-3.pkg")));
        QCOMPARE(importRun(office), 0);
        QCOMPARE(office.money("C1", "Balance", 4), QStringLiteral("50.0000"));
    }

    // An entry that would leave a balance or points beyond the money limit is
    // refused, logged by its LogID and left unprocessed; the card keeps its
    // exact values and the other entries apply.
    void sumsBeyondMoneyLimitRefused_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("field");
        for (const QString& e : TestDb::engines()) {
            QTest::newRow(qPrintable(e + " deposit")) << e << "存款" << "99999999999.9999" << "0" << "Balance";
            QTest::newRow(qPrintable(e + " consumption points")) << e << "消费" << "0" << "0.0001" << "Points";
            QTest::newRow(qPrintable(e + " gift points back")) << e << "礼物兑分" << "0" << "-0.0001" << "Points";
        }
    }
    void sumsBeyondMoneyLimitRefused()
    {
        QFETCH(QString, engine);
        QFETCH(QString, op);
        QFETCH(QString, amount);
        QFETCH(QString, points);
        QFETCH(QString, field);
        SyncSite office(engine, QStringLiteral("limit_office"));
        const QString limit = QStringLiteral("99999999999.9999");
        QVERIFY(office.addCard("K1", "C1", "M1", limit, limit));
        QVERIFY(office.addCard("K2", "C2", "M1", "1"));
        QVERIFY(office.addLog("L1", op, "C1", amount, points, "2026-03-05 09:00:00"));
        QVERIFY(office.addLog("L2", "存款", "C2", "1.0001", "0", "2026-03-05 09:01:00"));
        for (int run = 0; run < 2; ++run) {
            QCOMPARE(exportRun(office), 0);
            QCOMPARE(office.money("C1", "Balance", 4), limit);
            QCOMPARE(office.money("C1", "Points", 4), limit);
            QCOMPARE(office.card("C1", "ConsumeCount").toInt(), 0);
            QCOMPARE(office.scalar("SELECT Processed FROM mb_CardLog WHERE LogID = 'L1'").toInt(), 0);
            QCOMPARE(office.money("C2", "Balance", 4), QStringLiteral("2.0001"));
        }
        const QString log = logOf(office);
        QVERIFY2(log.contains(QStringLiteral("....数据更新失败: 操作码【L1】%1 would lie beyond the money limit of %2")
                                  .arg(field, limit)),
                 qPrintable(log));
    }

    // The back-up copy fails: nothing is marked as sent, and the rows go out
    // again with the next run that writes every copy.
    void unmarkedWithoutBackupCopy_data() { TestDb::addEngineRows(); }
    void unmarkedWithoutBackupCopy()
    {
        QFETCH(QString, engine);
        SyncSite office(engine, QStringLiteral("backup_office"));
        QVERIFY(office.addBranch("B1"));
        QVERIFY(office.addMember("M1", "张三"));
        QVERIFY(office.addCard("K1", "C1", "M1", "5", "0", 0));
        QDir().mkpath(office.path("BckPackage"));
        QFile blocker(office.path("BckPackage/SERVER")); // a file where the folder belongs
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(exportRun(office), 0);
        const QString log = logOf(office);
        QVERIFY2(log.contains("....错误信息:备份数据包失败!"), qPrintable(log));
        QVERIFY(log.contains("....数据未全部送达，这些数据不标记为已下载，下次重新发送"));
        QCOMPARE(office.scalar("SELECT IsDownloaded FROM mb_Member").toInt(), 0);
        QCOMPARE(office.card("C1", "IsDownloaded").toBool(), false);

        QVERIFY(QFile::remove(blocker.fileName()));
        QCOMPARE(exportRun(office), 0);
        QCOMPARE(office.files("BckPackage/SERVER/" + month()).size(), 1);
        QCOMPARE(office.scalar("SELECT IsDownloaded FROM mb_Member").toInt(), 1);
        QCOMPARE(office.card("C1", "IsDownloaded").toBool(), true);
    }

    // An upload that fails its check waits while it may still be on its
    // way; one unchanged for a day goes to the error folder with its reason.
    void brokenUploadGivesUpAfterADay_data() { TestDb::addEngineRows(); }
    void brokenUploadGivesUpAfterADay()
    {
        QFETCH(QString, engine);
        SyncSite office(engine, QStringLiteral("stale_office"));
        SyncSite branch(QStringLiteral("sqlite"), QStringLiteral("stale_branch"));
        QDir().mkpath(office.path("ForUpload"));
        QVERIFY(branch.addCard("K1", "C1", "M1", "10"));
        QVERIFY(makePackage(branch, office.path("full.pkg")));
        QFile full(office.path("full.pkg"));
        QVERIFY(full.open(QIODevice::ReadOnly));
        const QByteArray cut = full.readAll().chopped(9);
        const QDateTime now = QDateTime::currentDateTime();
        for (const auto& [name, age] : {std::pair{"BR01-old.pkg", 24 * 3600 + 60}, std::pair{"BR01-new.pkg", 23 * 3600}}) {
            QFile part(office.path(QStringLiteral("ForUpload/") + QLatin1String(name)));
            QVERIFY(part.open(QIODevice::WriteOnly));
            QVERIFY(part.write(cut) == cut.size() && part.flush());
            QVERIFY(part.setFileTime(now.addSecs(-age), QFileDevice::FileModificationTime));
            part.close();
        }
        QCOMPARE(importRun(office), 0);
        QCOMPARE(office.files("ForUpload"), QStringList{"BR01-new.pkg"});
        QCOMPARE(office.files("ErrPackage/" + month()), QStringList{"BR01-old.pkg"});
        QCOMPARE(office.files("Temp"), QStringList());
        const QString log = logOf(office);
        QVERIFY2(log.contains("....解压数据包失败！BR01-old.pkg (3)，上传后24小时仍不完整，移入错误目录"), qPrintable(log));
        QVERIFY(log.contains("....解压数据包失败！BR01-new.pkg (3)，留待下次导入"));
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM mb_MemberCard").toInt(), 0);
    }
};

QTEST_MAIN(tst_ExchangeOnce)
#include "tst_ExchangeOnce.moc"
