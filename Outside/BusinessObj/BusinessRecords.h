#pragma once

// Records and lists of the business library. A record has one property per
// column of its table (field number = column position); a list takes
// AddCondition/AddOrder and Query like every list of the suite. Records and
// lists work on the connection CBusiness::Init was given.

#include "cColumnRecord.h"
#include "cRecordList.h"
#include "Currency.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>

#include <memory>

namespace BusinessData {
const RecordTable& table(const QString& name);
// The program's one connection, as CBusiness::Init was given it.
void setConnection(const QSqlDatabase& db);
QSqlDatabase connection();
} // namespace BusinessData

// Base of the business records: values addressed by column name.
class cBusinessRecord : public cColumnRecord
{
public:
    explicit cBusinessRecord(const QString& tableName);

    // Reads the row with this key from the record's table; false when none.
    bool loadKey(const QVariantList& key);
    bool loadFrom(const QString& table, const QVariantList& key);
};

template <class T> class cBusinessList : public cRecordList<T>
{
public:
    explicit cBusinessList(const QString& tableName) : cRecordList<T>(BusinessData::table(tableName)) {}
    // The connection set on the list, else the library's (looked up when
    // used, so lists built in memory never touch a connection).
    QSqlDatabase database() const override
    {
        const QSqlDatabase own = cRecordList<T>::database();
        return own.isValid() ? own : BusinessData::connection();
    }
    // Appends a record built by the caller, without touching the database.
    bool Add(std::shared_ptr<T> item, const QString& key = {})
    {
        return cRecordList<T>::Add(std::move(item), key);
    }
};

class cSubItem : public cBusinessRecord
{
public:
    cSubItem() : cBusinessRecord(QStringLiteral("bi_TempSubItem")) {}
    QOV_TEXT(BillItemID)
    QOV_INT(LineNo)
    QOV_TEXT(BillID)
    QOV_TEXT(MenuID)
    QOV_TEXT(MenuName)
    QOV_TEXT(MenuTypeID)
    QOV_TEXT(CookwayID)
    QOV_TEXT(Cookway)
    QOV_MONEY(CookwayPrice)
    QOV_MONEY(CookwayAmount)
    QOV_TEXT(MenuPart)
    QOV_TEXT(Request)
    QOV_TEXT(Taste)
    QOV_TEXT(Cookwaies)
    QOV_TEXT(Memo)
};

// Cooking-way lines of a dish line; field 1 is the dish line's ID.
class cSubItems : public cBusinessList<cSubItem>
{
public:
    cSubItems() : cBusinessList(QStringLiteral("bi_TempSubItem")) {}
};

class cBillItem : public cBusinessRecord
{
public:
    cBillItem()
        : cBusinessRecord(QStringLiteral("bi_TempBillItem")), m_subItems(std::make_shared<cSubItems>())
    {
    }
    cBillItem(const cBillItem& o) : cBusinessRecord(o), m_subItems(std::make_shared<cSubItems>(*o.m_subItems))
    {
    }
    cBillItem& operator=(const cBillItem& o)
    {
        cBusinessRecord::operator=(o);
        m_subItems = std::make_shared<cSubItems>(*o.m_subItems);
        return *this;
    }

    // An open bill's line; false when there is none with that ID.
    bool Load(const QString& billItemID) { return loadKey({billItemID}); }

    QOV_TEXT(BillItemID)
    QOV_TEXT(BillID)
    QOV_TEXT(MenuID)
    QOV_TEXT(MenuName)
    QOV_TEXT(MenuUnitID)
    QOV_TEXT(MenuUnitName)
    QOV_TEXT(MenuTypeID)
    QOV_TEXT(MenuTypeName)
    QOV_TEXT(AssignID)
    QOV_TEXT(AssignName)
    QOV_TEXT(DepartID)
    QOV_TEXT(DepartName)
    QOV_MONEY(MenuAmount)
    QOV_MONEY(OnTableAmount)
    QOV_MONEY(CancelAmount)
    QOV_MONEY(MenuPrice)
    QOV_MONEY(MenuPrice2)
    QOV_TEXT(Value18)
    QOV_TEXT(Value19)
    QOV_TEXT(Value20)
    QOV_MONEY(CookwayPrice)
    QOV_TEXT(CookwayID)
    QOV_TEXT(Cookway)
    QOV_MONEY(CookwayAmount)
    QOV_TEXT(MenuPart)
    QOV_TEXT(Request)
    QOV_TEXT(Taste)
    QOV_TEXT(CreateUserID)
    QOV_TEXT(CreatePerson)
    QOV_TIME(CreateTime)
    QOV_INT(ServingState)
    QOV_BOOL(IsSent)
    QOV_BOOL(IsSubBill)
    QOV_TEXT(CookwayText)
    QOV_TEXT(PriceRemark)
    QOV_MONEY(SentAmount)
    QOV_TEXT(CancelReason)
    QOV_TEXT(AuthUserID)

    // The amount still on the bill: MenuAmount - CancelAmount.
    Currency RemainAmount() const { return MenuAmount() - CancelAmount(); }

