#pragma once

#include <QString>

// The help topic of each form of the touch program. A form's help context
// number is the leading number of its topic ("030202_TableState" is 30202).
namespace HelpTopics {
inline constexpr const char* TouchApp = "03_TouchApp";                     // frmAlert, frmMsgForm, frmSetting
inline constexpr const char* CheckOut = "020607_CheckOut";                 // frmAccounts, frmCheckOut
inline constexpr const char* Desktop = "030201_Desktop";                   // frmBackGround
inline constexpr const char* TableState = "030202_TableState";             // frmTableStates
inline constexpr const char* BillInfo = "030203_BillInfo";                 // frmBillInfo
inline constexpr const char* OrderMenu = "030204_OrderMenu";               // frmOrderMenu
inline constexpr const char* SetNullMenu = "030205_SetNullMenu";           // frmMenus
inline constexpr const char* Others = "030206_Others";                     // frmKeyboard, frmMenuName
inline constexpr const char* Special = "030207_Special";                   // frmCookwayAmount
inline constexpr const char* Login = "030301_Login";                       // frmCheckUser, frmLogin
inline constexpr const char* Logout = "030302_Logout";                     // frmManagement
inline constexpr const char* ViewBill = "030303_ViewBill";                 // frmEnterTable
inline constexpr const char* OpenTable = "030401_OpenTable";               // frmOpenTable
inline constexpr const char* ChangeTable = "030402_TransferTable";         // frmChangeTable
inline constexpr const char* MergeTable = "030403_MergeTable";             // frmMergeTable
inline constexpr const char* TransferMenu = "030403_TransferTable";        // frmTransferMenu
inline constexpr const char* ChangeMenuAmount = "030503_ChangeMenuAmount"; // frmMenuAmount, frmSentAmount
inline constexpr const char* ChangeMenuPrice = "030504_ChangeMenuPrice";   // frmMenuPrice
inline constexpr const char* CancelMenu = "030505_CancelMenu";             // frmCancelMenu
inline constexpr const char* ChangePeopleCount = "030601_ChangePeopleCount"; // frmPersonAmount
inline constexpr const char* ChangeServiceRate = "030602_ChangeServiceRate"; // frmServiceRate
inline constexpr const char* DoDiscount = "030603_DoDiscount";               // frmDoDiscount
inline constexpr const char* MemberDiscount = "030604_MemberDiscount";       // frmMemberCheck

// The topic of a form by its name; "" for a form without one.
QString TopicOfForm(const QString& formName);
// The digits before the first character that cannot continue a number.
int ContextNumber(const QString& topic);
} // namespace HelpTopics
