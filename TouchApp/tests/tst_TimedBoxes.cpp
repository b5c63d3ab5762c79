#include "frmAlert.h"
#include "frmMsgForm.h"
#include "ModalAnswerer.h"
#include "modControls.h"
#include "TouchTest.h"
#include "TouchTimer.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

// The two message boxes, driven through their real modal showing with the
// timers on test time: no case waits a real second.
class tst_TimedBoxes : public QObject
{
    Q_OBJECT

private:
    struct Seen
    {
        bool openBefore = false;
        bool openAfter = false;
        int width = 0;
        int height = 0;
    };

    // Moves test time to just before the expected close, then onto it; a
    // box that did not close is cancelled so a failing case cannot hang.
    static ModalAnswerer::Action closesAfter(qint64 ms, Seen* seen)
    {
        return [ms, seen](QWidget* w) {
            seen->width = w->width();
            seen->height = w->height();
            TouchTimer::advance(ms - 1);
            seen->openBefore = w->isVisible();
            TouchTimer::advance(1);
            seen->openAfter = w->isVisible();
            if (w->isVisible()) static_cast<QDialog*>(w)->reject();
        };
    }

    // What a user sees of a box: where it and its parts lie, and the message
    // as its label holds it.
    struct Shown
    {
        QRect box, label, ok, cancel;
        QString text;
        QFont font;
        QSize hint;
    };
    static ModalAnswerer::Action look(Shown* shown)
    {
        return [shown](QWidget* w) {
            auto* label = w->findChild<QLabel*>("lblMessage");
            shown->box = w->geometry();
            shown->label = label->geometry();
            shown->ok = w->findChild<QPushButton*>("cmdOK")->geometry();
            shown->cancel = w->findChild<QPushButton*>("cmdCancel")->geometry();
            shown->text = label->text();
            shown->font = label->font();
            shown->hint = label->sizeHint();
            static_cast<QDialog*>(w)->reject();
        };
    }
    static Shown showBox(bool confirm, const QString& message)
    {
        Shown shown;
        ModalAnswerer::enqueue(look(&shown), confirm ? "frmMsgForm" : "frmAlert");
        if (confirm)
            frmMsgForm::ShowMe(message, 0);
        else
            frmAlert::ShowMe(message, 0);
        return shown;
    }

    // The lines of the label that end where the message has no break of its
    // own; fails when the label's lines are not the message's lines, each
    // perhaps broken further, with nothing left out.
    static QStringList breaksOfTheBox(const QString& message, const QString& shown)
    {
        static const QRegularExpression space("\\s");
        QStringList parts = shown.split('\n');
        QStringList broken;
        for (QString line : message.split(QRegularExpression("\r\n|\r|\n"))) {
            line.remove(space);
            QString joined;
            while (!parts.isEmpty()) {
                const QString part = parts.takeFirst();
                joined += QString(part).remove(space);
                if (joined.size() >= line.size()) break;
                broken << part;
            }
            if (joined != line) {
                QTest::qFail(qPrintable("the label does not hold the line: " + line), __FILE__, __LINE__);
                return broken;
            }
        }
        if (!parts.isEmpty()) QTest::qFail("the label holds more than the message", __FILE__, __LINE__);
        return broken;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TouchTest::Start();
    }
    void cleanup()
    {
        TouchTest::NoAnswerLeft();
        SetTouchScreenSize(QSize(1024, 768)); // after a case on another screen
    }

