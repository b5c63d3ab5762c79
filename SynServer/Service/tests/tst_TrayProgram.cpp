#include "modMessage.h"
#include "modOEM.h"
#include "modSetting.h"
#include "TrayProgram.h"
#include "TrayWindow.h"

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// The smallest tray window: what a program adds is not needed here.
class PlainTrayWindow : public TrayWindow
{
public:
    PlainTrayWindow() : TrayWindow(QStringLiteral("msgExit"), nullptr)
    {
        LoadTrayTexts(*gLanguage);
        ShowTitles();
    }
    void ShowMe() override { show(); }
    void HideMe() override { hide(); }

protected:
    void shutDown() override {}
};
} // namespace

// The start-up sequence the tray programs share, in a fresh program folder
// and per-user store.
class tst_TrayProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_store;
    std::unique_ptr<QTemporaryDir> m_prog;
    QStringList m_calls;

    TrayProgram program(const QString& name)
    {
        return TrayProgram(
            name,
            SuiteEdition(QStringLiteral("测试程序"), QStringLiteral("測試程式"),
                         QStringLiteral("Test Program")),
            [this] { m_calls << QStringLiteral("load:") + AppTitle(); }, [this] { m_calls << "save"; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_store.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_store.path());
        // The language the back office stored for this user: English.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrine"),
                  QStringLiteral("Tavrine"))
            .setValue(QStringLiteral("Language/Language"), 3);
    }
    void init()
    {
        m_prog = std::make_unique<QTemporaryDir>();
        SetServiceProgramDir(m_prog->path());
        m_calls.clear();
    }

    // Language, then the edition in that language, then the settings are
    // read and written back.
    void startOrder()
    {
        TrayProgram p = program(QStringLiteral("qovTrayTest"));
        QVERIFY(p.start());
        QCOMPARE(m_calls, QStringList({QStringLiteral("load:Test Program"), QStringLiteral("save")}));
        QCOMPARE(gLanguageID, 3);
        QCOMPARE(gEditionCompany, QStringLiteral("Tavrine Restaurant Suite"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("qovTrayTest"));
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
    }

    // A second copy in the same folder ends without touching the settings;
    // another installation of the program may run beside it.
    void secondCopyRefused()
    {
        TrayProgram first = program(QStringLiteral("qovTrayTest"));
        QVERIFY(first.start());
        m_calls.clear();
        TrayProgram second = program(QStringLiteral("qovTrayTest"));
        QVERIFY(!second.start());
        QVERIFY(m_calls.isEmpty());

        QTemporaryDir otherFolder;
        SetServiceProgramDir(otherFolder.path());
        TrayProgram other = program(QStringLiteral("qovTrayTest"));
        QVERIFY(other.start());
    }

    void windowShown_data()
    {
        QTest::addColumn<bool>("showForm");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("shown");
        QTest::newRow("asked, tray") << true << true << true;
        QTest::newRow("not asked, tray") << false << true << false;
        // Without a tray the window is the only way in.
        QTest::newRow("not asked, no tray") << false << false << true;
    }
    void windowShown()
    {
        QFETCH(bool, showForm);
        QFETCH(bool, tray);
        QFETCH(bool, shown);
        TrayProgram p = program(QStringLiteral("qovTrayTest"));
        QVERIFY(p.start());
        PlainTrayWindow form;
        form.setHasTray(tray);
        p.attach(form, showForm);
        QCOMPARE(form.isVisible(), shown);
    }

    // The edition chosen at start-up names the window and fills its labels.
    void titles()
    {
        TrayProgram p = program(QStringLiteral("qovTrayTest"));
        QVERIFY(p.start());
        PlainTrayWindow form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Test Program"));
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("lblCaption"))->text(),
                 QStringLiteral("Test Program"));
        QVERIFY(form.findChild<QLabel*>(QStringLiteral("lblVersion"))->text().contains(QStringLiteral(" V")));
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("lblOemCompany"))->text(),
                 QStringLiteral("Tavrine Restaurant Suite"));
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("lblOemWebSite"))->text(),
                 QStringLiteral("www.tavrine.example"));
    }

    // The window's end ends the program.
    void programEndQuits()
    {
        TrayProgram p = program(QStringLiteral("qovTrayTest"));
        QVERIFY(p.start());
        PlainTrayWindow form;
        form.setHasTray(true);
        p.attach(form, false);
        QTimer::singleShot(0, &form, [&form] { Q_EMIT form.programEnded(); });
        // Only a broken hand-over lets this one fire.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_MAIN(tst_TrayProgram)
#include "tst_TrayProgram.moc"
