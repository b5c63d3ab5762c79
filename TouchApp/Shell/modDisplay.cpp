#include "modDisplay.h"

#include "AppPath.h"
#include "CCustomerDisplay.h"
#include "DevicePorts.h"
#include "modPublic.h"

#ifdef HAVE_QOVBUSINESSOBJ
#include "CBusiness.h"
#endif

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDisplay, "qov.display")

CCustomerDisplay& CustomerDisplay()
{
    if (!gCustomerDisplay) gCustomerDisplay = new CCustomerDisplay(AppPath());
    return *gCustomerDisplay;
}

void OpenDisplay()
{
    delete gCustomerDisplay;
    gCustomerDisplay = new CCustomerDisplay(AppPath());
    QString port, type;
#ifdef HAVE_QOVBUSINESSOBJ
    if (gBusiness) {
        port = gBusiness->Setting().GetSetting(211, QString());
        type = gBusiness->Setting().GetSetting(210, QString());
    }
#endif
    const int number = PortNumber(port, QStringLiteral("COM"), 4);
    type = type.trimmed();
    if (type.isEmpty() || number == 0) return;
    gCustomerDisplay->Close();
    if (!gCustomerDisplay->Open(type, number))
        qCInfo(lcDisplay) << "customer display not opened:" << gCustomerDisplay->lastError();
}

void DisplayWelcome()
{
    CustomerDisplay().Command(QStringLiteral("Welcome"));
}

void CloseDisplay()
{
    CCustomerDisplay& d = CustomerDisplay();
    d.Command(QStringLiteral("Clear"));
    d.Close();
    delete gCustomerDisplay;
    gCustomerDisplay = nullptr;
}
