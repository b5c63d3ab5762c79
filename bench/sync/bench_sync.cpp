// Member data exchange at chain size: 100,000 members with 200,000 cards
// exported into a package (rows, compression, marking the rows sent) and
// imported into an empty database, against the bare work: the same rows
// copied by plain statements into an SQLite file plus gzip, and back; then
// imported once more where every row is held already.
// Time and peak memory (the resident high-water mark, reset before each
// step) are printed per engine.
// Run: bench_sync [members] (SQLite; PostgreSQL too when QOV_TEST_PG_HOST is
// set), from a Release build configured with -DQOV_BUILD_BENCH=ON.

#include "cPackage.h"
#include "FSComprFile.h"
#include "Schema.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// Writing "5" to /proc/self/clear_refs resets the kernel's resident high-water mark (VmHWM) to the
// current resident size. If the file cannot be opened, nothing is reset, and VmHWM stays the peak
// of the whole process so far.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS").
qint64 statusKb(const QByteArray& key)
{
    // The value is parsed from a line such as "VmHWM:    123456 kB". Cutting after "VmHWM:" and
    // trimming leaves "123456 kB", and the first space-separated field is "123456". A missing file
    // or key gives -1.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key + ':')) return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

struct Measure
{
    double seconds;
    qint64 extraKb; // peak above the resident size at the start
};

// The peak is reset first so that VmHWM covers only this step. Example: a VmRSS of 200000 before
// and a VmHWM of 350000 after give an extraKb of 150000. A failed step ends the whole run through
// qFatal, so no partial timings are printed.
Measure measure(const std::function<bool()>& work)
{
    resetPeak();
    const qint64 before = statusKb("VmRSS");
    QElapsedTimer t;
    t.start();
    if (!work()) qFatal("the step failed");
    return {t.nsecsElapsed() / 1e9, statusKb("VmHWM") - before};
}

// Runs the SQL, and on failure logs the statement with the driver's error text, so a false result
// always leaves a trace.
bool run(QSqlQuery& q, const QString& sql)
{
    if (q.exec(sql)) return true;
    qWarning().noquote() << sql << q.lastError().text();
    return false;
}

// Everything is inserted in one transaction, with two prepared statements reused for every row.
// Every member is written with IsDownloaded=0, so the package's "IsDownloaded=0" selects all of
// them.
void fill(QSqlDatabase& db, int members)
{
    db.transaction();
    QSqlQuery m(db), c(db);
    m.prepare(QStringLiteral("INSERT INTO mb_Member (MemberID, MemberName, Phone, Address, DiscountRate, CreateTime, "
                             "IsDownloaded) VALUES (?, ?, ?, ?, 0.95, ?, 0)"));
    c.prepare(QStringLiteral("INSERT INTO mb_MemberCard (MemberCardID, CardNo, MemberID, ValidDate, Balance, Points, "
                             "ConsumeCount, ConsumeTotal, ModifyTime, IsDownloaded) VALUES (?, ?, ?, ?, ?, ?, 3, 123.45, ?, 0)"));
    const QString when = QStringLiteral("2026-03-05 10:00:00.000");
    for (int i = 0; i < members; ++i) {
        // Example for i=42: member "M0000042", phone "13900000042", cards "C00000420" and
        // "C00000421" with IDs "KC00000420" and "KC00000421", Balance "42.25" and Points "42".
        const QString id = QStringLiteral("M%1").arg(i, 7, 10, QLatin1Char('0'));
        m.bindValue(0, id);
        m.bindValue(1, QStringLiteral("会员%1").arg(i));
        m.bindValue(2, QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        m.bindValue(3, QStringLiteral("某市某区某路%1号").arg(i));
        m.bindValue(4, when);
        if (!m.exec()) qFatal("%s", qPrintable(m.lastError().text()));
        for (int k = 0; k < 2; ++k) {
            const QString card = QStringLiteral("C%1%2").arg(i, 7, 10, QLatin1Char('0')).arg(k);
            c.bindValue(0, QStringLiteral("K") + card);
            c.bindValue(1, card);
            c.bindValue(2, id);
            c.bindValue(3, when);
            c.bindValue(4, QStringLiteral("%1.25").arg(i % 5000));
            c.bindValue(5, QStringLiteral("%1").arg(i % 300));
            c.bindValue(6, when);
            if (!c.exec()) qFatal("%s", qPrintable(c.lastError().text()));
        }
    }
    db.commit();
}

// Any old file at the path is deleted, so each export starts from an empty database. The
// connection is registered under the given name, and the caller must close and remove it.
QSqlDatabase file(const QString& path, const QString& name)
{
    QFile::remove(path);
    QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    f.setDatabaseName(path);
    f.open();
    return f;
}

// Compresses or decompresses according to the flag. A Result() of 0 counts as success.
bool gz(const QString& from, const QString& to, bool compress)
{
    FSComprFile c;
    c.SourceFile = from;
    c.TargetFile = to;
    compress ? c.Compress() : c.Decompress();
    return c.Result() == 0;
}

// The bare copy: every row of both tables into a file, by plain statements.
bool bareExport(QSqlDatabase& src, const QString& path)
{
    QSqlDatabase f = file(path, QStringLiteral("bare_out"));
    QSqlQuery w(f);
    // Journaling is turned off, and one transaction wraps both tables, to keep this the bare cost
    // of writing the rows. Once ok turns false, every later step is skipped through
    // short-circuiting.
    bool ok = run(w, QStringLiteral("PRAGMA journal_mode=OFF")) && f.transaction();
    for (const QString& table : {QStringLiteral("mb_Member"), QStringLiteral("mb_MemberCard")}) {
        QSqlQuery r(src);
        r.setForwardOnly(true);
        // High precision makes numeric columns come back as strings, so values such as 123.45 are
        // copied without a round trip through double.
        r.setNumericalPrecisionPolicy(QSql::HighPrecision);
        ok = ok && run(r, QStringLiteral("SELECT * FROM ") + table);
        const QSqlRecord rec = r.record();
        QStringList cols, marks;
        for (int i = 0; i < rec.count(); ++i) {
            cols << rec.fieldName(i);
            marks << QStringLiteral("?");
        }
        // The columns are created without types and are taken from the source result's record, so
        // the copy follows whatever the schema holds.
        ok = ok && run(w, QStringLiteral("CREATE TABLE %1 (%2)").arg(table, cols.join(',')));
        w.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(',')));
        while (ok && r.next()) {
            for (int i = 0; i < rec.count(); ++i)
                w.bindValue(i, r.value(i));
            ok = w.exec();
        }
    }
    ok = ok && f.commit();
    f.close();
    // The handle is emptied before removeDatabase, because Qt warns about, and keeps, a connection
    // that is still referenced.
    f = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bare_out"));
    // The compressed copy is written to path + ".gz", which main later passes to bareImport.
    return ok && gz(path, path + QStringLiteral(".gz"), true);
}

