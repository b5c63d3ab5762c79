/*
 * Tests the reservation board form and the booking helpers it calls, against the demo database and
 * a fixed clock so the business day is predictable. Each database test calls setUp, which rebuilds
 * the global business object and connection, then adds rows with book and reads the visible grid
 * captions back through shown. In those captions '|' stands for the carriage return. Taps are real
 * mouse clicks on grid cells, so the form's own hit-testing and click handling run. Data-driven
 * tests repeat once per database engine through the TestDb helpers, while paging, captions,
 * withoutPeriods and screenshot use sqlite only.
 */
#ifndef Q_MOC_RUN // moc cannot parse <compare>
#include "BookingOps.h"
#include "CBusiness.h"
#endif
#include "AppPath.h"
#include "Clock.h"
#include "cTouchGrid.h"
#include "DemoDb.h"
#include "frmBooks.h"
#include "modControls.h"
#include "modPublic.h"
#include "TestDb.h"
#include "TouchTimer.h"

#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The reservation board on the demo restaurant, whose meal periods run
// 早市 06:00-10:30 ... 夜宵 22:00-06:00, so a business day runs from 06:00
// to 06:00 of the next calendar day.
class tst_Books : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    // Starts at 01:00 on 6 May, which falls in the business day that began at 06:00 on 5 May;
    // tests that need another moment call set before showing the form.
    FixedClock m_clock{QDateTime(QDate(2024, 5, 6), QTime(1, 0, 0))};
    std::unique_ptr<frmBooks> m_form;
    // Booking ID counter, never reset between tests, so IDs keep rising over the whole run and
    // never collide within one database.
    int m_next = 0;

    // Order matters: the form goes first because it may still use the old gBusiness, the old
    // business object is deleted before the new one is built over the fresh database, and the form
    // is made last so it picks up the new globals and the screen size.
    void setUp(const QString& engine, const QString& tag)
    {
        m_form.reset();
        delete gBusiness;
        m_db = DemoDb::open(engine, tag);
        gConnection = m_db;
        gBusiness = new CBusiness;
        QVERIFY(gBusiness->Init(m_db));
        gUserID = "1001";
        gUserName = "经理";
        SetTouchScreenSize(QSize(1024, 768));
        m_form = std::make_unique<frmBooks>();
    }
    // One booking; returns its ID.
    QString book(const QDateTime& at, const QString& name, int state = 0, const QString& period = "晚市",
                 const QString& table = "", const QString& contact = "", int people = 0,
                 const QString& phone = "")
    {
        cBook b;
        // Width 4 padded with '0': the seventh booking becomes BK0007.
        b.setBookID(QString("BK%1").arg(++m_next, 4, 10, QChar('0')));
        b.setBookName(name);
        b.setBookTime(at);
        b.setBookState(state);
        b.setRemark(period);
        b.setTableID(table);
        b.setContact(contact);
        b.setPeopleCount(people);
        b.setPhone(phone);
        cBooks list;
        // A failed insert only warns and the ID is still returned; the later caption checks then
        // fail on the missing row.
        if (!list.DBAdd(b)) qWarning() << list.lastError();
        return b.BookID();
    }
    // Walks cells 1 to PageSize and keeps only visible ones, so the hidden tail of a short page is
    // left out.
    QStringList shown() const
    {
        QStringList out;
        for (int i = 1; i <= frmBooks::PageSize; ++i)
            if (m_form->ctlBooks->cell(i).Visible)
                out << QString(m_form->ctlBooks->cell(i).Caption).replace(QChar(13), '|');
        return out;
    }
    void tap(cTouchGrid* grid, int i)
    {
        QVERIFY(grid->cell(i).Visible);
        // Clicks the centre of the cell so the grid's own hit-testing picks it; the visibility
        // check first records a failure if a test taps a hidden cell.
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(i).center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        SetAppPath(m_dir.path());
        // Manual timer time and the fixed clock are set once for all tests, so nothing depends on
        // the wall clock.
        TouchTimer::useManualTime(true);
        Clock::setCurrent(&m_clock);
    }
    void cleanupTestCase()
    {
        m_form.reset();
        Clock::setCurrent(nullptr);
        delete gBusiness;
        gBusiness = nullptr;
    }

    void beginTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("time");
        QTest::newRow("hh:mm") << "06:00" << QTime(6, 0);
        QTest::newRow("h:mm") << "9:30" << QTime(9, 30);
        QTest::newRow("seconds") << "22:00:15" << QTime(22, 0, 15);
        QTest::newRow("blanks") << " 7:05 " << QTime(7, 5);
        // Text that is not a time and an empty string both give an invalid QTime.
        QTest::newRow("text") << "noon" << QTime();
        QTest::newRow("empty") << "" << QTime();
    }
    void beginTimes()
    {
        QFETCH(QString, text);
        QFETCH(QTime, time);
        QCOMPARE(BookingOps::ParseBeginTime(text), time);
    }

    // The earliest period by its time, not by its text: 9:00 before 10:00.
    void periodsByTime_data() { TestDb::addEngineRows(); }
    void periodsByTime()
    {
        QFETCH(QString, engine);
        setUp(engine, "books_periods");
        QSqlQuery q(m_db);
        QVERIFY(q.exec("DELETE FROM dd_Period"));
        // Sorted as text, '10:00' would come before '9:00'; the row with begin time 'x' cannot be
        // parsed and is expected last.
        QVERIFY(q.exec("INSERT INTO dd_Period (PeriodID, PeriodName, BeginTime, EndTime) VALUES "
                       "('1', '午', '10:00', '14:00'), ('2', '早', '9:00', '10:00'), ('3', '?', 'x', ''), "
                       "('4', '晚', '17:00', '9:00')"));
        QStringList names;
        for (const auto& p : BookingOps::PeriodsByBeginTime())
            names << p->PeriodName();
        QCOMPARE(names, QStringList({"早", "午", "晚", "?"}));
        // With 早 at 9:00 as the earliest period, 09:30 on 6 May lies in the day from 09:00 that
        // morning to 09:00 on 7 May.
        const auto day =
            BookingOps::BookingDay(gBusiness->BillOps(), QDateTime(QDate(2024, 5, 6), QTime(9, 30)));
        QCOMPARE(day.Start, QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
        QCOMPARE(day.End, QDateTime(QDate(2024, 5, 7), QTime(9, 0)));
    }

    // Bookings around midnight and on the day's boundaries: the start is in
    // the day, the end belongs to the next one.
    void businessDay_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QDateTime>("now");
        for (const QString& e : TestDb::engines()) {
            QTest::newRow(qPrintable(e + ": after midnight"))
                << e << QDateTime(QDate(2024, 5, 6), QTime(1, 0));
            // Both 01:00 on 6 May and 20:00 on 5 May fall in the day from 06:00 on 5 May to 06:00
            // on 6 May, so both rows expect the same three bookings.
            QTest::newRow(qPrintable(e + ": evening")) << e << QDateTime(QDate(2024, 5, 5), QTime(20, 0));
        }
    }
    void businessDay()
    {
        QFETCH(QString, engine);
        QFETCH(QDateTime, now);
        setUp(engine, "books_day");
        m_clock.set(now);
        const QDate d(2024, 5, 5);
        // 05:59:59 still belongs to the day before and 06:00 on 6 May to the next one; neither
        // appears.
        book(QDateTime(d, QTime(5, 59, 59)), "前一天");
        book(QDateTime(d, QTime(6, 0)), "开市");
        book(QDateTime(d, QTime(23, 30)), "夜宵");
        book(QDateTime(d.addDays(1), QTime(5, 59)), "凌晨");
        book(QDateTime(d.addDays(1), QTime(6, 0)), "第二天");
        m_form->ShowMe();
        // Each caption is the name, then the period with the time, because these bookings have no
        // table, contact, people or phone.
        QCOMPARE(shown(), QStringList({"开市|晚市(06:00)", "夜宵|晚市(23:30)", "凌晨|晚市(05:59)"}));
        QCOMPARE(m_form->lblInfo->text(), QString("预定：第1页，共1页"));
    }

    // Period and state filters keep each other and go back to page 1.
    // No business objects and no database: an empty board with its line;
    // the filters and pages leave it so.
    void withoutDatabase()
    {
        // Drops the form and the business objects and clears both connections before building a
        // new form, so it has nothing to read.
        m_form.reset();
        delete gBusiness;
        gBusiness = nullptr;
        gConnection = QSqlDatabase();
        BusinessData::setConnection(QSqlDatabase());
        m_form = std::make_unique<frmBooks>();
        m_form->ShowMe();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QCOMPARE(m_form->lblInfo->text(), QString("预定：没有预定资料"));
        // Only the 全部 cell is present; the first real period cell stays hidden.
        QVERIFY(!m_form->ctlPeriods->cell(2).Visible);
        // Commands 1 to 6 and then 1 again each leave the board empty.
        for (int command : {1, 2, 3, 4, 5, 6, 1}) {
            tap(m_form->ctlButtons, command);
            QVERIFY(shown().isEmpty());
        }
        QCOMPARE(m_form->lblInfo->text(), QString("预定：没有预定资料"));
    }

    void filters_data() { TestDb::addEngineRows(); }
    void filters()
    {
        QFETCH(QString, engine);
        setUp(engine, "books_filters");
        // Noon on 6 May: the business day starting at 06:00 covers all four bookings.
        m_clock.set(QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
        const QDate d(2024, 5, 6);
        book(QDateTime(d, QTime(11, 0)), "甲", 0, "午市");
        book(QDateTime(d, QTime(12, 0)), "乙", 1, "午市");
        book(QDateTime(d, QTime(18, 0)), "丙", 2, "晚市");
        book(QDateTime(d, QTime(19, 0)), "丁", 0, "晚市");
        m_form->ShowMe();
        QCOMPARE(m_form->ctlPeriods->cell(1).Caption, QString("全部"));
        // Cell 1 is 全部 and real periods follow in begin-time order; cell 7 being hidden shows the
        // demo periods stop before it.
        QCOMPARE(m_form->ctlPeriods->cell(3).Tag, QString("午市"));
        QVERIFY(!m_form->ctlPeriods->cell(7).Visible);
        QCOMPARE(shown().size(), 4);
        // Command 4 keeps state 0 only (甲 and 丁), coloured by StateColor(0).
        tap(m_form->ctlButtons, 4); // not yet seated
        QCOMPARE(shown(), QStringList({"甲|午市(11:00)", "丁|晚市(19:00)"}));
        QCOMPARE(m_form->ctlBooks->cell(1).BackColor, frmBooks::StateColor(0));
        // Choosing 晚市 keeps the state filter: only 丁 remains.
        tap(m_form->ctlPeriods, 5); // 晚市, still not yet seated
        QCOMPARE(shown(), QStringList({"丁|晚市(19:00)"}));
        // Command 6 switches to state 2 and keeps 晚市: only 丙, coloured by StateColor(2).
        tap(m_form->ctlButtons, 6); // cancelled, still 晚市
        QCOMPARE(shown(), QStringList({"丙|晚市(18:00)"}));
        QCOMPARE(m_form->ctlBooks->cell(1).BackColor, frmBooks::StateColor(2));
        // Command 5 leaves nothing while 晚市 is still chosen, so the info line falls back to the
        // no-data text.
        tap(m_form->ctlButtons, 5);
        QVERIFY(shown().isEmpty());
        QCOMPARE(m_form->lblInfo->text(), QString("预定：没有预定资料"));
        // Commands without an action and a booking tap change nothing.
        tap(m_form->ctlButtons, 3);
        tap(m_form->ctlPeriods, 1);
        // Captures the board after going back to all periods; commands 7 to 9 and a tap on a
        // booking must leave it as it is.
        const QStringList before = shown();
        for (int i : {7, 8, 9})
            tap(m_form->ctlButtons, i);
        tap(m_form->ctlBooks, 1);
        QCOMPARE(shown(), before);
    }

    // 36 bookings: two pages; paging stops at both ends.
    void paging()
    {
        setUp("sqlite", "books_pages");
        m_clock.set(QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
        // One booking a minute from 07:00; the 36th is at 07:35.
        for (int i = 0; i < 36; ++i)
            book(QDateTime(QDate(2024, 5, 6), QTime(7, 0).addSecs(i * 60)), QString("客%1").arg(i + 1));
        m_form->ShowMe();
        // The first page holds 35 cells, so the 36th booking goes to page 2.
        QCOMPARE(shown().size(), 35);
        // Command 1 on page 1 stays on 1; command 2 moves to 2 and, pressed again on the last
        // page, stays there.
        tap(m_form->ctlButtons, 1);
        QCOMPARE(m_form->mCurPage, 1);
        tap(m_form->ctlButtons, 2);
        QCOMPARE(m_form->mCurPage, 2);
        QCOMPARE(shown(), QStringList({"客36|晚市(07:35)"}));
        QCOMPARE(m_form->lblInfo->text(), QString("预定：第2页，共2页"));
        tap(m_form->ctlButtons, 2);
        QCOMPARE(m_form->mCurPage, 2);
    }

    void captions_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<int>("people");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("caption");
        QTest::newRow("bare") << ""
                              << "" << 0 << ""
                              << "王府|晚市(18:30)";
        // Table 201 is shown by its demo name in 【】 on its own line, and the phone gets a line of
        // its own; the unknown Z99 adds no table line.
        QTest::newRow("everything") << "201"
                                    << "王先生" << 8 << "13800000000"
                                    << "【牡丹厅】|王府(王先生,8人)|13800000000|晚市(18:30)";
        QTest::newRow("contact only") << ""
                                      << "王先生" << 0 << ""
                                      << "王府(王先生)|晚市(18:30)";
        QTest::newRow("guests only") << ""
                                     << "" << 6 << ""
                                     << "王府(6人)|晚市(18:30)";
        QTest::newRow("unknown table") << "Z99"
                                       << "" << 0 << ""
                                       << "王府|晚市(18:30)";
    }
    // BookCaption is static and works on an unsaved booking; setUp is still needed so table IDs
    // can be looked up.
    void captions()
    {
        QFETCH(QString, table);
        QFETCH(QString, contact);
        QFETCH(int, people);
        QFETCH(QString, phone);
        QFETCH(QString, caption);
        setUp("sqlite", "books_caption");
        cBook b;
        b.setBookName("王府");
        b.setTableID(table);
        b.setContact(contact);
        b.setPeopleCount(people);
        b.setPhone(phone);
        b.setRemark("晚市");
        b.setBookTime(QDateTime(QDate(2024, 5, 6), QTime(18, 30)));
        QCOMPARE(frmBooks::BookCaption(b).replace(QChar(13), '|'), caption);
    }

    // No meal period: no day window, every date shows.
    void withoutPeriods()
    {
        // With every period deleted only 全部 shows, and bookings from 2020 and 2030 both appear.
        setUp("sqlite", "books_noperiod");
        QSqlQuery q(m_db);
        QVERIFY(q.exec("DELETE FROM dd_Period"));
        book(QDateTime(QDate(2020, 1, 1), QTime(12, 0)), "旧");
        book(QDateTime(QDate(2030, 1, 1), QTime(12, 0)), "新");
        m_form->ShowMe();
        QVERIFY(!m_form->ctlPeriods->cell(2).Visible);
        QCOMPARE(shown().size(), 2);
    }

    void screenshot()
    {
        const QString dir = qEnvironmentVariable("QOV_SCREENSHOT_DIR");
        // Without the variable the test is skipped, so normal runs write no file.
        if (dir.isEmpty()) QSKIP("set QOV_SCREENSHOT_DIR to keep a picture of the board");
        setUp("sqlite", "books_shot");
        m_clock.set(QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
        const QDate d(2024, 5, 6);
        book(QDateTime(d, QTime(11, 30)), "张府", 0, "午市", "101", "张先生", 4, "13911112222");
        book(QDateTime(d, QTime(12, 0)), "李府", 1, "午市", "201", "", 10);
        book(QDateTime(d, QTime(18, 0)), "公司聚餐", 2, "晚市", "202", "赵经理", 12);
        book(QDateTime(d, QTime(19, 0)), "王府", 0, "晚市");
        m_form->ShowMe();
        // grab renders the shown form into a pixmap, saved as PNG in the given directory.
        m_form->grab().save(dir + "/frmBooks.png");
    }
};

QTEST_MAIN(tst_Books)
#include "tst_Books.moc"
