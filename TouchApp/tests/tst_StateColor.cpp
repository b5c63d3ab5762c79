/*
 * Checks GetStateColor and SetStateColors against a COLOR.INI kept in a temporary directory that
 * is set as the application path. It covers how keys are built from form, control, state and
 * colour kind, how stored text is read, and which values are written back. It also checks the
 * conversion between OLE colour numbers (0x00BBGGRR) and QColor. init deletes the file before each
 * test, so every test starts with no stored colours.
 */
#include "AppPath.h"
#include "IniFile.h"
#include "modColor.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// State colours from COLOR.INI: read, defaulted and written on first use.
class tst_StateColor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // COLOR.INI sits in the temporary directory that initTestCase made the application path.
    QString file() const { return m_dir.filePath("COLOR.INI"); }
    // Replaces the whole file with content. The file is closed when f goes out of scope.
    void write(const QByteArray& content)
    {
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private Q_SLOTS:
    void initTestCase() { SetAppPath(m_dir.path()); }
    void init() { QFile::remove(file()); }

    // Keys are control_StateName_BackColor or _ForeColor. which 0 gives back; 1 and 2 give fore.
    // States 2 and 42 have no name, which leaves a double underscore.
    void keys_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("key");
        QTest::newRow("free background") << 4 << 0 << "ctlTables_Free_BackColor";
        QTest::newRow("which 2 is foreground") << 4 << 2 << "ctlTables_Free_ForeColor";
        QTest::newRow("default") << 0 << 1 << "ctlTables_Default_ForeColor";
        QTest::newRow("selected") << 1 << 0 << "ctlTables_Selected_BackColor";
        QTest::newRow("all") << 3 << 0 << "ctlTables_All_BackColor";
        QTest::newRow("in use") << 5 << 0 << "ctlTables_InUsing_BackColor";
        QTest::newRow("checking out") << 6 << 0 << "ctlTables_CheckOuting_BackColor";
        QTest::newRow("is null") << 7 << 0 << "ctlTables_IsNull_BackColor";
        QTest::newRow("enabled") << 8 << 0 << "ctlTables_Enabled_BackColor";
        QTest::newRow("disabled") << 9 << 0 << "ctlTables_Disabled_BackColor";
        QTest::newRow("state 2 has no name") << 2 << 1 << "ctlTables__ForeColor";
        QTest::newRow("unknown state") << 42 << 0 << "ctlTables__BackColor";
    }
    // First use writes the default under the key and answers it.
    void keys()
    {
        QFETCH(int, state);
        QFETCH(int, which);
        QFETCH(QString, key);
        // The default passed in, 12632256, is returned and written as the only key of the section.
        QCOMPARE(GetStateColor("frmTableStates", "ctlTables", state, which, 12632256), 12632256);
        IniFile ini(file());
        QCOMPARE(ini.keys("frmTableStates"), QStringList{key});
        QCOMPARE(ini.read("frmTableStates", key), QString("12632256"));
    }

    // Reading takes the leading digits of the stored text, and the rest is ignored. Blank text is
    // replaced by the default and written back; any other text stays as stored. Text without
    // digits reads as 0. A value beyond 32 bits gives the default but keeps its text.
    void values_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("stored"); // after the call
        QTest::newRow("stored colour") << QByteArray("255") << 255 << "255";
        QTest::newRow("blank is replaced") << QByteArray("   ") << 777 << "777";
        QTest::newRow("system colour") << QByteArray("-2147483633") << -2147483633 << "-2147483633";
        QTest::newRow("leading number") << QByteArray("65280 green") << 65280 << "65280 green";
        QTest::newRow("not a number is black") << QByteArray("red") << 0 << "red";
        QTest::newRow("beyond 32 bits answers the default")
            << QByteArray("99999999999") << 777 << "99999999999";
    }
    void values()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        QFETCH(QString, stored);
        // A section with one key, the one that state 1 and which 0 of cmdDish look up.
        write("[frmBillInfo]\ncmdDish_Selected_BackColor=" + value + "\n");
        QCOMPARE(GetStateColor("frmBillInfo", "cmdDish", 1, 0, 777), expected);
        QCOMPARE(IniFile(file()).read("frmBillInfo", "cmdDish_Selected_BackColor"), stored);
    }

    // SetStateColors stores the palette's colours as OLE numbers when the keys are missing. For
    // (10, 20, 30) that is 10 + 20·256 + 30·65536 = 1971210.
    void setStateColors()
    {
        QWidget form;
        form.setObjectName("frmTableStates");
        auto* b = new QPushButton(&form);
        b->setObjectName("ctlTables");
        QPalette p = b->palette();
        p.setColor(QPalette::Button, QColor(10, 20, 30));
        p.setColor(QPalette::ButtonText, QColor(1, 2, 3));
        b->setPalette(p);
        // First use: the current colours become the stored ones.
        SetStateColors(b, 4);
        IniFile ini(file());
        QCOMPARE(ini.read("frmTableStates", "ctlTables_Free_BackColor"),
                 QString::number(10 | 20 << 8 | 30 << 16));
        QCOMPARE(ini.read("frmTableStates", "ctlTables_Free_ForeColor"),
                 QString::number(1 | 2 << 8 | 3 << 16));
        // Keys are written back colour first, then fore colour.
        QCOMPARE(ini.keys("frmTableStates"),
                 QStringList({"ctlTables_Free_BackColor", "ctlTables_Free_ForeColor"})); // back, then fore
        // A site's edit shows on the next change of state.
        ini.write("frmTableStates", "ctlTables_InUsing_BackColor", QString::number(255)); // red
        // Switching to state 5 reads the InUsing key. 255 has only the low byte set, which is red,
        // so Button becomes (255, 0, 0).
        SetStateColors(b, 5);
        QCOMPARE(b->palette().color(QPalette::Button), QColor(255, 0, 0));
    }

    void colourNumbers()
    {
        // Bytes run low to high as red, green, blue: 0x00C0FFC0 gives red 0xC0 = 192, green 255,
        // blue 192.
        QCOMPARE(OleToColor(0x00C0FFC0), QColor(192, 255, 192));
        QCOMPARE(ColorToOle(QColor(192, 255, 255)), 0x00FFFFC0);
        // With the high bit set, the conversion is only required to give a valid colour, not the
        // byte split above.
        QVERIFY(OleToColor(int(0x8000000F)).isValid()); // button face
    }
};

QTEST_MAIN(tst_StateColor)
#include "tst_StateColor.moc"
