#include "CSetting.h"
#include "cTouchGrid.h"
#include "frmBackGround.h"
#include "frmBillInfo.h"
#include "frmOrderMenu.h"
#include "frmTableStates.h"
#include "KeypadScript.h"
#include "ModalAnswerer.h"
#include "modPublic.h"
#include "ShiftDriver.h"
#include "TestDb.h"

#include "CBusiness.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTest>

using namespace KeypadScript;

// A whole shift at the till, through the program's own start-up and its
// screens only, on a fresh demo restaurant: waiters open three tables and
// order (plain dishes, a set menu, cooking ways), the manager serves, returns
// a dish with a reason, moves a dish and a table, gives a discount and a
// member card, and the tables are settled in cash with change, by member
// card and cash, and on a credit account. Afterwards the database and the
// printed tickets are checked.
//
// Demo users: 1001/1111 manager (card 9000001), 2001/2222 waiter (card
// 9000002), 3001/3333 cashier; member card 8000001; account 001.
class tst_Shift : public QObject
{
    Q_OBJECT

    // A tap of the driver that must succeed; its failure says why.
#define TAP(call) QVERIFY2(till.call, qPrintable(till.error()))

    static Currency money(const QVariant& v) { return Currency::fromVariant(v); }
    static Currency shown(const QString& key)
    {
        return Currency::parse(ShiftDriver::shownField(key)).value_or(Currency(-1));
    }
    // The text a printer received, decoded as it prints.
    static QString printed(const ShiftDriver& till, const char* file)
    {
        QFile f(till.file(QStringLiteral("Print/") + QLatin1String(file)));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringDecoder gb("GB18030");
        return gb(f.readAll());
    }

    // Every settled bill: its sums are a recount of its lines, its payments
    // cover what was due and what stays in the drawer is the due.
    static void checkSettled(ShiftDriver& till, int expectedBills)
    {
        QSqlQuery bills(till.db());
        QVERIFY(bills.exec("SELECT BillID, MemberID, ServiceRate, DiscountRate, SumOfConsume, SumOfSent, "
                           "SumOfService, SumForDiscount, SumOfCarry, SumToPay, SumOfPaid, SumOfChange FROM bi_Bill"));
        int n = 0;
        while (bills.next()) {
            ++n;
            const QString billID = bills.value(0).toString();
            const bool member = !bills.value(1).toString().trimmed().isEmpty();
            Currency consume, sent;
            QSqlQuery lines(till.db());
            lines.prepare("SELECT MenuAmount, CancelAmount, MenuPrice, MenuPrice2, CookwayPrice, IsSent "
                          "FROM bi_BillItem WHERE BillID = ?");
            lines.addBindValue(billID);
            QVERIFY(lines.exec());
            while (lines.next()) {
                const Currency left = money(lines.value(0)) - money(lines.value(1));
                if (left <= Currency()) continue;
                const Currency price2 = money(lines.value(3));
                const Currency price = member && !price2.isZero() ? price2 : money(lines.value(2));
                (lines.value(5).toInt() ? sent : consume) += left * price + money(lines.value(4));
            }
            const Currency service = (consume * money(bills.value(2))).rounded(2);
            const Currency discount = (consume * (Currency(1) - money(bills.value(3)))).rounded(2);
            QCOMPARE(money(bills.value(4)), consume);
            QCOMPARE(money(bills.value(5)), sent);
            QCOMPARE(money(bills.value(6)), service);
            QCOMPARE(money(bills.value(7)), discount);
            const Currency due = money(bills.value(9));
            QCOMPARE(due, consume + service - discount + money(bills.value(8)));
            QCOMPARE(money(bills.value(10)), due);
            const Currency handed = money(
                till.scalar("SELECT SUM(LocalAmount) FROM bi_BillPayment WHERE BillID = ?", {billID}));
            QCOMPARE(handed - money(bills.value(11)), due);
        }
        QCOMPARE(n, expectedBills);
        // Nothing is left open, every table is free.
        QCOMPARE(till.scalar("SELECT COUNT(*) FROM bi_TempBill").toInt(), 0);
        QCOMPARE(till.scalar("SELECT COUNT(*) FROM bi_TempBillItem").toInt(), 0);
        QCOMPARE(till.scalar("SELECT COUNT(*) FROM bi_TempBillPayment").toInt(), 0);
        QCOMPARE(till.scalar("SELECT COUNT(*) FROM tb_Table WHERE TableState <> 0").toInt(), 0);
        QCOMPARE(till.scalar("SELECT COUNT(*) FROM tb_LockTable").toInt(), 0);
    }

private Q_SLOTS:
    void cleanup() { QCOMPARE(ModalAnswerer::takeUnanswered(), 0); }

