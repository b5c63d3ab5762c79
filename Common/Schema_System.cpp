// System tables: settings, switches, presence, locks, users and rights,
// tables and bookings, periods, prices, payment, kitchen routing, and the
// numbering and stock tables that administration clears with the business data.
#include "Schema.h"

namespace Schema::detail {

void addSystemTables(QList<TableDef>& t)
{
    t << TableDef{
        "sys_Setting", "Type name nn, Attribute name nn, Content memo", {"UNIQUE key(Type, Attribute)"}};
    t << TableDef{"sys_Control",
                  "ModuleName name nn, ControlName name nn, State state, Remark text",
                  {"UNIQUE key(ModuleName, ControlName)"}};
    t << TableDef{"sys_OnLine",
                  "IPAddress code pk, BillID id, TableID code, TableName name, UserID code, UserName name, "
                  "WorkStationID code, WorkStationName name, ActiveForm name, UpdateTime dt",
                  {"bill(BillID)"}};
    t << TableDef{
        "sys_WorkStation", "WorkStationID code pk, WorkStationName name, IPAddress code, Remark text", {}};
    // Passwords only as Argon2id hash strings; a card is an identity of its own.
    t << TableDef{"sys_User",
                  "UserID code pk, UserName name nn, PasswordHash text, CardNo id unique, IsStop flag, "
                  "DepartID code, Remark text, ModifyTime dt",
                  {}};
    t << TableDef{"sys_Right", "RightNo int pk, RightName name, ModuleName name, ListIndex int", {}};
    t << TableDef{"sys_UserRight", "UserID code nn, RightNo int nn, PRIMARY KEY(UserID, RightNo)", {}};
    t << TableDef{"sys_SentRight", "UserID code nn, MenuID code nn, PRIMARY KEY(UserID, MenuID)", {}};
    // The user may give the discount down to MinRate (the share still paid).
    t << TableDef{"sys_DiscountRight",
                  "UserID code nn, DiscountID code nn, MinRate money, PRIMARY KEY(UserID, DiscountID)",
                  {}};
    t << TableDef{"sys_Serial", "SerialName name pk, SerialDate dt, LastNo int", {}};
    // Counters of the record lists' GetNextID, one row per table.
    t << TableDef{"sys_NextID", "TableName name pk, LastID bigint", {}};
    t << TableDef{"SM_NUMBER", "NumberName name pk, NumberValue int", {}};

    t << TableDef{
        "tb_TableArea", "TableAreaID code pk, TableAreaName name, ListIndex int, ServiceRate money", {}};
    // 1 TableID, 4 TableAreaID, 5 TableState.
    t << TableDef{
        "tb_Table",
        "TableID code pk, TableName name, PeopleCount int, TableAreaID code, TableState int, "
        "BookState int, IsChecked flag, ServiceRate money, DiscountID code, ListIndex int, IsStop flag, "
        "Remark text",
        {"area(TableAreaID)"}};
    t << TableDef{"tb_LockTable", "BillID id pk, UserID code, UserName name, LockTime dt", {}};
    // 1 BookID, 3 Phone, 4 BookName, 5 PeopleCount, 8 BookTime, 10 TableID,
    // 11 Remark (the period name), 13 Contact, 18 BookState.
    t << TableDef{"tb_Book",
                  "BookID id pk, MemberID id, Phone code, BookName name, PeopleCount int, TableCount int, "
                  "CreateTime dt, BookTime dt, TableAreaID code, TableID code, Remark text, Deposit money, "
                  "Contact name, CreateUserID code, Company name, BillID id, ArriveTime dt, BookState int",
                  {"time(BookTime)"}};

    // 2 PeriodName, 3 BeginTime ("HH:MM", a period may run past midnight).
    t << TableDef{"dd_Period", "PeriodID code pk, PeriodName name, BeginTime code, EndTime code", {}};
    t << TableDef{
        "dd_Discount",
        "DiscountID code pk, DiscountName name, DiscountRate money default:1, ListIndex int, IsStop flag",
        {}};
    // PriceLevel 1 = second prices; PriceRate multiplies the price.
    t << TableDef{
        "dd_PriceRule", "DiscountID code pk, PriceLevel int, PriceRate money default:1, Remark text", {}};
    // SubjectType: 0 cash, 1 member card, 2 credit account, 3 other.
    t << TableDef{
        "dd_PaySubject",
        "SubjectID code pk, SubjectName name, Rate money default:1, SubjectType int, ListIndex int, "
        "IsStop flag",
        {}};
    // 1 AccountID, 2 AccountName, 4 Phone, 5 Contact, 6 Balance, 7 Credit, 8 IsStop.
    t << TableDef{
        "dd_Account",
        "AccountID code pk, AccountName name, SpellCode code, Phone code, Contact name, Balance money, "
        "Credit money, IsStop flag, Remark text",
        {}};
    // Kitchen routing: dish type in an area goes to a target (a printer).
    t << TableDef{"dd_AssignTarget", "TargetID code pk, TargetName name, PrinterID code, Remark text", {}};
    t << TableDef{
        "dd_TypeAssign",
        "TableAreaID code nn, MenuTypeID code nn, TargetID code, PRIMARY KEY(TableAreaID, MenuTypeID)",
        {}};

    // Stock side of the suite: kept so that clearing business data finds them.
    t << TableDef{"st_Serial", "SerialName name pk, SerialDate dt, LastNo int", {}};
    t << TableDef{"st_AutoSaleOut", "AutoSaleOutID serial, MenuID code, Amount money, CreateTime dt", {}};
    t << TableDef{"st_Bill", "BillID id pk, BillType int, CreateTime dt, Remark text", {}};
    t << TableDef{"st_BillItem",
                  "BillID id nn, LineNo int, MaterialID code, Amount money, Price money, "
                  "PRIMARY KEY(BillID, LineNo)",
                  {}};
    t << TableDef{"st_Calendar", "CalendarDate dt pk, IsClosed flag", {}};
    t << TableDef{
        "st_Distribution", "DistributionID serial, MaterialID code, Amount money, CreateTime dt", {}};
    t << TableDef{"st_Inventory", "MaterialID code pk, Amount money, Price money", {}};
    t << TableDef{"st_Inventory_Month",
                  "MonthDate dt nn, MaterialID code nn, Amount money, Price money, "
                  "PRIMARY KEY(MonthDate, MaterialID)",
                  {}};
}

} // namespace Schema::detail
