/*
 * Drives the connection set-up dialog frmSetting and its ctlConnectionBuilder inside a temporary
 * folder. Each test sets the connection globals and then opens the dialog, either directly or
 * through frmSetting::ShowMe. With ShowMe, a queued ModalAnswerer callback fills the fields and
 * presses the buttons while the dialog is modal. The test then checks the return value, the
 * notices caught in m_alerts, the globals and the Connection section of MAIN.INI. Page 0 of the
 * builder is the file page and page 1 the server page.
 */
#include "AppPath.h"
#include "cScreenKeyboard.h"
#include "ctlConnectionBuilder.h"
#include "frmSetting.h"
#include "IniFile.h"
#include "ModalAnswerer.h"
#include "modConfig.h"
#include "modControls.h"
#include "TestDb.h"
#include "TouchTest.h"
#include "TouchTimer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <QTest>

// The connection set-up dialog against real files and a real server: what
// it shows from the globals, what OK stores in MAIN.INI, what it refuses.
class tst_frmSetting : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Texts of the frmAlert notices caught through expectAlert, in the order shown; init empties
    // it so each test compares only its own notices.
    QStringList m_alerts;

    // Found by type, so every test relies on the dialog holding a single builder.
    static ctlConnectionBuilder* builder(QWidget* dlg) { return dlg->findChild<ctlConnectionBuilder*>(); }
    // QVERIFY2 inside a helper returns only from the helper; the calling test goes on and fails at
    // a later check when the field is missing.
    static void set(QWidget* dlg, const char* name, const QString& text)
    {
        auto* e = dlg->findChild<QLineEdit*>(QLatin1String(name));
        QVERIFY2(e, name);
        e->setText(text);
    }
    // Notices the dialog shows are recorded and closed.
    void expectAlert()
    {
        // Queue it before the click that raises the notice: the notice is modal, and the click
        // returns only after this answer has run.
        ModalAnswerer::enqueue(ModalAnswerer::noteText(&m_alerts), "frmAlert");
    }
    // The dialog takes its starting fields from these globals. PersistSecurityInfo is reset to
    // False each time, so no test inherits a True from an earlier one.
    void setGlobals(const QString& provider, const QString& source, const QString& catalog,
                    const QString& user, const QString& password)
    {
        gProvider = provider;
        gDataSource = source;
        gInitialCatalog = catalog;
        gDBUserID = user;
        gDBPassword = password;
        gPersistSecurityInfo = "False";
    }
    QString ini(const char* key) const
    {
        return ReadINI(QLatin1String(key), "<none>", MainIniPath(), "Connection");
    }
    // A file that is an SQLite database of its own.
    QString makeSqliteFile(const QString& name)
    {
        // Creating a table makes SQLite write the file, so the path then names a real database
        // that the dialog can open.
        const QString path = m_dir.filePath(name);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "mk");
            db.setDatabaseName(path);
            db.open();
            QSqlQuery(db).exec("CREATE TABLE t (a INTEGER)");
            db.close();
        }
        // The connection handle has gone out of scope in the inner block, so Qt does not warn that
        // connection "mk" is still in use when it is removed.
        QSqlDatabase::removeDatabase("mk");
        return path;
    }

    // "数据库连接失败！", a line break, then the driver's reason.
    static bool faultWithReason(const QString& text)
    {
        // After the break there must be a non-space character and at least five more, so a bare
        // heading or an empty reason fails; DotMatchesEverything lets the reason run over several
        // lines.
        static const QRegularExpression re("^数据库连接失败！[\r\n]+\\S.{5,}", QRegularExpression::DotMatchesEverythingOption);
        return re.match(text).hasMatch();
    }