    // The cooking-way lines carried with a new line (AddItem stores them).
    cSubItems& SubItems() { return *m_subItems; }
    const cSubItems& SubItems() const { return *m_subItems; }

private:
    std::shared_ptr<cSubItems> m_subItems;
};

// Lines of open bills: 1 BillItemID, 2 BillID, 3 MenuID, 28 CreateUserID,
// 30 CreateTime, 33 IsSubBill.
class cBillItems : public cBusinessList<cBillItem>
{
public:
    cBillItems() : cBusinessList(QStringLiteral("bi_TempBillItem")) {}
};

class cBill : public cBusinessRecord
{
public:
    cBill() : cBusinessRecord(QStringLiteral("bi_TempBill")) {}
    // An open bill; false when no open bill has that ID.
    bool Load(const QString& billID) { return loadKey({billID}); }
    // A settled bill.
    bool LoadSettled(const QString& billID) { return loadFrom(QStringLiteral("bi_Bill"), {billID}); }

    QOV_TEXT(BillID)
    QOV_TEXT(TableID)
    QOV_INT(SubTableNo)
    QOV_TEXT(TableName)
    QOV_TEXT(TableCaption)
    QOV_TEXT(TableAreaID)
    QOV_INT(PeopleCount)
    QOV_TEXT(OriginalID)
    QOV_TEXT(DiscountID)
    QOV_TEXT(DiscountName)
    QOV_MONEY(DiscountRate)
    QOV_MONEY(ServiceRate)
    QOV_TEXT(MemberID)
    QOV_TEXT(MemberCardID)
    QOV_TEXT(MemberName)
    QOV_TEXT(CreateUserID)
    QOV_TEXT(CreatePerson)
    QOV_TIME(CreateTime)
    QOV_BOOL(IsChecked)
    QOV_BOOL(IsCheckOuting)
    QOV_INT(CheckCount)
    QOV_TEXT(ChargeUserID)
    QOV_TEXT(ChargePerson)
    QOV_TIME(CheckTime)
    QOV_MONEY(SumOfConsume)
    QOV_MONEY(SumOfCookway)
    QOV_MONEY(SumOfSent)
    QOV_MONEY(SumOfCancel)
    QOV_MONEY(SumOfService)
    QOV_MONEY(SumForDiscount)
    QOV_MONEY(SumOfDiscount)
    QOV_MONEY(SumOfCarry)
    QOV_MONEY(SumToPay)
    QOV_MONEY(SumOfPaid)
    QOV_MONEY(SumOfChange)
    QOV_TIME(BusinessDate)
    QOV_TEXT(PeriodName)
    QOV_TEXT(WorkStationID)
    QOV_TEXT(AuthUserID)
    QOV_TEXT(Remark)
    QOV_BOOL(IsNullCheckOut)
    QOV_INT(PriceLevel)
    QOV_MONEY(PriceRate)
};

// Open bills: 2 TableID, 3 SubTableNo, 6 TableAreaID, 19 IsChecked.
class cBills : public cBusinessList<cBill>
{
public:
    cBills() : cBusinessList(QStringLiteral("bi_TempBill")) {}
};

class cPayment : public cBusinessRecord
{
public:
    cPayment() : cBusinessRecord(QStringLiteral("bi_TempBillPayment")) {}
    QOV_TEXT(BillID)
    QOV_TEXT(SubjectID)
    QOV_TEXT(SubjectName)
    QOV_MONEY(Rate)
    QOV_MONEY(Amount)
    QOV_MONEY(LocalAmount)
    QOV_TEXT(AccountID)
    QOV_TEXT(MemberCardID)
    QOV_INT(SubjectType)
};

class cPayments : public cBusinessList<cPayment>
{
public:
    cPayments() : cBusinessList(QStringLiteral("bi_TempBillPayment")) {}
};

class cPaySubject : public cBusinessRecord
{
public:
    enum Type
    {
        Cash = 0,
        MemberCard = 1,
        CreditAccount = 2,
        Other = 3
    };
    cPaySubject() : cBusinessRecord(QStringLiteral("dd_PaySubject")) {}
    bool Load(const QString& subjectID) { return loadKey({subjectID}); }
    QOV_TEXT(SubjectID)
    QOV_TEXT(SubjectName)
    QOV_MONEY(Rate)
    QOV_INT(SubjectType)
    QOV_BOOL(IsStop)
};

class cPaySubjects : public cBusinessList<cPaySubject>
{
public:
    cPaySubjects() : cBusinessList(QStringLiteral("dd_PaySubject")) {}
};

// A member with the card it was found by (or its first usable card).
class cMember : public cBusinessRecord
{
public:
    cMember() : cBusinessRecord(QStringLiteral("mb_Member")) {}
    bool Load(const QString& memberID);
    // The member with that card of theirs ("" = the first usable card);
    // false when the member has no such card.
    bool Load(const QString& memberID, const QString& memberCardID);
    bool LoadByCardNo(const QString& cardNo);

