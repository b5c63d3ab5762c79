/*
 * Forwards each read and write of a numbered setting to a new CSetting built from the stored
 * connection, folder and title, so nothing is kept between calls.
 */
#include "CSystemSettings.h"

#include "CSetting.h"

CSystemSettings::CSystemSettings(const QSqlDatabase& db, const QString& programDir, const QString& programTitle)
    : m_db(db), m_dir(programDir), m_title(programTitle)
{
}

QString CSystemSettings::GetSetting(int Setting, const QString& Default) const
{
    return CSetting(m_db, m_dir, m_title).GetSetting(Setting, Default);
}

bool CSystemSettings::SetSetting(int Setting, const QString& Value) const
{
    return CSetting(m_db, m_dir, m_title).SetSetting(Setting, Value);
}
