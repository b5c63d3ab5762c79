#include "AppPath.h"
#include "frmCookwayAmount.h"
#include "KeypadScript.h"
#include "modControls.h"
#include "TouchTimer.h"

#include <QTemporaryDir>

using namespace KeypadScript;

// The ordering screen's dialogs, each played with keys inside the real
// modal dialog.
class tst_OrderDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        SetAppPath(m_dir.path());
        SetTouchScreenSize(QSize(1024, 768));
        TouchTimer::useManualTime(true);
    }
    void cleanup()
    {
        QCOMPARE(ModalAnswerer::pending(), 0);
        ModalAnswerer::clear();
    }

    void cookwayAmount_data()
    {
        QTest::addColumn<QString>("amountIn");
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("amountOut");
        QTest::newRow("first digit replaces the amount") << "2" << "3O" << true << "3";
        QTest::newRow("Enter confirms") << "2" << "3E" << true << "3";
        QTest::newRow("decimals kept") << "1" << "1.25O" << true << "1.25";
        QTest::newRow("point button") << "0.5" << "b1P5O" << true << "1.5";
        QTest::newRow("shown as its shortest form") << "0.5" << "O" << true << "0.5";
        QTest::newRow("emptied field is 0") << "2" << "CO" << true << "0";
        QTest::newRow("a lone point is 0") << "2" << ".O" << true << "0";
        QTest::newRow("ninth digit dropped") << "1" << "123456789O" << true << "12345678";
        QTest::newRow("backspace edits") << "1" << "25<4O" << true << "24";
        QTest::newRow("select button, then replace") << "7" << "9S07O" << true << "7";
        QTest::newRow("cancel by Esc") << "2" << "5X" << false << "5";
    }
    void cookwayAmount()
    {
        QFETCH(QString, amountIn);
        QFETCH(QString, script);
        QFETCH(bool, result);
        QFETCH(QString, amountOut);
        QString shown, selected;
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                auto* dlg = static_cast<frmCookwayAmount*>(w);
                CancelAtEnd guard{dlg};
                shown = dlg->txtInput[0]->text();
                selected = dlg->txtInput[0]->selectedText();
                QCOMPARE(focusedField(dlg), 0);
                play(dlg, script);
            },
            "frmCookwayAmount");
        Currency amount = *Currency::parse(amountIn);
        QCOMPARE(frmCookwayAmount::ShowMe(amount), result);
        QCOMPARE(shown, KeypadValue::AmountText(*Currency::parse(amountIn)));
        QCOMPARE(selected, shown);
        if (result) QCOMPARE(amount, *Currency::parse(amountOut));
    }

    void cookwayAmountCancelButton()
    {
        ModalAnswerer::enqueue([](QWidget* w) { static_cast<cKeypadDialog*>(w)->cmdCancel->click(); },
                               "frmCookwayAmount");
        Currency amount(3);
        QVERIFY(!frmCookwayAmount::ShowMe(amount));
    }
};

QTEST_MAIN(tst_OrderDialogs)
#include "tst_OrderDialogs.moc"
