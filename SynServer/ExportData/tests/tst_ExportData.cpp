// The export tool: card-log replay, the package sent to every branch, and
// what is marked when.
#include "SyncSite.h"

#include "cPackage.h"
#include "FSComprFile.h"
#include "ModalAnswerer.h"
#include "modMain.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

// Every test builds its own SyncSite, so the tests share only the fixed clock and the
// ModalAnswerer queue.
class tst_ExportData : public QObject
{
    Q_OBJECT

    FixedClock m_clock{QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0))};
    // The package name the tools derive from the fixed clock. Tests that move the clock set it
    // back at their end, so later tests still expect this name.
    const QString kName = QStringLiteral("SERV-20260305 10-00-00.pkg");

    // Loads a package file (compressed) into p; the file connection stays open.
    static bool loadPackage(const QString& pkg, cPackage& p, const QString& mdb)
    {
        FSComprFile c;
        c.SourceFile = pkg;
        c.TargetFile = mdb;
        // Result 0 means the package was decompressed into mdb; any other value stops before a
        // connection is made.
        c.Decompress();
        if (c.Result() != 0) return false;
        // The fixed connection name allows only one loaded package at a time. The caller must
        // clear p.Source and remove "check_pkg" afterwards, as exportToBranches does.
        QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check_pkg"));
        f.setDatabaseName(mdb);
        bool ok = f.open();
        if (ok) p.Load(f, 0, &ok);
        return ok;
    }

