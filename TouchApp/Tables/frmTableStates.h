#pragma once

// The table floor: the waiter's home screen after a login. An area strip,
// 80 tables of the current page painted in their state colours, ten
// commands and a status bar. A table press leads to the bill view, the
// open-table or the enter-table dialog; the floor refreshes itself every ten
// seconds while it is in front.

#include "cTableList.h"
#include "cTouchBoard.h"

#include <QColor>

class frmTableStates : public cTouchBoard
{
    Q_OBJECT
public:
    // The one floor of the program, loaded on first use and kept until exit.
    static frmTableStates* Instance();
    static bool Loaded();
    explicit frmTableStates(QWidget* parent = nullptr);

    void ShowMe();
    void HideMe();
    // The bill view hands back: the same area, filter and page, queried again.
    void ReShowMe();
    void QueryTables(const QString& sAreaID, int lState, int lPage);
    void ShowTables(int& lPage);
    void ShowTables(int&& lPage) { ShowTables(lPage); }

    // Handlers, 1-based as the arrays.
    void ctlAreas_Click(int index);
    void ctlTables_Click(int index);
    void ctlButtons_Click(int index);
    void timerRefresh_Timer();

    cTableList mList;
    QString& mCurTableAreaID = mList.mCurTableAreaID;
    int& mCurTableState = mList.mCurTableState;
    int& mCurPage = mList.mCurPage;

    QWidget* picArea = nullptr;
    QWidget* picTable = nullptr;
    cTouchGrid* ctlAreas = nullptr;
    cTouchGrid* ctlTables = nullptr;
    TouchTimer* timerRefresh = nullptr;

    // The six state colours (COLOR.INI), read once at load.
    QColor AreaNormalColor, AreaSelectedColor, AllColor, FreeColor, InUsingColor, CheckOutingColor;
    int SelectedArea() const { return mSelectedArea; }
    // Whether the floor is the program's active form (the refresh asks it).
    bool IsFront() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void LoadStateColors();
    void LoadLanguage();
    void ShowAreas();
    void ShowButtons();
    void OpenBillChecked(const QString& sBillID);

    int mSelectedArea = 0;
    QString mAllAreas, mNoSoldOutRight;
};
