/*
 * Runs the ordering screen end to end on the demo database, once for each engine TestDb lists.
 * Each test calls open() to start a fresh bill on table 101 and build the form. It then browses
 * and taps dishes through the form's grids with tapDish, runs toolbar commands through DoCommand,
 * and answers the modal boxes and keypads that follow through queued ModalAnswerer answers. Shown
 * captures the pending item count and total before a send, and checkStored compares them with the
 * stored rows afterwards. Print results are read only after settled() has seen the print queue
 * empty. m_alerts and m_questions collect the texts of the message boxes answered.
 */
#include "AppPath.h"
#include "Clock.h"
#include "cTouchGrid.h"
#include "frmMenuAmount.h"
#include "frmMenuPrice.h"
#include "cMenuCodePad.h"
#include "cProgressBar.h"
#include "frmOrderMenu.h"
#include "KeypadScript.h"
#include "PtyPair.h"
#include "modBillView.h"
#include "modControls.h"
#include "cMenuImage.h"
#include "ctlCookwayList.h"
#include "frmCookwayAmount.h"
#include "frmKeyboard.h"
#include "TestDb.h"
#include "TouchTimer.h"
#include "WriterRace.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QScopeGuard>
#include <QSerialPort>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <memory>

using namespace KeypadScript;

// The ordering screen on the demo restaurant, on every engine: a waiter
// browses, picks dishes, edits them and sends; the bill's rows are then
// compared with what the screen showed.
class tst_OrderMenu : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Test database wrapper; use() switches engine, and prepare adds extra dishes each time a
    // database is built.
    TouchDb m_db;
    // BillID of the bill opened by open(); the row-count and money helpers filter on it.
    QString m_bill;
    std::unique_ptr<frmOrderMenu> m_form;
    // Counts calls to the bill view handler's second callback, which tests read as the screen
    // handing back to the bill view.
    int m_billShown = 0;
    // Filled with the texts of the alert and confirmation boxes answered through alertNext and
    // confirmNext.
    QStringList m_alerts, m_questions;

    // A fresh bill on table 101 in view, the screen opened on it.
    void open(const QString& engine)
    {
        // The globals are set before the form is built, since a test such as dishRules changes
        // gHideMenuUnits afterwards, and each test must start from the same values.
        m_db.use(engine);
        gHideMenuUnits = true;
        gShowCookwayTypes = false;
        gExitAfterOrderMenu = false;
        m_bill = m_db.openBill(QStringLiteral("101"));
        QVERIFY(!m_bill.isEmpty());
        m_billShown = 0;
        // Only the second callback is counted, so a test can tell whether a command returned to
        // the bill view.
        BillView::SetHandler({[](const QString&, const QString&) {}, [this] { ++m_billShown; }});
        BillView::ShowBill(m_bill, QString());
        // A new form replaces the previous one, so pending items never carry over between tests.
        m_form = std::make_unique<frmOrderMenu>();
        m_form->ShowMe();
        // The lists are cleared after ShowMe, so only boxes answered during the test itself are
        // seen.
        m_alerts.clear();
        m_questions.clear();
    }
    frmOrderMenu& f() { return *m_form; }

    static int cellWithTag(const cTouchGrid* g, const QString& tag)
    {
        // Cells are numbered from 1 up to Count(), and hidden cells are skipped; 0 means not
        // found, which callers use as false.
        for (int i = 1; i <= g->Count(); ++i)
            if (g->cell(i).Visible && g->cell(i).Tag == tag) return i;
        return 0;
    }
    // Browses to the dish as a waiter would (department, type, page) and taps it.
    bool tapDish(const QString& menuID)
    {
        // The dish's type and department are looked up in the database so the test takes the same
        // route as a waiter: department, then type.
        const QString type = m_db.scalar("SELECT MenuTypeID FROM mn_Menu WHERE MenuID = ?", {menuID}).toString();
        const QString dept = m_db.scalar("SELECT DepartID FROM mn_MenuType WHERE MenuTypeID = ?", {type}).toString();
        const int d = cellWithTag(f().ctlDepts, dept);
        if (!d) return false;
        f().ctlDepts->press(d);
        const int t = cellWithTag(f().ctlTypes, type);
        if (!t) return false;
        f().ctlTypes->press(t);
        // Pages down through the dish grid up to 50 times before giving up and returning false.
        for (int page = 1; page <= 50; ++page) {
            if (const int m = cellWithTag(f().ctlMenus, menuID)) {
                f().ctlMenus->press(m);
                return true;
            }
            f().DoCommand(QStringLiteral("PageDown"));
        }
        return false;
    }
    void tool(const char* tag) { f().DoCommand(QLatin1String(tag)); }
    // Queues an answer for the next confirmation box, OK or Cancel, and its text is collected in
    // m_questions.
    void confirmNext(bool ok = true) { answerBox(QStringLiteral("frmMsgForm"), ok ? "cmdOK" : "cmdCancel", &m_questions); }
    // Queues OK for the next alert box, whose text is collected in m_alerts.
    void alertNext() { answerBox(QStringLiteral("frmAlert"), QStringLiteral("cmdOK"), &m_alerts); }
    // Sends with OK on the confirmation.
    bool send()
    {
        // The send asks for confirmation first, so the answer is queued before the command.
        confirmNext();
        f().DoCommand(QStringLiteral("OrderMenu"));
        // A successful send empties the pending list, so an empty list means the order went out.
        return f().mBillItems.isEmpty();
    }
    // The table name is pasted into the SQL, so only fixed table names may be passed.
    int rows(const QString& table) { return m_db.scalar("SELECT COUNT(*) FROM " + table + " WHERE BillID = ?", {m_bill}).toInt(); }
    Currency money(const QString& sql) { return Currency::fromVariant(m_db.scalar(sql, {m_bill})); }
    // What the screen showed, as the bill must hold it afterwards.
    struct Shown
    {
        int items;
        Currency total;
    };
    Shown shown()
    {
        // The pending item count and mTotal1 at this moment, before a send clears the list.
        Shown s{int(f().mBillItems.size()), f().mTotal1};
        return s;
    }
    void checkStored(const Shown& s)
    {
        QCOMPARE(rows("bi_TempBillItem"), s.items);
        // Only rows with IsSent = 0 are summed: gifted lines are free, so the stored total must
        // equal mTotal1, which leaves them out as well (38 instead of 70 in gift).
        QCOMPARE(money("SELECT SUM(MenuPrice * MenuAmount + CookwayAmount) FROM bi_TempBillItem WHERE BillID = ? AND IsSent = 0"),
                 s.total);
    }
    // The bill's printing has settled (the printers' threads answered).
    bool settled() { return QTest::qWaitFor([] { return gBusiness->Printing().pending() == 0; }, 10000); }

