// Serves a folder with the FTP engine and the head office's rules, for the
// throughput comparison in run.sh. Prints the port it listens on.
#include "FtpAccessRules.h"
#include "FtpPassword.h"
#include "FtpServer.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: qovFtpBenchServer <site folder> <port> (account bench/bench)\n");
        return 2;
    }
    FtpServer server;
    FtpAccessRules rules;
    rules.UserName = QStringLiteral("bench");
    rules.PasswordHash = FtpPassword::hash(QStringLiteral("bench"));
    rules.bind(&server);
    server.ServedFolders = {QStringLiteral("ForUpload"), QStringLiteral("ForDownload")};
    if (!server.Listen(QString::fromLocal8Bit(argv[1]), quint16(QByteArray(argv[2]).toUInt()),
                       QStringLiteral("127.0.0.1"))) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }
    std::printf("%u\n", server.LocalPort());
    std::fflush(stdout);
    return app.exec();
}