    QOV_TEXT(MemberID)
    QOV_TEXT(MemberName)
    QOV_TEXT(Phone)
    QOV_TEXT(DiscountID)
    QOV_MONEY(DiscountRate)
    QOV_MONEY(SumOfConsume)
    QOV_MONEY(SumOfIntegral)

    QString MemberCardID() const { return m_cardID; }
    QString CardNo() const { return m_cardNo; }
    QDateTime ValidDate() const { return m_validDate; }
    bool IsLost() const { return m_isLost; }
    bool IsStop() const { return m_isStop; }
    Currency Balance() const { return m_balance; }

private:
    bool readCard(const QString& where, const QVariantList& values);
    QString m_cardID, m_cardNo;
    QDateTime m_validDate;
    bool m_isLost = false, m_isStop = false;
    Currency m_balance;
};

class cDiscount : public cBusinessRecord
{
public:
    cDiscount() : cBusinessRecord(QStringLiteral("dd_Discount")) {}
    bool Load(const QString& id) { return loadKey({id}); }
    QOV_TEXT(DiscountID)
    QOV_TEXT(DiscountName)
    QOV_MONEY(DiscountRate)
    QOV_BOOL(IsStop)
};

class cDiscounts : public cBusinessList<cDiscount>
{
public:
    cDiscounts() : cBusinessList(QStringLiteral("dd_Discount")) {}
};

// 1 AccountID, 2 AccountName, 4 Phone, 5 Contact, 6 Balance, 7 Credit, 8 IsStop.
class cAccount : public cBusinessRecord
{
public:
    cAccount() : cBusinessRecord(QStringLiteral("dd_Account")) {}
    bool Load(const QString& id) { return loadKey({id}); }
    QOV_TEXT(AccountID)
    QOV_TEXT(AccountName)
    QOV_TEXT(Phone)
    QOV_TEXT(Contact)
    QOV_MONEY(Balance)
    QOV_MONEY(Credit)
    QOV_BOOL(IsStop)
};

class cAccounts : public cBusinessList<cAccount>
{
public:
    cAccounts() : cBusinessList(QStringLiteral("dd_Account")) {}
};

// 1 TableID, 4 TableAreaID, 5 TableState.
class cTable : public cBusinessRecord
{
public:
    cTable() : cBusinessRecord(QStringLiteral("tb_Table")) {}
    bool Load(const QString& id) { return loadKey({id}); }
    QOV_TEXT(TableID)
    QOV_TEXT(TableName)
    QOV_INT(PeopleCount)
    QOV_TEXT(TableAreaID)
    QOV_INT(TableState)
    QOV_INT(BookState)
    QOV_BOOL(IsChecked)
    QOV_MONEY(ServiceRate)
    QOV_TEXT(DiscountID)
    QOV_BOOL(IsStop)
};

class cTables : public cBusinessList<cTable>
{
public:
    cTables() : cBusinessList(QStringLiteral("tb_Table")) {}
};

class cTableArea : public cBusinessRecord
{
public:
    cTableArea() : cBusinessRecord(QStringLiteral("tb_TableArea")) {}
    bool Load(const QString& id) { return loadKey({id}); }
    QOV_TEXT(TableAreaID)
    QOV_TEXT(TableAreaName)
    QOV_MONEY(ServiceRate)
};

class cTableAreas : public cBusinessList<cTableArea>
{
public:
    cTableAreas() : cBusinessList(QStringLiteral("tb_TableArea")) {}
    // Without an order of the caller's, areas come in their list order.
    bool Query()
    {
        if (pendingSql().indexOf(QLatin1String("ORDER BY")) < 0) {
            AddOrder(3);
            AddOrder(1);
        }
        return cBusinessList::Query();
    }
};

// 1 BookID, 3 Phone, 4 BookName, 5 PeopleCount, 8 BookTime, 10 TableID,
// 11 Remark, 13 Contact, 18 BookState.
class cBook : public cBusinessRecord
{
public:
    cBook() : cBusinessRecord(QStringLiteral("tb_Book")) {}
    bool Load(const QString& id) { return loadKey({id}); }
    QOV_TEXT(BookID)
    QOV_TEXT(Phone)
    QOV_TEXT(BookName)
    QOV_INT(PeopleCount)
    QOV_TIME(BookTime)
    QOV_TEXT(TableID)
    QOV_TEXT(Remark)
    QOV_TEXT(Contact)
    QOV_INT(BookState)
};

class cBooks : public cBusinessList<cBook>
{
public:
    cBooks() : cBusinessList(QStringLiteral("tb_Book")) {}
};

// 2 PeriodName, 3 BeginTime ("HH:MM").
class cPeriod : public cBusinessRecord
{
public:
    cPeriod() : cBusinessRecord(QStringLiteral("dd_Period")) {}
    bool Load(const QString& id) { return loadKey({id}); }
    QOV_TEXT(PeriodID)
    QOV_TEXT(PeriodName)
    QOV_TEXT(BeginTime)
    QOV_TEXT(EndTime)
};

class cPeriods : public cBusinessList<cPeriod>
{
public:
    cPeriods() : cBusinessList(QStringLiteral("dd_Period")) {}
};
