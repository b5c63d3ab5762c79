#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>

// One customer-display type, read from display/<name>.dsp of the program
// folder. See cDisplayType.cpp for the file format.
class cDisplayType
{
public:
    // Reads the file; false with a message naming the file and line for a
    // file it cannot use (nothing of it is kept then).
    bool load(const QString& path, QString* error = nullptr);
    bool parse(const QString& text, const QString& origin, QString* error = nullptr);

    QString name() const { return m_name; }
    QString settings() const { return m_settings; }
    QByteArray init() const { return expand(m_init, {}, 0); }
    bool hasCommand(const QString& command) const;

    // The bytes of a command with the values filled in.
    QByteArray render(const QString& command, const QHash<QString, QString>& values) const;

private:
    QByteArray expand(const QString& tmpl, const QHash<QString, QString>& values, int depth) const;
    QByteArray encode(const QString& text) const;

    QString m_name;
    QString m_settings = QStringLiteral("9600,N,8,1");
    QString m_encoding = QStringLiteral("GB18030");
    QString m_init;
    QMap<QString, QString> m_commands; // key upper-cased -> template
    QMap<QString, QString> m_values;   // key lower-cased -> template
};
