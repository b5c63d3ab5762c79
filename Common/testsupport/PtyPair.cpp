/*
 * Starts socat with two raw, non-echoing pseudo-terminals linked as a() and b() in the temporary
 * folder. It then polls every 10 ms, for up to 10 seconds, until both links exist, and sets either
 * the ready flag or an error. The destructor asks socat to terminate and kills it if it has not
 * finished within 3 seconds.
 */
#include "PtyPair.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

PtyPair::PtyPair()
{
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (socat.isEmpty()) {
        m_error = QStringLiteral("socat is not installed");
        return;
    }
    m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_socat.start(
        socat, {QStringLiteral("pty,raw,echo=0,link=") + a(), QStringLiteral("pty,raw,echo=0,link=") + b()});
    if (!m_socat.waitForStarted(5000)) {
        m_error = QStringLiteral("socat did not start: ") + m_socat.errorString();
        return;
    }
    // socat makes the links once both terminals exist.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (QFileInfo::exists(a()) && QFileInfo::exists(b())) {
            m_ready = true;
            return;
        }
        // If socat exits early, the links will never appear, so the loop stops waiting.
        if (m_socat.state() != QProcess::Running) break;
        QThread::msleep(10);
    }
    m_error = QStringLiteral("socat made no pty links");
}

PtyPair::~PtyPair()
{
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        if (!m_socat.waitForFinished(3000)) {
            m_socat.kill();
            m_socat.waitForFinished(3000);
        }
    }
}
