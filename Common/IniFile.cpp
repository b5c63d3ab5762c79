/*
 * Reads and writes INI files as the Windows private-profile functions do. Every call loads the
 * whole file into a preamble and a list of sections and entries, and every change writes the whole
 * list back. Comments and blank lines are kept as keyless entries, so a save leaves them in place.
 * Lookups are case-insensitive and take the first match; save skips the disk when the bytes and
 * permissions already match.
 */
#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

static QString decodeText(const QByteArray& raw)
{
    // A leading byte-order mark is dropped so it does not become part of the first line.
    QByteArray bytes = raw;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Stateless strict UTF-8: any invalid sequence sets hasError, which marks a legacy file.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Files written by older installations are in the Chinese code page.
    QStringDecoder gbk("GB18030");
    // GB18030 contains GBK; where that codec is unavailable, Latin-1 accepts any bytes and keeps
    // the text readable.
    if (gbk.isValid())
        return gbk.decode(bytes);
    return QString::fromLatin1(bytes);
}

static QString unquote(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

IniFile::Parsed IniFile::load() const
{
    Parsed p;
    QFile f(m_path);
    // A missing or unreadable file reads as empty, so a later write creates it.
    if (!f.open(QIODevice::ReadOnly))
        return p;
    const QString text = decodeText(f.readAll());
    const QStringList lines = text.split('\n');
    Section* cur = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        // Text ending in a newline splits into one empty last piece, which is not a line of the
        // file.
        if (i == lines.size() - 1 && line.isEmpty())
            break; // the final newline
        const QString t = line.trimmed();
        // The name is what lies between '[' and the first ']'; anything after that bracket is not
        // kept.
        if (t.startsWith('[') && t.contains(']')) {
            p.sections.append(Section{t.mid(1, t.indexOf(']') - 1).trimmed(), {}});
            cur = &p.sections.last();
            continue;
        }
        const int eq = line.indexOf('=');
        // Blank lines, ';' comments and lines with no '=' past their first character become
        // keyless entries kept verbatim.
        const bool isKey = !t.isEmpty() && !t.startsWith(';') && eq > 0;
        if (!cur) {
            p.preamble.append(line);
        } else if (isKey) {
            cur->entries.append(Entry{line.left(eq).trimmed(), line.mid(eq + 1)});
        } else {
            cur->entries.append(Entry{QString(), line});
        }
    }
    return p;
}

bool IniFile::save(const Parsed& p) const
{
    QString out;
    for (const QString& l : p.preamble)
        out += l + '\n';
    for (const Section& s : p.sections) {
        out += '[' + s.name + "]\n";
        for (const Entry& e : s.entries)
            out += e.key.isEmpty() ? e.value + '\n' : e.key + '=' + e.value + '\n';
    }
    // Written with bare newlines and no byte-order mark, so a file read with CRLF endings differs
    // and is rewritten once.
    const QByteArray bytes = out.toUtf8();
    // The programs write their settings back at every start: a file that
    // already holds these bytes (with the permissions asked for) is left
    // alone, which spares a flush to disk per value.
    {
        QFile current(m_path);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        // With m_ownerOnly on, a file whose group or other bits are set is rewritten even with
        // equal bytes, so its permissions get corrected.
        if (current.open(QIODevice::ReadOnly) && current.size() == bytes.size() && current.readAll() == bytes &&
            (!m_ownerOnly || !(current.permissions() & others)))
            return true;
    }
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed write
    // leaves the old file as it was.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (m_ownerOnly)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(bytes) < 0)
        return false;
    return f.commit();
}

