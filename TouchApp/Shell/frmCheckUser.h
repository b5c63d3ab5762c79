#pragma once

#include "cCardWedge.h"
#include "cKeypadDialog.h"

#include <QPointer>

class cCardReader;

// Supervisor authorisation: a supervisor proves who he is by a staff card
// (serial reader or keyboard wedge) or by user code and password. The
// dialog answers that user's code, "" when cancelled; whether he holds the
// operation's right is the caller's test (AuthoriseOperation).
class frmCheckUser : public cKeypadDialog
{
    Q_OBJECT
public:
    static QString ShowMe(const QString& sCaption);

    explicit frmCheckUser(QWidget* parent = nullptr);
    void setOperation(const QString& sCaption);

    // Card state of the keyboard wedge (msReaded, msInput, mbReading).
    cCardWedge mWedge;
    QPointer<cCardReader> mCardReader;

    void mCardReader_OnReaded(const QString& sCardID);
    // The user who authenticated ("" until one did).
    QString AuthorisedUser() const { return msAuthUser; }

    bool FormKeyDown(int vk, Qt::KeyboardModifiers shift, int fieldIndex) override;

protected:
    // For dialogs of the same shape: builds the fields, the caller loads.
    frmCheckUser(const QString& formName, const QString& userLabel, const QString& passwordLabel,
                 const QString& caption, const QString& info, QWidget* parent);
    // A user proved who he is (0 from the rights object): the supervisor
    // dialog closes with him.
    virtual void Authenticated(const QString& user);

    void ExtraLoadStep() override;
    void LoadMessages() override;
    void OnFieldGotFocus(int index) override;
    void Activate() override;
    void cmdOK_Click() override;

    void CheckAuthUser(const QString& sUser, const QString& sPassword, bool bByPassword);
    void CheckAuthCard(const QString& sCard);
    // Closes on success (0) or shows why the login failed; 3 and anything
    // unknown read as a wrong password when one was typed.
    void ApplyLoginResult(int r, const QString& user, bool byPassword);

protected:
    QString msAuthUser;
    // The card the wedge read last: the Enter after it authenticates this
    // card, whatever the fields show by then.
    QString msCardRead;
protected:
    QString msUserNotExist, msUserIsStop, msPasswordWrong, msCheckUser, msCheckUserLeft, msCheckUserRight;
};
