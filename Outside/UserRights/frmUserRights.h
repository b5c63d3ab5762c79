#pragma once

#include "RightsForm.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// Users and their numbered rights: code, name, staff card, stopped, a new
// password, and the rights as a check list.
class frmUserRights : public RightsForm
{
    Q_OBJECT
public:
    explicit frmUserRights(CUserRights& rights, QWidget* parent = nullptr);

    QListWidget* lstUsers;
    QLineEdit* txtUserID;
    QLineEdit* txtUserName;
    QLineEdit* txtCardNo;
    QLineEdit* txtPassword;
    QCheckBox* chkStop;
    QListWidget* lstRights;
    QPushButton* cmdNew;
    QPushButton* cmdSave;
    QPushButton* cmdClose;

public Q_SLOTS:
    void refreshUsers(const QString& select = QString());
    void showUser();
    void newUser();
    void save();
};
