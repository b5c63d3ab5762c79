// Bills: open (bi_Temp*) and settled (bi_*) share one layout, so a checkout
// copies rows column for column. Field numbers are column positions: new
// columns go at the end only.
#include "Schema.h"

namespace Schema::detail {

namespace {

// 1 BillID, 2 TableID, 3 SubTableNo, 6 TableAreaID, 19 IsChecked are fixed
// by the callers' field numbers. ItemSeq numbers the bill's lines: a line's ID
// is the bill's ID and that number, so line IDs are unique across bills and a
// moved line keeps its ID.
const char* const kBill =
    "BillID id pk, TableID code nn, SubTableNo int, TableName name, TableCaption name, TableAreaID code, "
    "PeopleCount int, OriginalID id, DiscountID code, DiscountName name, DiscountRate money default:1, "
    "ServiceRate money, MemberID id, MemberCardID id, MemberName name, CreateUserID code, CreatePerson name, "
    "CreateTime dt, IsChecked flag, IsCheckOuting flag, CheckCount int, ChargeUserID code, ChargePerson "
    "name, "
    "CheckTime dt, SumOfConsume money, SumOfCookway money, SumOfSent money, SumOfCancel money, "
    "SumOfService money, SumForDiscount money, SumOfDiscount money, SumOfCarry money, SumToPay money, "
    "SumOfPaid money, SumOfChange money, BusinessDate dt, PeriodName name, WorkStationID code, AuthUserID "
    "code, "
    "Remark text, IsNullCheckOut flag, ModifyTime dt, PriceLevel int, PriceRate money default:1, ItemSeq int";

// 1 BillItemID, 2 BillID, 3 MenuID, 18-20 Value18-20, 28 CreateUserID,
// 30 CreateTime, 33 IsSubBill are fixed by the callers' field numbers.
const char* const kBillItem =
    "BillItemID id pk, BillID id nn, MenuID code, MenuName name, MenuUnitID code, MenuUnitName name, "
    "MenuTypeID code, MenuTypeName name, AssignID code, AssignName name, DepartID code, DepartName name, "
    "MenuAmount money, OnTableAmount money, CancelAmount money, MenuPrice money, MenuPrice2 money, "
    "Value18 text, Value19 text, Value20 text, CookwayPrice money, CookwayID code, Cookway name, "
    "CookwayAmount money, MenuPart name, Request text, Taste name, CreateUserID code, CreatePerson name, "
    "CreateTime dt, ServingState int, IsSent flag, IsSubBill flag, CookwayText memo, PriceRemark text, "
    "SentAmount money, CancelReason text, AuthUserID code, ModifyTime dt, ListIndex int, SetMenuID code, "
    "OrderID id";

// Cooking-way lines of a dish line: field 1 is the dish line.
const char* const kSubItem =
    "BillItemID id nn, LineNo int, BillID id, MenuID code, MenuName name, MenuTypeID code, CookwayID code, "
    "Cookway name, CookwayPrice money, CookwayAmount money default:1, MenuPart name, Request text, Taste "
    "name, "
    "Cookwaies text, Memo text, PRIMARY KEY(BillItemID, LineNo)";

const char* const kPayment =
    "PaymentID serial, BillID id nn, SubjectID code, SubjectName name, Rate money default:1, Amount money, "
    "LocalAmount money, AccountID code, MemberCardID id, SubjectType int, CreateUserID code, CreateTime dt";

// Kitchen split tickets of a bill (one per routing target and send).
const char* const kSubBill = "SubBillID id pk, BillID id nn, SubBillKind int, TargetID code, TargetName "
                             "name, PrinterID code, JobID int, "
                             "CreateUserID code, CreatePerson name, CreateTime dt";

} // namespace

void addBillTables(QList<TableDef>& t)
{
    t << TableDef{"bi_TempBill", kBill, {"UNIQUE place(TableID, SubTableNo)", "area(TableAreaID)"}};
    t << TableDef{
        "bi_Bill", kBill, {"checktime(CheckTime)", "place(TableID, SubTableNo)", "member(MemberID)"}};
    t << TableDef{"bi_TempBillItem", kBillItem, {"bill(BillID)"}};
    t << TableDef{"bi_BillItem", kBillItem, {"bill(BillID)", "menu(MenuID)"}};
    t << TableDef{"bi_TempSubItem", kSubItem, {"bill(BillID)"}};
    t << TableDef{"bi_SubItem", kSubItem, {"bill(BillID)"}};
    t << TableDef{"bi_TempBillPayment", kPayment, {"bill(BillID)"}};
    // Settled payments keep the ID they had while the bill was open.
    QString settled = QString::fromLatin1(kPayment);
    settled.replace(QLatin1String("PaymentID serial"), QLatin1String("PaymentID int pk"));
    t << TableDef{"bi_BillPayment", settled, {"bill(BillID)", "account(AccountID)"}};
    t << TableDef{"bi_TempSubBill", kSubBill, {"bill(BillID)"}};
    t << TableDef{"bi_SubBill", kSubBill, {"bill(BillID)"}};
    // One send to the kitchen and its lines.
    t << TableDef{"bi_Order",
                  "OrderID id pk, BillID id nn, CreateUserID code, CreatePerson name, CreateTime dt, "
                  "WorkStationID code, ItemCount int, Remark text",
                  {"bill(BillID)"}};
    t << TableDef{"bi_OrderItem",
                  "OrderID id nn, BillItemID id nn, MenuID code, MenuName name, MenuUnitName name, "
                  "MenuAmount money, PRIMARY KEY(OrderID, BillItemID)",
                  {}};
    // Every change of money or quantity on a line: who did it and who authorised it.
    t << TableDef{"bi_ItemLog",
                  "LogID serial, BillID id, BillItemID id, Operation code, Amount money, Price money, "
                  "Reason text, UserID code, AuthUserID code, OperateTime dt, Remark text",
                  {"item(BillItemID)", "bill(BillID)"}};
    // Dishes sold out automatically by stock rules (stock side of the suite).
    t << TableDef{
        "bi_AutoSaleOut", "AutoSaleOutID serial, BillID id, MenuID code, Amount money, CreateTime dt", {}};
}

} // namespace Schema::detail
