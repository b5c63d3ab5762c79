/*
 * Exercises clsRegHandler against a per-user store that lives in a temporary folder. initTestCase
 * points QSettings' native user scope and XDG_CONFIG_HOME at that folder and collects the
 * handler's messages in m_messages. Before each test function, init creates a fresh numbered key.
 * Each test builds handlers through handler(), then checks what Value, setValue and the delete
 * calls return and which messages they raise. The checks cover string and number conversion, error
 * texts, name matching and the run-at-log-on key, which is kept as an autostart desktop file.
 */
#include "clsRegHandler.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The registry object over the per-user store, and its run-at-log-on key.
class tst_clsRegHandler : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // Texts passed to clsRegHandler::messageSink; init empties it, so each test sees only its own
    // messages.
    QStringList m_messages;
    int m_test = 0;
    // Built from a counter in init, so the first test function gets Test1, the next Test2, and no
    // test reads another's values.
    QString m_key; // a key of this test function only

    // A null key falls back to m_key; an empty or blank key is passed on as given, which is how
    // missingAndMalformed reaches the blank-path case.
    clsRegHandler handler(int type, const QString& entry = QStringLiteral("Value"),
                          const QString& key = QString())
    {
        clsRegHandler r;
        r.setMainKey(clsRegHandler::HKEY_CURRENT_USER);
        r.setSubKey(key.isNull() ? m_key : key);
        r.setEntry(entry);
        r.setKeyType(type);
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Must run before any handler touches the store, or values would land in the real per-user
        // settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // The lambda captures this; it stays valid because the test object outlives every test
        // function.
        clsRegHandler::messageSink = [this](const QString&, const QString& text) { m_messages << text; };
    }
    void init()
    {
        m_messages.clear();
        m_key = QStringLiteral("Software\\Tavrine\\Test%1").arg(++m_test);
        clsRegHandler r = handler(clsRegHandler::REG_SZ);
        // Without this key, every write in a test would be refused with "Bad Key Name".
        r.CreateKey();
    }

    void strings_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("read");
        QTest::newRow("plain") << "C:/x"
                               << "C:/x";
        // Only the leading blanks are lost: the value is trimmed at its start and the end is kept.
        QTest::newRow("blanks at both ends") << "  a b  "
                                             << "a b  ";
        QTest::newRow("blanks only") << "   "
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("chinese") << QString::fromUtf8("总店") << QString::fromUtf8("总店");
        // 254 characters still come back unchanged, while 255 read back as the overflow error
        // text; the write itself reports success in both rows.
        QTest::newRow("254 bytes fit") << QString(254, 'x') << QString(254, 'x');
        QTest::newRow("255 bytes overflow") << QString(255, 'x') << "Error: Buffer Overload";
    }
    void strings()
    {
        QFETCH(QString, written);
        QFETCH(QString, read);
        clsRegHandler w = handler(clsRegHandler::REG_SZ);
        QVERIFY(w.setValue(written));
        QCOMPARE(handler(clsRegHandler::REG_SZ).Value(), read);
        // A read that overflows returns its error as text and raises no message.
        QVERIFY(m_messages.isEmpty());
    }

    void numbers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("converted");
        QTest::addColumn<QString>("read");
        // Type 2 rounds half to even, so 12.5 gives 12 and 13.5 gives 14, and text that is not a
        // number is stored as 0.
        QTest::newRow("dword half to even") << 2 << "12.5" << true << "12";
        QTest::newRow("dword half up to even") << 2 << "13.5" << true << "14";
        QTest::newRow("dword text") << 2 << "abc" << true << "0";
        QTest::newRow("dword negative") << 2 << "-7" << true << "-7";
        // 2^32 cannot be held in 32 bits, so setValue returns false, nothing is written, and the
        // read finds no value.
        QTest::newRow("dword beyond 32 bits") << 2 << "4294967296" << false << "Error: Bad Key Name";
        QTest::newRow("binary digits") << 3 << "123" << true << "123";
        // Type 3 keeps the leading number of the text, so "12.50kg" reads "12.5".
        QTest::newRow("binary leading number") << 3 << "12.50kg" << true << "12.5";
        QTest::newRow("binary text") << 3 << "abc" << true << "0";
        // Types other than 2 and 3 used here report success, store nothing, and read back as an
        // empty string.
        QTest::newRow("other type writes nothing") << 4 << "1" << true << "";
        QTest::newRow("type zero") << 0 << "1" << true << "";
    }
    void numbers()
    {
        QFETCH(int, type);
        QFETCH(QString, written);
        QFETCH(bool, converted);
        QFETCH(QString, read);
        QCOMPARE(handler(type).setValue(written), converted);
        QCOMPARE(handler(type).Value(), read);
        QVERIFY(m_messages.isEmpty());
    }

    void missingAndMalformed()
    {
        // A missing value reads as an error text, never a message.
        QCOMPARE(handler(clsRegHandler::REG_SZ, QStringLiteral("nothing")).Value(), "Error: Bad Key Name");
        QCOMPARE(
            handler(clsRegHandler::REG_SZ, QStringLiteral("x"), QStringLiteral("Software\\No\\Such")).Value(),
            "Error: Bad Key Name");
        QVERIFY(m_messages.isEmpty());
        // Writing into a key that does not exist is shown.
        handler(clsRegHandler::REG_SZ, QStringLiteral("x"), QStringLiteral("Software\\No\\Such"))
            .setValue("1");
        QCOMPARE(m_messages, QStringList{"Bad Key Name"});
        // An empty key path leaves "HKEY_CURRENT_USER\": the format is refused.
        m_messages.clear();
        clsRegHandler empty = handler(clsRegHandler::REG_SZ, QStringLiteral("x"), QStringLiteral("   "));
        // An unusable path reads as a null string, unlike a missing value, and it does raise a
        // message.
        QCOMPARE(empty.Value(), QString());
        QCOMPARE(m_messages, QStringList{"Incorrect Format:\n\nHKEY_CURRENT_USER\\"});
        // A root number outside 1-7.
        m_messages.clear();
        clsRegHandler bad;
        bad.setMainKey(9);
        bad.setSubKey(m_key);
        bad.setKeyType(1);
        // Both Value and DeleteKeyValue refuse a root of 9, giving two messages; only the first
        // one's text is checked.
        QCOMPARE(bad.Value(), QString());
        bad.DeleteKeyValue();
        QCOMPARE(m_messages.size(), 2);
        QVERIFY(m_messages[0].startsWith("Incorrect Format:"));
    }

    void namesWithoutCaseAndBlanks()
    {
        // The value is written under the exact names and read back under blank-padded, upper-cased
        // ones.
        QVERIFY(handler(clsRegHandler::REG_SZ, QStringLiteral("Path")).setValue("/opt/qov"));
        clsRegHandler r =
            handler(clsRegHandler::REG_SZ, QStringLiteral("  PATH "), "  " + m_key.toUpper() + " ");
        QCOMPARE(r.Value(), QStringLiteral("/opt/qov"));
    }

    void deleteValueAndKey()
    {
        handler(clsRegHandler::REG_SZ).setValue("v");
        handler(clsRegHandler::REG_SZ).DeleteKeyValue();
        QCOMPARE(handler(clsRegHandler::REG_SZ).Value(), "Error: Bad Key Name");
        // A second delete of a value that is already gone raises no message, so the only message
        // comes from the write after DeleteKey.
        handler(clsRegHandler::REG_SZ).DeleteKeyValue(); // a missing value: silent
        handler(clsRegHandler::REG_SZ).DeleteKey();
        handler(clsRegHandler::REG_SZ).setValue("again"); // the key is gone
        QCOMPARE(m_messages, QStringList{"Bad Key Name"});
    }

    void errorTexts_data()
    {
        QTest::addColumn<long>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("2") << 2L << "Bad Key Name";
        QTest::newRow("1010") << 1010L << "Bad Key Name";
        QTest::newRow("5") << 5L << "Access to this key is denied";
        QTest::newRow("234") << 234L << "Buffer Overload";
        QTest::newRow("1015") << 1015L << "The Registry Database is corrupt!";
        QTest::newRow("1013") << 1013L << "Can't Write Key";
        // 99 is followed by three blanks after the colon and -3 by two: the minus sign takes the
        // place of one blank.
        QTest::newRow("unknown positive") << 99L << "Unknown Error Code:   99";
        QTest::newRow("unknown negative") << -3L << "Unknown Error Code:  -3";
    }
    void errorTexts()
    {
        QFETCH(long, code);
        QFETCH(QString, text);
        QCOMPARE(clsRegHandler::GetErrorText(code), text);
    }

    void runKeyIsTheAutostartFolder()
    {
        clsRegHandler run;
        run.setMainKey(clsRegHandler::HKEY_LOCAL_MACHINE);
        // The blanks around the subkey are trimmed before it is matched as the run-at-log-on key.
        run.setSubKey(QStringLiteral(" Software\\Microsoft\\Windows\\CurrentVersion\\Run "));
        run.setEntry(QStringLiteral("qovTestApp"));
        run.setKeyType(clsRegHandler::REG_SZ);
        QCOMPARE(run.Value(), "Error: Bad Key Name");
        QVERIFY(run.setValue(QStringLiteral("/opt/q o v/qovTestApp")));
        const QString file = m_config.filePath(QStringLiteral("autostart/qovTestApp.desktop"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The path holds blanks, so the Exec line quotes it.
        QVERIFY(f.readAll().contains("Exec=\"/opt/q o v/qovTestApp\"\n"));
        f.close();
        QCOMPARE(run.Value(), QStringLiteral("/opt/q o v/qovTestApp"));
        run.DeleteKeyValue();
        QVERIFY(!QFile::exists(file));
        // Deleting again after the desktop file is gone adds no message.
        run.DeleteKeyValue();
        // The autostart folder cannot be made: the write is refused and shown.
        QFile blocker(m_config.filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // XDG_CONFIG_HOME now names a plain file, so no autostart folder can be made under it; the
        // variable is restored right after so later tests are not affected.
        qputenv("XDG_CONFIG_HOME", m_config.filePath(QStringLiteral("blocked")).toUtf8());
        run.setValue(QStringLiteral("/opt/qov/qovTestApp"));
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QCOMPARE(m_messages, QStringList{"Access to this key is denied"});
    }
};

QTEST_MAIN(tst_clsRegHandler)
#include "tst_clsRegHandler.moc"
