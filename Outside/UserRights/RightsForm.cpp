#include "RightsForm.h"

#include "CUserRights.h"

#include <QLabel>

RightsForm::RightsForm(CUserRights& rights, const QString& name, const QString& title, QWidget* parent)
    : QDialog(parent), m_rights(rights), m_lang(QString(), rights.folder(), cLanguage::Escaping::Plain)
{
    setObjectName(name);
    setWindowTitle(title);
    m_lang.setLanguage(rights.language());
    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
}

void RightsForm::loadTexts()
{
    LoadFormCaptions(m_lang, this);
    lblInfo->clear();
}

QString RightsForm::msg(const QString& key, const QString& def)
{
    m_lang.Section = objectName();
    return m_lang.getValue(key, QStringLiteral("Default"), def);
}

void RightsForm::showInfo(const QString& text)
{
    lblInfo->setText(text);
}

QString RightsForm::infoText() const
{
    return lblInfo->text();
}