int IniFile::findSection(const Parsed& p, const QString& name)
{
    // When a file repeats a section, the first case-insensitive match wins.
    for (int i = 0; i < p.sections.size(); ++i)
        if (p.sections[i].name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int IniFile::findKey(const Section& s, const QString& key)
{
    // Keyless entries are comments or blank lines and never match.
    for (int i = 0; i < s.entries.size(); ++i)
        if (!s.entries[i].key.isEmpty() && s.entries[i].key.compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool IniFile::lookup(const QString& section, const QString& key, QString& value) const
{
    const Parsed p = load();
    const int s = findSection(p, section);
    if (s < 0)
        return false;
    const int k = findKey(p.sections[s], key);
    if (k < 0)
        return false;
    value = p.sections[s].entries[k].value;
    return true;
}

QString IniFile::read(const QString& section, const QString& key, const QString& def) const
{
    QString v;
    return lookup(section, key, v) ? unquote(v) : def;
}

QString IniFile::readRaw(const QString& section, const QString& key, const QString& def) const
{
    QString v;
    return lookup(section, key, v) ? v.trimmed() : def;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    const Parsed p = load();
    const int s = findSection(p, section);
    return s >= 0 && findKey(p.sections[s], key) >= 0;
}

namespace {

// A value never spans lines in this format.
QString oneLine(const QString& value)
{
    QString v = value;
    v.replace('\r', ' ').replace('\n', ' ');
    return v;
}

} // namespace

// Keep trailing blank lines after a new key, as Windows does.
int IniFile::appendPosition(const Section& sec)
{
    // Example: entries a=1, b=2 and two blank lines give 2, so a new key goes before the blanks; a
    // comment with text ends the scan.
    int at = sec.entries.size();
    while (at > 0 && sec.entries[at - 1].key.isEmpty() && sec.entries[at - 1].value.trimmed().isEmpty())
        --at;
    return at;
}

IniFile::Section& IniFile::sectionFor(Parsed& p, const QString& section)
{
    int s = findSection(p, section);
    if (s < 0) {
        // A missing section is appended at the end under the trimmed name.
        p.sections.append(Section{section.trimmed(), {}});
        s = p.sections.size() - 1;
    }
    return p.sections[s];
}

bool IniFile::write(const QString& section, const QString& key, const QString& value)
{
    Parsed p = load();
    Section& sec = sectionFor(p, section);
    // Line breaks become blanks; otherwise the next load would read the rest as separate lines.
    const QString v = oneLine(value);
    const int k = findKey(sec, key);
    if (k >= 0)
        sec.entries[k].value = v;
    else
        sec.entries.insert(appendPosition(sec), Entry{key.trimmed(), v});
    return save(p);
}

bool IniFile::rewriteKeys(const QString& section, const QList<std::pair<QString, QString>>& keysAndValues)
{
    Parsed p = load();
    Section& sec = sectionFor(p, section);
    // Removing all first and adding after puts each key at the section's end in list order: a=1,
    // b=2, c=3 rewritten with a=9 gives b=2, c=3, a=9.
    for (const auto& kv : keysAndValues)
        if (const int k = findKey(sec, kv.first); k >= 0) sec.entries.removeAt(k);
    for (const auto& kv : keysAndValues) {
        // A key still found here was named twice in the list or stood twice in the file, and is
        // updated in place.
        const int k = findKey(sec, kv.first);
        if (k >= 0)
            sec.entries[k].value = oneLine(kv.second);
        else
            sec.entries.insert(appendPosition(sec), Entry{kv.first.trimmed(), oneLine(kv.second)});
    }
    return save(p);
}

bool IniFile::removeKey(const QString& section, const QString& key)
{
    Parsed p = load();
    const int s = findSection(p, section);
    if (s < 0)
        return true;
    const int k = findKey(p.sections[s], key);
    if (k < 0)
        return true;
    p.sections[s].entries.removeAt(k);
    return save(p);
}

bool IniFile::removeSection(const QString& section)
{
    Parsed p = load();
    const int s = findSection(p, section);
    if (s < 0)
        return true;
    p.sections.removeAt(s);
    return save(p);
}

QStringList IniFile::sections() const
{
    QStringList r;
    for (const Section& s : load().sections)
        r << s.name;
    return r;
}

QStringList IniFile::keys(const QString& section) const
{
    const Parsed p = load();
    const int s = findSection(p, section);
    QStringList r;
    if (s >= 0)
        for (const Entry& e : p.sections[s].entries)
            if (!e.key.isEmpty())
                r << e.key;
    return r;
}

bool IniFile::restrictToOwner() const
{
    QFile f(m_path);
    // A file that does not exist yet counts as done.
    return !f.exists() || f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Argument order is key, default, file, section; each call builds an IniFile and reads the file
// anew.
QString ReadINI(const QString& sKey, const QString& sDefault, const QString& sFile, const QString& sSection)
{
    return IniFile(sFile).read(sSection, sKey, sDefault);
}

bool WriteINI(const QString& sKey, const QString& sValue, const QString& sFile, const QString& sSection)
{
    return IniFile(sFile).write(sSection, sKey, sValue);
}
