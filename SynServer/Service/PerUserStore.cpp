/*
 * Reads and writes string settings in the platform's native per-user store, under the shared
 * organisation name and the given application name, with each value stored at "section/key".
 */
#include "PerUserStore.h"

#include <QSettings>

namespace PerUserStore {

static QString path(const QString& section, const QString& key)
{
    return section + '/' + key;
}

QString GetSetting(const QString& appName, const QString& section, const QString& key, const QString& def)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(Organisation), appName);
    return s.value(path(section, key), def).toString();
}

bool SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(Organisation), appName);
    s.setValue(path(section, key), value);
    // sync() writes the value out at once, so status() reports whether it actually reached the
    // store.
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace PerUserStore
