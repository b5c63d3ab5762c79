// The background pictures dialog: what each list shows and selects, what
// Apply stores, pictures that cannot be reached, and the menu entries that
// open both settings dialogs in the real main window.
#include "MainTestKit.h"

#include "CSetting.h"
#include "IniFile.h"
#include "ModalAnswerer.h"
#include "frmBackground.h"
#include "frmMain.h"
#include "modConfig.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class tst_frmBackground : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { ModalAnswerer::clear(); }
    void load_data();
    void load();
    void browse_data();
    void browse();
    void unreachableKept();
    void reappearedKept_data();
    void reappearedKept();
    void menuOpensDialogs();
};

namespace {

void picture(const QString& path)
{
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    img.save(&f, "BMP");
}

QString ini(MainTestKit& kit, const QString& section, const QString& key)
{
    return IniFile(kit.file("MAIN.INI")).read(section, key);
}

// How MAIN.INI keeps a picture: relative to the program folder where it
// lies in it, so that a copied folder shows its own.
QString kept(MainTestKit& kit, const QString& file)
{
    return file.startsWith(kit.dir() + '/') ? file.mid(kit.dir().size() + 1) : file;
}

// Apply, answering the note on pictures that cannot be reached (the default
// pictures of a new folder are not there).
void applyAnswering(frmBackground& dlg)
{
    ModalAnswerer::clear();
    ModalAnswerer::enqueue(ModalAnswerer::click("cmdOK"));
    dlg.Apply();
    ModalAnswerer::clear();
}

} // namespace

void tst_frmBackground::load_data()
{
    QTest::addColumn<QString>("stored"); // "@" stands for the program folder, "~" another folder
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("selected"); // text of the selected entry, "" none
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("box");
    QTest::newRow("picture of the folder") << "@/b.jpg" << "mdiTiled" << "b.jpg" << 4 << 2;
    QTest::newRow("no picture") << "" << "mdiCentered" << "(无)" << 4 << 0;
    QTest::newRow("picture elsewhere") << "~/far.gif" << "mdiStretched" << "far.gif" << 5 << 1;
    QTest::newRow("other ending adds nothing") << "~/far.png" << "center" << "" << 4 << -1;
}

void tst_frmBackground::load()
{
    QFETCH(QString, stored);
    QFETCH(QString, position);
    QFETCH(QString, selected);
    QFETCH(int, entries);
    QFETCH(int, box);
    MainTestKit kit;
    QTemporaryDir other;
    for (const char* f : {"a.bmp", "b.jpg", "c.GIF", "d.jpeg", "e.txt"}) picture(kit.file(f));
    for (const char* f : {"far.gif", "far.png"}) picture(other.filePath(f));
    stored.replace("@", kit.dir()).replace("~", other.path());
    IniFile(kit.file("MAIN.INI")).write("TouchBackgroud", "FileName", stored);
    IniFile(kit.file("MAIN.INI")).write("TouchBackgroud", "Position", position);
    frmBackground dlg;
    QListWidget* list = dlg.lvwImage[1];
    QCOMPARE(list->count(), entries); // none, a.bmp, b.jpg, c.GIF (+ the stored one)
    QCOMPARE(list->item(0)->text(), QString("(无)"));
    QCOMPARE(list->currentItem() ? list->currentItem()->text() : QString(), selected);
    QCOMPARE(dlg.cboPosition[1]->currentIndex(), box);
    // Opening stored the main window's defaults.
    QCOMPARE(ini(kit, "MDIBackgroud", "Position"), QString("mdiStretched"));
    applyAnswering(dlg);
    QCOMPARE(ini(kit, "TouchBackgroud", "Position"), box < 0 ? QString("mdiCentered") : position);
    QCOMPARE(ini(kit, "TouchBackgroud", "FileName"), kept(kit, stored));
}

void tst_frmBackground::browse_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("selected");
    QTest::newRow("new picture") << "~/new.jpg" << 5 << "new.jpg";
    QTest::newRow("upper-case ending") << "~/NEW.JPG" << 5 << "NEW.JPG";
    QTest::newRow("already listed") << "@/a.bmp" << 4 << "a.bmp";
    QTest::newRow("no dot before gif") << "~/newgif" << 4 << "(无)";
    QTest::newRow("cancelled") << "" << 4 << "(无)";
    QTest::newRow("not there") << "~/missing.bmp" << 4 << "(无)";
}

