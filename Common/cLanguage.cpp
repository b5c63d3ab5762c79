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
    m_exeName = AppExeName;
}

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

QDomElement cLanguage::child(QDomNode parent, const QString& name)
{
    QDomElement e = parent.firstChildElement(name);
    if (e.isNull()) {
        e = m_doc.createElement(name);
        parent.appendChild(e);
    }
    return e;
}

QString cLanguage::Value()
{
    // A root of another name cannot take a sibling: the path then hangs on a
    // detached element and every lookup returns its default.
    QDomElement root = m_doc.firstChildElement(QStringLiteral("Language"));
    if (root.isNull()) {
        root = m_doc.createElement(QStringLiteral("Language"));
        if (m_doc.documentElement().isNull())
            m_doc.appendChild(root);
    }
    QDomElement key = child(child(child(root, AppExeName), Section), Key);
    if (!key.hasAttribute(Property)) {
        key.setAttribute(Property, Default);
        m_missing << AppExeName + QLatin1Char('/') + Section + QLatin1Char('/') + Key + QLatin1Char('/') + Property;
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
    d.replace(QStringLiteral("\r\n"), QStringLiteral("//"));
    d.replace('\r', QStringLiteral("//"));
    d.replace('\n', QStringLiteral("//"));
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
    if (!control || control->objectName().isEmpty())
        return;
    setCaptionOf(control, lang.getValue(control->objectName() + suffix, QStringLiteral("Caption"), captionOf(control)));
}

void LoadFormCaptions(cLanguage& lang, QWidget* form)
{
    lang.AppExeName = lang.programName();
    lang.Section = form->objectName();
    if (!form->windowTitle().isEmpty())
        form->setWindowTitle(lang.getValue(form->objectName(), QStringLiteral("Caption"), form->windowTitle()));
    const auto children = form->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w))
            SetCaption(lang, w);
    }
}
