#pragma once

// The ordering screen: departments, dish types and a paged dish grid on the
// right, the pending dishes on the left, commands beside and below them.
// The waiter picks dishes, edits their quantity, price and options on the
// cooking-way lines, and sends them to the bill and the kitchen in one unit
// of work. Pending dishes live only in memory until they are sent.

#include "Currency.h"
#include "cPictureCache.h"
#include "cTouchGrid.h"

#ifndef Q_MOC_RUN
#include "BusinessRecords.h"
#include "cMenu.h"
#include "cPriceRule.h"
#endif

#include <QColor>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TouchTimer;
class cMenuCodePad;
class cProgressBar;
class ctlCookwayList;

class frmOrderMenu : public QWidget
{
    Q_OBJECT
public:
    // The one ordering screen of the program, loaded on first use and kept.
    static frmOrderMenu* Instance();
    static bool Loaded();
    explicit frmOrderMenu(QWidget* parent = nullptr);

    // Shows the screen for the bill in the bill view (modeless).
    void ShowMe();
    void HideMe();

    void DoCommand(const QString& sTag);
    void ShowPanel(int lPanel);
    void ShowMenus(int& lPage);
    void ShowMenus(int&& lPage) { ShowMenus(lPage); }
    void ShowItems(int& lPage);
    void ShowItems(int&& lPage) { ShowItems(lPage); }
    void RefreshItemList();
    void ShowTotals();
    bool SendOrder(const QString& sConfirm);
    // "OrderMenu" after a successful send: back to the bill view, or to the
    // desktop when the program leaves after each order.
    void LeaveAfterSend();
    // SendOrder's write once confirmed: true when stored and committed.
    bool StoreOrder();
    // A ticket of a send could not be printed: the waiter hears of it at
    // once, with the printer (it is printed again when the printer answers,
    // or with the bill view's reprint).
    void TicketFailed(qint64 jobID, int kind, const QString& printerName, const QString& reason);
    // One alert for the send's failed printers once all its tickets have
    // answered, never an alert on top of another.
    void TellFailedTickets();
    cBillItem CopyItem(const cBillItem& vItem) const;
    void SelectTaste(const QString& sTaste, bool bAppend);
    void ClearTaste();

    // Option panels (page 0 = the first page).
    void FillCookways(int& lPage);
    void FillMenuParts(int& lPage);
    void FillRequests(int& lPage);
    void FillTastes(int& lPage);
    void FillCookwaySets();
    void FillRequestTypes();

    // Handlers, 1-based as the arrays.
    void ctlDepts_Click(int index);
    void ctlTypes_Click(int index);
    void ctlMenus_Click(int index);
    void ctlItems_Click(int index);
    void ctlButtons_Click(int index);
    void ctlTools_Click(int index);
    void ctlCookwaySets_Click(int index);
    void ctlRequestTypes_Click(int index);
    void ctlCookwaies_Click(int index);
    void ctlMenuParts_Click(int index);
    void ctlRequests_Click(int index);
    void ctlTastes_Click(int index);
    void ctlCookwayList_OnSeleted(int index);
    void Timer1_Timer();
    void QueryMenu();
    void GetMenuImage();
    // The pictures decoded for the picture panel.
    const cPictureCache& Pictures() const { return mPictures; }
    void ShowProgress(int lValue, int lMax);

    // The current pending item: its position (0 when none) and line.
    int getCurBillItem(std::shared_ptr<cBillItem>& vItem, int& vCtlItem, std::shared_ptr<cSubItem>& vSubItem);
    // getCurBillItem's answers in one.
    struct CurItem
    {
        std::shared_ptr<cBillItem> item;
        std::shared_ptr<cSubItem> line;
        int button = 0;
        int position = 0;
        explicit operator bool() const { return position > 0; }
    };
    CurItem CurrentItem();
    QString ItemCaption(const cBillItem& vItem) const;
    // The font size of a pending item's caption: smaller for three lines.
    qreal ItemFontSize(const QString& caption) const;
    // Rebuilds a line's cooking-way texts and price from its Cookwaies.
    void UpdateCookway(cSubItem& line) const;

