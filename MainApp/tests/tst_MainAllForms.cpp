// Every form of the back office rendered in each language, as a user sees
// it: no caption cut off, none empty where the form shows text. The
// pictures go to QOV_SCREENSHOT_DIR when it is set (to look at them).
#include "MainTestKit.h"

#include "ModalAnswerer.h"
#include "frm_Help_About.h"
#include "frm_Help_Tip.h"
#include "frm_sm_Config.h"
#include "frm_sm_Login.h"
#include "frm_sm_Setting.h"
#include "frmBackground.h"
#include "frmMain.h"
#include "frmSqlMonitor.h"
#include "modMain.h"
#include "modMsgBox.h"
#include "modPublic.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

class tst_MainAllForms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void forms_data();
    void forms();
};

void tst_MainAllForms::forms_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("simplified Chinese") << 1;
    QTest::newRow("traditional Chinese") << 2;
    QTest::newRow("English") << 3;
}

// Texts that do not fit their control, by name.
static QStringList cutTexts(QWidget* form)
{
    QStringList cut;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(form) || w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
        QString text;
        int need = 0;
        int needHeight = 0;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (!l->pixmap().isNull() || l->text().isEmpty()) continue;
            text = l->text();
            // An access key on a label without a field shows as a bare "&".
            if (l->textFormat() != Qt::RichText && !l->buddy() && QString(text).remove("&&").contains('&'))
                cut << l->objectName() + " shows a bare & in \"" + text + "\"";
            if (l->wordWrap()) {
                needHeight = l->heightForWidth(l->width());
            } else {
                need = l->sizeHint().width();
                needHeight = l->fontMetrics().height();
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty()) continue;
            text = b->text();
            need = b->sizeHint().width();
            // Push buttons elide nothing but may pad generously.
            if (!qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b))
                need = b->fontMetrics().horizontalAdvance(QString(text).remove('&')) + 8;
        } else {
            continue;
        }
        if (need > w->width() || needHeight > w->height())
            cut << QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
                       .arg(w->objectName(), text)
                       .arg(need)
                       .arg(needHeight)
                       .arg(w->width())
                       .arg(w->height());
    }
    return cut;
}

void tst_MainAllForms::forms()
{
    QFETCH(int, language);
    MainTestKit kit;
    kit.useDemoDatabase("sqlite", "forms");
    kit.installModules();
    SaveSetting("Tavrine", "Language", "Language", QString::number(language));
    gShowLanguage = true;
    frmMain* main = kit.logIn("1001", "1111");
    QVERIFY(main);
    QCOMPARE(gLanguageID, language);
    // One login, then every form of the program.
    for (const QString form : {"frm_sm_Login", "frm_sm_Config", "frmMain", "frm_Help_Tip", "frmSqlMonitor",
                               "frm_Help_About", "frm_sm_Setting", "frmBackground"}) {
    std::unique_ptr<QWidget> owned;
    QWidget* w = nullptr;
    if (form == "frm_sm_Login")
        owned = std::make_unique<frm_sm_Login>();
    else if (form == "frm_sm_Config")
        owned = std::make_unique<frm_sm_Config>();
    else if (form == "frm_Help_Tip")
        w = frm_Help_Tip::ShowModeless(main);
    else if (form == "frmSqlMonitor")
        owned = std::make_unique<frmSqlMonitor>();
    else if (form == "frm_Help_About")
        owned = std::make_unique<frm_Help_About>(main);
    else if (form == "frm_sm_Setting")
        owned = std::make_unique<frm_sm_Setting>(main);
    else if (form == "frmBackground")
        owned = std::make_unique<frmBackground>(main);
    else
        w = main;
    if (owned) w = owned.get();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    if (w == main) {
        main->showNormal();
        main->resize(1024, 700);
    }
    QCoreApplication::processEvents();

    const QStringList cut = cutTexts(w);
    QVERIFY2(cut.isEmpty(), qPrintable(form + ": " + cut.join('\n')));
    // A form with pages: every page, as a user turns to it.
    if (auto* tabs = w->findChild<QTabWidget*>("tabMain")) {
        const QString shots = qEnvironmentVariable("QOV_SCREENSHOT_DIR");
        for (int i = 1; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            const QStringList pageCut = cutTexts(w);
            QVERIFY2(pageCut.isEmpty(), qPrintable(form + ": " + pageCut.join('\n')));
            if (!shots.isEmpty())
                w->grab().save(QDir(shots).filePath(QStringLiteral("%1.%2.tab%3.png").arg(form).arg(language).arg(i)));
        }
        tabs->setCurrentIndex(0);
        QCoreApplication::processEvents();
    }
    // Every menu and its items have a caption in this language.
    if (w == main)
        for (QAction* top : main->menuBar()->actions()) {
            QVERIFY2(!top->text().isEmpty(), qPrintable(top->objectName()));
            for (QAction* item : top->menu()->actions())
                if (item->isVisible() && !item->isSeparator())
                    QVERIFY2(!item->text().isEmpty(), qPrintable(item->objectName()));
        }
    if (language == 3) {
        // No Chinese left on an English form, but the fixed language names.
        const QRegularExpression han("\\p{Han}");
        for (QWidget* c : w->findChildren<QWidget*>()) {
            QString text;
            if (auto* l = qobject_cast<QLabel*>(c)) text = l->text();
            if (auto* b = qobject_cast<QAbstractButton*>(c)) text = b->text();
            // The user's name is data, not a caption.
            if (c->objectName().startsWith("lblLanguage_") || c->objectName() == "lblCurUser" || c->objectName() == "Panel_2" || c->objectName() == "Panel_3" || !c->isVisibleTo(w)) continue;
            QVERIFY2(!text.contains(han), qPrintable(c->objectName() + ": " + text));
        }
    }
    const QString dir = qEnvironmentVariable("QOV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QVERIFY(w->grab().save(QDir(dir).filePath(QStringLiteral("%1.%2.png").arg(form).arg(language))));
        if (w == main) {
            // The administration menu opened, as a user sees it.
            QMenu* admin = main->findChild<QMenu*>("mnu_Admin");
            admin->popup(main->mapToGlobal(QPoint(200, 30)));
            QVERIFY(QTest::qWaitForWindowExposed(admin));
            QVERIFY(admin->grab().save(QDir(dir).filePath(QStringLiteral("frmMain.menu.%1.png").arg(language))));
            admin->hide();
        }
    }
    if (w != main && !owned) w->close();
    }
}

QTEST_MAIN(tst_MainAllForms)
#include "tst_MainAllForms.moc"
