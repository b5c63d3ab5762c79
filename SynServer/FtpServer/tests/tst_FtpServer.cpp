// The FTP engine with the head office's access rules, driven by real clients
// (Python's ftplib and curl) over loopback, active and passive.
#include "FtpAccessRules.h"
#include "FtpPassword.h"
#include "FtpServer.h"
#include "FtpSession.h"
#include "FtpTestClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace FtpTestClient;

namespace {
const QString kUser = QStringLiteral("Branch");
const QString kPassword = QStringLiteral("Pa55-词");
const QString kChineseName = QStringLiteral("会员资料-总店 01.pkg");

QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(4711 + n);
    for (int i = 0; i < n; ++i)
        b[i] = char(gen.bounded(256));
    return b;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The served site, the engine and the rules, fresh for every test.
struct Site
{
    QTemporaryDir tmp;
    QString root;
    FtpServer server;
    FtpAccessRules rules;
    bool allowAnonymous = false;
    QStringList transfers;

    Site()
    {
        root = tmp.filePath(QStringLiteral("site"));
        QDir d;
        d.mkpath(root + "/ForUpload");
        d.mkpath(root + "/ForDownload/BR01");
        d.mkpath(root + "/Log");
        d.mkpath(tmp.filePath("outside"));
        writeFile(root + "/MAIN.INI", "[FtpServer]\nPassword=secret\n");
        writeFile(root + "/Log/run.log", "log");
        writeFile(tmp.filePath("outside/secret.txt"), "outside");
        rules.UserName = kUser;
        rules.PasswordHash = FtpPassword::hash(kPassword, FtpPassword::Strength::Minimal);
        rules.AllowAnonymous = [this] { return allowAnonymous; };
        rules.bind(&server);
        QObject::connect(&rules, &FtpAccessRules::transferCompleted,
                         [this](const QString& op, const QString& file, const QString& account) {
                             transfers << op + QLatin1Char(' ') + file + QLatin1Char(' ') + account;
                         });
        server.ServedFolders = {QStringLiteral("ForUpload"), QStringLiteral("ForDownload")};
        server.WelcomeText = QStringLiteral("欢迎使用总部FTP");
        server.QuitText = QStringLiteral("欢迎下次光临总部FTP");
        server.RestartEnabled = true;
    }
    bool start() { return server.Listen(root, 0, QStringLiteral("127.0.0.1")); }
    QString path(const QString& rel) const { return root + QLatin1Char('/') + rel; }
    // Files whose names show a half-written upload.
    QStringList leftovers(const QString& folder) const
    {
        return QDir(path(folder)).entryList({FtpSite::uploadPrefix() + "*"}, QDir::Files | QDir::Hidden);
    }
};

// A control connection read reply by reply (the last line of each), for
// exact replies and for lines sent all at once.
struct RawClient
{
    QTcpSocket sock;
    QByteArray buf;

    explicit RawClient(quint16 port, const QHostAddress& from = QHostAddress())
    {
        if (!from.isNull()) sock.bind(from, 0);
        sock.connectToHost(QHostAddress::LocalHost, port);
    }
    void send(const QByteArray& bytes) { sock.write(bytes); }
    // "<closed>" once the server has closed and every reply was read.
    QString next(int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        for (;;) {
            // A reply ends with a line "ddd text" (a dash marks more lines).
            int start = 0;
            for (int nl; (nl = buf.indexOf("\r\n", start)) >= 0; start = nl + 2) {
                const QByteArray line = buf.mid(start, nl - start);
                if (line.size() >= 4 && line[3] == ' ' && std::isdigit(uchar(line[0]))) {
                    buf.remove(0, nl + 2);
                    return QString::fromUtf8(line);
                }
            }
            if (sock.state() == QAbstractSocket::UnconnectedState && !sock.bytesAvailable())
                return QStringLiteral("<closed>");
            if (deadline.hasExpired()) return QStringLiteral("<no reply>");
            QTest::qWait(1);
            buf += sock.readAll();
        }
    }
    // Every reply until the server closes the connection.
    QStringList untilClosed(int ms = 20000)
    {
        QStringList out;
        for (QString r = next(ms); r != QLatin1String("<closed>"); r = next(ms)) {
            out << r;
            if (r == QLatin1String("<no reply>")) break;
        }
        return out;
    }
};

} // namespace

class tst_FtpServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<Site> m_site;

    QStringList ftplib(const QJsonArray& operations, bool passive = true)
    {
        return FtpTestClient::run(m_site->server.LocalPort(), operations, passive);
    }

    // curl with the given arguments; returns its exit code.
    int curl(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("curl"), QStringList{"-s", "-S", "--max-time", "60"} + args);
        waitFinished(p);
        if (p.exitCode() != 0) qWarning().noquote() << p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QString url(const QString& path, const QString& user = kUser, const QString& pw = kPassword) const
    {
        return QStringLiteral("ftp://%1:%2@127.0.0.1:%3/%4")
            .arg(QString::fromUtf8(QUrl::toPercentEncoding(user)),
                 QString::fromUtf8(QUrl::toPercentEncoding(pw)))
            .arg(m_site->server.LocalPort())
            .arg(QString::fromUtf8(QUrl::toPercentEncoding(path, "/")));
    }

    // A control connection spoken byte by byte, for exact replies: sends each
    // line and returns the last line of each reply (the greeting first).
    QStringList rawSession(const QList<QByteArray>& lines)
    {
        RawClient c(m_site->server.LocalPort());
        QStringList out{c.next()};
        for (const QByteArray& l : lines) {
            c.send(l);
            out << c.next();
        }
        return out;
    }

    QString localFile(const QString& name) const { return m_site->tmp.filePath(name); }