private Q_SLOTS:
    void initTestCase()
    {
        // The app folder is the temporary one, so Print/kitchen.prn and the other printer files
        // are written there.
        SetAppPath(m_dir.path());
        gCurrencySign = QStringLiteral("￥");
        SetTouchScreenSize(QSize(1024, 768));
        // TouchTimer runs on manually driven time during these tests.
        TouchTimer::useManualTime(true);
        // Three dishes whose codes begin one another, "77" inside "778" and "7791", for menuCode's
        // rows on when typing a code orders at once.
        m_db.prepare = [](TouchDb& d) {
            // Codes where one begins another; no unit rows (the dish's own).
            for (const char* id : {"77", "778", "7791"})
                QVERIFY(d.exec("INSERT INTO mn_Menu (MenuID, MenuName, SpellCode, MenuTypeID, MenuUnit, MenuPrice1, "
                               "MenuPrice2, AltPrice1, AltPrice2, IsSetMenu, InputPrice, NeedSubBill, IsStop, IsDiscount, "
                               "\"IsNull\", ListIndex) VALUES (?, ?, 'XX', '102', '碟', 10, 9, 0, 0, 0, 0, 1, 0, 0, 0, 99)",
                               {QString::fromLatin1(id), QStringLiteral("小菜") + QString::fromLatin1(id)}));
        };
    }
    void cleanup()
    {
        // Taken before any reset, and compared only at the end, so a failed comparison cannot skip
        // the form's deletion or the clock restore.
        const int unanswered = ModalAnswerer::takeUnanswered();
        m_form.reset();
        // Restores the default clock after reorderWarning's FixedClock; the clock object lives on
        // that test's stack.
        Clock::setCurrent(nullptr);
        QCOMPARE(unanswered, 0);
    }

    void opening_data() { TestDb::addEngineRows(); }
    void opening()
    {
        QFETCH(QString, engine);
        open(engine);
        // Special groups first, the first group's dishes in list order.
        QCOMPARE(f().ctlDepts->cell(1).Tag, QStringLiteral("Specail"));
        QCOMPARE(f().ctlDepts->cell(2).Caption, QStringLiteral("中厨"));
        QCOMPARE(f().ctlTypes->cell(1).Tag, QStringLiteral("SpecailTypeID:01"));
        QCOMPARE(f().ctlMenus->cell(1).Tag, QStringLiteral("1005"));
        QCOMPARE(f().ctlMenus->cell(2).Tag, QStringLiteral("1001"));
        QCOMPARE(f().ctlMenus->cell(1).Caption, QStringLiteral("北京烤鸭\r￥168.00"));
        // Three dishes on one page for the first special group.
        QCOMPARE(f().lblMenu->text(), QStringLiteral("菜单：共3项，第1/1页"));
        QCOMPARE(f().lblItem->text(), QStringLiteral("点菜单：请点菜"));
        QCOMPARE(f().lblInfo->text(), QStringLiteral("【台】大厅1号 【合计】0.00"));
        // A sold-out dish is shown in the sold-out colour.
        f().ctlTypes->press(cellWithTag(f().ctlTypes, "SpecailTypeID:02"));
        f().ctlDepts->press(cellWithTag(f().ctlDepts, "01"));
        f().ctlTypes->press(cellWithTag(f().ctlTypes, "103"));
        // Dish 1202 is marked sold out in the demo data and must carry mIsNullColor, while 1201
        // keeps the normal colour.
        QCOMPARE(f().ctlMenus->cell(cellWithTag(f().ctlMenus, "1202")).BackColor, f().mIsNullColor);
        QCOMPARE(f().ctlMenus->cell(cellWithTag(f().ctlMenus, "1201")).BackColor, f().mMenuColor);
    }

    void plainDishesSent_data() { TestDb::addEngineRows(); }
    void plainDishesSent()
    {
        QFETCH(QString, engine);
        open(engine);
        // 1002 is tapped twice and gives two separate lines, so the list holds five items.
        for (const char* d : {"1001", "1002", "2001", "3001", "1002"})
            QVERIFY(tapDish(QLatin1String(d)));
        QCOMPARE(f().mBillItems.size(), 5);
        tool("+1"); // the last item, 1002, twice now
        QCOMPARE(f().mBillItems.last()->MenuAmount(), Currency(2));
        // 1001 at 38, 1002 at 32, 2001 at 26, 3001 at 12, and the last 1002 at 2 × 32 = 64: 172 in
        // all.
        QCOMPARE(f().mTotal1, Currency(38 + 32 + 26 + 12 + 64));
        QCOMPARE(f().lblItem->text(), QStringLiteral("点菜单：共5项，第1/1页"));
        const Shown s = shown();
        QVERIFY(send());
        checkStored(s);
        // One hand-back to the bill view after a successful send, and the form is hidden.
        QCOMPARE(m_billShown, 1);
        QVERIFY(f().isHidden());
        // The bar went all the way, however few of its steps were painted;
        // the panel and the disabled look are gone.
        QCOMPARE(f().ProgressBar1->value(), 100);
        QVERIFY(f().picProgress->isHidden());
        QVERIFY(f().isEnabled());
        // Kitchens by department: the dim sum to its own, drinks to the bar.
        QCOMPARE(m_db.scalar("SELECT AssignID FROM bi_TempBillItem WHERE BillID = ? AND MenuID = '2001'", {m_bill}).toString(),
                 QStringLiteral("02"));
        QVERIFY(settled());
        // At least two print jobs, one per kitchen the order reached.
        QVERIFY(m_db.scalar("SELECT COUNT(*) FROM prn_PrintJob WHERE BillID = ?", {m_bill}).toInt() >= 2);
    }

    // Every step sets the bar, painted or not; a step beyond the end or
    // of no total leaves it where it is.
    void progressSteps()
    {
        // Shows the panel by hand, since ShowProgress is called directly rather than through a
        // send.
        open(QStringLiteral("sqlite"));
        f().picProgress->show();
        for (int i = 1; i <= 5; ++i)
            f().ShowProgress(i, 7);
        // The last call, step 5 of 7, gives 5 / 7 = 71.4%, shown as 71.
        QCOMPARE(f().ProgressBar1->value(), 71);
        f().ShowProgress(3, 5);
        QCOMPARE(f().ProgressBar1->value(), 60);
        // Step 6 of 5 and a total of 0 are ignored, so the bar stays at 60 from step 3 of 5.
        f().ShowProgress(6, 5);
        f().ShowProgress(1, 0);
        QCOMPARE(f().ProgressBar1->value(), 60);
    }

    void setMenu_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("items");
        for (const QString& e : TestDb::engines()) {
            QTest::addRow("%s quantity 0 adds nothing", qPrintable(e)) << e << "0" << 0;
            QTest::addRow("%s quantity 1", qPrintable(e)) << e << "1" << 4;
            QTest::addRow("%s quantity 3", qPrintable(e)) << e << "3" << 4;
        }
    }
    void setMenu()
    {
        QFETCH(QString, engine);
        QFETCH(QString, amount);
        QFETCH(int, items);
        open(engine);
        // The quantity is typed in the set's amount dialog and confirmed with OK.
        ModalAnswerer::enqueue([&](QWidget* w) { play(static_cast<cKeypadDialog*>(w), amount + "O"); },
                               QStringLiteral("frmMenuAmount"));
        // Queued before the tap because the sold-out question is asked while the set's lines are
        // added.
        confirmNext(); // the sold-out 酸辣汤 of the set
        QVERIFY(tapDish("1901"));
        // With quantity 0 nothing is added and the sold-out question is never asked, so its queued
        // answer is dropped here so no answer is left over for cleanup.
        if (items == 0) ModalAnswerer::clear();
        QCOMPARE(f().mBillItems.size(), items);
        if (!items) return;
        const Currency n = *Currency::parse(amount);
        QCOMPARE(f().mBillItems[0]->MenuName(), QStringLiteral("双人套餐/宫保鸡丁"));
        QCOMPARE(f().mBillItems[0]->MenuAmount(), n);
        // The set's fourth line carries two colas per set, so quantity 3 gives 6.
        QCOMPARE(f().mBillItems[3]->MenuAmount(), n * Currency(2)); // two colas per set
        // The set charges what its tile shows.
        QCOMPARE(f().mTotal1, Currency::fromVariant(m_db.scalar("SELECT MenuPrice1 FROM mn_Menu WHERE MenuID = '1901'")) * n);
        const Shown s = shown();
        QVERIFY(send());
        checkStored(s);
    }

    void cookwayLinesWithDecimals_data() { TestDb::addEngineRows(); }
    void cookwayLinesWithDecimals()
    {
        QFETCH(QString, engine);
        open(engine);
        // Portions typed on the cooking-way amount dialog.
        auto portions = [](const QString& script) {
            ModalAnswerer::enqueue([script](QWidget* w) { play(static_cast<cKeypadDialog*>(w), script); },
                                   QStringLiteral("frmCookwayAmount"));
        };
        QVERIFY(tapDish("1001"));
        tool("GetCookwaies");
        // The cooking-way command switches to option panel 1.
        QCOMPARE(f().mCurPanel, 1);
        auto pressCookway = [&](const char* tag) {
            const int i = cellWithTag(f().ctlCookwaies, QLatin1String(tag));
            QVERIFY(i > 0);
            f().ctlCookwaies->press(i);
        };
        portions(QStringLiteral("1.5O"));
        pressCookway("101-04"); // 加蛋, 3 a portion, 1.5 portions
        pressCookway("101-01"); // 少辣
        f().ctlCookwayList->ctlItems[2]->click();
        portions(QStringLiteral("2O"));
        pressCookway("101-05"); // 加肉, 8 a portion, 2 portions
        f().ctlCookwayList->ctlItems[3]->click();
        pressCookway("101-02"); // 加辣
        // Taking 少辣 off line 1 keeps 加蛋's 1.5 portions as written.
        f().ctlCookwayList->ctlItems[1]->click();
        QVERIFY(f().ctlCookwaies->cell(cellWithTag(f().ctlCookwaies, "101-01")).Marked);
        pressCookway("101-01");
        const cBillItem& item = *f().mBillItems[0];
        QCOMPARE(item.SubItems().Item(1)->Cookwaies(), QStringLiteral("[101-04]*1.5"));
        QCOMPARE(item.SubItems().Item(1)->Cookway(), QStringLiteral("加蛋/1.5份"));
        QCOMPARE(item.SubItems().Item(1)->CookwayPrice(), *Currency::parse("4.5"));
        // Cooking ways are 1.5 × 3 = 4.5 for 加蛋 plus 2 × 8 = 16 for 加肉, 20.5 in all; 少辣 and 加辣 are
        // unpriced. The total is 38 + 20.5 = 58.5.
        QCOMPARE(item.CookwayAmount(), *Currency::parse("20.5"));
        // Three cooking-way lines remain (加蛋, 加肉, 加辣), hence "(3食)" and three stored sub-items.
        QCOMPARE(item.Cookway(), QStringLiteral("(3食)"));
        QCOMPARE(f().mTotal1, *Currency::parse("58.5"));
        const Shown s = shown();
        QVERIFY(send());
        checkStored(s);
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_TempSubItem WHERE BillID = ?", {m_bill}).toInt(), 3);
        QCOMPARE(m_db.scalar("SELECT Cookway FROM bi_TempBillItem WHERE BillID = ?", {m_bill}).toString(),
                 QStringLiteral("(3食)"));
    }

    void requestsAndTastesWithoutCookway_data() { TestDb::addEngineRows(); }
    void requestsAndTastesWithoutCookway()
    {
        QFETCH(QString, engine);
        open(engine);
        QVERIFY(tapDish("1002"));
        QVERIFY(tapDish("1003"));
        tool("GetRequests");
        // The request goes on the selected item, the second one, 1003.
        f().ctlRequests->press(cellWithTag(f().ctlRequests, "03")); // 不要葱
        // 加快 on this item, then 全单叫起 over every item.
        for (int i = 1; i <= f().ctlRequests->Count(); ++i)
            if (f().ctlRequests->cell(i).Caption == QStringLiteral("加快")) f().ctlRequests->press(i);
        // 加快 sets the selected item's ServingState to 3; 全单叫起 then sets 5 on every item, including
        // the first.
        QCOMPARE(f().mBillItems[1]->ServingState(), 3);
        for (int i = 1; i <= f().ctlRequests->Count(); ++i)
            if (f().ctlRequests->cell(i).Caption == QStringLiteral("全单叫起")) f().ctlRequests->press(i);
        QCOMPARE(f().mBillItems[0]->ServingState(), 5);
        QCOMPARE(f().mBillItems[1]->SubItems().Item(1)->Request(), QStringLiteral("(不要葱)(全单叫起)"));
        tool("GetTastes");
        auto pressTaste = [&](const QString& caption) {
            for (int i = 2; i <= f().ctlTastes->Count(); ++i)
                if (f().ctlTastes->cell(i).Caption == caption) {
                    f().ctlTastes->press(i);
                    return;
                }
            // Tastes are searched from cell 2, so a caption found only in cell 1 fails here.
            QFAIL("no such taste");
        };
        pressTaste(QStringLiteral("微辣"));
        pressTaste(QStringLiteral("中辣")); // one option of a taste only
        pressTaste(QStringLiteral("偏淡"));
        // 中辣 replaced 微辣, as both are options of one taste, while 偏淡 is kept beside it.
        QCOMPARE(f().mBillItems[1]->SubItems().Item(1)->Taste(), QStringLiteral("[中辣][偏淡]"));
        QVERIFY(f().ctlItems->cell(2).Caption.contains(QStringLiteral("(叫起)")));
        QVERIFY(send());
        // The line without a cooking way reaches the kitchen, normalised.
        QCOMPARE(m_db.scalar("SELECT Request FROM bi_TempSubItem WHERE BillID = ? AND MenuID = '1003'", {m_bill}).toString(),
                 QStringLiteral("(不要葱)(叫起)"));
        QCOMPARE(m_db.scalar("SELECT Taste FROM bi_TempBillItem WHERE BillID = ? AND MenuID = '1003'", {m_bill}).toString(),
                 QStringLiteral("[中辣][偏淡]"));
        // The whole-bill hold also reached 1002, stored as ServingState 5.
        QCOMPARE(m_db.scalar("SELECT ServingState FROM bi_TempBillItem WHERE BillID = ? AND MenuID = '1002'", {m_bill}).toInt(), 5);
    }

    // Every option of every cooking-way line reaches the kitchen: on the
    // order's ticket and on the hurry, hold and return tickets of the dish.
    void kitchenTicketCarriesEveryOption_data() { TestDb::addEngineRows(); }
    void kitchenTicketCarriesEveryOption()
    {
        QFETCH(QString, engine);
        open(engine);
        QFile kitchen(AppFile(QStringLiteral("Print/kitchen.prn")));
        // Reads the kitchen file from a byte offset and decodes it as GB18030; a file that cannot
        // be opened gives an empty text.
        auto printedSince = [&](qint64 from) {
            if (!kitchen.open(QIODevice::ReadOnly)) return QString();
            kitchen.seek(from);
            const QString text = QStringDecoder("GB18030").decode(kitchen.readAll());
            kitchen.close();
            return text;
        };
        // Presses the first visible cell with the caption, searching from cell 2, and reports
        // whether one was found.
        auto press = [](cTouchGrid* g, const QString& caption) {
            for (int i = 2; i <= g->Count(); ++i)
                if (g->cell(i).Visible && g->cell(i).Caption == caption) {
                    g->press(i);
                    return true;
                }
            return false;
        };
        auto line = [&](int n) { f().ctlCookwayList->ctlItems[n]->click(); };
        QVERIFY(tapDish("1001"));
        tool("GetCookwaies");
        f().ctlCookwaies->press(cellWithTag(f().ctlCookwaies, QStringLiteral("101-01"))); // 少辣
        tool("GetMenuParts");
        QVERIFY(press(f().ctlMenuParts, QStringLiteral("鸡腿肉")));
        line(2);
        tool("GetCookwaies");
        // Queued before the press, because 加肉 asks for its portions when pressed.
        ModalAnswerer::enqueue([](QWidget* w) { play(static_cast<cKeypadDialog*>(w), "2O"); },
                               QStringLiteral("frmCookwayAmount"));
        f().ctlCookwaies->press(cellWithTag(f().ctlCookwaies, QStringLiteral("101-05"))); // 加肉, 2 portions
        tool("GetRequests");
        QVERIFY(press(f().ctlRequests, QStringLiteral("不要葱")));
        line(3);
        tool("GetTastes");
        QVERIFY(press(f().ctlTastes, QStringLiteral("微辣")));
        // The file's size before sending marks where this order's ticket starts.
        const qint64 before = QFileInfo(kitchen).size();
        QVERIFY(send());
        QVERIFY(settled());
        const QStringList options{QStringLiteral("(少辣:鸡腿肉)"), QStringLiteral("(加肉/2份)"), QStringLiteral("(不要葱)"),
                                  QStringLiteral("[微辣]")};
        const QString ticket = printedSince(before);
        QVERIFY2(ticket.contains(QStringLiteral("宫保鸡丁")), qPrintable(ticket));
        for (const QString& o : options)
            QVERIFY2(ticket.contains(o), qPrintable(o + QStringLiteral(" missing from:\n") + ticket));
        // The tickets that name the dish afterwards name its options too.
        const QString id = m_db.scalar("SELECT BillItemID FROM bi_TempBillItem WHERE BillID = ?", {m_bill}).toString();
        bool ok = false;
        // Hurry, hold and cancel in turn; each reads only what was printed since its own start, so
        // each ticket must carry all four options by itself.
        for (int kind = 0; kind < 3; ++kind) {
            const qint64 from = QFileInfo(kitchen).size();
            if (kind == 0) gBusiness->BillItemOps().HurryItem(id, QString(), ok);
            if (kind == 1) gBusiness->BillItemOps().HoldItem(id, QString(), ok);
            if (kind == 2) gBusiness->BillItemOps().CancelItem(id, Currency(1), 1, QStringLiteral("做错了"), QString(), ok);
            QVERIFY2(ok, qPrintable(gBusiness->BillItemOps().LastError()));
            QVERIFY(settled());
            const QString again = printedSince(from);
            for (const QString& o : options)
                QVERIFY2(again.contains(o), qPrintable(o + QStringLiteral(" missing from:\n") + again));
        }
    }

    // A kitchen ticket that cannot be printed: the waiter is told at once,
    // naming the printer; the ticket goes out again when the printer
    // answers, or with the bill view's reprint, and only once. A device
    // printer that is unplugged is such a printer: nothing is made where
    // its device was, and a real terminal line stands for it plugged back.
    void failedTicketIsToldAndPrintedOnce_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("byWaiter");
        QTest::addColumn<bool>("device");
        for (const QString& e : TestDb::engines()) {
            QTest::addRow("%s printer answers", qPrintable(e)) << e << false << false;
            QTest::addRow("%s waiter reprints", qPrintable(e)) << e << true << false;
            QTest::addRow("%s device plugged back", qPrintable(e)) << e << false << true;
        }
    }
    void failedTicketIsToldAndPrintedOnce()
    {
        QFETCH(QString, engine);
        QFETCH(bool, byWaiter);
        QFETCH(bool, device);
        open(engine);
        gBusiness->Printing().setRetryInterval(0); // the retries are this test's
        QTemporaryDir devices;
        // The kitchen printer's file cannot be written (a folder stands in
        // its place), or its device is not there.
        const QString path =
            device ? devices.filePath(QStringLiteral("lp0")) : AppFile(QStringLiteral("Print/kitchen.prn"));
        // For the device case printer K1 is switched to driver type 1 at a path in a temporary
        // folder where nothing exists yet.
        if (device) {
            QVERIFY(m_db.exec("UPDATE prn_Printer SET DriverType = 1, Address = ? WHERE PrinterID = 'K1'",
                              {path}));
        } else {
            // A folder of the same name stops the file from being written; the guard below removes
            // it on any way out of the test.
            QFile::remove(path);
            QVERIFY(QDir().mkpath(path));
        }
        auto restore = qScopeGuard([&] {
            if (!device) QDir(path).removeRecursively();
        });
        QVERIFY(tapDish("1003"));
        QVERIFY(send());
        // Queued after the send because the failure is told once the send is done; QTRY_COMPARE
        // below waits for it to arrive.
        alertNext(); // the printer's failure, told once the send is done
        QVERIFY(settled());
        QTRY_COMPARE(m_alerts.size(), 1);
        QVERIFY2(m_alerts[0].contains(QStringLiteral("送单以及分单打印失败!")), qPrintable(m_alerts[0]));
        QVERIFY2(m_alerts[0].contains(QStringLiteral("中厨打印机")), qPrintable(m_alerts[0]));
        const QString failed = QStringLiteral("SELECT COUNT(*) FROM prn_PrintJob WHERE BillID = ? AND JobKind = 0 AND State = 2");
        // One order ticket (JobKind 0) stays failed (State 2).
        QCOMPARE(m_db.scalar(failed, {m_bill}).toInt(), 1);
        if (device)
            QVERIFY2(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink(), "made where the device was");
        // The printer is back.
        PtyPair line;
        QSerialPort kitchenEnd;
        if (device) {
            QVERIFY2(line.isReady(), qPrintable(line.error()));
            // The terminal line's first end is linked at the device path, and the second end is
            // opened to read what the kitchen gets.
            QVERIFY(QFile::link(line.a(), path));
            kitchenEnd.setPortName(line.b());
            QVERIFY(kitchenEnd.open(QIODevice::ReadOnly));
        } else {
            QVERIFY(QDir(path).removeRecursively());
        }
        bool ok = false;
        if (byWaiter) {
            gBusiness->BillOps().RePrintTotalBill(m_bill, ok);
            QVERIFY2(ok, qPrintable(gBusiness->BillOps().LastError()));
        } else {
            // With the printer back, one retry delivers exactly the one failed job.
            QCOMPARE(gBusiness->Printing().retryFailed(), 1);
        }
        QVERIFY(settled());
        // Neither way prints it a second time.
        QCOMPARE(gBusiness->Printing().retryFailed(), 0);
        gBusiness->BillOps().RePrintTotalBill(m_bill, ok);
        QVERIFY(ok);
        QVERIFY(settled());
        QCOMPARE(m_db.scalar(failed, {m_bill}).toInt(), 0);
        QByteArray bytes;
        if (device) {
            // Everything the kitchen got, up to a mark sent after it.
            QVERIFY(PrintQueue::deliver(PrintQueue::DevicePrinter, path, "<end>", 1000, nullptr));
            QVERIFY(QTest::qWaitFor(
                [&] {
                    if (kitchenEnd.bytesAvailable() > 0 || kitchenEnd.waitForReadyRead(20))
                        bytes += kitchenEnd.readAll();
                    return bytes.endsWith("<end>");
                },
                10000));
        } else {
            QFile kitchen(path);
            QVERIFY(kitchen.open(QIODevice::ReadOnly));
            bytes = kitchen.readAll();
        }
        const QString printed = QStringDecoder("GB18030").decode(bytes);
        // Whichever way it went out, the dish appears once in all that was printed, and the waiter
        // was alerted only once.
        QCOMPARE(printed.count(QStringLiteral("麻婆豆腐")), 1);
        QCOMPARE(m_alerts.size(), 1);
    }

    // Another connection (a terminal, the print queue's thread, the back
    // office) holds the write lock when the order goes: the send waits its
    // turn and stores the order instead of failing at its first write after
    // a read.
    void sendWaitsForAnotherWriter()
    {
        open(QStringLiteral("sqlite"));
        for (const char* d : {"1001", "2001"})
            QVERIFY(tapDish(QLatin1String(d)));
        const Shown s = shown();
        // A second connection to the same database, which runHeld uses to hold the write lock
        // during the send.
        QSqlDatabase holder = TestDb::reopen(m_db.db, QStringLiteral("holder"));
        // Closes and removes the holder's connection on every way out; the handle is emptied
        // before removeDatabase so the connection is no longer in use.
        auto drop = qScopeGuard([&] {
            const QString name = holder.connectionName();
            holder.close();
            holder = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        });
        // The send runs while the other connection holds the lock; the function returns whether
        // the pending list emptied.
        const WriterRace::Result result = WriterRace::runHeld(holder, gConnection, [&](QString*) {
            confirmNext();
            alertNext(); // answered only when the send fails
            f().DoCommand(QStringLiteral("OrderMenu"));
            return f().mBillItems.isEmpty();
        });
        QCOMPARE(m_alerts, QStringList());
        // A successful send leaves the queued alert answer unused, so it is dropped here before
        // cleanup.
        ModalAnswerer::clear();
        WriterRace::verifyWaitedAndWrote(result);
        checkStored(s);
        QCOMPARE(m_billShown, 1);
        QVERIFY(settled());
    }

    void marketPrice_data() { TestDb::addEngineRows(); }
    void marketPrice()
    {
        QFETCH(QString, engine);
        open(engine);
        // 清蒸鲈鱼 asks its price at once, also without the price right.
        m_db.login(QStringLiteral("2001"));
        ModalAnswerer::enqueue([](QWidget* w) { play(static_cast<cKeypadDialog*>(w), "95EO"); },
                               QStringLiteral("frmMenuPrice"));
        QVERIFY(tapDish("1004"));
        QCOMPARE(f().mBillItems[0]->MenuPrice(), Currency(95));
        QCOMPARE(f().mBillItems[0]->PriceRemark(), QStringLiteral("价格已经手工修改过"));
        // Raising the quantity keeps the typed 95 rather than going back to the menu price.
        tool("+1"); // the typed price stays
        QCOMPARE(f().mBillItems[0]->MenuPrice(), Currency(95));
        // The price command needs right 16.
        alertNext();
        tool("ChangeMenuPrice");
        QCOMPARE(m_alerts, QStringList{QStringLiteral("不允许修改菜价格：您的权限不足！")});
        const Shown s = shown();
        QVERIFY(send());
        checkStored(s);
        QCOMPARE(money("SELECT MenuPrice FROM bi_TempBillItem WHERE BillID = ?"), Currency(95));
    }

    void gift_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("free");
        QTest::addColumn<QString>("supervisor"); // who approves in the supervisor dialog ("" no dialog)
        for (const QString& e : TestDb::engines()) {
            // Setting 301 is varied between "2" and "1" by the rows; the user and the expected
            // supervisor differ with it, and the test resets it to "0" at the end.
            QTest::addRow("%s own right", qPrintable(e)) << e << "1001" << "2" << true << "";
            QTest::addRow("%s no right", qPrintable(e)) << e << "3001" << "2" << false << "";
            QTest::addRow("%s a supervisor approves", qPrintable(e)) << e << "3001" << "1" << true << "1001";
        }
    }
    void gift()
    {
        QFETCH(QString, engine);
        QFETCH(QString, user);
        QFETCH(QString, mode);
        QFETCH(bool, free);
        QFETCH(QString, supervisor);
        open(engine);
        gBusiness->Setting().SetSetting(301, mode);
        m_db.login(user);
        QVERIFY(tapDish("1001"));
        QVERIFY(tapDish("1002"));
        // Without the right, an alert refuses the gift and no supervisor dialog follows.
        if (!free) alertNext();
        // Queues supervisor 1001's approval for the check-user dialog that setting "1" brings up.
        if (!supervisor.isEmpty()) answerCheckUser(supervisor, nullptr);
        tool("SetSentMenu");
        QCOMPARE(f().mBillItems[1]->IsSent(), free);
        QCOMPARE(m_alerts, free ? QStringList() : QStringList{QStringLiteral("不允许赠送“鱼香肉丝”：您的权限不足！")});
        // 1001 at 38 plus 1002 at 32; a gifted 1002 is free, leaving 38, and the bill's SumOfSent
        // holds its 32.
        QCOMPARE(f().mTotal1, free ? Currency(38) : Currency(70));
        QVERIFY(send());
        QCOMPARE(money("SELECT SumOfSent FROM bi_TempBill WHERE BillID = ?"), free ? Currency(32) : Currency());
        if (free) {
            // The line is the operator's, the gift the approving supervisor's.
            const QString line = m_db.scalar("SELECT BillItemID FROM bi_TempBillItem WHERE BillID = ? AND IsSent <> 0", {m_bill}).toString();
            QCOMPARE(m_db.scalar("SELECT CreateUserID FROM bi_TempBillItem WHERE BillItemID = ?", {line}).toString(), user);
            // The approving supervisor is stored as AuthUserID; with no dialog it is empty,
            // matching the empty supervisor column.
            QCOMPARE(m_db.scalar("SELECT COALESCE(AuthUserID, '') FROM bi_TempBillItem WHERE BillItemID = ?", {line}).toString(),
                     supervisor);
            QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM bi_ItemLog WHERE BillItemID = ? AND Operation = 'Sent' AND UserID = ? "
                                 "AND COALESCE(AuthUserID, '') = ?",
                                 {line, user, supervisor})
                         .toInt(),
                     1);
        }
        gBusiness->Setting().SetSetting(301, QStringLiteral("0"));
    }

    void soldOutMeanwhile_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("confirm");
        for (const QString& e : TestDb::engines()) {
            QTest::addRow("%s kept", qPrintable(e)) << e << true;
            QTest::addRow("%s refused", qPrintable(e)) << e << false;
        }
    }
    void soldOutMeanwhile()
    {
        QFETCH(QString, engine);
        QFETCH(bool, confirm);
        open(engine);
        f().ctlDepts->press(cellWithTag(f().ctlDepts, "01"));
        // The grid was filled before the change below, so the cell still shows the normal colour
        // when pressed.
        const int cell = cellWithTag(f().ctlMenus, "1002");
        QCOMPARE(f().ctlMenus->cell(cell).BackColor, f().mMenuColor);
        QString otherName;
        {
            // Marks dish 1002 sold out through another connection. The block ends the query and
            // connection handle before removeDatabase, which needs them gone.
            QSqlDatabase other = TestDb::reopen(m_db.db, QStringLiteral("other"));
            otherName = other.connectionName();
            QSqlQuery q(other);
            QVERIFY(q.exec("UPDATE mn_Menu SET \"IsNull\" = 1 WHERE MenuID = '1002'"));
        }
        QSqlDatabase::removeDatabase(otherName);
        confirmNext(confirm);
        // The dish is checked again on the press, so the sold-out question appears even though the
        // grid did not show it.
        f().ctlMenus->press(cell);
        QCOMPARE(m_questions, QStringList{QStringLiteral("【鱼香肉丝】已经沽清，是否要继续点菜？")});
        QCOMPARE(f().mBillItems.size(), confirm ? 1 : 0);
        // Restores the dish for the tests that follow.
        m_db.exec("UPDATE mn_Menu SET \"IsNull\" = 0 WHERE MenuID = '1002'");
    }

    void search_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("dishes");
        for (const QString& e : TestDb::engines()) {
            QTest::addRow("%s letters", qPrintable(e)) << e << "jd" << QStringList{"1001"};
            // "20" matches codes by prefix, giving 2001 to 2003, and the letters "jd" give only
            // 1001.
            QTest::addRow("%s code prefix", qPrintable(e)) << e << "20" << QStringList{"2001", "2002", "2003"};
        }
    }
    void search()
    {
        QFETCH(QString, engine);
        QFETCH(QString, typed);
        QFETCH(QStringList, dishes);
        open(engine);
        ModalAnswerer::enqueue(
            [typed](QWidget* w) {
                auto* k = static_cast<frmKeyboard*>(w);
                // The keypad's buttons carry capital captions, so the typed text is upper-cased to
                // match them.
                for (QChar c : typed.toUpper())
                    for (QPushButton* b : std::as_const(k->btnNum))
                        if (b->text() == QString(c)) b->click();
                k->cmdOK->click();
            },
            QStringLiteral("frmKeyboard"));
        tool("QueryMenu");
        QStringList shownCodes;
        // The search result is read from mMenus, the list the dish grid shows.
        for (const auto& m : f().mMenus)
            shownCodes << m->MenuID();
        QCOMPARE(shownCodes, dishes);
    }

    void menuCode_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QStringList>("ordered");
        for (const QString& e : TestDb::engines()) {
            QTest::addRow("%s unique code orders at once", qPrintable(e)) << e << "1003" << false << QStringList{"1003"};
            // "77" begins 778 and 7791, so nothing is ordered until Enter; "778" begins no other
            // code and orders at once.
            QTest::addRow("%s code beginning others waits", qPrintable(e)) << e << "77" << false << QStringList{};
            QTest::addRow("%s code beginning others on Enter", qPrintable(e)) << e << "77" << true << QStringList{"77"};
            QTest::addRow("%s longer code", qPrintable(e)) << e << "778" << false << QStringList{"778"};
            QTest::addRow("%s no such code", qPrintable(e)) << e << "9" << true << QStringList{};
        }
    }
    void menuCode()
    {
        QFETCH(QString, engine);
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QStringList, ordered);
        open(engine);
        tool("MenuID");
        QVERIFY(f().picMenuID->isVisible());
        // Each digit clicks the code pad's button of that value; typed holds digits only.
        for (QChar c : typed)
            f().picMenuID->btnNum[c.digitValue()]->click();
        if (enter) QTest::keyClick(f().picMenuID->txtMenuID, Qt::Key_Return);
        QStringList got;
        for (const auto& i : f().mBillItems)
            got << i->MenuID();
        QCOMPARE(got, ordered);
        // 30 dishes a page while the pad is open, codes in the captions.
        if (typed == QLatin1String("77") && !enter) {
            // While waiting on "77", the grid holds the three dishes whose codes begin with it,
            // each caption starting with its code.
            QCOMPARE(f().mMenus.size(), 3);
            QCOMPARE(f().ctlMenus->cell(1).Caption, QStringLiteral("77\r小菜77"));
        }
    }

    void sendFailures_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("fault");
        for (const QString& e : TestDb::engines()) {
            QTest::addRow("%s printer off", qPrintable(e)) << e << "printer";
            QTest::addRow("%s write refused", qPrintable(e)) << e << "write";
            QTest::addRow("%s nothing to send", qPrintable(e)) << e << "empty";
            QTest::addRow("%s one assembly marker", qPrintable(e)) << e << "setup";
        }
    }
    void sendFailures()
    {
        QFETCH(QString, engine);
        QFETCH(QString, fault);
        open(engine);
        if (fault != QLatin1String("empty")) {
            QVERIFY(tapDish("1001"));
            QVERIFY(tapDish("1006"));
        }
        if (fault == QLatin1String("setup")) {
            tool("GetRequests");
            for (int i = 1; i <= f().ctlRequests->Count(); ++i)
                if (f().ctlRequests->cell(i).Caption == QStringLiteral("拼上")) f().ctlRequests->press(i);
        }
        const Shown s = shown();
        const QString printers = m_db.scalar("SELECT Address FROM prn_Printer WHERE PrinterID = 'K1'").toString();
        if (fault == QLatin1String("printer"))
            QVERIFY(m_db.exec("UPDATE prn_Printer SET Address = ?", {m_dir.path()})); // a folder: not writable as a file
        if (fault == QLatin1String("write"))
            QVERIFY(m_db.exec("DELETE FROM mn_Menu WHERE MenuID = '1006'")); // the library refuses an unknown dish
        // Only these two faults reach the send's confirmation box; an empty list and a lone 拼上 are
        // refused before it, so no answer is queued for them.
        if (fault == QLatin1String("printer") || fault == QLatin1String("write")) confirmNext();
        alertNext();
        f().DoCommand(QStringLiteral("OrderMenu"));
        QVERIFY(settled());
        if (fault == QLatin1String("printer")) {
            // The order is stored; its tickets wait to be printed again, and
            // the waiter hears of it once, whatever number of tickets failed.
            QTRY_COMPARE(m_alerts.size(), 1);
            QVERIFY2(m_alerts[0].startsWith(QStringLiteral("送单以及分单打印失败!")), qPrintable(m_alerts[0]));
            checkStored(s);
            // The failed jobs stay queued in State 2, to be printed again.
            QVERIFY(m_db.scalar("SELECT COUNT(*) FROM prn_PrintJob WHERE BillID = ? AND State = 2", {m_bill}).toInt() >= 1);
            QVERIFY(m_db.exec("UPDATE prn_Printer SET Address = 'Print/' || PrinterID || '.prn'"));
            return;
        }
        const QString expected = fault == QLatin1String("write")   ? QStringLiteral("送单以及分单打印失败!")
                                 : fault == QLatin1String("empty") ? QStringLiteral("没有需要分单打印的项目!")
                                                                   : QStringLiteral("不允许分单：“拼上”不能只有一个菜品！");
        QCOMPARE(m_alerts, QStringList{expected});
        // Nothing stored, nothing queued, the list still there to send again.
        QCOMPARE(rows("bi_TempBillItem"), 0);
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM prn_PrintJob WHERE BillID = ?", {m_bill}).toInt(), 0);
        QCOMPARE(f().mBillItems.size(), s.items);
        QVERIFY(f().isEnabled());
        QCOMPARE(m_billShown, 0);
        if (fault == QLatin1String("write")) {
            // Restores dish 1006 with its demo values, after which the same list sends and is
            // stored as shown.
            QVERIFY(m_db.exec("INSERT INTO mn_Menu (MenuID, MenuName, SpellCode, MenuTypeID, MenuUnit, MenuPrice1, "
                              "MenuPrice2, AltPrice1, AltPrice2, IsSetMenu, InputPrice, NeedSubBill, IsStop, IsDiscount, "
                              "\"IsNull\", ListIndex) VALUES ('1006', '干炒牛河', 'GCNH', '101', '份', 36, 32, 0, 0, 0, 0, 1, "
                              "0, 1, 0, 6)"));
            QVERIFY(send());
            checkStored(s);
        }
        Q_UNUSED(printers);
    }

    void reorderWarning_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<bool>("warned");
        for (const QString& e : TestDb::engines()) {
            QTest::addRow("%s ten minutes", qPrintable(e)) << e << 10 << true;
            QTest::addRow("%s thirty minutes", qPrintable(e)) << e << 30 << false;
        }
    }
    void reorderWarning()
    {
        QFETCH(QString, engine);
        QFETCH(int, minutesAgo);
        QFETCH(bool, warned);
        open(engine);
        m_db.login(QStringLiteral("2001"));
        // An earlier line of 1001 is stored by user 2001, and its CreateTime anchors the clock
        // below.
        QVERIFY(!m_db.addLine(m_bill, QStringLiteral("1001"), Currency(1)).isEmpty());
        m_db.login(QStringLiteral("1001"));
        const QDateTime at = m_db.scalar("SELECT CreateTime FROM bi_TempBillItem WHERE BillID = ?", {m_bill}).toDateTime();
        // The clock is set 10 or 30 minutes after that line was made; only the 10-minute row
        // brings up the reorder question.
        FixedClock clock(at.addSecs(minutesAgo * 60));
        Clock::setCurrent(&clock);
        // Refusing the question keeps the dish off the list, so the warned row ends with no items.
        if (warned) confirmNext(false);
        QVERIFY(tapDish("1001"));
        QCOMPARE(f().mBillItems.size(), warned ? 0 : 1);
        if (warned) {
            QCOMPARE(m_questions.size(), 1);
            QVERIFY(m_questions[0].contains(QStringLiteral("距现在约有10分钟")));
            QVERIFY(m_questions[0].contains(QStringLiteral("曾点过1份【菜1001】")));
        }
    }

    void itemCaptions_data()
    {
        QTest::addColumn<bool>("sent");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("caption");
        // Caption lines are joined with '|': a gift is prefixed (赠), and a hold shows after the
        // name.
        QTest::newRow("free on hold") << true << 5 << "(叫起)" << "(赠)A(叫起)|2(份)×￥38";
        // A request other than the hold, with a taste, adds a third line holding both.
        QTest::newRow("request and taste third line") << false << 0 << "(叫起)少辣" << "A|2(份)×￥38|少辣[微辣]";
        QTest::newRow("assembly on the first line") << false << 0 << "(拼上)" << "A(拼上)|2(份)×￥38";
    }
    void itemCaptions()
    {
        QFETCH(bool, sent);
        QFETCH(int, state);
        QFETCH(QString, request);
        QFETCH(QString, caption);
        frmOrderMenu form;
        cBillItem item;
        item.setMenuName(QStringLiteral("A"));
        item.setIsSent(sent);
        item.setServingState(state);
        item.setMenuAmount(Currency(2));
        item.setMenuUnitName(QStringLiteral("份"));
        item.setMenuPrice(Currency(38));
        item.setMenuPrice2(Currency(38));
        // Eight empty sub-items, so Item(1) exists to carry the request; items are numbered from
        // 1.
        for (int i = 0; i < 8; ++i)
            item.SubItems().Add(std::make_shared<cSubItem>());
        item.SubItems().Item(1)->setRequest(request);
        if (request.contains(QStringLiteral("少辣"))) item.SubItems().Item(1)->setTaste(QStringLiteral("[微辣]"));
        // Lines are split on carriage return (13) and trimmed before comparison.
        QStringList lines = form.ItemCaption(item).split(QChar(13));
        for (QString& l : lines)
            l = l.trimmed();
        QCOMPARE(lines.join(QLatin1Char('|')), caption);
    }

    void copyItem()
    {
        frmOrderMenu form;
        cBillItem item;
        item.setMenuID(QStringLiteral("1001"));
        item.setMenuUnitName(QStringLiteral("3两"));
        for (int i = 0; i < 8; ++i)
            item.SubItems().Add(std::make_shared<cSubItem>());
        item.SubItems().Item(1)->setCookwayID(QStringLiteral("101-04"));
        item.SubItems().Item(1)->setCookway(QStringLiteral("B"));
        item.SubItems().Item(1)->setCookwayPrice(Currency(5));
        item.SubItems().Item(1)->setCookwayAmount(Currency(1));
        item.SubItems().Item(3)->setCookwayID(QStringLiteral("101-01"));
        item.SubItems().Item(3)->setCookway(QStringLiteral("C"));
        item.SubItems().Item(3)->setCookwayAmount(Currency(1));
        item.SubItems().Item(5)->setRequest(QStringLiteral("(全单叫起)少辣"));
        // Sub-items 1, 3 and 5 hold content, and the copy keeps just those three in order:
        // Item(5)'s request becomes the copy's Item(3), with (全单叫起) shortened to (叫起).
        const cBillItem copy = form.CopyItem(item);
        QCOMPARE(copy.MenuUnitName(), QStringLiteral("(3两)"));
        QCOMPARE(copy.SubItems().Count(), 3);
        QCOMPARE(copy.Cookway(), QStringLiteral("(2食)"));
        // Each cooking way is preceded by "...", with its price after it as "+5" when it has one,
        // and the ways are joined with "；".
        QCOMPARE(copy.CookwayText(), QStringLiteral("...B +5；...C"));
        QCOMPARE(copy.SubItems().Item(3)->Request(), QStringLiteral("(叫起)少辣"));
    }

    void returnAndClear_data() { TestDb::addEngineRows(); }
    void returnAndClear()
    {
        QFETCH(QString, engine);
        open(engine);
        QVERIFY(tapDish("1001"));
        // Clear asks first; refusing keeps the single item and confirming empties the list.
        confirmNext(false);
        tool("Clear");
        QCOMPARE(f().mBillItems.size(), 1);
        confirmNext(true);
        tool("Clear");
        QCOMPARE(f().mBillItems.size(), 0);
        QVERIFY(tapDish("1001"));
        // Return goes back to the bill view without storing anything, and the unsent item is
        // dropped.
        tool("Return");
        QCOMPARE(m_billShown, 1);
        QVERIFY(f().isHidden());
        QCOMPARE(rows("bi_TempBillItem"), 0);
        // What was left unsent is dropped.
        QCOMPARE(f().mBillItems.size(), 0);
        // Showing the form again starts from the empty-list label.
        f().ShowMe();
        QCOMPARE(f().lblItem->text(), QStringLiteral("点菜单：请点菜"));
    }

    void pendingList_data() { TestDb::addEngineRows(); }
    void pendingList()
    {
        QFETCH(QString, engine);
        open(engine);
        // Alternates 1003 and 1002: five 1003s at 22 and four 1002s at 32.
        for (int i = 0; i < 9; ++i)
            QVERIFY(tapDish(QLatin1String(i % 2 ? "1002" : "1003")));
        // The last page shows the new item, selected.
        QCOMPARE(f().lblItem->text(), QStringLiteral("点菜单：共9项，第2/2页"));
        QVERIFY(f().ctlItems->cell(1).Visible);
        QVERIFY(!f().ctlItems->cell(2).Visible);
        QCOMPARE(f().ctlItems->cell(1).Tag, QStringLiteral("Index_9"));
        tool("ItemUp");
        // Two ItemUps from page 2 stop at page 1 rather than going below it.
        tool("ItemUp"); // clamped to the first page
        QCOMPARE(f().mCurItemPage, 1);
        tool("ItemDown");
        // "-1" on a quantity of 1 removes the item; the page is clamped.
        f().ctlItems->press(1);
        // The selected ninth item had a quantity of 1, so -1 removes it, leaving 8 items on one
        // page.
        tool("-1");
        QCOMPARE(f().mBillItems.size(), 8);
        QCOMPARE(f().lblItem->text(), QStringLiteral("点菜单：共8项，第1/1页"));
        // A priced cooking way counts once, whatever the quantity.
        f().ctlItems->press(1); // 麻婆豆腐 22
        tool("GetCookwaies");
        ModalAnswerer::enqueue([](QWidget* w) { play(static_cast<cKeypadDialog*>(w), "1O"); },
                               QStringLiteral("frmCookwayAmount"));
        f().ctlCookwaies->press(cellWithTag(f().ctlCookwaies, "101-05")); // 加肉 8
        tool("+1");
        tool("+1");
        QCOMPARE(f().mBillItems[0]->MenuAmount(), Currency(3));
        // The first 1003 at quantity 3 costs 22 × 3 plus 加肉 at 8 only once, then three more 1003s
        // and four 1002s: 66 + 8 + 66 + 128 = 268.
        QCOMPARE(f().mTotal1, Currency(22 * 3 + 8 + 3 * 22 + 4 * 32));
        const Shown s = shown();
        QVERIFY(send());
        checkStored(s);
    }

    void dishRules_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("rule");
        for (const QString& e : TestDb::engines()) {
            QTest::addRow("%s no kitchen for the area", qPrintable(e)) << e << "routing";
            QTest::addRow("%s member price level", qPrintable(e)) << e << "level";
            QTest::addRow("%s unit dialog", qPrintable(e)) << e << "units";
        }
    }
    void dishRules()
    {
        QFETCH(QString, engine);
        QFETCH(QString, rule);
        // Engine chosen before any branch, because the routing row changes the database before
        // open().
        m_db.use(engine);
        if (rule == QLatin1String("level")) {
            // The bill's price rule: the second prices (宫保鸡丁 34).
            open(engine);
            // Discount 04 gives the bill the second price level, and the form must be shown again
            // after the bill view reloads.
            QVERIFY(m_db.exec("UPDATE bi_TempBill SET DiscountID = '04' WHERE BillID = ?", {m_bill}));
            BillView::ShowBill(m_bill, QString()); // the bill view reloads it, as after a discount
            f().ShowMe();
            QCOMPARE(f().ctlMenus->cell(cellWithTag(f().ctlMenus, "1001")).Caption, QStringLiteral("宫保鸡丁\r￥34.00"));
            QVERIFY(tapDish("1001"));
            QCOMPARE(f().mBillItems[0]->MenuPrice(), Currency(34));
        } else if (rule == QLatin1String("routing")) {
            QVERIFY(m_db.exec("DELETE FROM dd_TypeAssign WHERE TableAreaID = 'A' AND MenuTypeID = '301'"));
            open(engine);
            alertNext();
            QVERIFY(tapDish("3001"));
            QCOMPARE(m_alerts, QStringList{QStringLiteral("【青岛啤酒】没有设置出品部门，不能点这个菜！")});
            QCOMPARE(f().mBillItems.size(), 0);
            QVERIFY(m_db.exec("INSERT INTO dd_TypeAssign (TableAreaID, MenuTypeID, TargetID) VALUES ('A', '301', '03')"));
        } else {
            open(engine);
            // Units are shown again, so tapping 3001 opens the amount dialog with a unit choice.
            gHideMenuUnits = false;
            // 青岛啤酒 by the dozen: the second unit and 2 of them.
            ModalAnswerer::enqueue([](QWidget* w) { play(static_cast<cKeypadDialog*>(w), "U22O"); },
                                   QStringLiteral("frmMenuAmount"));
            QVERIFY(tapDish("3001"));
            QCOMPARE(f().mBillItems[0]->MenuUnitName(), QStringLiteral("打"));
            QCOMPARE(f().mBillItems[0]->MenuAmount(), Currency(2));
            // Two dozen come to 260, or 130 a dozen.
            QCOMPARE(f().mTotal1, Currency(260));
        }
    }

    void keysAndPicture_data() { TestDb::addEngineRows(); }
    void keysAndPicture()
    {
        QFETCH(QString, engine);
        open(engine);
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        // Only 1001 gets a picture; 1002 has none, so its panel shows the no-image label.
        QVERIFY(cMenuImage().Save(QStringLiteral("1001"), QString(), png));
        QVERIFY(tapDish("1002"));
        tool("GetMenuImage");
        QCOMPARE(f().mCurPanel, 5);
        QVERIFY(f().lblNoImage->isVisible());
        QVERIFY(tapDish("1001"));
        // The 1001 line is item 2 in the list, after 1002.
        f().ctlItems->press(2);
        tool("GetMenuImage");
        QVERIFY(!f().lblNoImage->isVisible());
        QVERIFY(!f().imgGet->pixmap().isNull());
        // The image's Tag property holds the path of the file the photo was written to.
        QVERIFY(QFileInfo::exists(f().imgGet->property("Tag").toString()));
        // Enter opens the code pad; a digit typed elsewhere lands in it.
        QTest::keyClick(&f(), Qt::Key_Return);
        QVERIFY(f().picMenuID->isVisible());
        // Focus goes back to the form, and a digit typed there must still land in the code pad's
        // field.
        f().setFocus();
        QTest::keyClick(&f(), Qt::Key_9);
        QCOMPARE(f().picMenuID->txtMenuID->text(), QStringLiteral("9"));
        // Esc goes back to the bill view without sending.
        QTest::keyClick(f().picMenuID->txtMenuID, Qt::Key_Escape);
        QCOMPARE(m_billShown, 1);
        QVERIFY(f().isHidden());
        QCOMPARE(rows("bi_TempBillItem"), 0);
    }

    // A waiter looks at a dish's photo again and again, the same photo each
    // time or a new one each time (stored in the database). Each photo is
    // decoded once, the decoded ones stay within the cache's bound, and an
    // unchanged photo's file is not written again.
    void pictureViews_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("samePicture");
        for (const QString& e : TestDb::engines()) {
            QTest::addRow("%s one photo", qPrintable(e)) << e << true;
            QTest::addRow("%s a new photo each time", qPrintable(e)) << e << false;
        }
    }
    void pictureViews()
    {
        QFETCH(QString, engine);
        QFETCH(bool, samePicture);
        open(engine);
        auto photo = [](int n) {
            QImage image(2000, 1500, QImage::Format_RGB32);
            // The hue changes with n, so each call produces different JPEG bytes.
            image.fill(QColor::fromHsv(n * 7 % 360, 200, 200));
            QByteArray jpg;
            QBuffer buffer(&jpg);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPG");
            return jpg;
        };
        QVERIFY(cMenuImage().Save(QStringLiteral("1001"), QString(), photo(0)));
        QVERIFY(tapDish("1001"));
        const QDateTime longAgo(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC);
        const int views = 40;
        for (int i = 0; i < views; ++i) {
            // In the new-photo row every view after the first stores a fresh photo before showing
            // it.
            if (!samePicture && i > 0) QVERIFY(cMenuImage().Save(QStringLiteral("1001"), QString(), photo(i)));
            tool("GetMenuImage");
            const QPixmap shown = f().imgGet->pixmap();
            // The shown pixmap is the full photo scaled to fit the holder with its proportions
            // kept.
            QCOMPARE(shown.size(), QSize(2000, 1500).scaled(f().picHolder->size(), Qt::KeepAspectRatio));
            const QString path = f().imgGet->property("Tag").toString();
            // After the first view the file is dated to a fixed past time; an unchanged photo must
            // keep that date, since its file is not written again.
            if (i == 0) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
            } else if (samePicture) {
                QCOMPARE(QFileInfo(path).lastModified(), longAgo);
            }
        }
        const cPictureCache& cache = f().Pictures();
        QVERIFY2(cache.bytes() <= cache.maxBytes(), qPrintable(QString::number(cache.bytes())));
        // One decode for a photo that never changes; a new photo each time decodes every view,
        // while the cache keeps fewer than the 40 decoded.
        QCOMPARE(cache.decodes(), samePicture ? 1 : views);
        if (samePicture)
            QCOMPARE(cache.count(), 1);
        else
            QVERIFY(cache.count() < views);
    }

    // The screen's figures on both display sizes: the font of every grid
    // (on a small display "宋体", plain), the status bar's height, and the
    // sizes a pending item's caption and a cooking way's button take.
    void figures_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("800x600") << QSize(800, 600);
    }
    void figures()
    {
        QFETCH(QSize, screen);
        const bool small = screen.height() <= 600;
        // The size only matters while the form is built in open(), so it is set back to 1024x768
        // straight after.
        SetTouchScreenSize(screen);
        open(TestDb::engines().first());
        SetTouchScreenSize(QSize(1024, 768));
        struct Figure
        {
            cTouchGrid* grid;
            qreal size;
            bool bold;
            qreal smallSize;
        };
        const QList<Figure> figures{{f().ctlDepts, 15, true, 10},        {f().ctlTypes, 12, true, 10},
                                    {f().ctlTools, 15, true, 12},        {f().ctlButtons, 15, true, 12},
                                    {f().ctlItems, 14.25, false, 10},    {f().ctlMenus, 9.75, true, 10},
                                    {f().ctlMenuParts, 15, false, 10},   {f().ctlRequestTypes, 15, false, 10},
                                    {f().ctlRequests, 15, false, 10},    {f().ctlTastes, 15, false, 10},
                                    {f().ctlCookwaySets, 15, false, 10}, {f().ctlCookwaies, 15, false, 10}};
        for (const Figure& g : figures) {
            const QFont font = g.grid->font();
            QCOMPARE(font.families().value(0), small ? QStringLiteral("宋体") : QStringLiteral("Verdana"));
            QCOMPARE(font.pointSizeF(), small ? g.smallSize : g.size);
            QCOMPARE(font.bold(), g.bold && !small);
        }
        // 555 twips at 15 twips a pixel is 37 pixels, and the bar reaches the screen's last row.
        QCOMPARE(f().picStatus->height(), 37); // 555 twips
        QCOMPARE(f().picStatus->geometry().bottom(), screen.height() - 1);

        // Two caption lines, then three once the line holds a request.
        QVERIFY(tapDish("1001"));
        QCOMPARE(f().ctlItems->cell(1).PointSize, small ? 10 : 14.5);
        tool("GetRequests");
        f().ctlRequests->press(cellWithTag(f().ctlRequests, "03")); // 不要葱
        QCOMPARE(f().ctlItems->cell(1).Caption.count(QChar(13)), 2);
        // Once the caption gains a third line for the request, its text is smaller: 12 on the
        // large display, 9 on the small.
        QCOMPARE(f().ctlItems->cell(1).PointSize, small ? 9 : 12);

        // Cooking ways: a long name with its price on one line is smaller.
        QVERIFY(m_db.exec("INSERT INTO dd_Cookway (CookwaySetID, CookwayID, CookwayName, CookwayPrice, NeedAmount, "
                          "ListIndex) VALUES ('101', '09', '加辣椒油', 2, 0, 9)"));
        tool("GetCookwaies");
        QVERIFY(m_db.exec("DELETE FROM dd_Cookway WHERE CookwaySetID = '101' AND CookwayID = '09'"));
        const QList<std::tuple<const char*, QString, qreal>> cookways{
            {"101-01", QStringLiteral("少辣"), small ? 12 : 15},
            {"101-04", QStringLiteral("加蛋\r+3"), small ? 12 : 15},
            {"101-09", QStringLiteral("加辣椒油+2"), small ? 9 : 12}};
        for (const auto& [tag, caption, size] : cookways) {
            const cTouchGrid::Cell& c = f().ctlCookwaies->cell(cellWithTag(f().ctlCookwaies, QLatin1String(tag)));
            QCOMPARE(c.Caption, caption);
            QCOMPARE(c.PointSize, size);
        }
    }

    void exitAfterOrder_data() { TestDb::addEngineRows(); }
    void exitAfterOrder()
    {
        QFETCH(QString, engine);
        open(engine);
        gExitAfterOrderMenu = true;
        QVERIFY(tapDish("1001"));
        QVERIFY(send());
        // The desktop's next tick returns everything; the screen stays till then.
        QCOMPARE(m_billShown, 0);
        QVERIFY(f().isVisible());
        QCOMPARE(rows("bi_TempBillItem"), 1);
    }

    // The screen at both display sizes (QOV_SCREENSHOT_DIR), the size in
    // each file's name.
    void screenshots_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("800x600") << QSize(800, 600);
    }
    void screenshots()
    {
        QFETCH(QSize, screen);
        UseScreenshotLanguage();
        m_db.use(QStringLiteral("sqlite"));
        m_bill = m_db.openBill(QStringLiteral("102"));
        BillView::ShowBill(m_bill, QString());
        // The size applies while the form is built, then reverts.
        SetTouchScreenSize(screen);
        frmOrderMenu form;
        SetTouchScreenSize(QSize(1024, 768));
        form.ShowMe();
        const QString dir = qEnvironmentVariable("QOV_SCREENSHOT_DIR");
        // Skipped after the form is shown when no folder is given, so the form is still built and
        // shown at both sizes.
        if (dir.isEmpty()) QSKIP("QOV_SCREENSHOT_DIR not set");
        const QString language = qEnvironmentVariable("QOV_SCREENSHOT_LANGUAGE");
        const QString suffix = QStringLiteral("_%1x%2%3.png")
                                   .arg(screen.width())
                                   .arg(screen.height())
                                   .arg(language.isEmpty() ? QString() : QLatin1Char('_') + language);
        auto shot = [&](const char* name) { QVERIFY(form.grab().save(dir + QLatin1Char('/') + QLatin1String(name) + suffix)); };
        shot("frmOrderMenu");
        // With dishes on the list and the cooking ways of the last one.
        m_form.reset(&form);
        gHideMenuUnits = true;
        for (const char* d : {"1001", "1002", "2001"})
            QVERIFY(tapDish(QLatin1String(d)));
        f().DoCommand(QStringLiteral("GetCookwaies"));
        // Cell 2 and the other fixed cells are pressed only for the picture, whatever they hold.
        f().ctlCookwaies->press(2);
        f().DoCommand(QStringLiteral("GetRequests"));
        f().ctlRequests->press(2);
        shot("frmOrderMenu_options");
        // The cooking ways of a hot dish, one with a long name and a price.
        QVERIFY(m_db.exec("INSERT INTO dd_Cookway (CookwaySetID, CookwayID, CookwayName, CookwayPrice, NeedAmount, "
                          "ListIndex) VALUES ('101', '09', '加辣椒油', 2, 0, 9)"));
        QVERIFY(tapDish("1001"));
        f().DoCommand(QStringLiteral("GetCookwaies"));
        QVERIFY(m_db.exec("DELETE FROM dd_Cookway WHERE CookwaySetID = '101' AND CookwayID = '09'"));
        shot("frmOrderMenu_cookways");
        f().DoCommand(QStringLiteral("MenuID"));
        shot("frmOrderMenu_code");
        // The send's progress panel at three steps of five.
        form.picProgress->raise();
        form.picProgress->show();
        // Three steps of five sets the bar to 60 for the capture.
        form.ShowProgress(3, 5);
        shot("frmOrderMenu_progress");
        form.picProgress->hide();
        (void)m_form.release();
    }
};

QTEST_MAIN(tst_OrderMenu)
#include "tst_OrderMenu.moc"