    void wholeShift_data() { TestDb::addEngineRows(); }
    void wholeShift()
    {
        QFETCH(QString, engine);
        ShiftDriver::Setup setup;
        setup.engine = engine;
        // QOV_SHIFT_DIR keeps the program folders there, to look at the tickets.
        if (qEnvironmentVariableIsSet("QOV_SHIFT_DIR")) setup.folder = qEnvironmentVariable("QOV_SHIFT_DIR") + "/" + engine;
        ShiftDriver till(setup);
        TAP(layOut());
        // Two tables whose codes the keypads can type: the keypad dialogs
        // that move dishes and tables take digits only.
        for (const char* id : {"12", "13"})
            QVERIFY(till.exec("INSERT INTO tb_Table (TableID, TableName, PeopleCount, TableAreaID, TableState, "
                              "BookState, IsChecked, ServiceRate, DiscountID, ListIndex, IsStop, Remark) VALUES "
                              "(?, ?, 4, 'A', 0, 0, 0, 0, '', 20, 0, '')",
                              {QLatin1String(id), QStringLiteral("台") + QLatin1String(id)}));
        // The terminal goes back to the desktop after a minute without a touch.
        QVERIFY(CSetting(till.db()).SetSetting(903, QStringLiteral("60")));
        TAP(start());
        QCOMPARE(ShiftDriver::front(), ShiftDriver::desktop());

        // 101: a waiter by code; Kung Pao chicken with egg (two portions) and
        // less chilli, shredded pork, shrimp dumplings. After sending, the
        // terminal logs out (the demo's switch 802).
        TAP(loginByCode("2001", "2222"));
        TAP(openTable("101", 4));
        TAP(openOrdering());
        TAP(orderDish("1001", QString(), 1));
        TAP(cookway("101-04", "2"));
        TAP(cookway("101-01"));
        TAP(orderDish("1002", QString(), 1));
        TAP(orderDish("2001", "2", 1));
        TAP(send());
        QCOMPARE(ShiftDriver::front(), ShiftDriver::desktop());

        // 102: a waiter by card; the set menu for two (its sold-out soup is
        // confirmed) and two beers.
        TAP(loginByCard("9000002"));
        TAP(openTable("102", 2));
        TAP(openOrdering());
        QStringList asked;
        till.answerAlways(QStringLiteral("frmMsgForm"), [&asked](QWidget* w) {
            asked << w->findChild<QLabel*>(QStringLiteral("lblMessage"))->text();
            w->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        TAP(orderDish("1901", "1"));
        till.answerAlways(QStringLiteral("frmMsgForm"), nullptr);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].contains(QStringLiteral("酸辣汤")), qPrintable(asked[0]));
        TAP(orderDish("3001", "2", 1));
        TAP(send());

        // Table 12: mapo tofu, siu mai, Longjing tea.
        TAP(loginByCode("2001", "2222"));
        TAP(openTable("12", 3));
        TAP(openOrdering());
        TAP(orderDish("1003", QString(), 1));
        TAP(orderDish("2002", QString(), 1));
        TAP(orderDish("3003", QString(), 1));
        TAP(send());

        // The manager by card works the bills.
        TAP(loginByCard("9000001"));
        TAP(enterTable("101"));
        const QString a01 = till.billOf("101");
        QCOMPARE(frmBillInfo::Instance()->ItemCount(), 3);
        TAP(serveLine(till.dishKey("1001")));
        TAP(cancelLine(till.dishKey("2001"), "1", 2));
        QCOMPARE(till.scalar("SELECT CancelReason FROM bi_TempBillItem WHERE BillID = ? AND MenuID = '2001'", {a01})
                     .toString(),
                 QStringLiteral("(退菜：上菜太慢)"));
        TAP(transferLine(till.dishKey("1002"), "12"));
        QCOMPARE(frmBillInfo::Instance()->BillID(), till.billOf("12"));
        TAP(backToFloor());

        // 102 moves to table 13, with a ten per cent discount, and pays
        // cash with change.
        TAP(enterTable("102"));
        const QString a02 = till.billOf("102");
        TAP(changeTable("13"));
        QCOMPARE(till.billOf("13"), a02);
        QCOMPARE(till.billOf("102"), QString());
        TAP(discount(1));
        TAP(preCheckOut());
        const Currency due13 = shown("SumToPay");
        QVERIFY(due13 > Currency());
        const Currency cash13 = Currency(((due13.raw() / Currency::Scale) / 100 + 1) * 100);
        Currency change;
        TAP(checkOutCash(cash13.toString(0), &change));
        QCOMPARE(change, cash13 - due13);
        QCOMPARE(money(till.scalar("SELECT SumOfChange FROM bi_Bill WHERE BillID = ?", {a02})), change);
        QCOMPARE(till.scalar("SELECT DiscountID FROM bi_Bill WHERE BillID = ?", {a02}).toString(), QStringLiteral("01"));

        // 101: the member's card, then card and cash.
        TAP(enterTable("101"));
        TAP(memberCard("8000001"));
        QCOMPARE(till.scalar("SELECT MemberID FROM bi_TempBill WHERE BillID = ?", {a01}).toString(),
                 QStringLiteral("M0001"));
        TAP(preCheckOut());
        const Currency dueA01 = shown("SumToPay");
        const Currency onCard(50);
        const Currency cashA01 = dueA01 - onCard;
        TAP(checkOut({{"20101", "50", QString()}, {"10101", cashA01.toString(2), QString()}}, &change));
        QCOMPARE(change, Currency());
        QCOMPARE(money(till.scalar("SELECT Balance FROM mb_MemberCard WHERE CardNo = '8000001'")), Currency(450));

        // Table 12: the total bill printed again, then on the credit account.
        TAP(enterTable("12"));
        const QString t12 = till.billOf("12");
        TAP(billConfirmed("RePrintTotalBill"));
        TAP(preCheckOut());
        const Currency due12 = shown("SumToPay");
        TAP(checkOut({{"30101", due12.toString(2), "001"}}, &change));
        QCOMPARE(till.scalar("SELECT AccountID FROM bi_BillPayment WHERE BillID = ?", {t12}).toString(),
                 QStringLiteral("001"));
        QCOMPARE(money(till.scalar("SELECT Balance FROM dd_Account WHERE AccountID = '001'")), due12);

        // Back on the floor every table is free; a minute later without a
        // touch the terminal is on its desktop again.
        QCOMPARE(ShiftDriver::front(), ShiftDriver::floor());
        for (const char* t : {"101", "102", "12", "13"}) {
            const int cell = Finger::visibleCell(ShiftDriver::floor()->ctlTables, QLatin1String(t));
            QVERIFY(cell > 0);
            QCOMPARE(ShiftDriver::floor()->ctlTables->cell(cell).BackColor, ShiftDriver::floor()->FreeColor);
        }
        // The program's clock also runs on in real time: a few seconds short
        // of the time-out, so that a slow machine does not reach it early.
        till.advance(55000);
        QCOMPARE(ShiftDriver::front(), ShiftDriver::floor());
        TAP(idleTimeOut());
        QVERIFY(!ShiftDriver::floor()->isVisible());

        QVERIFY(QTest::qWaitFor([] { return gBusiness->Printing().pending() == 0; }, 60000));
        checkSettled(till, 3);
        if (QTest::currentTestFailed()) return;

        // What the kitchen and the guests were given. Drinks need no
        // kitchen ticket: the bar printer got nothing.
        auto has = [](const QString& text, const QStringList& parts) {
            for (const QString& p : parts)
                if (!text.contains(p)) return p;
            return QString();
        };
        const QString kitchen = printed(till, "kitchen.prn");
        QCOMPARE(has(kitchen, {"分单 中厨", "台号: 101 大厅1号", "宫保鸡丁 1份", "(加蛋/2份,少辣)", "鱼香肉丝 1份",
                               "台号: 102 大厅2号", "双人套餐/宫保鸡丁 1份", "双人套餐/拍黄瓜 1份",
                               "双人套餐/酸辣汤 1例", "台号: 12 台12", "麻婆豆腐 1份"}),
                 QString());
        const QString dimsum = printed(till, "dimsum.prn");
        QCOMPARE(has(dimsum, {"分单 点心部", "虾饺 2笼", "烧卖 1笼", "退菜单", "虾饺 1笼", "原因: (退菜：上菜太慢)"}),
                 QString());
        QVERIFY(!QFile::exists(till.file(QStringLiteral("Print/bar.prn"))));
        const QString receipt = printed(till, "receipt.prn");
        QCOMPARE(has(receipt, {"点菜总单", "青岛啤酒 2瓶 24.00", "总单(重印)", "结帐单", "台号: 13 台13",
                               "折扣额(九折)", "人民币: " + cash13.toString(2), "找零: " + (cash13 - due13).toString(2),
                               "会员: 陈先生", "会员卡: 50.00", "挂帐: " + due12.toString(2)}),
                 QString());
        QVERIFY(till.unexpected().isEmpty());
    }

