#pragma once

#include <QString>

// The engine's daily log: one line per command, login and transfer, in
// <folder>/ftp_yyyyMMdd.log. Passwords are never written.
class FtpLog
{
public:
    void setDirectory(const QString& dir) { m_dir = dir; }
    void write(const QString& peer, const QString& text);

private:
    QString m_dir;
};
