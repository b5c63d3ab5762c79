/*
 * Holds one language file as an XML document in memory and answers text lookups from it.
 * setLanguage loads the file. Each lookup walks Language/program/section/key, creating missing
 * elements, and reads the property attribute. When that attribute is absent, the lookup stores the
 * default there and records the path. Callers set AppExeName and Section first; getValue then sets
 * Key, Property and Default and calls Value.
 */
#include "cLanguage.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

cLanguage::cLanguage(QString appExeName, QString programDir, Escaping escaping)
    : AppExeName(std::move(appExeName)), m_dir(std::move(programDir)), m_escaping(escaping)
{
    if (AppExeName.isEmpty())
        AppExeName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (m_dir.isEmpty())
        m_dir = QCoreApplication::applicationDirPath();
    // Kept apart from AppExeName, which callers overwrite, so loaders can put the program's own
    // name back.
    m_exeName = AppExeName;
}

// 1 gives ".gb", 2 ".big", 3 ".eng", anything else ".xml"; with bareOutsideRange, -1 or 7 give no
// extension while 0 still gives ".xml".
QString cLanguage::extensionFor(int number, bool bareOutsideRange)
{
    if (bareOutsideRange && (number < 0 || number > 3))
        return QString();
    switch (number) {
    case 1:
        return QStringLiteral(".gb");
    case 2:
        return QStringLiteral(".big");
    case 3:
        return QStringLiteral(".eng");
    default:
        return QStringLiteral(".xml");
    }
}

void cLanguage::setLanguage(int number)
{
    m_language = number;
    m_path = QDir(m_dir).filePath(QStringLiteral("Languages/") + m_exeName + extensionFor(number, m_bareOutsideRange));
    m_doc = QDomDocument();
    m_missing.clear();
    QFile f(m_path);
    if (f.open(QIODevice::ReadOnly)) {
        if (!m_doc.setContent(&f))
            m_doc = QDomDocument(); // not well-formed: every lookup takes its default
    }
}

// Returns the first child element of that name, appending a new one when none exists.
QDomElement cLanguage::child(QDomNode parent, const QString& name)
{
    QDomElement e = parent.firstChildElement(name);
    if (e.isNull()) {
        e = m_doc.createElement(name);
        parent.appendChild(e);
    }
    return e;
}

QDomElement cLanguage::KeyElement()
{
    // A root of another name cannot take a sibling: the path then hangs on a
    // detached element and every lookup returns its default.
    QDomElement root = m_doc.firstChildElement(QStringLiteral("Language"));
    if (root.isNull()) {
        root = m_doc.createElement(QStringLiteral("Language"));
        // An empty document, from no file or a malformed one, takes the new root, so defaults
        // stored afterwards are found again.
        if (m_doc.documentElement().isNull()) m_doc.appendChild(root);
    }
    return child(child(child(root, AppExeName), Section), Key);
}

namespace {

// Letters, digits, '_', '-' and '.', beginning with a letter or '_'; no ':'
// (the files use no namespaces).
bool isXmlName(const QString& name)
{
    if (name.isEmpty() || !(name.front().isLetter() || name.front() == u'_')) return false;
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u'.') return false;
    return true;
}

// What an XML 1.0 document can hold: no control characters but tab and line
// breaks, no lone surrogates, no U+FFFE/U+FFFF.
bool isXmlText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') return false;
        if (c == 0xFFFE || c == 0xFFFF) return false;
        // A high surrogate must be followed by a low one and the pair is stepped over together; a
        // low one on its own is refused.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate()) return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

QDomAttr cLanguage::AddAttribute(QDomElement element, const QString& name, const QString& text)
{
    if (element.isNull() || element.ownerDocument() != m_doc || !isXmlName(name) || !isXmlText(text))
        return QDomAttr();
    QDomAttr attr = m_doc.createAttribute(name);
    attr.setValue(text);
    element.setAttributeNode(attr);
    return attr;
}

QString cLanguage::Value()
{
    QDomElement key = KeyElement();
    // On a miss the full path is recorded and the default stored as the attribute, so the next
    // lookup of the same text finds it.
    if (!key.hasAttribute(Property)) {
        m_missing << AppExeName + QLatin1Char('/') + Section + QLatin1Char('/') + Key + QLatin1Char('/') +
                         Property;
        // A refused attribute is no error of the caller's: the default stands.
        if (AddAttribute(key, Property, Default).isNull()) return Default;
    }
    return key.attribute(Property);
}

QString cLanguage::getValue(const QString& key, const QString& property, const QString& def)
{
    Key = key.isEmpty() ? QStringLiteral("Settings") : key;
    Property = property.isEmpty() ? QStringLiteral("Default") : property;
    if (m_escaping == Escaping::Plain) {
        Default = def;
        return Value();
    }
    // A line break is stored as "//" whichever convention the caller wrote
    // it in: dropping a lone line feed would lose the break.
    QString d = def;
    // The CR LF pair is replaced first so it becomes one "//" rather than two: "A\r\nB" becomes
    // "A//B".
    d.replace(QStringLiteral("\r\n"), QStringLiteral("//"));
    d.replace('\r', QStringLiteral("//"));
    d.replace('\n', QStringLiteral("//"));
    // Spaces are stored as "{}": "Total due" becomes "Total{}due".
    d.replace(' ', QStringLiteral("{}"));
    Default = d;
    QString v = Value();
    // Qt widgets break lines on a line feed.
    v.replace(QStringLiteral("//"), QStringLiteral("\n"));
    v.replace(QStringLiteral("{}"), QStringLiteral(" "));
    return v;
}

static QString captionOf(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    return QString();
}

static void setCaptionOf(QWidget* w, const QString& text)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
}

void SetCaption(cLanguage& lang, QWidget* control, const QString& suffix)
{
    // The object name is the lookup key, so null or unnamed controls are left as they are.
    if (!control || control->objectName().isEmpty())
        return;
    // The current caption is the default, so a text the file lacks keeps the designed caption.
    setCaptionOf(control, lang.getValue(control->objectName() + suffix, QStringLiteral("Caption"), captionOf(control)));
}

void LoadFormCaptions(cLanguage& lang, QWidget* form)
{
    // Resets the program name, which an earlier lookup may have changed, and files this form's
    // texts under its objectName.
    lang.AppExeName = lang.programName();
    lang.Section = form->objectName();
    if (!form->windowTitle().isEmpty())
        form->setWindowTitle(lang.getValue(form->objectName(), QStringLiteral("Caption"), form->windowTitle()));
    const auto children = form->findChildren<QWidget*>();
    for (QWidget* w : children) {
        // Unnamed widgets and Qt's internal "qt_" children have no stored key and are skipped;
        // findChildren reaches nested widgets too.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w))
            SetCaption(lang, w);
    }
}
