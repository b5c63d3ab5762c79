// The tip of the day, the connection monitor and the connection dialog.
#include "MainTestKit.h"

#include "ModalAnswerer.h"
#include "IniFile.h"
#include "TestDb.h"
#include "ctlConnectionBuilder.h"
#include "frm_Help_Tip.h"
#include "frm_sm_Config.h"
#include "frmMain.h"
#include "frmSqlMonitor.h"
#include "modMain.h"
#include "modMsgBox.h"
#include "modPublic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

// Some functions need only the texts that prepareTexts loads; others open the demo database or log
// in. PostgreSQL cases are skipped when TestDb::engines() does not offer that engine.
class tst_MainDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Besides discarding unused answers, cleanup calls MainTestKit::tearDownProgram after every
    // function, since some functions log in and leave a main window and globals behind.
    void cleanup() { ModalAnswerer::clear(); MainTestKit::tearDownProgram(); }
    void tipOrder_data();
    void tipOrder();
    void tipWithoutFile();
    void tipRandomAndOptions();
    void tipInEnglish();
    void tipAfterLogin_data();
    void tipAfterLogin();
    void monitorInterval_data();
    void monitorInterval();
    void monitorEmbeddedAndTimer();
    void monitorListsServerSessions();
    void configPageFromProvider_data();
    void configPageFromProvider();
    void configRefusesAndCancels();
    void configStoresTheServer();
    void standardButtonsInTheLanguage_data();
    void standardButtonsInTheLanguage();
    void configRefusesAMissingFile_data();
    void configRefusesAMissingFile();
};

// Writes one tip per line in UTF-8, truncating any earlier file. A non-empty list gets a final
// newline; an empty list leaves a zero-byte file, which tipWithoutFile uses as a file holding no
// tips.
static void writeTips(const QString& file, const QStringList& lines)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The conditional keeps an empty list from producing a file that holds a single newline.
    f.write(lines.join('\n').toUtf8() + (lines.isEmpty() ? "" : "\n"));
}

// Notes a message box's text, then answers OK.
static ModalAnswerer::Action noteMessage(QString* text)
{
    return [text](QWidget* w) {
        *text = w->findChild<QLabel*>("qt_msgbox_label")->text();
        ModalAnswerer::click("cmdOK")(w);
    };
}

// Loads connection settings, language and edition texts as start-up does, without opening a
// database. kit is not used.
static void prepareTexts(MainTestKit& kit)
{
    Q_UNUSED(kit);
    ReadConnection();
    InitLanguage();
    ApplyEdition();
}

// With random order off, the opening tip is the one after the stored index, and Next wraps around.
// With tips A, B, C and "3" stored, the dialog opens on A and goes B, C, A. With nothing stored it
// opens on B. With "7" stored, past the end of the list, it opens on A.
void tst_MainDialogs::tipOrder_data()
{
    QTest::addColumn<QString>("stored"); // LastShowTip; empty: none
    QTest::addColumn<QStringList>("shown"); // opening tip, then each Next
    QTest::newRow("last shown 3") << "3" << QStringList{"A", "B", "C", "A"};
    QTest::newRow("nothing stored") << "" << QStringList{"B", "C", "A"};
    QTest::newRow("file shrank below the index") << "7" << QStringList{"A", "B"};
}

void tst_MainDialogs::tipOrder()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, shown);
    MainTestKit kit;
    prepareTexts(kit);
    writeTips(kit.file("TIPOFDAY.INI"), {"A", "B", "C"});
    // Random order is turned off so the sequence is fixed.
    SaveSetting(gAppExeName, "Options", "ShowOnRandomize", "0");
    if (!stored.isEmpty()) SaveSetting(gAppExeName, "Options", "LastShowTip", stored);
    frm_Help_Tip* tip = frm_Help_Tip::ShowModeless(nullptr);
    QCOMPARE(tip->tipText(), shown.first());
    for (int i = 1; i < shown.size(); ++i) {
        QTest::mouseClick(tip->findChild<QPushButton*>("cmdNextTip"), Qt::LeftButton);
        QCOMPARE(tip->tipText(), shown[i]);
    }
    // Escape closes like OK and stores the tip shown last.
    QTest::keyClick(tip, Qt::Key_Escape);
    QVERIFY(!tip->isVisible());
    // The index stored is 1-based. The "last shown 3" row ends on A, so it stores "1".
    QCOMPARE(GetSetting(gAppExeName, "Options", "LastShowTip"), QString::number(tip->currentTip()));
    // A second opening reads the file again instead of doubling the list.
    frm_Help_Tip::ShowModeless(nullptr);
    QCOMPARE(tip->tips().size(), 3);
}