    // The form timer's own rules on test time.
    void timerRules_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<QList<int>>("steps"); // advance by each, counting fires after each
        QTest::addColumn<QList<int>>("fired");
        QTest::newRow("fires every interval")
            << 1000 << QList<int>{999, 1, 1000, 2500} << QList<int>{0, 1, 2, 4};
        QTest::newRow("interval 0 never fires") << 0 << QList<int>{1000000} << QList<int>{0};
        QTest::newRow("one big step fires each due time") << 300 << QList<int>{1000} << QList<int>{3};
    }
    void timerRules()
    {
        QFETCH(int, interval);
        QFETCH(QList<int>, steps);
        QFETCH(QList<int>, fired);
        TouchTimer t;
        int count = 0;
        connect(&t, &TouchTimer::Timer, [&] { ++count; });
        t.setInterval(interval);
        t.setEnabled(true);
        for (int i = 0; i < steps.size(); ++i) {
            TouchTimer::advance(steps[i]);
            QCOMPARE(count, fired[i]);
        }
        // Off, then on: the whole interval again.
        if (interval > 0) {
            TouchTimer::advance(interval - 1);
            const int before = count;
            t.restart();
            TouchTimer::advance(interval - 1);
            QCOMPARE(count, before);
            TouchTimer::advance(1);
            QCOMPARE(count, before + 1);
            t.setEnabled(false);
            TouchTimer::advance(10 * interval);
            QCOMPARE(count, before + 1);
        }
    }

    void countdown_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("lTime");
        QTest::addColumn<int>("closesAfter");
        QTest::newRow("alert negative is 2000") << false << -1 << 2000;
        QTest::newRow("alert 4000") << false << 4000 << 4000;
        QTest::newRow("alert 8000") << false << 8000 << 8000;
        QTest::newRow("confirm negative is 4000") << true << -5 << 4000;
        QTest::newRow("confirm 6000") << true << 6000 << 6000;
    }
    void countdown()
    {
        QFETCH(bool, confirm);
        QFETCH(int, lTime);
        QFETCH(int, closesAfter);
        Seen seen;
        ModalAnswerer::enqueue(tst_TimedBoxes::closesAfter(closesAfter, &seen),
                               confirm ? "frmMsgForm" : "frmAlert");
        if (confirm)
            QCOMPARE(frmMsgForm::ShowMe("请确认", lTime), false); // the time-out answers Cancel
        else
            frmAlert::ShowMe("提示", lTime);
        QVERIFY(seen.openBefore);
        QVERIFY(!seen.openAfter);
    }

    void zeroNeverCloses_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("alert") << false;
        QTest::newRow("confirm") << true;
    }
    void zeroNeverCloses()
    {
        QFETCH(bool, confirm);
        bool open = false;
        ModalAnswerer::enqueue([&](QWidget* w) {
            TouchTimer::advance(24 * 3600 * 1000);
            open = w->isVisible();
            w->findChild<QPushButton*>("cmdOK")->click();
        });
        if (confirm)
            QCOMPARE(frmMsgForm::ShowMe("数据库连接失败", 0), true);
        else
            frmAlert::ShowMe("数据库连接失败", 0);
        QVERIFY(open);
    }

    void answers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("OK") << "cmdOK" << true;
        QTest::newRow("Cancel") << "cmdCancel" << false;
        QTest::newRow("Enter") << "enter" << true;
        QTest::newRow("Esc") << "esc" << false;
    }
    void answers()
    {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        if (how == "enter")
            ModalAnswerer::enqueue(ModalAnswerer::keys({Qt::Key_Return}));
        else if (how == "esc")
            ModalAnswerer::enqueue(ModalAnswerer::keys({Qt::Key_Escape}));
        else
            ModalAnswerer::enqueue(ModalAnswerer::click(how));
        QCOMPARE(frmMsgForm::ShowMe("是否送单？", 6000), expected);

        // The alert closes on either of its buttons and on both keys.
        if (how.startsWith("cmd"))
            ModalAnswerer::enqueue(ModalAnswerer::click(how));
        else
            ModalAnswerer::enqueue(ModalAnswerer::keys({how == "enter" ? Qt::Key_Return : Qt::Key_Escape}));
        frmAlert::ShowMe("已送单", 0);
    }

    void touchRestartsCountdown_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("target");
        QTest::newRow("alert message") << false << "lblMessage";
        QTest::newRow("alert box") << false << "";
        QTest::newRow("confirm message") << true << "lblMessage";
        QTest::newRow("confirm box") << true << "";
    }
    void touchRestartsCountdown()
    {
        QFETCH(bool, confirm);
        QFETCH(QString, target);
        bool openAfterTouch = false, openAtFullTime = false, closed = false;
        ModalAnswerer::enqueue([&](QWidget* w) {
            TouchTimer::advance(3990);
            QWidget* t = target.isEmpty() ? w : w->findChild<QWidget*>(target);
            QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(2, 2));
            TouchTimer::advance(3999); // would have closed long ago without the touch
            openAfterTouch = w->isVisible();
            TouchTimer::advance(1);
            closed = !w->isVisible();
            openAtFullTime = !closed;
            if (w->isVisible()) static_cast<QDialog*>(w)->reject();
        });
        if (confirm)
            QCOMPARE(frmMsgForm::ShowMe("确认？", 4000), false);
        else
            frmAlert::ShowMe("通知", 4000);
        QVERIFY(openAfterTouch);
        QVERIFY(closed);
        QVERIFY(!openAtFullTime);
    }

    // A second box while one is open: the first caller still gets its own
    // answer from its own box.
    void secondBoxWhileOneIsOpen()
    {
        bool firstStillOpen = false;
        bool inner = true;
        ModalAnswerer::enqueue([&](QWidget* first) {
            ModalAnswerer::enqueue(ModalAnswerer::click("cmdCancel"));
            inner = frmMsgForm::ShowMe("第二个问题", 6000);
            firstStillOpen = first->isVisible();
            first->findChild<QPushButton*>("cmdOK")->click();
        });
        QCOMPARE(frmMsgForm::ShowMe("第一个问题", 6000), true);
        QVERIFY(firstStillOpen);
        QCOMPARE(inner, false);

        // An alert raised while a confirmation waits leaves the question open.
        firstStillOpen = false;
        ModalAnswerer::enqueue([&](QWidget* first) {
            ModalAnswerer::enqueue(ModalAnswerer::click("cmdOK"));
            frmAlert::ShowMe("打开端口错误", 4000);
            firstStillOpen = first->isVisible();
            first->findChild<QPushButton*>("cmdCancel")->click();
        });
        QCOMPARE(frmMsgForm::ShowMe("问题", 6000), false);
        QVERIFY(firstStillOpen);
    }

    void widthFollowsMessage()
    {
        int shortW = 0, longW = 0, emptyW = 0, multiH = 0, oneH = 0;
        auto measure = [](int* w, int* h) {
            return [w, h](QWidget* box) {
                if (w) *w = box->width();
                if (h) *h = box->height();
                auto* ok = box->findChild<QPushButton*>("cmdOK");
                auto* cancel = box->findChild<QPushButton*>("cmdCancel");
                auto* label = box->findChild<QLabel*>("lblMessage");
                // Label, then OK half a button width after it, Cancel beside OK.
                QCOMPARE(label->x(), ok->width() / 2);
                QCOMPARE(ok->x(), ok->width() + label->width());
                QCOMPARE(cancel->x(), ok->x() + ok->width() + 12);
                QCOMPARE(box->width(), cancel->x() + cancel->width() + 25);
                ok->click();
            };
        };
        ModalAnswerer::enqueue(measure(&shortW, &oneH));
        frmMsgForm::ShowMe("短", 0);
        ModalAnswerer::enqueue(measure(&longW, nullptr));
        frmMsgForm::ShowMe("这是一条相当长的提示信息，框的宽度应随文字变宽", 0);
        ModalAnswerer::enqueue(measure(&emptyW, nullptr));
        frmMsgForm::ShowMe("", 0);
        ModalAnswerer::enqueue(measure(nullptr, &multiH));
        frmMsgForm::ShowMe("一\r二\r三\r四\r五", 0);
        QVERIFY(longW > shortW);
        QVERIFY(emptyW >= 2 * 102 + 102 + 12 + 25); // never narrower than the buttons and margins
        QVERIFY(multiH > oneH); // five lines need more than the designed height
        QCOMPARE(oneH, 107);

        // The alert shows one place for its two buttons.
        ModalAnswerer::enqueue([](QWidget* box) {
            auto* ok = box->findChild<QPushButton*>("cmdOK");
            auto* cancel = box->findChild<QPushButton*>("cmdCancel");
            QCOMPARE(cancel->geometry(), ok->geometry());
            QCOMPARE(box->width(), ok->x() + ok->width() + 25);
            cancel->click();
        });
        frmAlert::ShowMe("单个按钮", 0);
    }

    // Whatever the message, the box and its buttons lie on the screen and
    // every line of the message shows; a message the box held before it could
    // grow keeps the very place and size it had.
    void longMessagesStayOnScreen_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("breakAfter"); // where the box's own breaks fall, when it matters
        QTest::addColumn<QList<QRect>>("kept");  // box, label, OK, Cancel as before, when it fit

        const QString connection =
            QStringLiteral("数据库连接失败！\rthe database file "
                           "/home/pos/restaurant/qovTouchApp/Branches/Shop01/Terminal03/Data/"
                           "Archive/2024/QOV_DB.db does not exist");
        struct Message
        {
            const char* name;
            QString text;
            QString breakAfter;
            // Recorded at 1024x768 and 1280x1024: box, label, then the left of OK and of Cancel.
            QList<QRect> alert[2], confirm[2];
        };
        const auto keptAt = [](QRect box, QRect label, int ok, int cancel, bool large) {
            const QRect button = large ? QRect(0, 20, 128, 101) : QRect(0, 15, 102, 76);
            return QList<QRect>{box, label, button.translated(ok, 0), button.translated(cancel, 0)};
        };
        const QList<Message> messages = {
            {"one short line",
             QStringLiteral("数据库连接成功！"),
             {},
             {keptAt({301, 330, 421, 107}, {51, 36, 192, 35}, 294, 294, false),
              keptAt({379, 440, 521, 143}, {64, 49, 240, 44}, 368, 368, true)},
             {keptAt({244, 330, 535, 107}, {51, 36, 192, 35}, 294, 408, false),
              keptAt({309, 440, 661, 143}, {64, 49, 240, 44}, 368, 508, true)}},
            {"two short lines",
             QStringLiteral("数据库连接失败！\r配置文件无法保存"),
             {},
             {keptAt({301, 330, 421, 107}, {51, 18, 192, 70}, 294, 294, false),
              keptAt({379, 440, 521, 143}, {64, 27, 240, 88}, 368, 368, true)},
             {keptAt({244, 330, 535, 107}, {51, 18, 192, 70}, 294, 408, false),
              keptAt({309, 440, 661, 143}, {64, 27, 240, 88}, 368, 508, true)}},
            {"three lines filling the box",
             QStringLiteral("一\r二\r三"),
             {},
             {keptAt({385, 330, 253, 107}, {51, 1, 24, 105}, 126, 126, false),
              keptAt({484, 440, 311, 143}, {64, 5, 30, 132}, 158, 158, true)},
             {keptAt({328, 330, 367, 107}, {51, 1, 24, 105}, 126, 240, false),
              keptAt({414, 440, 451, 143}, {64, 5, 30, 132}, 158, 298, true)}},
            {"connection test naming a file", connection, {}, {}, {}},
            {"a path without spaces",
             QStringLiteral(
                 "数据库连接失败！\r/home/pos/restaurant/qovTouchApp/Branches/Shop01/Terminal03/Data/Archive/"
                 "2024/December/QOV_DB.db"),
             "/",
             {},
             {}},
            {"a path with backslashes",
             QStringLiteral(
                 "找不到备份文件：\r"
                 "D:\\qovTouchApp\\Branches\\Shop01\\Terminal03\\Data\\Archive\\2024\\December\\QOV_DB.bak"),
             "\\",
             {},
             {}},
            {"a long Chinese line",
             QStringLiteral("厨房打印机没有响应，请检查打印机的电源和网线是否已经连接好，"
                            "并且打印机里面还有足够的纸张，然后再重新送单一次"),
             {},
             {},
             {}},
            {"more lines than the box was made for",
             QStringLiteral("第一行\r第二行\r\n第三行\n第四行\r第五行\r第六行\r第七行"),
             {},
             {},
             {}},
        };
        const QSize screens[] = {QSize(1024, 768), QSize(1280, 1024)};
        for (const Message& m : messages)
            for (int s = 0; s < 2; ++s)
                for (bool confirm : {false, true})
                    QTest::addRow("%s %dx%d: %s", confirm ? "confirm" : "alert", screens[s].width(),
                                  screens[s].height(), m.name)
                        << confirm << screens[s] << m.text << m.breakAfter
                        << (confirm ? m.confirm[s] : m.alert[s]);
    }
    void longMessagesStayOnScreen()
    {
        QFETCH(bool, confirm);
        QFETCH(QSize, screen);
        QFETCH(QString, message);
        QFETCH(QString, breakAfter);
        QFETCH(QList<QRect>, kept);
        SetTouchScreenSize(screen);
        const Shown s = showBox(confirm, message);
        const auto where = [&] {
            return QStringLiteral("box %1,%2 %3x%4, label %5,%6 %7x%8")
                .arg(s.box.x())
                .arg(s.box.y())
                .arg(s.box.width())
                .arg(s.box.height())
                .arg(s.label.x())
                .arg(s.label.y())
                .arg(s.label.width())
                .arg(s.label.height())
                .toUtf8();
        };

        // On the screen, the buttons and the message inside the box.
        QVERIFY2(QRect(QPoint(0, 0), screen).contains(s.box), where().constData());
        const QRect inside(QPoint(0, 0), s.box.size());
        QVERIFY2(inside.contains(s.ok) && inside.contains(s.cancel), where().constData());
        QVERIFY2(inside.contains(s.label), where().constData());
        QVERIFY(!s.label.intersects(s.ok) && !s.label.intersects(s.cancel));
        // The buttons keep their top at the right; the box is never lower
        // than designed and keeps the message in its middle.
        const bool large = screen.width() > 1024;
        QCOMPARE(s.ok.y(), large ? 20 : 15);
        QCOMPARE(s.cancel.y(), s.ok.y());
        QVERIFY(s.ok.x() > s.label.right());
        QVERIFY(s.box.height() >= (large ? 143 : 107));
        QVERIFY(qAbs(s.label.top() - (s.box.height() - 1 - s.label.bottom())) <= 1);

        // Every line shows: the label holds its text, laid out at its width.
        QVERIFY(s.label.height() >= s.hint.height() && s.label.width() >= s.hint.width());
        const QRect needed = QFontMetrics(s.font).boundingRect(QRect(0, 0, s.label.width(), 100000),
                                                               Qt::TextWrapAnywhere, s.text);
        QVERIFY2(needed.height() <= s.label.height(), where().constData());
        const QStringList broken = breaksOfTheBox(message, s.text);
        if (QTest::currentTestFailed()) return;
        if (!breakAfter.isEmpty()) {
            QVERIFY(!broken.isEmpty());
            for (const QString& line : broken)
                QVERIFY2(line.endsWith(breakAfter), qPrintable(line));
        }

        if (!kept.isEmpty()) {
            QCOMPARE(s.box, kept[0]);
            QCOMPARE(s.label, kept[1]);
            QCOMPARE(s.ok, kept[2]);
            QCOMPARE(s.cancel, kept[3]);
        }
    }

    // More lines than the screen holds: the box still stays on it.
    void moreLinesThanTheScreen_data() { zeroNeverCloses_data(); } // each box
    void moreLinesThanTheScreen()
    {
        QFETCH(bool, confirm);
        QStringList lines;
        for (int i = 1; i <= 40; ++i)
            lines << QStringLiteral("第%1行").arg(i);
        const Shown s = showBox(confirm, lines.join('\r'));
        QVERIFY(QRect(0, 0, 1024, 768).contains(s.box));
        QVERIFY(QRect(QPoint(0, 0), s.box.size()).contains(s.label));
    }

    // A tap meant for a box that its timer closed just before lands on what
    // lay beneath: for a short moment after, presses where the box was are
    // dropped. Away from it, later, or after a box the user closed, taps act.
    void tapAfterTheBoxIsGone_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("byTimer"); // else by its OK button
        QTest::addColumn<int>("after");    // ms after the box closed
        QTest::addColumn<bool>("onBox");   // where the box's OK was, else above the box
        QTest::addColumn<bool>("acts");
        QTest::newRow("alert: at once") << false << true << 0 << true << false;
        QTest::newRow("alert: a moment later") << false << true << 499 << true << false;
        QTest::newRow("alert: half a second later") << false << true << 500 << true << true;
        QTest::newRow("alert: beside the box") << false << true << 0 << false << true;
        QTest::newRow("alert closed by OK") << false << false << 0 << true << true;
        QTest::newRow("confirmation: at once") << true << true << 0 << true << false;
        QTest::newRow("confirmation: a moment later") << true << true << 300 << true << false;
        QTest::newRow("confirmation: beside the box") << true << true << 0 << false << true;
        QTest::newRow("confirmation answered") << true << false << 0 << true << true;
    }
    void tapAfterTheBoxIsGone()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, byTimer);
        QFETCH(int, after);
        QFETCH(bool, onBox);
        QFETCH(bool, acts);
        // A keypad key as large as the screen, beneath the box.
        QWidget screen;
        screen.setGeometry(0, 0, 1024, 768);
        QPushButton key("6", &screen);
        key.setGeometry(screen.rect());
        int pressed = 0;
        connect(&key, &QPushButton::clicked, [&] { ++pressed; });
        screen.show();
        QRect box;
        QPoint ok;
        ModalAnswerer::enqueue([&](QWidget* w) {
            box = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
            auto* button = w->findChild<QPushButton*>("cmdOK");
            ok = button->mapToGlobal(button->rect().center());
            if (byTimer)
                TouchTimer::advance(confirm ? 6000 : 4000); // to the moment it closes
            else
                button->click();
            if (w->isVisible()) static_cast<QDialog*>(w)->reject();
        });
        if (confirm)
            frmMsgForm::ShowMe("请确认", 6000);
        else
            frmAlert::ShowMe("提示", 4000);
        QVERIFY(box.contains(ok));
        TouchTimer::advance(after);
        const QPoint at = onBox ? ok : QPoint(ok.x(), box.top() - 20);
        QTest::mouseClick(&key, Qt::LeftButton, {}, key.mapFromGlobal(at));
        QCOMPARE(pressed, acts ? 1 : 0);
        // Whatever the case, the key answers again once the moment is over.
        TouchTimer::advance(1000);
        QTest::mouseClick(&key, Qt::LeftButton, {}, key.mapFromGlobal(ok));
        QCOMPARE(pressed, acts ? 2 : 1);
    }

    void screenshots()
    {
        const QString dir = qEnvironmentVariable("QOV_SCREENSHOT_DIR");
        if (dir.isEmpty()) QSKIP("set QOV_SCREENSHOT_DIR to keep pictures of the boxes");
        ModalAnswerer::enqueue([dir](QWidget* w) {
            w->grab().save(dir + "/frmAlert.png");
            static_cast<QDialog*>(w)->reject();
        });
        frmAlert::ShowMe("该台已被【张三】锁定，不能操作！", 0);
        ModalAnswerer::enqueue([dir](QWidget* w) {
            w->grab().save(dir + "/frmMsgForm.png");
            static_cast<QDialog*>(w)->reject();
        });
        frmMsgForm::ShowMe("是否确认退出系统？", 0);
    }

private:
    static ModalAnswerer::Action closesAfterInner()
    {
        return [](QWidget* w) {
            TouchTimer::advance(6000);
            if (w->isVisible()) static_cast<QDialog*>(w)->reject();
        };
    }
};

QTEST_MAIN(tst_TimedBoxes)
#include "tst_TimedBoxes.moc"
