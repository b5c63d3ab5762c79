#pragma once

// Qt's own texts (the standard buttons of message boxes, the file and print
// dialogs) in the program's language: Qt's translation of its base module
// from Qt's translations folder, "qtbase_zh_CN" for language 1 and for 0
// (none chosen yet: the program's texts are simplified Chinese then) and
// "qtbase_zh_TW" for 2. Other numbers keep Qt's English. A later call
// replaces what an earlier one installed. False when the language has a
// translation that could not be loaded (the texts stay English).
bool InstallQtTranslations(int languageID);