void tst_MainDialogs::tipWithoutFile()
{
    MainTestKit kit;
    prepareTexts(kit);
    QFile::remove(kit.file("TIPOFDAY.INI"));
    frm_Help_Tip* tip = frm_Help_Tip::ShowModeless(nullptr);
    // With no tip file, a fixed text is shown in place of a tip.
    QCOMPARE(tip->tipText(), QStringLiteral("没有提示！"));
    QTest::mouseClick(tip->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    // Closing with OK when there are no tips stores index 0.
    QCOMPARE(GetSetting(gAppExeName, "Options", "LastShowTip"), QStringLiteral("0"));
    // An empty file: no tips, "Next" changes nothing.
    writeTips(kit.file("TIPOFDAY.INI"), {});
    frm_Help_Tip::ShowModeless(nullptr);
    QVERIFY(tip->tips().isEmpty());
    // On an empty list, NextTip leaves the index at 0 instead of stepping past the end.
    tip->NextTip();
    QCOMPARE(tip->currentTip(), 0);
}

void tst_MainDialogs::tipRandomAndOptions()
{
    MainTestKit kit;
    prepareTexts(kit);
    writeTips(kit.file("TIPOFDAY.INI"), {"A", "B", "C", "D"});
    frm_Help_Tip* tip = frm_Help_Tip::ShowModeless(nullptr);
    // Random order by default; every tip drawn from the whole list.
    QVERIFY(tip->findChild<QCheckBox*>("chkShowOnRandomize")->isChecked());
    // Over 40 random draws, every index must lie in 1..4 and the text shown must be the entry at
    // index minus 1, so index and text never drift apart.
    for (int i = 0; i < 40; ++i) {
        tip->NextTip();
        QVERIFY(tip->currentTip() >= 1 && tip->currentTip() <= 4);
        QCOMPARE(tip->tipText(), tip->tips()[tip->currentTip() - 1]);
    }
    // Each option is stored the moment it is clicked.
    tip->findChild<QCheckBox*>("chkLoadTipsAtStartup")->click();
    QCOMPARE(GetSetting(gAppExeName, "Options", "ShowAtStartup"), QStringLiteral("1"));
    tip->findChild<QCheckBox*>("chkShowOnRandomize")->click();
    QCOMPARE(GetSetting(gAppExeName, "Options", "ShowOnRandomize"), QStringLiteral("0"));
    // The window's place is kept in twips.
    tip->move(60, 90);
    tip->accept();
    QCOMPARE(GetSetting(gAppExeName, "frm_Help_Tip", "Form_Left"), QStringLiteral("900"));
    QCOMPARE(GetSetting(gAppExeName, "frm_Help_Tip", "Form_Top"), QStringLiteral("1350"));
}

void tst_MainDialogs::tipInEnglish()
{
    MainTestKit kit;
    // The language is saved before prepareTexts so that InitLanguage picks up English.
    SaveSetting("Tavrine", "Language", "Language", "3");
    prepareTexts(kit);
    // With a fixed order and index 0, the first English tip is the one shown.
    SaveSetting(gAppExeName, "Options", "ShowOnRandomize", "0");
    SaveSetting(gAppExeName, "Options", "LastShowTip", "0");
    frm_Help_Tip* tip = frm_Help_Tip::ShowModeless(nullptr);
    QCOMPARE(tip->windowTitle(), QStringLiteral("Tip of the Day"));
    QVERIFY2(tip->tipText().startsWith("Press F7"), qPrintable(tip->tipText()));
}

void tst_MainDialogs::tipAfterLogin_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("shown");
    // Only "1" turns the tip on after login; "0" and any non-number count as off.
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("not a number") << "yes" << false;
}

void tst_MainDialogs::tipAfterLogin()
{
    QFETCH(QString, stored);
    QFETCH(bool, shown);
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "tiplogin");
    SaveSetting(gAppExeName, "Options", "ShowAtStartup", stored);
    QVERIFY(kit.logIn("1001", "1111"));
    // current() is checked for null first, because no tip window exists when it was never opened.
    QCOMPARE(frm_Help_Tip::current() && frm_Help_Tip::current()->isVisible(), shown);
}

