#pragma once

// Runs the ftplib driver (ftpdrive.py) as a real client process while the
// test's event loop keeps the server under test serving.
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace FtpTestClient {

inline QString python()
{
    // The interpreter itself: a version-manager shim adds a second per start.
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

inline QJsonArray ops(std::initializer_list<QStringList> list)
{
    QJsonArray a;
    for (const QStringList& op : list)
        a.append(QJsonArray::fromStringList(op));
    return a;
}

inline void start(QProcess& p, quint16 port, const QJsonArray& operations, bool passive = true)
{
    const QJsonObject cfg{{"port", int(port)}, {"passive", passive}, {"ops", operations}};
    p.start(python(), {qEnvironmentVariable("QOV_SOURCE_DIR") +
                           QStringLiteral("/SynServer/FtpServer/tests/ftpdrive.py"),
                       QString::fromUtf8(QJsonDocument(cfg).toJson())});
}

inline void waitFinished(QProcess& p, int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(5);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
}

inline QStringList output(QProcess& p)
{
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (!err.isEmpty()) qWarning().noquote() << err;
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// One client from connection to end: "welcome <reply>", then per operation
// "ok <reply>" or "err <reply>".
inline QStringList run(quint16 port, const QJsonArray& operations, bool passive = true)
{
    QProcess p;
    start(p, port, operations, passive);
    waitFinished(p);
    return output(p);
}

} // namespace FtpTestClient
