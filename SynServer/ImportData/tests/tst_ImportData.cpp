// The import tool: packages applied in the order they were made, all or
// nothing, refused whole when they name anything the receiver does not
// take, and left for the next run while they are incomplete.
#include "PackageMaker.h"

#include "modMain.h"

// One FixedClock serves every test, and init resets it to 10:00 on 2026-03-05, so every back-up
// and error folder a test checks is dated "2026-03".
class tst_ImportData : public QObject
{
    Q_OBJECT

    FixedClock m_clock{QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0))};

    // Reads a whole file as UTF-8 and gives an empty string when it cannot be opened, so a missing
    // MAIN.INI fails the check in countsEveryFile without stopping the run.
    static QString text(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    // Installs the fixed clock for the whole run; cleanupTestCase sets the current clock back to
    // null before this object and its member go away.
    void initTestCase() { Clock::setCurrent(&m_clock); }
    void cleanupTestCase() { Clock::setCurrent(nullptr); }
    // Each test starts again at 10:00, because appliesInOrderMade moves the clock back to 8:00 and
    // 9:00 to stamp its packages.
    void init() { m_clock.set(QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0))); }

    // The newer package named first still lands last; a package applied once
    // is never applied again.
    void appliesInOrderMade_data() { TestDb::addEngineRows(); }
    // ZZ-1 is made at 8:00 with balance 10, and AA-2 at 9:00 with balance 20. By name AA-2 sorts
    // first, so the expected 20.00 shows that the order comes from when each package was made: 10
    // lands, then 20 over it.
    void appliesInOrderMade()
    {
        QFETCH(QString, engine);
        SyncSite office(engine, QStringLiteral("office"));
        SyncSite branch(QStringLiteral("sqlite"), QStringLiteral("branch"));
        office.use();
        QDir().mkpath(office.path("ForUpload"));
        QVERIFY(branch.addCard("K1", "C1", "M1", "10"));
        m_clock.set(QDateTime(QDate(2026, 3, 5), QTime(8, 0, 0)));
        QVERIFY(makePackage(branch, office.path("ForUpload/ZZ-1.pkg")));
        QVERIFY(branch.exec("UPDATE mb_MemberCard SET Balance = 20"));
        m_clock.set(QDateTime(QDate(2026, 3, 5), QTime(9, 0, 0)));
        QVERIFY(makePackage(branch, office.path("ForUpload/AA-2.pkg")));
        // A copy of the 9:00 package is kept outside ForUpload so it can be uploaded again later
        // with the same content.
        QVERIFY(QFile::copy(office.path("ForUpload/AA-2.pkg"), office.path("again.pkg")));
        m_clock.set(QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0)));

        // Main is expected to give zero (false) after each run here, including runs that refuse or
        // leave a package.
        QVERIFY(!ImportData::Main({}));
        QCOMPARE(office.money("C1", "Balance"), QStringLiteral("20.00"));
        QCOMPARE(office.card("C1", "IsUploaded").toBool(), true);
        QCOMPARE(office.files("ForUpload"), QStringList());
        QCOMPARE(office.files("Temp"), QStringList());
        // Back-ups go under BckPackage/<station>/<yyyy-MM>, the station being the text before the
        // first dash, so ZZ and AA land in separate folders.
        QCOMPARE(office.files("BckPackage/ZZ/2026-03"), QStringList{"ZZ-1.pkg"});
        QCOMPARE(office.files("BckPackage/AA/2026-03"), QStringList{"AA-2.pkg"});
        // The log holds one block per package, in the order applied, between the connect and
        // disconnect lines; the count line reports 2.
        QCOMPARE(office.log(), (QStringList{"2026年03月05日", "----处理文件:-----------",
                                            "....成功建立数据库服务器连接!", "....共有2个文件需要导入!",
                                            "....备份包文件,并删除FTP上的包文件", "....解压数据包成功！",
                                            "....加载数据包成功！", "....导入数据包成功！",
                                            "....备份包文件,并删除FTP上的包文件", "....解压数据包成功！",
                                            "....加载数据包成功！", "....导入数据包成功！",
                                            "....成功断开数据库服务器连接!"}));
        // Each applied package is recorded in sys_SyncPackage with its station, so a later run can
        // find a package it has already taken.
        QCOMPARE(office.scalar("SELECT WorkStation FROM sys_SyncPackage WHERE FileName = 'ZZ-1.pkg'").toString(),
                 QStringLiteral("ZZ"));

        // The same package uploaded again changes nothing.
        QVERIFY(office.exec("UPDATE mb_MemberCard SET Balance = 99"));
        // The copy goes up as AA-3, a name never seen. The office balance was just set to 99 and
        // must stay 99, so the repeat is recognised by something other than the file name, and the
        // file still leaves ForUpload.
        QVERIFY(QFile::rename(office.path("again.pkg"), office.path("ForUpload/AA-3.pkg")));
        QVERIFY(!ImportData::Main({}));
        QCOMPARE(office.money("C1", "Balance"), QStringLiteral("99.00"));
        QVERIFY(office.log().contains("....数据包已导入过，不再导入！"));
        QCOMPARE(office.files("ForUpload"), QStringList());
    }

    // A package naming anything the receiver does not take, or one that
    // fails on a row, changes nothing and is kept in the error folder with
    // its reasons in the log.
    void refusedWhole_data()
    {
        // tamper holds SQL run on the package as it is made; failLine is the log line expected
        // just before the reason line; reason is the exact detail, and "" accepts any detail.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("tamper");
        QTest::addColumn<QString>("failLine");
        QTest::addColumn<QString>("reason");
        const QString importFailed = QStringLiteral("....导入数据包失败！错误信息:");
        const QString loadFailed = QStringLiteral("....加载数据包失败！");
        for (const QString& e : TestDb::engines()) {
            // Each row name carries the engine, as in "sqlite forbidden table", so the names stay
            // unique across engines.
            const auto row = [&](const char* n) -> QTestData& { return QTest::newRow(qPrintable(e + ' ' + n)) << e; };
            row("forbidden table") << QStringList{"UPDATE pkg_Table SET TableName = 'sys_User' WHERE Ord = 2"}
                                   << importFailed << "table \"sys_User\" is not one this database takes";
            // A table name holding a statement break must be refused as an unknown name, with the
            // whole text quoted in the reason.
            row("unknown table") << QStringList{"UPDATE pkg_Table SET TableName = 'mb_X; DROP TABLE mb_Member' "
                                                "WHERE Ord = 2"}
                                 << importFailed << "table \"mb_X; DROP TABLE mb_Member\" is not one this database takes";
            row("unknown column") << QStringList{"UPDATE pkg_Table SET ColumnList = replace(ColumnList, 'Balance', "
                                                 "'Balance=0 --') WHERE Ord = 2"}
                                  << importFailed << "table mb_MemberCard has no column \"Balance=0 --\"";
            // Step kinds are checked while the package loads, so these two rows expect the
            // load-failure line; table, column and flag names are checked during the import
            // itself.
            row("step kind not in the set") << QStringList{"UPDATE pkg_Step SET Kind = 7 WHERE TableOrd = 2"}
                                            << loadFailed << "step \"31\": kind 7 is not a table step";
            row("package step of a table's kind") << QStringList{"UPDATE pkg_Step SET Kind = 5 WHERE TableOrd = 0"}
                                                  << loadFailed << "step \"12\": kind 5 is not a package step";
            row("mark of no flag") << QStringList{"UPDATE pkg_Step SET ColumnName = 'Balance' WHERE TableOrd = 0"}
                                   << importFailed << "step \"12\": \"Balance\" is no flag of table mb_MemberCard";
            row("delete by an unknown column")
                << QStringList{"UPDATE pkg_Step SET ColumnName = 'CardNo OR 1=1' WHERE TableOrd = 2"} << importFailed
                << "step \"31\": column \"CardNo OR 1=1\" is not one of table mb_MemberCard";
            // The members apply, then a card fails: nothing stays.
            row("a row that fails") << QStringList{"UPDATE pkg_Rows2 SET MemberID = NULL"} << importFailed << "";
        }
    }
    void refusedWhole()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, tamper);
        QFETCH(QString, failLine);
        QFETCH(QString, reason);
        SyncSite office(engine, QStringLiteral("refuse"));
        SyncSite branch(QStringLiteral("sqlite"), QStringLiteral("branch"));
        office.use();
        QDir().mkpath(office.path("ForUpload"));
        QVERIFY(branch.addMember("M1", "王五") && branch.addCard("K1", "C1", "M1", "10"));
        // The tamper statements are handed to makePackage, so the altered package is what the
        // office receives.
        QVERIFY(makePackage(branch, office.path("ForUpload/BR01-1.pkg"), tamper, true));
        QVERIFY(!ImportData::Main({}));
        // Neither the member nor the card remains, and the package is not recorded, so a corrected
        // upload of the same package would not be taken for a repeat.
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM mb_Member").toInt(), 0);
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM mb_MemberCard").toInt(), 0);
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM sys_SyncPackage").toInt(), 0);
        // A refused package is kept in the error folder and also backed up under its station.
        QCOMPARE(office.files("ErrPackage/2026-03"), QStringList{"BR01-1.pkg"});
        QCOMPARE(office.files("BckPackage/BR01/2026-03"), QStringList{"BR01-1.pkg"});
        QCOMPARE(office.files("ForUpload"), QStringList());
        QCOMPARE(office.files("Temp"), QStringList());
        const QStringList log = office.log();
        // at > 0 requires the failure line to follow at least one earlier log line, and the next
        // line must be the indented reason; an empty reason only checks the indent.
        const int at = int(log.indexOf(failLine));
        QVERIFY2(at > 0, qPrintable(log.join('\n')));
        QVERIFY2(log.value(at + 1).startsWith("........"), qPrintable(log.join('\n')));
        if (!reason.isEmpty()) QCOMPARE(log.value(at + 1), "........" + reason);
    }

    // An upload cut short (or no package at all) stays where it is and is
    // taken by the run after it is complete.
    void incompleteUploadWaits_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("plain"); // a file that is no gzip at all
        for (const QString& e : TestDb::engines()) {
            QTest::newRow(qPrintable(e + " truncated")) << e << false;
            QTest::newRow(qPrintable(e + " not compressed")) << e << true;
        }
    }
    void incompleteUploadWaits()
    {
        QFETCH(QString, engine);
        QFETCH(bool, plain);
        SyncSite office(engine, QStringLiteral("partial"));
        SyncSite branch(QStringLiteral("sqlite"), QStringLiteral("branch"));
        office.use();
        QDir().mkpath(office.path("ForUpload"));
        QVERIFY(branch.addCard("K1", "C1", "M1", "10"));
        const QString full = office.path("full.pkg");
        QVERIFY(makePackage(branch, full));
        QFile f(full);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QFile part(office.path("ForUpload/BR01-1.pkg"));
        QVERIFY(part.open(QIODevice::WriteOnly));
        // Either the package without its last 9 bytes, or a short file that is not compressed at
        // all; both must fail to unpack.
        part.write(plain ? QByteArray("SQLite format 3") : bytes.left(bytes.size() - 9));
        part.close();

        QVERIFY(!ImportData::Main({}));
        // The file stays in ForUpload, nothing goes to the error folder and Temp is left empty, so
        // the next run can try the same file again.
        QCOMPARE(office.files("ForUpload"), QStringList{"BR01-1.pkg"});
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM mb_MemberCard").toInt(), 0);
        QCOMPARE(office.files("ErrPackage/2026-03"), QStringList());
        QCOMPARE(office.files("Temp"), QStringList());
        QVERIFY(office.log().contains("....解压数据包失败！BR01-1.pkg (3)，留待下次导入"));

        // Once the complete package replaces the cut one, the next run applies it: the card
        // arrives with its balance of 10.
        QVERIFY(QFile::remove(part.fileName()) && QFile::copy(full, part.fileName()));
        QVERIFY(!ImportData::Main({}));
        QCOMPARE(office.files("ForUpload"), QStringList());
        QCOMPARE(office.money("C1", "Balance"), QStringLiteral("10.00"));
    }

    void workStation_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("station"); // empty: refused
        // The station is the text before the first dash, e.g. "BR01-20260305.pkg" gives BR01.
        QTest::newRow("station and dash") << "BR01-20260305.pkg" << "BR01";
        QTest::newRow("no dash") << "package.pkg" << "NoWorkStation";
        QTest::newRow("first dash only") << "BR-02-x.pkg" << "BR";
        QTest::newRow("chinese") << "分店1-x.pkg" << "分店1";
        // Letters that cannot stand in a folder name are dropped: the space and the dot in "B
        // R.0_1" go, leaving BR0_1.
        QTest::newRow("unsafe letters dropped") << "B R.0_1-x.pkg" << "BR0_1";
        // ".." would name the parent folder, so it gives an empty station and is refused.
        QTest::newRow("parent folder") << "..-x.pkg" << "";
        // Nothing before the dash also gives an empty station, unlike a name with no dash at all,
        // which gets the fixed name NoWorkStation.
        QTest::newRow("leading dash") << "-x.pkg" << "";
    }
    void workStation()
    {
        QFETCH(QString, file);
        QTEST(ImportData::WorkStationOf(file), "station");
    }

    // A station name that is no folder name: the package goes to the error
    // folder, nothing is written outside the back-up folder. A hidden file
    // (as "..-x.pkg", or the FTP server's upload in progress) is not taken.
    void unsafeStationRefused()
    {
        SyncSite office(QStringLiteral("sqlite"), QStringLiteral("station"));
        SyncSite branch(QStringLiteral("sqlite"), QStringLiteral("branch"));
        office.use();
        QDir().mkpath(office.path("ForUpload"));
        QVERIFY(branch.addCard("K1", "C1", "M1", "10"));
        QVERIFY(makePackage(branch, office.path("ForUpload/~~-x.pkg")));
        // "..-x.pkg" begins with a dot, so it is a hidden file: it is not counted (the log says 1
        // file) and stays where it is.
        QVERIFY(makePackage(branch, office.path("ForUpload/..-x.pkg")));
        QVERIFY(!ImportData::Main({}));
        QCOMPARE(office.files("ErrPackage/2026-03"), QStringList{"~~-x.pkg"});
        QCOMPARE(office.files("ForUpload"), QStringList());
        // Only a listing that includes hidden files shows it, which is why the plain files() check
        // above sees an empty folder.
        QCOMPARE(QDir(office.path("ForUpload")).entryList(QDir::Files | QDir::Hidden), QStringList{"..-x.pkg"});
        // A station of ".." would have put the back-up at BckPackage/../2026-03, that is, directly
        // in the office folder; no such folder may appear.
        QCOMPARE(QDir(office.path()).entryList({"2026-03"}, QDir::Dirs), QStringList());
        QCOMPARE(QDir(office.path("BckPackage")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM mb_MemberCard").toInt(), 0);
        QVERIFY(office.log().contains("....共有1个文件需要导入!"));
        QVERIFY(office.log().contains("....错误信息:文件名中的站点名无效，不导入:~~-x.pkg"));
    }

    // Every file counts; only an exact ".pkg" is imported.
    void countsEveryFile()
    {
        SyncSite office(QStringLiteral("sqlite"), QStringLiteral("count"));
        SyncSite branch(QStringLiteral("sqlite"), QStringLiteral("branch"));
        office.use();
        QDir().mkpath(office.path("ForUpload"));
        QVERIFY(branch.addCard("K1", "C1", "M1", "10"));
        QVERIFY(makePackage(branch, office.path("ForUpload/BR01-1.pkg")));
        // ".PKG" in capitals is counted but not imported, so it stays in ForUpload beside
        // readme.txt.
        QVERIFY(makePackage(branch, office.path("ForUpload/BR01-2.PKG")));
        QFile other(office.path("ForUpload/readme.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        QVERIFY(!ImportData::Main({}));
        QVERIFY(office.log().contains("....共有3个文件需要导入!"));
        QCOMPARE(office.files("ForUpload"), (QStringList{"BR01-2.PKG", "readme.txt"}));
        // Only BR01-1.pkg is recorded, which shows the other two files were never applied.
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM sys_SyncPackage").toInt(), 1);
        // The run leaves a MAIN.INI in the office folder that holds a Connection entry.
        QCOMPARE(text(office.path("MAIN.INI")).contains("Connection="), true);
    }
};

// QTEST_MAIN builds a main that runs each private slot, once for each data row where a _data
// function exists.
QTEST_MAIN(tst_ImportData)
#include "tst_ImportData.moc"
