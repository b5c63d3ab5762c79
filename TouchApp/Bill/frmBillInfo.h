#pragma once

// The bill view: one open bill on the whole screen while the waiter works on
// it. Eleven item commands above, the bill (or the selected line's) panel on
// the left, the bill's lines as touch keys on the right (16 a page), eleven
// bill commands below with the pre-checkout and checkout pad above them, and
// a status bar. Loaded once at start-up and kept; the table floor, the
// ordering screen, the checkout and the bill dialogs show a bill in it with
// ShowBill and bring it up with ShowMe (also through BillView::).

#ifndef Q_MOC_RUN
#include "CBusiness.h"
#endif

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class TouchTimer;
class cTouchGrid;

class frmBillInfo : public QWidget
{
    Q_OBJECT
public:
    // The one bill view of the program, loaded on first use and kept until exit.
    static frmBillInfo* Instance();
    static bool Loaded();
    explicit frmBillInfo(QWidget* parent = nullptr);
    ~frmBillInfo() override;

    // The bill shown (an empty object before any bill loaded).
    cBill& CurBill();
    QString BillID() const { return mBillID; }
    void setBillID(const QString& sBillID) { mBillID = sBillID; }
    // The selected line ("" when none); setting it selects the line on the
    // page shown and switches between the bill and the line panel.
    QString BillItemID() const;
    void setBillItemID(const QString& sID);

    void ShowItemInfo(const QString& sBillItemID);
    // Loads and shows the bill with that line selected ("" selects none).
    void ShowBill(const QString& sBillID, const QString& sBillItemID);
    // Status line, no selection, shown without waiting.
    void ShowMe();
    void HideMe();
    void ShowBillInfo(const QString& sBillID);
    void ShowBillItem(const QString& sBillID, const QString& sBillItemID);
    // Shows a page of the loaded lines (the page holding sBillItemID when it
    // is one of them); lPage comes back as the page shown.
    void ShowItems(int& lPage, const QString& sBillItemID);
    int CurPage() const { return mCurPage; }
    int ItemCount() const;

    // The guard of the operations: the bill exists, no other user holds its
    // lock, it is not in pre-checkout; a refusal shows one timed message.
    bool IsOpAllow(const QString& sMessage, bool bToCheckBillExist, bool bToCheckBillChecking,
                   bool bToCheckLockTable);
    void DoCommand(const QString& sTag, bool bRefresh);

    // Item operations.
    void OnTableMenu();
    void TransferMenu();
    void HurryMenu();
    void HurryMenuAll();
    void RespiteMenu();
    void RespiteMenuAll();
    void CancelMenu();
    void ChangeMenuPrice();
    void ChangeMenuAmount();
    void SetSentMenu();
    // Bill operations.
    void LockTable();
    void RePrintTotalBill();
    void PrintBill();
    bool CheckOut();

    // A text of the form's catalogue (key, property "Default" when empty).
    QString Text(const QString& key, const QString& property = QString()) const;
    // The command cell that carries a tag: its grid and index (index 0 when
    // no cell has it).
    struct Button
    {
        cTouchGrid* grid = nullptr;
        int index = 0;
        QString Caption() const;
    };
    Button GetButton(const QString& sTag) const;
    // The bill panel's and the line panel's value of a keyed row ("" when no row has it).
    QString BillField(const QString& sKey) const;
    QString ItemField(const QString& sKey) const;
    // The serving-state word of a line.
    QString StateWord(const cBillItem& item) const;
    // The two lines of a dish key for line number k.
    QString ItemCaption(int k, const cBillItem& item) const;
    bool IsSmallScreen() const { return mSmall; }

    // The clock every second; the meal period at each full minute.
    void Timer1_Timer();
    // The command rows' click handlers (1-based).
    void ctlButtons_Click(int index);
    void ctlTools_Click(int index);
    void ctlCmds_Click(int index);
    // A press on dish key i selects its line.
    void ctlItems_MouseDown(int index);

    QWidget* picButton = nullptr;
    QWidget* picBillInfo = nullptr;
    QWidget* picItemInfo = nullptr;
    QWidget* picItem = nullptr;
    QWidget* picTool = nullptr;
    QWidget* picStatus = nullptr;
    QLabel* picBackGround = nullptr;
    cTouchGrid* ctlButtons = nullptr;
    cTouchGrid* ctlTools = nullptr;
    cTouchGrid* ctlCmds = nullptr;
    cTouchGrid* ctlItems = nullptr;
    // Rows 1..18 (element 0 the hidden template).
    QList<QLabel*> lblField, lblValue, lblField1, lblValue1;
    QList<QLabel*> lblBack; // 0 the list header band, 1..5 the status boxes
    QLabel* lblPage = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* txtDate = nullptr;
    QLabel* txtTime = nullptr;
    QLabel* lblUser = nullptr;
    QLabel* txtUser = nullptr;
    QLabel* lblPeriod = nullptr;
    QLabel* txtPeriod = nullptr;
    QLabel* lblWorkStation = nullptr;
    QLabel* txtWorkStation = nullptr;
    TouchTimer* Timer1 = nullptr;

    QColor mEnabledColor, mDisabledColor;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void LoadColors();
    void LoadLanguage();
    void InitLayout();
    void InitButtons();
    void SetButton(int lRow, int lIndex, const QString& sCaption, const QString& sTag);
    void LoadBillFields();
    void LoadItemFields();
    void AddBillField(const QString& sKey, const QString& sCaption, const QString& sValue);
    void SetBillField(const QString& sKey, const QString& sValue);
    void AddItemField(const QString& sKey, const QString& sCaption, const QString& sValue);
    void SetItemField(const QString& sKey, const QString& sValue);
    struct PanelRow
    {
        const char* key;
        const char* text; // the label's text key; "-" a separator row, "" no label
    };
    void fillPanel(bool itemPanel, std::initializer_list<PanelRow> rows);
    static void boldRows(const QList<QLabel*>& values, std::initializer_list<int> rows);
    static QLabel* keyedRow(const QList<QLabel*>& values, const QString& sKey);
    void WriteSeparators();
    void RefreshDisplay(const cBill& bill);
    void setButtonCaption(const QString& sTag, const QString& sCaption);
    QString money(Currency value) const;

    // The common opening of a line operation: guard, selection, line load.
    bool OpenItem(const QString& key, bool guard, QString& billID, QString& itemID, cBillItem& item);
    // OpenItem with the guard, refusing a line wholly returned.
    bool OpenLiveItem(const QString& key, QString& billID, QString& itemID, cBillItem& item);
    // A line wholly returned takes no operation: the refusal of key, true.
    bool Returned(const QString& key, const cBillItem& item);
    // After a write: the bill shown again on the line, or the fault of key.
    void AfterWrite(bool ok, const QString& key, const QString& billID, const QString& itemID);
    void HurryOrHold(const QString& key, int right, bool hurry);
    void HurryOrHoldAll(const QString& key, int right, int kind);
    bool UnsentLines(const QString& billID);

    QString mBillID;
    std::unique_ptr<cBill> mBill;
    int mCurPage = 0;
    std::unique_ptr<cBillItems> mBillItems;
    QHash<QString, QString> mTexts;
    int mBillRow = 0, mItemRow = 0;
    bool mSmall = false;
};
