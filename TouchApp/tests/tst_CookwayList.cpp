/*
 * Drives a ctlCookwayList through Qt Test. Data-driven rows fill one slot's cookway, part, request
 * and taste, select that slot, then check the captions, title and prompt after Redraw. Other cases
 * check the caption font sizes, how out-of-range indexes are handled, reads and writes at the
 * table bounds, Reset, mouse touches and the layout measured in twips. Each test builds a fresh
 * control, so the only shared state is the two global messages set once in initTestCase, which the
 * expected captions and titles are built from.
 */
#include "ctlCookwayList.h"
#include "modPublic.h"
#include "Twips.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// The ordering screen's cooking-way strip: captions, title and prompt of the
// selected slot, font choice by caption length, index rules and the layout.
class tst_CookwayList : public QObject
{
    Q_OBJECT

    struct Slot
    {
        QString cookway, part, request, taste;
    };

private Q_SLOTS:
    void initTestCase()
    {
        // The first message plus the slot number is the built-in caption of an empty slot, as in
        // "做法2". The second message fills the title brackets when the selected slot has no
        // cookway.
        gMsgCookwayList = QStringLiteral("做法");
        gMsgCookwayListSelect = QStringLiteral("请选择做法");
    }

    void redraw_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("cookway");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("taste");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("prompt");
        // With everything empty the prompt label is a single space, so the prompt is request and
        // taste joined by one space even when both are empty.
        QTest::newRow("all empty, slot 2") << 2 << "" << "" << "" << "" << "做法2" << "【请选择做法】" << " ";
        QTest::newRow("way and part") << 2 << "红烧" << "头身骨" << "" << "" << "红烧" << "【红烧:头身骨】" << " ";
        QTest::newRow("way without part") << 2 << "红烧" << "" << "" << "" << "红烧" << "【红烧】" << " ";
        // Without a cookway the select message takes its place and is still joined to the part by
        // a colon, giving "【请选择做法:头】".
        QTest::newRow("part without way") << 3 << "" << "头" << "(少盐)" << "[微辣]" << "做法3" << "【请选择做法:头】"
                                          << "(少盐) [微辣]";
        QTest::newRow("request and taste") << 1 << "清蒸" << "" << "(加快)" << "[不辣]" << "清蒸" << "【清蒸】"
                                           << "(加快) [不辣]";
    }
    void redraw()
    {
        QFETCH(int, selected);
        QFETCH(QString, cookway);
        QFETCH(QString, part);
        QFETCH(QString, request);
        QFETCH(QString, taste);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QFETCH(QString, prompt);
        ctlCookwayList c;
        c.setCookway(selected, cookway);
        c.setMenuPart(selected, part);
        c.setRequest(selected, request);
        c.setTaste(selected, taste);
        c.setListIndex(selected);
        c.Redraw();
        QCOMPARE(c.ListIndex(), selected);
        // Only the selected slot was filled, so every other slot of 1 to 3 must keep the built-in
        // caption with its own number.
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(c.ctlItems[i]->text(), i == selected ? caption : QStringLiteral("做法%1").arg(i));
        QCOMPARE(c.lblTitle->text(), title);
        QCOMPARE(c.lblPromt->text(), prompt);
    }

    // Captions of 7 characters or more take the long-caption size, before and
    // after the compact look.
    void fontSize_data()
    {
        QTest::addColumn<bool>("small");
        QTest::addColumn<QString>("cookway");
        QTest::addColumn<double>("points");
        // The limit lies between 6 and 7 characters. The built-in caption has 3 characters, so it
        // gets the normal 15.27-point size.
        QTest::newRow("6 characters") << false << "一二三四五六" << 15.27;
        QTest::newRow("7 characters") << false << "一二三四五六七" << 12.0;
        QTest::newRow("built-in caption") << false << "" << 15.27;
        QTest::newRow("small, 6 characters") << true << "一二三四五六" << 12.0;
        QTest::newRow("small, 7 characters") << true << "一二三四五六七" << 9.0;
    }
    void fontSize()
    {
        QFETCH(bool, small);
        QFETCH(QString, cookway);
        QFETCH(double, points);
        ctlCookwayList c;
        // setSmall comes before the caption is set and redrawn. In compact mode the two sizes drop
        // to 12 and 9 points.
        if (small) c.setSmall();
        c.setCookway(1, cookway);
        c.Redraw();
        QCOMPARE(c.ctlItems[1]->font().pointSizeF(), points);
    }

    void indexRules_data()
    {
        QTest::addColumn<int>("assigned");
        QTest::addColumn<int>("read");
        QTest::newRow("0 selects 1") << 0 << 1;
        QTest::newRow("4 selects 1") << 4 << 1;
        QTest::newRow("-3 selects 1") << -3 << 1;
        QTest::newRow("3") << 3 << 3;
    }
    void indexRules()
    {
        QFETCH(int, assigned);
        QFETCH(int, read);
        ctlCookwayList c;
        // Selecting 2 first means an out-of-range value that was simply ignored would still read
        // 2. The rows therefore tell "falls back to 1" apart from "ignored".
        c.setListIndex(2);
        c.setListIndex(assigned);
        QCOMPARE(c.ListIndex(), read);
    }

    void tableBounds()
    {
        ctlCookwayList c;
        // The per-slot tables accept indexes 0 through 10. Both ends store a value, while 11 and
        // -1 are dropped and read back as empty strings.
        for (int i : {0, 10}) {
            c.setCookway(i, "x");
            QCOMPARE(c.Cookway(i), QString("x"));
        }
        c.setCookway(11, "y");
        c.setTaste(-1, "y");
        QCOMPARE(c.Cookway(11), QString());
        QCOMPARE(c.Taste(-1), QString());
        // Nothing selected: 0, and the title keeps its text.
        c.setListIndex(2);
        const QString title = c.lblTitle->text();
        // Unchecking the only checked button of an exclusive group has no effect, so exclusivity
        // is turned off first. This leaves no slot checked.
        c.ctlItems[2]->group()->setExclusive(false);
        c.ctlItems[2]->setChecked(false);
        QCOMPARE(c.ListIndex(), 0);
        c.setCookway(2, "changed");
        c.Redraw();
        QCOMPARE(c.lblTitle->text(), title);
    }

    void reset()
    {
        ctlCookwayList c;
        // Every index from 0 to 10 is filled so that Reset is seen to clear the whole table, not
        // only the three visible slots.
        for (int i = 0; i <= 10; ++i) {
            c.setCookway(i, "a");
            c.setMenuPart(i, "b");
            c.setRequest(i, "c");
            c.setTaste(i, "d");
        }
        c.setListIndex(3);
        c.Reset();
        // Reset also puts the selection back to 1 and redraws. Slot 3 returns to its built-in
        // caption and the title to the select prompt.
        QCOMPARE(c.ListIndex(), 1);
        for (int i = 0; i <= 10; ++i)
            QVERIFY(c.Cookway(i).isEmpty() && c.MenuPart(i).isEmpty() && c.Request(i).isEmpty() && c.Taste(i).isEmpty());
        QCOMPARE(c.ctlItems[3]->text(), QString("做法3"));
        QCOMPARE(c.lblTitle->text(), QString("【请选择做法】"));
    }

    // A touch selects the slot, redraws, and reports the slot also when it
    // was selected already.
    void touch()
    {
        ctlCookwayList c;
        c.setCookway(3, "干煸");
        c.setMenuPart(3, "尾");
        QSignalSpy spy(&c, &ctlCookwayList::OnSeleted);
        QTest::mouseClick(c.ctlItems[3], Qt::LeftButton);
        // The second click hits the slot that is already selected and must still emit, which is
        // why the spy expects two signals.
        QTest::mouseClick(c.ctlItems[3], Qt::LeftButton);
        QCOMPARE(spy.size(), 2);
        // The signal's first argument is the slot number that was touched.
        QCOMPARE(spy.at(0).at(0).toInt(), 3);
        QCOMPARE(c.ListIndex(), 3);
        QCOMPARE(c.lblTitle->text(), QString("【干煸:尾】"));
    }

    void layout_data()
    {
        QTest::addColumn<bool>("small");
        QTest::addColumn<QList<int>>("lefts");
        QTest::addColumn<int>("infoLeft");
        QTest::addColumn<int>("infoWidth");
        // Designed buttons are 1320 twips wide, spaced 1365 apart (45, 1410, 2775). The info area
        // starts at 2775+1320+90=4185 and ends at 4185+5655=9840, which is 45 twips short of the
        // width.
        QTest::newRow("designed") << false << QList<int>{45, 1410, 2775} << 4185 << 5655;
        // Compact buttons are 1000 twips wide, spaced 1045 apart (45, 1090, 2135). The info area
        // runs from 2135+1090=3225 to 3225+6615=9840, the same right edge as the designed layout.
        QTest::newRow("compact") << true << QList<int>{45, 1090, 2135} << 3225 << 6615;
    }
    void layout()
    {
        QFETCH(bool, small);
        QFETCH(QList<int>, lefts);
        QFETCH(int, infoLeft);
        QFETCH(int, infoWidth);
        ctlCookwayList c;
        if (small) c.setSmall();
        c.show();
        c.resize(Twips::ToPixels(9885), Twips::ToPixels(1035) + 15); // the next resize lays out
        // The expected positions are computed for a final size of 9885 by 1035 twips.
        c.resize(Twips::ToPixels(9885), Twips::ToPixels(1035));
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(c.ctlItems[i]->x(), Twips::ToPixels(lefts[i - 1]));
            QCOMPARE(c.ctlItems[i]->width(), Twips::ToPixels(small ? 1000 : 1320));
        }
        QCOMPARE(c.picInfo->x(), Twips::ToPixels(infoLeft));
        QCOMPARE(c.picInfo->width(), Twips::ToPixels(infoWidth));
        // Title and prompt share one width, and the picture covers the whole control. Only the
        // compact layout moves the prompt to 380 twips down.
        QCOMPARE(c.lblPromt->width(), c.lblTitle->width());
        QCOMPARE(c.Picture()->size(), c.size());
        if (small) QCOMPARE(c.lblPromt->y(), Twips::ToPixels(380));
    }
};

QTEST_MAIN(tst_CookwayList)
#include "tst_CookwayList.moc"