void tst_MainDialogs::monitorInterval_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("shown");
    // The text is taken in seconds. Empty, zero, fractions under one second, negatives and
    // non-numbers all fall back to 1 second (1000 ms), and the box then shows "1".
    QTest::newRow("empty") << "" << 1000 << "1";
    QTest::newRow("0") << "0" << 1000 << "1";
    QTest::newRow("0.5") << "0.5" << 1000 << "1";
    QTest::newRow("-3") << "-3" << 1000 << "1";
    QTest::newRow("abc") << "abc" << 1000 << "1";
    QTest::newRow("10") << "10" << 10000 << "10";
    QTest::newRow("2.5") << "2.5" << 2500 << "2.5";
    // 99999999 s is 99999999000 ms, which does not fit in an int. The interval is capped at
    // 2147483000, the largest multiple of 1000 not above INT_MAX (2147483647), while the box keeps
    // the typed text.
    QTest::newRow("longer than a timer holds") << "99999999" << 2147483000 << "99999999";
}

void tst_MainDialogs::monitorInterval()
{
    QFETCH(QString, text);
    QFETCH(int, ms);
    QFETCH(QString, shown);
    MainTestKit kit;
    prepareTexts(kit);
    frmSqlMonitor monitor;
    auto* box = monitor.findChild<QComboBox*>("cboTime");
    box->setCurrentText(text);
    // interval() is read right after the text is set, so a change in the box applies at once.
    QCOMPARE(monitor.interval(), ms);
    QCOMPARE(box->currentText(), shown);
}

void tst_MainDialogs::monitorEmbeddedAndTimer()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "monitor");
    prepareTexts(kit);
    QVERIFY(OpenConnection());
    frmSqlMonitor monitor;
    // On SQLite, Refresh lists one explanatory row instead of sessions, since an embedded file has
    // no other connections to show.
    monitor.Refresh();
    QCOMPARE(monitor.list()->topLevelItemCount(), 1);
    QCOMPARE(monitor.list()->topLevelItem(0)->text(0), QStringLiteral("本地数据库没有其他连接可以列出。"));
    // With auto-refresh off a tick asks nothing; on, it refreshes.
    const int asked = monitor.queries();
    monitor.Timer1_Timer();
    QCOMPARE(monitor.queries(), asked);
    monitor.findChild<QCheckBox*>("chkAuto")->setChecked(true);
    monitor.Timer1_Timer();
    QCOMPARE(monitor.queries(), asked + 1);
}

void tst_MainDialogs::monitorListsServerSessions()
{
    if (!TestDb::engines().contains("postgres")) QSKIP("no PostgreSQL server");
    MainTestKit kit;
    // own is the kit's connection, separate from gConnection opened below, so the server shows at
    // least two sessions.
    QSqlDatabase own = kit.useDemoDatabase("postgres", "sessions");
    prepareTexts(kit);
    QVERIFY(OpenConnection());
    // The test's second session, named so it can be told apart.
    QSqlQuery(own).exec("SET application_name = 'tst_second_session'");
    frmSqlMonitor monitor;
    monitor.Refresh();
    QStringList hosts;
    for (int i = 0; i < monitor.list()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = monitor.list()->topLevelItem(i);
        hosts << row->text(0);
        if (row->text(0).contains("(tst_second_session)")) {
            QCOMPARE(row->text(1), own.userName());
            QCOMPARE(row->text(2), QStringLiteral("idle"));
            QCOMPARE(row->text(3), QStringLiteral("AWAITING COMMAND"));
        }
    }
    QVERIFY2(hosts.filter("(tst_second_session)").size() == 1, qPrintable(hosts.join(" | ")));
    // At least two rows are needed: the kit's session and gConnection.
    QVERIFY(hosts.size() >= 2);
    // A failing query adds the error row to what the list held.
    const int rows = monitor.list()->topLevelItemCount();
    // Closing the global connection makes the next query fail. The rows already listed stay, and
    // exactly one error row is appended after them.
    gConnection.close();
    monitor.Refresh();
    QCOMPARE(monitor.list()->topLevelItemCount(), rows + 1);
    QCOMPARE(monitor.list()->topLevelItem(rows)->text(0), QStringLiteral("数据库必须是 PostgreSQL 服务器"));
}

void tst_MainDialogs::configPageFromProvider_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("page");
    // Server providers, including an older provider string, open page 1; file providers open page
    // 0.
    QTest::newRow("server") << "QPSQL" << 1;
    QTest::newRow("older server provider") << "SQLOLEDB.1" << 1;
    QTest::newRow("embedded") << "QSQLITE" << 0;
    QTest::newRow("older file provider") << "Microsoft.Jet.OLEDB.4.0" << 0;
}

