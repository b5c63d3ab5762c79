#pragma once

#include <QString>

#include <initializer_list>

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

// A set of texts read at once: each member from its key of the section,
// the value it was built with as the default.
template <class Texts> struct TextKey
{
    QString Texts::*member;
    const char* key;
};
template <class Texts>
void LoadTexts(Texts& texts, const QString& section, std::initializer_list<TextKey<Texts>> keys)
{
    const Texts defaults;
    for (const TextKey<Texts>& k : keys)
        texts.*k.member = FormText(section, QLatin1String(k.key), defaults.*k.member);
}
