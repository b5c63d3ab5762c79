#pragma once

#include <QString>

// The per-user settings store shared by every program of the suite (one
// organisation, one file per application name), read and written by
// application, section and key.
namespace PerUserStore {
constexpr const char* Organisation = "Tavrine";

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& def = QString());
// False when the store could not be written.
bool SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value);
} // namespace PerUserStore
