#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QSerialPort;

// The serial staff-card reader. Its settings are MAIN.INI [IDCard]
// (Settings, CommPort, BeginFlag, EndFlag), read and written back in a fixed
// order with four sample frames whenever a reader is made. Received text is
// collected until a frame between the begin and the end marker is complete;
// OnReaded then carries the card text.
class cCardReader : public QObject
{
    Q_OBJECT
public:
    // mainIni: the MAIN.INI to read and rewrite (empty: the program's).
    explicit cCardReader(const QString& mainIni = QString(), QObject* parent = nullptr);
    ~cCardReader() override;

    // Takes the serial port (nullptr: one of its own) and opens it when a
    // port is configured. A port that cannot be opened is reported with the
    // timed message box for 4000 ms; the program goes on without it.
    void InitComm(QSerialPort* vMSComm = nullptr);

    // The data-arrival handling, public for the port and for tests.
    void ReceiveText(const QString& text);

    QString settings() const { return msSettings; }
    int commPort() const { return mlCommPort; }
    QString beginFlag() const { return msBeginFlag; }
    QString endFlag() const { return msEndFlag; }
    QString buffer() const { return msBuffer; }
    bool isPortOpen() const;
    // The message of the last port failure ("" when none).
    QString lastError() const { return m_error; }

Q_SIGNALS:
    void OnReaded(const QString& sCardID);

private:
    void LoadCardSettings();
    void OpenPort();
    void ClosePort();
    void onReadyRead();

    QString m_mainIni;
    QPointer<QSerialPort> mMSComm;
    bool m_ownPort = false;
    QString msSettings;
    int mlCommPort = 0;
    QString msBeginFlag;
    QString msEndFlag;
    QString msBuffer;
    QString m_error;
};

// The program's one serial reader, made by the desktop when it loads; the
// login, supervisor and member dialogs listen to it while they are loaded.
extern cCardReader* gCardReader;
