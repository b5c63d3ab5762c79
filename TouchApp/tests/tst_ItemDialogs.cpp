/*
 * Tests three modal dialogs used while editing a bill line: frmMenuAmount for quantity and unit,
 * frmMenuPrice for the non-member and member prices, and frmSentAmount for the free amount. Each
 * data-driven test queues a ModalAnswerer callback that inspects the dialog once it is shown and
 * plays a KeypadScript string in it. The test then calls the static ShowMe with in/out arguments
 * and checks both the return value and what was written back. initTestCase starts the touch test
 * environment on a temporary folder and reshapes the menu units in the SQLite database. cleanup
 * runs after every test function.
 */
#include "AppPath.h"
#include "frmMenuAmount.h"
#include "frmMenuPrice.h"
#include "frmSentAmount.h"
#include "KeypadScript.h"
#include "modControls.h"
#include "TouchTest.h"
#include "TouchTimer.h"
#include "Twips.h"

#include <QTemporaryDir>

using namespace KeypadScript;

// The result dialogs of a bill line: quantity and unit, the two prices, the
// amount given free. Each row plays keys inside the real modal dialog.
class tst_ItemDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Database handle used for direct SQL on the test menu tables.
    TouchDb m_db;

private Q_SLOTS:
    void initTestCase()
    {
        TouchTest::Start(m_dir.path());
        m_db.use(QStringLiteral("sqlite"));
        // 1003 gets four units, 1006 three (1001 has two, 3001 none).
        for (const auto& [menu, unit] : QList<std::pair<QString, QString>>{
                 {"1003", "02"}, {"1003", "03"}, {"1003", "04"}, {"1006", "02"}, {"1006", "03"}})
            QVERIFY(m_db.exec("INSERT INTO mn_MenuUnit (MenuID, MenuUnitID, UnitName, UnitPrice1, UnitPrice2, "
                              "AltPrice1, AltPrice2, IsDefault, ListIndex) VALUES (?, ?, ?, 1, 1, 0, 0, 0, 9)",
                              {menu, unit, QStringLiteral("单位") + unit}));
        // With no unit rows left for 3001, frmMenuAmount falls back to the dish's own code and
        // unit, as the "dish without unit rows" row expects.
        QVERIFY(m_db.exec("DELETE FROM mn_MenuUnit WHERE MenuID = '3001'"));
    }
    void cleanup()
    {
        // Checks through TouchTest that no queued modal answer remains after a test function.
        TouchTest::NoAnswerLeft();
    }

    void menuAmount_data()
    {
        QTest::addColumn<QString>("menuID");
        QTest::addColumn<QString>("unitIn");
        QTest::addColumn<QString>("amountIn");
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("unitOut");
        QTest::addColumn<QString>("unitName");
        QTest::addColumn<QString>("amountOut");
        QTest::addColumn<int>("buttons");
        // buttons counts the visible unit buttons from index 1 on: two for 1001 and one for 3001.
        // " 1001 " is trimmed, and the unknown unit zz falls back to 01. The cancel row shows that
        // ShowMe returns false but still writes back the unit (02) and the typed amount (3).
        QTest::newRow("second unit preselected, confirmed") << "1001" << "02" << "1" << "O" << true << "02" << "大份"
                                                            << "1" << 2;
        QTest::newRow("unknown unit preselects the first") << " 1001 " << "zz" << "2" << "O" << true << "01"
                                                           << "份"
                                                           << "2" << 2;
        QTest::newRow("dish without unit rows sells its own unit") << "3001" << "" << "1" << "O" << true << "3001"
                                                                   << "瓶"
                                                                   << "1" << 1;
        QTest::newRow("first key replaces the amount") << "1001" << "01" << "2" << "3O" << true << "01" << "份"
                                                       << "3" << 2;
        QTest::newRow("a decimal point") << "1001" << "01" << "2" << "0.5E" << true << "01" << "份"
                                         << "0.5" << 2;
        QTest::newRow("point button once only") << "1001" << "01" << "2" << "1P5PP" "O" << true << "01" << "份"
                                                << "1.5" << 2;
        QTest::newRow("eight characters at most") << "1001" << "01" << "2" << "123456789O" << true << "01" << "份"
                                                  << "12345678" << 2;
        QTest::newRow("unit pressed, then amount") << "1001" << "01" << "2" << "U24O" << true << "02" << "大份"
                                                   << "4" << 2;
        QTest::newRow("empty field confirmed is 0") << "1001" << "01" << "2" << "CO" << true << "01" << "份"
                                                    << "0" << 2;
        QTest::newRow("cancel still returns the typed amount") << "1001" << "01" << "2" << "U23X" << false << "02"
                                                               << "大份"
                                                               << "3" << 2;
    }
    void menuAmount()
    {
        QFETCH(QString, menuID);
        QFETCH(QString, unitIn);
        QFETCH(QString, amountIn);
        QFETCH(QString, script);
        QFETCH(bool, result);
        QFETCH(QString, unitOut);
        QFETCH(QString, unitName);
        QFETCH(QString, amountOut);
        QFETCH(int, buttons);
        // shown stays -1 when the dialog never opens, so the buttons comparison fails in that
        // case.
        int shown = -1;
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                auto* dlg = static_cast<frmMenuAmount*>(w);
                shown = 0;
                // Index 0 of ctlMenuUnits is never counted; the column test also uses indices 1 to
                // size-1.
                for (int i = 1; i < dlg->ctlMenuUnits.size(); ++i)
                    shown += dlg->ctlMenuUnits[i]->isVisible() ? 1 : 0;
                // The amount field opens fully selected, so the first key replaces it ("first key
                // replaces the amount": 2 becomes 3).
                QCOMPARE(dlg->txtInput[0]->selectedText(), dlg->txtInput[0]->text()); // all selected
                play(dlg, script);
            },
            "frmMenuAmount");
        QString code = menuID, unit = unitIn, name;
        // The result of parse is dereferenced unchecked, so every amount column must hold a valid
        // number.
        Currency amount = *Currency::parse(amountIn);
        std::shared_ptr<cMenuUnit> record;
        // ShowMe receives code, unit, name, amount and record by reference. It writes back the
        // trimmed code, the chosen unit ID, the unit name, the typed amount and the unit record,
        // whatever it returns.
        QCOMPARE(frmMenuAmount::ShowMe(code, unit, name, amount, record), result);
        QCOMPARE(code, menuID.trimmed());
        QCOMPARE(shown, buttons);
        QCOMPARE(unit, unitOut);
        QCOMPARE(name, unitName);
        QCOMPARE(amount, *Currency::parse(amountOut));
        // Every row gets a record, including 3001, whose record carries 3001 as its unit ID.
        QVERIFY(record);
        QCOMPARE(record->MenuUnitID(), unitOut);
        QCOMPARE(record->UnitName(), unitName);
    }

    void menuAmountNoDish_data()
    {
        QTest::addColumn<QString>("menuID");
        QTest::newRow("blank code") << "   ";
        QTest::newRow("no such dish") << "9999";
    }
    void menuAmountNoDish()
    {
        QFETCH(QString, menuID);
        QString code = menuID, unit = "01", name = "unchanged";
        Currency amount(5);
        std::shared_ptr<cMenuUnit> record;
        // For a blank or unknown code, ShowMe returns false before showing a dialog. Only the code
        // is rewritten (trimmed); the unit, name and amount keep their values and record stays
        // empty.
        QVERIFY(!frmMenuAmount::ShowMe(code, unit, name, amount, record));
        QCOMPARE(code, menuID.trimmed());
        QCOMPARE(unit, QString("01"));
        QCOMPARE(name, QString("unchanged"));
        QCOMPARE(amount, Currency(5));
        QVERIFY(!record);
        QVERIFY(ModalAnswerer::answered().isEmpty()); // nothing was shown
    }

    // Units that do not fit make every button lower so the column still ends
    // above the lower background label.
    void menuAmountColumn_data()
    {
        QTest::addColumn<QString>("menuID");
        QTest::addColumn<int>("heightTwips");
        QTest::newRow("three units keep the height") << "1006" << 915;
        QTest::newRow("four units are lower") << "1003" << 900;
    }
    // Fill is called on an unshown dialog, so the layout is checked without a modal loop.
    void menuAmountColumn()
    {
        QFETCH(QString, menuID);
        QFETCH(int, heightTwips);
        frmMenuAmount dlg;
        QVERIFY(dlg.Fill(menuID, QString(), Currency(1)));
        // n is the index of the last unit button, because index 0 is not one of them.
        const int n = dlg.ctlMenuUnits.size() - 1;
        // Three units keep the 915-twip height, while four shrink every button to 900 twips.
        QCOMPARE(dlg.ctlMenuUnits[1]->height(), Twips::ToPixels(heightTwips));
        QVERIFY(dlg.ctlMenuUnits[n]->geometry().bottom() < dlg.lblBack[1]->geometry().top());
        // An empty unit argument preselects button 1.
        QCOMPARE(dlg.SelectedUnit(), 1);
    }

    void menuPrice_data()
    {
        QTest::addColumn<QString>("p1In");
        QTest::addColumn<QString>("p2In");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("question"); // "", "ok" or "cancel": the 80 per cent question
        QTest::addColumn<QString>("alert");    // text of the refusal, "" for none
        QTest::addColumn<int>("focus");        // field focused after the refusal (-1: closed)
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("p1Out");
        QTest::addColumn<QString>("p2Out");
        // Typing 12 into field 0 sets both prices to 12. Member price 8 against 10 is exactly 80
        // per cent and passes silently, while 7.99 raises the question. OK accepts 7.99; cancel
        // leaves the dialog open on field 1.
        QTest::newRow("non-member price copied") << "10" << "8" << "12O" << "" << "" << -1 << true << "12" << "12";
        QTest::newRow("exactly 80 per cent passes") << "10" << "10" << "S18O" << "" << "" << -1 << true << "10"
                                                    << "8";
        QTest::newRow("7.99 asks, OK") << "10" << "10" << "S17.99O"
                                       << "ok"
                                       << "" << -1 << true << "10"
                                       << "7.99";
        QTest::newRow("7.99 asks, cancel keeps it open")
            << "10" << "10" << "S17.99O"
            << "cancel"
            << "" << 1 << false << "10"
            << "7.99";
        // Each refusal row keeps the dialog open, shows one alert and focuses the field at fault.
        // The two rows that clear field 0 or type a lone point there also zero field 1.
        QTest::newRow("member above non-member") << "10" << "10" << "S110.5O"
                                                 << ""
                                                 << "会员价不能大于非会员价！" << 1 << false << "10"
                                                 << "10.5";
        QTest::newRow("point alone in field 0") << "10" << "10" << "C.O"
                                                << ""
                                                << "非会员价必须是数字！" << 0 << false << "0"
                                                << "0";
        QTest::newRow("point alone in field 1") << "10" << "10" << "S1C.O"
                                                << ""
                                                << "会员价必须是数字！" << 1 << false << "10"
                                                << "0";
        QTest::newRow("field 0 cleared clears both") << "10" << "8" << "CO"
                                                     << ""
                                                     << "请输入非会员价！" << 0 << false << "0"
                                                     << "0";
        QTest::newRow("field 1 cleared") << "10" << "8" << "S1CO"
                                         << ""
                                         << "请输入会员价！" << 1 << false << "10"
                                         << "0";
        QTest::newRow("editing field 0 overwrites field 1") << "10" << "8" << "S17S05O" << "" << "" << -1 << true
                                                            << "5"
                                                            << "5";
        // The last row shows that Cancel still returns false together with the typed prices.
        QTest::newRow("both 0 pass") << "10" << "8" << "0O" << "" << "" << -1 << true << "0" << "0";
        QTest::newRow("Enter moves to field 1 selected") << "12" << "12" << "E10E" << "" << "" << -1 << true << "12"
                                                         << "10";
        QTest::newRow("cancel returns the typed prices") << "10" << "8" << "12X" << "" << "" << -1 << false << "12"
                                                         << "12";
    }
    void menuPrice()
    {
        QFETCH(QString, p1In);
        QFETCH(QString, p2In);
        QFETCH(QString, script);
        QFETCH(QString, question);
        QFETCH(QString, alert);
        QFETCH(int, focus);
        QFETCH(bool, result);
        QFETCH(QString, p1Out);
        QFETCH(QString, p2Out);
        QStringList alerts, questions;
        int focused = -1;
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                auto* dlg = static_cast<frmMenuPrice*>(w);
                // The dialog always opens on field 0.
                QCOMPARE(focusedField(dlg), 0);
                // Answers for the nested alert or question box are queued before play, because
                // those boxes open during the script. Their texts go into alerts and questions.
                if (!alert.isEmpty()) answerBox("frmAlert", "cmdOK", &alerts);
                if (!question.isEmpty())
                    answerBox("frmMsgForm", question == "ok" ? "cmdOK" : "cmdCancel", &questions);
                play(dlg, script);
                // A dialog still visible after the script means the input was refused. The test
                // waits for focus, records the focused field, then cancels so that ShowMe returns.
                if (dlg->isVisible()) {
                    QTest::qWait(0); // the focus settles after the box
                    focused = focusedField(dlg);
                    dlg->cmdCancel->click();
                }
            },
            "frmMenuPrice");
        Currency p1 = *Currency::parse(p1In), p2 = *Currency::parse(p2In);
        // p1 and p2 are written back whether ShowMe returns true or false.
        QCOMPARE(frmMenuPrice::ShowMe(p1, p2), result);
        QCOMPARE(p1, *Currency::parse(p1Out));
        QCOMPARE(p2, *Currency::parse(p2Out));
        QCOMPARE(focused, focus);
        QCOMPARE(alerts, alert.isEmpty() ? QStringList() : QStringList{alert});
        QCOMPARE(questions.size(), question.isEmpty() ? 0 : 1);
    }

    void sentAmount_data()
    {
        QTest::addColumn<QString>("bound");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("info"); // lblInfo when the dialog was left open
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("amountOut");
        // The incoming amount is the upper bound, and the dialog returns the typed amount. 2.5
        // against a bound of 2.5 passes, and 3.5 against 3 is refused. An empty field or a lone
        // point counts as zero. A refusal leaves the dialog usable, so 4 then 2 ends with 2.
        QTest::newRow("the whole amount at once") << "3" << "O" << "" << true << "3";
        QTest::newRow("part of it") << "3" << "1.5E" << "" << true << "1.5";
        QTest::newRow("equal to the bound passes") << "2.5" << "2.5O" << "" << true << "2.5";
        QTest::newRow("above the bound") << "3" << "3.5O"
                                         << "错误提示：赠送数量不能大于点菜数量！" << false << "3.5";
        QTest::newRow("zero") << "3" << "0O"
                              << "错误提示：赠送数量不能为零！" << false << "0";
        QTest::newRow("empty field") << "3" << "CO"
                                     << "错误提示：赠送数量不能为零！" << false << "0";
        QTest::newRow("lone point") << "3" << "C.O"
                                    << "错误提示：赠送数量不能为零！" << false << "0";
        QTest::newRow("corrected after a refusal") << "3" << "4OC2O" << "" << true << "2";
        QTest::newRow("cancel returns the typed amount") << "3" << "2X" << "" << false << "2";
    }
    void sentAmount()
    {
        QFETCH(QString, bound);
        QFETCH(QString, script);
        QFETCH(QString, info);
        QFETCH(bool, result);
        QFETCH(QString, amountOut);
        QString shownInfo;
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                auto* dlg = static_cast<frmSentAmount*>(w);
                QCOMPARE(dlg->txtInput[0]->selectedText(), dlg->txtInput[0]->text());
                play(dlg, script);
                // Still visible means a refusal. The error text shown in lblInfo is captured
                // before Cancel closes the dialog.
                if (dlg->isVisible()) {
                    shownInfo = dlg->lblInfo->text();
                    dlg->cmdCancel->click();
                }
            },
            "frmSentAmount");
        Currency amount = *Currency::parse(bound);
        QCOMPARE(frmSentAmount::ShowMe(amount), result);
        QCOMPARE(amount, *Currency::parse(amountOut));
        // Rows closed by OK or Cancel give no info, so lblInfo is only compared when a refusal is
        // expected.
        if (!info.isEmpty()) QCOMPARE(shownInfo, info);
    }

    void screenshot()
    {
        // The three dialogs are filled with sample data but never shown; KEYPAD_SCREENSHOTS
        // captures them.
        UseScreenshotLanguage();
        frmMenuAmount amount;
        QVERIFY(amount.Fill("1003", "02", Currency(2)));
        frmMenuPrice price;
        price.Fill(Currency(38), Currency(34));
        frmSentAmount sent;
        sent.Fill(Currency(3));
        KEYPAD_SCREENSHOTS(&amount, &price, &sent);
    }
};

QTEST_MAIN(tst_ItemDialogs)
#include "tst_ItemDialogs.moc"
