/*
 * Decides whether a guarded operation may go on. The operation's mode is read through gBusiness.
 * Then a right test is run on the operator (gUserID) or on a supervisor code typed into
 * frmCheckUser. The numbered-right overload wraps gUserRights->HasRight into that test, so both
 * overloads follow one rule.
 */
#include "modCheckUser.h"

#include "frmAlert.h"
#include "frmCheckUser.h"
#include "modPublic.h"

#include "CBusiness.h"
#include "CUserRights.h"

int CheckUserMode(int setting)
{
    if (gBusiness) return gBusiness->Setting().GetCheckUserMode(setting);
    Q_UNUSED(setting)
    return 0;
}

bool AuthoriseOperation(int setting, const std::function<bool(const QString&)>& rightTest,
                        const QString& sCaption, const QString& sRefusal, QString& sAuthoriser)
{
    sAuthoriser.clear();
    int mode = CheckUserMode(setting);
    // A mode of 5, for example, becomes 0, so the operator's own right is tested first.
    if (mode != 1 && mode != 2) mode = 0;
    if (mode != 1 && rightTest(gUserID)) return true;
    if (mode == 2) {
        frmAlert::ShowMe(sRefusal, 4000);
        return false;
    }
    const QString code = frmCheckUser::ShowMe(sCaption);
    // An empty code from the dialog is read as a cancel, so it ends without a message.
    if (code.isEmpty()) return false;
    if (!rightTest(code)) {
        frmAlert::ShowMe(sRefusal, 4000);
        return false;
    }
    sAuthoriser = code;
    return true;
}

bool AuthoriseOperation(int setting, int rightNo, const QString& sCaption, const QString& sRefusal,
                        QString& sAuthoriser)
{
    return AuthoriseOperation(
        setting,
        [rightNo](const QString& user) {
            // Without gUserRights, or for an empty user, every test fails.
            return gUserRights && !user.isEmpty() && gUserRights->HasRight(user, rightNo);
        },
        sCaption, sRefusal, sAuthoriser);
}
