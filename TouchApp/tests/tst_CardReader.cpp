/*
 * Tests the serial card reader and the keyboard-wedge state. The reader reads and rewrites its
 * IDCard section of MAIN.INI, assembles frames from text fed through ReceiveText and emits
 * OnReaded with the card number, and reads a real serial line through a pty pair. Each test writes
 * its own MAIN.INI through Ini, and the reader takes that path in its constructor. Error dialogs
 * are answered through ModalAnswerer, and cleanup checks after each test that no queued answer was
 * left unused. cCardWedge is driven key by key and its msReaded and mbReading members are read
 * directly.
 */
#include "cCardReader.h"
#include "cCardWedge.h"
#include "IniFile.h"
#include "ModalAnswerer.h"
#include "modControls.h"
#include "PtyPair.h"
#include "TouchTest.h"
#include "TouchTimer.h"
#include "VirtualKeys.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The serial card reader: its MAIN.INI section, its framing, and the real
// line through a pty pair; and the keyboard-wedge state.
class tst_CardReader : public QObject
{
    Q_OBJECT

    static QString stx() { return QString(QChar(2)); }
    // The STX and ETX control characters, the default begin and end markers when the file gives
    // none.
    static QString etx() { return QString(QChar(3)); }

    // Each instance owns a fresh temporary directory, so MAIN.INI does not exist until write is
    // called and goes away with the struct.
    struct Ini
    {
        QTemporaryDir dir;
        QString path() const { return dir.filePath("MAIN.INI"); }
        void write(const QByteArray& content) const
        {
            QFile f(path());
            f.open(QIODevice::WriteOnly);
            f.write(content);
        }
        QByteArray read() const
        {
            QFile f(path());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        TouchTest::Start();
    }
    void cleanup()
    {
        TouchTest::NoAnswerLeft();
    }

