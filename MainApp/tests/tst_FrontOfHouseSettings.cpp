// The front-of-house settings dialog on both engines: what it shows, what it
// stores under which number and key, what the till then does, two
// administrators at once, and the three drawer tests on real ports.
#include "MainTestKit.h"

#include "../../Outside/BusinessObj/tests/BusinessFixture.h"
#include "CCashDrawer.h"
#include "CControl.h"
#include "CSetting.h"
#include "IniFile.h"
#include "ModalAnswerer.h"
#include "PtyPair.h"
#include "WriterRace.h"
#include "frm_sm_Setting.h"
#include "modConfig.h"
#include "modPublic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QRadioButton>
#include <QSerialPort>
#include <QTest>

// Each data-driven slot either runs once per database engine through TestDb::addEngineRows or
// loops over TestDb::engines() itself; cleanup() resets the shared hooks after every slot.
class tst_FrontOfHouseSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Resets the three process-wide pieces the slots change, so one slot's printer list, pending
    // modal answers or connection never reach the next slot.
    void cleanup()
    {
        frm_sm_Setting::printerSource() = [] { return QStringList(); };
        ModalAnswerer::clear();
        gConnection = QSqlDatabase();
    }
    // With an empty printer list, the printer box holds only its default entry unless a slot
    // installs its own list.
    void initTestCase() { frm_sm_Setting::printerSource() = [] { return QStringList(); }; }
    // Each row carries one engine name in the "engine" column, which the slot fetches before
    // setting up its Site.
    void loadShowsStored_data() { TestDb::addEngineRows(); }
    void loadShowsStored();
    void freshDatabase_data() { TestDb::addEngineRows(); }
    void freshDatabase();
    void carry_data();
    void carry();
    void eachTabStored_data() { TestDb::addEngineRows(); }
    void eachTabStored();
    void tillFollowsCarry_data();
    void tillFollowsCarry();
    void tillFollowsTotalTickets_data();
    void tillFollowsTotalTickets();
    void tillFollowsAuthorisation_data();
    void tillFollowsAuthorisation();
    void twoAdministrators_data() { TestDb::addEngineRows(); }
    void twoAdministrators();
    void handEditedDrawerKept_data();
    void handEditedDrawerKept();
    void drawerChoiceStored_data();
    void drawerChoiceStored();
    void receiptTextsAllOrNone();
    void receiptTextsWaitForAnotherWriter();
    void printers_data();
    void printers();
    void serialTest();
    void lptTest();
    void programTest_data();
    void programTest();
};

namespace {

// A back office folder, a restaurant database and gConnection on it.
struct Site
{
    // The folder that holds MAIN.INI and the other files the dialog reads and writes.
    MainTestKit kit;
    BusinessFixture f;
    // gConnection is set only after the fixture succeeds, because the dialog is built without a
    // connection argument and works on gConnection.
    bool setUp(const QString& engine, const QString& tag)
    {
        if (!f.setUp(engine, tag)) return false;
        gConnection = f.db;
        return true;
    }
    // Opens MAIN.INI again on every call, so it sees what the dialog wrote after the last read.
    QString ini(const QString& section, const QString& key)
    {
        return IniFile(kit.file("MAIN.INI")).read(section, key);
    }
    // Stands in for a hand edit of MAIN.INI made before the dialog is opened.
    void setIni(const QString& section, const QString& key, const QString& value)
    {
        IniFile(kit.file("MAIN.INI")).write(section, key, value);
    }
    // Reads the stored text of one sys_Setting row, chosen by its Type and Attribute pair.
    QString dbSetting(const QString& type, const QString& attribute)
    {
        return f.scalar("SELECT Content FROM sys_Setting WHERE Type = ? AND Attribute = ?", {type, attribute})
            .toString();
    }
    // Reads one receipt text from prn_Setting by its SettingName.
    QString prn(const QString& name)
    {
        return f.scalar("SELECT SettingValue FROM prn_Setting WHERE SettingName = ?", {name}).toString();
    }
};

// Answers a message box with OK, keeping its text.
ModalAnswerer::Action answerOK(QString* text)
{
    // The text is taken only when the modal is a QMessageBox, but any modal is still answered. The
    // pointer must stay valid until the action runs or is cleared.
    return [text](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) *text = box->text();
        ModalAnswerer::click("cmdOK")(w);
    };
}

// Applies and answers the one message box it may show; the box's text.
QString applyAnswering(frm_sm_Setting& dlg, bool* applied = nullptr)
{
    // An empty result means Apply showed no message box.
    QString text;
    // Clears first, so a leftover answer cannot take the box this Apply shows.
    ModalAnswerer::clear();
    ModalAnswerer::enqueue(answerOK(&text));
    const bool ok = dlg.Apply();
    if (applied) *applied = ok;
    // Clears again because, when Apply showed no box, the queued action would still point at the
    // local text after this function returns.
    ModalAnswerer::clear();
    return text;
}

} // namespace

