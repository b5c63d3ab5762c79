#include "FtpLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

void FtpLog::write(const QString& peer, const QString& text)
{
    if (m_dir.isEmpty()) return;
    const QDateTime now = QDateTime::currentDateTime();
    QFile f(QDir(m_dir).filePath(QStringLiteral("ftp_%1.log").arg(now.toString(QStringLiteral("yyyyMMdd")))));
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return; // a log that cannot be written never stops the service
    f.write((now.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + peer + QLatin1Char(' ') + text +
             QLatin1Char('\n'))
                .toUtf8());
}