bool bareImport(const QString& gzPath, QSqlDatabase& dst)
{
    const QString path = gzPath + QStringLiteral(".db");
    if (!gz(gzPath, path, false)) return false;
    // One destination transaction spans both tables. The file connection lives in its own block so
    // that it is destroyed before removeDatabase.
    bool ok = dst.transaction();
    {
        QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare_in"));
        f.setDatabaseName(path);
        ok = ok && f.open();
        for (const QString& table : {QStringLiteral("mb_Member"), QStringLiteral("mb_MemberCard")}) {
            QSqlQuery r(f);
            r.setForwardOnly(true);
            ok = ok && run(r, QStringLiteral("SELECT * FROM ") + table);
            const QSqlRecord rec = r.record();
            QStringList cols, marks;
            for (int i = 0; i < rec.count(); ++i) {
                cols << rec.fieldName(i);
                marks << QStringLiteral("?");
            }
            QSqlQuery w(dst);
            // The columns are named in the INSERT, so the rows land correctly even if the
            // destination's column order differs from the file's.
            w.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(','), marks.join(',')));
            while (ok && r.next()) {
                for (int i = 0; i < rec.count(); ++i)
                    w.bindValue(i, r.value(i));
                ok = w.exec();
                if (!ok) qWarning().noquote() << w.lastError().text();
            }
        }
        f.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare_in"));
    return ok && dst.commit();
}

// Each table is read only where IsDownloaded=0, with a pskDeleteSame step keyed on MemberID or
// CardNo. The package-level steps name IsUploaded for received rows and IsDownloaded for sent
// rows. The caller owns the returned object.
cPackage* memberPackage()
{
    auto* p = new cPackage;
    p->Title = QStringLiteral("会员同步数据");
    p->SourceName = QStringLiteral("服务器");
    auto m = p->Tables().Add(QStringLiteral("20"), QStringLiteral(" SELECT * FROM mb_Member WHERE IsDownloaded=0 "),
                             QStringLiteral("mb_Member"));
    m->Steps().Add(QStringLiteral("21"), pskDeleteSame, QStringLiteral("mb_Member"), QStringLiteral("MemberID"));
    auto c = p->Tables().Add(QStringLiteral("30"), QStringLiteral(" SELECT * FROM mb_MemberCard WHERE IsDownloaded=0 "),
                             QStringLiteral("mb_MemberCard"));
    c->Steps().Add(QStringLiteral("31"), pskDeleteSame, QStringLiteral("mb_MemberCard"), QStringLiteral("CardNo"));
    p->Steps().Add(QStringLiteral("11"), pskMarkReceived, QStringLiteral("mb_Member"), QStringLiteral("IsUploaded"));
    p->Steps().Add(QStringLiteral("41"), pskMarkSent, QStringLiteral("mb_Member"), QStringLiteral("IsDownloaded"));
    p->Steps().Add(QStringLiteral("12"), pskMarkReceived, QStringLiteral("mb_MemberCard"), QStringLiteral("IsUploaded"));
    p->Steps().Add(QStringLiteral("42"), pskMarkSent, QStringLiteral("mb_MemberCard"), QStringLiteral("IsDownloaded"));
    return p;
}