    QList<std::shared_ptr<cBillItem>> mBillItems;
    int mCurItemPage = 0;
    int mMenuPage = 0;
    int mCookwayPage = 0, mMenuPartPage = 0, mRequestPage = 0, mTastePage = 0;
    int mCurPanel = 0;
    QList<std::shared_ptr<cMenu>> mMenus;
    // Entries of the taste panel: taste code ("" when a taste allows
    // several options) and option text.
    struct TasteOption
    {
        QString TasteID, TasteName;
    };
    QList<TasteOption> mTasteOptions;
    Currency mTotal1, mTotal2;

    QWidget *picDepartType, *picMenuType, *picTool, *picButton, *picItem, *picMenu;
    cMenuCodePad* picMenuID; // the menu-code pad over the dish grid
    QWidget *picCookway, *picMenuPart, *picRequest, *picTaste, *picHolder, *picProgress, *picStatus;
    cTouchGrid *ctlDepts, *ctlTypes, *ctlTools, *ctlButtons, *ctlItems, *ctlMenus;
    cTouchGrid *ctlCookwaySets, *ctlCookwaies, *ctlMenuParts, *ctlRequestTypes, *ctlRequests, *ctlTastes;
    ::ctlCookwayList* ctlCookwayList;
    QLabel *lblItem, *lblMenu, *lblInfo, *txtDate, *txtTime, *txtUser, *txtWorkStation, *txtPeriod;
    QLabel *lblUser, *lblPeriod, *lblWorkStation, *lblDepartType, *lblMenuType, *lblNoImage, *imgGet;
    QLabel *lblProgress, *picBackGround;
    cProgressBar* ProgressBar1;
    TouchTimer* Timer1;
    QColor mMenuColor, mIsNullColor;

    // Texts by key and property ("Default" for the plain one).
    QString Text(const QString& key, const QString& property = QStringLiteral("Default")) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QStringList m_failedPrinters; // not yet told to the waiter
    bool m_tellingFailure = false;
    void LoadStateColors();
    void LoadLanguage();
    void ResizeControls();
    void InitButtons();
    void LoadDepartments();
    void LoadMenuTypes(const QString& sDepartID);
    void LoadMenus(const QString& sMenuTypeID);
    void AddPendingItem(const QString& sMenuID, const QString& sPrefix, Currency cAmount);
    void ShowItem(const cBillItem& vItem, int ctlItem);
    void ShowItemInfo(const cBillItem* vItem);
    bool UpdateItem(bool bResetPrice);
    void ChangeMenuAmount(const QString& sTag);
    void ChangeMenuPrice(bool bBySeanson);
    void ChangeMenuName();
    void SetSentMenu();
    void SetMenuList(QList<std::shared_ptr<cMenu>> menus);
    void ReturnToBill();
    int SelectedItemButton() const;
    void SelectItemButton(int index);
    void SelectOption(cTouchGrid* grid, int index);
    // A department or dish-type button: focus to its strip, the button
    // selected; its code ("" for an empty button).
    QString PickStripButton(QWidget* panel, cTouchGrid* grid, int index);
    int SelectedOption(const cTouchGrid* grid) const;
    void MarkPanelButtons();
    void FillPanelPage(int n, int size, int& lPage);
    // Page lPage (clamped) of an option panel's entries on show; button 1
    // clears, captioned by textKey's "Clear" text.
    void ShowOptionPage(int panel, cTouchGrid* grid, const QString& textKey, bool clearPressed,
                        const QList<cTouchGrid::Cell>& entries, int size, int& lPage);

    QHash<QString, QString> mTexts;
    cBill mBill;
    cPriceRule mPriceRule;
    cPictureCache mPictures;
    bool mSmall = false;
    bool mInMenuClick = false;
};
