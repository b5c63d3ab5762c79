#pragma once

#include "RightsForm.h"

class QLineEdit;
class QPushButton;

// Changing one's own password: the old one, the new one twice.
class frmChangePassword : public RightsForm
{
    Q_OBJECT
public:
    frmChangePassword(CUserRights& rights, const QString& userID, QWidget* parent = nullptr);

    QLineEdit* txtOld;
    QLineEdit* txtNew;
    QLineEdit* txtConfirm;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

public Q_SLOTS:
    void save();

private:
    QString m_userID;
};
