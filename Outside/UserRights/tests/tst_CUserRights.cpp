/*
 * Tests CUserRights against the demo restaurant database on each engine from TestDb: logins by
 * code and by card, right checks, discount and free-dish rights, the default account, codes that
 * differ only in capitals, password hashing, card ownership, user maintenance, concurrent writes
 * on SQLite and workstation lookup. db() opens one connection per engine on first use and keeps it
 * in m_db; rights() builds a fresh CUserRights on it for each test, so no login carries over
 * between tests. The result codes in the data rows are 0 for success, 1 for an unknown user or
 * card, 2 for a stopped user and 3 for a wrong or empty password. Tests that insert or race open a
 * database of their own name.
 */
#ifndef Q_MOC_RUN // moc cannot parse <compare>
#include "CUserRights.h"
#endif
#include "CWorkStation.h"
#include "DemoDb.h"
#include "TestDb.h"
#include "WriterRace.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// The write units of the rights store, run against another writer.
struct RaceUnit
{
    // Shown in the data row's name, so a failure names the write that did not wait.
    const char* name;
    // Does one write through the given store and returns its success flag; the test then reads
    // lastError.
    bool (*run)(CUserRights&);
};
// WriterRace::addRows makes one row per entry, and the test picks the entry by the row's unit
// index.
const RaceUnit kRaceUnits[] = {
    {"save a user",
     [](CUserRights& r) {
         // Creates user 5001 with card 9000005, no typed password and rights 7 and 11.
         return r.SaveUser({"5001", "孙厨师", "9000005", false}, "", {7, 11});
     }},
    {"discount rights",
     [](CUserRights& r) {
         // Lets waiter 2001 give discount 01 at rates down to 0.9.
         return r.SetDiscountRights("2001", {{"01", Currency::fromString("0.9")}});
     }},
    {"free-dish rights", [](CUserRights& r) { return r.SetSentRights("2001", {"3001"}); }},
};

// Logins, cards and rights on the demo restaurant's users:
// admin/6385, 1001/1111 (card 9000001), 2001/2222 (9000002, waiter),
// 3001/3333 (9000003, cashier), 4001/4444 (9000004, stopped).
class tst_CUserRights : public QObject
{
    Q_OBJECT

    QHash<QString, QSqlDatabase> m_db;

