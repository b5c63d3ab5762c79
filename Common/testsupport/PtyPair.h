#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real serial line for tests: two pseudo-terminals joined by socat, reached
// through the links a() and b() in a temporary folder. What is written to one
// end arrives at the other, raw. Fails the test when socat cannot start.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();

    bool isReady() const { return m_ready; }
    QString a() const { return m_dir.filePath(QStringLiteral("a")); }
    QString b() const { return m_dir.filePath(QStringLiteral("b")); }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    bool m_ready = false;
    QString m_error;
};
