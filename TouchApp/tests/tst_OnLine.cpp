/*
 * Checks the presence rows that terminals share in sys_OnLine. Each Terminal wraps a cOnLine whose
 * callbacks return its connection, address, user, bill, active form and confirmation answer, all
 * timed by one FixedClock the cases move by hand. UpdateOnLine writes the terminal's own row.
 * FindBusy reports another terminal's recent row for a bill, and CheckOnLine shows that finding
 * through Confirm and returns true when the terminal must stay out. The cases span the warning's
 * words and time window, rows that never warn, one row per address, table creation, the heartbeat
 * timer, the real message box and the time pattern.
 */
#ifndef Q_MOC_RUN // moc cannot parse <compare>
#include "CBusiness.h"
#endif
#include "AppPath.h"
#include "cLanguage.h"
#include "Clock.h"
#include "DemoDb.h"
#include "ModalAnswerer.h"
#include "modControls.h"
#include "modOnLine.h"
#include "modPublic.h"
#include "TestDb.h"
#include "TouchTest.h"
#include "TouchTimer.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Presence between terminals on one database: each terminal is a cOnLine
// with its own connection, address, user and bill, all on one hand-moved clock.
class tst_OnLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by every terminal; cases that depend on the time set it first, and the others inherit
    // wherever the last case left it.
    FixedClock m_clock{QDateTime(QDate(2024, 5, 6), QTime(12, 0, 0))};

    // Kept on the heap so the raw pointer captured by the callbacks stays valid; the callbacks
    // read db and bill when called, so a case can change them after creating the terminal.
    struct Terminal
    {
        std::unique_ptr<cOnLine> online = std::make_unique<cOnLine>();
        QSqlDatabase db;
        OnLineBill bill;
        QString answered; // the warning the terminal's user saw
        bool confirm = false;
    };

    std::unique_ptr<Terminal> terminal(const QSqlDatabase& db, const QString& ip, const QString& user,
                                       const QString& station)
    {
        auto t = std::make_unique<Terminal>();
        Terminal* raw = t.get();
        t->db = db;
        cOnLine& o = *t->online;
        o.Connection = [raw] { return raw->db; };
        o.LocalIP = [ip] { return ip; };
        o.ServerTime = [this] { return m_clock.now(); };
        o.CurrentUser = [user, station] { return OnLineUser{user.left(4), user, station.left(2), station}; };
        o.CurrentBill = [raw] { return raw->bill; };
        o.ActiveFormName = [] { return QStringLiteral("frmTableStates"); };
        // Records the warning and says yes only for a 6000 ms box when confirm is set; any other
        // timeout counts as declined.
        o.Confirm = [raw](const QString& text, int ms) {
            raw->answered = text;
            return ms == 6000 && raw->confirm;
        };
        return t;
    }

    // Binds args in order to the ? marks of where; a failed query gives -1, which no expected
    // count equals.
    static int rows(const QSqlDatabase& db, const QString& where, const QVariantList& args = {})
    {
        QSqlQuery q(db);
        q.prepare("SELECT COUNT(*) FROM sys_OnLine WHERE " + where);
        for (const QVariant& v : args)
            q.addBindValue(v);
        if (!q.exec() || !q.next()) return -1;
        return q.value(0).toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        TouchTest::Start(m_dir.path());
    }
    void cleanup()
    {
        TouchTest::NoAnswerLeft();
    }

    // The warning's words come from the program's language file for the
    // language in use; without a file, the built-in words.
    void messagesFromTheLanguageFile_data()
    {
        QTest::addColumn<int>("language"); // 0: no language file
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("confirm");
        QTest::newRow("built in") << 0 << "HH点MM分SS秒" << "请确认是否要进入该台？";
        QTest::newRow("traditional") << 2 << "HH點MM分SS秒" << "請確認是否要進入該台？";
        QTest::newRow("English") << 3 << "HH:MM:SS" << "Open this table anyway?";
    }
    void messagesFromTheLanguageFile()
    {
        QFETCH(int, language);
        QFETCH(QString, format);
        QFETCH(QString, confirm);
        const QString programDir = qEnvironmentVariable("QOV_PROGRAM_DIR");
        // The language cases need the program's directory from QOV_PROGRAM_DIR and are skipped
        // without it.
        if (language > 0 && programDir.isEmpty()) QSKIP("QOV_PROGRAM_DIR not set");
        std::unique_ptr<cLanguage> lang;
        if (language > 0) {
            lang = std::make_unique<cLanguage>(QStringLiteral("qovTouchApp"), programDir);
            lang->setLanguage(language);
        }
        // gLanguage points at the file only while the messages load; the built-in words are loaded
        // again afterwards because busyWindow expects them in its warning text.
        gLanguage = lang.get();
        LoadOnLineMessages();
        gLanguage = nullptr;
        const OnLineMessages m = OnLine().Messages;
        LoadOnLineMessages(); // the built-in words again for the other cases
        QCOMPARE(m.Format, format);
        QCOMPARE(m.Confirm, confirm);
    }

    // How old another terminal's row may be and still warn; the age shown.
    void busyWindow_data()
    {
        QTest::addColumn<QString>("engine");
        // ageMs is how long after A's write B writes and checks; shown is the age in seconds that
        // the warning gives.
        QTest::addColumn<int>("ageMs");
        QTest::addColumn<bool>("warns");
        QTest::addColumn<int>("shown");
        for (const QString& e : TestDb::engines()) {
            auto row = [&](const char* name, int ms, bool warns, int shown) {
                QTest::newRow(qPrintable(e + ": " + name)) << e << ms << warns << shown;
            };
            // Under a second shows as 1 and whole seconds as themselves; 60 s still warns, 60.5 s
            // does not, and a row 5 s ahead of the clock warns with -5.
            row("just written", 0, true, 1);
            row("0.3 s", 300, true, 1);
            row("20 s", 20000, true, 20);
            row("exactly 60 s", 60000, true, 60);
            row("60.5 s", 60500, false, 0);
            row("two minutes", 120000, false, 0);
            row("in the future", -5000, true, -5);
        }
    }
    void busyWindow()
    {
        QFETCH(QString, engine);
        QFETCH(int, ageMs);
        QFETCH(bool, warns);
        QFETCH(int, shown);
        QSqlDatabase db = DemoDb::open(engine, "online_window");
        auto a = terminal(db, "192.0.2.1", "张三", "一号收银台");
        auto b = terminal(TestDb::reopen(db, "b"), "192.0.2.2", "李四", "二号收银台");
        a->bill = {"B0001", "101", "大厅1号"};
        // A writes at 12:00:00, the time the warning shows as 12点00分00秒.
        m_clock.set(QDateTime(QDate(2024, 5, 6), QTime(12, 0, 0)));
        QVERIFY(a->online->UpdateOnLine());
        m_clock.advanceMs(ageMs);
        QVERIFY(b->online->UpdateOnLine());
        const auto busy = b->online->FindBusy("B0001");
        QCOMPARE(busy.has_value(), warns);
        QCOMPARE(b->online->CheckOnLine("B0001"), warns); // unconfirmed: stays out
        if (!warns) {
            QVERIFY(b->answered.isEmpty());
            return;
        }
        QCOMPARE(busy->Age, qint64(shown));
        // The built-in Format and Confirm words, filled with A's write time, the age, A's station,
        // user and table name, and joined by carriage returns.
        QCOMPARE(b->answered,
                 QString("在12点00分00秒距现在约有%1秒，\r在【一号收银台】上张三正在操作该台【大厅1号】\r"
                         "请确认是否要进入该台？")
                     .arg(shown));
        b->confirm = true;
        QVERIFY(!b->online->CheckOnLine("B0001")); // confirmed: goes ahead
    }

    // Rows that never warn, and checks that ask nothing.
    void noWarning_data() { TestDb::addEngineRows(); }
    void noWarning()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = DemoDb::open(engine, "online_none");
        auto a = terminal(db, "192.0.2.1", "张三", "一号");
        auto b = terminal(TestDb::reopen(db, "b"), "192.0.2.2", "李四", "二号");
        a->bill = {"B0001", "101", "大厅1号"};
        QVERIFY(a->online->UpdateOnLine());

        // Before B's first write of the run B asks nothing.
        QVERIFY(!b->online->TableReady());
        QVERIFY(!b->online->CheckOnLine("B0001"));
        QVERIFY(b->answered.isEmpty());
        QVERIFY(b->online->UpdateOnLine());
        // An empty bill ID, and A's own row for A.
        QVERIFY(!b->online->CheckOnLine(""));
        QVERIFY(!a->online->CheckOnLine("B0001"));
        QVERIFY(a->answered.isEmpty());
        // The bill view hidden: A's next write empties its bill, B is not warned.
        QVERIFY(b->online->FindBusy("B0001").has_value());
        // An empty bill is written as empty BillID, TableID and TableName on A's row, which
        // FindBusy then no longer matches.
        a->bill = {};
        QVERIFY(a->online->UpdateOnLine());
        QVERIFY(!b->online->FindBusy("B0001").has_value());
        QCOMPARE(rows(db, "IPAddress = ? AND BillID = '' AND TableID = '' AND TableName = ''", {"192.0.2.1"}),
                 1);
    }

    // Of several rows for the bill the fresh one warns, whatever the order.
    void staleAndFreshRows_data() { TestDb::addEngineRows(); }
    void staleAndFreshRows()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = DemoDb::open(engine, "online_rows");
        auto stale = terminal(db, "192.0.2.1", "张三", "一号");
        auto fresh = terminal(TestDb::reopen(db, "c"), "192.0.2.3", "王五", "三号");
        auto me = terminal(TestDb::reopen(db, "b"), "192.0.2.2", "李四", "二号");
        stale->bill = fresh->bill = {"B0007", "201", "牡丹厅"};
        // stale writes at 20:00:00, fresh at 20:01:10 and me at 20:01:30: stale's row is 90 s old,
        // past the 60 s window, and fresh's is 20 s old, so 王五 is reported with age 20.
        m_clock.set(QDateTime(QDate(2024, 5, 6), QTime(20, 0, 0)));
        QVERIFY(stale->online->UpdateOnLine());
        m_clock.advanceMs(70000);
        QVERIFY(fresh->online->UpdateOnLine());
        m_clock.advanceMs(20000);
        QVERIFY(me->online->UpdateOnLine());
        const auto busy = me->online->FindBusy("B0007");
        QVERIFY(busy.has_value());
        QCOMPARE(busy->UserName, QString("王五"));
        QCOMPARE(busy->Age, qint64(20));
    }

    // One row per address: a second program at the same address writes the same row.
    void oneRowPerAddress_data() { TestDb::addEngineRows(); }
    void oneRowPerAddress()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = DemoDb::open(engine, "online_key");
        auto a = terminal(db, "192.0.2.9", "张三", "一号");
        auto twin = terminal(TestDb::reopen(db, "twin"), "192.0.2.9", "李四", "二号");
        QVERIFY(a->online->UpdateOnLine());
        QVERIFY(twin->online->UpdateOnLine());
        QVERIFY(a->online->UpdateOnLine());
        QCOMPARE(rows(db, "IPAddress = ?", {"192.0.2.9"}), 1);
        QCOMPARE(rows(db, "IPAddress = ? AND UserName = ? AND ActiveForm = ?",
                      {"192.0.2.9", "张三", "frmTableStates"}),
                 1);
    }

    // A terminal without an address writes nothing and never warns.
    void loopbackTerminal_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("none") << "";
        QTest::newRow("loopback") << "127.0.0.1";
    }
    void loopbackTerminal()
    {
        QFETCH(QString, address);
        QSqlDatabase db = DemoDb::open("sqlite", "online_loop");
        auto a = terminal(db, address, "张三", "一号");
        auto other = terminal(TestDb::reopen(db, "o"), "192.0.2.5", "李四", "二号");
        other->bill = {"B0001", "101", "大厅1号"};
        QVERIFY(other->online->UpdateOnLine());
        QVERIFY(!a->online->UpdateOnLine());
        QCOMPARE(a->online->LocalAddress(), QString("127.0.0.1"));
        QVERIFY(!a->online->CheckOnLine("B0001"));
        QCOMPARE(rows(db, "IPAddress = '127.0.0.1'"), 0);
    }

    // A database without the table: the first write creates it and writes.
    void createsTheTable_data() { TestDb::addEngineRows(); }
    void createsTheTable()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = DemoDb::open(engine, "online_create");
        QSqlQuery q(db);
        // The drop must succeed first, so the later count proves that the write created the table
        // again.
        QVERIFY2(q.exec("DROP TABLE sys_OnLine"), qPrintable(q.lastError().text()));
        auto a = terminal(db, "192.0.2.1", "张三", "一号");
        QVERIFY(a->online->UpdateOnLine());
        QCOMPARE(rows(db, "IPAddress = ?", {"192.0.2.1"}), 1);
    }

    // The heartbeat is off while a row is written and on afterwards; a write
    // that starts inside another returns at once and leaves the timer alone.
    void reentryAndHeartbeat()
    {
        QSqlDatabase db = DemoDb::open("sqlite", "online_reentry");
        auto a = terminal(db, "192.0.2.1", "张三", "一号");
        TouchTimer heartbeat;
        heartbeat.setInterval(10000);
        heartbeat.setEnabled(true);
        a->online->Heartbeat = &heartbeat;
        // Both start true, so the checks only pass if the nested call really ran and saw the timer
        // off.
        bool nested = true, timerDuringWrite = true;
        cOnLine* o = a->online.get();
        // CurrentBill runs inside the write: it samples the timer and calls UpdateOnLine again,
        // which must return false at once.
        a->online->CurrentBill = [&] {
            timerDuringWrite = heartbeat.Enabled();
            nested = o->UpdateOnLine();
            return OnLineBill{};
        };
        QVERIFY(a->online->UpdateOnLine());
        QVERIFY(!nested);
        QVERIFY(!timerDuringWrite);
        QVERIFY(heartbeat.Enabled());
        // A failed write switches it on again too.
        a->online->CurrentBill = [] { return OnLineBill{}; };
        // A null connection makes the write fail; the timer, switched off by the test, must come
        // on again.
        a->db = QSqlDatabase();
        heartbeat.setEnabled(false);
        QVERIFY(!a->online->UpdateOnLine());
        QVERIFY(heartbeat.Enabled());

        // The desktop that owned the timer is gone: the row is still written.
        auto* owner = new QObject;
        // Heartbeat reads null once the owning object deletes the timer, and the write still goes
        // ahead without it.
        a->online->Heartbeat = new TouchTimer(owner);
        delete owner;
        a->db = db;
        a->online->CurrentBill = [] { return OnLineBill{}; };
        QVERIFY(a->online->UpdateOnLine());
        QVERIFY(!a->online->Heartbeat);
    }

    // The real confirmation box: OK goes in, Cancel and its 6 s stay out.
    void confirmationBox_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("staysOut");
        QTest::newRow("ok") << "ok" << false;
        QTest::newRow("cancel") << "cancel" << true;
        QTest::newRow("unanswered") << "wait" << true;
    }
    void confirmationBox()
    {
        QFETCH(QString, answer);
        QFETCH(bool, staysOut);
        QSqlDatabase db = DemoDb::open("sqlite", "online_box");
        auto a = terminal(db, "192.0.2.1", "张三", "一号");
        auto b = terminal(TestDb::reopen(db, "b"), "192.0.2.2", "李四", "二号");
        // Copying Confirm from a fresh cOnLine gives b the program's own message box instead of
        // the test answer.
        b->online->Confirm = cOnLine().Confirm; // the program's own box
        a->bill = {"B0001", "101", "大厅1号"};
        QVERIFY(a->online->UpdateOnLine());
        QVERIFY(b->online->UpdateOnLine());
        QString seen;
        // Answers the next frmMsgForm. It keeps the label text, then clicks OK or Cancel. For wait
        // it moves manual time to 5999 ms, checks the box is still up, then moves it to 6000 ms,
        // where the box closes as a refusal.
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                seen = w->findChild<QLabel*>("lblMessage")->text();
                if (answer == "ok")
                    w->findChild<QPushButton*>("cmdOK")->click();
                else if (answer == "cancel")
                    w->findChild<QPushButton*>("cmdCancel")->click();
                else {
                    TouchTimer::advance(5999);
                    QVERIFY(w->isVisible());
                    TouchTimer::advance(1);
                }
            },
            "frmMsgForm");
        // True means b stays out: Cancel and the expired box both refuse.
        QCOMPARE(b->online->CheckOnLine("B0001"), staysOut);
        QVERIFY(seen.contains("大厅1号"));
    }

    void timeFormat_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        // HH, MM and SS give the two-digit hour, minute and second of 09:05:07; MM before HH gives
        // the month instead, 12, and text without codes stays as it is.
        QTest::newRow("default") << "HH点MM分SS秒"
                                 << "09点05分07秒";
        QTest::newRow("colons") << "HH:MM:SS"
                                << "09:05:07";
        QTest::newRow("month before hour") << "MM-HH"
                                           << "12-09";
        QTest::newRow("plain") << "at"
                               << "at";
    }
    void timeFormat()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QCOMPARE(FormatOnLineTime(QDateTime(QDate(2024, 12, 1), QTime(9, 5, 7)), pattern), text);
    }
};

QTEST_MAIN(tst_OnLine)
#include "tst_OnLine.moc"
