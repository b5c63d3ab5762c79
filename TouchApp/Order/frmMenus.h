#pragma once

// The sold-out dish screen: the dishes of one dish type in two paged lists,
// sold out ("沽清") on the left and available on the right. A touch moves a
// dish to the other list; two commands move a whole list in one
// transaction; a search on the text keypad lists matching dishes of every
// type. Sold out is the dish's IsNull flag, written through the dictionary.

#include "cTouchBoard.h"

#ifndef Q_MOC_RUN
#include "cMenu.h"
#endif

#include <memory>

class QLabel;
class QProgressBar;

class frmMenus : public cTouchBoard
{
    Q_OBJECT
public:
    static constexpr int kItemsPerPage = 21; // sold-out list, 7 x 3
    static constexpr int kMenusPerPage = 42; // available list, 7 x 6

    // The one screen of the program: loaded at start-up, kept until Esc
    // unloads it (the next Instance() loads it anew).
    static frmMenus* Instance();
    static bool Loaded();
    explicit frmMenus(QWidget* parent = nullptr);

    // Status line, first department and type again, shown modeless.
    void ShowMe();
    void ShowMenus(int& lPage);
    void ShowItems(int& lPage);
    void ShowMenus(int&& lPage) { ShowMenus(lPage); }
    void ShowItems(int&& lPage) { ShowItems(lPage); }
    void QueryMenu();

    // Handlers, 1-based as the arrays.
    void ctlDepts_Click(int index);
    void ctlTypes_Click(int index);
    void ctlItems_Click(int index);
    void ctlMenus_Click(int index);
    void ctlButtons_Click(int index);

    // True when the dish was saved. A failure is reported and changes nothing.
    bool SetMenuNull(const QString& sMenuID, bool bIsNull);
    // Every dish of one list in one transaction; true when all were saved.
    bool SetAllMenuNull(bool bIsNull);

    const cMenus& Menus() const { return *mMenus; }
    const cMenus& Items() const { return *mItems; }
    int mCurItemPage = 1;
    int mCurMenuPage = 1;

    QWidget* picDepartType = nullptr;
    QWidget* picMenuType = nullptr;
    QWidget* picItem = nullptr;
    QWidget* picMenu = nullptr;
    QWidget* picProgress = nullptr;
    cTouchGrid* ctlDepts = nullptr;
    cTouchGrid* ctlTypes = nullptr;
    cTouchGrid* ctlItems = nullptr;
    cTouchGrid* ctlMenus = nullptr;
    QLabel* lblDepartType = nullptr;
    QLabel* lblMenuType = nullptr;
    QLabel* lblTool = nullptr;
    QLabel* lblItem = nullptr;
    QLabel* lblMenu = nullptr;
    QLabel* lblProgress = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    // The texts of the form's section.
    struct Texts
    {
        QString PageUp, PageDown, SetAllEnable, SetAllNull, Query, Return, Error;
        QString PageMenu, PageMenuNone, PageItem, PageItemNone, PageTotal, PageTotalNone;
    } Msg;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void InitButtonColors();
    void LoadLanguage();
    void InitLayout();
    void ShowDepartments();
    void ShowMenuTypes(const QString& sDepartID);
    void LoadMenus(const QString& sMenuTypeID);
    void LoadItems(const QString& sMenuTypeID);
    void ShowCounts();
    void ShowButtons();
    void ShowProgress(int lCur, int lTotal);
    void ShowList(const cMenus& list, cTouchGrid* grid, QLabel* header, int perPage, int& lPage,
                  const QString& pageText, const QString& noneText);
    // Both lists read again and shown on their pages.
    void RefreshLists();
    void SelectStrip(cTouchGrid* grid, int index);

    std::unique_ptr<cMenus> mItems;
    std::unique_ptr<cMenus> mMenus;
};
