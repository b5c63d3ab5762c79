#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <atomic>
#include <thread>

// One data-connection transfer, run on a thread of its own with blocking
// system calls: downloads go through sendfile(), uploads through a large
// buffer, so a file is streamed and never held in memory, and the control
// connection stays responsive (ABOR, NOOP, other sessions) meanwhile.
class FtpTransfer : public QObject
{
    Q_OBJECT
public:
    struct Data
    {
        int fd = -1;            // an accepted passive connection, or -1:
        QHostAddress connectTo; // active mode: connect to the client's port
        quint16 connectPort = 0;
        QHostAddress bindAddress; // the control connection's local address
    };

    // Sends a file from offset (fileFd is taken over and closed).
    static FtpTransfer* sendFile(const Data& data, int fileFd, qint64 offset, QObject* parent);
    // Sends a text (a listing).
    static FtpTransfer* sendBytes(const Data& data, QByteArray bytes, QObject* parent);
    // Receives into fileFd (taken over and closed); first copies prefillLength
    // bytes of prefillFd (taken over, may be -1), for append and restart.
    static FtpTransfer* receive(const Data& data, int fileFd, int prefillFd, qint64 prefillLength,
                                QObject* parent);

    ~FtpTransfer() override;

    void setData(const Data& data) { m_data = data; }
    // A peer that moves no byte for this long is dropped, however long each
    // system call takes.
    void setStallTimeout(int ms) { m_stallMs = ms; }
    void start();
    // Stops at once; finished() follows with aborted set.
    void abort();

    bool isRunning() const { return m_thread.joinable() && !m_done; }
    qint64 bytesDone() const { return m_bytes.load(); }

Q_SIGNALS:
    // ok: every byte went through; error: what failed, for the reply.
    void connected();
    void finished(bool ok, bool aborted, const QString& error);

private:
    enum class Kind
    {
        SendFile,
        SendBytes,
        Receive
    };
    FtpTransfer(Kind kind, const Data& data, QObject* parent);
    void run();
    int openData(QString* error);
    bool doSendFile(int fd, QString* error);
    bool doSendBytes(int fd, QString* error);
    bool doReceive(int fd, QString* error);
    bool waitFor(int fd, short events, QString* error);
    void report(bool ok, const QString& error);

    Kind m_kind;
    Data m_data;
    int m_fileFd = -1;
    int m_prefillFd = -1;
    qint64 m_offset = 0;
    qint64 m_prefillLength = 0;
    QByteArray m_bytes_out;
    std::atomic<int> m_socketFd{-1};
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_done{false};
    std::atomic<qint64> m_bytes{0};
    int m_stallMs = 300000;
    qint64 m_lastProgress = 0; // steady clock, ms; used on the transfer's thread only
    std::thread m_thread;
};
