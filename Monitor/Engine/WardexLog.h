#pragma once

#include <functional>
#include <QString>

// The watchdog's log: starts, restarts, failures, refused peers and
// configuration problems. Every line goes to standard error (which the
// service manager or the desktop session keeps) and to the sink the tray
// shell sets for its debug window. Safe to call from any thread.
namespace WardexLog {

void write(const QString& text);

// Receives every line written from now on, on the writer's thread; nullptr
// removes it.
void setSink(std::function<void(const QString&)> sink);

// Standard error is the default; tests and the benchmark may turn it off.
void setToStandardError(bool on);

} // namespace WardexLog
