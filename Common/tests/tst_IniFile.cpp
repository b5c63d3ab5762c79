/*
 * Tests IniFile and the ReadINI/WriteINI helpers on files written into a temporary folder kept for
 * the whole run. fileWith writes the given bytes to a new numbered file on each call, so no two
 * cases share a file, and contents reads a file back byte for byte for exact comparison. Reads
 * cover case-insensitive lookup, trimming, quotes, comments, line endings, long values, two
 * encodings and duplicates. Writes cover edits in place that keep layout and comments, removal,
 * batch rewrites matching one-by-one edits, skipping writes that change nothing, and owner-only
 * permissions.
 */
#include "IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class tst_IniFile : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so every file made by any slot stays until the run ends.
    QTemporaryDir m_dir;
    QString fileWith(const QByteArray& content)
    {
        // The static counter gives each call a fresh name, f1.ini, f2.ini and so on; whether open
        // succeeds is not checked here.
        static int n = 0;
        const QString p = m_dir.filePath(QStringLiteral("f%1.ini").arg(++n));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return p;
    }
    static QByteArray contents(const QString& p)
    {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private Q_SLOTS:
    // "<def>" in the expected column is the default that read() passes, so it marks an entry that
    // was not found.
    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // A value of 450 characters must come back whole, not cut short.
        const QByteArray longValue(450, 'x');
        QTest::newRow("plain") << QByteArray("[A]\nk=v\n") << "A"
                               << "k"
                               << "v";
        QTest::newRow("case-insensitive") << QByteArray("[Connection]\nProvider=X\n") << "CONNECTION"
                                          << "provider"
                                          << "X";
        QTest::newRow("missing section") << QByteArray("[A]\nk=v\n") << "B"
                                         << "k"
                                         << "<def>";
        QTest::newRow("missing key") << QByteArray("[A]\nk=v\n") << "A"
                                     << "z"
                                     << "<def>";
        QTest::newRow("blanks trimmed") << QByteArray("[A]\n  k  =  v w  \n") << "A"
                                        << "k"
                                        << "v w";
        // The outer quotes are removed but the blanks inside them are kept.
        QTest::newRow("quotes stripped") << QByteArray("[A]\nk=\" v \"\n") << "A"
                                         << "k"
                                         << " v ";
        QTest::newRow("empty value") << QByteArray("[A]\nk=\n") << "A"
                                     << "k"
                                     << "";
        // Only the first '=' splits key from value.
        QTest::newRow("value with =") << QByteArray("[A]\nk=a=b\n") << "A"
                                      << "k"
                                      << "a=b";
        QTest::newRow("comment ignored") << QByteArray("[A]\n;k=c\nk=v\n") << "A"
                                         << "k"
                                         << "v";
        QTest::newRow("crlf") << QByteArray("[A]\r\nk=v\r\n") << "A"
                              << "k"
                              << "v";
        QTest::newRow("long value whole") << QByteArray("[A]\nk=" + longValue + "\n") << "A"
                                          << "k" << QString(longValue);
        QTest::newRow("utf8 chinese") << QByteArray("[A]\nk=\xE6\xA5\xBC\xE9\x9D\xA2\n") << "A"
                                      << "k" << QString::fromUtf8("楼面");
        // Legacy non-UTF-8 bytes must read as the same text the UTF-8 row gives.
        QTest::newRow("gbk legacy") << QByteArray("[A]\nk=\xC2\xA5\xC3\xE6\n") << "A"
                                    << "k" << QString::fromUtf8("楼面");
        // With a key repeated, the first occurrence wins.
        QTest::newRow("first of duplicates") << QByteArray("[A]\nk=1\nk=2\n") << "A"
                                             << "k"
                                             << "1";
    }
    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(IniFile(fileWith(content)).read(section, key, QStringLiteral("<def>")), expected);
    }

    // The helpers take (key, default or value, path, section). A missing file gives the default,
    // and a write creates it with no blanks around '='.
    void missingFileGivesDefaultAndWriteCreatesIt()
    {
        const QString p = m_dir.filePath(QStringLiteral("none.ini"));
        QCOMPARE(ReadINI("k", "d", p, "S"), QStringLiteral("d"));
        QVERIFY(WriteINI("k", "v", p, "S"));
        QCOMPARE(contents(p), QByteArray("[S]\nk=v\n"));
    }

    void writeKeepsOrderCaseAndComments()
    {
        const QString p = fileWith("; head\n[One]\nA=1\n; note\nB=2\n\n[Two]\nC=3\n");
        IniFile ini(p);
        // The expected bytes below show that B keeps its spelling from the file, D goes in after
        // the last key of [One] before the blank line, and [Three] is appended after [Two].
        QVERIFY(ini.write("one", "b", "22"));  // existing key, other case: replaced in place
        QVERIFY(ini.write("ONE", "D", "4"));   // new key: end of its section, before the blank line
        QVERIFY(ini.write("Three", "E", "5")); // new section at the end
        QCOMPARE(contents(p),
                 QByteArray("; head\n[One]\nA=1\n; note\nB=22\nD=4\n\n[Two]\nC=3\n[Three]\nE=5\n"));
        // keys() and sections() return names as spelled in the file, not as asked.
        QCOMPARE(ini.keys("one"), QStringList({"A", "B", "D"}));
        QCOMPARE(ini.sections(), QStringList({"One", "Two", "Three"}));
    }

    void longValueSurvivesWriteBack()
    {
        // Three hundred copies of one CJK character, written, read and written back unchanged.
        const QString v(300, QChar(0x697C));
        const QString p = fileWith(QByteArray());
        IniFile ini(p);
        QVERIFY(ini.write("S", "k", v));
        QVERIFY(ini.write("S", "k", ini.read("S", "k")));
        QCOMPARE(ini.read("S", "k"), v);
    }

    void lineBreaksCannotInjectKeys()
    {
        IniFile ini(fileWith(QByteArray()));
        // The line breaks in the value must not start a new section or key, so only [S] exists
        // afterwards.
        QVERIFY(ini.write("S", "k", "a\n[Evil]\nx=1"));
        QCOMPARE(ini.sections(), QStringList{"S"});
    }

    void removeKeyAndSection()
    {
        IniFile ini(fileWith("[A]\nk=1\nj=2\n[B]\nx=1\n"));
        // Section and key names are matched without regard to case when removing.
        QVERIFY(ini.removeKey("a", "K"));
        QVERIFY(ini.removeSection("b"));
        QCOMPARE(contents(ini.path()), QByteArray("[A]\nj=2\n"));
    }

    // Rewriting keys in one go leaves what removing and writing them one by
    // one leaves.
    void rewriteKeysMatchesRemoveThenWrite_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("keys in the middle, comment and blank line kept")
            << QByteArray("[IDCard]\nCommPort=2\n; reader\nOther=x\nSettings=4800,N,8,1\n\n[Next]\na=1\n");
        QTest::newRow("no section yet") << QByteArray("[Other]\na=1\n");
        QTest::newRow("a key twice") << QByteArray("[IDCard]\nCommPort=1\nCommPort=2\n");
        QTest::newRow("no file") << QByteArray();
    }
    // Removing and then writing the three keys one at a time must give the same bytes as one
    // rewriteKeys call, including a value with a line break. Rows cover a missing section, a key
    // written twice and, when before is empty, no file at all.
    void rewriteKeysMatchesRemoveThenWrite()
    {
        QFETCH(QByteArray, before);
        const QList<std::pair<QString, QString>> keys{
            {"Settings", "9600,N,8,1"}, {"CommPort", "3"}, {"FlagSample", "line\nbreak"}};
        IniFile oneByOne(fileWith(before)), atOnce(fileWith(before));
        if (before.isEmpty()) {
            QFile::remove(oneByOne.path());
            QFile::remove(atOnce.path());
        }
        for (const auto& kv : keys)
            QVERIFY(oneByOne.removeKey("IDCard", kv.first));
        for (const auto& kv : keys)
            QVERIFY(oneByOne.write("IDCard", kv.first, kv.second));
        QVERIFY(atOnce.rewriteKeys("IDCard", keys));
        QCOMPARE(contents(atOnce.path()), contents(oneByOne.path()));
    }

    // A write that changes nothing leaves the file itself alone (no new file
    // renamed over it), unless its permissions must be tightened.
    void unchangedWriteLeavesTheFile()
    {
        IniFile ini(fileWith("[S]\nk=v\n"));
        // The inode number shows whether the file was replaced: a write by rename gives a new
        // inode, so an equal st_ino means the file was left alone.
        struct stat before
        {
        };
        QCOMPARE(::stat(QFile::encodeName(ini.path()).constData(), &before), 0);
        QVERIFY(ini.write("s", "K", "v"));
        QVERIFY(ini.rewriteKeys("S", {{"k", "v"}}));
        struct stat after
        {
        };
        QCOMPARE(::stat(QFile::encodeName(ini.path()).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        // A changed value, or owner-only asked of a readable file, writes.
        QVERIFY(ini.write("S", "k", "w"));
        QCOMPARE(contents(ini.path()), QByteArray("[S]\nk=w\n"));
        // The file is made world-readable first; with owner-only set, writing the same value must
        // still rewrite the file to drop the extra bits.
        QFile::setPermissions(ini.path(), QFile::permissions(ini.path()) | QFileDevice::ReadOther);
        ini.setOwnerOnly(true);
        QVERIFY(ini.write("S", "k", "w"));
        QVERIFY(!(QFile::permissions(ini.path()) & QFileDevice::ReadOther));
    }

    void ownerOnlyFileStaysPrivate()
    {
        IniFile ini(m_dir.filePath(QStringLiteral("secret.ini")));
        ini.setOwnerOnly(true);
        QVERIFY(ini.write("Connection", "Password", "pw"));
        QVERIFY(ini.write("Connection", "UserID", "u"));
        // The test process owns the file, so the user bits show up alongside the owner bits.
        QCOMPARE(QFile::permissions(ini.path()), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    void unwritableFileIsAnError()
    {
        // Directories on the path are missing, and write must return false rather than create
        // them.
        QVERIFY(!IniFile(m_dir.filePath(QStringLiteral("no/such/dir/x.ini"))).write("S", "k", "v"));
    }
};

QTEST_GUILESS_MAIN(tst_IniFile)
#include "tst_IniFile.moc"
