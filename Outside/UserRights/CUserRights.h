#pragma once

#include "Currency.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QWidget;

// Users, their numbered rights, the dishes they may give free and the
// discounts they may give. Passwords are kept only as Argon2id hashes. A
// staff card is an identity of its own: LoginByCard finds the user by the
// card number registered for him and never takes a user code for a card.
class CUserRights
{
public:
    enum LoginResult
    {
        LoginOk = 0,
        NoSuchUser = 1,
        UserStopped = 2,
        WrongPassword = 3
    };

    // Must precede every other call. folder and language are accepted for
    // the maintenance texts; false when the connection is not open.
    bool Init(const QSqlDatabase& conn, const QString& folder = QString(), int language = 0);

    // 0 success, 1 no such user, 2 account stopped, 3 wrong password (also
    // for a user without a password: he logs in by card only). After 0 and
    // 3 the object holds that user; after 1 and 2 none. A code stored as
    // typed is that user's; else one stored in other capitals, when only
    // one user has it so.
    int Login(const QString& userID, const QString& password);
    // A card read: 0 success (holds the card's user), 1 no user has that
    // card, 2 the user is stopped.
    int LoginByCard(const QString& cardNo);

    // The held user.
    QString UserID() const { return m_userID; }
    QString UserName() const { return m_userName; }
    // The password typed at the last successful Login (memory only; empty
    // after a card login). Plug-ins of the back office receive it.
    QString Password() const { return m_password; }

    // A stopped or unknown user holds no right.
    bool HasRight(const QString& userID, int rightNo);
    bool HasSentRight(const QString& userID, const QString& menuID);
    // May the user give that discount at that rate (the share still paid,
    // 1 = none)? Allowed down to the user's MinRate of the discount. Giving
    // no discount (empty ID, rate 1) needs no right.
    bool HasDiscountRight(const QString& userID, const QString& discountID, const Currency& rate);
    // "" for an unknown or empty code.
    QString GetUserName(const QString& userID);

    // The default account of the back office and its default password are
    // configuration (sys_Setting "UserRights"), not constants.
    QString DefaultUserID();
    QString DefaultPassword();

    // Needs the old password; the new one must not be empty.
    bool ChangePassword(const QString& userID, const QString& oldPassword, const QString& newPassword);
    // Maintenance: sets a password (empty clears it: card login only) or
    // a card number (empty removes it). False for an unknown user or a card
    // that another user holds.
    bool SetPassword(const QString& userID, const QString& newPassword);
    bool SetCardNo(const QString& userID, const QString& cardNo);

    // --- maintenance (the back office's user, discount and free-dish
    // rights dialogs); each write runs in one transaction ---
    struct UserInfo
    {
        QString userID;
        QString userName;
        QString cardNo; // empty: no card
        bool stopped = false;
    };
    struct RightInfo
    {
        int rightNo = 0;
        QString rightName;
        QString moduleName;
    };
    QList<UserInfo> Users();
    QList<RightInfo> RightCatalogue();
    QList<int> RightsOf(const QString& userID);
    // Adds or changes a user with exactly these rights. newPassword empty
    // keeps the password of an existing user (a new user then logs in by
    // card only). Refused: empty code or name, a card another user holds, a
    // new code that another user has in other capitals.
    bool SaveUser(const UserInfo& user, const QString& newPassword, const QList<int>& rights);
    // Discount code -> lowest rate the user may give.
    QMap<QString, Currency> DiscountRightsOf(const QString& userID);
    bool SetDiscountRights(const QString& userID, const QMap<QString, Currency>& rights);
    QStringList SentRightsOf(const QString& userID);
    bool SetSentRights(const QString& userID, const QStringList& menuIDs);

    // The modal maintenance dialogs of the component (back office).
    // ChangePassword answers true when the password was changed.
    bool ChangePassword(const QString& userID, QWidget* parent = nullptr);
    void ShowUserRights(QWidget* parent = nullptr);
    void ShowDiscountRights(QWidget* parent = nullptr);
    void ShowSentRights(QWidget* parent = nullptr);

    // What Init was given: the program folder (language files) and language.
    QString folder() const { return m_folder; }
    int language() const { return m_language; }
    QSqlDatabase database() const { return m_db; }

    QString lastError() const { return m_error; }

    // Argon2id hash string of a password; empty on failure.
    static QString HashPassword(const QString& password);
    static bool VerifyPassword(const QString& hash, const QString& password);

private:
    bool fail(const QString& what);
    template <class F> bool inTransaction(F&& work);
    bool userExists(const QString& userID, bool* exists);
    // The codes of other users that differ from code only in case.
    bool codesOtherThan(const QString& code, QStringList* others);
    void hold(const QString& id, const QString& name, const QString& password);

    QSqlDatabase m_db;
    QString m_folder;
    int m_language = 0;
    QString m_userID;
    QString m_userName;
    QString m_password;
    QString m_error;
};
