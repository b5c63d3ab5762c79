#pragma once

// Printing as a queue. A ticket is a prn_PrintJob row and its lines in
// prn_PrintJobItem, written inside the business transaction; after commit the
// queue renders it as ESC/POS with GB18030 text and hands it to the printer's
// driver. A printer that is off or missing only leaves the job queued
// (state failed, with the reason) for a later reprint: it never fails the
// business write.

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <memory>

struct PrintLine
{
    enum Style
    {
        Normal = 0,
        Bold = 1,
        Large = 2
    };
    QString text;
    int style = Normal;
};

class PrintQueue
{
public:
    enum State
    {
        Queued = 0,
        Printed = 1,
        Failed = 2,
        Sending = 3
    };
    enum Driver
    {
        FilePrinter = 0,
        DevicePrinter = 1,
        TcpPrinter = 2,
        CupsPrinter = 3
    };

    PrintQueue() = default;
    void setDatabase(const QSqlDatabase& db);
    // How long a network printer may take to answer.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    // Writes a job on the current transaction; 0 and *error on failure.
    qint64 queue(int kind, const QString& billID, const QString& printerID, const QString& title,
                 const QList<PrintLine>& lines, const QString& userID, QString* error);
    // Sends the jobs this process queued and that are now committed; jobs of
    // a rolled-back transaction are dropped. Returns how many printed.
    int sendQueued();
    // Sends one job again (a failed or printed one): true when it printed.
    bool reprint(qint64 jobID, QString* error = nullptr);
    // Forgets jobs queued since the last send (after a rollback).
    void dropQueued() { m_queued.clear(); }

    // The printer bytes of a ticket: ESC/POS, text in GB18030.
    static QByteArray render(const QList<PrintLine>& lines, int copies = 1);
    // Hands bytes to a printer: a file (appended), a device file, "host[:port]"
    // over TCP (9100 by default) or a CUPS queue as a raw job.
    static bool deliver(int driver, const QString& address, const QByteArray& bytes, int timeoutMs,
                        QString* error);

private:
    bool sendJob(qint64 jobID, bool again, QString* error);

    QSqlDatabase m_db;
    // The two inserts of every ticket, prepared once per connection.
    std::unique_ptr<QSqlQuery> m_jobInsert, m_lineInsert;
    QList<qint64> m_queued;
    int m_timeoutMs = 2000;
};
