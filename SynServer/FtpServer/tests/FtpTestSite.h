#pragma once

// The served site, the engine with the head office's rules, and a raw
// control connection, shared by the FTP engine's tests.
#include "FtpAccessRules.h"
#include "FtpPassword.h"
#include "FtpServer.h"
#include "FtpSite.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace FtpTestSite {
const QString kUser = QStringLiteral("Branch");
const QString kPassword = QStringLiteral("Pa55-词");
const QString kChineseName = QStringLiteral("会员资料-总店 01.pkg");

inline QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(4711 + n);
    for (int i = 0; i < n; ++i)
        b[i] = char(gen.bounded(256));
    return b;
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QByteArray readFile(const QString& path)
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

// Sends each line and returns the last line of each reply (the greeting first).
inline QStringList rawSession(quint16 port, const QList<QByteArray>& lines)
{
    RawClient c(port);
    QStringList out{c.next()};
    for (const QByteArray& l : lines) {
        c.send(l);
        out << c.next();
    }
    return out;
}

} // namespace FtpTestSite
