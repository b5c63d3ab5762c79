// The connection builder's per-user store (LoadSetting/SaveSetting) and
// the connection it opens for its host (ConnectDB).
#include "ctlConnectionBuilder.h"

#include "ModalAnswerer.h"
#include "modConfig.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class tst_ConnectionBuilderStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void neverSavedShowsEmptyFilePage();
    void roundTripKeepsBothPages();
    void emptyKeyDoesNothing();
    void descriptionHasNoPassword_data();
    void descriptionHasNoPassword();
    void connectDB();

private:
    // init replaces this folder before every test, which removes the previous one together with
    // its store.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_ConnectionBuilderStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // User-scope native settings go into the fresh folder, so each test starts with an empty
    // store.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->path());
    // The display name becomes the application part of the store's name, as the QSettings look-ups
    // below show.
    QGuiApplication::setApplicationDisplayName("Back Office Test");
}

void tst_ConnectionBuilderStore::neverSavedShowsEmptyFilePage()
{
    ctlConnectionBuilder b;
    // Provider 1 and typed text are set first, so the test can show that loading a never-saved key
    // resets to provider 0 and clears every field.
    b.setProviderIndex(1);
    b.txtDataSource[1]->setText("typed");
    b.LoadSetting("Branch");
    QCOMPARE(b.ProviderIndex(), 0);
    for (QLineEdit* e : {b.txtDataSource[0], b.txtDataSource[1], b.txtInitialCatalog, b.txtUserID, b.txtPassword})
        QCOMPARE(e->text(), QString());
}

void tst_ConnectionBuilderStore::roundTripKeepsBothPages()
{
    {
        ctlConnectionBuilder b;
        b.txtDataSource[0]->setText("Data/branch.db");
        b.setProviderIndex(1);
        b.txtDataSource[1]->setText("pos:5432");
        b.txtInitialCatalog->setText("DB");
        b.txtUserID->setText("sa");
        // The ";" in the password checks that the value is stored and read back whole.
        b.txtPassword->setText("p;w");
        QVERIFY(b.SaveSetting("Branch"));
    }
    ctlConnectionBuilder b;
    b.LoadSetting("Branch");
    QCOMPARE(b.ProviderIndex(), 1);
    QCOMPARE(b.txtDataSource[1]->text(), QStringLiteral("pos:5432"));
    QCOMPARE(b.txtInitialCatalog->text(), QStringLiteral("DB"));
    QCOMPARE(b.txtUserID->text(), QStringLiteral("sa"));
    QCOMPARE(b.txtPassword->text(), QStringLiteral("p;w"));
    // The file page keeps its path even though provider 1 was the one chosen.
    QCOMPARE(b.txtDataSource[0]->text(), QStringLiteral("Data/branch.db"));
    // The store holds a password: its owner alone reads it.
    const QString file = QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tavrine", "Back Office Test").fileName();
    // The store holds a password, so neither the group nor others may have read permission on the
    // file.
    QCOMPARE(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // Entries sit under "<key>_<driver>". Persist Security Info is True because a user ID was
    // given.
    QCOMPARE(QSettings(file, QSettings::NativeFormat).value("Branch_QPSQL/Persist Security Info").toString(),
             QStringLiteral("True"));
}

void tst_ConnectionBuilderStore::emptyKeyDoesNothing()
{
    ctlConnectionBuilder b;
    b.txtDataSource[0]->setText("x.db");
    // An empty key counts as success yet writes nothing. Loading it leaves the typed fields
    // untouched.
    QVERIFY(b.SaveSetting(""));
    QVERIFY(QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tavrine", "Back Office Test").allKeys().isEmpty());
    b.LoadSetting("");
    QCOMPARE(b.txtDataSource[0]->text(), QStringLiteral("x.db"));
}

void tst_ConnectionBuilderStore::descriptionHasNoPassword_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected");
    QTest::newRow("user") << "sa"
                          << "Provider=QPSQL;Data Source=POS;Initial Catalog=DB;Persist Security Info=True;User ID=sa";
    // A user of only spaces is kept verbatim but gives Persist Security Info=False. Neither row
    // includes the password.
    QTest::newRow("blank user keeps its spaces")
        << "  " << "Provider=QPSQL;Data Source=POS;Initial Catalog=DB;Persist Security Info=False;User ID=  ";
}

void tst_ConnectionBuilderStore::descriptionHasNoPassword()
{
    QFETCH(QString, user);
    QFETCH(QString, expected);
    ctlConnectionBuilder b;
    b.setProviderIndex(1);
    b.txtDataSource[1]->setText("POS");
    b.txtInitialCatalog->setText("DB");
    b.txtUserID->setText(user);
    b.txtPassword->setText("secret");
    QCOMPARE(b.getConnectionString(), expected);
}

void tst_ConnectionBuilderStore::connectDB()
{
    ctlConnectionBuilder b;
    b.setProviderIndex(0);
    b.txtDataSource[0]->setText(m_dir->filePath("new.db"));
    // A file that is not there is not made: the reason is shown.
    QString missing;
    // A queued handler answers the message box: it captures the label text and clicks OK, so
    // ConnectDB does not block.
    ModalAnswerer::enqueue(
        [&](QWidget* w) {
            missing = w->findChild<QLabel*>("qt_msgbox_label")->text();
            ModalAnswerer::click("cmdOK")(w);
        },
        "MsgBox");
    QSqlDatabase db;
    QVERIFY(!b.ConnectDB(db));
    QVERIFY2(missing.startsWith("数据库连接失败："), qPrintable(missing));
    // A missing SQLite file is reported, never created.
    QVERIFY(!QFile::exists(m_dir->filePath("new.db")));
    QString error;
    // CreateDatabase makes the file from the builder's values, after which the same ConnectDB
    // succeeds.
    QVERIFY2(CreateDatabase(b.Values(), &error), qPrintable(error));
    QVERIFY(b.ConnectDB(db));
    QVERIFY(db.isOpen());
    const QString name = db.connectionName();
    // Every handle is dropped before removeDatabase, so the name can be released.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    // A server that is not there: the reason is shown, the connection kept.
    b.setProviderIndex(1);
    // Port 1 on loopback gives a server that cannot be reached.
    b.txtDataSource[1]->setText("127.0.0.1:1");
    b.txtInitialCatalog->setText("DB");
    QString shown;
    ModalAnswerer::enqueue(
        [&](QWidget* w) {
            shown = w->findChild<QLabel*>("qt_msgbox_label")->text();
            ModalAnswerer::click("cmdOK")(w);
        },
        "MsgBox");
    QSqlDatabase kept;
    QVERIFY(!b.ConnectDB(kept));
    // After the failure the passed handle is still invalid.
    QVERIFY(!kept.isValid());
    QVERIFY2(shown.startsWith("数据库连接失败："), qPrintable(shown));
}

QTEST_MAIN(tst_ConnectionBuilderStore)
#include "tst_ConnectionBuilderStore.moc"
