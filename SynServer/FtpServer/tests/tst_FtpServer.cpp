// The FTP engine with the head office's access rules, driven by real clients
// (Python's ftplib and curl) over loopback, active and passive.
#include "FtpAccessRules.h"
#include "FtpPassword.h"
#include "FtpServer.h"
#include "FtpSession.h"
#include "FtpTestClient.h"
#include "FtpTestSite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace FtpTestClient;

using namespace FtpTestSite;

// Tests the FTP engine end to end under the head office's access rules, with three kinds of
// client: the ftplib driver run as a subprocess, curl, and raw control connections. Before each
// test, init builds a fresh Site with its temporary folders, server and rules, and starts it on a
// free loopback port; cleanup destroys it. Each ftplib run returns one line for the greeting and
// then one per operation, so out[1] is usually the login and out[2] the operation under test. Two
// members of Site hold state the tests read or change: transfers collects every completed-transfer
// signal from the rules, and allowAnonymous is read by the rules at each login.
class tst_FtpServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<Site> m_site;

    // The driver connects to whatever port init obtained; passive picks PASV/EPSV or PORT/EPRT
    // data connections for every transfer in the run.
    QStringList ftplib(const QJsonArray& operations, bool passive = true)
    {
        return FtpTestClient::run(m_site->server.LocalPort(), operations, passive);
    }

    // curl with the given arguments; returns its exit code.
    int curl(const QStringList& args)
    {
        QProcess p;
        // -s hides progress while -S still prints errors, and --max-time makes curl give up on its
        // own within the same 60 s that waitFinished allows.
        p.start(QStringLiteral("curl"), QStringList{"-s", "-S", "--max-time", "60"} + args);
        waitFinished(p);
        if (p.exitCode() != 0) qWarning().noquote() << p.readAllStandardError();
        // A killed or crashed curl maps to -1, so a hung run can never pass as exit code 0.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QString url(const QString& path, const QString& user = kUser, const QString& pw = kPassword) const
    {
        // User, password and path are percent-encoded because the password and the Chinese file
        // name are not plain ASCII; the path keeps '/' unencoded so folders stay separate
        // segments. The first arg call fills %1 and %2, the next ones %3 and %4.
        return QStringLiteral("ftp://%1:%2@127.0.0.1:%3/%4")
            .arg(QString::fromUtf8(QUrl::toPercentEncoding(user)),
                 QString::fromUtf8(QUrl::toPercentEncoding(pw)))
            .arg(m_site->server.LocalPort())
            .arg(QString::fromUtf8(QUrl::toPercentEncoding(path, "/")));
    }

    QStringList rawSession(const QList<QByteArray>& lines)
    {
        // Lines go out byte for byte, for replies that ftplib would hide, reshape or refuse to
        // send.
        return FtpTestSite::rawSession(m_site->server.LocalPort(), lines);
    }

    // Local files share the temporary folder with the site but lie outside its root, so no client
    // can reach them, and cleanup removes them too.
    QString localFile(const QString& name) const { return m_site->tmp.filePath(name); }

private Q_SLOTS:
    void init()
    {
        // A new Site per test keeps files, transfers and switches from leaking between tests.
        m_site = std::make_unique<Site>();
        QVERIFY2(m_site->start(), qPrintable(m_site->server.errorString()));
        QVERIFY(m_site->server.LocalPort() != 0); // port 0 took a free port
    }
    void cleanup() { m_site.reset(); }

    void login_data()
    {
        // Each row gives the login pair, the anonymous switch and the prefix expected on the login
        // result.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("allowAnonymous");
        QTest::addColumn<QString>("reply");
        QTest::newRow("named account") << kUser << kPassword << false << "ok 230";
        // The account name matches in any case, while the next row shows that the password must
        // match exactly.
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
        // Set before the client connects, since the rules read this flag at login time.
        m_site->allowAnonymous = allowAnonymous;
        const QStringList out = ftplib(ops({{"login", user, password}, {"cmd", "PWD"}}));
        // Greeting plus two operations: three lines.
        QCOMPARE(out.size(), 3);
        QCOMPARE(out[0], QStringLiteral("welcome 220 欢迎使用总部FTP"));
        QVERIFY2(out[1].startsWith(reply), qPrintable(out[1]));
        // Nothing but the login works without one.
        QVERIFY2(out[2].startsWith(reply.startsWith("ok") ? "ok 257 \"/\"" : "err 530"), qPrintable(out[2]));
    }

    // Checked live: allowing anonymous access admits the next login at once.
    void anonymousSwitchIsReadAtLogin()
    {
        // value() yields an empty string if the run produced fewer lines, so the comparison fails
        // instead of asserting.
        QCOMPARE(ftplib(ops({{"login", "anonymous", ""}})).value(1).left(7), QStringLiteral("err 530"));
        m_site->allowAnonymous = true;
        QCOMPARE(ftplib(ops({{"login", "anonymous", ""}})).value(1).left(6), QStringLiteral("ok 230"));
    }

    void tooManyFailedLoginsCloseTheSession()
    {
        // Three wrong passwords and then the right one, all on one connection.
        const QStringList out = ftplib(ops({{"login", kUser, "a"},
                                            {"login", kUser, "b"},
                                            {"login", kUser, "c"},
                                            {"login", kUser, kPassword}}));
        // out[1] to out[4] are the four logins; the third still gets 530, and the fourth, despite
        // the right password, fails because the server has dropped the connection.
        QCOMPARE(out.size(), 5);
        QVERIFY(out[3].startsWith("err 530"));
        QVERIFY2(out[4].startsWith("err"), qPrintable(out[4])); // the connection is gone
    }

    void transferByteForByte_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("passive");
        // Three million and one bytes, in both data-connection modes; the empty-file row checks
        // that a zero-byte file is stored and fetched too.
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
        // The download names the file with a leading slash, which must resolve to the same file as
        // the relative upload path.
        const QStringList out = ftplib(ops({{"login", kUser, kPassword},
                                            {"put", localFile("up"), "ForUpload/" + name},
                                            {"nlst", "ForUpload"},
                                            {"cmd", "SIZE ForUpload/" + name},
                                            {"get", "/ForUpload/" + name, localFile("down")}}),
                                       passive);
        QCOMPARE(out.size(), 6);
        // out[2] is the upload, out[3] the names from NLST, out[4] the SIZE reply and out[5] the
        // download.
        QCOMPARE(out[2], QStringLiteral("ok 226 Transfer complete."));
        QCOMPARE(out[3], "ok " + name);
        QCOMPARE(out[4], QStringLiteral("ok 213 %1").arg(size));
        QCOMPARE(out[5], QStringLiteral("ok 226 Transfer complete."));
        QCOMPARE(readFile(m_site->path("ForUpload/" + name)), data);
        QCOMPARE(readFile(localFile("down")), data);
        // The upload must leave no file with the half-written-upload prefix behind.
        QVERIFY(m_site->leftovers("ForUpload").isEmpty());
        // Only completed transfers are recorded, in order, with the absolute virtual path and the
        // account name; NLST and SIZE add nothing.
        QCOMPARE(m_site->transfers, QStringList({"STORE /ForUpload/" + name + " " + kUser,
                                                 "RETRIEVE /ForUpload/" + name + " " + kUser}));
    }

    void curlTransfers_data()
    {
        QTest::addColumn<QStringList>("mode");
        // The four rows cover passive and active data connections, each with and without the
        // extended commands.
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
        // Exit code 0 means curl uploaded the file completely.
        QCOMPARE(curl(mode + QStringList{"-T", localFile("up"), url("ForUpload/" + kChineseName)}), 0);
        QCOMPARE(readFile(m_site->path("ForUpload/" + kChineseName)), data);
        QCOMPARE(curl(mode + QStringList{"-o", localFile("down"), url("ForUpload/" + kChineseName)}), 0);
        QCOMPARE(readFile(localFile("down")), data);
        // Resumed download from the middle (restarts are enabled).
        QCOMPARE(curl(mode + QStringList{"-C", "1000000", "-o", localFile("tail"),
                                         url("ForUpload/" + kChineseName)}),
                 0);
        QCOMPARE(readFile(localFile("tail")), data.mid(1000000));
        // -l asks for names only; ForDownload holds just BR01.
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
        // Reads succeed for the anonymous account; every row that would write, remove or rename
        // anything expects 550.
        QTest::newRow("download") << QStringList{"get", "ForDownload/BR01/a.pkg", "<local>"} << "ok 226";
        QTest::newRow("list") << QStringList{"nlst", "ForDownload/BR01"} << "ok a.pkg|b.pkg";
        QTest::newRow("upload") << QStringList{"put", "<local>", "ForUpload/new.pkg"} << "err 550";
        QTest::newRow("overwrite") << QStringList{"put", "<local>", "ForDownload/BR01/a.pkg"} << "err 550";
        QTest::newRow("append") << QStringList{"append", "<local>", "ForDownload/BR01/a.pkg"} << "err 550";
        QTest::newRow("delete") << QStringList{"delete", "ForDownload/BR01/a.pkg"} << "err 550";
        // This reserved name gets a reply without removal for the named account (see
        // reservedReplies), but anonymous is refused outright.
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
        // "<local>" becomes the download target for get and the source file for put and append.
        op.replaceInStrings("<local>", localFile(op[0] == "get" ? "down" : "up"));
        // The anonymous account takes any password.
        const QStringList out = ftplib(ops({{"login", "anonymous", "guest@"}, op}));
        QCOMPARE(out.size(), 3);
        QVERIFY2(out[2].startsWith(reply), qPrintable(out[2]));
        // Nothing changed on disk.
        QCOMPARE(readFile(m_site->path("ForDownload/BR01/a.pkg")), QByteArray("package a"));
        // Hidden files are listed too, so a leftover half-written upload would also show up here.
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
        // Rows pair the account, the operation, the reply prefix and a file that must still hold
        // "keep" afterwards; an empty keptFile skips that check.
        QTest::newRow("delete reserved name")
            << kUser << QStringList{"delete", "ForUpload/JustTryToDeleteMe.txt"}
            << "ok 250 DELE command successful"
            << "ForUpload/JustTryToDeleteMe.txt";
        QTest::newRow("delete reserved name, capitals")
            << kUser << QStringList{"delete", "ForUpload/JUSTTRYTODELETEME.TXT"}
            << "ok 250 DELE command successful"
            << "";
        // A download of this name gets a 500 reply, for the named account and anonymous alike, and
        // in any case.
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
        // Deleting a file that does not exist is an ordinary 550.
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
        // The anonymous login uses "x" as password; the quit adds a fourth line so the goodbye
        // text can be checked.
        const QStringList out = ftplib(ops({{"login", user, user == kUser ? kPassword : "x"}, op, {"quit"}}));
        QCOMPARE(out.size(), 4);
        QVERIFY2(out[2].startsWith(reply), qPrintable(out[2]));
        QCOMPARE(out[3], QStringLiteral("ok 221 欢迎下次光临总部FTP"));
        if (!keptFile.isEmpty()) QCOMPARE(readFile(m_site->path(keptFile)), QByteArray("keep"));
        // op[1] is the remote path; only the plain other.txt delete must really remove its file.
        if (op[2 - 1].endsWith("other.txt")) QVERIFY(!QFile::exists(m_site->path("ForUpload/other.txt")));
        // None of these operations may count as a completed transfer, not even the refused
        // download.
        QVERIFY(m_site->transfers.isEmpty());
    }

    void pathEscapesRefused_data()
    {
        QTest::addColumn<QStringList>("op");
        QTest::addColumn<QString>("reply");
        // Reads, CWD, SIZE and listings that leave the served folders get 550; stores and rename
        // targets outside them get 553.
        QTest::newRow("parent of root") << QStringList{"get", "../MAIN.INI", "<local>"} << "err 550";
        QTest::newRow("absolute") << QStringList{"get", "/MAIN.INI", "<local>"} << "err 550";
        QTest::newRow("climb out of a served folder")
            << QStringList{"get", "ForDownload/../MAIN.INI", "<local>"} << "err 550";
        QTest::newRow("deep climb") << QStringList{"get", "/ForUpload/../../../etc/passwd", "<local>"}
                                    << "err 550";
        QTest::newRow("backslashes") << QStringList{"get", "ForUpload\\..\\MAIN.INI", "<local>"} << "err 550";
        // Log sits inside the site root but is not among the served folders, so it is as
        // unreachable as a path outside the site.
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
        // The root lists only the served folders: MAIN.INI and Log stay invisible.
        QTest::newRow("root lists served folders only")
            << QStringList{"nlst", "/"} << "ok ForDownload|ForUpload";
        // The three links made below appear by name, but every attempt to pass through them above
        // is refused.
        QTest::newRow("links are listed, never followed")
            << QStringList{"nlst", "ForDownload"} << "ok BR01|inside|out|to_root";
    }
    void pathEscapesRefused()
    {
        QFETCH(QStringList, op);
        QFETCH(QString, reply);
        // Three links: out points to a folder outside the site, inside to the settings file,
        // to_root back to the site root itself.
        QVERIFY(QFile::link(m_site->tmp.filePath("outside"), m_site->path("ForDownload/out")));
        QVERIFY(QFile::link(m_site->path("MAIN.INI"), m_site->path("ForDownload/inside")));
        QVERIFY(QFile::link(m_site->root, m_site->path("ForDownload/to_root")));
        QVERIFY(writeFile(m_site->path("ForDownload/BR01/a.pkg"), "a"));
        QVERIFY(writeFile(localFile("up"), "evil"));
        // replaceInStrings returns the list, so both placeholders are replaced in one chain.
        op.replaceInStrings("<local>", localFile("down")).replaceInStrings("<up>", localFile("up"));
        const QStringList out = ftplib(ops({{"login", kUser, kPassword}, op}));
        QCOMPARE(out.size(), 3);
        QVERIFY2(out[2].startsWith(reply), qPrintable(out[2]));
        // A refused get may still leave an empty local file, so missing or empty both pass.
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
        // Each row names a driver operation that drops the client while a large upload is running,
        // either by killing it or by closing the control connection first.
        QTest::newRow("client killed") << "killed-mid-upload";
        QTest::newRow("control connection dropped first") << "control-closed-mid-upload";
    }
    void interruptedUploadLeavesNoPackage()
    {
        QFETCH(QString, how);
        // An older complete package of the same name must survive.
        QVERIFY(writeFile(m_site->path("ForUpload/BR01-.pkg"), "complete"));
        ftplib(ops({{"login", kUser, kPassword}, {how, "ForUpload/BR01-.pkg", "2000000"}}));
        // Waiting for the session to end makes sure the server has handled the drop before the
        // folder is examined.
        QTRY_VERIFY_WITH_TIMEOUT(m_site->server.Sessions().isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_site->leftovers("ForUpload").isEmpty(), 20000);
        // The older complete package of the same name survives, so the partial upload never
        // replaced it.
        QCOMPARE(readFile(m_site->path("ForUpload/BR01-.pkg")), QByteArray("complete"));
        QCOMPARE(QDir(m_site->path("ForUpload")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"BR01-.pkg"});
        QVERIFY(m_site->transfers.isEmpty());
    }

    // Stopping the server in the middle of an upload drops the partial file.
    void stopDuringUploadLeavesNoPackage()
    {
        QProcess p;
        // /dev/zero never ends, so this upload runs until the server stops it; the driver runs in
        // the background while the test polls.
        start(p, m_site->server.LocalPort(),
              ops({{"login", kUser, kPassword}, {"put", "/dev/zero", "ForUpload/zero.pkg"}}));
        // Exactly one half-written file proves the upload is under way at the moment of Stop.
        QTRY_VERIFY_WITH_TIMEOUT(m_site->leftovers("ForUpload").size() == 1, 20000);
        m_site->server.Stop();
        // Checked right after Stop without waiting, so Stop must remove the partial file before it
        // returns.
        QVERIFY(m_site->leftovers("ForUpload").isEmpty());
        waitFinished(p);
        QVERIFY(!QFile::exists(m_site->path("ForUpload/zero.pkg")));
        QVERIFY(m_site->server.Sessions().isEmpty());
    }

    void severalClientsAtOnce()
    {
        // Six clients at once, even-numbered ones passive and odd ones active.
        constexpr int kClients = 6;
        std::vector<std::unique_ptr<QProcess>> procs;
        QList<QByteArray> payloads;
        for (int i = 0; i < kClients; ++i) {
            // Sizes differ by one byte and randomBytes seeds its generator with 4711 plus the
            // size, so every payload differs and a swapped file would show.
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
        // All clients were started before any is awaited, so their sessions overlap.
        for (auto& p : procs)
            waitFinished(*p);
        for (int i = 0; i < kClients; ++i) {
            const QStringList out = output(*procs[i]);
            // out[2] is the upload and out[3] the download of that client.
            QCOMPARE(out.value(2), QStringLiteral("ok 226 Transfer complete."));
            QCOMPARE(out.value(3), QStringLiteral("ok 226 Transfer complete."));
            QCOMPARE(readFile(m_site->path(QStringLiteral("ForUpload/分店%1.pkg").arg(i))), payloads[i]);
            QCOMPARE(readFile(localFile(QStringLiteral("down%1").arg(i))), payloads[i]);
        }
        // One store and one retrieve per client.
        QCOMPARE(m_site->transfers.size(), 2 * kClients);
    }

    void sessionsListAndPause()
    {
        QProcess a, b;
        for (QProcess* p : {&a, &b})
            start(*p, m_site->server.LocalPort(), ops({{"login", kUser, kPassword}, {"wait"}}));
        QTRY_COMPARE_WITH_TIMEOUT(m_site->server.Sessions().size(), 2, 20000);
        // A session is listed as soon as it connects, so the test also waits until both have
        // logged in.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_site->server.Sessions()[0]->isLoggedIn() && m_site->server.Sessions()[1]->isLoggedIn(), 20000);
        for (FtpSession* s : m_site->server.Sessions()) {
            // Session text starts with the account name, then the peer address and port.
            QVERIFY2(s->Text().startsWith(kUser + "@127.0.0.1:"), qPrintable(s->Text()));
            QVERIFY(s->IdleTime() >= 0);
        }
        // Paused: new clients are turned away, open sessions stay.
        const quint16 port = m_site->server.LocalPort();
        // Pause keeps the port but turns new clients away: an empty run reports a connect error on
        // its first line.
        m_site->server.Pause();
        QCOMPARE(m_site->server.LocalPort(), port);
        QVERIFY(ftplib(ops({})).value(0).startsWith("err connect"));
        QCOMPARE(m_site->server.Sessions().size(), 2);
        a.closeWriteChannel();
        // Client a leaves while paused, and its session goes from the list.
        waitFinished(a);
        QTRY_COMPARE_WITH_TIMEOUT(m_site->server.Sessions().size(), 1, 20000);
        // A start from pause keeps the open session.
        QVERIFY(m_site->server.Listen(m_site->root, 0, QStringLiteral("127.0.0.1")));
        QCOMPARE(m_site->server.Sessions().size(), 1);
        QCOMPARE(ftplib(ops({{"login", kUser, kPassword}})).value(1).left(6), QStringLiteral("ok 230"));
        // Unlike Pause, Stop closes every open session at once.
        m_site->server.Stop();
        QVERIFY(m_site->server.Sessions().isEmpty());
        b.closeWriteChannel();
        waitFinished(b);
    }

    void protocolReplies_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("reply");
        // Each row is a command sent after a raw login and the prefix expected on its reply.
        QTest::newRow("SYST") << QByteArray("SYST") << "215 UNIX Type: L8";
        QTest::newRow("NOOP") << QByteArray("NOOP") << "200 NOOP ok.";
        QTest::newRow("TYPE I") << QByteArray("TYPE I") << "200 Switching to Binary mode.";
        // The verb and argument are sent in lower case and must be accepted the same way.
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
        // Three numbers instead of six make the command malformed: 501 rather than 500.
        QTest::newRow("PORT malformed") << QByteArray("PORT 1,2,3") << "501 Illegal PORT command.";
        QTest::newRow("EPRT to another host")
            << QByteArray("EPRT |1|10.1.2.3|5000|") << "500 Illegal EPRT command: address or port refused.";
        // Only the prefix is checked because the port that follows is picked at run time.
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
        // The argument bytes are not valid UTF-8, so the command is refused before it is
        // interpreted.
        QTest::newRow("not UTF-8") << QByteArray("CWD \xb7\xd6\xb5\xea") << "501 Command is not valid UTF-8.";
        QTest::newRow("MKD") << QByteArray("MKD ForUpload/新目录2") << "257 \"/ForUpload/新目录2\" created";
        // A quote in a folder name is doubled inside the quoted path of the 257 reply.
        QTest::newRow("MKD quote") << QByteArray("MKD ForUpload/a\"b") << "257 \"/ForUpload/a\"\"b\" created";
        QTest::newRow("ALLO") << QByteArray("ALLO 100") << "202 ALLO command ignored.";
    }
    void protocolReplies()
    {
        QFETCH(QByteArray, command);
        QFETCH(QString, reply);
        // Three bytes give SIZE its 3, and the fixed modification time, set in UTC, is what MDTM
        // must return as YYYYMMDDHHMMSS.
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
        // Before login, file commands get 530, PASS without USER gets 503, SYST is answered, and a
        // 5000-byte line is refused as too long.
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
        // The file is large so that the download is still running when ABOR arrives.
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
        // The aborted download left the stored file whole.
        QCOMPARE(out[5], QStringLiteral("ok 213 24000000"));
        QVERIFY(m_site->transfers.isEmpty()); // no completed transfer recorded
    }

    void passivePortRange()
    {
        // The probe holds a free port, and the passive range is narrowed to that single port.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        m_site->server.PassivePortMin = port;
        m_site->server.PassivePortMax = port;
        // A passive address is set, yet the expected reply carries 127,0,0,1: a client on this
        // machine is given the local address.
        m_site->server.PassiveAddress = QStringLiteral("203.0.113.7"); // not for a client on this machine
        const QString expected =
            QStringLiteral("227 Entering Passive Mode (127,0,0,1,%1,%2).").arg(port >> 8).arg(port & 0xFF);
        // The one port of the range is taken: no passive connection.
        QStringList out = rawSession({"USER branch\r\n", "PASS " + kPassword.toUtf8() + "\r\n", "PASV\r\n"});
        QCOMPARE(out.value(3), QStringLiteral("425 Cannot open passive connection."));
        // Freeing the port makes the one-port range usable again.
        probe.close();
        out = rawSession({"USER branch\r\n", "PASS " + kPassword.toUtf8() + "\r\n", "PASV\r\n"});
        QCOMPARE(out.value(3), expected);
        QVERIFY(writeFile(m_site->path("ForDownload/BR01/a.pkg"), "range"));
        // The ftplib download also has to use the single passive port.
        out =
            ftplib(ops({{"login", kUser, kPassword}, {"get", "ForDownload/BR01/a.pkg", localFile("down")}}));
        QCOMPARE(out.value(2), QStringLiteral("ok 226 Transfer complete."));
        QCOMPARE(readFile(localFile("down")), QByteArray("range"));
    }

    // A client reaching the office from elsewhere is told the outside address.
    void passiveAddressAnnounced()
    {
        QString lan;
        // The last non-loopback IPv4 address found is used; without one the test is skipped.
        for (const QHostAddress& a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) lan = a.toString();
        if (lan.isEmpty()) QSKIP("this machine has no address besides the loopback");
        m_site->server.PassiveAddress = QStringLiteral("203.0.113.7");
        // Listening on that address makes the client's connection come from a non-loopback
        // address.
        QVERIFY(m_site->server.Listen(m_site->root, 0, lan));
        QTcpSocket sock;
        sock.connectToHost(QHostAddress(lan), m_site->server.LocalPort());
        QVERIFY(sock.waitForConnected(5000));
        QByteArray got;
        // All three commands go out in one write, so the server must split lines that arrive
        // together.
        sock.write("USER branch\r\nPASS " + kPassword.toUtf8() + "\r\nPASV\r\n");
        // Replies are gathered until the 227 line has arrived.
        QTRY_VERIFY_WITH_TIMEOUT((got += sock.readAll()).contains("227 "), 20000);
        QVERIFY2(got.contains("227 Entering Passive Mode (203,0,113,7,"), got.constData());
    }

    void featReflectsRestartSwitch()
    {
        // FEAT works before login; out[1] holds the feature list.
        QStringList out = ftplib(ops({{"cmd", "FEAT"}}));
        QVERIFY2(out.value(1).contains("REST STREAM") && out.value(1).contains("UTF8") &&
                     out.value(1).contains("EPSV"),
                 qPrintable(out.value(1)));
        // The switch is read per connection: the next FEAT omits REST, and REST after login gets
        // 502.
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
        // The fourth element is the restart offset: the first 6 bytes, "first-", stay and "SECOND"
        // replaces the rest.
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
        // Rename to a Chinese name, delete it under that name, then RMD on a folder that does not
        // exist.
        const QStringList out = ftplib(ops({{"login", kUser, kPassword},
                                            {"rename", "ForUpload/a.pkg", "ForUpload/归档.pkg"},
                                            {"delete", "ForUpload/归档.pkg"},
                                            {"cmd", "RMD ForUpload/none"}}));
        QCOMPARE(out.value(2), QStringLiteral("ok 250 Rename successful."));
        QCOMPARE(out.value(3), QStringLiteral("ok 250 DELE command successful."));
        QVERIFY(out.value(4).startsWith("err 550"));
        // After rename and delete, ForUpload must be empty.
        QVERIFY(QDir(m_site->path("ForUpload")).isEmpty());
    }

    void logFolderGetsNoPassword()
    {
        // The log folder is set before starting again, so this start writes its log there.
        m_site->server.LogDirectory = m_site->tmp.filePath("log");
        QDir().mkpath(m_site->server.LogDirectory);
        QVERIFY(m_site->start());
        // Two logins in one session, both with the real password, give the log two chances to show
        // it.
        ftplib(ops({{"login", kUser, kPassword}, {"login", kUser, kPassword}}));
        const QStringList logs = QDir(m_site->server.LogDirectory).entryList({"ftp_*.log"});
        // A single log file matches the pattern.
        QCOMPARE(logs.size(), 1);
        const QByteArray log = readFile(m_site->server.LogDirectory + "/" + logs[0]);
        // PASS is logged masked while the login still names the account as typed.
        QVERIFY(log.contains("PASS ****"));
        QVERIFY(!log.contains(kPassword.toUtf8()));
        QVERIFY(log.contains("login Branch"));
    }

    void listenFailures()
    {
        // A second server tries the port the site already holds, then a missing root, then a host
        // that is no address.
        FtpServer other;
        QVERIFY(!other.Listen(m_site->root, m_site->server.LocalPort(), QStringLiteral("127.0.0.1")));
        QVERIFY(!other.errorString().isEmpty());
        QVERIFY(!other.Listen(m_site->path("missing"), 0));
        // The error for a missing root names the path.
        QVERIFY(other.errorString().contains("missing"));
        QVERIFY(!other.Listen(m_site->root, 0, QStringLiteral("not-an-address")));
        QVERIFY(!other.isListening());
    }

};

// No GUI application is needed; the core event loop is enough for the waits the tests use.
QTEST_GUILESS_MAIN(tst_FtpServer)
#include "tst_FtpServer.moc"
