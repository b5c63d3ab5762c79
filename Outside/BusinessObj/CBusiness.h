#pragma once

// The business-object library: one CBusiness per program, handing out one
// operations object of each kind, so an operator set on one fetch holds for
// the next. Every write reports success through its last argument: true =
// done and stored; false = refused or failed, with nothing changed (the
// reason is in LastError()). Writes run in one transaction on the program's
// connection, or under a savepoint inside the caller's transaction; tickets
// are queued in the same transaction and sent to the printers after commit.

#include "BusinessRecords.h"
#include "Currency.h"
#include "PrintQueue.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

#if __has_include("cMenuImage.h")
#include "cMenuImage.h"
#define QOV_HAS_MENU_IMAGE 1
#endif

class BusinessCore;
class CBusiness;

// Settings by number, the same catalogue the back office writes.
class CBusinessSetting
{
public:
    explicit CBusinessSetting(BusinessCore* core) : m_core(core) {}
    // The setting's text; the default when it has none.
    QString GetSetting(int number, const QString& defaultValue = QString());
    bool SetSetting(int number, const QString& value);
    // Authorisation mode of settings 301-310: 0, 1 or 2. Any other stored
    // value reads as 0 (own right or a supervisor), so the right is always tested.
    int GetCheckUserMode(int number);

private:
    BusinessCore* m_core;
};

class CBusinessControl
{
public:
    explicit CBusinessControl(BusinessCore* core) : m_core(core) {}
    bool CheckControl(int number);

private:
    BusinessCore* m_core;
};

// What the operations objects share: the operator or authoriser of the next
// writes. Empty = the logged-in operator's own right sufficed.
class COpsBase
{
public:
    explicit COpsBase(BusinessCore* core) : m_core(core) {}
    QString UserID() const { return m_userID; }
    void setUserID(const QString& userID) { m_userID = userID; }
    // Why the last write was refused or failed ("" after a success).
    QString LastError() const;
    // What kind of refusal it was: BillChanged means the bill no longer
    // comes to the sum the caller showed (another terminal changed it):
    // read it again and show it before trying once more.
    enum class ErrorKind
    {
        None,
        Refused, // refused or failed: LastError() says why
        BillChanged,
        Locked // another user holds the lock of a bill the write moves: LastLock() says whose
    };
    ErrorKind LastErrorKind() const;
    struct LockHolder
    {
        QString BillID, UserID, UserName;
        QDateTime LockTime;
    };
    LockHolder LastLock() const;

protected:
    BusinessCore* m_core;
    QString m_userID;
};

class CTableOps : public COpsBase
{
public:
    using COpsBase::COpsBase;

    bool TableExists(const QString& tableID);
    bool TableInUse(const QString& tableID, int subTableNo);
    // Opens a bill on the place; refused when the table does not exist or the
    // place already has an open bill. originalID is the paper bill number.
    void OpenTable(const QString& tableID, int subTableNo, int peopleCount, QString& billID,
                   const QString& originalID, bool& ok);
    void GetTableBill(const QString& tableID, int subTableNo, QString& billID, bool& ok);
    // The moves below carry the bills the caller's screen showed. Under the
    // bills' locks they are refused with ErrorKind::BillChanged when a bill
    // is no longer open at the place shown (or is in pre-checkout, or the
    // line is no longer on it), and with ErrorKind::Locked when a user
    // other than the operator holds a bill's lock; then nothing moves.

    // Moves the open bill shownBillID from its place to a free place. The
    // bill keeps its ID, which newBillID returns.
    void ChangeTable(const QString& fromTableID, const QString& toTableID, int fromSubTableNo,
                     int toSubTableNo, QString& newBillID, bool& ok, const QString& shownBillID);
    // Moves every line of the source place's bill into the target place's
    // bill, adds the guests, closes the source bill; billID = the target bill.
    void MergeTable(const QString& fromTableID, const QString& toTableID, int fromSubTableNo,
                    int toSubTableNo, QString& billID, const QString& remark, bool& ok,
                    const QString& shownSourceBillID, const QString& shownTargetBillID);
};

class CBillItemOps : public COpsBase
{
public:
    using COpsBase::COpsBase;

    // Stores the line and its cooking-way lines on the open bill; the line
    // gets its ID, operator and time here (item.BillItemID() afterwards).
    void AddItem(const QString& billID, cBillItem& item, bool& ok);
    // The same for several lines, with one lock and one recount of the bill.
    void AddItems(const QString& billID, QList<cBillItem>& items, bool& ok);
    void HurryItem(const QString& billItemID, const QString& remark, bool& ok);
    void HoldItem(const QString& billItemID, const QString& remark, bool& ok);
    // Serves amount of the line (the served amount becomes that value).
    void ServeItem(const QString& billItemID, Currency onTableAmount, const QString& remark, bool& ok);
    void ChangePrice(const QString& billItemID, Currency price, Currency price2, const QString& remark,
                     bool& ok);
    // newAmount is the new remaining amount, not a difference; a smaller
    // amount is booked as a cancel.
    void ChangeAmount(const QString& billItemID, Currency newAmount, const QString& unitID,
                      const QString& unitName, const QString& remark, bool& ok);
    // amount > 0 gives that much of the line free (a part splits the line);
    // 0 takes the gift back.
    void SentItem(const QString& billItemID, Currency amount, const QString& remark, bool& ok);
    // Returns amount of the line with the reason; kind 1 is a return to the kitchen.
    void CancelItem(const QString& billItemID, Currency amount, int kind, const QString& reason,
                    const QString& remark, bool& ok);
    // Moves the line (amount 0: all of it; a part splits the line) from the
    // bill the screen showed it on, at the place shown, to the open target
    // bill, refused as the table moves are (see CTableOps). The moved line
    // keeps its ID.
    void TransferItem(const QString& billItemID, const QString& targetBillID, Currency amount, bool& ok,
                      const QString& shownBillID, const QString& shownTableID, int shownSubTableNo);
};