// Seeds values through CSetting, CControl and raw prn_Setting rows, then checks that a newly built
// dialog shows each one.
void tst_FrontOfHouseSettings::loadShowsStored()
{
    QFETCH(QString, engine);
    Site s;
    QVERIFY(s.setUp(engine, "fohload"));
    CSetting set(s.f.db, s.kit.dir());
    CControl ctl(s.f.db);
    // Setting 200 is the carry threshold, so "0.3" selects the threshold option and fills its box.
    QVERIFY(set.SetSetting(200, "0.3"));
    QVERIFY(ctl.SaveControl(301, false));
    QVERIFY(ctl.SaveControl(1001, true));
    // Setting 303 belongs to cboCheckUser[2], since the check-user boxes run from 301 upward; "2"
    // selects index 2.
    QVERIFY(set.SetSetting(303, "2"));
    QVERIFY(set.SetSetting(304, " 1"));
    QVERIFY(set.SetSetting(205, "True"));
    QVERIFY(set.SetSetting(206, "LPT3"));
    QVERIFY(set.SetSetting(1102, "80"));
    // The key is stored in lower case, yet the company name still appears, on both engines.
    QVERIFY(s.f.exec("INSERT INTO prn_Setting (SettingName, SettingValue) VALUES ('companyname', '聚福楼')"));
    QVERIFY(s.f.exec("INSERT INTO prn_Setting (SettingName, SettingValue) VALUES ('ToPrintWelcome', 'True')"));
    // A lower-case "true" in prn_Setting leaves chkAboutUs unchecked, while "True" checks
    // chkWelcome: these flags are compared exactly.
    QVERIFY(s.f.exec("INSERT INTO prn_Setting (SettingName, SettingValue) VALUES ('ToPrintAboutUs', 'true')"));
    frm_sm_Setting dlg;
    QVERIFY(dlg.optCarrySetting[1]->isChecked());
    QVERIFY(dlg.cboCarrySetting->isEnabled());
    QCOMPARE(dlg.cboCarrySetting->currentText(), QString("0.3"));
    QVERIFY(!dlg.chkOrderMenu_PrintTotalBillRemote->isChecked());
    QVERIFY(dlg.chkOrderMenu_PrintTotalBillLocal->isChecked()); // catalogue default
    QVERIFY(dlg.chkBOM_AutoSaleOut->isChecked());
    QCOMPARE(dlg.cboCheckUser[2]->currentIndex(), 2);
    QCOMPARE(dlg.cboCheckUser[3]->currentIndex(), 0); // " 1" is no mode
    QVERIFY(dlg.optOpenCashDrawerLPT->isChecked());
    QVERIFY(dlg.optLpt[3]->isChecked());
    QCOMPARE(dlg.txtWidth->text(), QString("80"));
    QCOMPARE(dlg.cboCompanyName->currentText(), QString("聚福楼"));
    QVERIFY(dlg.chkWelcome->isChecked());
    QVERIFY(!dlg.chkAboutUs->isChecked());
    QCOMPARE(dlg.tabMain->currentIndex(), 0);
    // Each check-user box offers three modes, matching the indices 0 to 2 used by the
    // authorisation slot.
    QCOMPARE(dlg.cboCheckUser[0]->count(), 3);
}

// With every sys_Setting row deleted, the dialog falls back to a 0.5 threshold, no drawer, COM1
// and a display box with no files listed.
void tst_FrontOfHouseSettings::freshDatabase()
{
    QFETCH(QString, engine);
    Site s;
    QVERIFY(s.setUp(engine, "fohfresh"));
    QVERIFY(s.f.exec("DELETE FROM sys_Setting"));
    frm_sm_Setting dlg;
    QVERIFY(dlg.optCarrySetting[1]->isChecked());
    QCOMPARE(dlg.cboCarrySetting->currentText(), QString("0.5"));
    QVERIFY(dlg.optNoCashDrawer->isChecked());
    QVERIFY(dlg.optComm[1]->isChecked());
    QCOMPARE(dlg.cboDisplayType->count(), 1);
    // Opening stores the defaults it read.
    QCOMPARE(s.dbSetting("Business", "CarrySetting"), QString("0.5"));
    QCOMPARE(s.ini("Business", "CashDrawerSettings"), QString("9600,N,8,1"));
    // Apply without a change writes nothing the dialog did not change.
    s.f.exec("DELETE FROM sys_Setting");
    QCOMPARE(applyAnswering(dlg), QString());
    QCOMPARE(s.f.count("sys_Setting"), 0);
    QCOMPARE(s.f.count("prn_Setting", "SettingName = 'Welcome'"), 0);
}

// "stored" is what sys_Setting holds afterwards; every refused row keeps the seeded 0.4.
void tst_FrontOfHouseSettings::carry_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("stored");
    // The box is disabled when option 0 is chosen, so its letters are never checked and an empty
    // value is stored.
    QTest::newRow("none, letters left in the box") << 0 << "abc" << true << "";
    // The text is trimmed: " 0.3 " is stored as "0.3", while ".5" is stored exactly as typed.
    QTest::newRow("threshold with blanks") << 1 << " 0.3 " << true << "0.3";
    QTest::newRow("threshold without leading zero") << 1 << ".5" << true << ".5";
    // Whole units store "1" whatever the box holds.
    QTest::newRow("whole units") << 2 << "0.7" << true << "1";
    QTest::newRow("zero refused") << 1 << "0" << false << "0.4";
    QTest::newRow("negative refused") << 1 << "-2" << false << "0.4";
    QTest::newRow("one refused") << 1 << "1.0" << false << "0.4";
    QTest::newRow("empty refused") << 1 << "" << false << "0.4";
    QTest::newRow("letters refused") << 1 << "abc" << false << "0.4";
}

