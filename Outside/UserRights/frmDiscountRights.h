#pragma once

#include "RightsForm.h"

class QComboBox;
class QPushButton;
class QTableWidget;

// Which discounts a user may give, and down to which rate.
class frmDiscountRights : public RightsForm
{
    Q_OBJECT
public:
    explicit frmDiscountRights(CUserRights& rights, QWidget* parent = nullptr);

    QComboBox* cboUser;
    QTableWidget* grdRights; // column 0: discount (checkable), 1: lowest rate
    QPushButton* cmdSave;
    QPushButton* cmdClose;

public Q_SLOTS:
    void showUser();
    void save();
};
