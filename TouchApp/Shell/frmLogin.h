#pragma once

#include "frmCheckUser.h"

// The operator's login: user code and password on the keypad, or a staff
// card (serial reader or keyboard wedge), which needs no password. It
// closes only for a user who may use the touch program (right 7); only
// then do gUserID, gUserName and the business objects' operator change.
// The desktop shows the table floor after a successful login.
class frmLogin : public frmCheckUser
{
    Q_OBJECT
public:
    static constexpr int kTouchLoginRight = 7;

    // sDesktopCard: a wedge card read at the desktop before the touch; it
    // is put into the user field (it still needs its password or a new read).
    explicit frmLogin(const QString& sDesktopCard = QString(), QWidget* parent = nullptr);

    // Shows the dialog modally; true after a successful login.
    static bool ShowMe(const QString& sDesktopCard = QString());

protected:
    void LoadMessages() override;
    void Authenticated(const QString& user) override;

private:
    QString msLoginPrivilege;
};