private Q_SLOTS:
    void initTestCase()
    {
        TouchTest::Start(m_dir.path());
    }
    void init()
    {
        m_alerts.clear();
        // A previous test may have left MAIN.INI as a file, or as a folder after
        // writeFailureIsNoSuccess; both removals run so every test starts with neither.
        QFile::remove(MainIniPath());
        QDir(MainIniPath()).removeRecursively();
    }
    void cleanup()
    {
        TouchTest::NoAnswerLeft();
    }

    void fieldsFromGlobals_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("page");
        // Both page 0 rows name a file database: the empty provider, SQLite and the old file
        // provider. The page 1 rows name servers.
        QTest::newRow("empty provider is the file") << "" << 0;
        QTest::newRow("sqlite") << "QSQLITE" << 0;
        QTest::newRow("old file provider") << "Microsoft.Jet.OLEDB.4.0" << 0;
        QTest::newRow("postgres") << "QPSQL" << 1;
        QTest::newRow("old server provider") << "SQLOLEDB.1" << 1;
    }
    void fieldsFromGlobals()
    {
        QFETCH(QString, provider);
        QFETCH(int, page);
        setGlobals(provider, "db-host", "pos", "sa", "secret");
        frmSetting dlg;
        ctlConnectionBuilder* b = builder(&dlg);
        QCOMPARE(b->ProviderIndex(), page);
        QCOMPARE(b->fraDB[page]->isVisibleTo(&dlg), true);
        QCOMPARE(b->fraDB[1 - page]->isVisibleTo(&dlg), false);
        // The data source goes only into the field of the page on show. The catalog and password
        // are filled only for the server page.
        QCOMPARE(b->txtDataSource[page]->text(), QString("db-host"));
        QCOMPARE(b->txtDataSource[1 - page]->text(), QString());
        QCOMPARE(b->txtInitialCatalog->text(), page == 1 ? QString("pos") : QString());
        QCOMPARE(b->txtPassword->text(), page == 1 ? QString("secret") : QString());
        // A stored password is never shown in the clear.
        QCOMPARE(b->txtPassword->echoMode(), QLineEdit::Password);
        // OK is not the default button, so Return in a field does not press it;
        // escAndEnterDoNotClose relies on this.
        QVERIFY(!dlg.findChild<QPushButton*>("cmdOK")->isDefault());
    }

    // OK with a page left incomplete: the notice, the focus, nothing stored.
    void okRefusesMissingField_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Values of spaces count as empty. On page 1 both server and catalog are required; on page
        // 0 the file is checked under the database-name message. The focus goes to the field that
        // failed.
        QTest::newRow("server of spaces") << 1 << "   " << "pos" << "" << "服务器名称不能为空！"
                                          << "txtDataSource_1";
        QTest::newRow("no database name") << 1 << "db-host" << " " << "" << "数据库名称不能为空！"
                                          << "txtInitialCatalog";
        QTest::newRow("no file") << 0 << "db-host" << "pos" << "  " << "数据库名称不能为空！"
                                 << "txtDataSource_0";
    }
    void okRefusesMissingField()
    {
        QFETCH(int, page);
        QFETCH(QString, server);
        QFETCH(QString, catalog);
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // old.db is the value that a refused OK must leave in gDataSource.
        setGlobals("QSQLITE", "old.db", "", "", "");
        QString focused;
        ModalAnswerer::enqueue([&](QWidget* dlg) {
            builder(dlg)->setProviderIndex(page);
            set(dlg, "txtDataSource_0", file);
            set(dlg, "txtDataSource_1", server);
            set(dlg, "txtInitialCatalog", catalog);
            expectAlert();
            static_cast<frmSetting*>(dlg)->cmdOK_Click();
            // The focus is read right after the notice is answered and before Cancel, while the
            // dialog is still up.
            focused = dlg->focusWidget() ? dlg->focusWidget()->objectName() : QString();
            ModalAnswerer::click("cmdCancel")(dlg);
        });
        QCOMPARE(frmSetting::ShowMe(), false);
        QCOMPARE(m_alerts, QStringList{message});
        QCOMPARE(focused, focus);
        QCOMPARE(gDataSource, QString("old.db"));
        QVERIFY(!QFile::exists(MainIniPath()));
    }

    // OK on a database that opens: globals and MAIN.INI hold it.
    void okStoresEachEngine_data()
    {
        TestDb::addEngineRows();
    }
    void okStoresEachEngine()
    {
        QFETCH(QString, engine);
        setGlobals("QSQLITE", "old.db", "", "", "");
        QString source, catalog, user, password;
        int page = 0;
        if (engine == "sqlite") {
            source = makeSqliteFile("good.db");
        } else {
            QSqlDatabase db = TestDb::open(engine, "setting");
            // The server page takes host and port together in one field, as host:port.
            source = QString("%1:%2").arg(db.hostName()).arg(db.port());
            catalog = db.databaseName();
            user = db.userName();
            password = db.password();
            page = 1;
        }
        ModalAnswerer::enqueue([&](QWidget* dlg) {
            builder(dlg)->setProviderIndex(page);
            set(dlg, page ? "txtDataSource_1" : "txtDataSource_0", source);
            set(dlg, "txtInitialCatalog", catalog);
            set(dlg, "txtUserID_1", user);
            set(dlg, "txtPassword_1", password);
            ModalAnswerer::click("cmdOK")(dlg);
        });
        QCOMPARE(frmSetting::ShowMe(), true);
        QCOMPARE(m_alerts, QStringList());
        QCOMPARE(ini("Provider"), page ? QString("QPSQL") : QString("QSQLITE"));
        // A file in the program folder is kept relative to it.
        QCOMPARE(ini("DataSource"), page ? source : QString("good.db"));
        QCOMPARE(ini("InitialCatalog"), page ? catalog : QString());
        QCOMPARE(ini("UserID"), user);
        // PersistSecurityInfo follows the user ID: True when one was given, False when it is empty
        // or only spaces.
        QCOMPARE(ini("PersistSecurityInfo"), user.trimmed().isEmpty() ? QString("False") : QString("True"));
        // For a file, gDataSource may hold a form that SqliteFileOf resolves back to the full path
        // that was typed.
        QCOMPARE(page ? gDataSource : SqliteFileOf(gDataSource), source);
        // With an empty password the check looks for a control character instead, since every
        // string contains the empty string.
        QVERIFY(!gConnectionString.contains(password.isEmpty() ? "\x01" : password));
        // The stored values really open.
        QVERIFY2(OpenConnection(), qPrintable(gConnectionError));
        // Closed again so the next row does not start with this connection open.
        CloseConnection();
    }

    // A test that fails keeps the dialog open and stores nothing; Cancel
    // afterwards answers false.
    void okRefusesWhatDoesNotOpen_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("source");
        QTest::newRow("a text file is no database") << 0 << "notes.txt";
        // notes.txt is a file, so no folder can be made below it.
        QTest::newRow("a folder that cannot be made") << 0 << "notes.txt/x/y.db";
        // Never made: a mistyped or moved file is no new, empty database.
        QTest::newRow("a file that is not there") << 0 << "Data/Moved.db";
        QTest::newRow("a folder that is not there") << 0 << "Nowhere/QOV_DB.db";
        // Port 1 on the loopback address is used as a place where no server listens.
        QTest::newRow("no server there") << 1 << "127.0.0.1:1";
    }
    void okRefusesWhatDoesNotOpen()
    {
        QFETCH(int, page);
        QFETCH(QString, source);
        {
            // The file is rewritten for every row, including the server row, so the last check can
            // always read it back.
            QFile f(m_dir.filePath("notes.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a database, a note about the weather\n");
        }
        setGlobals("QSQLITE", "old.db", "", "", "");
        bool stillOpen = false;
        ModalAnswerer::enqueue([&](QWidget* dlg) {
            builder(dlg)->setProviderIndex(page);
            set(dlg, page ? "txtDataSource_1" : "txtDataSource_0", source);
            set(dlg, "txtInitialCatalog", "pos");
            set(dlg, "txtUserID_1", "qov");
            expectAlert();
            static_cast<frmSetting*>(dlg)->cmdOK_Click();
            // Read right after OK: a failed open must leave the dialog showing.
            stillOpen = dlg->isVisible();
            ModalAnswerer::click("cmdCancel")(dlg);
        });
        QCOMPARE(frmSetting::ShowMe(), false);
        QVERIFY(stillOpen);
        QCOMPARE(m_alerts.size(), 1);
        QVERIFY2(faultWithReason(m_alerts[0]), qPrintable(m_alerts[0]));
        QCOMPARE(gProvider, QString("QSQLITE"));
        QCOMPARE(gDataSource, QString("old.db"));
        QVERIFY(!QFile::exists(MainIniPath()));
        // No file or folder was made for the paths that were missing.
        QVERIFY(!QFileInfo::exists(m_dir.filePath("Data/Moved.db")));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("Nowhere")));
        // The wrong file is left as it was.
        QFile f(m_dir.filePath("notes.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("not a database"));
    }

    // The chosen file opens, so the one notice must come from writing MAIN.INI and must name that
    // file; the globals keep old.db.
    void writeFailureIsNoSuccess()
    {
        // MAIN.INI cannot be written: a folder stands in its place.
        QVERIFY(QDir().mkpath(MainIniPath()));
        setGlobals("QSQLITE", "old.db", "", "", "");
        const QString good = makeSqliteFile("good2.db");
        ModalAnswerer::enqueue([&](QWidget* dlg) {
            set(dlg, "txtDataSource_0", good);
            expectAlert();
            static_cast<frmSetting*>(dlg)->cmdOK_Click();
            ModalAnswerer::click("cmdCancel")(dlg);
        });
        QCOMPARE(frmSetting::ShowMe(), false);
        QCOMPARE(m_alerts.size(), 1);
        QVERIFY(m_alerts[0].startsWith("数据库连接失败！"));
        QVERIFY(m_alerts[0].contains("MAIN.INI"));
        QCOMPARE(gDataSource, QString("old.db"));
    }

    void testButton_data()
    {
        QTest::addColumn<bool>("good");
        QTest::newRow("opens") << true;
        QTest::newRow("fails with the reason") << false;
    }
    // Connect only tests: it shows success or the fault with its reason and writes no MAIN.INI.
    // The dialog still needs Cancel, so ShowMe answers false even after a good test.
    void testButton()
    {
        QFETCH(bool, good);
        setGlobals("QSQLITE", "old.db", "", "", "");
        const QString file = good ? makeSqliteFile("good3.db") : m_dir.filePath("notes.txt");
        if (!good) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("plain text, no database here at all\n");
        }
        ModalAnswerer::enqueue([&](QWidget* dlg) {
            set(dlg, "txtDataSource_0", file);
            expectAlert();
            builder(dlg)->cmdConnect->click();
            ModalAnswerer::click("cmdCancel")(dlg);
        });
        QCOMPARE(frmSetting::ShowMe(), false);
        QCOMPARE(m_alerts.size(), 1);
        if (good)
            QCOMPARE(m_alerts[0], QString("数据库连接成功！"));
        else
            QVERIFY(faultWithReason(m_alerts[0]));
        QVERIFY(!QFile::exists(MainIniPath()));
    }

    // Switching pages hides a page without clearing it. Values() reports only the page on show, so
    // the server text typed on page 1 does not reach the file values.
    void hiddenPageKeepsItsFields()
    {
        setGlobals("QSQLITE", "a.db", "", "", "");
        frmSetting dlg;
        ctlConnectionBuilder* b = builder(&dlg);
        b->setProviderIndex(1);
        b->txtDataSource[1]->setText("server");
        b->setProviderIndex(0);
        QCOMPARE(b->txtDataSource[1]->text(), QString("server"));
        QCOMPARE(b->Values().Provider, QString("QSQLITE"));
        QCOMPARE(b->Values().DataSource, QString("a.db"));
        QCOMPARE(b->Values().UserID, QString());
    }

    // A layout button puts the focus into the data-source field of the page
    // on show, wherever it was.
    void layoutButtonFocusesDataSource_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("page");
        QTest::newRow("file page") << "QSQLITE" << 0;
        QTest::newRow("server page") << "QPSQL" << 1;
    }
    void layoutButtonFocusesDataSource()
    {
        QFETCH(QString, provider);
        QFETCH(int, page);
        setGlobals(provider, "h", "pos", "sa", "");
        frmSetting dlg;
        dlg.show();
        dlg.activateWindow();
        // The window must be active before the click, or the change of focus would not be seen.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        ctlConnectionBuilder* b = builder(&dlg);
        b->txtInitialCatalog->setFocus();
        QTest::mouseClick(dlg.Keyboard->cmdIME[0], Qt::LeftButton);
        QCOMPARE(dlg.focusWidget(), b->txtDataSource[page]);
        // And the keys type there.
        dlg.Keyboard->ctlKey_Click(14);
        QCOMPARE(b->txtDataSource[page]->text(), QString("hq"));
    }

    // Neither Escape nor Return in a field may reject or accept the modal dialog: it still shows
    // after both keys, and only Cancel closes it.
    void escAndEnterDoNotClose()
    {
        setGlobals("QSQLITE", "a.db", "", "", "");
        bool visibleAfterKeys = false;
        ModalAnswerer::enqueue([&](QWidget* dlg) {
            QTest::keyClick(builder(dlg)->txtDataSource[0], Qt::Key_Escape);
            QTest::keyClick(builder(dlg)->txtDataSource[0], Qt::Key_Return);
            visibleAfterKeys = dlg->isVisible();
            ModalAnswerer::click("cmdCancel")(dlg);
        });
        QCOMPARE(frmSetting::ShowMe(), false);
        QVERIFY(visibleAfterKeys);
    }
};

QTEST_MAIN(tst_frmSetting)
#include "tst_frmSetting.moc"
