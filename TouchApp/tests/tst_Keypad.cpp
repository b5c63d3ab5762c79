/*
 * Tests cKeypadDialog, the base of the keypad entry dialogs, and the NumericKeyDown routine. Three
 * small subclasses give the base a shape to drive. AmountDialog has one field that accepts a
 * point, TableDialog has two fields without a point, and TitledDialog takes its caption from the
 * caller. The tests cover single key edits on a bare QLineEdit, key and button sequences in a
 * shown dialog, Enter and Escape under showModal, focus colours, position and scaling by screen
 * size, and how the dialog grows under a long caption.
 */
#include "cKeypadDialog.h"
#include "ModalAnswerer.h"
#include "modControls.h"
#include "modTextBox.h"
#include "TouchTest.h"
#include "TouchTimer.h"
#include "VirtualKeys.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// A one-field member with a point (as the quantity dialogs) and a two-field
// member without one (as the table dialogs), for driving the shared shape.
class AmountDialog : public cKeypadDialog
{
public:
    explicit AmountDialog(int maxLength = 8) : cKeypadDialog("frmTestAmount", nullptr)
    {
        // mAllowPoint lets the point key and the point button insert a decimal point. TableDialog
        // clears it, and its "no point in table dialog" row shows both being ignored.
        mAllowPoint = true;
        // One entry per field (label, maximum length, flag), followed by the caption.
        buildFields({{"数量:", maxLength, false}}, "输入数量", "");
        load("030505_CancelMenu");
    }
    // Counts how often the OK handler ran, so tests can tell a confirmation from a cancel.
    int oks = 0;

protected:
    // Counts the call, then closes accepted, which makes showModal return true.
    void cmdOK_Click() override
    {
        ++oks;
        closeOK();
    }
};

class TableDialog : public cKeypadDialog
{
public:
    TableDialog() : cKeypadDialog("frmTestTable", nullptr)
    {
        mAllowPoint = false;
        // The sub-table field holds at most two characters ("sub-table max 2" keeps 12 of 123).
        buildFields({{"台号:", 8, false}, {"分台:", 2, false}}, "输入台号", "");
        load("030402_TransferTable");
    }
    int oks = 0;

protected:
    void cmdOK_Click() override
    {
        ++oks;
        closeOK();
    }
};
// A member whose title is given, at load or afterwards (as the supervisor
// dialog names the operation it authorises).
class TitledDialog : public cKeypadDialog
{
public:
    // Each its own form name: the first default of a text is kept for the run.
    explicit TitledDialog(const QString& title)
        : cKeypadDialog("frmTestTitled" + QString::number(++count), nullptr)
    {
        buildFields({{"单价:", 8, false}, {"会员价:", 8, false}}, title, "");
        load("030505_CancelMenu");
    }
    // FitCaption lays the dialog out again for the new caption, so a title set after load sizes
    // the dialog like one given at construction.
    void retitle(const QString& title)
    {
        lblCaption->setText(title);
        FitCaption();
    }
    // Shared counter that gives each TitledDialog a distinct form name.
    static inline int count = 0;
};
} // namespace

