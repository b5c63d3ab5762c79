#pragma once

#include <QString>

// Creates every missing level of an absolute folder path. "/" and "\"
// both separate levels (paths stored by older installations use "\");
// doubled and trailing separators are skipped. A relative or empty path
// creates nothing and gives false; a level that cannot be created stops the
// walk with false, keeping the levels made before it.
bool MakeDirs(const QString& path);

// A name from outside (an uploaded file's station, a branch number) as a
// folder name: only letters, digits, "-" and "_" are kept. Empty when
// nothing is left: such a name is refused, never used as a path.
QString SafeFolderName(const QString& name);

// Copies a file over an existing one of that name. False when the copy
// failed (the target is then not left half-written).
bool CopyReplacing(const QString& from, const QString& to);
