/*
 * Qt Test cases for settings by number, MakeDirs, language start-up, edition choice and the
 * autostart entry. initTestCase redirects the per-user native QSettings store into a temporary
 * folder. init gives each test a fresh program folder and the edition title "SvcTest" that
 * AppTitle returns. It also registers four rows: 1002 and 1003 in MAIN.INI, 1010 per-user, and
 * 1011 with the unknown kind 7.
 */
#include "AutostartEntry.h"
#include "IniFile.h"
#include "modFileSystem.h"
#include "modMessage.h"
#include "modOEM.h"
#include "modSetting.h"
#include "PerUserStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Settings by number, folder creation and language start-up of the service
// programs, each against a fresh program folder and per-user store.
class tst_ServiceModules : public QObject
{
    Q_OBJECT

    QTemporaryDir m_store; // per-user settings store of this test run
    // Replaced in each init(), so every test starts from an empty program folder; the previous
    // folder goes away with its QTemporaryDir.
    std::unique_ptr<QTemporaryDir> m_prog;

    QString ini() const { return QDir(m_prog->path()).filePath(QStringLiteral("MAIN.INI")); }
    // Creates missing parent folders first; a failed open makes QVERIFY fail the test and return
    // from this helper.
    void writeFile(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Sets the Language/Language entry in the per-user native store that InitLanguage reads, or
    // removes it when given an invalid QVariant.
    static void storeLanguage(const QVariant& v)
    {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrine"),
                    QStringLiteral("Tavrine"));
        if (v.isValid())
            s.setValue(QStringLiteral("Language/Language"), v);
        else
            s.remove(QStringLiteral("Language/Language"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_store.isValid());
        // Points the per-user native store at the temporary folder for the whole run, so no real
        // user settings are read or changed.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_store.path());
    }
    void init()
    {
        m_prog = std::make_unique<QTemporaryDir>();
        SetServiceProgramDir(m_prog->path());
        gEditionTitle = QStringLiteral("SvcTest");
        SetSettingTable({
            {1002,
             {QStringLiteral("FtpServer"), QStringLiteral("Port"), QStringLiteral("端口"), 0,
              QStringLiteral("21")}},
            {1003,
             {QStringLiteral("FtpServer"), QStringLiteral("Root"), QStringLiteral("站点"), 0, QString()}},
            {1010, {QStringLiteral("Window"), QStringLiteral("Left"), QString(), 1, QStringLiteral("100")}},
            {1011, {QStringLiteral("X"), QStringLiteral("Y"), QString(), 7, QStringLiteral("d")}},
        });
    }

    // Each row gives the MAIN.INI content before the read, the setting number, the caller's
    // default, the value returned, and the value found in the file afterwards.
    void readWritesBack_data()
    {
        QTest::addColumn<QByteArray>("before"); // MAIN.INI before, "-" for none
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("callerDefault");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("stored"); // value in MAIN.INI afterwards
        const QString longValue(320, QChar('p'));
        // With no file and an empty caller default, the row's "21" is returned, and the read
        // writes it into a new MAIN.INI.
        QTest::newRow("no file: table default written") << QByteArray("-") << 1002 << ""
                                                        << "21"
                                                        << "21";
        QTest::newRow("blank caller default ignored") << QByteArray("-") << 1002 << "   "
                                                      << "21"
                                                      << "21";
        // A non-blank caller default replaces the row's default when nothing is stored, and it is
        // written back too.
        QTest::newRow("caller default when missing") << QByteArray("-") << 1002 << "2121"
                                                     << "2121"
                                                     << "2121";
        // A stored value wins over any default: 2100 comes back and stays in the file.
        QTest::newRow("stored value kept") << QByteArray("[FtpServer]\nPort=2100\n") << 1002 << "2121"
                                           << "2100"
                                           << "2100";
        // Section and key match regardless of case, and the value goes back into that existing
        // section.
        QTest::newRow("section and key any case") << QByteArray("[ftpserver]\nPORT=33\n") << 1002 << ""
                                                  << "33"
                                                  << "33";
        QTest::newRow("empty table default") << QByteArray("-") << 1003 << ""
                                             << ""
                                             << "";
        QTest::newRow("long value whole") << QByteArray("[FtpServer]\nRoot=" + longValue.toLatin1() + "\n")
                                          << 1003 << "" << longValue << longValue;
        QTest::newRow("chinese value") << QByteArray("[FtpServer]\nRoot=/srv/总店\n") << 1003 << ""
                                       << QString::fromUtf8("/srv/总店") << QString::fromUtf8("/srv/总店");
    }
    void readWritesBack()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, setting);
        QFETCH(QString, callerDefault);
        QFETCH(QString, expected);
        QFETCH(QString, stored);
        if (before != "-") writeFile(ini(), before);
        QCOMPARE(GetServiceSetting(setting, callerDefault), expected);
        IniFile f(ini());
        const SettingInfo row = GetSettingInfo(setting);
        // Whatever was returned must now be in the file, which proves the write-back happened.
        QVERIFY(f.contains(row.Section, row.Key));
        QCOMPARE(f.read(row.Section, row.Key, QStringLiteral("<none>")), stored);
        // Exactly one section, so the read must not add a second FtpServer beside a differently
        // cased one.
        QCOMPARE(f.sections().size(), 1); // written into the existing section, never a second one
        // MAIN.INI of the services holds passwords.
        QCOMPARE(QFile(ini()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    }

    // Number 4711 has no row: its empty row is Kind 0, the caller's default comes back unstored,
    // the write is refused, and MAIN.INI is never created.
    void unknownNumberStoresNothing()
    {
        QCOMPARE(GetSettingInfo(4711).Key, QString());
        QCOMPARE(GetSettingInfo(4711).Kind, 0);
        QCOMPARE(GetServiceSetting(4711, QStringLiteral("x")), QStringLiteral("x"));
        QVERIFY(!SetServiceSetting(4711, QStringLiteral("y")));
        QVERIFY(!QFile::exists(ini()));
    }

    // Kind 1 values go to the per-user store named by AppTitle(), here the "SvcTest" title set in
    // init, and never create MAIN.INI.
    void otherKindsOfStore()
    {
        // Kind 1: the per-user store under the application title.
        QCOMPARE(GetServiceSetting(1010), QStringLiteral("100"));
        QCOMPARE(PerUserStore::GetSetting(QStringLiteral("SvcTest"), QStringLiteral("Window"),
                                          QStringLiteral("Left")),
                 QStringLiteral("100"));
        QVERIFY(SetServiceSetting(1010, QStringLiteral("250")));
        QCOMPARE(GetServiceSetting(1010, QStringLiteral("9")), QStringLiteral("250"));
        QVERIFY(!QFile::exists(ini()));
        // An unknown kind reads empty and stores nothing.
        QCOMPARE(GetServiceSetting(1011), QString());
        QVERIFY(!SetServiceSetting(1011, QStringLiteral("z")));
        QVERIFY(!QFile::exists(ini()));
    }

    // A write changes only the one value; the comment line, the other section and the other key
    // stay byte for byte.
    void writeKeepsOtherContent()
    {
        writeFile(ini(), "; head office\n[Connection]\nConnection=Provider=QPSQL;Initial Catalog=QOV_DB\n"
                         "[FtpServer]\nPort=21\nUserName=branch\n");
        QVERIFY(SetServiceSetting(1002, QStringLiteral("2121")));
        QCOMPARE(contents(ini()), QByteArray("; head office\n[Connection]\nConnection=Provider=QPSQL;Initial "
                                             "Catalog=QOV_DB\n[FtpServer]\nPort=2121\nUserName=branch\n"));
    }

    void failedWriteReported()
    {
        // The program folder is a file: MAIN.INI cannot be created.
        const QString notADir = QDir(m_prog->path()).filePath(QStringLiteral("file"));
        writeFile(notADir, "x");
        SetServiceProgramDir(notADir);
        QVERIFY(!SetServiceSetting(1002, QStringLiteral("21")));
        // The read still returns the row default even though its write-back fails too.
        QCOMPARE(GetServiceSetting(1002), QStringLiteral("21"));
    }

    // Each row gives a path, whether MakeDirs succeeds, and the folders that must exist below the
    // temporary folder afterwards.
    void makeDirs_data()
    {
        QTest::addColumn<QString>("path"); // "@" stands for the temporary folder
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("existing"); // folders below "@" afterwards
        QTest::newRow("nested") << "@/a/b/c" << true << QStringList{"a", "a/b", "a/b/c"};
        QTest::newRow("doubled and trailing separators") << "@/a//b/" << true << QStringList{"a", "a/b"};
        QTest::newRow("windows separators")
            << "@/Log\\2024-05\\" << true << QStringList{"Log", "Log/2024-05"};
        QTest::newRow("blanks around") << "  @/ForDownload/ZD  " << true << QStringList{"ForDownload/ZD"};
        // The "exists" folder is made by makeDirs() beforehand, so only x is new.
        QTest::newRow("existing levels") << "@/exists/x" << true << QStringList{"exists/x"};
        QTest::newRow("chinese names")
            << QString::fromUtf8("@/备份/三月") << true << QStringList{QString::fromUtf8("备份/三月")};
        QTest::newRow("relative") << "Log" << false << QStringList{};
        // This path starts with a backslash, not "/", so it counts as not absolute and nothing is
        // made.
        QTest::newRow("network path") << "\\\\server\\share\\x" << false << QStringList{};
        QTest::newRow("empty") << "" << false << QStringList{};
        QTest::newRow("blanks only") << "   " << false << QStringList{};
        // "a" already exists and a/file is a plain file, so the walk stops there and returns
        // false.
        QTest::newRow("level is a file") << "@/a/file/b" << false << QStringList{"a"};
    }
    void makeDirs()
    {
        QFETCH(QString, path);
        QFETCH(bool, ok);
        QFETCH(QStringList, existing);
        // Each row gets its own temporary folder, so no row sees folders made by another.
        QTemporaryDir base;
        QDir(base.path()).mkpath(QStringLiteral("exists"));
        // Only the "level is a file" row contains "file"; it gets the folder "a" and the blocking
        // file a/file.
        if (path.contains(QLatin1String("file"))) {
            QDir(base.path()).mkpath(QStringLiteral("a"));
            writeFile(QDir(base.path()).filePath(QStringLiteral("a/file")), "x");
        }
        // Snapshot for failing rows that expect no folders; such a row must leave the folder
        // unchanged.
        const QStringList before = QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(MakeDirs(QString(path).replace('@', base.path())), ok);
        for (const QString& d : existing)
            QVERIFY2(QFileInfo(QDir(base.path()).filePath(d)).isDir(), qPrintable(d));
        if (!ok && existing.isEmpty())
            QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // A rejected relative path such as "Log" must not create anything in the working folder.
        QVERIFY(!QFileInfo::exists(QDir::current().filePath(QStringLiteral("Log")))); // nothing relative
    }

    // Each row gives the stored entry, the expected gLanguageID, the language file name, and the
    // edition title that ApplyEdition picks.
    void languageStartUp_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: no entry
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        // Missing, zero and non-numeric entries all give 0 and the .xml file.
        QTest::newRow("missing") << QVariant() << 0 << "qovTest.xml"
                                 << "Simplified";
        QTest::newRow("zero") << QVariant("0") << 0 << "qovTest.xml"
                              << "Simplified";
        QTest::newRow("not a number") << QVariant("abc") << 0 << "qovTest.xml"
                                      << "Simplified";
        QTest::newRow("simplified") << QVariant("1") << 1 << "qovTest.gb"
                                    << "Simplified";
        QTest::newRow("traditional") << QVariant("2") << 2 << "qovTest.big"
                                     << "Traditional";
        QTest::newRow("english") << QVariant("3") << 3 << "qovTest.eng"
                                 << "English";
        // Ties round to even: 2.5 gives 2, while 3.5 gives 4, which has the .xml file and the
        // simplified texts because only 2 and 3 select other texts.
        QTest::newRow("half to even down") << QVariant("2.5") << 2 << "qovTest.big"
                                           << "Traditional";
        QTest::newRow("half to even up") << QVariant("3.5") << 4 << "qovTest.xml"
                                         << "Simplified";
        QTest::newRow("leading number") << QVariant("3 (English)") << 3 << "qovTest.eng"
                                        << "English";
    }
    void languageStartUp()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, id);
        QFETCH(QString, file);
        QFETCH(QString, title);
        storeLanguage(stored);
        InitLanguage(QStringLiteral("qovTest"));
        QCOMPARE(gLanguageID, id);
        QCOMPARE(QFileInfo(gLanguage->filePath()).fileName(), file);
        // The language file is looked up in Languages/ inside the program folder set by init.
        QCOMPARE(QFileInfo(gLanguage->filePath()).absolutePath(), QDir(m_prog->path()).filePath("Languages"));
        QCOMPARE(gLanguage->Section, QStringLiteral("Main"));
        QCOMPARE(gMsgTitle, QStringLiteral("提示")); // no language file here
        // Company and web-site texts are C- and W- followed by the title's initial in lower case,
        // so the checks below derive them from the title.
        const Edition e{
            {"Simplified", "C-s", "W-s"}, {"Traditional", "C-t", "W-t"}, {"English", "C-e", "W-e"}};
        ApplyEdition(e);
        QCOMPARE(gEditionTitle, title);
        QCOMPARE(gEditionCompany, "C-" + title.left(1).toLower());
        QCOMPARE(gEditionWebSite, "W-" + title.left(1).toLower());
        QCOMPARE(AppTitle(), title);
        // Removes the entry so the next row or test starts without one.
        storeLanguage(QVariant());
    }

    // A real English language file checks that stored texts are used unchanged and that the
    // default for a missing text is not written into the file.
    void languageFileTextsAsStored()
    {
        storeLanguage(QStringLiteral("3"));
        writeFile(QDir(m_prog->path()).filePath(QStringLiteral("Languages/qovTest.eng")),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language><qovTest><Main>"
                  "<Msg_Title Default=\"Notice{}here//\"/></Main></qovTest></Language>\n");
        const QByteArray before =
            contents(QDir(m_prog->path()).filePath(QStringLiteral("Languages/qovTest.eng")));
        InitLanguage(QStringLiteral("qovTest"));
        QCOMPARE(gMsgTitle, QStringLiteral("Notice{}here//")); // no escapes in the services' texts
        // A missing text takes its default in memory only.
        QCOMPARE(gLanguage->getValue(QStringLiteral("Msg_New"), QString(), QStringLiteral("新")),
                 QStringLiteral("新"));
        // The file must be byte-for-byte unchanged after looking up a missing text.
        QCOMPARE(contents(QDir(m_prog->path()).filePath(QStringLiteral("Languages/qovTest.eng"))), before);
        storeLanguage(QVariant());
    }

    // Each row gives the command passed to write and the Exec line expected in the .desktop file.
    void autostartEntry_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("exec"); // Exec line as written to the file
        QTest::newRow("bare path") << "/opt/qov/qovFtpServer"
                                   << "/opt/qov/qovFtpServer";
        QTest::newRow("blank in the path") << "/opt/q ov/qovDDNS"
                                           << "\"/opt/q ov/qovDDNS\"";
        // Inside the quotes, % is doubled and $ is preceded by an escaped backslash, giving \\$x
        // in the file.
        QTest::newRow("percent and dollar") << "/opt/100%/$x"
                                            << "\"/opt/100%%/\\\\$x\"";
        QTest::newRow("already a command line") << "\"/opt/q ov/qovDDNS\" -x"
                                                << "\"/opt/q ov/qovDDNS\" -x";
        QTest::newRow("chinese") << QString::fromUtf8("/opt/总店/qovDDNS")
                                 << QString::fromUtf8("/opt/总店/qovDDNS");
    }
    void autostartEntry()
    {
        QFETCH(QString, command);
        QFETCH(QString, exec);
        QTemporaryDir config;
        // Redirects the per-user config folder, so the entry lands in autostart/ of the temporary
        // folder.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        AutostartEntry e(QStringLiteral("qovTest"));
        QCOMPARE(e.filePath(), config.filePath(QStringLiteral("autostart/qovTest.desktop")));
        QVERIFY(!e.exists());
        QCOMPARE(e.command(), QString());
        QVERIFY(e.write(command, QStringLiteral("测试")));
        QVERIFY(contents(e.filePath()).contains("\nExec=" + exec.toUtf8() + "\n"));
        QCOMPARE(e.command(), command);
        QVERIFY(e.remove());
        QVERIFY(!e.exists());
        QVERIFY(e.remove()); // nothing left to remove is no error
        qunsetenv("XDG_CONFIG_HOME");
    }
};

QTEST_MAIN(tst_ServiceModules)
#include "tst_ServiceModules.moc"
