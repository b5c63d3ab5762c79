/*
 * Builds the captions and the paged list behind the table floor. Query picks the source for the
 * state filter: the tables themselves for all or free, or the open bills for in use or
 * pre-checkout. For all tables it also reads the pre-checkout marks, and UpdateTables sets each
 * table's checked flag and caption from them. ShowTables then cuts the list into pages of PageSize
 * records. The information line's total uses mCurSum, which only the bill-based query adds up.
 */
#include "cTableList.h"

#include "VbFormat.h"

#include <QSqlQuery>

namespace {
const QChar CR(13);
}

QString cTableList::TableCaption(const QString& code, const QString& name, int n, bool hide)
{
    // When the name already contains the code, or the code is hidden, only the name is shown. A
    // state above 1 is written in brackets: code "5", name "Room", state 2 gives "5[2]", a line
    // break, then "Room".
    if (hide || name.contains(code, Qt::CaseInsensitive))
        return n > 1 ? QStringLiteral("[%1]").arg(n) + CR + name : name;
    return code + (n > 1 ? QStringLiteral("[%1]").arg(n) : QString()) + CR + name;
}

QString cTableList::BillCaption(const QString& code, const QString& name, int k, Currency sum, bool hide,
                                const QString& sign)
{
    QString caption;
    // Sub-table 0 or less is the table's main bill, so the caption has no letter.
    if (k < 1) {
        caption = hide || name.contains(code, Qt::CaseInsensitive) ? name : code + CR + name;
    } else {
        // Sub-tables run 1..26 (A..Z); a number past that shows as a number.
        const QString letter = k <= 26 ? QString(QChar(u'A' + k - 1)) : QString::number(k);
        // With the code shown, sub-table 2 of table "5" gives "5B", a line break, then the name.
        caption = hide ? name + letter : code + letter + CR + name;
    }
    // A zero or negative sum adds no third line.
    if (sum > Currency()) caption += CR + sign + Format(sum, QString());
    return caption;
}

QString cTableList::GetCheckOutingTables(const QString& sAreaID)
{
    // The library's connection: the program's one.
    QSqlQuery q(BusinessData::connection());
    q.setForwardOnly(true);
    // DISTINCT keeps one mark per table even when it has several bills in pre-checkout.
    QString sql = QStringLiteral("SELECT DISTINCT TableID FROM bi_TempBill WHERE IsCheckOuting <> 0");
    if (!sAreaID.isEmpty()) sql += QStringLiteral(" AND TableAreaID = ?");
    // A failed prepare or exec returns no marks, so no table is shown as checked.
    if (!q.prepare(sql)) return {};
    if (!sAreaID.isEmpty()) q.addBindValue(sAreaID);
    if (!q.exec()) return {};
    QString marks;
    while (q.next())
        if (!q.value(0).isNull())
            marks += QStringLiteral("[[") + q.value(0).toString().trimmed() + QStringLiteral("]]");
    return marks;
}

void cTableList::UpdateTables()
{
    // Items are 1-based.
    for (int i = 1; i <= mTables->Count(); ++i) {
        const std::shared_ptr<cTable> t = mTables->Item(i);
        const QString code = t->TableID().trimmed();
        t->setIsChecked(mCheckOutingTables.contains(QStringLiteral("[[") + code + QStringLiteral("]]"),
                                                    Qt::CaseInsensitive));
        // The stored name is replaced by its caption.
        t->setTableName(TableCaption(t->TableID(), t->TableName(), t->TableState(), HideTableID));
    }
}