    void settings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::newRow("missing file") << QByteArray() << 0 << stx() << etx();
        // CommPort is rounded to an integer: 3.7 gives 4, and 2.5 gives 2, rounding half to even;
        // text that is not a number gives 0.
        QTest::newRow("3.7 rounds to 4") << QByteArray("[IDCard]\nCommPort=3.7\n") << 4 << stx() << etx();
        QTest::newRow("2.5 rounds to even") << QByteArray("[IDCard]\nCommPort=2.5\n") << 2 << stx() << etx();
        QTest::newRow("not a number") << QByteArray("[IDCard]\nCommPort=COM1\n") << 0 << stx() << etx();
        // Blank flags fall back to STX and ETX, while ' ; ' is trimmed to ';'.
        QTest::newRow("blank flags") << QByteArray("[IDCard]\nBeginFlag=   \nEndFlag=\n") << 0 << stx()
                                     << etx();
        QTest::newRow("wedge-style flags")
            << QByteArray("[IDCard]\nCommPort=1\nBeginFlag= ; \nEndFlag=?\n") << 1 << ";"
            << "?";
    }
    void settings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, port);
        QFETCH(QString, begin);
        QFETCH(QString, end);
        Ini file;
        // Puts another section before IDCard and a Keep key after its lines, so the rewrite is
        // seen to leave both.
        if (!ini.isEmpty()) file.write("[Other]\nx=1\n" + ini + "Keep=yes\n");
        cCardReader reader(file.path());
        QCOMPARE(reader.commPort(), port);
        QCOMPARE(reader.beginFlag(), begin);
        QCOMPARE(reader.endFlag(), end);
        // Every row expects the same serial settings string.
        QCOMPARE(reader.settings(), QString("9600,N,8,1"));
        // The eight keys end the section in a fixed order, written back as
        // read; other keys and sections stay.
        IniFile f(file.path());
        // With a file, the unrelated Keep key stays ahead of the eight written keys and the Other
        // section is untouched; without a file only the eight keys exist.
        QStringList keys = f.keys("IDCard");
        if (!ini.isEmpty()) {
            QCOMPARE(keys.first(), QString("Keep"));
            QCOMPARE(f.read("Other", "x"), QString("1"));
            keys.removeFirst();
        }
        QCOMPARE(keys, QStringList({"Settings", "CommPort", "BeginFlag", "EndFlag", "FlagSample1",
                                    "FlagSample2", "FlagSample3", "FlagSample4"}));
        QCOMPARE(f.read("IDCard", "CommPort"), QString::number(port));
        QCOMPARE(f.read("IDCard", "BeginFlag"), begin);
        // The samples hold fixed values whatever flags are set: sample 2 uses ';' and '?', sample
        // 4 the STX and ETX markers.
        QCOMPARE(f.read("IDCard", "FlagSample2"), QString(";12345678?"));
        QCOMPARE(f.read("IDCard", "FlagSample4"), stx() + "12345678" + etx());
        // A second start leaves the file as it is.
        const QByteArray once = file.read();
        cCardReader again(file.path());
        QCOMPARE(file.read(), once);
    }

    void framing_data()
    {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QString>("left");
        // The buffer keeps text across calls, so a frame split over two reads still completes.
        QTest::newRow("split over two reads")
            << QStringList{stx() + "123", "45" + etx()} << QStringList{"12345"} << "";
        QTest::newRow("garbage around a frame")
            << QStringList{"ab" + stx() + "777" + etx() + "cd"} << QStringList{"777"} << "";
        // After the first frame is emitted the whole buffer is cleared, dropping the second frame
        // with it.
        QTest::newRow("two frames: the first only")
            << QStringList{stx() + "1" + etx() + stx() + "2" + etx()} << QStringList{"1"} << "";
        QTest::newRow("empty frame") << QStringList{stx() + etx()} << QStringList{} << "";
        QTest::newRow("end marker before begin")
            << QStringList{etx() + "9" + stx() + "88"} << QStringList{} << etx() + "9" + stx() + "88";
        QTest::newRow("missing end marker")
            << QStringList{stx() + "123", "456"} << QStringList{} << stx() + "123456";
        QTest::newRow("blanks at chunk ends")
            << QStringList{" " + stx() + "12 ", " 34" + etx() + " "} << QStringList{"1234"} << "";
        // Exactly 1000 characters are kept; 999 plus 2 makes 1001 and empties the buffer.
        QTest::newRow("1000 characters stay")
            << QStringList{QString(1000, 'x')} << QStringList{} << QString(1000, 'x');
        QTest::newRow("1001 characters are dropped")
            << QStringList{QString(999, 'x'), "yy"} << QStringList{} << "";
        QTest::newRow("a frame after an overflow")
            << QStringList{QString(1001, 'x'), stx() + "5" + etx()} << QStringList{"5"} << "";
    }
    void framing()
    {
        QFETCH(QStringList, chunks);
        QFETCH(QStringList, cards);
        QFETCH(QString, left);
        Ini file;
        cCardReader reader(file.path());
        // The spy records each OnReaded emission; argument 0 is the card text.
        QSignalSpy spy(&reader, &cCardReader::OnReaded);
        for (const QString& c : chunks)
            reader.ReceiveText(c);
        QStringList got;
        for (const auto& args : spy)
            got << args.at(0).toString();
        QCOMPARE(got, cards);
        QCOMPARE(reader.buffer(), left);
    }

    void configuredMarkers()
    {
        Ini file;
        file.write("[IDCard]\nBeginFlag=;\nEndFlag=?\n");
        cCardReader reader(file.path());
        QSignalSpy spy(&reader, &cCardReader::OnReaded);
        // With ';' and '?' configured, the wedge-style sample frames just as STX and ETX do.
        reader.ReceiveText(";12345678?");
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString("12345678"));
    }

    // The real line: what the reader sends arrives in pieces.
    void overSerialLine()
    {
        // Two linked pseudo terminals: the reader opens a() through the COM2 mapping under
        // [Ports], and the peer writes on b().
        PtyPair pty;
        QVERIFY2(pty.isReady(), qPrintable(pty.error()));
        Ini file;
        file.write(QString("[IDCard]\nCommPort=2\n[Ports]\nCOM2=%1\n").arg(pty.a()).toUtf8());
        cCardReader reader(file.path());
        reader.InitComm();
        QVERIFY2(reader.isPortOpen(), qPrintable(reader.lastError()));
        QSignalSpy spy(&reader, &cCardReader::OnReaded);

        QSerialPort peer;
        peer.setPortName(pty.b());
        QVERIFY(peer.open(QIODevice::ReadWrite));
        // Waits up to two seconds for each write to flush; a failed QVERIFY inside the lambda only
        // returns from the lambda.
        auto send = [&](const QByteArray& bytes) {
            peer.write(bytes);
            QVERIFY(peer.waitForBytesWritten(2000));
        };

        send("\x02"
             "900");
        // QTRY_COMPARE spins the event loop until the bytes arrive; a partial frame sits in the
        // buffer and raises no signal.
        QTRY_COMPARE(reader.buffer(), stx() + "900");
        QCOMPARE(spy.size(), 0);
        send("0001\x03");
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString("9000001"));

        // A stream far beyond the buffer without a frame empties it; the
        // next frame still reads.
        send(QByteArray(1500, 'z'));
        // 1500 bytes may arrive over several reads, so only a size under the limit is checked, not
        // an empty buffer.
        QTRY_VERIFY(reader.buffer().size() < 1000);
        send("\x02"
             "9000003\x03");
        QTRY_COMPARE(spy.size(), 2);
        QCOMPARE(spy.at(1).at(0).toString(), QString("9000003"));

        // No end marker: nothing is raised, the text waits in the buffer.
        send("\x02"
             "4242");
        QTRY_COMPARE(reader.buffer(), stx() + "4242");
        QCOMPARE(spy.size(), 2);
    }

    void portThatCannotOpen()
    {
        Ini file;
        file.write("[IDCard]\nCommPort=3\n[Ports]\nCOM3=/nonexistent/ttyX\n");
        QString notice;
        // Queues an answer for the error dialog that saves its message and rejects it, so InitComm
        // does not block.
        ModalAnswerer::enqueue([&](QWidget* w) {
            notice = w->findChild<QLabel*>("lblMessage")->text();
            static_cast<QDialog*>(w)->reject();
        });
        cCardReader reader(file.path());
        reader.InitComm();
        QVERIFY(!reader.isPortOpen());
        QVERIFY2(notice.startsWith("打开端口错误\n") && notice.contains("/nonexistent/ttyX"),
                 qPrintable(notice));
    }

    void noPortNoNotice()
    {
        Ini file;
        cCardReader reader(file.path());
        // With no CommPort the port stays 0: no open is attempted and no dialog is queued or
        // shown.
        reader.InitComm();
        QVERIFY(!reader.isPortOpen());
        QVERIFY(ModalAnswerer::answered().isEmpty());
    }

    // The wedge state, desktop and dialog variants.
    void wedge_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("keys"); // ";" "?" (Shift) "/" (no shift) digits, "n" numpad 5
        QTest::addColumn<QString>("readed");
        QTest::addColumn<bool>("reading");
        // A '?' without a preceding ';' reads nothing, an unshifted '/' does not end the card,
        // numpad 5 counts as a digit, and a second ';' restarts the number.
        QTest::newRow("desktop card") << int(cCardWedge::Desktop) << ";123?"
                                      << "123" << false;
        QTest::newRow("desktop ? without ;") << int(cCardWedge::Desktop) << "12?"
                                             << "" << false;
        QTest::newRow("dialog ? without ;") << int(cCardWedge::Dialog) << "12?"
                                            << "" << false;
        QTest::newRow("slash without shift") << int(cCardWedge::Dialog) << ";12/"
                                             << "" << true;
        QTest::newRow("numpad digits") << int(cCardWedge::Dialog) << ";1n?"
                                       << "15" << false;
        QTest::newRow("new ; restarts") << int(cCardWedge::Dialog) << ";12;34?"
                                        << "34" << false;
    }
    void wedge()
    {
        QFETCH(int, variant);
        QFETCH(QString, keys);
        QFETCH(QString, readed);
        QFETCH(bool, reading);
        cCardWedge w;
        // Maps each character to its virtual key and modifiers; digits use Key0 plus the digit
        // value.
        for (QChar c : keys) {
            if (c == ';')
                w.keyDown(VK::OemSemicolon, Qt::NoModifier, cCardWedge::Variant(variant));
            else if (c == '?')
                w.keyDown(VK::OemSlash, Qt::ShiftModifier, cCardWedge::Variant(variant));
            else if (c == '/')
                w.keyDown(VK::OemSlash, Qt::NoModifier, cCardWedge::Variant(variant));
            else if (c == 'n')
                w.keyDown(VK::Numpad0 + 5, Qt::KeypadModifier, cCardWedge::Variant(variant));
            else
                w.keyDown(VK::Key0 + c.digitValue(), Qt::NoModifier, cCardWedge::Variant(variant));
        }
        QCOMPARE(w.msReaded, readed);
        QCOMPARE(w.mbReading, reading);
    }
};

QTEST_MAIN(tst_CardReader)
#include "tst_CardReader.moc"
