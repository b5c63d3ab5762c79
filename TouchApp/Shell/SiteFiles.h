#pragma once

#include <QString>

// A file of the program folder (AppPath) by its relative path, each part
// matched without regard to letter case when the exact name does not exist:
// site files come from Windows, where BackGround.bmp and Background.bmp are
// one file.
QString SiteFile(const QString& rel);