// Starts every row from 0.4 so a refused value shows up as unchanged.
void tst_FrontOfHouseSettings::carry()
{
    QFETCH(int, option);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, stored);
    Site s;
    QVERIFY(s.setUp("sqlite", "fohcarry"));
    QVERIFY(CSetting(s.f.db).SetSetting(200, "0.4"));
    frm_sm_Setting dlg;
    dlg.optCarrySetting[option]->click();
    // Only the threshold option enables the box.
    QCOMPARE(dlg.cboCarrySetting->isEnabled(), option == 1);
    dlg.cboCarrySetting->setEditText(text);
    // A second change, read back through control 902 at the end, shows whether Apply went on past
    // the carry check.
    dlg.chkUnPrintCheckBill->setChecked(true);
    bool applied = false;
    const QString message = applyAnswering(dlg, &applied);
    QCOMPARE(applied, accepted);
    QCOMPARE(message.isEmpty(), accepted);
    // The refusal text is compared exactly, so changing the dialog's message breaks this row.
    if (!accepted) QCOMPARE(message, QString("请输入小于1的数字！"));
    QCOMPARE(s.dbSetting("Business", "CarrySetting"), stored);
    // A refused carry stops everything before the first write.
    QCOMPARE(CControl(s.f.db).CheckControl(902), accepted);
}

// Changes something on every tab, then checks where each change landed: sys_Setting, sys_Control,
// MAIN.INI or prn_Setting.
void tst_FrontOfHouseSettings::eachTabStored()
{
    QFETCH(QString, engine);
    Site s;
    QVERIFY(s.setUp(engine, "fohtabs"));
    QDir(s.kit.dir()).mkpath("display");
    // Three empty files give two display entries, and entry 1 is later stored as Type "EPSON", so
    // the stored name drops the extension.
    for (const char* f : {"EPSON.dsp", "x.DSP", "readme.txt"}) QFile(s.kit.file(QString("display/") + f)).open(QIODevice::WriteOnly);
    // Two installed printers plus the default entry make index 2 "Receipt".
    frm_sm_Setting::printerSource() = [] { return QStringList{"Kitchen", "Receipt"}; };
    frm_sm_Setting dlg;
    QCOMPARE(dlg.cboDisplayType->count(), 2);
    dlg.optCarrySetting[2]->click();
    dlg.chkSentMenu_WithSumOfService->setChecked(true);
    dlg.chkOrderMenu_PrintNothing->setChecked(true);
    // cboCheckUser[9] set to index 1 is stored as "1" under CheckUser/JustCheckOut.
    dlg.cboCheckUser[9]->setCurrentIndex(1);
    dlg.cboPrinterName->setCurrentIndex(2);
    // Number fields keep their leading number: "80mm" becomes "80", " 7.5" becomes "7.5", and
    // "abc" becomes "0".
    dlg.txtWidth->setText("80mm");
    dlg.txtMarginLeft->setText(" 7.5");
    dlg.txtMarginTop->setText("abc");
    // Quotes and a semicolon must come back exactly as typed, stored in a single row.
    dlg.cboWelcome->setEditText("It's \"good\"; DROP TABLE x");
    dlg.chkPrintRemark->setChecked(true);
    dlg.optOpenCashDrawer->click();
    // optComm[3] is stored as "COM3"; cboDisplayComm index 1 likewise becomes "COM2".
    dlg.optComm[3]->click();
    dlg.cboOutput->setEditText("OPEN");
    dlg.cboDisplayType->setCurrentIndex(1);
    dlg.cboDisplayComm->setCurrentIndex(1);
    QCOMPARE(applyAnswering(dlg), QString());
    QCOMPARE(s.dbSetting("Business", "CarrySetting"), QString("1"));
    QVERIFY(CControl(s.f.db).CheckControl(100));
    QVERIFY(CControl(s.f.db).CheckControl(303));
    // Besides its flag, PrintNothing has a remark row in sys_Control, compared here exactly.
    QCOMPARE(s.f.scalar("SELECT Remark FROM sys_Control WHERE ModuleName = 'OrderMenu' AND ControlName = 'PrintNothing'").toString(),
             QString("不打印任何分单"));
    QCOMPARE(s.dbSetting("CheckUser", "JustCheckOut"), QString("1"));
    QCOMPARE(s.ini("LocalPrint", "PrinterName"), QString("Receipt"));
    QCOMPARE(s.ini("LocalPrint", "Width"), QString("80"));
    QCOMPARE(s.ini("LocalPrint", "MarginLeft"), QString("7.5"));
    QCOMPARE(s.ini("LocalPrint", "MarginTop"), QString("0"));
    QCOMPARE(s.prn("Welcome"), QString("It's \"good\"; DROP TABLE x"));
    QCOMPARE(s.prn("ToPrintRemark"), QString("True"));
    QCOMPARE(s.f.count("prn_Setting", "SettingName = 'Welcome'"), 1);
    QCOMPARE(s.ini("Business", "OpenCashDrawer"), QString("True"));
    QCOMPARE(s.ini("Business", "CashDrawerComm"), QString("COM3"));
    QCOMPARE(s.ini("Business", "CashDrawerOutput"), QString("OPEN"));
    QCOMPARE(s.ini("Display", "Type"), QString("EPSON"));
    QCOMPARE(s.ini("Display", "Comm"), QString("COM2"));
    // The serial drawer was chosen, so the display's drawer flag is written False.
    QCOMPARE(s.ini("Display", "OpenCashDrawer"), QString("False"));
    // Choosing the display's drawer switches the serial one off.
    dlg.optDisplayOpenCashDrawer->click();
    QCOMPARE(applyAnswering(dlg), QString());
    QCOMPARE(s.ini("Business", "OpenCashDrawer"), QString("False"));
    QCOMPARE(s.ini("Display", "OpenCashDrawer"), QString("True"));
}

