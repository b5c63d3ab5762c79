#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes to a device that must already be there: a printer or drawer
// port, or a file a site maps in its place. A missing one is an error and is
// never created (as root a missing /dev/usb/lp0 would become a plain file
// that swallows everything written to it). False with the reason in error.
bool WriteToDevice(const QString& path, const QByteArray& bytes, QString* error = nullptr);