// The keypad dialogs' editing, keys and buttons.
class tst_Keypad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TouchTest::Start();
    }

    // NumericKeyDown on a field state: text, caret, selection, key.
    void numericKeyDown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("selStart"); // -1 nothing selected
        QTest::addColumn<int>("selLen");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCaret");
        // maxLength 0 means no limit ("no max length" grows to 12 characters). In "digit replaces
        // selection", 23 is selected in 1234 and replaced by 9, giving 194 with the caret at 2. In
        // "max length at 0", the full field 12 takes a 3 at the front and drops its last
        // character, giving 31. Delete empties the whole field wherever the caret is. A point is
        // allowed when the existing point lies inside the selection it replaces.
        QTest::newRow("digit at end") << "12" << 2 << -1 << 0 << 0 << int(VK::Key0 + 3) << "123" << 3;
        QTest::newRow("numpad digit in middle")
            << "14" << 1 << -1 << 0 << 0 << int(VK::Numpad0 + 2) << "124" << 2;
        QTest::newRow("digit replaces selection")
            << "1234" << 0 << 1 << 2 << 0 << int(VK::Key0 + 9) << "194" << 2;
        QTest::newRow("second point refused")
            << "12.5" << 4 << -1 << 0 << 0 << int(VK::OemPeriod) << "12.5" << 4;
        QTest::newRow("numpad point refused")
            << "12.5" << 4 << -1 << 0 << 0 << int(VK::Decimal) << "12.5" << 4;
        QTest::newRow("point over selected point")
            << "12.5" << 1 << 1 << 3 << 0 << int(VK::OemPeriod) << "1." << 2;
        QTest::newRow("first point") << "12" << 2 << -1 << 0 << 0 << int(VK::Decimal) << "12." << 3;
        QTest::newRow("backspace at 0") << "12" << 0 << -1 << 0 << 0 << int(VK::Back) << "12" << 0;
        QTest::newRow("backspace over selection") << "1234" << 1 << 1 << 2 << 0 << int(VK::Back) << "14" << 1;
        QTest::newRow("backspace before caret") << "1234" << 3 << -1 << 0 << 0 << int(VK::Back) << "124" << 2;
        QTest::newRow("delete empties") << "1234" << 2 << -1 << 0 << 0 << int(VK::Delete) << "" << 0;
        QTest::newRow("max length at end") << "12" << 2 << -1 << 0 << 2 << int(VK::Key0 + 3) << "12" << 2;
        QTest::newRow("max length at 0") << "12" << 0 << -1 << 0 << 2 << int(VK::Key0 + 3) << "31" << 1;
        QTest::newRow("no max length")
            << "12345678901" << 11 << -1 << 0 << 0 << int(VK::Key0) << "123456789010" << 12;
        QTest::newRow("letter ignored") << "12" << 2 << -1 << 0 << 0 << int(VK::KeyA) << "12" << 2;
        QTest::newRow("enter ignored") << "12" << 1 << -1 << 0 << 0 << int(VK::Return) << "12" << 1;
        QTest::newRow("space ignored") << "12" << 1 << -1 << 0 << 0 << int(VK::Space) << "12" << 1;
    }
    void numericKeyDown()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, selStart);
        QFETCH(int, selLen);
        QFETCH(int, maxLength);
        QFETCH(int, key);
        QFETCH(QString, expected);
        QFETCH(int, expectedCaret);
        QLineEdit e;
        e.setText(text);
        SetFieldMaxLength(&e, maxLength);
        if (selStart >= 0)
            e.setSelection(selStart, selLen);
        else
            e.setCursorPosition(caret);
        NumericKeyDown(&e, key);
        QCOMPARE(e.text(), expected);
        QCOMPARE(e.cursorPosition(), expectedCaret);
        // Any edit leaves no selection behind.
        if (expected != text) QVERIFY(!e.hasSelectedText());
    }

    // Key sequences through the dialog: typed keys and touched buttons.
    void sequences_data()
    {
        QTest::addColumn<bool>("twoFields");
        QTest::addColumn<QString>("input"); // d digit key, b<n> button n, . point key, P point button,
                                            // C clear button, S<i> select i, < backspace, D delete
        QTest::addColumn<QString>("field0");
        QTest::addColumn<QString>("field1");
        QTest::newRow("typed and touched digits") << false << "1b2b3"
                                                  << "123"
                                                  << "";
        QTest::newRow("point key and button") << false << "1.5P"
                                              << "1.5"
                                              << "";
        QTest::newRow("clear button") << false << "12C3"
                                      << "3"
                                      << "";
        QTest::newRow("backspace and delete") << false << "123<"
                                              << "12"
                                              << "";
        QTest::newRow("delete") << false << "123D4"
                                << "4"
                                << "";
        QTest::newRow("max length 8") << false << "123456789"
                                      << "12345678"
                                      << "";
        // In TableDialog the point key and the point button both do nothing, so 1.P2 gives 12. In
        // the table rows, S0 selects field 0's text, so the 9 typed next replaces 12.
        QTest::newRow("no point in table dialog") << true << "1.P2"
                                                  << "12"
                                                  << "";
        QTest::newRow("buttons type into field 1") << true << "12S1b3b4"
                                                   << "12"
                                                   << "34";
        QTest::newRow("select replaces text") << true << "12S0b9"
                                              << "9"
                                              << "";
        QTest::newRow("sub-table max 2") << true << "5S1123"
                                         << "5"
                                         << "12";
    }
    void sequences()
    {
        QFETCH(bool, twoFields);
        QFETCH(QString, input);
        QFETCH(QString, field0);
        QFETCH(QString, field1);
        std::unique_ptr<cKeypadDialog> dlg;
        if (twoFields)
            dlg.reset(new TableDialog);
        else
            dlg.reset(new AmountDialog);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        // The b and S codes consume the following digit by advancing i.
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input[i];
            // Typed keys go to the field at miCurIndex, which the select buttons change.
            QWidget* focus = dlg->txtInput[dlg->miCurIndex];
            if (c.isDigit())
                QTest::keyClick(focus, Qt::Key(c.unicode()));
            else if (c == 'b')
                dlg->btnNum[input[++i].digitValue()]->click();
            else if (c == '.')
                QTest::keyClick(focus, Qt::Key_Period);
            else if (c == 'P')
                dlg->btnPoint->click();
            else if (c == 'C')
                dlg->btnCls->click();
            else if (c == 'S')
                dlg->cmdBackSpace[input[++i].digitValue()]->click();
            else if (c == '<')
                QTest::keyClick(focus, Qt::Key_Backspace);
            else if (c == 'D')
                QTest::keyClick(focus, Qt::Key_Delete);
        }
        QCOMPARE(dlg->txtInput[0]->text(), field0);
        if (twoFields) QCOMPARE(dlg->txtInput[1]->text(), field1);
        dlg->hide();
    }

    // In the two-field dialog, Enter in field 0 only moves to field 1. Clicking field 1's select
    // button selects its text. Keypad Enter there confirms once, so showModal returns true.
    void enterMovesThenConfirms()
    {
        TableDialog dlg;
        ModalAnswerer::enqueue([&](QWidget*) {
            QTest::keyClicks(dlg.txtInput[0], "12");
            QTest::keyClick(dlg.txtInput[0], Qt::Key_Return);
            QCOMPARE(dlg.miCurIndex, 1);
            QCOMPARE(dlg.oks, 0);
            QVERIFY(dlg.isVisible());
            dlg.txtInput[1]->setText("3");
            dlg.cmdBackSpace_Click(1);
            QCOMPARE(dlg.txtInput[1]->selectedText(), QString("3")); // the moved-to field is selected
            QTest::keyClick(dlg.txtInput[1], Qt::Key_Enter, Qt::KeypadModifier);
        });
        QVERIFY(dlg.showModal());
        QCOMPARE(dlg.oks, 1);
    }

    // Escape closes without running the OK handler, so showModal returns false. The same dialog
    // can then be shown again.
    void escCancels()
    {
        AmountDialog dlg;
        ModalAnswerer::enqueue([&](QWidget*) {
            QTest::keyClicks(dlg.txtInput[0], "5");
            QTest::keyClick(dlg.txtInput[0], Qt::Key_Escape);
        });
        QVERIFY(!dlg.showModal());
        QCOMPARE(dlg.oks, 0);
        // The one-field member confirms with Enter.
        ModalAnswerer::enqueue([&](QWidget*) { QTest::keyClick(dlg.txtInput[0], Qt::Key_Return); });
        QVERIFY(dlg.showModal());
    }

    void focusColours()
    {
        TableDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.miCurIndex, 0);
        dlg.cmdBackSpace[1]->click();
        QCOMPARE(dlg.miCurIndex, 1);
        // The focused field and its frame picInput use (192, 255, 192); an unfocused field uses
        // (192, 255, 255).
        QCOMPARE(dlg.txtInput[1]->palette().color(QPalette::Base), QColor(192, 255, 192));
        QCOMPARE(dlg.picInput[1]->palette().color(QPalette::Window), QColor(192, 255, 192));
        QCOMPARE(dlg.txtInput[0]->palette().color(QPalette::Base), QColor(192, 255, 255));
        // A touch on a label gives its field the focus.
        QTest::mouseClick(dlg.lblInput[0], Qt::LeftButton);
        QCOMPARE(dlg.miCurIndex, 0);
    }

    // A new dialog starts empty even after text was left in the previous one. It is centred
    // horizontally and placed a third of the spare height down a 1024x768 screen; for example, a
    // 400-pixel-wide dialog sits at x 312.
    void everyOpeningStartsEmptyAndCentred()
    {
        for (int n = 0; n < 2; ++n) {
            AmountDialog dlg;
            QCOMPARE(dlg.txtInput[0]->text(), QString());
            dlg.txtInput[0]->setText("99");
            QCOMPARE(dlg.x(), (1024 - dlg.width()) / 2);
            QCOMPARE(dlg.y(), (768 - dlg.height()) / 3);
        }
    }

    // Letters, signs and space are dropped, and input methods are disabled for the field.
    void typingDirectlyChangesNothing()
    {
        AmountDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QTest::keyClicks(dlg.txtInput[0], "a-+ ");
        QCOMPARE(dlg.txtInput[0]->text(), QString());
        QVERIFY(!dlg.txtInput[0]->testAttribute(Qt::WA_InputMethodEnabled));
    }

    // The screen size only affects dialogs built while it is set, so the size is restored before
    // building the reference. Both the dialog and its OK button scale by 800/1024.
    void scaledOnSmallScreen()
    {
        SetTouchScreenSize(QSize(800, 600));
        AmountDialog small;
        SetTouchScreenSize(QSize(1024, 768));
        AmountDialog design;
        QCOMPARE(small.width(), qRound(design.width() * 800.0 / 1024));
        QCOMPARE(small.cmdOK->width(), qRound(design.cmdOK->width() * 800.0 / 1024));
    }

    // A long title wraps and the dialog grows under it; nothing is covered
    // or cut, and the dialog stays centred.
    void titleTakesTheLinesItNeeds_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("later"); // set after loading when not empty
        QTest::addColumn<bool>("grows");
        const QString shortTitle = "输入价格";
        const QString twoLines = "【修改菜品价格】请输入菜品的非会员价及会员价：";
        // threeLines is twoLines plus its own first 20 characters. Each case runs on both screen
        // sizes, and the row name starts with the screen width.
        const QString threeLines = twoLines + twoLines.left(20);
        for (const QSize& s : {QSize(1024, 768), QSize(800, 600)}) {
            const QByteArray tag = QByteArray::number(s.width()) + ": ";
            QTest::newRow(tag + "one line") << s << shortTitle << QString() << false;
            QTest::newRow(tag + "two lines") << s << twoLines << QString() << true;
            QTest::newRow(tag + "three lines") << s << threeLines << QString() << true;
            QTest::newRow(tag + "long title set later") << s << shortTitle << twoLines << true;
            QTest::newRow(tag + "short title set later") << s << threeLines << shortTitle << false;
        }
    }
    void titleTakesTheLinesItNeeds()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, first);
        QFETCH(QString, later);
        QFETCH(bool, grows);
        // The screen size is set only while the dialogs are built and restored before the checks,
        // so later tests see the design size. Position is fixed at construction, which is why it
        // is compared against the row's screen.
        SetTouchScreenSize(screen);
        // With an empty title, plain gives the one-line reference height.
        TitledDialog plain("");
        TitledDialog dlg(first);
        if (!later.isEmpty()) dlg.retitle(later);
        SetTouchScreenSize(QSize(1024, 768));

        QLabel* title = dlg.lblCaption;
        // The caption label is at least as tall as its wrapped text needs, so nothing is cut.
        QVERIFY(title->heightForWidth(title->width()) <= title->height());
        QCOMPARE(dlg.height() > plain.height(), grows);
        // The dialog grows by exactly the caption's extra height.
        QCOMPARE(dlg.height() - title->height(), plain.height() - plain.lblCaption->height());
        const int below = title->y() + title->height();
        // Every other direct child, except the lblBack background, must start below the caption
        // and end inside the dialog. Child windows are skipped.
        for (QWidget* w : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w == title || w->isWindow()) continue;
            const bool background = w->objectName() == "lblBack";
            QVERIFY2(background || w->y() >= below, qPrintable(w->objectName()));
            QVERIFY2(w->y() + w->height() <= dlg.height(), qPrintable(w->objectName()));
        }
        // The keypad keeps its place under the fields.
        QCOMPARE(dlg.height() - dlg.cmdCancel->y(), plain.height() - plain.cmdCancel->y());
        QCOMPARE(dlg.x(), (screen.width() - dlg.width()) / 2);
        QCOMPARE(dlg.y(), (screen.height() - dlg.height()) / 3);
    }
};

QTEST_MAIN(tst_Keypad)
#include "tst_Keypad.moc"
