/*
 * Drives the on-screen keyboard (cScreenKeyboard) and its single key widget (ctlKeyboard) through
 * simulated clicks. Data rows list key object names to click; the typing test then checks the text
 * left in a focused QLineEdit, the caption of key 7 and that focus never moved. The engine tests
 * put small logging shell scripts in a temporary folder and make it the whole PATH. A keyboard
 * then loads its layout buttons, switches engines and remembers the choice in QSettings, and later
 * keyboards of the same name replay or undo it. initTestCase must run first so those settings land
 * in a temporary config folder.
 */
#include "cScreenKeyboard.h"
#include "ctlKeyboard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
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
        // When the key is missing, the failure message names it and the helper returns without
        // clicking.
        QVERIFY2(k, qPrintable(name));
        QTest::mouseClick(k, Qt::LeftButton);
    }

    // Lives as long as the test object, so every test function shares one empty config folder.
    QTemporaryDir m_config;

private Q_SLOTS:
    // On Linux, user-scope native QSettings are written under XDG_CONFIG_HOME, so remembered
    // layouts stay out of the real user's configuration.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8()); }

    void typing_data()
    {
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("text");
        // Key 7 shows "7" unshifted and "&&" while shift is latched; in Qt button text "&&"
        // displays a single ampersand.
        QTest::addColumn<QString>("captionOf7");
        // Character keys by index: 1 "1", 7 "7", 14 "q", 26 "a", 31 "h", 21 "i",
        // 24 "[", 25 "]", 0 "`", 12 "=".
        QTest::newRow("letters") << QStringList{"ctlKey_31", "ctlKey_21"} << "hi" << "7";
        // Trace: shift latches, h gives "H", 1 still shifted gives "!", the second shift releases,
        // i gives "i", so "H!i" with the caption back to "7".
        QTest::newRow("shift stays until touched again")
            << QStringList{"ctlShift_0", "ctlKey_31", "ctlKey_1", "ctlShift_1", "ctlKey_21"} << "H!i" << "7";
        QTest::newRow("upper 7 types one ampersand") << QStringList{"ctlShift_0", "ctlKey_7"} << "&" << "&&";
        // Shift stays latched through all four keys, so [ ] ` = give "{}~+" and key 7 still shows
        // the shifted caption.
        QTest::newRow("braces, tilde, plus") << QStringList{"ctlShift_0", "ctlKey_24", "ctlKey_25", "ctlKey_0",
                                                            "ctlKey_12"}
                                             << "{}~+" << "&&";
        // Caps lock affects letters only, so the digit captions stay unshifted.
        QTest::newRow("caps lock types capitals, captions stay")
            << QStringList{"ctlCaps", "ctlKey_26", "ctlCaps", "ctlKey_26"} << "Aa" << "7";
        QTest::newRow("back space") << QStringList{"ctlKey_26", "ctlKey_31", "ctlBackSpace"} << "a" << "7";
        // Trace: "ah", Left puts the cursor before h, 1 gives "a1h", Home then Delete removes a,
        // End then 7 gives "1h7".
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
        // The name matches the host's object name set above.
        auto* kb = new cScreenKeyboard("frmTest", &host);
        kb->move(0, 40);
        kb->SetKeyCaptions(false);
        host.resize(1000, 420);
        host.show();
        host.activateWindow();
        // Without an active window setFocus would not make the field the application's focus
        // widget, and the final focus check would fail.
        QVERIFY(QTest::qWaitForWindowActive(&host));
        field->setFocus();
        for (const QString& t : taps)
            tap(kb, t);
        QCOMPARE(field->text(), text);
        // ctlKey is indexed as in the table above, so entry 7 is the "7" key.
        QCOMPARE(kb->ctlKey[7]->Caption(), captionOf7);
        // The keys never took the focus.
        QCOMPARE(QApplication::focusWidget(), field);
    }

    void disabledKeyNeitherClicksNorTurnsRed()
    {
        // A lone key with no keyboard around it, so only its own press handling is exercised.
        ctlKeyboard k;
        k.resize(60, 40);
        QSignalSpy clicks(&k, &ctlKeyboard::Click);
        k.setEnabled(false);
        QTest::mousePress(&k, Qt::LeftButton);
        // A press on a disabled key must not enter the pressed state.
        QVERIFY(!k.Pressed());
        QTest::mouseRelease(&k, Qt::LeftButton);
        // Nor may the release emit Click; after re-enabling, one press and release gives exactly
        // one.
        QCOMPARE(clicks.size(), 0);
        k.setEnabled(true);
        QTest::mousePress(&k, Qt::LeftButton);
        QVERIFY(k.Pressed());
        QTest::mouseRelease(&k, Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);
    }

    // The input-method engines of fcitx5 or IBus: the tools the layer calls
    // are small programs on PATH that log their arguments and answer as the
    // real ones do; PATH holds nothing else, so no framework of the machine
    // takes part.
    void inputMethodEngines_data()
    {
        // framework chooses which fake tools are written, and engines is what those tools print
        // when asked for the installed engines.
        QTest::addColumn<QString>("framework");
        QTest::addColumn<QString>("engines");
        QTest::addColumn<QStringList>("captions");
        // chosen is the button index clicked; switchCall, remembered and closingCall are the
        // expected logged command, stored setting and logged command on closing.
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("switchCall");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("closingCall");
        // The fake fcitx5-remote answers only "-n", printing the engine name given here.
        QTest::newRow("fcitx5 with a Chinese engine")
            << "fcitx5" << "pinyin" << QStringList{"英语(美国)", "pinyin"} << 1 << "fcitx5-remote -s pinyin"
            << "pinyin" << "fcitx5-remote -c";
        QTest::newRow("fcitx5 back to the plain keyboard")
            << "fcitx5" << "pinyin" << QStringList{"英语(美国)", "pinyin"} << 0 << "fcitx5-remote -c" << ""
            << "fcitx5-remote -c";
        // When fcitx5 reports keyboard-us, only the plain button appears.
        QTest::newRow("fcitx5 on its keyboard only") << "fcitx5" << "keyboard-us" << QStringList{"英语(美国)"} << 0
                                                     << "fcitx5-remote -c" << "" << "fcitx5-remote -c";
        QTest::newRow("IBus engines") << "ibus" << "['xkb:us::eng', 'pinyin', 'anthy']"
                                      << QStringList{"英语(美国)", "pinyin", "anthy"} << 2 << "ibus engine anthy"
                                      << "anthy" << "ibus engine xkb:us::eng";
        // Seven engines besides the xkb one are listed, but only five extra buttons show, so index
        // 5 is a5.
        QTest::newRow("IBus: six buttons at most")
            << "ibus" << "['xkb:us::eng', 'a1', 'a2', 'a3', 'a4', 'a5', 'a6', 'a7']"
            << QStringList{"英语(美国)", "a1", "a2", "a3", "a4", "a5"} << 5 << "ibus engine a5" << "a5"
            << "ibus engine xkb:us::eng";
        // No tools are written: PATH holds an empty folder and no call may be logged.
        QTest::newRow("no framework") << "" << "" << QStringList{"英语(美国)"} << 0 << "" << "" << "";
    }
    void inputMethodEngines()
    {
        QFETCH(QString, framework);
        QFETCH(QString, engines);
        QFETCH(QStringList, captions);
        QFETCH(int, chosen);
        QFETCH(QString, switchCall);
        QFETCH(QString, remembered);
        QFETCH(QString, closingCall);
        QTemporaryDir tools;
        // Clears any choice left by an earlier row, so each row starts with nothing remembered.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tavrine", QGuiApplication::applicationDisplayName())
            .remove("frmTest/mlIME");
        const QString log = tools.filePath("calls.log");
        auto tool = [&](const QString& name, const QString& answer) {
            QFile f(tools.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Each script appends "name args" to the log, runs the row's answer and exits 0; for
            // example a switch logs "fcitx5-remote -s pinyin".
            f.write(QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> '%2'\n%3\nexit 0\n").arg(name, log, answer).toUtf8());
            f.close();
            // Without the execute bit, PATH lookup could not run the script.
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        };
        if (framework == "fcitx5")
            tool("fcitx5-remote", QStringLiteral("[ \"$1\" = \"-n\" ] && echo '%1'").arg(engines));
        if (framework == "ibus") {
            tool("ibus", QString());
            tool("gsettings", QStringLiteral("echo \"%1\"").arg(engines));
        }
        const QByteArray oldPath = qgetenv("PATH");
        // The scripts still run with nothing else on PATH because the shebang gives /bin/sh by
        // full path and echo is a shell builtin.
        qputenv("PATH", tools.path().toUtf8());
        auto calls = [&] {
            QFile f(log);
            QStringList out;
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray& l : f.readAll().split('\n'))
                    if (!l.isEmpty() && !l.endsWith(" -n") && !l.startsWith("gsettings") && l.trimmed() != "fcitx5-remote" &&
                        l.trimmed() != "ibus engine")
                        out << QString::fromUtf8(l).trimmed();
            QFile::remove(log);
            return out;
        };

        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* other = new QLineEdit(&host);
        auto* target = new QLineEdit(&host);
        layout->addWidget(other);
        layout->addWidget(target);
        auto* kb = new cScreenKeyboard("frmTest", &host);
        layout->addWidget(kb);
        kb->msEnglish = "英语(美国)";
        // After a layout button is clicked, focus must end on target, as checked below.
        kb->LayoutFocusTarget = [target] { return target; };
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        kb->LoadKeyboardLayouts();
        QStringList shown;
        for (QPushButton* b : std::as_const(kb->cmdIME))
            if (!b->isHidden()) shown << b->text();
        QCOMPARE(shown, captions);
        // Nothing remembered: the plain layout is the marked one.
        QCOMPARE(kb->cmdIME[0]->palette().color(QPalette::Button), QColor(0, 192, 0));
        // Discards the queries made while loading.
        calls();

        other->setFocus();
        // Focusing the other field first shows that the click itself moved focus to target.
        QTest::mouseClick(kb->cmdIME[chosen], Qt::LeftButton);
        QCOMPARE(calls(), switchCall.isEmpty() ? QStringList{} : QStringList{switchCall});
        QCOMPARE(kb->RememberedLayout(), remembered);
        QCOMPARE(kb->cmdIME[chosen]->palette().color(QPalette::Button), QColor(0, 192, 0));
        QCOMPARE(QApplication::focusWidget(), target);

        // The next opening switches to the remembered engine again; closing
        // goes back to the plain keyboard.
        cScreenKeyboard again("frmTest", &host);
        // A new keyboard with the same name reads the stored choice; activating it issues the same
        // command as the click, including the plain-layout command when nothing is remembered.
        again.msEnglish = "英语(美国)";
        again.LoadKeyboardLayouts();
        again.ActivateLayout();
        QCOMPARE(calls(), switchCall.isEmpty() ? QStringList{} : QStringList{switchCall});
        again.HostClosing();
        QCOMPARE(calls(), closingCall.isEmpty() ? QStringList{} : QStringList{closingCall});

        // An engine remembered but gone: no button is marked, nothing switched.
        if (!remembered.isEmpty()) {
            // Stores an engine name that the tools never list.
            QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tavrine",
                      QGuiApplication::applicationDisplayName())
                .setValue("frmTest/mlIME", "removed-engine");
            cScreenKeyboard gone("frmTest", &host);
            gone.LoadKeyboardLayouts();
            gone.ActivateLayout();
            for (QPushButton* b : std::as_const(gone.cmdIME))
                QVERIFY(b->palette().color(QPalette::Button) != QColor(0, 192, 0));
            // With the remembered engine missing, activation issues no command at all.
            QCOMPARE(calls(), QStringList{});
        }
        qputenv("PATH", oldPath);
    }

    // Without an input-method framework only the plain layout is listed.
    void plainLayoutOnly()
    {
        QWidget host;
        cScreenKeyboard kb("frmTest", &host);
        kb.msEnglish = "英语(美国)";
        kb.LoadKeyboardLayouts();
        // PATH is untouched here, so a real framework on the machine would list more layouts; the
        // test skips in that case.
        if (GetKeyboardLayoutList().size() != 1 || !GetKeyboardLayoutList()[0].Description.isEmpty())
            QSKIP("an input-method framework runs on this machine");
        QVERIFY(!kb.cmdIME[0]->isHidden());
        QCOMPARE(kb.cmdIME[0]->text(), QString("英语(美国)"));
        // The remaining five of the six buttons stay hidden.
        for (int i = 1; i < 6; ++i)
            QVERIFY(kb.cmdIME[i]->isHidden());
    }
};

QTEST_MAIN(tst_ScreenKeyboard)
#include "tst_ScreenKeyboard.moc"