class CBillOps : public COpsBase
{
public:
    using COpsBase::COpsBase;

    QString GetPeriodName(const QDateTime& time);
    QDate GetBusinessDate(const QDateTime& time);

    void ChangePeopleCount(const QString& billID, int peopleCount, bool& ok);
    void ChangeServiceRate(const QString& billID, Currency rate, bool& ok);
    // discountID "" removes the discount; rate is the share still paid (0 < rate <= 1).
    void DoDiscount(const QString& billID, const QString& discountID, Currency rate, bool& ok);
    // memberID "" removes the member.
    void SetMember(const QString& billID, const QString& memberID, bool& ok);
    // Binds the member with the card that was read: the card a member-card
    // payment of this bill charges. Checked again under the bill's lock: a
    // card that is not the member's, or no longer in use, is refused. An
    // empty memberCardID takes the member's first card in use.
    void SetMember(const QString& billID, const QString& memberID, const QString& memberCardID, bool& ok);
    // The way a pre-checkout goes, as the caller's screen showed it: two
    // cashiers who both mean to pre-check a bill must not undo each other.
    enum class PreCheck
    {
        Check, // pre-checkout with its ticket
        Undo   // take it back
    };
    // Refused with "不允许埋单" when the bill already is that way.
    void PreCheckOut(const QString& billID, PreCheck direction, bool& ok);

    // Settles the bill with the payment lines and the change given back.
    // Under the bill's lock the bill is recounted: the lines, in local
    // currency, must cover what is due now, and change must be exactly what
    // they pay beyond it (to the cent, as the screen shows it), given only
    // from lines whose subject can give change (not a member card nor an
    // account). shownDue is the due the caller's screen read: when the bill
    // comes to another sum now, it is refused with ErrorKind::BillChanged.
    void CheckOut(const QString& billID, cPayments& payments, Currency change, bool print, bool& ok,
                  std::optional<Currency> shownDue = std::nullopt);
    // The actual-received checkout: the lines are the whole settlement,
    // without change, also when they come to less than the due (the rest is
    // let go on the caller's right or authorisation, recorded as the
    // operator of the call); never to more. shownDue as for CheckOut.
    void JustCheckOut(const QString& billID, cPayments& payments, Currency shownDue, bool& ok);
    // Closes the bill without payment. shownDue as for CheckOut: a bill that
    // another terminal added to since the screen read it is not let go.
    void NullCheckOut(const QString& billID, int reserved, bool& ok,
                      std::optional<Currency> shownDue = std::nullopt);
    // After a refusal with ErrorKind::BillChanged: the due the bill was
    // recounted to under its lock, to show and to settle next.
    Currency RecountedDue() const { return m_recountedDue; }

    // Tickets. kind 0: kitchen tickets of the lines not yet sent; 4: hurry
    // the whole bill; 6: hold the whole bill.
    void PrintSubBill(int kind, const QString& billID, int reserved1, int reserved2, bool remote, bool& ok);
    void PrintTotalBill(const QString& billID, bool& ok);
    void RePrintTotalBill(const QString& billID, bool& ok);
    void PrintCheckOutBill(const QString& billID, bool& ok);

private:
    Currency m_recountedDue;
};

class CBusiness
{
public:
    CBusiness();
    ~CBusiness();
    CBusiness(const CBusiness&) = delete;
    CBusiness& operator=(const CBusiness&) = delete;

    // Must precede every other call; the library works on this connection only.
    bool Init(const QSqlDatabase& connection);

    CBillOps& BillOps();
    CTableOps& TableOps();
    CBillItemOps& BillItemOps();
    CBusinessSetting& Setting();
    CBusinessControl& Control();

    // The logged-in operator, recorded by every later write.
    QString UserID() const;
    void setUserID(const QString& userID);
    // The work station recorded on new bills.
    void setWorkStationID(const QString& id);

#ifdef QOV_HAS_MENU_IMAGE
    // A dish picture reader (the dictionary's record), as the ordering screen asks for it.
    cMenuImage MenuImage() const
    {
        return cMenuImage();
    }
#endif

    // The print queue: jobs queued by committed writes are sent by
    // SendPrintJobs (call it after committing a transaction of your own). It
    // hands them to the printers' threads and returns at once; the outcomes
    // are stored as the event loop delivers them (Printing().jobFinished).
    PrintQueue& Printing();
    int SendPrintJobs();

private:
    std::unique_ptr<BusinessCore> m_core;
};
