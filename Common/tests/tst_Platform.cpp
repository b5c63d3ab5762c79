/*
 * Checks small platform helpers: twip-to-pixel conversion, the mapping between Qt keys and numeric
 * key codes, choosing a local IPv4 address that is not loopback, and one-copy locking by key with
 * SingleInstance. The same binary is both the test runner and, when started with --hold KEY, a
 * helper that takes the lock, prints "held" and keeps it until its standard input closes, or
 * prints "busy" and exits with 1. The cross-process tests start that helper through startHolder
 * and talk to it over its pipes. uniqueKey gives every test a random key so runs never collide.
 */
#include "LocalAddress.h"
#include "SingleInstance.h"
#include "Twips.h"
#include "VirtualKeys.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>
#include <QUuid>

#include <cstdio>
#include <iostream>
#include <string>

// Twips, key codes, the local address and the one-copy rule.
class tst_Platform : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void twips();
    void virtualKeys_data();
    void virtualKeys();
    void keyEvent();
    void localAddress();
    void singleInstanceInOneProcess();
    void secondProcessIsRefused();
    void crashedHolderDoesNotBlock();
    void installationsDoNotBlockEachOther();

private:
    QProcess* startHolder(const QString& key);
};

void tst_Platform::twips()
{
    // The rows show 15 twips per pixel, rounded to the nearest: 7/15 ≈ 0.47 gives 0, 8/15 ≈ 0.53
    // gives 1, -30 gives -2 and 800 pixels give 12000 twips.
    QCOMPARE(Twips::ToPixels(15360), 1024); // the 1024-pixel design width
    QCOMPARE(Twips::ToPixels(11520), 768);
    QCOMPARE(Twips::ToPixels(7), 0);
    QCOMPARE(Twips::ToPixels(8), 1);
    QCOMPARE(Twips::ToPixels(-30), -2);
    QCOMPARE(Twips::FromPixels(800), 12000); // the small-screen bound
}

void tst_Platform::virtualKeys_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("vk");
    QTest::addColumn<int>("back"); // QtKeyOf(vk), when it is not qtKey
    // Modifiers are stored as int to fit the int column and are turned back into flags in the
    // slot.
    const int none = Qt::NoModifier, pad = Qt::KeypadModifier;
    QTest::newRow("enter key") << int(Qt::Key_Return) << none << 13 << int(Qt::Key_Return);
    // Keypad Enter gets the same code as Return, so mapping back gives Key_Return and the keypad
    // is lost.
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << pad << 13 << int(Qt::Key_Return);
    QTest::newRow("escape") << int(Qt::Key_Escape) << none << 27 << int(Qt::Key_Escape);
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << 8 << int(Qt::Key_Backspace);
    QTest::newRow("delete") << int(Qt::Key_Delete) << none << 46 << int(Qt::Key_Delete);
    QTest::newRow("left") << int(Qt::Key_Left) << none << 37 << int(Qt::Key_Left);
    QTest::newRow("digit 7") << int(Qt::Key_7) << none << 55 << int(Qt::Key_7);
    // The keypad digit gets its own code, 103 rather than 55, yet both map back to Key_7.
    QTest::newRow("keypad 7") << int(Qt::Key_7) << pad << 103 << int(Qt::Key_7);
    QTest::newRow("letter q") << int(Qt::Key_Q) << none << 81 << int(Qt::Key_Q);
    QTest::newRow("F12") << int(Qt::Key_F12) << none << 123 << int(Qt::Key_F12);
    QTest::newRow("point") << int(Qt::Key_Period) << none << 190 << int(Qt::Key_Period);
    QTest::newRow("keypad point") << int(Qt::Key_Period) << pad << 110 << int(Qt::Key_Period);
    QTest::newRow("semicolon of a card reader")
        << int(Qt::Key_Semicolon) << none << 186 << int(Qt::Key_Semicolon);
    QTest::newRow("question mark of a card reader")
        << int(Qt::Key_Question) << none << 191 << int(Qt::Key_Slash);
    // Plus shares code 187 with equals, unless the keypad modifier gives it 107.
    QTest::newRow("plus is the equals key") << int(Qt::Key_Plus) << none << 187 << int(Qt::Key_Equal);
    QTest::newRow("keypad plus") << int(Qt::Key_Plus) << pad << 107 << int(Qt::Key_Plus);
    // A key with no code gives 0, and 0 maps back to Key_unknown.
    QTest::newRow("no code") << int(Qt::Key_MediaPlay) << none << 0 << int(Qt::Key_unknown);
}

void tst_Platform::virtualKeys()
{
    QFETCH(int, qtKey);
    QFETCH(int, modifiers);
    QFETCH(int, vk);
    QFETCH(int, back);
    QCOMPARE(VirtualKeyOf(qtKey, Qt::KeyboardModifiers(modifiers)), vk);
    QCOMPARE(QtKeyOf(vk), back);
}

