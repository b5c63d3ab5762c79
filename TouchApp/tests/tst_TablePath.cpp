#include "AppPath.h"
#ifndef Q_MOC_RUN // moc cannot parse <compare>
#include "CControl.h"
#include "CSetting.h"
#endif
#include "cTouchGrid.h"
#include "frmBillInfo.h"
#include "frmCheckOut.h"
#include "frmOpenTable.h"
#include "frmOrderMenu.h"
#include "frmTableStates.h"
#include "KeypadScript.h"
#include "modControls.h"
#include "modPublic.h"
#include "ShiftDriver.h"
#include "TestDb.h"
#include "TouchTimer.h"
#include "VbFormat.h"

#include <QPushButton>
#include <QTemporaryDir>

using namespace KeypadScript;
using Finger::billCommand;
using Finger::touch;
using Finger::visibleCell;

// A waiter's whole round on the demo restaurant, through the real screens
// and the hand-overs the program uses between them: the table floor, the
// open-table dialog, the bill view, the ordering screen, the checkout, and
// back to the floor with the table free again. The database is checked at
// the end: one settled bill whose sums are its lines', one payment.
class tst_TablePath : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    TouchDb m_db;
    QStringList m_alerts;

    static frmTableStates* floor() { return frmTableStates::Instance(); }
    static frmBillInfo* view() { return frmBillInfo::Instance(); }
    static frmOrderMenu* order() { return frmOrderMenu::Instance(); }

    Currency money(const QString& sql, const QString& billID)
    {
        return Currency::fromVariant(m_db.scalar(sql, {billID}));
    }
    int count(const QString& table, const QString& billID)
    {
        return m_db.scalar("SELECT COUNT(*) FROM " + table + " WHERE BillID = ?", {billID}).toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        SetAppPath(m_dir.path());
        gCurrencySign = QStringLiteral("￥");
        SetTouchScreenSize(QSize(1024, 768));
        TouchTimer::useManualTime(true);
        gHideMenuUnits = true;
        gShowCookwayTypes = false;
        gExitAfterOrderMenu = false;
        // Tickets and receipts print to files of the test's folder; dues to the cent.
        m_db.prepare = [this](TouchDb& d) {
            QVERIFY(d.exec("UPDATE prn_Printer SET Address = ?", {m_dir.filePath("printer-" + d.engine + ".prn")}));
            QVERIFY(CSetting(d.db).SetSetting(200, QString()));
        };
    }
    void cleanup()
    {
        if (frmBillInfo::Loaded()) view()->hide();
        QCOMPARE(ModalAnswerer::takeUnanswered(), 0);
    }
    void cleanupTestCase() { m_db.close(); }

    void wholeRound_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("preCheckOut"); // pre-checkout asked first (else switch 903 lets it go straight)
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("dishes");
        QTest::addColumn<QString>("cash"); // what the guest hands over
        for (const QString& e : TestDb::engines()) {
            QTest::addRow("%s pre-checkout, then cash", qPrintable(e))
                << e << true << "102" << QStringList{"1001", "1002"} << "100";
            QTest::addRow("%s straight to cash", qPrintable(e))
                << e << false << "105" << QStringList{"2001", "3001"} << "50.5";
        }
    }
    void wholeRound()
    {
        QFETCH(QString, engine);
        QFETCH(bool, preCheckOut);
        QFETCH(QString, table);
        QFETCH(QStringList, dishes);
        QFETCH(QString, cash);
        m_db.use(engine);
        QVERIFY(CControl(m_db.db).SaveControl(903, !preCheckOut));
        m_alerts.clear();

        // The floor: the table is free; a touch on it opens the open-table dialog.
        floor()->ShowMe();
        floor()->show();
        QCOMPARE(floor()->ctlTables->cell(visibleCell(floor()->ctlTables, table)).BackColor, floor()->FreeColor);
        QStringList dialogs;
        ModalAnswerer::enqueue(
            [&dialogs](QWidget* w) {
                dialogs << w->objectName();
                auto* dlg = static_cast<frmOpenTable*>(w);
                play(dlg, QStringLiteral("4O")); // four guests, OK
                if (dlg->isVisible()) dlg->cmdCancel->click();
            },
            QStringLiteral("frmOpenTable"));
        QVERIFY(touch(floor()->ctlTables, table));
        QCOMPARE(dialogs, QStringList{"frmOpenTable"});
        const QString billID =
            m_db.scalar("SELECT BillID FROM bi_TempBill WHERE TableID = ?", {table}).toString();
        QVERIFY(!billID.isEmpty());
        QCOMPARE(m_db.scalar("SELECT PeopleCount FROM bi_TempBill WHERE BillID = ?", {billID}).toInt(), 4);

        // The bill view has it.
        QVERIFY(view()->isVisible());
        QCOMPARE(view()->BillID(), billID);
        QCOMPARE(view()->BillField("BillID"), billID);
        QCOMPARE(view()->ItemCount(), 0);

        // Its ordering command brings up the ordering screen on the same bill.
        QVERIFY(billCommand(QStringLiteral("OrderMenu")));
        QVERIFY(order()->isVisible());
        Currency ordered;
        for (const QString& d : dishes) {
            QVERIFY2(Finger::orderDish(m_db.db, d), qPrintable(d));
            ordered += money("SELECT MenuPrice1 FROM mn_Menu WHERE MenuID = ?", d);
        }
        QCOMPARE(order()->mBillItems.size(), dishes.size());
        QCOMPARE(order()->mTotal1, ordered);

        // Send, confirmed: the ordering screen goes, the bill view shows the lines.
        answerBox(QStringLiteral("frmMsgForm"), QStringLiteral("cmdOK"), nullptr);
        QVERIFY(touch(order()->ctlTools, QStringLiteral("OrderMenu")));
        QVERIFY(order()->isHidden());
        QVERIFY(view()->isVisible());
        QCOMPARE(view()->BillID(), billID);
        QCOMPARE(view()->ItemCount(), dishes.size());
        for (int i = 1; i <= dishes.size(); ++i) {
            const QString name =
                m_db.scalar("SELECT MenuName FROM mn_Menu WHERE MenuID = ?", {dishes[i - 1]}).toString();
            const QString key = view()->ctlItems->cell(i).Caption.section(QChar(13), 0, 0);
            QVERIFY2(key.startsWith(QStringLiteral("#%1 ").arg(i)) && key.contains(name), qPrintable(key));
        }
        QCOMPARE(view()->BillField("SumOfConsume"), Format(ordered, QStringLiteral("0.00")));
        const Currency due = money("SELECT SumToPay FROM bi_TempBill WHERE BillID = ?", billID);
        QVERIFY(due >= ordered);
        QCOMPARE(view()->BillField("SumToPay"), Format(due, QStringLiteral("0.00")));

        if (preCheckOut) {
            answerBox(QStringLiteral("frmMsgForm"), QStringLiteral("cmdOK"), nullptr);
            QVERIFY(billCommand(QStringLiteral("PreCheckOut")));
            QCOMPARE(m_db.scalar("SELECT IsChecked FROM bi_TempBill WHERE BillID = ?", {billID}).toInt(), 1);
        }

        // The checkout: cash handed over, change given.
        Currency shownChange;
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                auto* f = static_cast<frmCheckOut*>(w);
                dialogs << w->objectName();
                QCOMPARE(f->Due(), due);
                QVERIFY(f->SelectSubject(QStringLiteral("10101")));
                f->btnCls->click();
                for (QChar c : cash)
                    c == '.' ? f->btnPoint->click() : f->btnNum[c.digitValue()]->click();
                f->cmdAdd->click();
                shownChange = f->Change();
                f->cmdCheckOut->click();
                if (f->isVisible()) f->cmdCancel->click();
            },
            QStringLiteral("frmCheckOut"));
        QVERIFY(billCommand(QStringLiteral("CheckOut")));
        QCOMPARE(dialogs.last(), QStringLiteral("frmCheckOut"));
        const Currency paid = *Currency::parse(cash);
        QCOMPARE(shownChange, paid - due);

        // Settled: the bill view is gone and the floor shows the table free.
        QVERIFY(!view()->isVisible());
        const int cell = visibleCell(floor()->ctlTables, table);
        QVERIFY(cell > 0);
        QCOMPARE(floor()->ctlTables->cell(cell).BackColor, floor()->FreeColor);
        QVERIFY(!floor()->ctlTables->cell(cell).Caption.contains(gCurrencySign));

        // One settled bill, its sums from its lines, one cash payment.
        QCOMPARE(count("bi_TempBill", billID), 0);
        QCOMPARE(count("bi_TempBillItem", billID), 0);
        QCOMPARE(count("bi_Bill", billID), 1);
        QCOMPARE(count("bi_BillItem", billID), dishes.size());
        QCOMPARE(money("SELECT SUM(MenuPrice * (MenuAmount - CancelAmount)) FROM bi_BillItem WHERE BillID = ?", billID),
                 ordered);
        QCOMPARE(money("SELECT SumOfConsume FROM bi_Bill WHERE BillID = ?", billID), ordered);
        QCOMPARE(money("SELECT SumToPay FROM bi_Bill WHERE BillID = ?", billID), due);
        // What stays in the drawer: the cash less the change.
        QCOMPARE(money("SELECT SumOfPaid FROM bi_Bill WHERE BillID = ?", billID), due);
        QCOMPARE(money("SELECT SumOfChange FROM bi_Bill WHERE BillID = ?", billID), paid - due);
        QCOMPARE(count("bi_BillPayment", billID), 1);
        QCOMPARE(m_db.scalar("SELECT SubjectID FROM bi_BillPayment WHERE BillID = ?", {billID}).toString(),
                 QStringLiteral("10101"));
        QCOMPARE(money("SELECT LocalAmount FROM bi_BillPayment WHERE BillID = ?", billID), paid);
        QCOMPARE(count("bi_TempBillPayment", billID), 0);
        // The tickets and the receipt have gone to their printers.
        QVERIFY(QTest::qWaitFor([] { return gBusiness->Printing().pending() == 0; }, 10000));
    }
};

QTEST_MAIN(tst_TablePath)
#include "tst_TablePath.moc"
