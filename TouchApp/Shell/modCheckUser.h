#pragma once

#include <functional>
#include <QString>

// The authorisation rule of the operations guarded by a mode setting
// (301-310): mode 0, the operator's own right suffices, else a supervisor
// must authorise; mode 1, a supervisor always; mode 2, only the operator's
// own right counts. Any other mode reads as 0, so the right is always tested.

enum CheckUserSetting
{
    csSentMenu = 301,
    csCancelMenu = 302,
    csChangeMenuPrice = 303,
    csChangeServiceRate = 304,
    csDoDiscount = 305,
    csTransferTable = 306,
    csMergeTable = 307,
    csUnCheckOut = 308,
    csCheckOutNull = 309,
    csJustCheckOut = 310
};

// The mode of a setting through gBusiness (0 when there is none to ask).
int CheckUserMode(int setting);

// Runs the rule just before a guarded write. rightTest answers whether a
// user holds the operation's right; sCaption names the operation on the
// supervisor dialog; sRefusal is shown for 4000 ms when the right is
// missing. True when the operation may go on; sAuthoriser is then the
// supervisor's code, or "" when the operator's own right sufficed. A
// cancelled dialog ends the operation without a message.
bool AuthoriseOperation(int setting, const std::function<bool(const QString&)>& rightTest,
                        const QString& sCaption, const QString& sRefusal, QString& sAuthoriser);
// The same with a numbered right (CUserRights.HasRight).
bool AuthoriseOperation(int setting, int rightNo, const QString& sCaption, const QString& sRefusal,
                        QString& sAuthoriser);

// Sets the operations object's UserID to the authoriser for the writes in
// its scope and back to gUserID when the scope ends, whatever happened.
template <class Ops> class AuthoriserScope
{
public:
    AuthoriserScope(Ops& ops, const QString& authoriser, QString restoreTo)
        : m_ops(ops), m_restore(std::move(restoreTo))
    {
        m_ops.setUserID(authoriser);
    }
    ~AuthoriserScope() { m_ops.setUserID(m_restore); }
    AuthoriserScope(const AuthoriserScope&) = delete;
    AuthoriserScope& operator=(const AuthoriserScope&) = delete;

private:
    Ops& m_ops;
    QString m_restore;
};