bool cTableList::QueryTablesByBills(const QString& sAreaID, bool bCheckOuting)
{
    // The list and the total are reset before the query, so a failed query leaves them empty.
    mTables = std::make_shared<cTables>();
    mCurSum = Currency();
    cBills bills;
    bills.AddOrder(6);
    bills.AddOrder(2);
    bills.AddOrder(3);
    if (!sAreaID.isEmpty()) bills.AddCondition(6, RecordOp::Equals, sAreaID);
    if (bCheckOuting) bills.AddCondition(19, RecordOp::Equals, true);
    if (!bills.Query()) return false;
    for (int i = 1; i <= bills.Count(); ++i) {
        const std::shared_ptr<cBill> b = bills.Item(i);
        auto t = std::make_shared<cTable>();
        // Each record of this list is a bill, so it carries the bill's ID where a table list
        // carries the table ID.
        t->setTableID(b->BillID());
        t->setTableState(1);
        t->setIsChecked(b->IsChecked());
        t->setTableName(BillCaption(b->TableID(), b->TableName(), b->SubTableNo(), b->SumToPay(), HideTableID,
                                    CurrencySign));
        // mCurSum adds up every listed bill; ShowTables shows it for states 2 and up.
        mCurSum += b->SumToPay();
        mTables->Add(t);
    }
    return true;
}

bool cTableList::Query(const QString& sAreaID, int lState)
{
    mTables = std::make_shared<cTables>();
    mCurSum = Currency();
    // The marks are emptied here, so a free-table query marks no table as checked.
    mCheckOutingTables.clear();
    auto tables = [&](bool freeOnly) {
        mTables->AddOrder(4);
        mTables->AddOrder(1);
        if (!sAreaID.isEmpty()) mTables->AddCondition(4, RecordOp::Equals, sAreaID);
        if (freeOnly) mTables->AddCondition(5, RecordOp::Equals, 0);
        return mTables->Query();
    };
    switch (lState) {
    case tfAll:
        if (!tables(false)) return false;
        // The marks are read after the tables, and UpdateTables needs both.
        mCheckOutingTables = GetCheckOutingTables(sAreaID);
        UpdateTables();
        return true;
    case tfFree:
        if (!tables(true)) return false;
        UpdateTables();
        return true;
    case tfInUsing:
        return QueryTablesByBills(sAreaID, false);
    case tfCheckOuting:
        return QueryTablesByBills(sAreaID, true);
    default:
        return true; // an unknown filter shows nothing
    }
}

cTableList::Page cTableList::ShowTables(int& lPage)
{
    if (!mTables) mTables = std::make_shared<cTables>();
    const int count = mTables->Count();
    // The page count rounds up: 161 records give 161 / 80 = 2, plus 1 for the remainder, so 3
    // pages.
    const int maxPage = count / PageSize + (count % PageSize > 0 ? 1 : 0);
    if (lPage > maxPage) lPage = maxPage;
    // The lower clamp comes after the upper one, so an empty list (maxPage 0) still gives page 1.
    if (lPage < 1) lPage = 1;
    mCurPage = lPage;

    Page page;
    page.Page = lPage;
    page.MaxPage = maxPage;
    QString info, total;
    if (maxPage >= 1) {
        info = Texts.PageInfo;
        info.replace(QLatin1String("{@CurPage}"), QString::number(lPage))
            .replace(QLatin1String("{@MaxPage}"), QString::number(maxPage))
            .replace(QLatin1String("{@Count}"), QString::number(count));
        // A total is shown only for the in-use and pre-checkout filters.
        if (mCurTableState >= 2) {
            total = Texts.PageTotal;
            total.replace(QLatin1String("{@Total}"), mCurSum.toString(2));
        }
    } else {
        info = Texts.PageNone;
    }
    const QString names[] = {Texts.PageAll, Texts.PageFree, Texts.PageInUsing, Texts.PageCheckOuting};
    // A state outside 0..3 leaves the placeholder in the text.
    if (mCurTableState >= 0 && mCurTableState <= 3)
        info.replace(QLatin1String("{@TableState}"), names[mCurTableState]);
    page.Info = info + QLatin1Char(' ') + total;
    // Page 3 of 161 records runs from item 161 to min(161, 240), so it holds one record.
    for (int idx = (lPage - 1) * PageSize + 1; idx <= qMin(count, lPage * PageSize); ++idx)
        page.Tables << mTables->Item(idx);
    return page;
}
