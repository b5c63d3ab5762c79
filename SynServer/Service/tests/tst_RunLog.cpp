// The batch tools' run log: dated files, numbered records, the date record
// of a run's first call, and a log that cannot be written never stops a run.
#include "Clock.h"
#include "modAPI.h"
#include "modSetting.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

class tst_RunLog : public QObject
{
    Q_OBJECT

    FixedClock m_clock;
    std::unique_ptr<QTemporaryDir> m_dir;

    QByteArray file(const QString& relative) const
    {
        QFile f(QDir(m_dir->path()).filePath(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase() { Clock::setCurrent(&m_clock); }
    void cleanupTestCase() { Clock::setCurrent(nullptr); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        SetServiceProgramDir(m_dir->path());
        m_clock.set(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3)));
        ResetLog();
        SetLogInteractive(false, nullptr);
    }

    // The first call's text is not written: the run opens with the date.
    void recordsOfARun()
    {
        WriteLog(QStringLiteral("start"));
        WriteLog(QStringLiteral("....成功建立数据库服务器连接!"));
        m_clock.advanceMs(1000);
        WriteLog(QStringLiteral("say \"hi\", twice"));
        QCOMPARE(file("Log/2026-03/20260305.log"),
                 QByteArray("\"2026年03月05日\"\r\n"
                            "\"001\",\"09:07:03\",\"....成功建立数据库服务器连接!\"\r\n"
                            "\"002\",\"09:07:04\",\"say \"hi\", twice\"\r\n"));
        // A second run appends to the same file, numbered from 001 again.
        ResetLog();
        WriteLog(QString());
        WriteLog(QStringLiteral("again"));
        QVERIFY(file("Log/2026-03/20260305.log").endsWith("\"2026年03月05日\"\r\n\"001\",\"09:07:04\",\"again\"\r\n"));
    }

    void numbering_data()
    {
        QTest::addColumn<int>("calls");
        QTest::addColumn<QByteArray>("last");
        QTest::newRow("three digits") << 2 << QByteArray("\"001\"");
        QTest::newRow("1000 has four") << 1001 << QByteArray("\"1000\"");
        QTest::newRow("stops at 32767") << 32770 << QByteArray("\"32767\"");
    }
    void numbering()
    {
        QFETCH(int, calls);
        for (int i = 0; i < calls; ++i)
            WriteLog(QStringLiteral("x"));
        const QList<QByteArray> lines = file("Log/2026-03/20260305.log").split('\n');
        QTEST(lines.at(lines.size() - 2).left(lines.at(lines.size() - 2).indexOf(',')), "last");
    }

    // Past midnight the run goes on in the next day's file (no new date
    // record), past the month's end in the next month's folder.
    void runPastMidnightAndMonthEnd()
    {
        m_clock.set(QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)));
        WriteLog(QString());
        WriteLog(QStringLiteral("a"));
        m_clock.advanceMs(2000);
        WriteLog(QStringLiteral("b"));
        QCOMPARE(file("Log/2026-03/20260331.log"), QByteArray("\"2026年03月31日\"\r\n\"001\",\"23:59:59\",\"a\"\r\n"));
        QCOMPARE(file("Log/2026-04/20260401.log"), QByteArray("\"002\",\"00:00:01\",\"b\"\r\n"));
    }

    // No folder can be made: nothing written, nothing said, the counter moves.
    void unwritableLogLosesOnlyTheRecord()
    {
        QFile blocker(QDir(m_dir->path()).filePath(QStringLiteral("Log")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        WriteLog(QString());
        WriteLog(QStringLiteral("lost"));
        QCOMPARE(LogCounter(), 2);
        QVERIFY(QFileInfo(blocker.fileName()).isFile());
        QVERIFY(QFile::remove(blocker.fileName()));
        WriteLog(QStringLiteral("kept"));
        QCOMPARE(file("Log/2026-03/20260305.log"), QByteArray("\"002\",\"09:07:03\",\"kept\"\r\n"));
    }

    // An interactive run shows every text, the first one too, and keeps the
    // last line in view.
    void interactiveList()
    {
        QListWidget list;
        SetLogInteractive(true, &list);
        WriteLog(QStringLiteral("first"));
        WriteLog(QStringLiteral("second"));
        SetLogInteractive(false, nullptr);
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.item(0)->text(), QStringLiteral("first"));
        QCOMPARE(list.currentRow(), 1);
        QVERIFY(!file("Log/2026-03/20260305.log").contains("first"));
    }
};

QTEST_MAIN(tst_RunLog)
#include "tst_RunLog.moc"
