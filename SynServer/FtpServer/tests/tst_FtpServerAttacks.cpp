// The FTP engine under attack: pipelined guesses, slow password checks,
// clients that never read, named pipes, idle and surplus connections, stalled
// transfers, links and names that lead astray, and what reaches the log.
// Real clients and raw sockets over loopback; the time-outs run on the
// test's clock.
#include "FtpSession.h"
#include "FtpTestClient.h"
#include "FtpTestSite.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSemaphore>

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
using namespace FtpTestSite;

class tst_FtpServerAttacks : public QObject
{
    Q_OBJECT

    std::unique_ptr<Site> m_site;

    QStringList ftplib(const QJsonArray& operations)
    {
        return FtpTestClient::run(m_site->server.LocalPort(), operations);
    }

    QStringList rawSession(const QList<QByteArray>& lines)
    {
        return FtpTestSite::rawSession(m_site->server.LocalPort(), lines);
    }

    QString localFile(const QString& name) const { return m_site->tmp.filePath(name); }

private Q_SLOTS:
    void init()
    {
        m_site = std::make_unique<Site>();
        QVERIFY2(m_site->start(), qPrintable(m_site->server.errorString()));
    }
    void cleanup() { m_site.reset(); }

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

QTEST_GUILESS_MAIN(tst_FtpServerAttacks)
#include "tst_FtpServerAttacks.moc"