// "due" tells how SumToPay must relate to the unrounded amount; the bill's tail decides the
// threshold rows.
void tst_FrontOfHouseSettings::tillFollowsCarry_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QString>("due"); // "exact", "up", "down"
    QTest::newRow("no rounding") << 0 << "" << "exact";
    // A 0.37 tail is at least the 0.01 threshold, so 20.37 becomes 21; against 0.99 it rounds down
    // to 20.
    QTest::newRow("low threshold rounds up") << 1 << "0.01" << "up";
    QTest::newRow("high threshold rounds down") << 1 << "0.99" << "down";
    QTest::newRow("whole units") << 2 << "" << "down";
}

// The rows are settings, so each row loops over the engines itself.
void tst_FrontOfHouseSettings::tillFollowsCarry()
{
    QFETCH(int, option);
    QFETCH(QString, threshold);
    QFETCH(QString, due);
    for (const QString& engine : TestDb::engines()) {
        Site s;
        QVERIFY(s.setUp(engine, "fohduecarry"));
        {
            frm_sm_Setting dlg;
            dlg.optCarrySetting[option]->click();
            if (option == 1) dlg.cboCarrySetting->setEditText(threshold);
            QCOMPARE(applyAnswering(dlg), QString());
        }
        // The till: a fresh business object reads the catalogue as it starts.
        const QString bill = s.f.open("A01");
        QVERIFY(!bill.isEmpty());
        QCOMPARE(s.f.send(bill, {BusinessFixture::item("M01", "红烧肉", 1, Currency::parse("20.37").value(),
                                                        Currency::parse("20.37").value())})
                     .size(),
                 1);
        QVERIFY(s.f.settlePrinting());
        const Currency toPay = s.f.money("SELECT SumToPay FROM bi_TempBill WHERE BillID = ?", {bill});
        // The unrounded amount is rebuilt as SumToPay minus SumOfCarry, so service or other
        // charges need not be known here.
        const Currency exact = toPay - s.f.money("SELECT SumOfCarry FROM bi_TempBill WHERE BillID = ?", {bill});
        // Truncates to whole units in raw money units: 20.37 gives 20.00, and rounding up then
        // expects 21.00.
        const qint64 whole = exact.raw() / Currency::Scale * Currency::Scale;
        // Without a fractional tail, rounding up, rounding down and no rounding would all give the
        // same amount.
        QVERIFY2(exact.raw() != whole, "the test bill needs a tail");
        const qint64 expected = due == "exact" ? exact.raw() : due == "up" ? whole + Currency::Scale : whole;
        QCOMPARE(toPay.raw(), expected);
    }
}

// The expected printer IDs are listed in sorted order, to match the query's ORDER BY; "print
// nothing" empties the list even with both boxes checked.
void tst_FrontOfHouseSettings::tillFollowsTotalTickets_data()
{
    QTest::addColumn<bool>("remote");
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("nothing");
    QTest::addColumn<QStringList>("printers");
    QTest::newRow("both") << true << true << false << QStringList{"LOCALP", "P1"};
    QTest::newRow("remote only") << true << false << false << QStringList{"P1"};
    QTest::newRow("local only") << false << true << false << QStringList{"LOCALP"};
    QTest::newRow("neither") << false << false << false << QStringList{};
    QTest::newRow("print nothing") << true << true << true << QStringList{};
}

