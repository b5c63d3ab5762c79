#pragma once

#include <QFile>
#include <QString>

// The engine's daily log: one line per command, login and transfer, in
// <folder>/ftp_yyyyMMdd.log, readable by its owner only. Passwords are never
// written, and what a client sends cannot start a line of its own.
class FtpLog
{
public:
    void setDirectory(const QString& dir);
    void write(const QString& peer, const QString& text);

    // A command line as it may be logged: every argument that could carry a
    // password is masked, whatever the spelling of the line.
    static QString maskCommand(const QString& line);
    // Control characters as \xNN, so a line stays one line.
    static QString printable(const QString& text);

private:
    bool openFor(const QString& day);

    QString m_dir;
    QString m_day;
    QFile m_file;
};