private Q_SLOTS:
    void init()
    {
        m_site = std::make_unique<Site>();
        QVERIFY2(m_site->start(), qPrintable(m_site->server.errorString()));
        QVERIFY(m_site->server.LocalPort() != 0); // port 0 took a free port
    }
    void cleanup() { m_site.reset(); }

    void login_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("allowAnonymous");
        QTest::addColumn<QString>("reply");
        QTest::newRow("named account") << kUser << kPassword << false << "ok 230";
        QTest::newRow("name in other case") << "bRANCH" << kPassword << false << "ok 230";
        QTest::newRow("password differs in case") << kUser << "pa55-词" << false << "err 530";
        QTest::newRow("wrong password") << kUser << "Pa55-" << false << "err 530";
        QTest::newRow("empty password") << kUser << "" << false << "err 530";
        QTest::newRow("unknown account") << "branch2" << kPassword << false << "err 530";
        QTest::newRow("anonymous off") << "anonymous"
                                       << "x@y" << false << "err 530";
        QTest::newRow("anonymous on") << "anonymous"
                                      << "x@y" << true << "ok 230";
        QTest::newRow("anonymous in capitals") << "AnOnYmOuS"
                                               << "" << true << "ok 230";
    }
    void login()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, allowAnonymous);
        QFETCH(QString, reply);
        m_site->allowAnonymous = allowAnonymous;
        const QStringList out = ftplib(ops({{"login", user, password}, {"cmd", "PWD"}}));
        QCOMPARE(out.size(), 3);
        QCOMPARE(out[0], QStringLiteral("welcome 220 欢迎使用总部FTP"));
        QVERIFY2(out[1].startsWith(reply), qPrintable(out[1]));
        // Nothing but the login works without one.
        QVERIFY2(out[2].startsWith(reply.startsWith("ok") ? "ok 257 \"/\"" : "err 530"), qPrintable(out[2]));
    }

    // Checked live: allowing anonymous access admits the next login at once.
    void anonymousSwitchIsReadAtLogin()
    {
        QCOMPARE(ftplib(ops({{"login", "anonymous", ""}})).value(1).left(7), QStringLiteral("err 530"));
        m_site->allowAnonymous = true;
        QCOMPARE(ftplib(ops({{"login", "anonymous", ""}})).value(1).left(6), QStringLiteral("ok 230"));
    }

    void tooManyFailedLoginsCloseTheSession()
    {
        const QStringList out = ftplib(ops({{"login", kUser, "a"},
                                            {"login", kUser, "b"},
                                            {"login", kUser, "c"},
                                            {"login", kUser, kPassword}}));
        QCOMPARE(out.size(), 5);
        QVERIFY(out[3].startsWith("err 530"));
        QVERIFY2(out[4].startsWith("err"), qPrintable(out[4])); // the connection is gone
    }

    void transferByteForByte_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("passive");
        QTest::newRow("binary, passive") << "data.pkg" << 3'000'001 << true;
        QTest::newRow("binary, active") << "data.pkg" << 3'000'001 << false;
        QTest::newRow("chinese name, passive") << kChineseName << 70'000 << true;
        QTest::newRow("chinese name, active") << kChineseName << 70'000 << false;
        QTest::newRow("empty file") << "empty.pkg" << 0 << true;
    }
    void transferByteForByte()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(bool, passive);
        const QByteArray data = randomBytes(size);
        QVERIFY(writeFile(localFile("up"), data));
        const QStringList out = ftplib(ops({{"login", kUser, kPassword},
                                            {"put", localFile("up"), "ForUpload/" + name},
                                            {"nlst", "ForUpload"},
                                            {"cmd", "SIZE ForUpload/" + name},
                                            {"get", "/ForUpload/" + name, localFile("down")}}),
                                       passive);
        QCOMPARE(out.size(), 6);
        QCOMPARE(out[2], QStringLiteral("ok 226 Transfer complete."));
        QCOMPARE(out[3], "ok " + name);
        QCOMPARE(out[4], QStringLiteral("ok 213 %1").arg(size));
        QCOMPARE(out[5], QStringLiteral("ok 226 Transfer complete."));
        QCOMPARE(readFile(m_site->path("ForUpload/" + name)), data);
        QCOMPARE(readFile(localFile("down")), data);
        QVERIFY(m_site->leftovers("ForUpload").isEmpty());
        QCOMPARE(m_site->transfers, QStringList({"STORE /ForUpload/" + name + " " + kUser,
                                                 "RETRIEVE /ForUpload/" + name + " " + kUser}));
    }

    void curlTransfers_data()
    {
        QTest::addColumn<QStringList>("mode");
        QTest::newRow("passive") << QStringList{"--ftp-pasv"};
        QTest::newRow("extended passive off") << QStringList{"--ftp-pasv", "--disable-epsv"};
        QTest::newRow("active") << QStringList{"--ftp-port", "127.0.0.1"};
        QTest::newRow("active, no EPRT") << QStringList{"--ftp-port", "127.0.0.1", "--disable-eprt"};
    }
    void curlTransfers()
    {
        QFETCH(QStringList, mode);
        const QByteArray data = randomBytes(1'500'000);
        QVERIFY(writeFile(localFile("up"), data));
        QCOMPARE(curl(mode + QStringList{"-T", localFile("up"), url("ForUpload/" + kChineseName)}), 0);
        QCOMPARE(readFile(m_site->path("ForUpload/" + kChineseName)), data);
        QCOMPARE(curl(mode + QStringList{"-o", localFile("down"), url("ForUpload/" + kChineseName)}), 0);
        QCOMPARE(readFile(localFile("down")), data);
        // Resumed download from the middle (restarts are enabled).
        QCOMPARE(curl(mode + QStringList{"-C", "1000000", "-o", localFile("tail"),
                                         url("ForUpload/" + kChineseName)}),
                 0);
        QCOMPARE(readFile(localFile("tail")), data.mid(1000000));
        QCOMPARE(curl(mode + QStringList{"-l", "-o", localFile("list"), url("ForDownload/")}), 0);
        QCOMPARE(readFile(localFile("list")), QByteArray("BR01\n")); // curl drops the CR
        QCOMPARE(
            curl(mode + QStringList{"-o", localFile("x"), url("ForUpload/" + kChineseName, kUser, "wrong")}),
            67); // login denied
    }

    void anonymousIsReadOnly_data()
    {
        QTest::addColumn<QStringList>("op");
        QTest::addColumn<QString>("reply");
        QTest::newRow("download") << QStringList{"get", "ForDownload/BR01/a.pkg", "<local>"} << "ok 226";
        QTest::newRow("list") << QStringList{"nlst", "ForDownload/BR01"} << "ok a.pkg|b.pkg";
        QTest::newRow("upload") << QStringList{"put", "<local>", "ForUpload/new.pkg"} << "err 550";
        QTest::newRow("overwrite") << QStringList{"put", "<local>", "ForDownload/BR01/a.pkg"} << "err 550";
        QTest::newRow("append") << QStringList{"append", "<local>", "ForDownload/BR01/a.pkg"} << "err 550";
        QTest::newRow("delete") << QStringList{"delete", "ForDownload/BR01/a.pkg"} << "err 550";
        QTest::newRow("reserved delete")
            << QStringList{"delete", "ForUpload/JustTryToDeleteMe.txt"} << "err 550";
        QTest::newRow("make folder") << QStringList{"mkd", "ForUpload/new"} << "err 550";
        QTest::newRow("remove folder") << QStringList{"cmd", "RMD ForDownload/BR01"} << "err 550";
        QTest::newRow("rename") << QStringList{"rename", "ForDownload/BR01/a.pkg", "ForDownload/BR01/c.pkg"}
                                << "err 550";
        QTest::newRow("site") << QStringList{"cmd", "SITE CHMOD 777 ForUpload"} << "err 550";
    }
    void anonymousIsReadOnly()
    {
        QFETCH(QStringList, op);
        QFETCH(QString, reply);
        m_site->allowAnonymous = true;
        QVERIFY(writeFile(m_site->path("ForDownload/BR01/a.pkg"), "package a"));
        QVERIFY(writeFile(m_site->path("ForDownload/BR01/b.pkg"), "package b"));
        QVERIFY(writeFile(m_site->path("ForUpload/JustTryToDeleteMe.txt"), "x"));
        QVERIFY(writeFile(localFile("up"), "replacement"));
        op.replaceInStrings("<local>", localFile(op[0] == "get" ? "down" : "up"));
        const QStringList out = ftplib(ops({{"login", "anonymous", "guest@"}, op}));
        QCOMPARE(out.size(), 3);
        QVERIFY2(out[2].startsWith(reply), qPrintable(out[2]));
        // Nothing changed on disk.
        QCOMPARE(readFile(m_site->path("ForDownload/BR01/a.pkg")), QByteArray("package a"));
        QCOMPARE(QDir(m_site->path("ForDownload/BR01")).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"a.pkg", "b.pkg"}));
        QCOMPARE(
            QDir(m_site->path("ForUpload")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList({"JustTryToDeleteMe.txt"}));
        if (op[0] == "get") {
            QCOMPARE(readFile(localFile("down")), QByteArray("package a"));
            QCOMPARE(m_site->transfers, QStringList{"RETRIEVE /ForDownload/BR01/a.pkg anonymous"});
        }
    }

    void reservedReplies_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("op");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("keptFile");
        QTest::newRow("delete reserved name")
            << kUser << QStringList{"delete", "ForUpload/JustTryToDeleteMe.txt"}
            << "ok 250 DELE command successful"
            << "ForUpload/JustTryToDeleteMe.txt";
        QTest::newRow("delete reserved name, capitals")
            << kUser << QStringList{"delete", "ForUpload/JUSTTRYTODELETEME.TXT"}
            << "ok 250 DELE command successful"
            << "";
        QTest::newRow("download reserved name")
            << kUser << QStringList{"get", "ForUpload/old_YouCantHaveMe.txt", "<local>"}
            << "err 500 Fuggedaboutit"
            << "ForUpload/old_YouCantHaveMe.txt";
        QTest::newRow("download reserved name, anonymous")
            << "anonymous" << QStringList{"get", "ForUpload/OLD_YOUCANTHAVEME.TXT", "<local>"}
            << "err 500 Fuggedaboutit"
            << "";
        QTest::newRow("other delete")
            << kUser << QStringList{"delete", "ForUpload/other.txt"} << "ok 250 DELE command successful."
            << "";
        QTest::newRow("delete missing file")
            << kUser << QStringList{"delete", "ForUpload/none.txt"} << "err 550"
            << "";
    }
    void reservedReplies()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, op);
        QFETCH(QString, reply);
        QFETCH(QString, keptFile);
        m_site->allowAnonymous = true;
        for (const char* n : {"JustTryToDeleteMe.txt", "old_YouCantHaveMe.txt", "other.txt"})
            QVERIFY(writeFile(m_site->path(QStringLiteral("ForUpload/") + n), "keep"));
        op.replaceInStrings("<local>", localFile("down"));
        const QStringList out = ftplib(ops({{"login", user, user == kUser ? kPassword : "x"}, op, {"quit"}}));
        QCOMPARE(out.size(), 4);
        QVERIFY2(out[2].startsWith(reply), qPrintable(out[2]));
        QCOMPARE(out[3], QStringLiteral("ok 221 欢迎下次光临总部FTP"));
        if (!keptFile.isEmpty()) QCOMPARE(readFile(m_site->path(keptFile)), QByteArray("keep"));
        if (op[2 - 1].endsWith("other.txt")) QVERIFY(!QFile::exists(m_site->path("ForUpload/other.txt")));
        QVERIFY(m_site->transfers.isEmpty());
    }

    void pathEscapesRefused_data()
    {
        QTest::addColumn<QStringList>("op");
        QTest::addColumn<QString>("reply");
        QTest::newRow("parent of root") << QStringList{"get", "../MAIN.INI", "<local>"} << "err 550";
        QTest::newRow("absolute") << QStringList{"get", "/MAIN.INI", "<local>"} << "err 550";
        QTest::newRow("climb out of a served folder")
            << QStringList{"get", "ForDownload/../MAIN.INI", "<local>"} << "err 550";
        QTest::newRow("deep climb") << QStringList{"get", "/ForUpload/../../../etc/passwd", "<local>"}
                                    << "err 550";
        QTest::newRow("backslashes") << QStringList{"get", "ForUpload\\..\\MAIN.INI", "<local>"} << "err 550";
        QTest::newRow("log folder") << QStringList{"get", "Log/run.log", "<local>"} << "err 550";
        QTest::newRow("link out of the site")
            << QStringList{"get", "ForDownload/out/secret.txt", "<local>"} << "err 550";
        QTest::newRow("link to the program folder")
            << QStringList{"get", "ForDownload/inside", "<local>"} << "err 550";
        QTest::newRow("cwd into log folder") << QStringList{"cwd", "/Log"} << "err 550";
        QTest::newRow("cwd through link") << QStringList{"cwd", "ForDownload/out"} << "err 550";
        QTest::newRow("size of settings") << QStringList{"cmd", "SIZE /MAIN.INI"} << "err 550";
        QTest::newRow("list log folder") << QStringList{"nlst", "Log"} << "err 550";
        QTest::newRow("upload at the root") << QStringList{"put", "<up>", "/evil.pkg"} << "err 553";
        QTest::newRow("upload over settings")
            << QStringList{"put", "<up>", "ForUpload/../MAIN.INI"} << "err 553";
        QTest::newRow("upload through link") << QStringList{"put", "<up>", "ForDownload/out/x"} << "err 553";
        QTest::newRow("make top folder") << QStringList{"mkd", "/Evil"} << "err 550";
        QTest::newRow("delete settings") << QStringList{"delete", "../MAIN.INI"} << "err 550";
        QTest::newRow("rename onto settings")
            << QStringList{"rename", "ForDownload/BR01/a.pkg", "/MAIN.INI"} << "err 553";
        QTest::newRow("remove served folder") << QStringList{"cmd", "RMD /ForUpload"} << "err 550";
        QTest::newRow("cwd through link to the root") << QStringList{"cwd", "/ForDownload/to_root"} << "err 550";
        QTest::newRow("list through link to the root") << QStringList{"list", "ForDownload/to_root"} << "err 550";
        QTest::newRow("names through link to the root")
            << QStringList{"nlst", "ForDownload/to_root/"} << "err 550";
        QTest::newRow("size through link to the root")
            << QStringList{"cmd", "SIZE ForDownload/to_root/MAIN.INI"} << "err 550";
        QTest::newRow("upload through link to the root")
            << QStringList{"put", "<up>", "ForDownload/to_root/evil.pkg"} << "err 553";
        QTest::newRow("root lists served folders only")
            << QStringList{"nlst", "/"} << "ok ForDownload|ForUpload";
        QTest::newRow("links are listed, never followed")
            << QStringList{"nlst", "ForDownload"} << "ok BR01|inside|out|to_root";
    }
    void pathEscapesRefused()
    {
        QFETCH(QStringList, op);
        QFETCH(QString, reply);
        QVERIFY(QFile::link(m_site->tmp.filePath("outside"), m_site->path("ForDownload/out")));
        QVERIFY(QFile::link(m_site->path("MAIN.INI"), m_site->path("ForDownload/inside")));
        QVERIFY(QFile::link(m_site->root, m_site->path("ForDownload/to_root")));
        QVERIFY(writeFile(m_site->path("ForDownload/BR01/a.pkg"), "a"));
        QVERIFY(writeFile(localFile("up"), "evil"));
        op.replaceInStrings("<local>", localFile("down")).replaceInStrings("<up>", localFile("up"));
        const QStringList out = ftplib(ops({{"login", kUser, kPassword}, op}));
        QCOMPARE(out.size(), 3);
        QVERIFY2(out[2].startsWith(reply), qPrintable(out[2]));
        QVERIFY(!QFile::exists(localFile("down")) || readFile(localFile("down")).isEmpty());
        QCOMPARE(readFile(m_site->path("MAIN.INI")), QByteArray("[FtpServer]\nPassword=secret\n"));
        QCOMPARE(readFile(m_site->tmp.filePath("outside/secret.txt")), QByteArray("outside"));
        QVERIFY(!QFile::exists(m_site->path("evil.pkg")));
        QVERIFY(!QFile::exists(m_site->tmp.filePath("outside/x")));
        QVERIFY(QFile::exists(m_site->path("ForDownload/BR01/a.pkg")));
    }

    void interruptedUploadLeavesNoPackage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("client killed") << "killed-mid-upload";
        QTest::newRow("control connection dropped first") << "control-closed-mid-upload";
    }
    void interruptedUploadLeavesNoPackage()
    {
        QFETCH(QString, how);
        // An older complete package of the same name must survive.
        QVERIFY(writeFile(m_site->path("ForUpload/BR01-.pkg"), "complete"));
        ftplib(ops({{"login", kUser, kPassword}, {how, "ForUpload/BR01-.pkg", "2000000"}}));
        QTRY_VERIFY_WITH_TIMEOUT(m_site->server.Sessions().isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_site->leftovers("ForUpload").isEmpty(), 20000);
        QCOMPARE(readFile(m_site->path("ForUpload/BR01-.pkg")), QByteArray("complete"));
        QCOMPARE(QDir(m_site->path("ForUpload")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"BR01-.pkg"});
        QVERIFY(m_site->transfers.isEmpty());
    }

    // Stopping the server in the middle of an upload drops the partial file.
    void stopDuringUploadLeavesNoPackage()
    {
        QProcess p;
        start(p, m_site->server.LocalPort(),
              ops({{"login", kUser, kPassword}, {"put", "/dev/zero", "ForUpload/zero.pkg"}}));
        QTRY_VERIFY_WITH_TIMEOUT(m_site->leftovers("ForUpload").size() == 1, 20000);
        m_site->server.Stop();
        QVERIFY(m_site->leftovers("ForUpload").isEmpty());
        waitFinished(p);
        QVERIFY(!QFile::exists(m_site->path("ForUpload/zero.pkg")));
        QVERIFY(m_site->server.Sessions().isEmpty());
    }

    void severalClientsAtOnce()
    {
        constexpr int kClients = 6;
        std::vector<std::unique_ptr<QProcess>> procs;
        QList<QByteArray> payloads;
        for (int i = 0; i < kClients; ++i) {
            payloads << randomBytes(400'000 + i);
            QVERIFY(writeFile(localFile(QStringLiteral("up%1").arg(i)), payloads.last()));
            const QString name = QStringLiteral("ForUpload/分店%1.pkg").arg(i);
            procs.push_back(std::make_unique<QProcess>());
            start(*procs.back(), m_site->server.LocalPort(),
                  ops({{"login", kUser, kPassword},
                       {"put", localFile(QStringLiteral("up%1").arg(i)), name},
                       {"get", name, localFile(QStringLiteral("down%1").arg(i))},
                       {"quit"}}),
                  i % 2 == 0);
        }
        for (auto& p : procs)
            waitFinished(*p);
        for (int i = 0; i < kClients; ++i) {
            const QStringList out = output(*procs[i]);
            QCOMPARE(out.value(2), QStringLiteral("ok 226 Transfer complete."));
            QCOMPARE(out.value(3), QStringLiteral("ok 226 Transfer complete."));
            QCOMPARE(readFile(m_site->path(QStringLiteral("ForUpload/分店%1.pkg").arg(i))), payloads[i]);
            QCOMPARE(readFile(localFile(QStringLiteral("down%1").arg(i))), payloads[i]);
        }
        QCOMPARE(m_site->transfers.size(), 2 * kClients);
    }

    void sessionsListAndPause()
    {
        QProcess a, b;
        for (QProcess* p : {&a, &b})
            start(*p, m_site->server.LocalPort(), ops({{"login", kUser, kPassword}, {"wait"}}));
        QTRY_COMPARE_WITH_TIMEOUT(m_site->server.Sessions().size(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_site->server.Sessions()[0]->isLoggedIn() && m_site->server.Sessions()[1]->isLoggedIn(), 20000);
        for (FtpSession* s : m_site->server.Sessions()) {
            QVERIFY2(s->Text().startsWith(kUser + "@127.0.0.1:"), qPrintable(s->Text()));
            QVERIFY(s->IdleTime() >= 0);
        }
        // Paused: new clients are turned away, open sessions stay.
        const quint16 port = m_site->server.LocalPort();
        m_site->server.Pause();
        QCOMPARE(m_site->server.LocalPort(), port);
        QVERIFY(ftplib(ops({})).value(0).startsWith("err connect"));
        QCOMPARE(m_site->server.Sessions().size(), 2);
        a.closeWriteChannel();
        waitFinished(a);
        QTRY_COMPARE_WITH_TIMEOUT(m_site->server.Sessions().size(), 1, 20000);
        // A start from pause keeps the open session.
        QVERIFY(m_site->server.Listen(m_site->root, 0, QStringLiteral("127.0.0.1")));
        QCOMPARE(m_site->server.Sessions().size(), 1);
        QCOMPARE(ftplib(ops({{"login", kUser, kPassword}})).value(1).left(6), QStringLiteral("ok 230"));
        m_site->server.Stop();
        QVERIFY(m_site->server.Sessions().isEmpty());
        b.closeWriteChannel();
        waitFinished(b);
    }

    void protocolReplies_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("reply");
        QTest::newRow("SYST") << QByteArray("SYST") << "215 UNIX Type: L8";
        QTest::newRow("NOOP") << QByteArray("NOOP") << "200 NOOP ok.";
        QTest::newRow("TYPE I") << QByteArray("TYPE I") << "200 Switching to Binary mode.";
        QTest::newRow("TYPE A") << QByteArray("type a") << "200 Switching to ASCII mode.";
        QTest::newRow("TYPE bad") << QByteArray("TYPE X") << "504 Unsupported type.";
        QTest::newRow("MODE S") << QByteArray("MODE S") << "200 Mode set to S.";
        QTest::newRow("MODE B") << QByteArray("MODE B") << "504 Only stream mode is supported.";
        QTest::newRow("STRU F") << QByteArray("STRU F") << "200 Structure set to F.";
        QTest::newRow("STRU R") << QByteArray("STRU R") << "504 Only file structure is supported.";
        QTest::newRow("OPTS UTF8") << QByteArray("OPTS UTF8 ON") << "200 Always in UTF8 mode.";
        QTest::newRow("OPTS other") << QByteArray("OPTS MLST type") << "501 Option not understood.";
        QTest::newRow("PWD") << QByteArray("PWD") << "257 \"/\" is the current directory";
        QTest::newRow("CWD") << QByteArray("CWD ForDownload/BR01") << "250 Directory successfully changed.";
        QTest::newRow("CWD chinese") << QByteArray("CWD /ForUpload/新目录")
                                     << "250 Directory successfully changed.";
        QTest::newRow("CWD to a file")
            << QByteArray("CWD ForDownload/BR01/a.pkg") << "550 Failed to change directory.";
        QTest::newRow("CDUP at root") << QByteArray("CDUP") << "550 Failed to change directory.";
        QTest::newRow("MDTM") << QByteArray("MDTM ForDownload/BR01/a.pkg") << "213 20200102030405";
        QTest::newRow("SIZE") << QByteArray("SIZE ForDownload/BR01/a.pkg") << "213 3";
        QTest::newRow("SIZE of folder") << QByteArray("SIZE ForDownload") << "550 Could not get file size.";
        QTest::newRow("REST") << QByteArray("REST 10") << "350 Restart position accepted (10).";
        QTest::newRow("REST bad") << QByteArray("REST -1") << "501 Bad restart position.";
        QTest::newRow("PORT to another host")
            << QByteArray("PORT 10,1,2,3,4,5") << "500 Illegal PORT command: address or port refused.";
        QTest::newRow("PORT low port")
            << QByteArray("PORT 127,0,0,1,0,21") << "500 Illegal PORT command: address or port refused.";
        QTest::newRow("PORT malformed") << QByteArray("PORT 1,2,3") << "501 Illegal PORT command.";
        QTest::newRow("EPRT to another host")
            << QByteArray("EPRT |1|10.1.2.3|5000|") << "500 Illegal EPRT command: address or port refused.";
        QTest::newRow("PASV") << QByteArray("PASV") << "227 Entering Passive Mode (127,0,0,1,";
        QTest::newRow("EPSV") << QByteArray("EPSV") << "229 Entering Extended Passive Mode (|||";
        QTest::newRow("RETR without data connection")
            << QByteArray("RETR ForDownload/BR01/a.pkg") << "425 Use PORT or PASV first.";
        QTest::newRow("RNTO without RNFR") << QByteArray("RNTO x") << "503 RNFR required first.";
        QTest::newRow("ABOR idle") << QByteArray("ABOR") << "225 No transfer to abort.";
        QTest::newRow("ABOR after Telnet interrupt") << QByteArray("\xff\xf4\xff\xf2"
                                                                   "ABOR")
                                                     << "225 No transfer to abort.";
        QTest::newRow("unknown") << QByteArray("XYZZY") << "502 Command not implemented.";
        QTest::newRow("not UTF-8") << QByteArray("CWD \xb7\xd6\xb5\xea") << "501 Command is not valid UTF-8.";
        QTest::newRow("MKD") << QByteArray("MKD ForUpload/新目录2") << "257 \"/ForUpload/新目录2\" created";
        QTest::newRow("MKD quote") << QByteArray("MKD ForUpload/a\"b") << "257 \"/ForUpload/a\"\"b\" created";
        QTest::newRow("ALLO") << QByteArray("ALLO 100") << "202 ALLO command ignored.";
    }
    void protocolReplies()
    {
        QFETCH(QByteArray, command);
        QFETCH(QString, reply);
        QVERIFY(writeFile(m_site->path("ForDownload/BR01/a.pkg"), "abc"));
        QVERIFY(QDir().mkpath(m_site->path("ForUpload/新目录")));
        QFile f(m_site->path("ForDownload/BR01/a.pkg"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC),
                              QFileDevice::FileModificationTime));
        f.close();
        const QStringList out =
            rawSession({"USER branch\r\n", "PASS " + kPassword.toUtf8() + "\r\n", command + "\r\n"});
        QCOMPARE(out.size(), 4);
        QCOMPARE(out[2], QStringLiteral("230 Login successful."));
        QVERIFY2(out[3].startsWith(reply), qPrintable(out[3]));
    }

    void repliesBeforeLogin_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("reply");
        QTest::newRow("list") << QByteArray("LIST") << "530 Please login with USER and PASS.";
        QTest::newRow("retrieve") << QByteArray("RETR ForDownload/BR01/a.pkg")
                                  << "530 Please login with USER and PASS.";
        QTest::newRow("cwd") << QByteArray("CWD ForUpload") << "530 Please login with USER and PASS.";
        QTest::newRow("pass first") << QByteArray("PASS x") << "503 Login with USER first.";
        QTest::newRow("syst") << QByteArray("SYST") << "215 UNIX Type: L8";
        QTest::newRow("overlong line") << QByteArray(5000, 'A') << "500 Command line too long.";
    }
    void repliesBeforeLogin()
    {
        QFETCH(QByteArray, command);
        QFETCH(QString, reply);
        const QStringList out = rawSession({command + "\r\n"});
        QCOMPARE(out.value(0), QStringLiteral("220 欢迎使用总部FTP"));
        QCOMPARE(out.value(1), reply);
    }

    // ABOR in the middle of a download: the transfer ends with 426, ABOR gets
    // 226, and the session goes on.
    void abortDuringDownload()
    {
        const QByteArray data = randomBytes(24'000'000);
        QVERIFY(writeFile(m_site->path("ForDownload/BR01/big.pkg"), data));
        const QStringList out = ftplib(ops({{"login", kUser, kPassword},
                                            {"abort-download", "ForDownload/BR01/big.pkg"},
                                            {"reply"},
                                            {"cmd", "NOOP"},
                                            {"cmd", "SIZE ForDownload/BR01/big.pkg"}}));
        QCOMPARE(out.size(), 6);
        QCOMPARE(out[2], QStringLiteral("ok 426 Connection closed; transfer aborted."));
        QCOMPARE(out[3], QStringLiteral("ok 226 ABOR successful."));
        QCOMPARE(out[4], QStringLiteral("ok 200 NOOP ok."));
        QCOMPARE(out[5], QStringLiteral("ok 213 24000000"));
        QVERIFY(m_site->transfers.isEmpty()); // no completed transfer recorded
    }

    void passivePortRange()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        m_site->server.PassivePortMin = port;
        m_site->server.PassivePortMax = port;
        m_site->server.PassiveAddress = QStringLiteral("203.0.113.7"); // not for a client on this machine
        const QString expected =
            QStringLiteral("227 Entering Passive Mode (127,0,0,1,%1,%2).").arg(port >> 8).arg(port & 0xFF);
        // The one port of the range is taken: no passive connection.
        QStringList out = rawSession({"USER branch\r\n", "PASS " + kPassword.toUtf8() + "\r\n", "PASV\r\n"});
        QCOMPARE(out.value(3), QStringLiteral("425 Cannot open passive connection."));
        probe.close();
        out = rawSession({"USER branch\r\n", "PASS " + kPassword.toUtf8() + "\r\n", "PASV\r\n"});
        QCOMPARE(out.value(3), expected);
        QVERIFY(writeFile(m_site->path("ForDownload/BR01/a.pkg"), "range"));
        out =
            ftplib(ops({{"login", kUser, kPassword}, {"get", "ForDownload/BR01/a.pkg", localFile("down")}}));
        QCOMPARE(out.value(2), QStringLiteral("ok 226 Transfer complete."));
        QCOMPARE(readFile(localFile("down")), QByteArray("range"));
    }

    // A client reaching the office from elsewhere is told the outside address.
    void passiveAddressAnnounced()
    {
        QString lan;
        for (const QHostAddress& a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) lan = a.toString();
        if (lan.isEmpty()) QSKIP("this machine has no address besides the loopback");
        m_site->server.PassiveAddress = QStringLiteral("203.0.113.7");
        QVERIFY(m_site->server.Listen(m_site->root, 0, lan));
        QTcpSocket sock;
        sock.connectToHost(QHostAddress(lan), m_site->server.LocalPort());
        QVERIFY(sock.waitForConnected(5000));
        QByteArray got;
        sock.write("USER branch\r\nPASS " + kPassword.toUtf8() + "\r\nPASV\r\n");
        QTRY_VERIFY_WITH_TIMEOUT((got += sock.readAll()).contains("227 "), 20000);
        QVERIFY2(got.contains("227 Entering Passive Mode (203,0,113,7,"), got.constData());
    }

    void featReflectsRestartSwitch()
    {
        QStringList out = ftplib(ops({{"cmd", "FEAT"}}));
        QVERIFY2(out.value(1).contains("REST STREAM") && out.value(1).contains("UTF8") &&
                     out.value(1).contains("EPSV"),
                 qPrintable(out.value(1)));
        m_site->server.RestartEnabled = false;
        out = ftplib(ops({{"cmd", "FEAT"}, {"login", kUser, kPassword}, {"cmd", "REST 5"}}));
        QVERIFY(!out.value(1).contains("REST"));
        QVERIFY2(out.value(3).startsWith("err 502"), qPrintable(out.value(3)));
    }

    // Append and resumed upload extend the stored file; the old content is
    // kept until the new one is complete.
    void appendAndResumeUpload()
    {
        QVERIFY(writeFile(m_site->path("ForUpload/log.txt"), "first-"));
        QVERIFY(writeFile(localFile("more"), "second"));
        QStringList out =
            ftplib(ops({{"login", kUser, kPassword}, {"append", localFile("more"), "ForUpload/log.txt"}}));
        QCOMPARE(out.value(2), QStringLiteral("ok 226 Transfer complete."));
        QCOMPARE(readFile(m_site->path("ForUpload/log.txt")), QByteArray("first-second"));
        // A restarted upload keeps the first bytes and replaces the rest.
        QVERIFY(writeFile(localFile("tail"), "SECOND"));
        out =
            ftplib(ops({{"login", kUser, kPassword}, {"put", localFile("tail"), "ForUpload/log.txt", "6"}}));
        QCOMPARE(out.value(2), QStringLiteral("ok 226 Transfer complete."));
        QCOMPARE(readFile(m_site->path("ForUpload/log.txt")), QByteArray("first-SECOND"));
        // A restart beyond the end is refused and changes nothing.
        out =
            ftplib(ops({{"login", kUser, kPassword}, {"put", localFile("tail"), "ForUpload/log.txt", "99"}}));
        QVERIFY2(out.value(2).startsWith("err 554"), qPrintable(out.value(2)));
        QCOMPARE(readFile(m_site->path("ForUpload/log.txt")), QByteArray("first-SECOND"));
        QVERIFY(m_site->leftovers("ForUpload").isEmpty());
    }

    void renameAndDeleteAsNamedAccount()
    {
        QVERIFY(writeFile(m_site->path("ForUpload/a.pkg"), "a"));
        const QStringList out = ftplib(ops({{"login", kUser, kPassword},
                                            {"rename", "ForUpload/a.pkg", "ForUpload/归档.pkg"},
                                            {"delete", "ForUpload/归档.pkg"},
                                            {"cmd", "RMD ForUpload/none"}}));
        QCOMPARE(out.value(2), QStringLiteral("ok 250 Rename successful."));
        QCOMPARE(out.value(3), QStringLiteral("ok 250 DELE command successful."));
        QVERIFY(out.value(4).startsWith("err 550"));
        QVERIFY(QDir(m_site->path("ForUpload")).isEmpty());
    }

    void logFolderGetsNoPassword()
    {
        m_site->server.LogDirectory = m_site->tmp.filePath("log");
        QDir().mkpath(m_site->server.LogDirectory);
        QVERIFY(m_site->start());
        ftplib(ops({{"login", kUser, kPassword}, {"login", kUser, kPassword}}));
        const QStringList logs = QDir(m_site->server.LogDirectory).entryList({"ftp_*.log"});
        QCOMPARE(logs.size(), 1);
        const QByteArray log = readFile(m_site->server.LogDirectory + "/" + logs[0]);
        QVERIFY(log.contains("PASS ****"));
        QVERIFY(!log.contains(kPassword.toUtf8()));
        QVERIFY(log.contains("login Branch"));
    }

    void listenFailures()
    {
        FtpServer other;
        QVERIFY(!other.Listen(m_site->root, m_site->server.LocalPort(), QStringLiteral("127.0.0.1")));
        QVERIFY(!other.errorString().isEmpty());
        QVERIFY(!other.Listen(m_site->path("missing"), 0));
        QVERIFY(other.errorString().contains("missing"));
        QVERIFY(!other.Listen(m_site->root, 0, QStringLiteral("not-an-address")));
        QVERIFY(!other.isListening());
    }

    // A listing describes links that lead out of the served folders as
    // links: the kind, size and date of what they point at stay hidden.
    void listingDescribesNothingOutside()
    {
        QVERIFY(QFile::link(m_site->tmp.filePath("outside"), m_site->path("ForDownload/out")));
        QVERIFY(QFile::link(m_site->path("MAIN.INI"), m_site->path("ForDownload/inside")));
        QVERIFY(QFile::link(m_site->root, m_site->path("ForDownload/to_root")));
        QVERIFY(writeFile(m_site->path("ForUpload/shared.pkg"), "0123456789"));
        QVERIFY(QFile::link(m_site->path("ForUpload/shared.pkg"), m_site->path("ForDownload/shared.pkg")));
        const QStringList out = ftplib(ops({{"login", kUser, kPassword}, {"list", "ForDownload"}}));
        QCOMPARE(out.size(), 3);
        QVERIFY2(out[2].startsWith("ok "), qPrintable(out[2]));
        QHash<QString, QString> lines;
        for (const QString& l : out[2].mid(3).split('|'))
            lines.insert(l.section(' ', -1), l);
        QCOMPARE(lines.size(), 5);
        for (const char* name : {"out", "inside", "to_root"}) {
            QVERIFY2(lines[name].startsWith('l'), qPrintable(lines[name]));
            QVERIFY2(!lines[name].contains(" 28 "), qPrintable(lines[name])); // MAIN.INI's size
        }
        QVERIFY2(lines["BR01"].startsWith('d'), qPrintable(lines["BR01"]));
        // A link between served folders is described by what it points at.
        QVERIFY2(lines["shared.pkg"].startsWith('-') && lines["shared.pkg"].contains(" 10 "),
                 qPrintable(lines["shared.pkg"]));
    }

    // Guesses sent in one write behind the failure limit are never read:
    // the right password among them gets no session.
    void pipelinedGuessesStopAtTheLimit()
    {
        QByteArray burst;
        for (const char* guess : {"a", "b", "c"})
            burst += QByteArray("USER branch\r\nPASS ") + guess + "\r\n";
        burst += "USER branch\r\nPASS " + kPassword.toUtf8() + "\r\nPWD\r\n";
        RawClient c(m_site->server.LocalPort());
        QVERIFY(c.next().startsWith("220 "));
        c.send(burst);
        QStringList codes;
        for (const QString& r : c.untilClosed())
            codes << r.left(3);
        QCOMPARE(codes, QStringList({"331", "530", "331", "530", "331", "530", "421"}));
    }

    // Failed logins from one address across connections lock it out, the
    // right password included, until the lock time has passed.
    void failuresFromOneAddressLockItOut()
    {
        qint64 now = 0;
        m_site->server.Clock = [&now] { return now; };
        m_site->server.MaxLoginFailures = 4;
        m_site->server.LoginLockSeconds = 300;
        const QByteArray wrong = "USER branch\r\nPASS wrong\r\n";
        const QByteArray right = "USER branch\r\nPASS " + kPassword.toUtf8() + "\r\n";
        auto session = [&](const QByteArray& lines) {
            RawClient c(m_site->server.LocalPort());
            QStringList out{c.next()};
            c.send(lines);
            for (QString r = c.next(); r != "<closed>" && r != "<no reply>" && !r.startsWith("230");
                 r = c.next())
                out << r;
            return out;
        };
        QCOMPARE(session(wrong + wrong + wrong).last().left(3), QStringLiteral("421"));
        // The fourth failure, on a new connection, locks the address.
        const QStringList fourth = session(wrong + right);
        QCOMPARE(fourth.value(2).left(3), QStringLiteral("530"));
        QVERIFY2(fourth.value(3).startsWith("421 Too many failed logins"), qPrintable(fourth.join('/')));
        // Locked: turned away at once, with the right password too.
        const QStringList locked = session(right);
        QVERIFY2(locked.value(0).startsWith("421 Too many failed logins from your address"),
                 qPrintable(locked.join('/')));
        QCOMPARE(locked.size(), 1);
        // Another address is not concerned.
        RawClient other(m_site->server.LocalPort(), QHostAddress(QStringLiteral("127.0.0.2")));
        QVERIFY(other.next().startsWith("220 "));
        now += 299'000;
        m_site->server.checkTimeouts();
        QVERIFY(session(right).value(0).startsWith("421 "));
        now += 1'000;
        m_site->server.checkTimeouts();
        RawClient after(m_site->server.LocalPort());
        QVERIFY(after.next().startsWith("220 "));
        after.send(right);
        QCOMPARE(after.next().left(3), QStringLiteral("331"));
        QCOMPARE(after.next().left(3), QStringLiteral("230"));
    }

    // The password check runs off the thread that serves every session: while
    // one check hangs, another session is answered.
    void passwordCheckDoesNotHoldOtherSessions()
    {
        RawClient first(m_site->server.LocalPort());
        QVERIFY(first.next().startsWith("220 "));
        first.send("USER branch\r\nPASS " + kPassword.toUtf8() + "\r\n");
        QCOMPARE(first.next().left(3), QStringLiteral("331"));
        QCOMPARE(first.next().left(3), QStringLiteral("230"));

        // The next check waits for the test (or gives up after 15 s, so a
        // check on the serving thread fails the test instead of hanging it).
        auto gate = std::make_shared<QSemaphore>();
        auto started = std::make_shared<std::atomic<bool>>(false);
        auto released = std::make_shared<std::atomic<bool>>(false);
        m_site->rules.VerifyPassword = [gate, started, released](const QString& stored, const QString& typed) {
            *started = true;
            if (!gate->tryAcquire(1, 15000)) *released = true;
            return FtpPassword::verify(stored, typed);
        };
        RawClient guesser(m_site->server.LocalPort());
        QVERIFY(guesser.next().startsWith("220 "));
        guesser.send("USER branch\r\nPASS wrong\r\nNOOP\r\n");
        QCOMPARE(guesser.next().left(3), QStringLiteral("331"));
        QTRY_VERIFY_WITH_TIMEOUT(started->load(), 20000);
        first.send("NOOP\r\n");
        QCOMPARE(first.next(), QStringLiteral("200 NOOP ok."));
        QVERIFY(!released->load());
        // The guesser's own NOOP waits behind its check.
        QVERIFY(!guesser.buf.contains("200 "));
        gate->release();
        QCOMPARE(guesser.next(), QStringLiteral("530 Login incorrect."));
        QCOMPARE(guesser.next(), QStringLiteral("200 NOOP ok."));
    }

    // A client that sends without reading its replies: the server stops
    // reading from it instead of piling the replies up, and logs the same
    // command a few times only.
    void unreadRepliesStopReading()
    {
        m_site->server.LogDirectory = m_site->tmp.filePath("log");
        QVERIFY(m_site->start());
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        QVERIFY(fd >= 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(m_site->server.LocalPort());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        QTRY_COMPARE_WITH_TIMEOUT(m_site->server.Sessions().size(), 1, 20000);
        QPointer<FtpSession> session = m_site->server.Sessions().first();
        QByteArray chunk;
        while (chunk.size() < 65536)
            chunk += "HELP\r\n";
        qint64 sent = 0;
        int blocked = 0;
        // Until the client cannot send any more, or the server shows that it
        // keeps every reply (then the check below fails).
        while (blocked < 200 && session && session->pendingOutput() < (4 << 20) && sent < (256LL << 20)) {
            const ssize_t n = ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
                blocked = 0;
            } else {
                ++blocked;
            }
            QCoreApplication::processEvents();
        }
        QVERIFY(session);
        QVERIFY2(session->pendingOutput() < (128 << 10), qPrintable(QString::number(session->pendingOutput())));
        QCOMPARE(blocked, 200);
        ::close(fd);
        QTRY_VERIFY_WITH_TIMEOUT(m_site->server.Sessions().isEmpty(), 20000);
        const QStringList logs = QDir(m_site->server.LogDirectory).entryList({"ftp_*.log"});
        QCOMPARE(logs.size(), 1);
        const QByteArray log = readFile(m_site->server.LogDirectory + "/" + logs[0]);
        QVERIFY2(log.count(" HELP\n") <= 4, qPrintable(QString::number(log.count(" HELP\n"))));
        QVERIFY(log.contains("more times"));
    }

    // A named pipe in a served folder is refused at once; nothing waits for
    // a writer.
    void namedPipeRefusedAtOnce_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("reply");
        QTest::newRow("download") << QByteArray("RETR ForDownload/BR01/pipe.pkg") << "550 Failed to open file.";
        QTest::newRow("size") << QByteArray("SIZE ForDownload/BR01/pipe.pkg") << "550 Could not get file size.";
    }
    void namedPipeRefusedAtOnce()
    {
        QFETCH(QByteArray, command);
        QFETCH(QString, reply);
        const QByteArray fifo = QFile::encodeName(m_site->path("ForDownload/BR01/pipe.pkg"));
        QVERIFY(::mkfifo(fifo.constData(), 0644) == 0);
        // Should the server wait in open(), a writer frees it after 15 s, and
        // the reply comes too late for the check below.
        std::atomic<bool> done{false}, freed{false};
        std::thread writer([&] {
            for (int i = 0; i < 1500 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (done) return;
            freed = true;
            const int w = ::open(fifo.constData(), O_RDWR | O_NONBLOCK);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (w >= 0) ::close(w);
        });
        const QStringList out = rawSession(
            {"USER branch\r\n", "PASS " + kPassword.toUtf8() + "\r\n", "PASV\r\n", command + "\r\n", "NOOP\r\n"});
        const bool late = freed;
        done = true;
        writer.join();
        QCOMPARE(out.value(4), reply);
        QVERIFY(!late);
        QCOMPARE(out.value(5), QStringLiteral("200 NOOP ok."));
    }

    // Silent and idle connections are closed; the clock is the test's.
    void timeouts_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<int>("quietSeconds");
        QTest::addColumn<QString>("reply");
        const QByteArray user = "USER branch\r\n";
        const QByteArray pass = "PASS " + kPassword.toUtf8() + "\r\n";
        QTest::newRow("silent connection") << QList<QByteArray>{} << 60 << "421 Login time-out";
        QTest::newRow("only USER") << QList<QByteArray>{user} << 60 << "421 Login time-out";
        QTest::newRow("logged in, idle") << QList<QByteArray>{user, pass} << 300 << "421 Idle time-out";
        QTest::newRow("waiting on a passive port")
            << QList<QByteArray>{user, pass, "PASV\r\n"} << 300 << "421 Idle time-out";
        QTest::newRow("download waiting for its data connection")
            << QList<QByteArray>{user, pass, "PASV\r\n", "RETR ForDownload/BR01/a.pkg\r\nNOOP\r\n"} << 30
            << "451 Transfer failed: no data connection";
    }
    void timeouts()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(int, quietSeconds);
        QFETCH(QString, reply);
        QVERIFY(writeFile(m_site->path("ForDownload/BR01/a.pkg"), "a"));
        qint64 now = 1'000'000;
        m_site->server.Clock = [&now] { return now; };
        m_site->server.LoginTimeoutSeconds = 60;
        m_site->server.IdleTimeoutSeconds = 300;
        m_site->server.DataConnectTimeoutSeconds = 30;
        RawClient c(m_site->server.LocalPort());
        QVERIFY(c.next().startsWith("220 "));
        for (const QByteArray& l : lines) {
            c.send(l);
            QVERIFY(!c.next().startsWith("<")); // a waiting download answers the NOOP behind it
        }
        // A second short of the limit nothing happens.
        now += quietSeconds * 1000 - 1000;
        m_site->server.checkTimeouts();
        QCOMPARE(c.next(200), QStringLiteral("<no reply>"));
        now += 1000;
        m_site->server.checkTimeouts();
        const QString got = c.next();
        QVERIFY2(got.startsWith(reply), qPrintable(got));
        if (reply.startsWith("421")) {
            QCOMPARE(c.next(), QStringLiteral("<closed>"));
            QTRY_VERIFY_WITH_TIMEOUT(m_site->server.Sessions().isEmpty(), 20000);
        }
    }

    // Connections beyond the limits get a clear refusal, and a place freed
    // is taken again.
    void connectionLimits()
    {
        m_site->server.MaxConnections = 3;
        m_site->server.MaxConnectionsPerAddress = 2;
        const QHostAddress second(QStringLiteral("127.0.0.2"));
        std::vector<std::unique_ptr<RawClient>> open;
        auto connectFrom = [&](const QHostAddress& from) {
            open.push_back(std::make_unique<RawClient>(m_site->server.LocalPort(), from));
            return open.back()->next();
        };
        QVERIFY(connectFrom({}).startsWith("220 "));
        QVERIFY(connectFrom({}).startsWith("220 "));
        QCOMPARE(connectFrom({}), QStringLiteral("421 Too many connections from your address; try again later."));
        QCOMPARE(open.back()->next(), QStringLiteral("<closed>"));
        QVERIFY(connectFrom(second).startsWith("220 "));
        QCOMPARE(connectFrom(second), QStringLiteral("421 Too many connections; try again later."));
        QCOMPARE(m_site->server.Sessions().size(), 3);
        open.front()->send("QUIT\r\n");
        QVERIFY(open.front()->next().startsWith("221 "));
        QTRY_COMPARE_WITH_TIMEOUT(m_site->server.Sessions().size(), 2, 20000);
        QVERIFY(connectFrom({}).startsWith("220 "));
    }

    // Out of descriptors, clients wait in the queue and are greeted once
    // descriptors are free again.
    void outOfDescriptorsRecovers()
    {
        m_site->server.MaxConnections = 0;
        m_site->server.MaxConnectionsPerAddress = 0;
        // Plain sockets, connecting at once: no descriptor is needed later.
        std::vector<int> clients;
        for (int i = 0; i < 6; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            QVERIFY(fd >= 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(m_site->server.LocalPort());
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
            clients.push_back(fd);
        }
        auto greeted = [](int fd) {
            char buf[512];
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT | MSG_PEEK);
            return n > 4 && QByteArray(buf, int(n)).startsWith("220 ");
        };
        // Every descriptor taken but one.
        rlimit old{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &old) == 0);
        rlimit low = old;
        low.rlim_cur = rlim_t(clients.back() + 64);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
        std::vector<int> fillers;
        for (int fd; (fd = ::dup(0)) >= 0;)
            fillers.push_back(fd);
        ::close(fillers.back());
        fillers.pop_back();
        QTest::qWait(300); // the connections arrive; one can be accepted
        int greetedLow = 0;
        for (int fd : clients)
            greetedLow += greeted(fd) ? 1 : 0;
        for (int fd : fillers)
            ::close(fd);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &old) == 0);
        QVERIFY2(greetedLow < 6, qPrintable(QString::number(greetedLow)));
        m_site->server.checkTimeouts(); // the next second's housekeeping
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(clients.begin(), clients.end(), greeted), 20000);
        for (int fd : clients)
            ::close(fd);
    }

    // A transfer whose client stops reading or sending is dropped after the
    // stall time without progress.
    void stalledTransferIsDropped_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("download, never read") << QByteArray("RETR ForDownload/BR01/big.pkg");
        QTest::newRow("upload, never sent") << QByteArray("STOR ForUpload/stalled.pkg");
    }
    void stalledTransferIsDropped()
    {
        QFETCH(QByteArray, command);
        m_site->server.StallTimeoutSeconds = 1;
        QVERIFY(writeFile(m_site->path("ForDownload/BR01/big.pkg"), QByteArray(16 << 20, 'x')));
        RawClient c(m_site->server.LocalPort());
        QVERIFY(c.next().startsWith("220 "));
        c.send("USER branch\r\nPASS " + kPassword.toUtf8() + "\r\nEPSV\r\n");
        QCOMPARE(c.next().left(3), QStringLiteral("331"));
        QCOMPARE(c.next().left(3), QStringLiteral("230"));
        const QString epsv = c.next();
        QVERIFY2(epsv.startsWith("229 "), qPrintable(epsv));
        const int port = epsv.section('|', 3, 3).toInt();
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0);
        QElapsedTimer t;
        t.start();
        c.send(command + "\r\n");
        QVERIFY(c.next().startsWith("150 "));
        const QString end = c.next(60000); // the data is never read
        const qint64 took = t.elapsed();
        ::close(fd);
        QVERIFY2(end.startsWith("451 Transfer failed: no data moved"), qPrintable(end));
        QVERIFY2(took >= 1000 && took < 30000, qPrintable(QString::number(took)));
        QVERIFY(m_site->transfers.isEmpty());
        QVERIFY(!QFile::exists(m_site->path("ForUpload/stalled.pkg")));
        QVERIFY(m_site->leftovers("ForUpload").isEmpty());
        c.send("NOOP\r\n");
        QCOMPARE(c.next(), QStringLiteral("200 NOOP ok."));
    }

    // A name longer than the file system takes is refused before any data.
    void overLongNameRefusedBeforeData_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reply");
        QTest::newRow("255 bytes") << QString(255, 'n') << "ok 226";
        QTest::newRow("256 bytes") << QString(256, 'n') << "err 553";
        QTest::newRow("86 Chinese characters, 258 bytes") << QString(86, QChar(0x5206)) << "err 553";
    }
    void overLongNameRefusedBeforeData()
    {
        QFETCH(QString, name);
        QFETCH(QString, reply);
        QVERIFY(writeFile(localFile("up"), randomBytes(100'000)));
        const QStringList out = ftplib(ops({{"login", kUser, kPassword}, {"put", localFile("up"), "ForUpload/" + name}}));
        QVERIFY2(out.value(2).startsWith(reply), qPrintable(out.value(2)));
        QCOMPARE(QFileInfo::exists(m_site->path("ForUpload/" + name)), reply.startsWith("ok"));
        QVERIFY(m_site->leftovers("ForUpload").isEmpty());
    }

    // After EPSV ALL only EPSV sets up a data connection (RFC 2428).
    void epsvAllRefusesOtherDataSetups_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("reply");
        QTest::newRow("PASV") << QByteArray("PASV") << "501 ";
        QTest::newRow("PORT") << QByteArray("PORT 127,0,0,1,200,1") << "501 ";
        QTest::newRow("EPRT") << QByteArray("EPRT |1|127.0.0.1|51201|") << "501 ";
        QTest::newRow("EPSV") << QByteArray("EPSV") << "229 Entering Extended Passive Mode";
    }
    void epsvAllRefusesOtherDataSetups()
    {
        QFETCH(QByteArray, command);
        QFETCH(QString, reply);
        const QStringList out = rawSession(
            {"USER branch\r\n", "PASS " + kPassword.toUtf8() + "\r\n", "EPSV ALL\r\n", command + "\r\n"});
        QCOMPARE(out.value(3), QStringLiteral("200 EPSV ALL ok."));
        QVERIFY2(out.value(4).startsWith(reply), qPrintable(out.value(4)));
    }

    // However a client spells a line with a password, the log never shows it,
    // and only its owner can read the log.
    void logMasksPasswords_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("tab after PASS") << QByteArray("PASS\tSecret-77");
        QTest::newRow("blank before PASS") << QByteArray(" PASS Secret-77");
        QTest::newRow("lower case") << QByteArray("pass Secret-77");
        QTest::newRow("no blank") << QByteArray("PASSSecret-77");
        QTest::newRow("password on the USER line") << QByteArray("USER branch Secret-77");
        QTest::newRow("password alone") << QByteArray("Secret-77");
        QTest::newRow("ACCT") << QByteArray("ACCT Secret-77");
    }
    void logMasksPasswords()
    {
        QFETCH(QByteArray, line);
        m_site->server.LogDirectory = m_site->tmp.filePath("log");
        QVERIFY(m_site->start());
        const QStringList out = rawSession({"USER branch\r\n", line + "\r\n", "QUIT\r\n"});
        QVERIFY2(out.value(3).startsWith("221 "), qPrintable(out.join('/')));
        QTRY_VERIFY_WITH_TIMEOUT(m_site->server.Sessions().isEmpty(), 20000);
        const QStringList logs = QDir(m_site->server.LogDirectory).entryList({"ftp_*.log"});
        QCOMPARE(logs.size(), 1);
        const QString path = m_site->server.LogDirectory + "/" + logs[0];
        const QByteArray log = readFile(path);
        QVERIFY2(!log.contains("Secret-77"), log.constData());
        QVERIFY(log.contains("USER branch"));
        QCOMPARE(QFile(path).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                QFile::WriteUser),
                 QFile::Permissions());
        QCOMPARE(QFile(m_site->server.LogDirectory).permissions() &
                     (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther | QFile::ExeGroup),
                 QFile::Permissions());
    }

    // A carriage return inside a name travels as CR NUL, so the reply stays
    // one line.
    void carriageReturnInNameEscaped_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QString>("reply");
        const QString cr = QStringLiteral("\r") + QChar(0);
        QTest::newRow("MKD") << QList<QByteArray>{"MKD ForUpload/a\rb\r\n"}
                             << "257 \"/ForUpload/a" + cr + "b\" created";
        QTest::newRow("PWD") << QList<QByteArray>{"MKD ForUpload/a\rb\r\n", "CWD ForUpload/a\rb\r\n", "PWD\r\n"}
                             << "257 \"/ForUpload/a" + cr + "b\" is the current directory";
        QTest::newRow("CR NUL from the client") << QList<QByteArray>{QByteArray("MKD ForUpload/c\r\0d\r\n", 21)}
                                                << "257 \"/ForUpload/c" + cr + "d\" created";
    }
    void carriageReturnInNameEscaped()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QString, reply);
        const QStringList out = rawSession(QList<QByteArray>{"USER branch\r\n", "PASS " + kPassword.toUtf8() + "\r\n"} + lines);
        QCOMPARE(out.last(), reply);
        QVERIFY(QDir(m_site->path("ForUpload")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).first().contains('\r'));
    }
};

QTEST_GUILESS_MAIN(tst_FtpServer)
#include "tst_FtpServer.moc"
