#pragma once

// The list behind the table floor: which tables or open bills an area and a
// state filter show, their captions, the pre-checkout marks, and the pages of
// 80 with the information line. No widget here: frmTableStates draws it.

#include "BusinessRecords.h"
#include "Currency.h"

#include <QList>
#include <QString>

#include <memory>

// State filters of the floor.
enum TableFilter
{
    tfAll = 0,
    tfFree = 1,
    tfInUsing = 2,
    tfCheckOuting = 3
};

struct TableListTexts
{
    QString PageAll = QStringLiteral("所有");
    QString PageFree = QStringLiteral("空台");
    QString PageInUsing = QStringLiteral("在用");
    QString PageCheckOuting = QStringLiteral("埋单");
    QString PageNone = QStringLiteral("【{@TableState}】没有台资料");
    QString PageInfo = QStringLiteral("【{@TableState}】共{@Count}台，第{@CurPage}/{@MaxPage}页");
    QString PageTotal = QStringLiteral("【合计】￥{@Total}");
};

class cTableList
{
public:
    static constexpr int PageSize = 80;

    QString mCurTableAreaID;
    int mCurTableState = tfAll;
    Currency mCurSum;
    int mCurPage = 0;
    std::shared_ptr<cTables> mTables = std::make_shared<cTables>();
    QString mCheckOutingTables;

    bool HideTableID = false;
    QString CurrencySign = QStringLiteral("￥");
    TableListTexts Texts;

    // A new list for the area and filter (steps 2-4 of the query); false
    // when the library failed: the list keeps what was read before.
    bool Query(const QString& sAreaID, int lState);
    // The "[[code]]" marks of the tables whose open bill is in pre-checkout.
    static QString GetCheckOutingTables(const QString& sAreaID);
    void UpdateTables();
    bool QueryTablesByBills(const QString& sAreaID, bool bCheckOuting);

    // Clamps lPage to 1 .. pages, keeps it in mCurPage; the records of that
    // page (at most 80) and the information line.
    struct Page
    {
        int Page = 1;
        int MaxPage = 0;
        QString Info;
        QList<std::shared_ptr<cTable>> Tables;
    };
    Page ShowTables(int& lPage);

    // Captions.
    static QString TableCaption(const QString& code, const QString& name, int state, bool hideTableID);
    static QString BillCaption(const QString& code, const QString& name, int subTableNo, Currency sumToPay,
                               bool hideTableID, const QString& currencySign);
};
