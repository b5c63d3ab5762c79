/*
 * Tests the display-type parser and renderer, the port-name and line-setting helpers, the customer
 * display, and each cash-drawer way from end to end. Site builds a throwaway program folder
 * holding display/POLE.dsp and a MAIN.INI whose [Ports] entries point COM and LPT names at pty
 * ends or plain files. Peer opens the other pty end and reads back what the code under test wrote.
 * Data-driven slots pair a _data function of rows with a body that fetches one row per run. Tests
 * that need a pty check isReady first and report its error.
 */
#include "CCashDrawer.h"
#include "CCustomerDisplay.h"
#include "cDisplayType.h"
#include "DevicePorts.h"
#include "IniFile.h"
#include "PtyPair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

// The pole display and the cash drawer over real serial lines (socat pty
// pairs) and real device files.
class tst_CustomerDisplay : public QObject
{
    Q_OBJECT

    static QByteArray gbk(const char* utf8)
    {
        // These are the expected bytes for text in the GB18030 encoding that POLE.dsp declares.
        return QStringEncoder("GB18030").encode(QString::fromUtf8(utf8));
    }

    // A program folder with one display type and the ports mapped to files.
    struct Site
    {
        // The folder and everything written into it go away when the Site is destroyed.
        QTemporaryDir dir;
        explicit Site(const QByteArray& dsp = QByteArray())
        {
            // display/ is created even without a type file, so a lookup finds the folder but no
            // type.
            QDir(dir.path()).mkpath("display");
            if (!dsp.isEmpty()) write("display/POLE.dsp", dsp);
        }
        QString path() const { return dir.path(); }
        void write(const QString& rel, const QByteArray& content) const
        {
            QFile f(dir.filePath(rel));
            f.open(QIODevice::WriteOnly);
            f.write(content);
        }
        void mapPort(const QString& name, const QString& device) const
        {
            // This writes the override into the [Ports] section of the site's MAIN.INI, which
            // ComPortDevice and LptPortDevice read on each call.
            IniFile(dir.filePath("MAIN.INI")).write("Ports", name, device);
        }
    };

    static QByteArray poleType()
    {
        // This type has an Init sequence, one non-ASCII command, one command with widths and a
        // [Values] reference, and one command of raw bytes that includes a zero.
        return "# test pole display\n"
               "[Port]\nSettings=9600,N,8,1\nEncoding=GB18030\nInit=\\x1B\\x40\n"
               "[Commands]\n"
               "Clear=\\x0C\n"
               "Welcome=\\x0C欢迎光临\n"
               "ShowBill=\\x0C{table:-8}{total:8}{$total}\n"
               "OpenCashDrawer=\\x1Bp\\x00\\x3C\\xFF\n"
               "[Values]\n"
               "total=\\x1Bs2{value}\\r\n";
    }

