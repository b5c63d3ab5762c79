#pragma once

#include <QString>

#include <functional>

class FtpSession;

// The account a client named at login.
struct FtpUser
{
    QString Name;
    QString Password;
};

// The file a request names: its virtual path inside the site.
class FtpFile
{
public:
    explicit FtpFile(QString virtualPath) : m_path(std::move(virtualPath)) {}

    // 1: the file's own name; any other part: the whole virtual path.
    QString Name(short part = 1) const
    {
        if (part != 1) return m_path;
        return m_path.mid(m_path.lastIndexOf(QLatin1Char('/')) + 1);
    }
    QString Path() const { return m_path; }
    // The handler answered the request itself: the engine does not perform it.
    void Skip() { m_skipped = true; }
    bool skipped() const { return m_skipped; }

private:
    QString m_path;
    bool m_skipped = false;
};

// The reply the engine sends for a request; a handler may set it or refuse.
class FtpReply
{
public:
    int Code = 0;
    QString Text;
    void Refuse() { m_refused = true; }
    bool refused() const { return m_refused; }
    bool isSet() const { return Code != 0; }

private:
    bool m_refused = false;
};

// One request reported to the handlers.
struct FtpRequest
{
    FtpSession* Session = nullptr;
    FtpFile* File = nullptr; // may be null
    bool Completed = false;  // the transfer of this request has finished
    QString Command;         // the command verb, upper case
    QString Argument;
    // Login only: the slow part of the check (a password hash), set by a
    // handler; the engine runs it off its serving thread, false refuses.
    std::function<bool()> Check;
};
