/*
 * Language start-up: reads the user's stored language number, builds the shared cLanguage for the
 * program from the program folder, and caches the message-box title in globals that other modules
 * read.
 */
#include "modMessage.h"

#include "modSetting.h"
#include "PerUserStore.h"
#include "VbNumber.h"

#include <limits>

int gLanguageID = 0;
std::unique_ptr<cLanguage> gLanguage;
QString gMsgTitle;

int StoredLanguageNumber()
{
    const QString text =
        PerUserStore::GetSetting(QLatin1String(PerUserStore::Organisation), QStringLiteral("Language"),
                                 QStringLiteral("Language"), QStringLiteral("0"));
    // Val takes the leading number and ties round to even: "2.5" gives 2 and "3.5" gives 4; a
    // result outside the int range gives 0.
    const double n = VbNumber::RoundHalfEven(VbNumber::Val(text));
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return 0;
    return int(n);
}

void InitLanguage(const QString& programName)
{
    gLanguageID = StoredLanguageNumber();
    gLanguage = std::make_unique<cLanguage>(programName, ServiceProgramDir(), cLanguage::Escaping::Plain);
    gLanguage->setLanguage(gLanguageID);
    gLanguage->Section = QStringLiteral("Main");
    gMsgTitle = gLanguage->getValue(QStringLiteral("Msg_Title"), QString(), QStringLiteral("提示"));
}
