#pragma once

// The reservation board: the bookings of the current business day, by meal
// period and state, 35 to a page, with a clock and status strip.

#include "BusinessRecords.h"
#include "cTouchBoard.h"

#include <QColor>

#include <memory>

class frmBooks : public cTouchBoard
{
    Q_OBJECT
public:
    static frmBooks* Instance();
    explicit frmBooks(QWidget* parent = nullptr);

    static constexpr int PageSize = 35;
    // The fixed colours of the booking states and of the "all" legend.
    static QColor StateColor(int bookState);
    static QColor AllColor();
    // The caption of a booking button.
    static QString BookCaption(const cBook& book);

    QString mCurPeriod;
    int mCurStatus = 0;
    int mCurPage = 0;
    std::shared_ptr<cBooks> mBooks = std::make_shared<cBooks>();

    void ShowMe();
    void HideMe();
    void ReShowMe();
    void UpdateBooks(int lStatus);
    void ShowBooks(int& lPage);
    void ShowBooks(int&& lPage) { ShowBooks(lPage); }

    void ctlPeriods_Click(int index);
    void ctlBooks_Click(int index);
    void ctlButtons_Click(int index);

    QWidget* picPeriod = nullptr;
    QWidget* picBook = nullptr;
    cTouchGrid* ctlPeriods = nullptr;
    cTouchGrid* ctlBooks = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void LoadLanguage();
    void ShowPeriods();
    void ShowButtons();
    void QueryBooks(const QString& sPeriod, int lStatus, int lPage);

    int mSelectedPeriod = 0;
    QString mPageLeft, mPageMiddle, mPageRight, mNoBooks;
};
