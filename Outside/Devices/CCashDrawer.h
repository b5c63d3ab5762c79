#pragma once

#include <functional>
#include <QByteArray>
#include <QString>

class CCustomerDisplay;

// The cash drawer, opened one of four ways after a settlement:
// - a serial command: a text and a carriage return on a COM port;
// - the customer display's "OpenCashDrawer" command;
// - the printer-port pulse ESC p 0 60 255, CR LF written to an LPT device
//   (which must exist: nothing is created in its place);
// - an outside program of the program folder, started without waiting.
// Every way fails silently for the caller (the till goes on to print the
// bill); lastError() says why a drawer did not open.
class CCashDrawer
{
public:
    // programFolder: MAIN.INI ([Ports] overrides) and the outside program.
    explicit CCashDrawer(QString programFolder = QString());

    // The pulse the printer-port way writes.
    static QByteArray LptPulse();

    bool OpenBySerial(const QString& comName, const QString& settings, const QString& command);
    bool OpenByLpt(const QString& lptName);
    bool OpenByProgram(const QString& fileName);

    // The drawer as the checkout opens it: the first way whose switch is on
    // (201 serial, 212 display, 205 printer port, 208 program) is used; a
    // switch is on when its text is "TRUE" in any letter case. getSetting
    // answers a numbered setting (202-206, 208, 209, 212, 201).
    bool Open(const std::function<QString(int)>& getSetting, CCustomerDisplay* display);

    QString lastError() const { return m_error; }

private:
    QString m_folder;
    QString m_error;
};