void tst_Platform::keyEvent()
{
    QKeyEvent e(QEvent::KeyPress, Qt::Key_3, Qt::KeypadModifier, "3");
    // The event overload takes both key and modifiers from the event, so keypad 3 gives 99; a null
    // event gives 0.
    QCOMPARE(VirtualKeyOf(&e), 99);
    QCOMPARE(VirtualKeyOf(nullptr), 0);
}

void tst_Platform::localAddress()
{
    const QString ip = FirstLocalIPv4();
    // An empty string means no address other than loopback, and the test then checks nothing.
    if (ip.isEmpty()) return; // a machine with loopback only: "" is the answer
    QHostAddress a;
    QVERIFY2(a.setAddress(ip), qPrintable(ip));
    QCOMPARE(a.protocol(), QAbstractSocket::IPv4Protocol);
    QVERIFY(!a.isLoopback());
    QCOMPARE(ip.count('.'), 3);
}

static QString uniqueKey()
{
    // Id128 is 32 hex digits with no braces; the first 12 are enough to keep runs apart.
    return "qovtest-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

void tst_Platform::singleInstanceInOneProcess()
{
    const QString key = uniqueKey();
    SingleInstance first(key);
    QVERIFY(first.tryAcquire());
    // Asking again on the object that already holds the lock still returns true.
    QVERIFY(first.tryAcquire()); // asking again keeps it
    {
        // The inner scope destroys second while first still holds the lock.
        SingleInstance second(key);
        QVERIFY(!second.tryAcquire());
        QVERIFY(!second.isHeld());
    }
}

// A child copy of this test program that takes the lock and holds it until
// its standard input closes.
QProcess* tst_Platform::startHolder(const QString& key)
{
    // Parented to the test object, so it is deleted with it. Waits up to ten seconds for start and
    // for the first line; neither result is checked, and the caller reads the line.
    auto* p = new QProcess(this);
    p->start(QCoreApplication::applicationFilePath(), {"--hold", key});
    p->waitForStarted(10000);
    p->waitForReadyRead(10000);
    return p;
}

void tst_Platform::secondProcessIsRefused()
{
    const QString key = uniqueKey();
    QProcess* holder = startHolder(key);
    QCOMPARE(holder->readLine().trimmed(), QByteArray("held"));
    {
        SingleInstance me(key);
        QVERIFY(!me.tryAcquire());
    }
    // A second child ends at once with "busy".
    QProcess second;
    second.start(QCoreApplication::applicationFilePath(), {"--hold", key});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("busy"));
    // Exit code 1 comes from the busy branch in main.
    QCOMPARE(second.exitCode(), 1);

    // Closing stdin ends the helper's getline loop, so it returns 0 and gives the lock up.
    holder->closeWriteChannel(); // the holder ends normally
    QVERIFY(holder->waitForFinished(10000));
    SingleInstance me(key);
    QVERIFY(me.tryAcquire());
}

void tst_Platform::crashedHolderDoesNotBlock()
{
    const QString key = uniqueKey();
    QProcess* holder = startHolder(key);
    QCOMPARE(holder->readLine().trimmed(), QByteArray("held"));
    // After a kill, the lock left behind by the dead holder must not stop a new tryAcquire.
    holder->kill(); // no clean-up: the lock file stays behind
    QVERIFY(holder->waitForFinished(10000));
    SingleInstance me(key);
    QVERIFY(me.tryAcquire());
}

void tst_Platform::installationsDoNotBlockEachOther()
{
    // keyFor gives different keys for different install folders, the same key for the same folder,
    // and keeps the name given as prefix.
    const QString a = SingleInstance::keyFor("qovTouchApp", "/opt/qov/live");
    const QString b = SingleInstance::keyFor("qovTouchApp", "/opt/qov/training");
    QVERIFY(a != b);
    QCOMPARE(SingleInstance::keyFor("qovTouchApp", "/opt/qov/live"), a);
    QVERIFY(a.startsWith("qovTouchApp-"));
}

int main(int argc, char** argv)
{
    // Helper mode is checked before QTest sees the arguments, since QTest does not know --hold.
    if (argc == 3 && std::string(argv[1]) == "--hold") {
        QCoreApplication app(argc, argv);
        SingleInstance lock(QString::fromLocal8Bit(argv[2]));
        if (!lock.tryAcquire()) {
            std::puts("busy");
            return 1;
        }
        std::puts("held");
        // Standard output to a pipe is buffered, so the flush lets the parent's waitForReadyRead
        // see "held" at once.
        std::fflush(stdout);
        std::string line;
        // Reads until end of input, which comes when the parent closes the write channel or dies.
        while (std::getline(std::cin, line)) {
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    tst_Platform t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_Platform.moc"