// Counts the total-bill jobs the till queued for this bill, matched by their title text.
void tst_FrontOfHouseSettings::tillFollowsTotalTickets()
{
    QFETCH(bool, remote);
    QFETCH(bool, local);
    QFETCH(bool, nothing);
    QFETCH(QStringList, printers);
    for (const QString& engine : TestDb::engines()) {
        Site s;
        QVERIFY(s.setUp(engine, "fohtickets"));
        {
            frm_sm_Setting dlg;
            dlg.chkOrderMenu_PrintTotalBillRemote->setChecked(remote);
            dlg.chkOrderMenu_PrintTotalBillLocal->setChecked(local);
            dlg.chkOrderMenu_PrintNothing->setChecked(nothing);
            QCOMPARE(applyAnswering(dlg), QString());
        }
        const QString bill = s.f.open("A01");
        QCOMPARE(s.f.send(bill, {BusinessFixture::item("M01", "红烧肉", 1, 20, 18)}).size(), 1);
        QVERIFY(s.f.settlePrinting());
        QSqlQuery q(s.f.db);
        q.prepare("SELECT PrinterID FROM prn_PrintJob WHERE BillID = ? AND Title = ? ORDER BY PrinterID");
        q.addBindValue(bill);
        q.addBindValue(QString("点菜总单"));
        QVERIFY(q.exec());
        QStringList got;
        while (q.next()) got << q.value(0).toString();
        QCOMPARE(got, printers);
    }
}

// "operation" indexes cboCheckUser and stores as setting 301 plus that index; "position" is the
// mode index, so operation 9 is setting 310.
void tst_FrontOfHouseSettings::tillFollowsAuthorisation_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("position");
    QTest::newRow("free dish, always ask") << 0 << 1;
    QTest::newRow("discount, never ask") << 4 << 2;
    QTest::newRow("settle at paid, ask when lacking") << 9 << 0;
}

void tst_FrontOfHouseSettings::tillFollowsAuthorisation()
{
    QFETCH(int, operation);
    QFETCH(int, position);
    for (const QString& engine : TestDb::engines()) {
        Site s;
        QVERIFY(s.setUp(engine, "fohauth"));
        // Start from another mode so the change is real.
        QVERIFY(CSetting(s.f.db).SetSetting(301 + operation, position == 1 ? "2" : "1"));
        {
            frm_sm_Setting dlg;
            dlg.cboCheckUser[operation]->setCurrentIndex(position);
            QCOMPARE(applyAnswering(dlg), QString());
        }
        // The mode the till's authorisation rule runs on.
        QCOMPARE(s.f.biz->Setting().GetCheckUserMode(301 + operation), position);
    }
}

// Two connections to one database: each dialog is built, and later applied, while gConnection
// points at its own connection.
void tst_FrontOfHouseSettings::twoAdministrators()
{
    QFETCH(QString, engine);
    Site s;
    QVERIFY(s.setUp(engine, "fohtwo"));
    // The reopened connection keeps the name "second", and gConnection is pointed back at the
    // first one before that dialog is built.
    QSqlDatabase second = TestDb::reopen(s.f.db, "second");
    gConnection = s.f.db;
    frm_sm_Setting first;
    gConnection = second;
    frm_sm_Setting other;
    // Different settings: both kept.
    first.chkUnShowCanceled->setChecked(true);
    other.cboCheckUser[1]->setCurrentIndex(1);
    other.optCarrySetting[0]->click();
    gConnection = s.f.db;
    QCOMPARE(applyAnswering(first), QString());
    gConnection = second;
    QCOMPARE(applyAnswering(other), QString());
    // Changes to different settings are both kept: control 901 from the first dialog, CancelMenu
    // and the cleared carry from the other.
    QVERIFY(CControl(s.f.db).CheckControl(901));
    QCOMPARE(s.dbSetting("CheckUser", "CancelMenu"), QString("1"));
    QCOMPARE(s.dbSetting("Business", "CarrySetting"), QString());
    // The same setting: the later one is told and does not overwrite.
    first.cboCheckUser[1]->setCurrentIndex(2);
    gConnection = s.f.db;
    const QString message = applyAnswering(first);
    QVERIFY2(message.contains("(302)"), qPrintable(message));
    // The conflict shows up both in the message, as "(302)", and in conflicts() as "S302"; the
    // other administrator's value stays.
    QCOMPARE(first.conflicts(), QStringList{"S302"});
    QCOMPARE(s.dbSetting("CheckUser", "CancelMenu"), QString("1"));
    // Drops gConnection's hold on the first connection before the Site closes.
    gConnection = QSqlDatabase();
}

// "com" is the optComm index that should be checked, 0 for none; "shown" is the radio button's
// object name.
void tst_FrontOfHouseSettings::handEditedDrawerKept_data()
{
    QTest::addColumn<QString>("serialFlag");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("exeFlag");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("com");
    QTest::addColumn<QString>("serialAfter");
    QTest::addColumn<QString>("exeAfter");
    // The lower-case flag still counts as on, and "com2" selects optComm[2] while staying stored
    // exactly as typed.
    QTest::newRow("lower-case flag and port") << "true" << "com2" << "False" << "optOpenCashDrawer" << 2 << "True" << "False";
    // Both flags are on, so the serial way is shown and kept, and the program flag is written
    // False.
    QTest::newRow("serial before program, as the till") << "True" << "COM1" << "True" << "optOpenCashDrawer" << 1 << "True" << "False";
    // An unknown port checks no optComm button, yet COM5 stays stored.
    QTest::newRow("unknown port") << "True" << "COM5" << "False" << "optOpenCashDrawer" << 0 << "True" << "False";
    QTest::newRow("program only") << "False" << "COM1" << "TRUE" << "optOpenCashDrawerEXE" << 1 << "False" << "True";
}

