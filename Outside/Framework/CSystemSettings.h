#pragma once

#include <QSqlDatabase>
#include <QString>

// The numbered settings as a plug-in sees them: a thin view over the
// suite's settings catalogue on the host's connection. The host hands out a
// new one on every request, so a plug-in never shares one with another.
class CSystemSettings
{
public:
    CSystemSettings() = default;
    CSystemSettings(const QSqlDatabase& db, const QString& programDir, const QString& programTitle);

    // The setting's value, or Default (the catalogue's when blank).
    QString GetSetting(int Setting, const QString& Default = QString()) const;
    bool SetSetting(int Setting, const QString& Value) const;

private:
    QSqlDatabase m_db;
    QString m_dir;
    QString m_title;
};
