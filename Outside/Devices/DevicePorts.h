#pragma once

#include <QString>

class QSerialPort;

// The port names of the settings ("COM1".."COM4", "LPT1".."LPT3") stand for
// device files here. Defaults: COMn is /dev/ttyS<n-1>, LPTn is /dev/lp<n-1>.
// A site overrides any of them in MAIN.INI of the program folder:
//
//   [Ports]
//   COM1=/dev/ttyUSB0
//   LPT1=/dev/usb/lp0
//
// mainIni: the MAIN.INI to read; empty: no overrides.
QString ComPortDevice(int port, const QString& mainIni);
QString LptPortDevice(int port, const QString& mainIni);

// "COM2" -> 2, "com2" -> 2 (letters in any case, blanks ignored); 0 for any
// other text. The same for "LPTn" with prefix "LPT".
int PortNumber(const QString& name, const QString& prefix, int highest);

// Applies line settings in the serial control's syntax, "9600,N,8,1" (baud,
// parity N/E/O/M/S, data bits 5-8, stop bits 1, 1.5 or 2). False, with the
// reason in error, for a text it cannot apply; the port is then unchanged.
bool ApplySerialSettings(QSerialPort& port, const QString& settings, QString* error = nullptr);