// Export as the tool does it: rows into the file, compression, then the
// rows sent are marked, all in one transaction on the source.
bool packageExport(QSqlDatabase& src, const QString& path)
{
    std::unique_ptr<cPackage> p(memberPackage());
    bool ok = src.transaction();
    QSqlDatabase f = file(path, QStringLiteral("pkg_out"));
    p->Source = src;
    p->Target = f;
    p->Export(true, 0, 1, &ok);
    // The package is compressed to path + ".pkg" before MarkSent runs, so rows are only marked
    // once the file exists.
    ok = ok && gz(path, path + QStringLiteral(".pkg"), true);
    ok = ok && p->MarkSent();
    // Errors() is indexed from 1, up to Count().
    for (int i = 1; i <= p->Errors().Count(); ++i)
        qWarning().noquote() << p->Errors().Item(i).Description;
    ok = ok && src.commit();
    // The package is destroyed first, so its Target handle on the file connection is released
    // before the close and removeDatabase.
    p.reset();
    f.close();
    f = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("pkg_out"));
    return ok;
}

bool packageImport(const QString& pkgPath, QSqlDatabase& dst)
{
    const QString path = pkgPath + QStringLiteral(".db");
    if (!gz(pkgPath, path, false)) return false;
    // ok starts false, so a file that fails to open leaves the import skipped and the result
    // false.
    bool ok = false;
    {
        QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pkg_in"));
        f.setDatabaseName(path);
        cPackage p;
        if (f.open()) p.Load(f, 0, &ok);
        p.Target = dst;
        if (ok) p.Import(true, 0, 0, &ok);
        for (int i = 1; i <= p.Errors().Count(); ++i)
            qWarning().noquote() << p.Errors().Item(i).Description;
        // The package's Source handle is cleared before the file connection is closed and removed.
        p.Source = QSqlDatabase();
        f.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pkg_in"));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument converts to 0, which runs every step on empty tables.
    const int members = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    std::printf("%d members, %d cards\n", members, 2 * members);
    std::printf("%-9s %-15s %10s %12s\n", "engine", "step", "seconds", "peak KiB");
    // Each engine gets three databases: a source, and separate targets for the bare and the
    // package import. This keeps the two imports from seeing each other's rows.
    for (const QString& engine : TestDb::engines()) {
        QSqlDatabase src = TestDb::open(engine, QStringLiteral("bsrc"));
        QSqlDatabase dstBare = TestDb::open(engine, QStringLiteral("bbare"));
        QSqlDatabase dstPkg = TestDb::open(engine, QStringLiteral("bpkg"));
        for (QSqlDatabase* db : {&src, &dstBare, &dstPkg})
            if (!Schema::Ensure(*db)) qFatal("schema");
        // The bare export runs before the package export because it marks nothing. Both therefore
        // see the same rows. Only the package export sets IsDownloaded, and the held import reuses
        // the package that export produced.
        fill(src, members);
        const QString bare = QDir(dir.path()).filePath(engine + QStringLiteral("-bare.db"));
        const QString pkg = QDir(dir.path()).filePath(engine + QStringLiteral("-pkg.db"));
        const auto print = [&](const char* step, Measure m) {
            std::printf("%-9s %-15s %10.2f %12lld\n", qPrintable(engine), step, m.seconds, m.extraKb);
        };
        print("bare export", measure([&] { return bareExport(src, bare); }));
        print("package export", measure([&] { return packageExport(src, pkg); }));
        print("bare import", measure([&] { return bareImport(bare + QStringLiteral(".gz"), dstBare); }));
        print("package import", measure([&] { return packageImport(pkg + QStringLiteral(".pkg"), dstPkg); }));
        // Into the database the rows came from: every card is held, so each
        // is compared with (and locked as) the row it replaces.
        print("held import", measure([&] { return packageImport(pkg + QStringLiteral(".pkg"), src); }));
    }
    return 0;
}
