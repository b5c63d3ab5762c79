/*
 * Declares the free-dish rights dialog: pick a user, check dishes in a list, tick all or none, and
 * save; its slots follow that path.
 */
#pragma once

#include "RightsForm.h"

class QComboBox;
class QListWidget;
class QPushButton;

// Which dishes a user may give free.
class frmSentRights : public RightsForm
{
    Q_OBJECT
public:
    explicit frmSentRights(CUserRights& rights, QWidget* parent = nullptr);

    QComboBox* cboUser;
    QListWidget* lstMenus;
    QPushButton* cmdAll;
    QPushButton* cmdNone;
    QPushButton* cmdSave;
    QPushButton* cmdClose;

public Q_SLOTS:
    void showUser();
    void checkAll(bool on);
    void save();
};
