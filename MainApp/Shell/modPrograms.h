#pragma once

#include <QString>

#include <functional>

// Starts a program of the program folder (qovTouchApp, qovExDataEXE) in its
// own process, without waiting; false when it could not be started.
bool StartProgram(const QString& name);
// Tests put in their own to see what would start.
std::function<bool(const QString& path)>& StartProgramHook();