    QSqlDatabase db(const QString& engine)
    {
        // The connection is opened under the name "rights" only once per engine and reused by
        // every later test on that engine.
        if (!m_db.contains(engine)) m_db.insert(engine, DemoDb::open(engine, "rights"));
        return m_db.value(engine);
    }
    CUserRights rights(const QString& engine)
    {
        CUserRights r;
        // qFatal ends the whole run, since no test can go on without a store.
        if (!r.Init(db(engine), QString(), 1)) qFatal("Init failed");
        // Returned by value, so each test holds its own login state.
        return r;
    }

private Q_SLOTS:
    void login_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("heldUser");
        // One row per engine for each case, named "engine: case".
        for (const QString& e : TestDb::engines()) {
            // newRow returns a reference; the lambda hands back its address so each row can be
            // filled with *row(...) << ....
            auto row = [&](const char* name) { return &QTest::newRow(qPrintable(e + ": " + name)); };
            *row("default account") << e << "admin"
                                    << "6385" << 0 << "admin";
            *row("manager") << e << "1001"
                            << "1111" << 0 << "1001";
            *row("code with blanks") << e << " 2001 "
                                     << "2222" << 0 << "2001";
            *row("cashier") << e << "3001"
                            << "3333" << 0 << "3001";
            *row("wrong password holds the user") << e << "1001"
                                                  << "2222" << 3 << "1001";
            *row("empty password") << e << "1001"
                                   << "" << 3 << "1001";
            *row("no such user") << e << "9999"
                                 << "1111" << 1 << "";
            *row("empty code") << e << ""
                               << "" << 1 << "";
            *row("stopped, right password") << e << "4001"
                                            << "4444" << 2 << "";
            *row("stopped, wrong password") << e << "4001"
                                            << "1111" << 2 << "";
            *row("card number is no user code") << e << "9000001"
                                                << "" << 1 << "";
            *row("quote in code") << e << "1001' OR '1'='1"
                                  << "x" << 1 << "";
            // The back office types the default account as ADMIN.
            *row("code in capitals") << e << "ADMIN"
                                     << "6385" << 0 << "admin";
            *row("code in capitals, wrong password") << e << "ADMIN"
                                                     << "6384" << 3 << "admin";
        }
    }
    // The columns are the typed code and password, the expected result code, and the user held
    // afterwards.
    void login()
    {
        QFETCH(QString, engine);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, result);
        QFETCH(QString, heldUser);
        CUserRights r = rights(engine);
        // Holding cashier 3001 first shows what Login leaves behind: an unknown or stopped code
        // clears the held user, while a wrong password holds the typed user.
        QCOMPARE(r.LoginByCard("9000003"), 0); // something held before
        QCOMPARE(r.Login(user, password), result);
        QCOMPARE(r.UserID(), heldUser);
        QCOMPARE(r.UserName().isEmpty(), heldUser.isEmpty());
        // The password is kept only after a successful login, as in "wrong password holds the
        // user", where it stays empty.
        QCOMPARE(r.Password(), result == 0 ? password : QString());
    }

    // A card logs in only through its registered number.
    void cardLogin_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("heldUser");
        for (const QString& e : TestDb::engines()) {
            auto row = [&](const char* name) { return &QTest::newRow(qPrintable(e + ": " + name)); };
            *row("waiter card") << e << "9000002" << 0 << "2001";
            *row("card with reader blanks") << e << " 9000003 " << 0 << "3001";
            *row("user code as card text") << e << "2001" << 1 << "";
            *row("default account code as card") << e << "admin" << 1 << "";
            *row("unknown card") << e << "1234567" << 1 << "";
            *row("empty card") << e << "" << 1 << "";
            *row("stopped user's card") << e << "9000004" << 2 << "";
        }
    }
    // A card is trimmed before lookup (" 9000003 " finds 3001), and a user code such as 2001 or
    // admin is not accepted as card text.
    void cardLogin()
    {
        QFETCH(QString, engine);
        QFETCH(QString, card);
        QFETCH(int, result);
        QFETCH(QString, heldUser);
        CUserRights r = rights(engine);
        QCOMPARE(r.LoginByCard(card), result);
        QCOMPARE(r.UserID(), heldUser);
        // A card login never records a password, even when it succeeds.
        QVERIFY(r.Password().isEmpty());
    }

    void rightsOfUsers_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("has");
        for (const QString& e : TestDb::engines()) {
            auto row = [&](const char* name) { return &QTest::newRow(qPrintable(e + ": " + name)); };
            *row("waiter may order") << e << "2001" << 11 << true;
            *row("waiter may log in") << e << "2001" << 7 << true;
            *row("waiter may not cancel") << e << "2001" << 13 << false;
            *row("cashier may check out") << e << "3001" << 25 << true;
            *row("cashier may not unlock others") << e << "3001" << 1023 << false;
            *row("manager may shut down") << e << "1001" << 2024 << true;
            *row("stopped user holds nothing") << e << "4001" << 7 << false;
            *row("unknown user") << e << "9999" << 7 << false;
            *row("empty user") << e << "" << 7 << false;
            *row("unknown right") << e << "1001" << 999999 << false;
        }
    }
    // HasRight answers false for a stopped user, an unknown or empty code, and a right number
    // absent from the catalogue, such as 999999.
    void rightsOfUsers()
    {
        QFETCH(QString, engine);
        QFETCH(QString, user);
        QFETCH(int, right);
        QFETCH(bool, has);
        CUserRights r = rights(engine);
        QCOMPARE(r.HasRight(user, right), has);
    }

    // Each engine gets one row with only the engine column filled.
    void sentAndDiscountRights_data() { TestDb::addEngineRows(); }
    void sentAndDiscountRights()
    {
        QFETCH(QString, engine);
        CUserRights r = rights(engine);
        // HasSentRight takes a user code and a dish code; 1001 may give 1005 free but 3001 may
        // not.
        QVERIFY(r.HasSentRight("1001", "1005"));
        QVERIFY(r.HasSentRight("3001", "3002"));
        QVERIFY(!r.HasSentRight("3001", "1005"));
        QVERIFY(!r.HasSentRight("2001", "3002"));
        QVERIFY(!r.HasSentRight("1001", "no-dish"));

        struct Case
        {
            const char* user;
            const char* discount;
            const char* rate;
            bool allowed;
        };
        // Cashier 3001 has discount 01 limited to 0.9: rates from 0.9 up to below 1 pass, while
        // 0.8 is beyond his limit. An empty discount is allowed only at rate 1, which means taking
        // a discount off.
        const Case cases[] = {
            {"3001", "01", "0.9", true},  // down to the limit
            {"3001", "01", "0.95", true}, // a smaller discount
            {"3001", "01", "0.8", false}, // beyond the limit
            {"3001", "03", "0.8", false}, // a discount he may not give
            {"1001", "03", "0.5", true},  // the manager's limit is 0
            {"1001", "03", "0", false},   // no rate is not a discount
            {"1001", "03", "1.2", false}, // nor a surcharge
            {"2001", "01", "0.9", false}, // the waiter has none
            {"2001", "", "1", true},      // taking a discount off
            {"2001", "", "0.9", false},   // a rate without a discount
            {"4001", "01", "0.9", false}, // stopped
        };
        // Each failing case prints its user, discount and rate, so the failing row is named.
        for (const Case& c : cases)
            QVERIFY2(r.HasDiscountRight(c.user, c.discount, Currency::fromString(c.rate)) == c.allowed,
                     qPrintable(QString("%1 %2 %3").arg(c.user, c.discount, c.rate)));
    }

    void userNames_data() { TestDb::addEngineRows(); }
    // An empty or unknown code gives an empty name rather than an error.
    void userNames()
    {
        QFETCH(QString, engine);
        CUserRights r = rights(engine);
        QCOMPARE(r.GetUserName("2001"), QString("李服务员"));
        QCOMPARE(r.GetUserName(""), QString());
        QCOMPARE(r.GetUserName("9999"), QString());
    }

    // The default account is configuration with the built-in default password.
    void defaultAccount_data() { TestDb::addEngineRows(); }
    void defaultAccount()
    {
        QFETCH(QString, engine);
        // The demo stores the default account as admin with password 6385.
        CUserRights r = rights(engine);
        QCOMPARE(r.DefaultUserID(), QString("admin"));
        QCOMPARE(r.DefaultPassword(), QString("6385"));
        QCOMPARE(r.Login(r.DefaultUserID(), r.DefaultPassword()), 0);
        QSqlQuery q(db(engine));
        // The default password is a row in sys_Setting under Type UserRights, Attribute
        // DefaultPassword.
        QVERIFY(q.exec("UPDATE sys_Setting SET Content = '9999' WHERE Type = 'UserRights' AND "
                       "Attribute = 'DefaultPassword'"));
        // The store created before the update sees 9999, so DefaultPassword reads the setting on
        // each call instead of keeping the value from Init.
        QCOMPARE(r.DefaultPassword(), QString("9999"));
    }

    // Codes stored in other capitals, as a database written before could
    // hold them: the code as typed names its own user; a code that only
    // other capitals match must match one user, else none logs in.
    void codesInOtherCapitals_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("stored"); // beside the demo's admin / 6385
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("heldUser");
        for (const QString& e : TestDb::engines()) {
            auto row = [&](const char* name) { return &QTest::newRow(qPrintable(e + ": " + name)); };
            *row("the code as typed") << e << "ADMIN"
                                      << "ADMIN"
                                      << "7777" << 0 << "ADMIN";
            *row("the code as typed, the other's password") << e << "ADMIN"
                                                            << "ADMIN"
                                                            << "6385" << 3 << "ADMIN";
            *row("the other code as typed") << e << "ADMIN"
                                            << "admin"
                                            << "6385" << 0 << "admin";
            *row("two users in other capitals") << e << "Admin"
                                                << "ADMIN"
                                                << "6385" << 1 << "";
        }
    }
    // Traced rows: with ADMIN stored next to admin, typing ADMIN logs in ADMIN with 7777 but gets
    // 3 with admin's 6385, because an exact match wins. With Admin stored, typing ADMIN matches
    // admin and Admin only in other capitals, so it gets 1 and nobody is held.
    void codesInOtherCapitals()
    {
        QFETCH(QString, engine);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, password);
        QFETCH(int, result);
        QFETCH(QString, heldUser);
        QSqlDatabase d = DemoDb::open(engine, "rights_case");
        QSqlQuery q(d);
        // Inserts one more user with the row's code and the hash of 7777, so two stored codes
        // differ only in capitals.
        q.prepare("INSERT INTO sys_User (UserID, UserName, PasswordHash, IsStop, DepartID, Remark) "
                  "VALUES (?, '另一位', ?, 0, '', '')");
        q.addBindValue(stored);
        q.addBindValue(CUserRights::HashPassword("7777"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        CUserRights r;
        // Init with only a connection, using the defaults for the other arguments.
        QVERIFY(r.Init(d));
        QCOMPARE(r.Login(typed, password), result);
        QCOMPARE(r.UserID(), heldUser);
    }

    void passwordsAndCards()
    {
        // One engine is enough: the SQL is the same, hashing is the cost.
        QSqlDatabase d = DemoDb::open("sqlite", "rights_pw");
        CUserRights r;
        QVERIFY(r.Init(d));
        // A wrong old password and an empty new one are both refused, and the old password still
        // works afterwards.
        QVERIFY(!r.ChangePassword("2001", "wrong", "5555"));
        QVERIFY(!r.ChangePassword("2001", "2222", ""));
        QCOMPARE(r.Login("2001", "2222"), 0);
        QVERIFY(r.ChangePassword("2001", "2222", "5555"));
        QCOMPARE(r.Login("2001", "2222"), 3);
        QCOMPARE(r.Login("2001", "5555"), 0);
        // The stored form is a salted Argon2id hash, never the password.
        QSqlQuery q(d);
        QVERIFY(q.exec("SELECT PasswordHash FROM sys_User WHERE UserID = '2001'") && q.next());
        // The stored hash must begin with the Argon2id marker and must not contain the password
        // text.
        QVERIFY(q.value(0).toString().startsWith("$argon2id$"));
        QVERIFY(!q.value(0).toString().contains("5555"));
        // Two hashes of the same password differ, so each hash carries its own salt.
        QVERIFY(CUserRights::HashPassword("x") != CUserRights::HashPassword("x"));

        // A user without password logs in by card only.
        QVERIFY(r.SetPassword("3001", ""));
        QCOMPARE(r.Login("3001", ""), 3);
        QCOMPARE(r.LoginByCard("9000003"), 0);

        // Cards: one holder each; removing a card ends its logins.
        QVERIFY(!r.SetCardNo("3001", "9000002"));
        QVERIFY(r.lastError().contains("another user"));
        QCOMPARE(r.LoginByCard("9000002"), 0);
        QCOMPARE(r.UserID(), QString("2001"));
        // An empty card number removes 2001's card; that number then finds nobody and can be given
        // to 3001.
        QVERIFY(r.SetCardNo("2001", ""));
        QCOMPARE(r.LoginByCard("9000002"), 1);
        QVERIFY(r.SetCardNo("3001", "9000002"));
        QCOMPARE(r.LoginByCard("9000002"), 0);
        QCOMPARE(r.UserID(), QString("3001"));
        // Setting a card or password for an unknown code such as 9999 fails.
        QVERIFY(!r.SetCardNo("9999", "1"));
        QVERIFY(!r.SetPassword("9999", "1"));
    }

    void maintainUsers_data() { TestDb::addEngineRows(); }
    void maintainUsers()
    {
        QFETCH(QString, engine);
        QSqlDatabase d = DemoDb::open(engine, "rights_users");
        CUserRights r;
        QVERIFY(r.Init(d));
        // More than 20 catalogue rights are expected in the demo.
        QVERIFY(r.RightCatalogue().size() > 20);
        QVERIFY2(r.SaveUser({"5001", "孙厨师", "9000005", false}, "5555", {11, 7, 7}),
                 qPrintable(r.lastError()));
        // The rights {11, 7, 7} are stored as {7, 11}: the duplicate is dropped and the numbers
        // are sorted.
        QCOMPARE(r.RightsOf("5001"), (QList<int>{7, 11}));
        QCOMPARE(r.Login("5001", "5555"), 0);
        QCOMPARE(r.LoginByCard("9000005"), 0);
        // Changing the user: rights replaced, password kept when none is typed.
        QVERIFY(r.SaveUser({"5001", "孙主厨", "", false}, "", {13}));
        QCOMPARE(r.RightsOf("5001"), QList<int>{13});
        QCOMPARE(r.GetUserName("5001"), QString("孙主厨"));
        QCOMPARE(r.LoginByCard("9000005"), 1); // card removed
        // The stop flag takes away 5001's right 13, although the stored right set is still {13}.
        QVERIFY(r.SaveUser({"5001", "孙主厨", "", true}, "", {13}));
        QCOMPARE(r.LoginByCard("9000005"), 1);
        QVERIFY(!r.HasRight("5001", 13)); // stopped

        // Refusals change nothing.
        struct Bad
        {
            CUserRights::UserInfo user;
            const char* why;
        };
        // Each refusal must leave rights and the user count unchanged. An upper-case ADMIN is
        // refused because it differs from the existing admin only in capitals.
        const Bad bad[] = {
            {{"", "x", "", false}, "code is empty"},
            {{"  ", "x", "", false}, "code is empty"},
            {{"5002", " ", "", false}, "name is empty"},
            {{"5001", "孙主厨", "9000002", false}, "another user"},
            // The back office could not tell it from the default account.
            {{"ADMIN", "x", "", false}, "user admin has this code in other capitals"},
        };
        for (const Bad& b : bad) {
            QVERIFY(!r.SaveUser(b.user, "", {1, 2, 3}));
            QVERIFY2(r.lastError().contains(b.why), qPrintable(r.lastError()));
        }
        QCOMPARE(r.RightsOf("5001"), QList<int>{13});
        // Five demo users plus 5001; none of the refused saves added a row.
        QCOMPARE(r.Users().size(), 6);

        // Discount and free-dish rights.
        QMap<QString, Currency> disc{{"01", Currency::fromString("0.9")},
                                     {"03", Currency::fromString("0.8")}};
        QVERIFY(r.SetDiscountRights("2001", disc));
        QCOMPARE(r.DiscountRightsOf("2001"), disc);
        QVERIFY(r.HasDiscountRight("2001", "03", Currency::fromString("0.8")));
        // Limits above 1 or below 0 are refused, and the earlier set stays as it was.
        QVERIFY(!r.SetDiscountRights("2001", {{"01", Currency::fromString("1.5")}}));
        QVERIFY(!r.SetDiscountRights("2001", {{"01", Currency::fromString("-0.1")}}));
        QVERIFY(!r.SetDiscountRights("9999", disc));
        QCOMPARE(r.DiscountRightsOf("2001"), disc);
        // Duplicate and empty dish codes are dropped: {"3001", "3002", "3001", ""} is stored as
        // {"3001", "3002"}.
        QVERIFY(r.SetSentRights("2001", {"3001", "3002", "3001", ""}));
        QCOMPARE(r.SentRightsOf("2001"), (QStringList{"3001", "3002"}));
        QVERIFY(r.HasSentRight("2001", "3002"));
        QVERIFY(!r.SetSentRights("9999", {"3001"}));
        // An empty list clears every free-dish right of the user.
        QVERIFY(r.SetSentRights("2001", {}));
        QVERIFY(!r.HasSentRight("2001", "3002"));
    }

    // Another terminal writes at the same moment: each write unit waits its
    // turn on the SQLite file instead of failing with "database is locked".
    void writesWaitTheirTurnOnSqlite_data() { WriterRace::addRows(kRaceUnits); }
    void writesWaitTheirTurnOnSqlite()
    {
        QFETCH(int, unit);
        QSqlDatabase d = DemoDb::open("sqlite", "rights_race");
        // WriterRace gives the callback its own connection to the same file; the callback reports
        // success and fills error from lastError for the verdict.
        const WriterRace::Result result = WriterRace::run(d, [&](QSqlDatabase& own, QString* error) {
            CUserRights r;
            if (!r.Init(own)) {
                *error = r.lastError();
                return false;
            }
            const bool ok = kRaceUnits[unit].run(r);
            *error = r.lastError();
            return ok;
        });
        WriterRace::verifyWaitedAndWrote(result);
    }

    void initNeedsOpenConnection()
    {
        CUserRights r;
        // A default-constructed QSqlDatabase has no open connection; Init must fail and give a
        // reason.
        QVERIFY(!r.Init(QSqlDatabase()));
        QVERIFY(!r.lastError().isEmpty());
    }

    void workStation_data() { TestDb::addEngineRows(); }
    void workStation()
    {
        QFETCH(QString, engine);
        CWorkStation ws(db(engine));
        QVERIFY(ws.Load("02"));
        QCOMPARE(ws.WorkStationID(), QString("02"));
        QCOMPARE(ws.WorkStationName(), QString("大厅点菜机"));
        QVERIFY(!ws.Load("99"));
        // Quote text and an unknown ID both fail to load, but lastError stays empty, so "not
        // found" is not reported as an error.
        QVERIFY(!ws.Load("02' OR '1'='1"));
        QVERIFY(ws.lastError().isEmpty());
    }
};

QTEST_MAIN(tst_CUserRights)
#include "tst_CUserRights.moc"
