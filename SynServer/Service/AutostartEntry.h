#pragma once

#include <QString>

// "Start when the user logs on": an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<name>.desktop, ~/.config when unset) that the
// desktop session runs at log-on. The command line is kept as it was given,
// so it reads back the same.
class AutostartEntry
{
public:
    explicit AutostartEntry(QString name);

    static QString folder();
    QString filePath() const;
    bool exists() const;
    // The stored command line; empty when there is no entry.
    QString command() const;
    // False when the entry could not be written.
    bool write(const QString& command, const QString& displayName);
    // True when no entry remains (a missing one is no error).
    bool remove();

    // The Exec value for a command line: a bare program path is quoted as one
    // argument when it holds characters the desktop session would split on.
    static QString execValue(const QString& command);

private:
    QString m_name;
};
