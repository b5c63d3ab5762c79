/*
 * Keeps the single customer display object in gCustomerDisplay. OpenDisplay recreates it from
 * settings 210 and 211, and CloseDisplay clears, closes and releases it. Every other use goes
 * through CustomerDisplay(), which makes an unopened one when there is none.
 */
#include "modDisplay.h"

#include "AppPath.h"
#include "CCustomerDisplay.h"
#include "DevicePorts.h"
#include "modPublic.h"

#include "CBusiness.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDisplay, "qov.display")

CCustomerDisplay& CustomerDisplay()
{
    if (!gCustomerDisplay) gCustomerDisplay = new CCustomerDisplay(AppPath());
    return *gCustomerDisplay;
}

void OpenDisplay()
{
    // Any earlier object is replaced, whether it was open or not, before the settings are read.
    delete gCustomerDisplay;
    gCustomerDisplay = new CCustomerDisplay(AppPath());
    QString port, type;
    if (gBusiness) {
        port = gBusiness->Setting().GetSetting(211, QString());
        type = gBusiness->Setting().GetSetting(210, QString());
    }
    const int number = PortNumber(port, QStringLiteral("COM"), 4);
    type = type.trimmed();
    // A port number of 0 or a blank type leaves the new object unopened.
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
    // A display is made here when there is none, so Clear and Close always have a target.
    CCustomerDisplay& d = CustomerDisplay();
    d.Command(QStringLiteral("Clear"));
    d.Close();
    delete gCustomerDisplay;
    gCustomerDisplay = nullptr;
}