void tst_frmBackground::browse()
{
    QFETCH(QString, chosen);
    QFETCH(int, entries);
    QFETCH(QString, selected);
    MainTestKit kit;
    QTemporaryDir other;
    for (const char* f : {"a.bmp", "b.jpg", "c.gif"}) picture(kit.file(f));
    for (const char* f : {"new.jpg", "NEW.JPG", "newgif"}) picture(other.filePath(f));
    IniFile(kit.file("MAIN.INI")).write("MDIBackgroud", "FileName", "");
    chosen.replace("@", kit.dir()).replace("~", other.path());
    QString filter;
    frmBackground::browseSource() = [&](QWidget*, const QString& f) {
        filter = f;
        return chosen;
    };
    frmBackground dlg;
    dlg.Browse(0);
    QVERIFY(filter.contains("*.gif") && filter.contains("*.JPG"));
    QCOMPARE(dlg.lvwImage[0]->count(), entries);
    QCOMPARE(dlg.lvwImage[0]->currentItem()->text(), selected);
    QCOMPARE(dlg.lvwImage[1]->count(), 4); // the other tab is untouched
    applyAnswering(dlg);
    QCOMPARE(ini(kit, "MDIBackgroud", "FileName"),
             selected == "(无)" ? QString() : kept(kit, QFileInfo(dlg.lvwImage[0]->currentItem()->data(Qt::UserRole).toString()).absoluteFilePath()));
    frmBackground::browseSource() = nullptr;
}

void tst_frmBackground::unreachableKept()
{
    MainTestKit kit;
    const QString gone = kit.file("share/offline.bmp");
    IniFile(kit.file("MAIN.INI")).write("MDIBackgroud", "FileName", gone);
    IniFile(kit.file("MAIN.INI")).write("TouchBackgroud", "FileName", "");
    frmBackground dlg;
    QCOMPARE(dlg.lvwImage[0]->currentRow(), 0);
    QString text;
    ModalAnswerer::enqueue([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) text = box->text();
        ModalAnswerer::click("cmdOK")(w);
    });
    dlg.Apply();
    QVERIFY2(text.contains(gone), qPrintable(text));
    QCOMPARE(ini(kit, "MDIBackgroud", "FileName"), kept(kit, gone));
    // Choosing "no picture" on purpose stores it.
    QListWidget* list = dlg.lvwImage[0];
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    applyAnswering(dlg);
    QCOMPARE(ini(kit, "MDIBackgroud", "FileName"), QString());
}

void tst_frmBackground::reappearedKept_data()
{
    QTest::addColumn<bool>("okAfterApply"); // else a second Apply
    QTest::newRow("second Apply") << false;
    QTest::newRow("OK after Apply") << true;
}

void tst_frmBackground::reappearedKept()
{
    QFETCH(bool, okAfterApply);
    MainTestKit kit;
    const QString share = kit.file("share");
    const QString pic = share + "/offline.bmp";
    picture(kit.file("a.bmp"));
    IniFile(kit.file("MAIN.INI")).write("MDIBackgroud", "FileName", pic);
    IniFile(kit.file("MAIN.INI")).write("TouchBackgroud", "FileName", "");
    frmBackground dlg;
    QCOMPARE(dlg.lvwImage[0]->currentRow(), 0);
    // The share comes back while the dialog is open.
    QVERIFY(QDir().mkpath(share));
    picture(pic);
    applyAnswering(dlg);
    QCOMPARE(ini(kit, "MDIBackgroud", "FileName"), kept(kit, pic));
    if (okAfterApply)
        dlg.cmdOK->click();
    else
        applyAnswering(dlg);
    // Nobody chose another picture: the stored one stays.
    QCOMPARE(ini(kit, "MDIBackgroud", "FileName"), kept(kit, pic));
    if (okAfterApply) return;
    // Moving to another entry and back to "no picture" (as the arrow keys
    // do) is a choice: it is stored.
    dlg.lvwImage[0]->setCurrentRow(1);
    dlg.lvwImage[0]->setCurrentRow(0);
    applyAnswering(dlg);
    QCOMPARE(ini(kit, "MDIBackgroud", "FileName"), QString());
}

void tst_frmBackground::menuOpensDialogs()
{
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "bgmenu");
    kit.installModules();
    frmMain* main = kit.logIn("1001", "1111");
    QVERIFY(main);
    for (const char* entry : {"mnu_Admin_Setting", "mnu_Admin_Background"}) {
        QAction* action = main->menuItem(entry);
        QVERIFY2(action, entry);
        ModalAnswerer::clear();
        ModalAnswerer::enqueue(ModalAnswerer::click("cmdCancel"));
        action->trigger();
        QCOMPARE(ModalAnswerer::pending(), 0);
        QCOMPARE(ModalAnswerer::answered().value(0),
                 QString(entry == QByteArray("mnu_Admin_Setting") ? "frm_sm_Setting" : "frmBackground"));
    }
}

QTEST_MAIN(tst_frmBackground)
#include "tst_frmBackground.moc"