    // The manager sends while the kitchen's printer is off (the demo's
    // switch 802 logs out after a send): the failure's alert is still up
    // when the desktop's next tick comes. That tick leaves the alert and the
    // screens alone; once the alert is answered the next tick takes the
    // terminal to the desktop, and no later tick does it again.
    void sendAlertThenDesktop_data() { TestDb::addEngineRows(); }
    void sendAlertThenDesktop()
    {
        QFETCH(QString, engine);
        ShiftDriver::Setup setup;
        setup.engine = engine;
        ShiftDriver till(setup);
        TAP(start());
        QVERIFY(gExitAfterOrderMenu);
        // A folder where the printers' files were: no ticket can be written.
        QVERIFY(till.exec("UPDATE prn_Printer SET Address = ?", {till.folder()}));
        TAP(loginByCode("1001", "1111"));
        TAP(openTable("101", 2));
        TAP(openOrdering());
        TAP(orderDish("1002", QString(), 1));

        answerBox(QStringLiteral("frmMsgForm"), QStringLiteral("cmdOK"), nullptr);
        QString alert;
        bool heldUnderAlert = false, answered = false;
        ModalAnswerer::enqueue(
            [&](QWidget* box) {
                alert = box->findChild<QLabel*>(QStringLiteral("lblMessage"))->text();
                till.advance(1000); // the desktop's tick, the alert up
                heldUnderAlert = ShiftDriver::ordering()->isVisible() && ShiftDriver::desktop()->IsClose;
                box->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
                answered = true;
            },
            QStringLiteral("frmAlert"));
        QVERIFY(Finger::touch(ShiftDriver::ordering()->ctlTools, QStringLiteral("OrderMenu")));
        QVERIFY(QTest::qWaitFor([&] { return answered && !QApplication::activeModalWidget(); }, 30000));
        QVERIFY2(alert.startsWith(QStringLiteral("送单以及分单打印失败!")), qPrintable(alert));
        QCOMPARE(till.scalar("SELECT COUNT(*) FROM bi_TempBillItem WHERE BillID = ?", {till.billOf("101")}).toInt(),
                 1);

        till.advance(1000);
        QCOMPARE(ShiftDriver::front(), ShiftDriver::desktop());
        QVERIFY(heldUnderAlert);
        QVERIFY(!ShiftDriver::ordering()->isVisible());
        QVERIFY(!ShiftDriver::billView()->isVisible());
        QVERIFY(!ShiftDriver::floor()->isVisible());
        // Done once: the next operator's login stays.
        TAP(loginByCode("2001", "2222"));
        till.advance(1000);
        QCOMPARE(ShiftDriver::front(), ShiftDriver::floor());
        QVERIFY(QTest::qWaitFor([] { return gBusiness->Printing().pending() == 0; }, 30000));
    }
};

QTEST_MAIN(tst_Shift)
#include "tst_Shift.moc"