void tst_MainDialogs::configPageFromProvider()
{
    QFETCH(QString, provider);
    QFETCH(int, page);
    MainTestKit kit;
    // db.example must appear as the data source on whichever page opens, while the catalog is
    // filled only on the server page.
    kit.writeConnection(provider, "db.example", "QOV_DB", "pos", "pw");
    prepareTexts(kit);
    frm_sm_Config dialog;
    ctlConnectionBuilder* b = dialog.builder();
    QCOMPARE(b->ProviderIndex(), page);
    // fraDB has pages 0 and 1, so 1 - page names the other page, which must be hidden.
    QVERIFY(b->fraDB[page]->isVisibleTo(&dialog));
    QVERIFY(!b->fraDB[1 - page]->isVisibleTo(&dialog));
    QCOMPARE(b->txtDataSource[page]->text(), QStringLiteral("db.example"));
    QCOMPARE(b->txtInitialCatalog->text(), page == 1 ? QStringLiteral("QOV_DB") : QString());
}

void tst_MainDialogs::configRefusesAndCancels()
{
    MainTestKit kit;
    kit.writeConnection("QPSQL", "db.example", "QOV_DB", "pos", "pw");
    prepareTexts(kit);
    // The bytes of MAIN.INI are kept so the test can prove that a refused and then cancelled
    // dialog writes nothing.
    QFile f(kit.file("MAIN.INI"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    QString shown;
    ModalAnswerer::enqueue(
        [](QWidget* w) {
            // A server name of only blanks is refused as empty, so the name is trimmed before it
            // is checked.
            w->findChild<QLineEdit*>("txtDataSource_1")->setText("   ");
            // The refusal is answered by the next entry; then cancel.
            QTest::mouseClick(w->findChild<QWidget*>("cmdOK"), Qt::LeftButton);
            QTest::mouseClick(w->findChild<QWidget*>("cmdCancel"), Qt::LeftButton);
        },
        "frm_sm_Config");
    // Queued second, this answers the refusal box raised from inside the first answer's OK click.
    ModalAnswerer::enqueue(noteMessage(&shown), "MsgBox");
    // A cancelled dialog makes ShowMe return false.
    QVERIFY(!frm_sm_Config::ShowMe());
    QCOMPARE(ModalAnswerer::pending(), 0);
    QCOMPARE(shown, QStringLiteral("服务器名称不能为空"));
    // The global still holds the data source read by prepareTexts.
    QCOMPARE(gDataSource, QStringLiteral("db.example"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void tst_MainDialogs::configStoresTheServer()
{
    if (!TestDb::engines().contains("postgres")) QSKIP("no PostgreSQL server");
    MainTestKit kit;
    QSqlDatabase pg = kit.useDemoDatabase("postgres", "config");
    // The file starts out embedded, so storing must switch the provider to QPSQL.
    kit.writeConnection("QSQLITE", "Data/other.db");
    prepareTexts(kit);
    // The server field takes host and port together, for example "localhost:5432".
    const QString server = QStringLiteral("%1:%2").arg(pg.hostName()).arg(pg.port());
    // A wrong database name first: the test fails, the dialog stays.
    QString failure;
    ModalAnswerer::enqueue(
        [&](QWidget* w) {
            w->findChild<QRadioButton*>("optProvider_1")->click();
            w->findChild<QLineEdit*>("txtDataSource_1")->setText(server);
            w->findChild<QLineEdit*>("txtUserID_1")->setText(pg.userName());
            w->findChild<QLineEdit*>("txtPassword_1")->setText(pg.password());
            // The first OK fails its connection test on the wrong catalog; the failure box is
            // answered by the second queued entry. The dialog stays open, so the catalog is
            // corrected and OK pressed again.
            w->findChild<QLineEdit*>("txtInitialCatalog")->setText("no_such_database");
            QTest::mouseClick(w->findChild<QWidget*>("cmdOK"), Qt::LeftButton);
            w->findChild<QLineEdit*>("txtInitialCatalog")->setText(pg.databaseName());
            QTest::mouseClick(w->findChild<QWidget*>("cmdOK"), Qt::LeftButton);
        },
        "frm_sm_Config");
    ModalAnswerer::enqueue(noteMessage(&failure), "MsgBox");
    QVERIFY(frm_sm_Config::ShowMe());
    QCOMPARE(ModalAnswerer::pending(), 0);
    QVERIFY2(failure.startsWith("数据库连接失败："), qPrintable(failure));
    const IniFile ini(kit.file("MAIN.INI"));
    QCOMPARE(ini.read("Connection", "Provider"), QStringLiteral("QPSQL"));
    QCOMPARE(ini.read("Connection", "DataSource"), server);
    QCOMPARE(ini.read("Connection", "InitialCatalog"), pg.databaseName());
    QCOMPARE(ini.read("Connection", "PersistSecurityInfo"), QStringLiteral("True"));
    // The written file must have both the group and other read bits cleared.
    QCOMPARE(QFile::permissions(kit.file("MAIN.INI")) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // The globals are updated as well, so OpenConnection reaches the newly stored server without
    // rereading the file.
    QCOMPARE(gInitialCatalog, pg.databaseName());
    QVERIFY(OpenConnection());
}

void tst_MainDialogs::standardButtonsInTheLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("yes");
    // With no language chosen yet, simplified Chinese is used. The rows run in order in one
    // process, so the English row checks that the Chinese button texts loaded earlier are
    // replaced.
    QTest::newRow("none chosen yet") << 0 << "确定" << "是(&Y)";
    QTest::newRow("simplified Chinese") << 1 << "确定" << "是(&Y)";
    QTest::newRow("traditional Chinese") << 2 << "確定" << "是(&Y)";
    QTest::newRow("English after Chinese") << 3 << "OK" << "&Yes";
}

// The buttons Qt names itself (message boxes) speak the program's language.
void tst_MainDialogs::standardButtonsInTheLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, ok);
    QFETCH(QString, yes);
    MainTestKit kit;
    // The language is set directly and applied with InitLanguage, without going through the
    // settings file.
    gLanguageID = language;
    InitLanguage();
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Yes);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), ok);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), yes);
    const QString shots = qEnvironmentVariable("QOV_SCREENSHOT_DIR");
    // Screenshots are taken only when QOV_SCREENSHOT_DIR is set.
    if (!shots.isEmpty()) {
        box.setText(QStringLiteral("端口错误：/dev/lp0: No such file or directory"));
        box.setIcon(QMessageBox::Critical);
        QDir().mkpath(shots);
        box.grab().save(QDir(shots).filePath(QStringLiteral("qovMainApp_QMessageBox_%1.png").arg(language)));
    }
}

