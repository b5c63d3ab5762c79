// The library's error log, tested from the inside with a fixed clock.
#include "QueryObjShared.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class tst_QueryObjLog : public QObject
{
    Q_OBJECT

    static QString read(const QString& path)
    {
        // An unopenable file gives an empty string, so the checks that follow fail instead of
        // reading stale text.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    // The file name is "Error_" plus the two-digit year, month and day, so 2026-01-12 gives
    // Error_260112.log; a folder with or without a trailing "/" must give the same path.
    void fileName_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder with separator")
            << "/srv/q/" << QDate(2026, 1, 12) << "/srv/q/Error_260112.log";
        QTest::newRow("folder without separator")
            << "/srv/q" << QDate(2026, 1, 12) << "/srv/q/Error_260112.log";
        QTest::newRow("new year") << "/srv/q/" << QDate(2027, 1, 1) << "/srv/q/Error_270101.log";
    }
    void fileName()
    {
        QFETCH(QString, folder);
        QFETCH(QDate, day);
        QFETCH(QString, expected);
        QCOMPARE(QueryObjShared::errorLogPath(folder, day), expected);
    }

    // Each error block is eight CRLF-ended lines, so two blocks in one file give 16 lines.
    void blocksAppend()
    {
        QTemporaryDir dir;
        const QDateTime late(QDate(2026, 1, 12), QTime(23, 59, 59));
        const QDateTime early(QDate(2026, 1, 13), QTime(0, 0, 1));
        const QString first = QueryObjShared::errorLogPath(dir.path(), late.date());
        QueryObjShared::appendErrorBlock(first, late, -2147217900, QStringLiteral("syntax error"),
                                         QStringLiteral("QPSQL"), QStringLiteral("cQueries"),
                                         QStringLiteral("Query"));
        QueryObjShared::appendErrorBlock(first, late, 5, QStringLiteral("bad"), QStringLiteral("qovQueryObj"),
                                         QStringLiteral("cQuery"), QStringLiteral("Load"));
        const QString text = read(first);
        QStringList lines = text.split(QStringLiteral("\r\n"));
        // Splitting after the final CRLF leaves one empty piece, so removing it shows the file
        // ends with CRLF.
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), 16);
        QCOMPARE(lines[0], QStringLiteral("****** 错误发生 : 2026-01-12 23:59:59 ******"));
        QCOMPARE(lines[2], QStringLiteral("错误代码  :  -2147217900"));
        QCOMPARE(lines[3], QStringLiteral("错误描述  :  syntax error"));
        QCOMPARE(lines[4], QStringLiteral("错误来源  :  QPSQL"));
        QCOMPARE(lines[5], QStringLiteral("出错模块  :  cQueries"));
        QCOMPARE(lines[6], QStringLiteral("出错过程  :  Query"));
        QCOMPARE(lines[14], QStringLiteral("出错过程  :  Load"));
        // Every line feed must follow a carriage return, so a bare "\n" anywhere in the text fails
        // this check.
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));

        // After midnight the next day's file starts.
        const QString second = QueryObjShared::errorLogPath(dir.path(), early.date());
        // 23:59:59 on the 12th and 00:00:01 on the 13th fall on different dates, so they must map
        // to different files.
        QVERIFY(second != first);
        QueryObjShared::appendErrorBlock(second, early, 1, QStringLiteral("x"), QString(), QString(),
                                         QString());
        // A new file holds one block of 8 CRLFs, even when the source, module and procedure are
        // empty.
        QCOMPARE(read(second).count(QStringLiteral("\r\n")), 8);
    }

    // The log folder does not exist, and appending must neither throw nor create the folder or the
    // file.
    void unwritableFolderIsQuiet()
    {
        QTemporaryDir dir;
        const QString path =
            QueryObjShared::errorLogPath(dir.filePath(QStringLiteral("missing/sub")), QDate::currentDate());
        QueryObjShared::appendErrorBlock(path, QDateTime::currentDateTime(), 5, QStringLiteral("lost"),
                                         QString(), QString(), QString());
        QVERIFY(!QFileInfo::exists(path));
    }

    void folderOfTheLibraryFile()
    {
        // Compiled into this test, the "library" is the test executable.
        const QString folder = QueryObjShared::libraryFolder();
        // Canonical paths drop the trailing "/" and resolve links before the two folders are
        // compared.
        QVERIFY(folder.endsWith(QLatin1Char('/')));
        QCOMPARE(QFileInfo(folder).canonicalFilePath(),
                 QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
    }
};

QTEST_MAIN(tst_QueryObjLog)
#include "tst_QueryObjLog.moc"
