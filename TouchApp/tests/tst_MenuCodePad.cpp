/*
 * Drives the menu-code pad once per database engine and checks the results. Each keys row replays
 * a script of button clicks and key presses. It then compares the box text, whether exactly that
 * text is selected, the codes of the last list handed to host.ShowList and the codes
 * host.PressFirstDish recorded. Other cases cover a host that cannot press button 1, the hide
 * button and how ResizeButtons scales fonts and geometry. initTestCase must run first: it sets the
 * app path, puts TouchTimer on manual time and installs addCodes as m_db's prepare step.
 */
#include "AppPath.h"
#include "cMenu.h"
#include "cMenuCodePad.h"
#include "KeypadScript.h"
#include "modControls.h"
#include "TestDb.h"
#include "TouchTimer.h"
#include "Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace KeypadScript;

// The menu-code pad on the demo restaurant with the codes 7, 71, 72 and 8:
// what each key sequence lists, what it orders, and what the box holds.
// The host stands in for the ordering screen: it keeps the list it is
// given and records the dish of button 1 when it is pressed.
class tst_MenuCodePad : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    TouchDb m_db;

    // Names each dish 码 followed by its ID. A failing AddDish is recorded by QVERIFY, which
    // returns from this helper, so the codes after it are not added.
    static void addCodes(TouchDb& d)
    {
        for (const char* id : {"7", "71", "72", "8"})
            QVERIFY(AddDish(d, QString::fromLatin1(id), QStringLiteral("码") + QString::fromLatin1(id), "X", "101"));
    }

    // Items are numbered from 1 to Count(). A null list yields an empty one, so a pad that never
    // showed a list matches the rows that expect {}.
    static QStringList codes(const std::shared_ptr<cMenus>& list)
    {
        QStringList out;
        if (list)
            for (int i = 1; i <= list->Count(); ++i)
                out << list->Item(i)->MenuID();
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        SetAppPath(m_dir.path());
        TouchTimer::useManualTime(true);
        m_db.prepare = addCodes;
    }

    // Script: a digit taps its key, < backspace, C clear, E Enter in the
    // box, 'k' then one character typed on a physical keyboard.
    void keys_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        // True when the box's whole text is selected; listed is the last list shown, ordered every
        // dish pressed in turn.
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("ordered");
        for (const QString& e : TestDb::engines()) {
            auto row = [&](const char* name, const QString& script, const QString& text, bool selected,
                           const QStringList& listed, const QStringList& ordered) {
                QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name)))
                    << e << script << text << selected << listed << ordered;
            };
            row("a code no other begins with orders at once", "8", "8", true, {"8"}, {"8"});
            row("a code others begin with only lists", "7", "7", false, {"7", "71", "72"}, {});
            row("then Enter orders it", "7E", "7", true, {"7"}, {"7"});
            row("the longer code is reachable", "71", "71", true, {"71"}, {"71"});
            // The 8 orders at once and stays selected, so the 2 replaces it and lists the demo
            // codes beginning with 2, while the order of 8 remains.
            row("the next digit starts a new code", "82", "2", false, {"2001", "2002", "2003"}, {"8"});
            row("the same code again orders again", "88", "8", true, {"8"}, {"8", "8"});
            row("Enter after an order at once adds nothing", "8E", "8", true, {"8"}, {"8"});
            row("a prefix lists in code order", "100", "100", false,
                {"1001", "1002", "1003", "1004", "1005", "1006"}, {});
            row("a full demo code", "1001", "1001", true, {"1001"}, {"1001"});
            row("no such code: an empty grid", "5", "5", false, {}, {});
            // Enter selects the 1 but, with eleven codes matching, presses nothing.
            row("Enter on a prefix orders nothing", "1E", "1", true, {"1001", "1002", "1003", "1004", "1005", "1006", "1101", "1102", "1201", "1202", "1901"}, {});
            row("backspace to empty leaves the grid", "7<", "", false, {"7", "71", "72"}, {});
            row("backspace in an empty box", "<", "", false, {}, {});
            // The order already made stays, and so does the list last shown.
            row("backspace over the selected code empties it", "8<", "", false, {"8"}, {"8"});
            row("backspace edits the code", "1009<", "100", false, {"1001", "1002", "1003", "1004", "1005", "1006"}, {});
            row("clear leaves the grid", "7C", "", false, {"7", "71", "72"}, {});
            // The box keeps the typed blank, yet 8 is still found and ordered.
            row("blanks around a typed code", "k k8", " 8", true, {"8"}, {"8"});
            row("letters typed go into the box", "kx", "x", false, {}, {});
            // A quote or a percent sign must neither break the lookup nor match every code: both
            // list nothing.
            row("a quote is data", "k'", "'", false, {}, {});
            row("a percent sign is no wildcard", "k%", "%", false, {}, {});
        }
    }
    void keys()
    {
        QFETCH(QString, engine);
        QFETCH(QString, script);
        QFETCH(QString, text);
        QFETCH(bool, selected);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, ordered);
        m_db.use(engine);
        cMenuCodePad pad;
        std::shared_ptr<cMenus> shown;
        QStringList pressed;
        pad.host.ShowList = [&](std::shared_ptr<cMenus> list) { shown = list; };
        // With no list or an empty one this reports that button 1 could not be pressed, as a
        // hidden button would.
        pad.host.PressFirstDish = [&] {
            if (!shown || shown->Count() < 1) return false;
            pressed << shown->Item(1)->MenuID();
            return true;
        };
        pad.show();
        pad.activateWindow();
        // Each k consumes the following script character and types it, so "k k8" types a space and
        // then an 8 on the keyboard.
        for (int i = 0; i < script.size(); ++i) {
            const QChar c = script[i];
            if (c.isDigit()) pad.btnNum[c.digitValue()]->click();
            else if (c == '<') pad.btnBackSpace->click();
            else if (c == 'C') pad.btnCls->click();
            else if (c == 'E') QTest::keyClick(pad.txtMenuID, Qt::Key_Return);
            else if (c == 'k') QTest::keyClicks(pad.txtMenuID, QString(script[++i]));
        }
        QCOMPARE(pad.txtMenuID->text(), text);
        QCOMPARE(pad.txtMenuID->hasSelectedText() && pad.txtMenuID->selectedText() == text, selected);
        QCOMPARE(codes(shown), listed);
        QCOMPARE(pressed, ordered);
    }

    // A dish button 1 that is not visible: nothing is selected, the code stays.
    void firstButtonHidden()
    {
        m_db.use(TestDb::engines().first());
        cMenuCodePad pad;
        pad.host.ShowList = [](std::shared_ptr<cMenus>) {};
        // Unlike the keys row for 8, where the ordered code stays selected, a press that fails
        // leaves the 8 in the box unselected.
        pad.host.PressFirstDish = [] { return false; };
        pad.btnNum[8]->click();
        QCOMPARE(pad.txtMenuID->text(), QString("8"));
        QVERIFY(!pad.txtMenuID->hasSelectedText());
    }

    void hide()
    {
        cMenuCodePad pad;
        pad.show();
        bool asked = false;
        pad.btnHide->click();
        QVERIFY(pad.isHidden()); // without a host the pad hides itself
        pad.show();
        pad.host.Hide = [&] { asked = true; };
        pad.btnHide->click();
        QVERIFY(asked);
    }

    void resize_data()
    {
        QTest::addColumn<double>("fx");
        QTest::addColumn<double>("fy");
        // codeFont is 21.75 times the smaller of fx and fy; labelFont is 9 times it but at least
        // 8, so 1.5 gives 13.5 and 0.83 gives 7.47, raised to 8.
        QTest::addColumn<double>("codeFont");
        QTest::addColumn<double>("labelFont");
        QTest::addColumn<bool>("labelBold");
        QTest::newRow("as designed: untouched") << 1.0 << 1.0 << 21.75 << 9.0 << false;
        QTest::newRow("larger: the smaller factor") << 2.0 << 1.5 << 21.75 * 1.5 << 13.5 << false;
        QTest::newRow("small screen: 8 points at least") << 0.84 << 0.83 << 21.75 * 0.83 << 8.0 << false;
    }
    void resize()
    {
        QFETCH(double, fx);
        QFETCH(double, fy);
        QFETCH(double, codeFont);
        QFETCH(double, labelFont);
        QFETCH(bool, labelBold);
        cMenuCodePad pad;
        const int w0 = pad.width(), h0 = pad.height();
        const QRect hide0 = pad.btnHide->geometry();
        pad.resize(int(std::lround(w0 * fx)), int(std::lround(h0 * fy)));
        // Sizes are rounded to whole pixels, so the factor is taken from the size actually set;
        // the font must match 21.75 times it closely, and the row's value within 0.3.
        const double f = std::min(double(pad.width()) / w0, double(pad.height()) / h0);
        pad.ResizeButtons();
        QVERIFY(qAbs(pad.txtMenuID->font().pointSizeF() - 21.75 * f) < 0.05);
        QVERIFY(qAbs(pad.txtMenuID->font().pointSizeF() - codeFont) < 0.3);
        QVERIFY(qAbs(pad.lblMenuID->font().pointSizeF() - labelFont) < 0.3);
        QCOMPARE(pad.lblMenuID->font().bold(), labelBold);
        // The hide button's x follows the width factor and its height the height factor, each
        // within one pixel.
        QVERIFY(qAbs(pad.btnHide->x() - hide0.x() * double(pad.width()) / w0) <= 1);
        QVERIFY(qAbs(pad.btnHide->height() - hide0.height() * double(pad.height()) / h0) <= 1);
        // The digit keys keep their digits.
        for (int d = 0; d <= 9; ++d)
            QCOMPARE(pad.btnNum[d]->text(), QString::number(d));
        KEYPAD_SCREENSHOTS(&pad);
    }
};

QTEST_MAIN(tst_MenuCodePad)
#include "tst_MenuCodePad.moc"
