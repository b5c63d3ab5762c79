#pragma once

#include <QString>

// Creates every missing level of an absolute folder path. "/" and "\"
// both separate levels (paths stored by older installations use "\");
// doubled and trailing separators are skipped. A relative or empty path
// creates nothing and gives false; a level that cannot be created stops the
// walk with false, keeping the levels made before it.
bool MakeDirs(const QString& path);
