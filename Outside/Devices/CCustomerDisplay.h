#pragma once

#include "cDisplayType.h"

#include <memory>
#include <QHash>
#include <QObject>
#include <QString>

class QSerialPort;

// The customer pole display. The program opens it with a display type (a
// file display/<type>.dsp of the program folder) and a port number 1-4,
// stores named values ("table", "total", "paid", "change", "price1",
// "price2") and sends commands ("Welcome", "ShowBill", "OrderMenu", "Change",
// "CheckOut", "OpenCashDrawer", "Clear"): each command writes the bytes its
// type gives it, with the stored values filled in.
//
// An object that is not open (no type, no port, a missing or bad type file,
// a port that cannot be opened) does nothing: every call on it is harmless
// and never fails the caller. Why it did not open is kept in lastError().
class CCustomerDisplay : public QObject
{
    Q_OBJECT
public:
    // programFolder: where display/ and MAIN.INI ([Ports] overrides) are;
    // empty: the program's own folder.
    explicit CCustomerDisplay(const QString& programFolder = QString(), QObject* parent = nullptr);
    ~CCustomerDisplay() override;

    bool Open(const QString& displayType, int port);
    void Close();
    void SetValue(const QString& key, const QString& value);
    // True when the command's bytes were handed to the port.
    bool Command(const QString& name);

    bool isOpen() const;
    QString lastError() const { return m_error; }
    QString deviceName() const;
    QString value(const QString& key) const { return m_values.value(key.toLower()); }

    // The display types of the folder: file names ending exactly in ".dsp",
    // without it.
    static QStringList DisplayTypes(const QString& programFolder);

private:
    bool write(const QByteArray& bytes);

    QString m_folder;
    cDisplayType m_type;
    std::unique_ptr<QSerialPort> m_port;
    QHash<QString, QString> m_values;
    QString m_error;
};
