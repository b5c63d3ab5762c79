#pragma once

#include <QString>

class QWidget;

// For the start-up benchmark: with the environment variable
// QOV_STARTUP_MARKER set (to anything), the first time the window is painted
// the program writes one line to stderr:
//   QOV_PAINTED <name> <steady-clock nanoseconds>
// The time is CLOCK_MONOTONIC, the clock the benchmark reads before it
// starts the process. Off (the default) it only reads the variable once.
namespace StartupMarker {

bool enabled();
// Call before the window is first shown.
void watchFirstPaint(QWidget* window, const QString& name);

} // namespace StartupMarker
