#pragma once

#include <QDomDocument>
#include <QString>
#include <QStringList>

class QWidget;

// Language texts: looked up by program, section, key and property in the XML
// file Languages/<program>.<gb|big|eng|xml> beside the program. A text missing
// from the file takes its built-in default, kept in memory only.
class cLanguage
{
public:
    // How stored texts are treated: the touch program escapes line breaks and
    // spaces ("//", "{}"), the back office and the services use them as stored.
    enum class Escaping { Escaped, Plain };

    explicit cLanguage(QString appExeName = QString(), QString programDir = QString(),
                       Escaping escaping = Escaping::Escaped);

    int Language() const { return m_language; }
    void setLanguage(int number);

    QString AppExeName;
    QString Section = QStringLiteral("Main");
    QString Key = QStringLiteral("Settings");
    QString Property = QStringLiteral("Default");
    QString Default;

    // Text at the current coordinates, creating whatever is missing.
    QString Value();
    QString getValue(const QString& key, const QString& property, const QString& def);

    // The key element at the current coordinates, created with its path when
    // missing (in memory only).
    QDomElement KeyElement();
    // Gives element an attribute name = text (replacing one of that name) and
    // returns it. Refused, with a null attribute and the element untouched:
    // no element, an element of another document, a name that is not an XML
    // name, a text holding characters XML cannot carry.
    QDomAttr AddAttribute(QDomElement element, const QString& name, const QString& text);

    // "program/section/key/property" of every text looked up since the
    // language was set that the file did not hold (its default was used).
    QStringList MissingTexts() const { return m_missing; }

    // The file that a language number selects.
    QString filePath() const { return m_path; }
    // bareOutsideRange: the back office's naming, where a number outside
    // 0-3 names the file without an extension.
    static QString extensionFor(int number, bool bareOutsideRange = false);
    // Switches to the back office's naming (before setLanguage).
    void setBareOutsideRange(bool on) { m_bareOutsideRange = on; }

    QString programDir() const { return m_dir; }
    // The program's own name, which loaders put back into AppExeName.
    QString programName() const { return m_exeName; }

private:
    QDomElement child(QDomNode parent, const QString& name);

    int m_language = 0;
    bool m_bareOutsideRange = false;
    QString m_exeName;
    QString m_dir;
    QString m_path;
    Escaping m_escaping;
    QDomDocument m_doc;
    QStringList m_missing;
};

// The per-form caption loader: sets AppExeName and Section, then gives every
// captioned child widget (QLabel, QAbstractButton, QGroupBox, window title)
// the text stored under its objectName, its designed text as default.
// A widget named "name_3" is an element of a control array.
void LoadFormCaptions(cLanguage& lang, QWidget* form);
// The caption of one control, for controls created after the form loaded.
void SetCaption(cLanguage& lang, QWidget* control, const QString& suffix = QString());