void tst_FrontOfHouseSettings::handEditedDrawerKept()
{
    QFETCH(QString, serialFlag);
    QFETCH(QString, port);
    QFETCH(QString, exeFlag);
    QFETCH(QString, shown);
    QFETCH(int, com);
    QFETCH(QString, serialAfter);
    QFETCH(QString, exeAfter);
    Site s;
    QVERIFY(s.setUp("sqlite", "fohhand"));
    s.setIni("Business", "OpenCashDrawer", serialFlag);
    s.setIni("Business", "CashDrawerComm", port);
    s.setIni("Business", "OpenCashDrawerExe", exeFlag);
    frm_sm_Setting dlg;
    QVERIFY(dlg.findChild<QRadioButton*>(shown)->isChecked());
    // Only optComm[com] may be checked among ports 1 to 4.
    for (int i = 1; i <= 4; ++i) QCOMPARE(dlg.optComm[i]->isChecked(), i == com);
    // An unrelated change makes Apply actually write, so the test shows whether the drawer keys
    // are rewritten.
    dlg.chkUnPrintCheckBill->setChecked(true);
    QCOMPARE(applyAnswering(dlg), QString());
    // The port stays as it was and the way shown, the one the till used,
    // stays the only one on: the till goes on as before.
    QCOMPARE(s.ini("Business", "CashDrawerComm"), port);
    QCOMPARE(s.ini("Business", "OpenCashDrawer"), serialAfter);
    QCOMPARE(s.ini("Business", "OpenCashDrawerExe"), exeAfter);
}

void tst_FrontOfHouseSettings::drawerChoiceStored_data()
{
    // Flags 201, 205, 208, 212 as edited by hand, the way the administrator
    // chooses ("" for none: another setting is changed), the flags after.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("after");
    const QString F = "False", T = "True";
    QTest::newRow("serial and printer port on, program chosen")
        << QStringList{T, T, F, F} << "optOpenCashDrawerEXE" << QStringList{F, F, T, F};
    // With all four on, choosing the printer port leaves only 205 True.
    QTest::newRow("all on, printer port chosen") << QStringList{T, T, T, T} << "optOpenCashDrawerLPT" << QStringList{F, T, F, F};
    QTest::newRow("printer port and program on, display chosen")
        << QStringList{F, T, T, F} << "optDisplayOpenCashDrawer" << QStringList{F, F, F, T};
    QTest::newRow("lower-case flags, no drawer chosen") << QStringList{"true", "TRUE", F, F} << "optNoCashDrawer" << QStringList{F, F, F, F};
    // The serial flag comes first when both are on, so it alone survives.
    QTest::newRow("two on, the shown way kept") << QStringList{T, T, F, F} << "" << QStringList{T, F, F, F};
}

void tst_FrontOfHouseSettings::drawerChoiceStored()
{
    QFETCH(QStringList, before);
    QFETCH(QString, choice);
    QFETCH(QStringList, after);
    // Index i of before and after matches flags[i].
    const int flags[] = {201, 205, 208, 212};
    Site s;
    QVERIFY(s.setUp("sqlite", "fohway"));
    for (int i = 0; i < 4; ++i) QVERIFY(CSetting(s.f.db, s.kit.dir()).SetSetting(flags[i], before[i]));
    // Every way fails where the till can see which one it took.
    s.setIni("Ports", "COM1", s.kit.file("no-such-com"));
    s.setIni("Ports", "LPT1", s.kit.file("no-such-lpt/lp0"));
    QVERIFY(CSetting(s.f.db, s.kit.dir()).SetSetting(209, "absent-drawer.sh"));
    {
        frm_sm_Setting dlg;
        if (choice.isEmpty())
            dlg.chkUnPrintCheckBill->setChecked(true);
        else
            dlg.findChild<QRadioButton*>(choice)->click();
        QCOMPARE(applyAnswering(dlg), QString());
    }
    // As the till reads them: its settings object, and the way it opens.
    auto get = [&](int n) { return s.f.biz->Setting().GetSetting(n, QString()); };
    for (int i = 0; i < 4; ++i) QCOMPARE(get(flags[i]), after[i]);
    CCashDrawer drawer(s.kit.dir());
    QVERIFY(!drawer.Open(get, nullptr));
    // Checks the flags in the same order as the drawer: the first True flag decides which missing
    // thing its error must name.
    const QString marker = after[0] == "True"   ? "no-such-com"
                           : after[1] == "True" ? "no-such-lpt"
                           : after[2] == "True" ? "absent-drawer.sh"
                                                : "";
    if (marker.isEmpty())
        QCOMPARE(drawer.lastError(), QString());
    else
        QVERIFY2(drawer.lastError().contains(marker), qPrintable(drawer.lastError()));
    // Opened again, the dialog shows the choice.
    frm_sm_Setting again;
    // With no choice made, the serial way kept by the earlier rows must be the one shown.
    QVERIFY(again.findChild<QRadioButton*>(choice.isEmpty() ? "optOpenCashDrawer" : choice)->isChecked());
}

