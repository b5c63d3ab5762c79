/*
 * Tests the customer-display helpers in a temporary application folder. initTestCase writes a POLE
 * command file and creates the global business object on a demo SQLite database. Each test writes
 * a display type into setting 210 and a port into 211, then calls OpenDisplay, DisplayWelcome and
 * CloseDisplay. One test checks that unusable settings still give a display object that is not
 * open. The other opens the far end of a pseudo-terminal pair and reads the exact bytes each
 * command sends. cleanupTestCase deletes both globals.
 */
#ifndef Q_MOC_RUN // moc cannot parse <compare>
#include "CBusiness.h"
#endif
#include "AppPath.h"
#include "CCustomerDisplay.h"
#include "DemoDb.h"
#include "IniFile.h"
#include "modDisplay.h"
#include "modPublic.h"
#include "PtyPair.h"

#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

// Opening, greeting and closing the customer display from the settings.
class tst_Display : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QSqlDatabase m_db;

    // Polls the peer in 20 ms read waits until at least n bytes have arrived or five seconds pass.
    // The result can hold more than n bytes, or fewer on timeout, so callers compare the whole
    // buffer.
    static QByteArray readExactly(QSerialPort& port, int n)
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

private Q_SLOTS:
    void initTestCase()
    {
        SetAppPath(m_dir.path());
        QDir(m_dir.path()).mkpath("display");
        QFile f(m_dir.filePath("display/POLE.dsp"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Welcome sends W and Clear sends C. ShowBill fills {table} and {total} from values given
        // to SetValue, which is what openGreetAndClose reads back from the peer.
        f.write("[Commands]\nWelcome=W\nClear=C\nShowBill={table}={total}\n");
        f.close();
        m_db = DemoDb::open("sqlite", "display");
        gBusiness = new CBusiness;
        QVERIFY(gBusiness->Init(m_db));
    }
    void cleanupTestCase()
    {
        delete gCustomerDisplay;
        gCustomerDisplay = nullptr;
        delete gBusiness;
        gBusiness = nullptr;
    }

    void notConfigured_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("port");
        // Every row must leave the display unopened: an empty type, an all-blank type, or the POLE
        // type with port COM5 or LPT1.
        QTest::newRow("no type") << ""
                                 << "COM1";
        QTest::newRow("blank type") << "   "
                                    << "COM1";
        QTest::newRow("COM5") << "POLE"
                              << "COM5";
        QTest::newRow("not a port") << "POLE"
                                    << "LPT1";
    }
    // The program runs on with a display that does nothing.
    void notConfigured()
    {
        QFETCH(QString, type);
        QFETCH(QString, port);
        QVERIFY(gBusiness->Setting().SetSetting(210, type));
        QVERIFY(gBusiness->Setting().SetSetting(211, port));
        OpenDisplay();
        QVERIFY(gCustomerDisplay);
        QVERIFY(!gCustomerDisplay->isOpen());
        DisplayWelcome();
        CloseDisplay();
        QVERIFY(!gCustomerDisplay);
        // Used while absent: made on the spot, unopened.
        CustomerDisplay().SetValue("total", "1.00");
        QVERIFY(!CustomerDisplay().Command("ShowBill"));
        QVERIFY(gCustomerDisplay);
    }

    void openGreetAndClose()
    {
        PtyPair pty;
        QVERIFY2(pty.isReady(), qPrintable(pty.error()));
        // The settings name the port COM2, and the Ports section of MAIN.INI maps that name to the
        // pseudo-terminal device, so no physical serial port is needed.
        IniFile(m_dir.filePath("MAIN.INI")).write("Ports", "COM2", pty.a());
        // The padded type still selects POLE.dsp.
        QVERIFY(gBusiness->Setting().SetSetting(210, " POLE "));
        QVERIFY(gBusiness->Setting().SetSetting(211, "com2")); // any letter case
        QSerialPort peer;
        peer.setPortName(pty.b());
        QVERIFY(peer.open(QIODevice::ReadWrite));

        OpenDisplay();
        QVERIFY2(gCustomerDisplay->isOpen(), qPrintable(gCustomerDisplay->lastError()));
        DisplayWelcome();
        QCOMPARE(readExactly(peer, 1), QByteArray("W"));
        CustomerDisplay().SetValue("table", "101");
        CustomerDisplay().SetValue("total", "88.00");
        QVERIFY(CustomerDisplay().Command("ShowBill"));
        // {table}={total} becomes 101=88.00, which is nine bytes.
        QCOMPARE(readExactly(peer, 9), QByteArray("101=88.00"));
        CloseDisplay(); // "Clear" goes out before the port closes
        QCOMPARE(readExactly(peer, 1), QByteArray("C"));
        QVERIFY(!gCustomerDisplay);
    }
};

QTEST_MAIN(tst_Display)
#include "tst_Display.moc"
