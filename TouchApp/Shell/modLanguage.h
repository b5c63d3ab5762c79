#pragma once

#include <QString>

class cLanguage;
class QWidget;

// The language object the touch forms take their texts from: the program's
// gLanguage, or, before start-up made one (tests), one that answers every
// built-in default.
cLanguage& FormLanguage();

// The per-form text loader: section = the form's name, every captioned
// control under its objectName, its designed text as default.
void LoadFormLanguage(QWidget* form);
// One text of the form's section (Msg_ texts), property "Default".
QString FormText(const QString& section, const QString& key, const QString& def);
