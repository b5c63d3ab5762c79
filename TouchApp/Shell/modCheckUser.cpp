#include "modCheckUser.h"

#include "frmAlert.h"
#include "frmCheckUser.h"
#include "modPublic.h"

#ifdef HAVE_QOVBUSINESSOBJ
#include "CBusiness.h"
#endif
#ifdef HAVE_QOVUSERRIGHTS
#include "CUserRights.h"
#endif

int CheckUserMode(int setting)
{
#ifdef HAVE_QOVBUSINESSOBJ
    if (gBusiness) return gBusiness->Setting().GetCheckUserMode(setting);
#endif
    Q_UNUSED(setting)
    return 0;
}

bool AuthoriseOperation(int setting, const std::function<bool(const QString&)>& rightTest,
                        const QString& sCaption, const QString& sRefusal, QString& sAuthoriser)
{
    sAuthoriser.clear();
    int mode = CheckUserMode(setting);
    if (mode != 1 && mode != 2) mode = 0;
    if (mode != 1 && rightTest(gUserID)) return true;
    if (mode == 2) {
        frmAlert::ShowMe(sRefusal, 4000);
        return false;
    }
    const QString code = frmCheckUser::ShowMe(sCaption);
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
#ifdef HAVE_QOVUSERRIGHTS
            return gUserRights && !user.isEmpty() && gUserRights->HasRight(user, rightNo);
#else
            Q_UNUSED(user)
            Q_UNUSED(rightNo)
            return false;
#endif
        },
        sCaption, sRefusal, sAuthoriser);
}
