// The whole road on the real programs: members and cards changed at the
// head office, the card log replayed and the package exported by
// qovExportData, fetched by a branch from the running qovFtpServer with curl,
// applied to the branch's database by qovImportData; and back: a branch
// package uploaded with curl and applied at the head office.
#include "PackageMaker.h"

#include "AutostartEntry.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

const QString kUser = QStringLiteral("branch");
const QString kPassword = QStringLiteral("分店 pw;1");

quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace

class tst_SyncRoad : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_ftpDir;
    QProcess m_ftp;
    quint16 m_port = 0;

    int curl(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("curl"), QStringList{"-s", "-S", "--max-time", "60", "--user",
                                                    kUser + ':' + kPassword} + args);
        p.waitForFinished(90000);
        if (p.exitCode() != 0) qWarning().noquote() << p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("ftp://127.0.0.1:%1/%2")
            .arg(m_port)
            .arg(QString::fromUtf8(QUrl::toPercentEncoding(path, "/")));
    }

    // The FTP server program, copied into a folder of its own (it reads
    // MAIN.INI beside itself), serving the head office's program folder.
    void startFtpServer(const QString& root)
    {
        const QString exe = QDir(m_ftpDir.path()).filePath(QStringLiteral("qovFtpServer"));
        QFile::remove(exe);
        QVERIFY(QFile::copy(program(QStringLiteral("qovFtpServer")), exe));
        m_port = freePort();
        IniFile ini(QDir(m_ftpDir.path()).filePath(QStringLiteral("MAIN.INI")));
        const QString s = QStringLiteral("FtpServer");
        ini.write(s, "LocalAddr", "127.0.0.1");
        ini.write(s, "Port", QString::number(m_port));
        ini.write(s, "RootDir", root);
        ini.write(s, "LogDir", QString());
        ini.write(s, "UserName", kUser);
        ini.write(s, "Password", kPassword); // stored as its hash at start
        ini.write(s, "AllowAnonymous", "0");
        ini.write(s, "ShowForm", "0");
        // "Start when the user logs on" also starts serving at once.
        QVERIFY(AutostartEntry(QStringLiteral("qovFtpServer")).write(AutostartEntry::execValue(exe), "FTP"));
        m_ftp.start(exe, {});
        QVERIFY(m_ftp.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            [this] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, m_port);
                return probe.waitForConnected(200);
            }(),
            30000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
        QVERIFY(QFileInfo(program(QStringLiteral("qovFtpServer"))).isExecutable());
    }

    void cleanup()
    {
        if (m_ftp.state() != QProcess::NotRunning) {
            m_ftp.terminate();
            if (!m_ftp.waitForFinished(10000)) {
                m_ftp.kill();
                m_ftp.waitForFinished();
            }
        }
    }

    void wholeRoad_data() { TestDb::addEngineRows(); }
    void wholeRoad()
    {
        QFETCH(QString, engine);
        SyncSite office(engine, QStringLiteral("road_office"));
        SyncSite branch(engine, QStringLiteral("road_branch"));
        const QStringList flags{"IsUploaded", "IsDownloaded"};

        // The head office: two branches, two new members, a deposit and a
        // card replaced in the card log.
        QVERIFY(office.addBranch("BR01") && office.addBranch("BR02"));
        QVERIFY(office.addMember("M1", "张三") && office.addMember("M2", "O'Brien \"Bob\""));
        QVERIFY(office.addCard("K1", "C1", "M1", "100.1234", "5") && office.addCard("K2", "C2", "M2", "50"));
        QVERIFY(office.addLog("L1", "存款", "C1", "20", "1", "2026-03-05 09:00:00"));
        QVERIFY(office.addLog("L2", "换卡", "C2", "10", "0", "2026-03-05 09:10:00", "C22"));
        QCOMPARE(runTool(QStringLiteral("qovExportData"), office.path()), 0);
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM mb_CardLog WHERE Processed = 1").toInt(), 2);
        const QStringList sent = office.files("ForDownload/BR01");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(office.files("ForDownload/BR02"), sent);
        QCOMPARE(office.scalar("SELECT COUNT(*) FROM mb_MemberCard WHERE IsDownloaded = 0").toInt(), 0);

        // The branch fetches its package through the FTP server and applies it.
        startFtpServer(office.path());
        QDir().mkpath(branch.path("ForUpload"));
        QCOMPARE(curl({url("ForDownload/BR01/" + sent[0]), "-o", branch.path("ForUpload/" + sent[0])}), 0);
        QCOMPARE(runTool(QStringLiteral("qovImportData"), branch.path()), 0);
        QCOMPARE(branch.files("ForUpload"), QStringList());
        QCOMPARE(branch.rows("mb_Member", flags), office.rows("mb_Member", flags));
        QCOMPARE(branch.rows("mb_MemberCard", flags), office.rows("mb_MemberCard", flags));
        QCOMPARE(branch.money("C1", "Balance"), QStringLiteral("120.12"));
        QCOMPARE(branch.card("C22", "MemberCardID").toString(), QStringLiteral("K2"));
        QCOMPARE(branch.rows("mb_Member").size(), 2);

        // The way back: the branch changes a card and adds a member, and
        // uploads its package.
        QVERIFY(branch.exec("UPDATE mb_MemberCard SET Balance = 77.5, IsUploaded = 0 WHERE CardNo = 'C1'"));
        QVERIFY(branch.addMember("M3", "分店会员"));
        const QString local = branch.path("BR01-20260305 120000.pkg");
        QVERIFY(makePackage(branch, local, {}, true));
        QCOMPARE(curl({"-T", local, url("ForUpload/BR01-20260305 120000.pkg")}), 0);
        QCOMPARE(office.files("ForUpload"), QStringList{"BR01-20260305 120000.pkg"});
        QCOMPARE(runTool(QStringLiteral("qovImportData"), office.path()), 0);
        QCOMPARE(office.files("ForUpload"), QStringList());
        const QString month = QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
        QCOMPARE(office.files("BckPackage/BR01/" + month), QStringList{"BR01-20260305 120000.pkg"});
        QCOMPARE(office.rows("mb_Member", flags), branch.rows("mb_Member", flags));
        QCOMPARE(office.rows("mb_MemberCard", flags), branch.rows("mb_MemberCard", flags));
        QCOMPARE(office.money("C1", "Balance"), QStringLiteral("77.50"));
        QCOMPARE(office.card("C1", "IsUploaded").toBool(), true);
        office.use(); // the log beside the tools
        QVERIFY(office.log().contains("....导入数据包成功！"));
    }
};

QTEST_MAIN(tst_SyncRoad)
#include "tst_SyncRoad.moc"