void tst_MainDialogs::configRefusesAMissingFile_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("source"); // in the program folder
    // Both buttons are tried against two missing paths relative to the program folder: a file that
    // is gone and a misspelt folder.
    for (const char* button : {"cmdConnect", "cmdOK"}) {
        QTest::newRow(qPrintable(QString(button) + ": file moved away")) << button << "Data/Moved.db";
        QTest::newRow(qPrintable(QString(button) + ": mistyped folder")) << button << "Dta/QOV_DB.db";
    }
}

void tst_MainDialogs::configRefusesAMissingFile()
{
    QFETCH(QString, button);
    QFETCH(QString, source);
    MainTestKit kit;
    // The stored connection starts out pointing at a valid embedded path.
    kit.writeConnection("QSQLITE", "Data/QOV_DB.db");
    prepareTexts(kit);
    // Data exists, so "Data/Moved.db" lacks only the file, while the misspelt folder "Dta" stays
    // absent.
    QVERIFY(QDir(kit.file(".")).mkpath("Data"));
    QFile f(kit.file("MAIN.INI"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    QString failure;
    bool stillOpen = false;
    ModalAnswerer::enqueue(
        [&](QWidget* w) {
            w->findChild<QLineEdit*>("txtDataSource_0")->setText(source);
            QTest::mouseClick(w->findChild<QWidget*>(button), Qt::LeftButton);
            // Read right after the click: for both Connect and OK, the refusal must leave the
            // dialog open.
            stillOpen = w->isVisible();
            QTest::mouseClick(w->findChild<QWidget*>("cmdCancel"), Qt::LeftButton);
        },
        "frm_sm_Config");
    ModalAnswerer::enqueue(noteMessage(&failure), "MsgBox");
    QVERIFY(!frm_sm_Config::ShowMe());
    QCOMPARE(ModalAnswerer::pending(), 0);
    QVERIFY(stillOpen);
    // "数据库连接失败：" and the reason, which names the file.
    QVERIFY2(failure.startsWith("数据库连接失败：" + QString("the database file ")), qPrintable(failure));
    // The message must name the full path resolved against the program folder.
    QVERIFY2(failure.contains(kit.file(source)), qPrintable(failure));
    // QSQLITE normally creates a missing file when it opens one; here neither the file nor the Dta
    // folder may exist afterwards.
    QVERIFY(!QFileInfo::exists(kit.file(source)));
    QVERIFY(!QFileInfo::exists(kit.file("Dta")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // MAIN.INI must be byte for byte what it was before the dialog opened.
    QCOMPARE(f.readAll(), before);
}

QTEST_MAIN(tst_MainDialogs)
#include "tst_MainDialogs.moc"
