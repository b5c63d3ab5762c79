/*
 * Drives the ordering screen's small modal dialogs: the cooking-way amount keypad, the search
 * keypad, the dish-name keyboard and the picture viewer. Each test queues an answering function
 * with ModalAnswerer under the dialog's class name, then calls the dialog's static ShowMe. ShowMe
 * blocks while the queued function reads the dialog's state and plays keys or clicks into it.
 * Values captured by reference inside that function are checked only after ShowMe returns. The
 * answer queue is checked after every test, and the picture viewer reads files written into the
 * shared temporary folder.
 */
#include "AppPath.h"
#include "cScreenKeyboard.h"
#include "ctlKeyboard.h"
#include "frmCookwayAmount.h"
#include "frmKeyboard.h"
#include "frmMenuImage.h"
#include "frmMenuName.h"
#include "KeypadScript.h"
#include "modControls.h"
#include "TouchTest.h"
#include "TouchTimer.h"

#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace KeypadScript;

// The ordering screen's dialogs, each played with keys inside the real
// modal dialog.
class tst_OrderDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Runs once before the first test; the harness gets the temporary folder, which also holds the
    // picture files written below.
    void initTestCase()
    {
        TouchTest::Start(m_dir.path());
    }
    void cleanup()
    {
        // Qt Test calls this after every test function, so any answer still queued or any dialog
        // left unanswered surfaces against the test that caused it.
        TouchTest::NoAnswerLeft();
    }

    void cookwayAmount_data()
    {
        // amountIn is the amount passed in; script is played as keys inside the dialog; result is
        // ShowMe's return; amountOut is checked only when result is true.
        QTest::addColumn<QString>("amountIn");
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("amountOut");
        QTest::newRow("first digit replaces the amount") << "2" << "3O" << true << "3";
        QTest::newRow("Enter confirms") << "2" << "3E" << true << "3";
        QTest::newRow("decimals kept") << "1" << "1.25O" << true << "1.25";
        // Starting from 0.5, the script ends with "1", the point button, "5" and OK, so the amount
        // becomes 1.5.
        QTest::newRow("point button") << "0.5" << "b1P5O" << true << "1.5";
        QTest::newRow("shown as its shortest form") << "0.5" << "O" << true << "0.5";
        QTest::newRow("emptied field is 0") << "2" << "CO" << true << "0";
        QTest::newRow("a lone point is 0") << "2" << ".O" << true << "0";
        // The field holds at most eight digits: of "123456789" the ninth key is ignored, leaving
        // 12345678.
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
                // The keys played next must land in field 0, so that field has to hold focus when
                // the dialog opens.
                QCOMPARE(focusedField(dlg), 0);
                play(dlg, script);
            },
            "frmCookwayAmount");
        // Each row's amountIn must parse, because the parse result is dereferenced without a
        // check; the amount is passed in and written back by ShowMe.
        Currency amount = *Currency::parse(amountIn);
        QCOMPARE(frmCookwayAmount::ShowMe(amount), result);
        QCOMPARE(shown, KeypadValue::AmountText(*Currency::parse(amountIn)));
        QCOMPARE(selected, shown);
        if (result) QCOMPARE(amount, *Currency::parse(amountOut));
    }

    void cookwayAmountCancelButton()
    {
        // Presses the Cancel button itself rather than a key, reaching the dialog through its
        // cKeypadDialog base.
        ModalAnswerer::enqueue([](QWidget* w) { static_cast<cKeypadDialog*>(w)->cmdCancel->click(); },
                               "frmCookwayAmount");
        Currency amount(3);
        // Cancelling reports false; the amount is not compared afterwards.
        QVERIFY(!frmCookwayAmount::ShowMe(amount));
    }


    // The search keypad. Script: a capital letter or digit taps that key,
    // # the select button, ~ clear, ! OK, ^ Cancel; physical keys: a small
    // letter types it, < Backspace, n Enter, e Esc.
    void searchKeypad_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("result");
        QTest::newRow("initials") << "QZJY!" << "QZJY";
        QTest::newRow("every key once") << "QWERTYUIOPASDFGHJKLZXCVBNM0123456789!"
                                        << "QWERTYUIOPASDFGHJKLZXCVBNM0123456789";
        QTest::newRow("cancel after typing") << "AB^" << "";
        QTest::newRow("empty confirm") << "!" << "";
        QTest::newRow("select, then the next key replaces") << "AB#C!" << "C";
        QTest::newRow("clear") << "AB~9!" << "9";
        QTest::newRow("physical keys type nothing") << "ABqx<!" << "AB";
        QTest::newRow("Enter does nothing") << "ABn!" << "AB";
        QTest::newRow("Esc cancels") << "ABe!" << "";
    }
    void searchKeypad()
    {
        QFETCH(QString, script);
        QFETCH(QString, result);
        // The dialog is opened twice. startText is reset to "x" before each opening and must read
        // back as empty, so text typed in the first round never carries into the second.
        for (int round = 0; round < 2; ++round) { // every opening starts empty
            QString startText = "x";
            ModalAnswerer::enqueue(
                [&](QWidget* w) {
                    auto* k = static_cast<frmKeyboard*>(w);
                    CancelAtEnd guard{k};
                    startText = k->txtInput[0]->text();
                    // 36 buttons, one for each of the 26 letters and 10 digits that the "every key
                    // once" row taps, and no point button.
                    QCOMPARE(k->btnNum.size(), 36);
                    QVERIFY(!k->btnPoint);
                    // Playing stops once the dialog hides. In "ABe!" the Esc closes it, so the
                    // final "!" is never played and the result is the cancelled, empty text.
                    for (int i = 0; i < script.size() && k->isVisible(); ++i) {
                        const QChar c = script[i];
                        // The focus is read again before each step, so physical keys go to
                        // whichever widget holds it at that moment.
                        QWidget* focus = QApplication::focusWidget();
                        if (c.isUpper() || c.isDigit()) {
                            // Buttons are matched by their caption. A character with no matching
                            // caption clicks nothing.
                            for (QPushButton* b : std::as_const(k->btnNum))
                                if (b->text() == QString(c)) b->click();
                        } else if (c == '#') {
                            k->cmdBackSpace[0]->click();
                        } else if (c == '~') {
                            k->btnCls->click();
                        } else if (c == '!') {
                            k->cmdOK->click();
                        } else if (c == '^') {
                            k->cmdCancel->click();
                        } else if (c == '<') {
                            QTest::keyClick(focus, Qt::Key_Backspace);
                        } else if (c == 'n') {
                            QTest::keyClick(focus, Qt::Key_Return);
                        } else if (c == 'e') {
                            QTest::keyClick(focus, Qt::Key_Escape);
                        } else {
                            QTest::keyClicks(focus, QString(c));
                        }
                    }
                },
                "frmKeyboard");
            // The second round must return the same result as the first, which shows each opening
            // starts from an empty field.
            QCOMPARE(frmKeyboard::ShowMe(), result);
            QCOMPARE(startText, QString());
        }
    }

    // The dish-name keyboard. Script: a character taps the key that shows
    // it; S Shift, C Caps Lock, B Back, E Enter, X the ESC key, _ space,
    // < the select button, O OK, Q Cancel, x a physical Esc.
    void menuName_data()
    {
        QTest::addColumn<QString>("nameIn");
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("nameOut");
        QTest::newRow("confirmed unchanged") << "宫保鸡丁" << "O" << true << "宫保鸡丁";
        QTest::newRow("first key replaces the name") << "鸡丁" << "ab1O" << true << "ab1";
        QTest::newRow("bar becomes full-width") << "x" << "<aS|SbO" << true << "a｜b";
        QTest::newRow("shifted 7 types &") << "x" << "<S&O" << true << "&";
        QTest::newRow("shift stays on until pressed again") << "x" << "<SADSf" "O" << true << "ADf";
        QTest::newRow("caps lock") << "x" << "<CaCbO" << true << "Ab";
        QTest::newRow("blanks trimmed") << "x" << "<_a_O" << true << "a";
        QTest::newRow("empty confirm") << "x" << "<BO" << true << "";
        QTest::newRow("Enter key confirms") << "x" << "<xyE" << true << "xy";
        QTest::newRow("cancel keeps the name") << "老名" << "abQ" << false << "老名";
        QTest::newRow("ESC key cancels") << "老名" << "abX" << false << "老名";
        QTest::newRow("physical Esc cancels") << "老名" << "abx" << false << "老名";
    }
    void menuName()
    {
        QFETCH(QString, nameIn);
        QFETCH(QString, script);
        QFETCH(bool, result);
        QFETCH(QString, nameOut);
        QString missing;
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                auto* d = static_cast<frmMenuName*>(w);
                // The dialog opens with the whole name selected, so the first key typed replaces
                // it, as in the "first key replaces the name" row.
                QCOMPARE(d->txtInput->selectedText(), nameIn);
                cScreenKeyboard* kb = d->Keyboard;
                // Taps a named control key by emitting its Click signal directly, without going
                // through a mouse event.
                auto tap = [&](const QString& name) { Q_EMIT kb->key(name)->Click(); };
                for (int i = 0; i < script.size() && d->isVisible(); ++i) {
                    const QChar c = script[i];
                    if (c == 'S') tap("ctlShift_0");
                    else if (c == 'C') tap("ctlCaps");
                    else if (c == 'B') tap("ctlBackSpace");
                    else if (c == 'E') tap("ctlEnter");
                    else if (c == 'X') tap("ctlEscape");
                    else if (c == '_') tap("ctlSpaceBar");
                    else if (c == '<') d->cmdSelect->click();
                    else if (c == 'O') d->cmdOK->click();
                    else if (c == 'Q') d->cmdCancel->click();
                    else if (c == 'x' && i == script.size() - 1) QTest::keyClick(d->txtInput, Qt::Key_Escape);
                    else {
                        bool found = false;
                        for (int k = 0; k < kb->ctlKey.size() && !found; ++k) {
                            const QString cap = kb->ctlKey[k]->Caption();
                            // Qt shows "&&" as one ampersand because a single & marks a mnemonic,
                            // so a script '&' is matched to the key whose caption is "&&".
                            if (cap == QString(c) || (c == '&' && cap == "&&")) {
                                kb->ctlKey_Click(k);
                                found = true;
                            }
                        }
                        if (!found) missing += c;
                    }
                }
                if (d->isVisible()) d->cmdCancel->click();
            },
            "frmMenuName");
        QString name = nameIn;
        QCOMPARE(frmMenuName::ShowMe(name), result);
        QCOMPARE(missing, QString());
        // On a cancel, the name passed in must come back unchanged.
        QCOMPARE(name, nameOut);
    }

    // Shift switches all 47 captions and back; Caps Lock switches none; the
    // plain layout is the one button without an input method running.
    void menuNameKeys()
    {
        frmMenuName d;
        cScreenKeyboard* kb = d.Keyboard;
        QCOMPARE(kb->ctlKey.size(), 47);
        const QStringList plain = [&] {
            QStringList l;
            for (ctlKeyboard* k : std::as_const(kb->ctlKey))
                l << k->Caption();
            return l;
        }();
        QCOMPARE(plain.first(), QString("`"));
        QCOMPARE(plain[14], QString("q"));
        Q_EMIT kb->key("ctlCaps")->Click();
        QCOMPARE(kb->ctlKey[14]->Caption(), QString("q"));
        Q_EMIT kb->key("ctlShift_1")->Click();
        // With shift on, every caption must differ from its plain form; the one exception allowed
        // is a key whose plain caption is itself "&&".
        for (int i = 0; i < 47; ++i)
            QVERIFY2(kb->ctlKey[i]->Caption() != plain[i] || plain[i] == "&&", qPrintable(plain[i]));
        QCOMPARE(kb->ctlKey[7]->Caption(), QString("&&"));
        // Pressing the other shift key restores the plain captions, so either shift key turns
        // shift off.
        Q_EMIT kb->key("ctlShift_0")->Click();
        QCOMPARE(kb->ctlKey[14]->Caption(), QString("q"));
        // The Windows-logo and menu keys do nothing.
        for (const char* k : {"ctlStart_0", "ctlStart_1", "ctlOpt"})
            QVERIFY(!kb->key(k)->isEnabled());
    }

    // The picture viewer: fitted and centred; only a touch closes it;
    // nothing is shown for a blank, missing or unreadable file.
    void pictureViewer_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("shown");
        // 2000x1000 on a 1024x768 screen scales by 1024/2000 to 1024x512, and its top is (768 −
        // 512) / 2 = 128.
        QTest::newRow("larger than the screen: shrunk, proportions kept") << QSize(2000, 1000)
                                                                          << QRect(0, 128, 1024, 512);
        // 600x1536 scales by 768/1536 to 300x768, and its left is (1024 − 300) / 2 = 362.
        QTest::newRow("taller than the screen") << QSize(600, 1536) << QRect(362, 0, 300, 768);
        // A picture smaller than the screen is not scaled; 100x50 is placed at ((1024 − 100) / 2,
        // (768 − 50) / 2) = (462, 359).
        QTest::newRow("smaller: own size, centred") << QSize(100, 50) << QRect(462, 359, 100, 50);
    }
    void pictureViewer()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, shown);
        const QString file = m_dir.filePath(QStringLiteral("dish.png"));
        // A solid red picture of the row's size is saved under the same file name each time,
        // replacing the previous row's picture.
        QImage img(picture, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(file));
        QRect geometry;
        bool openAfterKeys = false;
        ModalAnswerer::enqueue(
            [&](QWidget* w) {
                auto* v = static_cast<frmMenuImage*>(w);
                geometry = v->imgGet->geometry();
                QCOMPARE(v->imgGet->pixmap().size(), shown.size()); // scaled once, not per paint
                QCOMPARE(v->picHolder->size(), QSize(1024, 768));
                // Neither Esc nor Enter may close the viewer; openAfterKeys records that it was
                // still visible before the mouse click that closes it.
                QTest::keyClick(v, Qt::Key_Escape);
                QTest::keyClick(v, Qt::Key_Return);
                openAfterKeys = v->isVisible();
                QTest::mouseClick(v->imgGet, Qt::LeftButton);
            },
            "frmMenuImage");
        frmMenuImage::ShowMe(file);
        // Exactly one frmMenuImage opened and was answered.
        QCOMPARE(ModalAnswerer::answered(), QStringList{"frmMenuImage"});
        QVERIFY(openAfterKeys);
        QCOMPARE(geometry, shown);
        // No override cursor may be left behind once the viewer is gone.
        QVERIFY(!QApplication::overrideCursor());
    }

    void pictureViewerShowsNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("empty path") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("missing file") << "missing.jpg";
        QTest::newRow("not a picture") << "notes.jpg";
        QTest::newRow("a folder") << ".";
    }
    void pictureViewerShowsNothing()
    {
        QFETCH(QString, file);
        // Every row writes a text file named as a picture, which is the unreadable file for the
        // "not a picture" row.
        QFile text(m_dir.filePath(QStringLiteral("notes.jpg")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        // Empty or blank names are passed as they are; any other name is resolved inside the
        // temporary folder, so "." becomes the folder itself.
        const QString path = file.trimmed().isEmpty() ? file : m_dir.filePath(file);
        frmMenuImage::ShowMe(path);
        // For any of these paths the viewer must never open, so no answer was used.
        QVERIFY(ModalAnswerer::answered().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(tst_OrderDialogs)
#include "tst_OrderDialogs.moc"