// A trigger refuses only the Welcome insert, yet the company name must stay old too: the receipt
// texts are written together or not at all.
void tst_FrontOfHouseSettings::receiptTextsAllOrNone()
{
    Site s;
    QVERIFY(s.setUp("sqlite", "fohprn"));
    QVERIFY(s.f.exec("INSERT INTO prn_Setting (SettingName, SettingValue) VALUES ('CompanyName', 'Old name')"));
    QVERIFY(s.f.exec("INSERT INTO prn_Setting (SettingName, SettingValue) VALUES ('Welcome', 'Old welcome')"));
    QVERIFY(s.f.exec("CREATE TRIGGER refuse BEFORE INSERT ON prn_Setting WHEN NEW.SettingName = 'Welcome' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    frm_sm_Setting dlg;
    dlg.cboCompanyName->setEditText("New name");
    dlg.cboWelcome->setEditText("New welcome");
    // The message is not checked here; only the stored values are.
    applyAnswering(dlg);
    QCOMPARE(s.prn("CompanyName"), QString("Old name"));
    QCOMPARE(s.prn("Welcome"), QString("Old welcome"));
    QVERIFY(s.f.exec("DROP TRIGGER refuse"));
    // The same dialog is applied again once the trigger is gone, with no re-entry of the texts.
    applyAnswering(dlg);
    QCOMPARE(s.prn("CompanyName"), QString("New name"));
    QCOMPARE(s.prn("Welcome"), QString("New welcome"));
    // The new Welcome replaces the old row instead of adding a second one.
    QCOMPARE(s.f.count("prn_Setting", "SettingName = 'Welcome'"), 1);
}

// A till writes when the receipt texts are applied: they wait their turn
// and are stored.
void tst_FrontOfHouseSettings::receiptTextsWaitForAnotherWriter()
{
    Site s;
    QVERIFY(s.setUp("sqlite", "fohprnwait"));
    QVERIFY(s.f.exec("INSERT INTO prn_Setting (SettingName, SettingValue) VALUES ('CompanyName', 'Old name')"));
    frm_sm_Setting dlg;
    dlg.cboCompanyName->setEditText("New name");
    dlg.cboWelcome->setEditText("New welcome");
    // A second connection on the same database file, handed to WriterRace::runHeld with
    // gConnection while the lambda applies the dialog.
    QSqlDatabase holder = TestDb::reopen(s.f.db, "holder");
    const WriterRace::Result result = WriterRace::runHeld(holder, gConnection, [&](QString*) {
        bool applied = false;
        // Succeeds only when Apply showed no message box and returned true.
        return applyAnswering(dlg, &applied).isEmpty() && applied;
    });
    holder.close();
    WriterRace::verifyWaitedAndWrote(result);
    QCOMPARE(s.prn("CompanyName"), QString("New name"));
    QCOMPARE(s.prn("Welcome"), QString("New welcome"));
}

// "selected" is the index shown on opening; index 0 is the default entry, so the stored name must
// match an installed one exactly.
void tst_FrontOfHouseSettings::printers_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("applied");
    QTest::newRow("no print system") << QStringList{} << "Receipt" << 0 << "";
    QTest::newRow("stored printer installed") << QStringList{"Kitchen", "Receipt"} << "Receipt" << 2 << "Receipt";
    QTest::newRow("stored printer gone") << QStringList{"Kitchen"} << "Receipt" << 0 << "";
    // "receipt" does not match "Receipt", so the box falls back to the default entry.
    QTest::newRow("names compared exactly") << QStringList{"receipt"} << "Receipt" << 0 << "";
}

void tst_FrontOfHouseSettings::printers()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, stored);
    QFETCH(int, selected);
    QFETCH(QString, applied);
    Site s;
    QVERIFY(s.setUp("sqlite", "fohprinters"));
    s.setIni("LocalPrint", "PrinterName", stored);
    frm_sm_Setting::printerSource() = [installed] { return installed; };
    frm_sm_Setting dlg;
    QCOMPARE(dlg.cboPrinterName->count(), installed.size() + 1);
    QCOMPARE(dlg.cboPrinterName->itemText(0), QString("(系统默认打印机)"));
    QCOMPARE(dlg.cboPrinterName->currentIndex(), selected);
    // Choosing the shown item again stores what is shown.
    dlg.cboPrinterName->setCurrentIndex(installed.isEmpty() ? 0 : 1);
    dlg.cboPrinterName->setCurrentIndex(selected);
    // A width change makes sure Apply writes something in every row.
    dlg.txtWidth->setText("58");
    applyAnswering(dlg);
    QCOMPARE(s.ini("LocalPrint", "Width"), QString("58"));
    if (selected == 0) return; // an unchanged choice is not written
    QCOMPARE(s.ini("LocalPrint", "PrinterName"), applied);
}