private Q_SLOTS:
    void initTestCase() { Clock::setCurrent(&m_clock); }
    void cleanupTestCase() { Clock::setCurrent(nullptr); }
    void init() { ModalAnswerer::clear(); }
    // Fails any test that queued a dialog answer the tool never asked for.
    void cleanup() { QCOMPARE(ModalAnswerer::pending(), 0); }

    void replayOperation_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("cardNo"); // the card's number afterwards
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("cardPoints");
        QTest::addColumn<int>("consumeCount");
        QTest::addColumn<QString>("consumeTotal");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<QString>("fee");
        for (const QString& e : TestDb::engines()) {
            const auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(e + ' ' + name)) << e; };
            // Each card starts with a balance of 100 and 50 points and is marked lost. For
            // example, a deposit of 30.5 with 2 points ends at 130.50 and 48.00, and a gift of 7
            // with 10 points leaves the balance and takes the points to 40.00. Lost, found,
            // renewal and replacement set the flag explicitly; the other operations leave it on.
            row("lost") << "挂失卡" << "0" << "0" << "C1" << "100.00" << "50.00" << 0 << "0.00" << true << "0.00";
            row("found") << "解挂卡" << "0" << "0" << "C1" << "100.00" << "50.00" << 0 << "0.00" << false << "0.00";
            row("renewed") << "续卡" << "0" << "0" << "C1" << "100.00" << "50.00" << 0 << "0.00" << false << "0.00";
            // Replacement moves the card to the entry's new number C9 and keeps the amount of 5 as
            // its card fee.
            row("replaced") << "换卡" << "5" << "0" << "C9" << "100.00" << "50.00" << 0 << "0.00" << false << "5.00";
            // The points of a deposit are subtracted: the operation table says so.
            row("deposit") << "存款" << "30.5" << "2" << "C1" << "130.50" << "48.00" << 0 << "0.00" << true << "0.00";
            // Consumption raises the count and the total by the amount but leaves the balance. A
            // bill takes 40 off the balance, giving 60.00, and leaves the points.
            row("consume") << "消费" << "20" << "3" << "C1" << "100.00" << "53.00" << 1 << "20.00" << true << "0.00";
            row("bill") << "会员卡结账" << "40" << "9" << "C1" << "60.00" << "50.00" << 0 << "0.00" << true << "0.00";
            row("gift") << "礼物兑分" << "7" << "10" << "C1" << "100.00" << "40.00" << 0 << "0.00" << true << "0.00";
        }
    }
    void replayOperation()
    {
        QFETCH(QString, engine);
        QFETCH(QString, op);
        QFETCH(QString, amount);
        QFETCH(QString, points);
        QFETCH(QString, cardNo);
        SyncSite site(engine, QStringLiteral("replay"));
        site.use();
        QVERIFY(site.addCard("K1", "C1", "M1", "100", "50"));
        QVERIFY(site.exec("UPDATE mb_MemberCard SET IsLost = 1"));
        // Every entry carries C9 as its new number, but only replacement uses it; the others are
        // looked up and checked under C1.
        QVERIFY(site.addLog("L1", op, "C1", amount, points, "2026-03-04 09:30:00", "C9"));
        ResetLog();
        // One record is written before the replay, so the replay's count line is expected at index
        // 1 of the log.
        WriteLog(QString());
        QVERIFY(ExportData::ReplayCardLogs(site.db));
        QCOMPARE(site.scalar("SELECT Processed FROM mb_CardLog WHERE LogID = 'L1'").toInt(), 1);
        QCOMPARE(site.card(cardNo, "MemberCardID").toString(), QStringLiteral("K1"));
        QTEST(site.money(cardNo, "Balance"), "balance");
        QTEST(site.money(cardNo, "Points"), "cardPoints");
        QTEST(site.card(cardNo, "ConsumeCount").toInt(), "consumeCount");
        QTEST(site.money(cardNo, "ConsumeTotal"), "consumeTotal");
        QTEST(site.card(cardNo, "IsLost").toBool(), "lost");
        QTEST(site.money(cardNo, "CardFee"), "fee");
        // An applied entry marks the card uploaded and not downloaded, and stamps ModifyTime with
        // the entry's OperateTime rather than with the clock.
        QCOMPARE(site.card(cardNo, "IsUploaded").toBool(), true);
        QCOMPARE(site.card(cardNo, "IsDownloaded").toBool(), false);
        QCOMPARE(site.card(cardNo, "ModifyTime").toDateTime(),
                 QDateTime(QDate(2026, 3, 4), QTime(9, 30, 0)));
        const QDate valid = site.card(cardNo, "ValidDate").toDateTime().date();
        // Only renewal and replacement take the entry's ValidDate; the other operations keep the
        // card's own.
        QCOMPARE(valid, op == QStringLiteral("续卡") || op == QStringLiteral("换卡") ? QDate(2027, 6, 30)
                                                                                   : QDate(2025, 12, 31));
        QCOMPARE(site.log().value(1), QStringLiteral("....开始处理的操作日志: 共 1 条记录"));
    }

    // Entries apply in the order of their time, each on the card as the one
    // before left it: the deposit finds the card under its new number.
    void replayInTimeOrder_data() { TestDb::addEngineRows(); }
    void replayInTimeOrder()
    {
        QFETCH(QString, engine);
        SyncSite site(engine, QStringLiteral("order"));
        site.use();
        QVERIFY(site.addCard("K1", "C1", "M1", "100"));
        QVERIFY(site.addLog("L2", "存款", "C2", "50", "0", "2026-03-04 11:00:00"));
        QVERIFY(site.addLog("L3", "会员卡结账", "C2", "120", "0", "2026-03-04 12:00:00"));
        // Inserted last but earliest in time. Traced: L1 moves C1 to C2 with 100, L2 adds 50 to
        // make 150, and L3 takes 120, leaving 30.00. In insertion order, L2 and L3 would find no
        // C2.
        QVERIFY(site.addLog("L1", "换卡", "C1", "0", "0", "2026-03-04 10:00:00", "C2"));
        ResetLog();
        QVERIFY(ExportData::ReplayCardLogs(site.db));
        QCOMPARE(site.money("C2", "Balance"), QStringLiteral("30.00"));
        QCOMPARE(site.scalar("SELECT COUNT(*) FROM mb_CardLog WHERE Processed = 0").toInt(), 0);
    }

    // Entries that cannot apply are logged by LogID and stay unprocessed; a
    // failing one is undone alone; the others apply and the export runs.
    void replayFaults_data() { TestDb::addEngineRows(); }
    void replayFaults()
    {
        QFETCH(QString, engine);
        SyncSite site(engine, QStringLiteral("faults"));
        site.use();
        QVERIFY(site.addBranch("B1"));
        QVERIFY(site.addCard("K1", "C1", "M1", "100"));
        QVERIFY(site.addCard("K2", "C2", "M1", "10"));
        // C3 starts so high that L5's deposit doubles it past the money limit.
        QVERIFY(site.addCard("K3", "C3", "M1", "900000000000000"));
        QVERIFY(site.addLog("L1", "存款", "C1", "5", "0", "2026-03-04 09:00:00"));
        QVERIFY(site.addLog("L2", "存款", "NOPE", "5", "0", "2026-03-04 09:01:00"));
        // The trailing blank makes the operation unknown, because operations are matched exactly.
        QVERIFY(site.addLog("L3", "存款 ", "C1", "5", "0", "2026-03-04 09:02:00"));
        QVERIFY(site.addLog("L4", "换卡", "C1", "0", "0", "2026-03-04 09:03:00", "C2")); // C2 is taken
        QVERIFY(site.addLog("L5", "存款", "C3", "900000000000000", "0", "2026-03-04 09:04:00"));
        QVERIFY(site.addLog("L6", "消费", "C2", "3", "1", "2026-03-04 09:05:00"));
        // Without "/u" Main shows no window and returns null.
        QVERIFY(!ExportData::Main({}));

        QVERIFY2(site.scalar("SELECT COUNT(*) FROM mb_CardLog WHERE Processed = 1 AND LogID IN ('L1', 'L6')").toInt() ==
                     2,
                 qPrintable(site.log().join('\n')));
        QCOMPARE(site.scalar("SELECT COUNT(*) FROM mb_CardLog WHERE Processed = 0").toInt(), 4);
        // 105 is 100 plus only L1's 5: L3 and L4 did not change C1. C3's unchanged balance shows
        // that L5 was undone alone on its savepoint.
        QCOMPARE(site.money("C1", "Balance"), QStringLiteral("105.00"));
        QCOMPARE(site.card("C1", "MemberCardID").toString(), QStringLiteral("K1"));
        QCOMPARE(site.money("C3", "Balance"), QStringLiteral("900000000000000.00"));
        QCOMPARE(site.card("C2", "ConsumeCount").toInt(), 1);
        const QStringList log = site.log();
        const QString all = log.join('\n');
        QVERIFY2(all.contains("....会员卡不存在: 操作码【L2】卡号【NOPE】"), qPrintable(all));
        QVERIFY2(all.contains("....未知的操作: 操作码【L3】操作【存款 】"), qPrintable(all));
        QVERIFY2(all.contains("....数据更新失败: 操作码【L4】"), qPrintable(all));
        QVERIFY2(all.contains("....数据更新失败: 操作码【L5】Balance overflows"), qPrintable(all));
        // The cards changed by the replay went out in this run's package.
        QCOMPARE(site.files("ForDownload/B1"), QStringList{kName});
        // C1 started as downloaded; the replay cleared the flag, the export sent the card, and the
        // flag was set again.
        QCOMPARE(site.card("C1", "IsDownloaded").toBool(), true);
        // The next run retries what was left, and logs it again.
        ResetLog();
        // The result is still true although four entries fail, because true only means that the
        // transaction committed.
        QVERIFY(ExportData::ReplayCardLogs(site.db));
        QCOMPARE(site.scalar("SELECT COUNT(*) FROM mb_CardLog WHERE Processed = 0").toInt(), 4);
    }

    // Three branches, one without a number: two download folders and one
    // back-up copy; the rows sent are marked, the others stay as they were.
    void exportToBranches_data() { TestDb::addEngineRows(); }
    void exportToBranches()
    {
        QFETCH(QString, engine);
        SyncSite site(engine, QStringLiteral("branches"));
        site.use();
        // Only SQLite lets a key column be Null.
        QVERIFY(site.addBranch("B1") && (engine != "sqlite" || site.addBranch(QVariant())) && site.addBranch("B2"));
        QVERIFY(site.addMember("M1", "张三") && site.addMember("M2", "李四", 1));
        // M2 and K2 are already downloaded and stay out of the package; K1's four-decimal balance
        // checks that the amount is carried exactly.
        QVERIFY(site.addCard("K1", "C1", "M1", "12.3456", "0", 0) && site.addCard("K2", "C2", "M2", "1", "0", 1));
        QVERIFY(!ExportData::Main({}));

        QCOMPARE(site.log(), (QStringList{"2026年03月05日", "----导出数据:-----------", "....成功建立数据库服务器连接!",
                                          "....开始处理的操作日志: 共 0 条记录", "....正在装载包【会员同步数据】",
                                          "....导出【会员同步数据】成功!", "....上传文件到【B1】成功!",
                                          "....上传文件到【B2】成功!", "....成功断开数据库服务器连接!"}));
        QCOMPARE(site.files("ForDownload/B1"), QStringList{kName});
        QCOMPARE(site.files("ForDownload/B2"), QStringList{kName});
        // The back-up copy is filed under SERVER and the clock's month; the empty Temp folder
        // shows that the working files were removed.
        QCOMPARE(site.files("BckPackage/SERVER/2026-03"), QStringList{kName});
        QCOMPARE(site.files("Temp"), QStringList());
        for (const char* folder : {"ForUpload", "ErrPackage/2026-03"})
            QVERIFY(QFileInfo(site.path(folder)).isDir());
        QCOMPARE(site.scalar("SELECT IsDownloaded FROM mb_Member WHERE MemberID = 'M1'").toInt(), 1);
        // Only the download flag is set; IsUploaded keeps its value.
        QCOMPARE(site.scalar("SELECT IsUploaded FROM mb_Member WHERE MemberID = 'M1'").toInt(), 0);
        QCOMPARE(site.card("C1", "IsDownloaded").toBool(), true);

        cPackage p;
        QVERIFY(loadPackage(site.path("ForDownload/B1/" + kName), p, site.path("check.mdb")));
        QCOMPARE(p.Title, QStringLiteral("会员同步数据（2026-03-05 10:00:00）"));
        QCOMPARE(p.SourceName, QStringLiteral("服务器"));
        // The tables and steps are numbered from 1. The package holds two tables, members and then
        // cards, each table holding only the rows not yet sent.
        QCOMPARE(p.Tables().Count(), 2);
        QCOMPARE(p.Tables().Item(1)->TableName, QStringLiteral("mb_Member"));
        QCOMPARE(p.Tables().Item(1)->RowCount, 1);
        QCOMPARE(p.Tables().Item(2)->Steps().Item(1)->Caption, QStringLiteral("31. 删除相同卡号的会员卡资料"));
        QCOMPARE(p.Tables().Item(2)->Steps().Item(1)->ColumnName, QStringLiteral("CardNo"));
        QStringList steps;
        for (int i = 1; i <= p.Steps().Count(); ++i)
            steps << p.Steps().Item(i)->Caption.left(2) + ':' + QString::number(p.Steps().Item(i)->Kind);
        // Each step is reduced to its two-character caption prefix and its Kind.
        QCOMPARE(steps, (QStringList{"11:1", "41:3", "12:1", "42:3"}));
        // The package's handle is cleared first so that the named connection can be closed and
        // removed without being in use.
        p.Source = QSqlDatabase();
        QSqlDatabase::database(QStringLiteral("check_pkg")).close();
        QSqlDatabase::removeDatabase(QStringLiteral("check_pkg"));

        // Nothing left to send: one line, no file.
        m_clock.advanceMs(60'000);
        QVERIFY(!ExportData::Main({}));
        QVERIFY(site.log().contains("....没有新的数据需要导出"));
        QCOMPARE(site.files("ForDownload/B1"), QStringList{kName});
        QCOMPARE(site.files("Temp"), QStringList());
        m_clock.set(QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0)));
    }

    // A branch that cannot receive the package (its folder cannot be made,
    // or its number is no folder name): the rows stay unmarked and go out
    // again with the next run.
    void failedDeliveryKeepsRowsUnmarked_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("line");
        for (const QString& e : TestDb::engines()) {
            // A plain file named B9 is put where the branch folder must go, so the folder cannot
            // be made.
            QTest::newRow(qPrintable(e + " folder blocked")) << e << "B9" << "....错误信息:上传文件到【B9】失败!";
            // The number is refused as a folder name before any path is built; the test checks
            // that no x appears outside the download folder.
            QTest::newRow(qPrintable(e + " unsafe number"))
                << e << "../x" << "....错误信息:分店编号【../x】不能用作文件夹名";
        }
    }
    void failedDeliveryKeepsRowsUnmarked()
    {
        QFETCH(QString, engine);
        QFETCH(QString, branch);
        QFETCH(QString, line);
        SyncSite site(engine, QStringLiteral("blocked"));
        site.use();
        QVERIFY(site.addBranch("B1") && site.addBranch(branch));
        QVERIFY(site.addMember("M1", "张三"));
        QDir().mkpath(site.path("ForDownload"));
        QFile blocker(site.path("ForDownload/B9"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!ExportData::Main({}));
        const QStringList log = site.log();
        QVERIFY2(log.contains(line), qPrintable(log.join('\n')));
        QVERIFY(log.contains("....数据未全部送达，这些数据不标记为已下载，下次重新发送"));
        QCOMPARE(site.files("ForDownload/B1"), QStringList{kName});
        QVERIFY(!QFile::exists(site.path("x")) && !QFile::exists(site.path("ForDownload/x")));
        // B1 received the package, but one branch did not, so no row is marked.
        QCOMPARE(site.scalar("SELECT IsDownloaded FROM mb_Member").toInt(), 0);

        // The branch is fixed: the next run sends the rows again and marks them.
        QVERIFY(site.exec("DELETE FROM dd_Branch WHERE BranchID = ?", {branch}));
        // One second later gives a new package name, so B1 then holds both packages.
        m_clock.advanceMs(1000);
        QVERIFY(!ExportData::Main({}));
        QCOMPARE(site.files("ForDownload/B1").size(), 2);
        QVERIFY2(site.scalar("SELECT IsDownloaded FROM mb_Member").toInt() == 1, qPrintable(site.log().join('\n')));
        m_clock.set(QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0)));
    }

    // The connection string is read whole at any length, and written back
    // unchanged: a long one is never cut or emptied.
    void longConnectionStringKept()
    {
        SyncSite site(QStringLiteral("sqlite"), QStringLiteral("longini"));
        site.use();
        // The text is made longer than 300 characters by an extra key that the connection ignores.
        const QString text = site.connectionString() + QStringLiteral(";Application Name=") + QString(300, 'x');
        IniFile ini(site.path("MAIN.INI"));
        QVERIFY(ini.write("Connection", "Connection", text));
        QVERIFY(!ExportData::Main({}));
        QCOMPARE(ini.read("Connection", "Connection"), text);
        QVERIFY(site.log().contains("....成功建立数据库服务器连接!"));
        // A wrong connection: the failure line, and no folder work beyond the start.
        QVERIFY(ini.write("Connection", "Connection", "Provider=QSQLITE;Data Source=missing.db"));
        m_clock.advanceMs(1000);
        QVERIFY(!ExportData::Main({}));
        // After the connection fails, the failure text is the last line of the log.
        QVERIFY(site.log().last().startsWith("....错误信息:the database file "));
        m_clock.set(QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0)));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("interactive");
        // Only a single argument that equals /u, ignoring case and surrounding blanks, makes the
        // run interactive; a second argument or any other switch does not.
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("/u") << QStringList{"/u"} << true;
        QTest::newRow("upper case and blanks") << QStringList{" /U  "} << true;
        QTest::newRow("further argument") << QStringList{"/u", "x"} << false;
        QTest::newRow("other") << QStringList{"/x"} << false;
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QTEST(IsInteractiveCommand(args), "interactive");
    }

    // "/u": the question first; No ends before anything is read or
    // written, Yes shows the log window, which stays open after the run.
    void interactiveRun()
    {
        SyncSite site(QStringLiteral("sqlite"), QStringLiteral("ui"));
        site.use();
        const QByteArray ini = [&] {
            QFile f(site.path("MAIN.INI"));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        ModalAnswerer::enqueue(ModalAnswerer::click(QStringLiteral("cmdNo")), QStringLiteral("msgConfirm"));
        QVERIFY(!ExportData::Main({"/u"}));
        QCOMPARE(ModalAnswerer::answered(), QStringList{"msgConfirm"});
        // Answering No leaves no Log and no Temp folder, so nothing was written.
        QVERIFY(!QFileInfo::exists(site.path("Log")));
        QVERIFY(!QFileInfo::exists(site.path("Temp")));

        ModalAnswerer::enqueue(ModalAnswerer::click(QStringLiteral("cmdYes")), QStringLiteral("msgConfirm"));
        QPointer<BatchLogWindow> window = ExportData::Main({"/U "});
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("数据同步-导出数据"));
        QStringList shown;
        for (int i = 0; i < window->lstLog->count(); ++i)
            shown << window->lstLog->item(i)->text();
        // The list has the texts of the file, the first call's too.
        QStringList expected = site.log();
        expected[0] = QString();
        // The window shows an empty first line where the file has the date, and its title line
        // carries the argument exactly as given.
        expected[1] = QStringLiteral("----导出数据:/U -----------");
        QCOMPARE(shown, expected);
        // The newest line is selected, and after the run the cancel button reads as close.
        QCOMPARE(window->lstLog->currentRow(), window->lstLog->count() - 1);
        QCOMPARE(window->cmdCancel->text(), QStringLiteral("关闭"));
        // Saves a picture of the window to the path named by QOV_SHOT when that variable is set.
        if (qEnvironmentVariableIsSet("QOV_SHOT")) window->grab().save(qEnvironmentVariable("QOV_SHOT"));
        window->cmdCancel->click(); // after the run: only closes
        // QTRY_VERIFY keeps processing events until the closed window is deleted and the QPointer
        // turns null.
        QTRY_VERIFY(!window);
    }
};

// With QtWidgets included, QTEST_MAIN creates a QApplication, which the log window needs.
QTEST_MAIN(tst_ExportData)
#include "tst_ExportData.moc"
