#pragma once

#include "cLanguage.h"

#include <QDialog>

class CUserRights;
class QComboBox;
class QLabel;

// What the maintenance dialogs of the rights component share: their texts
// (the program's language file, the form's own section) and an info line.
class RightsForm : public QDialog
{
    Q_OBJECT
public:
    RightsForm(CUserRights& rights, const QString& name, const QString& title, QWidget* parent);

    QString infoText() const;

protected:
    // Loads the captions of the finished form.
    void loadTexts();
    QString msg(const QString& key, const QString& def);
    void showInfo(const QString& text);
    // A "lblUser" label and a "cboUser" list of every user (data: the code).
    QComboBox* userChooser(QLabel** label);

    CUserRights& m_rights;
    cLanguage m_lang;
    QLabel* lblInfo;
};