    // The peer end of the line, reading whatever the device sent.
    struct Peer
    {
        QSerialPort port;
        bool open(const QString& path)
        {
            port.setPortName(path);
            return port.open(QIODevice::ReadWrite);
        }
        // It polls in 20 ms read waits for up to 5 s and returns whatever arrived, which may be
        // short or longer than n, so the comparison that follows shows the mismatch.
        QByteArray readExactly(int n)
        {
            QByteArray got;
            (void)QTest::qWaitFor(
                [&] {
                    if (port.bytesAvailable() > 0 || port.waitForReadyRead(20)) got += port.readAll();
                    return got.size() >= n;
                },
                5000);
            return got;
        }
    };

private Q_SLOTS:
    void parseErrors_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        // Each expected message carries the line number counted from 1, after the origin name
        // passed to parse.
        QTest::newRow("bad escape") << QByteArray("[Commands]\nClear=\\q\n") << ":2: unknown escape";
        QTest::newRow("short hex") << QByteArray("[Commands]\nClear=\\x1\n")
                                   << ":2: \\x needs two hex digits";
        QTest::newRow("no section") << QByteArray("Clear=\\x0C\n") << ":1: key outside a section";
        QTest::newRow("unknown section") << QByteArray("[Lamp]\n") << ":1: unknown section";
        QTest::newRow("no equals") << QByteArray("[Commands]\nClear\n") << ":2: expected key=value";
        // "{total" has one "{" and no "}", so the brace count fails.
        QTest::newRow("unbalanced") << QByteArray("[Commands]\nShowBill={total\n") << ":2: unbalanced";
        // Only GB18030, ASCII and UTF-8 are accepted.
        QTest::newRow("encoding") << QByteArray("[Port]\nEncoding=EBCDIC\n") << ":2: unknown encoding";
    }
    void parseErrors()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        cDisplayType t;
        QString error;
        QVERIFY(!t.parse(QString::fromUtf8(text), "x.dsp", &error));
        // The message must start with the origin, "x.dsp", and name the line.
        QVERIFY2(error.startsWith("x.dsp") && error.contains(message), qPrintable(error));
    }

    void render_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("welcome in GBK") << "Welcome" << QByteArray("\x0C") + gbk("欢迎光临");
        // Trace: table "A01*2" is 5 columns, left-aligned in 8, so three spaces follow. Total
        // "128.50" is 6 columns, right-aligned in 8, so two spaces lead. {$total} then expands the
        // total [Values] template with {value} set to 128.50.
        QTest::newRow("widths and value template") << "ShowBill"
                                                   << QByteArray("\x0C"
                                                                 "A01*2   "
                                                                 "  128.50"
                                                                 "\x1Bs2"
                                                                 "128.50\r");
        // The explicit size 5 keeps the zero byte and what follows it.
        QTest::newRow("bytes incl. NUL and 0xFF") << "OpenCashDrawer" << QByteArray("\x1Bp\x00\x3C\xFF", 5);
        QTest::newRow("command name any case") << "clear" << QByteArray("\x0C");
        // OrderMenu is not defined in poleType, so render returns an empty array.
        QTest::newRow("unknown command sends nothing") << "OrderMenu" << QByteArray();
    }
    void render()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, expected);
        cDisplayType t;
        QString error;
        QVERIFY2(t.parse(QString::fromUtf8(poleType()), "POLE.dsp", &error), qPrintable(error));
        // "Total" is upper-case on purpose: render lowers the keys, so {total} and {$total} still
        // find it.
        QCOMPARE(t.render(command, {{"table", "A01*2"}, {"Total", "128.50"}}), expected);
        // Init is expanded with no values.
        QCOMPARE(t.init(), QByteArray("\x1B\x40"));
    }

    void widthsCountDoubleByteColumns()
    {
        cDisplayType t;
        // Trace for "大厅1": it is 2+2+1 = 5 columns. {t:6} pads one space in front. {t:-3} chops
        // from the end, 5 → 4 → 2 columns ("大"), then pads one space.
        QVERIFY(t.parse("[Commands]\nA={t:6}|{t:-3}|\n", "w.dsp"));
        // A Chinese character counts two columns: right-aligned keeps the last
        // columns, left-aligned the first and pads what a halved character left.
        QCOMPARE(t.render("A", {{"t", "大厅1"}}), QByteArray(" ") + gbk("大厅") + "1|" + gbk("大") + " |");
    }

    void portNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::newRow("COM1") << "COM1" << 1;
        QTest::newRow("lower case") << "com2" << 2;
        QTest::newRow("blanks") << " COM4 " << 4;
        // Only COM1 to COM4 exist here.
        QTest::newRow("COM5") << "COM5" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("other") << "LPT1" << 0;
    }
    void portNames()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        QCOMPARE(PortNumber(name, "COM", 4), number);
    }

    void deviceMapping()
    {
        Site site;
        const QString ini = site.dir.filePath("MAIN.INI");
        // MAIN.INI does not exist yet, so the defaults /dev/ttyS<n-1> and /dev/lp<n-1> apply.
        QCOMPARE(ComPortDevice(1, ini), QString("/dev/ttyS0"));
        QCOMPARE(ComPortDevice(4, ini), QString("/dev/ttyS3"));
        QCOMPARE(LptPortDevice(2, ini), QString("/dev/lp1"));
        site.mapPort("COM1", "/dev/ttyUSB0");
        QCOMPARE(ComPortDevice(1, ini), QString("/dev/ttyUSB0"));
        // Mapping COM1 leaves the other ports on their defaults.
        QCOMPARE(ComPortDevice(2, ini), QString("/dev/ttyS1"));
    }

    void serialSettings_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("ok");
        QTest::newRow("default") << "9600,N,8,1" << true;
        // Parity is accepted in lower case.
        QTest::newRow("even 7 2") << "4800,e,7,2" << true;
        QTest::newRow("missing field") << "9600,N,8" << false;
        QTest::newRow("parity") << "9600,X,8,1" << false;
        QTest::newRow("bits") << "9600,N,9,1" << false;
        QTest::newRow("baud") << "fast,N,8,1" << false;
    }
    void serialSettings()
    {
        QFETCH(QString, settings);
        QFETCH(bool, ok);
        QSerialPort p;
        QString error;
        QCOMPARE(ApplySerialSettings(p, settings, &error), ok);
        // The error text is set exactly when the settings are refused.
        QCOMPARE(error.isEmpty(), ok);
    }

    // Nothing configured, or configured wrong: the object stays unopened and
    // every call is harmless.
    void unopenedDoesNothing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no type") << "" << 1 << "no customer display";
        QTest::newRow("no port") << "POLE" << 0 << "no customer display";
        // No file VFD220.dsp exists in display/.
        QTest::newRow("unknown type") << "VFD220" << 1 << "not found";
        // The slash is refused before any file lookup.
        QTest::newRow("path in type") << "../POLE" << 1 << "invalid display type";
        // COM3 is mapped below to a path that does not exist, so the type loads and then opening
        // the port fails with the device path in the message.
        QTest::newRow("port missing") << "POLE" << 3 << "/nonexistent/tty";
    }
    void unopenedDoesNothing()
    {
        QFETCH(QString, type);
        QFETCH(int, port);
        QFETCH(QString, reason);
        Site site(poleType());
        site.mapPort("COM3", "/nonexistent/tty");
        CCustomerDisplay d(site.path());
        QVERIFY(!d.Open(type, port));
        QVERIFY(!d.isOpen());
        QVERIFY2(d.lastError().contains(reason), qPrintable(d.lastError()));
        // None of these may fail the test or crash: Command returns false, and Close can be called
        // twice.
        d.SetValue("total", "1.00");
        QVERIFY(!d.Command("Welcome"));
        QVERIFY(!d.Command("Clear"));
        d.Close();
        d.Close();
    }

    void badTypeFileIsNotOpened()
    {
        Site site("[Commands]\nWelcome=\\z\n");
        PtyPair pty;
        QVERIFY2(pty.isReady(), qPrintable(pty.error()));
        // A real pty is mapped, so the failure can only come from the type file, which Open loads
        // before the port.
        site.mapPort("COM1", pty.a());
        CCustomerDisplay d(site.path());
        QVERIFY(!d.Open("pole", 1));
        // The file is matched in any case, "pole" to POLE.dsp, and the message names the file and
        // its line.
        QVERIFY2(d.lastError().contains("POLE.dsp:2"), qPrintable(d.lastError()));
    }

    void bytesOnTheLine()
    {
        Site site(poleType());
        PtyPair pty;
        QVERIFY2(pty.isReady(), qPrintable(pty.error()));
        // The display writes to end a and the peer reads end b.
        site.mapPort("COM2", pty.a());
        Peer peer;
        QVERIFY(peer.open(pty.b()));

        CCustomerDisplay d(site.path());
        QVERIFY2(d.Open(" pole ", 2), qPrintable(d.lastError())); // type name trimmed, any case
        // The Init bytes arrive before any command is sent.
        QCOMPARE(peer.readExactly(2), QByteArray("\x1B\x40"));

        QVERIFY(d.Command("Welcome"));
        const QByteArray welcome = QByteArray("\x0C") + gbk("欢迎光临");
        QCOMPARE(peer.readExactly(welcome.size()), welcome);

        d.SetValue("table", "A01*2");
        // Values set here are stored under lower-cased keys and filled in when ShowBill renders.
        d.SetValue("total", "128.50");
        QVERIFY(d.Command("ShowBill"));
        const QByteArray bill("\x0C"
                              "A01*2   "
                              "  128.50"
                              "\x1Bs2"
                              "128.50\r");
        // These are the same bytes as the "widths and value template" render row, now read off the
        // line.
        QCOMPARE(peer.readExactly(bill.size()), bill);

        QVERIFY(d.Command("Clear"));
        d.Close(); // the clear is on the line before the port closes
        QCOMPARE(peer.readExactly(1), QByteArray("\x0C"));
        QVERIFY(!d.isOpen());
        // After Close, a command sends nothing and returns false.
        QVERIFY(!d.Command("Welcome"));
    }

    void displayTypesList()
    {
        Site site(poleType());
        site.write("display/EPSON.dsp", "[Commands]\n");
        // x.DSP is left out because the ".dsp" ending is matched case-sensitively, and readme.txt
        // is left out because of its ending.
        site.write("display/x.DSP", "");
        site.write("display/readme.txt", "");
        QStringList types = CCustomerDisplay::DisplayTypes(site.path());
        // The list is sorted here, so the comparison does not depend on the order of the listing.
        types.sort();
        QCOMPARE(types, QStringList({"EPSON", "POLE"}));
    }

    void shippedTypesParse()
    {
        // The shipped types are read from the source tree named by QOV_SOURCE_DIR. An empty list
        // fails the test, so a wrong path cannot pass silently.
        const QDir dir(qEnvironmentVariable("QOV_SOURCE_DIR") + "/Site/files/display");
        const QStringList files = dir.entryList({"*.dsp"}, QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString& f : files) {
            cDisplayType t;
            QString error;
            QVERIFY2(t.load(dir.filePath(f), &error), qPrintable(error));
            // Every shipped type must define these six commands. OpenCashDrawer is optional,
            // because the display way then sends nothing.
            for (const char* c : {"Welcome", "ShowBill", "OrderMenu", "Change", "CheckOut", "Clear"})
                QVERIFY2(t.hasCommand(c), qPrintable(f + ": " + c));
        }
    }

    // ---- cash drawer
    void drawerByLpt_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("device"); // the mapped device is there
        QTest::addColumn<bool>("written");
        QTest::newRow("LPT2 with blanks") << " LPT2 " << true << true;
        QTest::newRow("lower case") << "lpt2" << true << true;
        // LPT4 is beyond LPT3, so PortNumber gives 0 and nothing is written.
        QTest::newRow("LPT4") << "LPT4" << true << false;
        // The mapped path is not created, so WriteToDevice must fail rather than make a file.
        QTest::newRow("device missing") << "LPT2" << false << false;
    }
    void drawerByLpt()
    {
        QFETCH(QString, setting);
        QFETCH(bool, device);
        QFETCH(bool, written);
        Site site;
        // A plain file stands for the port device.
        const QString dev = site.dir.filePath("lp1");
        // An empty plain file stands in for the port device.
        if (device) site.write("lp1", QByteArray());
        site.mapPort("LPT2", dev);
        CCashDrawer drawer(site.path());
        QCOMPARE(drawer.OpenByLpt(setting), written);
        QFile f(dev);
        if (written) {
            QVERIFY(f.open(QIODevice::ReadOnly));
            // This is the fixed pulse from LptPulse, all seven bytes.
            QCOMPARE(f.readAll(), QByteArray("\x1B\x70\x00\x3C\xFF\r\n", 7));
        } else {
            // Nothing is written, and a missing device is not made.
            QCOMPARE(f.exists(), device);
            // For a missing file, size() is 0, so this also holds when device is false.
            QCOMPARE(f.size(), 0);
            QVERIFY(!drawer.lastError().isEmpty());
        }
        // The failure message names the missing device path.
        if (!device) QVERIFY2(drawer.lastError().contains(dev), qPrintable(drawer.lastError()));
    }

    void drawerBySerial()
    {
        Site site;
        PtyPair pty;
        QVERIFY2(pty.isReady(), qPrintable(pty.error()));
        site.mapPort("COM2", pty.a());
        Peer peer;
        QVERIFY(peer.open(pty.b()));
        CCashDrawer drawer(site.path());
        // The port name is given in lower case and the baud rate is changed from the default.
        QVERIFY2(drawer.OpenBySerial("com2", "4800,N,8,1", "ABC"), qPrintable(drawer.lastError()));
        // The command is followed by one carriage return.
        QCOMPARE(peer.readExactly(4), QByteArray("ABC\r"));
        // COM5 is refused by name before any port is touched.
        QVERIFY(!drawer.OpenBySerial("COM5", "9600,N,8,1", "ABC"));
        // Bad parity fails in ApplySerialSettings, before the port opens.
        QVERIFY(!drawer.OpenBySerial("COM2", "9600,Q,8,1", "ABC"));
        QVERIFY(drawer.lastError().contains("invalid line settings"));
    }

    void drawerByProgram()
    {
        Site site;
        const QString marker = site.dir.filePath("opened");
        // A shell script named .exe is used, so that finding the name without regard to case is
        // exercised on a case-sensitive file system.
        site.write("OpenCashDrawer.exe", QString("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
        QFile::setPermissions(site.dir.filePath("OpenCashDrawer.exe"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        site.write("notes.txt", "");
        CCashDrawer drawer(site.path());
        QVERIFY(!drawer.OpenByProgram("../OpenCashDrawer.exe"));
        // The file exists but is not executable.
        QVERIFY(!drawer.OpenByProgram("notes.txt")); // not a program
        QVERIFY(!drawer.OpenByProgram("missing.exe"));
        // The blanks are trimmed and the name matches OpenCashDrawer.exe in any letter case.
        QVERIFY2(drawer.OpenByProgram(" opencashdrawer.EXE "), qPrintable(drawer.lastError()));
        // The program runs detached, so the test polls for the file it touches.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
    }

    // Which way the checkout's drawer takes: the first switch that is on.
    void drawerWayOrder_data()
    {
        QTest::addColumn<QStringList>("on");
        QTest::addColumn<QString>("expected");
        QTest::newRow("serial wins over display") << QStringList{"201", "212"} << "serial";
        QTest::newRow("display before lpt") << QStringList{"212", "205"} << "display";
        QTest::newRow("lpt before program") << QStringList{"205", "208"} << "lpt";
        QTest::newRow("program") << QStringList{"208"} << "program";
        // With every switch off, Open returns false and no way is used.
        QTest::newRow("all off") << QStringList{} << "none";
    }
    void drawerWayOrder()
    {
        QFETCH(QStringList, on);
        QFETCH(QString, expected);
        Site site(poleType());
        // One pty carries the serial drawer on COM1 and the other carries the pole display on
        // COM2, so the output of each way can be told apart.
        PtyPair serial, pole;
        QVERIFY(serial.isReady() && pole.isReady());
        site.mapPort("COM1", serial.a());
        site.mapPort("COM2", pole.a());
        const QString lpt = site.dir.filePath("lp0");
        site.write("lp0", QByteArray()); // the port device
        site.mapPort("LPT1", lpt);
        const QString marker = site.dir.filePath("program-ran");
        site.write("drawer.sh", QString("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
        // The script must be executable, or the program way would fail before starting.
        QFile::setPermissions(site.dir.filePath("drawer.sh"), QFile::ReadOwner | QFile::ExeOwner);

        CCustomerDisplay display(site.path());
        QVERIFY(display.Open("POLE", 2));
        Peer serialPeer, polePeer;
        QVERIFY(serialPeer.open(serial.b()));
        QVERIFY(polePeer.open(pole.b()));
        // The Init bytes are consumed first, so a later read on the pole sees only the
        // OpenCashDrawer bytes.
        QCOMPARE(polePeer.readExactly(2), QByteArray("\x1B\x40")); // init

        // The serial command "/n" should arrive as the three bytes "/n\r".
        const QHash<int, QString> values{
            {202, "COM1"}, {203, "9600,N,8,1"}, {204, "/n"}, {206, "LPT1"}, {209, "drawer.sh"}};
        auto get = [&](int n) {
            if (values.contains(n)) return values.value(n);
            // The switches that are on use "true" and "True" to cover letter case, and every other
            // number reads "False".
            return on.contains(QString::number(n)) ? QString(n == 201 ? "true" : "True") : QString("False");
        };
        CCashDrawer drawer(site.path());
        // Open succeeds only when some way is chosen.
        QCOMPARE(drawer.Open(get, &display), expected != "none");
        if (expected == "serial") QCOMPARE(serialPeer.readExactly(3), QByteArray("/n\r"));
        if (expected == "display") QCOMPARE(polePeer.readExactly(5), QByteArray("\x1Bp\x00\x3C\xFF", 5));
        if (expected == "program") QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
        // The printer-port file grows only on the lpt way.
        QCOMPARE(QFileInfo(lpt).size() > 0, expected == "lpt");
        if (expected != "serial")
            QCOMPARE(serialPeer.port.bytesAvailable() + (serialPeer.port.waitForReadyRead(50) ? 1 : 0), 0);
        if (expected != "program") {
            // The marker is checked after letting events run once, to show that no program was
            // started on the other ways.
            QTest::qWait(0);
            QVERIFY(!QFile::exists(marker));
        }
    }
};

// This creates the application object that the serial ports and detached processes need, then runs
// every private slot in order.
QTEST_MAIN(tst_CustomerDisplay)
#include "tst_CustomerDisplay.moc"
