#include "cScreenKeyboard.h"
#include "ctlKeyboard.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// The on-screen keyboard typing into a real field: sequences of touches and
// the text they leave.
class tst_ScreenKeyboard : public QObject
{
    Q_OBJECT

    static void tap(cScreenKeyboard* kb, const QString& name)
    {
        ctlKeyboard* k = kb->key(name);
        QVERIFY2(k, qPrintable(name));
        QTest::mouseClick(k, Qt::LeftButton);
    }

private Q_SLOTS:
    void typing_data()
    {
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("captionOf7");
        // Character keys by index: 1 "1", 7 "7", 14 "q", 26 "a", 31 "h", 21 "i",
        // 24 "[", 25 "]", 0 "`", 12 "=".
        QTest::newRow("letters") << QStringList{"ctlKey_31", "ctlKey_21"} << "hi" << "7";
        QTest::newRow("shift stays until touched again")
            << QStringList{"ctlShift_0", "ctlKey_31", "ctlKey_1", "ctlShift_1", "ctlKey_21"} << "H!i" << "7";
        QTest::newRow("upper 7 types one ampersand") << QStringList{"ctlShift_0", "ctlKey_7"} << "&" << "&&";
        QTest::newRow("braces, tilde, plus") << QStringList{"ctlShift_0", "ctlKey_24", "ctlKey_25", "ctlKey_0",
                                                            "ctlKey_12"}
                                             << "{}~+" << "&&";
        QTest::newRow("caps lock types capitals, captions stay")
            << QStringList{"ctlCaps", "ctlKey_26", "ctlCaps", "ctlKey_26"} << "Aa" << "7";
        QTest::newRow("back space") << QStringList{"ctlKey_26", "ctlKey_31", "ctlBackSpace"} << "a" << "7";
        QTest::newRow("arrows and delete")
            << QStringList{"ctlKey_26", "ctlKey_31", "ctlLeft", "ctlKey_1", "ctlHome", "ctlDelete", "ctlEnd",
                           "ctlKey_7"}
            << "1h7" << "7";
        QTest::newRow("space bar") << QStringList{"ctlKey_26", "ctlSpaceBar", "ctlKey_26"} << "a a" << "7";
        QTest::newRow("start and menu keys do nothing") << QStringList{"ctlStart_0", "ctlOpt", "ctlKey_26"} << "a"
                                                        << "7";
    }
    void typing()
    {
        QFETCH(QStringList, taps);
        QFETCH(QString, text);
        QFETCH(QString, captionOf7);
        QWidget host;
        host.setObjectName("frmTest");
        auto* field = new QLineEdit(&host);
        auto* kb = new cScreenKeyboard("frmTest", &host);
        kb->move(0, 40);
        kb->SetKeyCaptions(false);
        host.resize(1000, 420);
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        field->setFocus();
        for (const QString& t : taps)
            tap(kb, t);
        QCOMPARE(field->text(), text);
        QCOMPARE(kb->ctlKey[7]->Caption(), captionOf7);
        // The keys never took the focus.
        QCOMPARE(QApplication::focusWidget(), field);
    }

    void disabledKeyNeitherClicksNorTurnsRed()
    {
        ctlKeyboard k;
        k.resize(60, 40);
        QSignalSpy clicks(&k, &ctlKeyboard::Click);
        k.setEnabled(false);
        QTest::mousePress(&k, Qt::LeftButton);
        QVERIFY(!k.Pressed());
        QTest::mouseRelease(&k, Qt::LeftButton);
        QCOMPARE(clicks.size(), 0);
        k.setEnabled(true);
        QTest::mousePress(&k, Qt::LeftButton);
        QVERIFY(k.Pressed());
        QTest::mouseRelease(&k, Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);
    }

    // Without an input-method framework only the plain layout is listed.
    void plainLayoutOnly()
    {
        QWidget host;
        cScreenKeyboard kb("frmTest", &host);
        kb.msEnglish = "英语(美国)";
        kb.LoadKeyboardLayouts();
        if (GetKeyboardLayoutList().size() != 1 || !GetKeyboardLayoutList()[0].Description.isEmpty())
            QSKIP("an input-method framework runs on this machine");
        QVERIFY(!kb.cmdIME[0]->isHidden());
        QCOMPARE(kb.cmdIME[0]->text(), QString("英语(美国)"));
        for (int i = 1; i < 6; ++i)
            QVERIFY(kb.cmdIME[i]->isHidden());
    }
};

QTEST_MAIN(tst_ScreenKeyboard)
#include "tst_ScreenKeyboard.moc"
