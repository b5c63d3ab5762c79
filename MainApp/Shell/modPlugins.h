#pragma once

#include "ISubSystem.h"

#include <QString>

#include <memory>

// Plug-in modules are Qt plug-ins in the program folder's "plugins" folder,
// found by the ProgID they are asked by: "qovBusinessApp.CSubSystem" is the
// library qovBusinessApp.so (or libqovBusinessApp.so).

// The library file a ProgID names, "" when none is installed.
QString PluginFileOf(const QString& progID);

// A new module of the ProgID; null when it is not installed or cannot be
// loaded (error says why).
std::unique_ptr<ISubSystem> CreateSubSystem(const QString& progID, QString* error = nullptr);
