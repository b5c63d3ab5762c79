#pragma once

#include <QString>

// The program folder: where the running program lies, and where it reads
// MAIN.INI, Languages/, Data/ and the rest. The environment variable
// QOV_APP_DIR puts it elsewhere (a second installation run from one build,
// and tests that start the real program in a folder of their own).
QString AppPath();
// For tests in one process: the folder AppPath() answers from now on
// (an empty text goes back to the default).
void SetAppPath(const QString& dir);
// A file or folder in the program folder.
QString AppFile(const QString& relative);
