#pragma once

#include <QString>
#include <QStringList>

#include <utility>

// An INI file with the semantics of the Windows private-profile functions:
// sections and keys compare case-insensitively, their order is kept, a write
// creates a missing file or section and goes straight to disk, and a value is
// always read whole (no buffer limit).
//
// Files are written as UTF-8; a legacy file in the GBK code page is still read.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    // Value of the key, or def when the file, section or key is missing.
    // Surrounding blanks and one pair of matching quotes are stripped, as
    // GetPrivateProfileString does.
    QString read(const QString& section, const QString& key, const QString& def = QString()) const;
    // The value with its blanks trimmed but its quotes kept: a command line
    // whose program path is quoted stays a command line.
    QString readRaw(const QString& section, const QString& key, const QString& def = QString()) const;
    bool contains(const QString& section, const QString& key) const;

    // Writes one key; false when the file could not be written.
    bool write(const QString& section, const QString& key, const QString& value);
    bool removeKey(const QString& section, const QString& key);
    // Removes the keys and writes them again, in the order given, at the end
    // of the section: what removeKey and write one after another leave, in
    // one write of the file (none when it already reads so).
    bool rewriteKeys(const QString& section, const QList<std::pair<QString, QString>>& keysAndValues);
    bool removeSection(const QString& section);

    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // Files that hold a secret (a database password) are kept readable by
    // their owner alone; every later write keeps that.
    void setOwnerOnly(bool on) { m_ownerOnly = on; }
    // Tightens the permissions of an existing file now.
    bool restrictToOwner() const;

private:
    struct Entry
    {
        QString key;   // empty for a comment or blank line kept verbatim
        QString value; // or the raw line for comments
    };
    struct Section
    {
        QString name;
        QList<Entry> entries;
    };
    struct Parsed
    {
        QStringList preamble; // lines before the first section
        QList<Section> sections;
    };

    Parsed load() const;
    static int appendPosition(const Section& sec);
    static Section& sectionFor(Parsed& p, const QString& section);
    bool lookup(const QString& section, const QString& key, QString& value) const;
    bool save(const Parsed& p) const;
    static int findSection(const Parsed& p, const QString& name);
    static int findKey(const Section& s, const QString& key);

    QString m_path;
    bool m_ownerOnly = false;
};

// The free helper the programs call everywhere (argument order as in the
// original INI module).
QString ReadINI(const QString& sKey, const QString& sDefault, const QString& sFile, const QString& sSection);
bool WriteINI(const QString& sKey, const QString& sValue, const QString& sFile, const QString& sSection);
