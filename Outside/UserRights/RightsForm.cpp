/*
 * Base of the rights maintenance dialogs. The constructor names the form, and that object name is
 * also the language-file section that msg reads, with a built-in default for each message.
 * Subclasses build their widgets, place the shared info line and call loadTexts last.
 */
#include "RightsForm.h"

#include "CUserRights.h"

#include <QComboBox>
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
    // The section is set again before every read, so each message comes from this form's own
    // section.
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

QComboBox* RightsForm::userChooser(QLabel** label)
{
    *label = new QLabel(QStringLiteral("用户"), this);
    (*label)->setObjectName(QStringLiteral("lblUser"));
    auto* combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("cboUser"));
    // Each item shows "code name" and carries the code as data, which the forms read back with
    // currentData.
    for (const CUserRights::UserInfo& u : m_rights.Users())
        combo->addItem(QStringLiteral("%1 %2").arg(u.userID, u.userName), u.userID);
    return combo;
}
