// Compression of package files: a round trip gives the bytes back; a file
// cut short, not compressed, or damaged fails its check and leaves no target.
#include "FSComprFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

class tst_FSComprFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every file sits in the temporary folder, which is removed together with the test object, so
    // test cases never see files from another run.
    QString path(const QString& n) const { return QDir(m_dir.path()).filePath(n); }
    static bool write(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        // True only when the file opened and the whole buffer went out; a short write counts as a
        // failure.
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        // A file that cannot be opened reads as empty bytes, so a comparison with it fails instead
        // of aborting the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void roundTrip()
    {
        // Over three megabytes, with an odd 17 bytes so the length is not a round size.
        QByteArray data(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        for (char& c : data)
            c = char(QRandomGenerator::global()->bounded(4)); // compressible, not trivial
        QVERIFY(write(path("a.mdb"), data));
        FSComprFile c;
        c.SourceFile = path("a.mdb");
        c.TargetFile = path("a.pkg");
        c.Compress();
        QCOMPARE(c.Result(), 0);
        // The package is checked as complete before it becomes the source of Decompress.
        QVERIFY(FSComprFile::isComplete(path("a.pkg")));
        c.SourceFile = path("a.pkg");
        c.TargetFile = path("b.mdb");
        c.Decompress();
        QCOMPARE(c.Result(), 0);
        QCOMPARE(read(path("b.mdb")), data);
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("damage"); // what becomes of a good package
        QTest::addColumn<int>("result");
        QTest::newRow("cut short") << "truncate" << int(FSComprFile::Corrupt);
        QTest::newRow("cut in the trailer") << "trailer" << int(FSComprFile::Corrupt);
        QTest::newRow("not compressed") << "plain" << int(FSComprFile::Corrupt);
        QTest::newRow("damaged byte") << "flip" << int(FSComprFile::Corrupt);
        QTest::newRow("missing") << "remove" << int(FSComprFile::SourceUnreadable);
        QTest::newRow("target folder missing") << "target" << int(FSComprFile::TargetUnwritable);
    }
    void badInput()
    {
        QFETCH(QString, damage);
        QByteArray data;
        // Twenty thousand comma-separated multiples of 7919 give repetitive text that compresses,
        // so halving or chopping the package leaves a real fragment.
        for (int i = 0; i < 20000; ++i)
            data += QByteArray::number(i * 7919) + ',';
        QVERIFY(write(path("g.mdb"), data));
        FSComprFile c;
        c.SourceFile = path("g.mdb");
        c.TargetFile = path("g.pkg");
        c.Compress();
        QCOMPARE(c.Result(), 0);
        QByteArray pkg = read(path("g.pkg"));
        if (damage == "truncate") pkg.truncate(pkg.size() / 2);
        if (damage == "trailer") pkg.chop(3);
        if (damage == "plain") pkg = data;
        // XOR with 0x5a flips four bits of the middle byte.
        if (damage == "flip") pkg[pkg.size() / 2] = char(pkg[pkg.size() / 2] ^ 0x5a);
        QVERIFY(write(path("g.pkg"), pkg));
        // The package is written and then deleted, so Decompress finds no source.
        if (damage == "remove") QFile::remove(path("g.pkg"));
        c.SourceFile = path("g.pkg");
        c.TargetFile = damage == "target" ? path("none/out.mdb") : path("out.mdb");
        // Any target left from an earlier row is removed, so the check below proves that
        // Decompress itself left none.
        QFile::remove(c.TargetFile);
        c.Decompress();
        QTEST(c.Result(), "result");
        QVERIFY(!QFile::exists(c.TargetFile));
        // Only the unwritable-target row keeps an intact package that isComplete must still
        // accept; every damaged or missing package must be rejected.
        QCOMPARE(FSComprFile::isComplete(path("g.pkg")), damage == "target");
    }
};

QTEST_MAIN(tst_FSComprFile)
#include "tst_FSComprFile.moc"