// A pseudo-terminal pair stands in for COM2: the dialog writes to one end and a QSerialPort reads
// the other.
void tst_FrontOfHouseSettings::serialTest()
{
    PtyPair pty;
    QVERIFY2(pty.isReady(), qPrintable(pty.error()));
    Site s;
    QVERIFY(s.setUp("sqlite", "fohserial"));
    s.setIni("Ports", "COM2", pty.a());
    QSerialPort peer;
    peer.setPortName(pty.b());
    QVERIFY(peer.open(QIODevice::ReadOnly));
    frm_sm_Setting dlg;
    dlg.optComm[2]->click();
    QByteArray got;
    // Two test clicks, each expected to add three bytes; the wait stops once 3 × (round + 1) bytes
    // arrive or 5 s pass.
    for (int round = 0; round < 2; ++round) {
        // No message box is expected when the write succeeds, so no answer is queued.
        ModalAnswerer::clear();
        dlg.cmdOpenByComm->click();
        QVERIFY(QTest::qWaitFor([&] {
            got += peer.readAll();
            return got.size() >= 3 * (round + 1);
        }, 5000));
    }
    // Both clicks must send the same three bytes.
    QCOMPARE(got, QByteArray("/n\r/n\r"));
    // A port that is not there: the port error and its reason.
    dlg.optComm[4]->click();
    // COM4 points at a path that does not exist, so the dialog's message box is answered and its
    // text kept.
    s.setIni("Ports", "COM4", s.kit.file("no-such-port"));
    QString text;
    ModalAnswerer::enqueue(answerOK(&text));
    dlg.TestSerial();
    // The text must hold a reason after the five-character port-error prefix.
    QVERIFY2(text.startsWith("端口错误：") && text.size() > 5, qPrintable(text));
    // No test writes a setting.
    QCOMPARE(s.ini("Business", "CashDrawerComm"), QString("COM1"));
}

// A plain file stands in for LPT2, so the bytes the test sends can be read back.
void tst_FrontOfHouseSettings::lptTest()
{
    Site s;
    QVERIFY(s.setUp("sqlite", "fohlpt"));
    const QString port = s.kit.file("lpt2.out");
    QFile(port).open(QIODevice::WriteOnly);
    s.setIni("Ports", "LPT2", port);
    frm_sm_Setting dlg;
    dlg.optLpt[2]->click();
    dlg.cmdOpenByLPT->click();
    QFile f(port);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The explicit length of 7 keeps the embedded zero byte in the comparison.
    QCOMPARE(f.readAll(), QByteArray("\x1B\x70\x00\x3C\xFF\r\n", 7));
    // A port that cannot be opened is a port error with its reason; a
    // device that is not there is never made.
    for (const QString& missing : {s.kit.file("missing/dir/lpt"), s.kit.file("lp9")}) {
        s.setIni("Ports", "LPT2", missing);
        QString text;
        ModalAnswerer::enqueue(answerOK(&text));
        dlg.TestLpt();
        QVERIFY2(text.startsWith("端口错误：") && text.size() > 5, qPrintable(text));
        QVERIFY2(!QFile::exists(missing), qPrintable(missing));
    }
}

// Only a name of a file in the back office folder runs, matched regardless of letter case; missing
// or blank names fail silently, and a path is refused with a message.
void tst_FrontOfHouseSettings::programTest_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<bool>("message");
    QTest::newRow("program of the folder") << "opendrawer.sh" << true << false;
    QTest::newRow("other letter case") << "OpenDrawer.SH" << true << false;
    QTest::newRow("not there: silent") << "absent.sh" << false << false;
    QTest::newRow("empty: silent") << "  " << false << false;
    QTest::newRow("parent folder refused") << "../opendrawer.sh" << false << true;
    QTest::newRow("path refused") << "/bin/sh" << false << true;
}

// The script touches a marker file, so the slot can tell whether it ran.
void tst_FrontOfHouseSettings::programTest()
{
    QFETCH(QString, name);
    QFETCH(bool, runs);
    QFETCH(bool, message);
    Site s;
    QVERIFY(s.setUp("sqlite", "fohexe"));
    const QString marker = s.kit.file("opened");
    {
        QFile script(s.kit.file("opendrawer.sh"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QString("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
        script.close();
        // Without the owner's execute bit, the shell script could not be started.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    frm_sm_Setting dlg;
    dlg.cboCashDrawerExe->setEditText(name);
    bool asked = false;
    // Records whether any modal appeared, whatever its kind, and answers it with OK.
    ModalAnswerer::enqueue([&](QWidget* w) {
        asked = true;
        ModalAnswerer::click("cmdOK")(w);
    });
    dlg.TestProgram();
    // Lets pending events run before "asked" is checked.
    QCoreApplication::processEvents();
    QCOMPARE(asked, message);
    // The program runs apart from the dialog, so the marker may appear later: the slot waits up to
    // 5 s.
    if (runs)
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(marker); }, 5000));
    else
        QVERIFY(!QFile::exists(marker));
}

QTEST_MAIN(tst_FrontOfHouseSettings)
#include "tst_FrontOfHouseSettings.moc"
