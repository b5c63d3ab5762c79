// Members, their cards, consumption, the card-operation log and branches.
#include "Schema.h"

namespace Schema::detail {

void addMemberTables(QList<TableDef>& t)
{
    t << TableDef{
        "mb_Member",
        "MemberID id pk, MemberName name, Sex code, Phone code, Birthday dt, Company name, Address text, "
        "DiscountID code, DiscountRate money default:1, SumOfConsume money, SumOfIntegral money, "
        "CreateTime dt, BranchID code, Remark text, IsUploaded flag, IsDownloaded flag",
        {"down(IsDownloaded)"}};
    // The card row keeps its key when the card is replaced (new CardNo).
    t << TableDef{
        "mb_MemberCard",
        "MemberCardID id pk, CardNo id nn unique, MemberID id nn, ValidDate dt, CardFee money, "
        "Balance money, ConsumeCount int, ConsumeTotal money, Points money, IsLost flag, IsStop flag, "
        "ModifyTime dt, IsUploaded flag, IsDownloaded flag",
        {"member(MemberID)", "down(IsDownloaded)"}};
    // ConsumeID numbers the rows of this database. A row received from
    // another database gets a number here and keeps where it came from and
    // its number there (SourceName, SourceConsumeID), which tells a row
    // received twice; rows made here leave them empty.
    t << TableDef{
        "mb_Consume",
        "ConsumeID serial, MemberID id, CardNo id, BillID id, Amount money, Points money, Balance money, "
        "ConsumeTime dt, UserID code, BranchID code, IsUploaded flag, IsDownloaded flag, "
        "SourceName name, SourceConsumeID bigint",
        {"member(MemberID)", "bill(BillID)", "UNIQUE source(SourceName, SourceConsumeID)"}};
    // 1 LogID, 2 Operation, 3 CardNo, 5 NewCardNo, 6 Amount, 7 Points,
    // 8 ValidDate, 12 OperateTime, 15 Processed.
    t << TableDef{
        "mb_CardLog",
        "LogID id pk, Operation name, CardNo id, MemberID id, NewCardNo id, Amount money, Points money, "
        "ValidDate dt, BillID id, UserID code, BranchID code, OperateTime dt, WorkStationID code, "
        "Remark text, Processed flag",
        {"pending(Processed, OperateTime)"}};
    t << TableDef{"mb_Summary",
                  "SummaryDate dt nn, MemberID id nn, Amount money, Points money, "
                  "PRIMARY KEY(SummaryDate, MemberID)",
                  {}};
    t << TableDef{"mb_GiftSend",
                  "GiftSendID serial, MemberID id, CardNo id, GiftName name, Points money, "
                  "SendTime dt, UserID code",
                  {}};
    // Data packages applied to this database (member data exchange): one row
    // per package, written in the transaction that applies it, so a package
    // is never applied twice.
    t << TableDef{"sys_SyncPackage",
                  "PackageID id pk, SourceName name, WorkStation code, CreateTime dt, FileName text, "
                  "AppliedTime dt",
                  {}};
    t << TableDef{"dd_Branch",
                  "BranchID code pk, BranchName name, Address text, Phone code, IsStop flag, ListIndex int",
                  {}};
}

} // namespace Schema::detail
