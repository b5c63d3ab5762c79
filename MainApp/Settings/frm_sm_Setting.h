#pragma once

#include <QDialog>
#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>

class CControl;
class CSetting;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// How every till of the site behaves: rounding of the amount due, which
// tickets print, business switches, the authorisation mode of the guarded
// operations, the cash drawer, the customer display and the receipt printer.
// It keeps nothing of its own: the values live in the numbered settings and
// switches, which the touch program reads, and in prn_Setting.
//
// Apply writes only what was changed since the dialog opened (or since the
// last Apply), and never overwrites a value that someone else changed in the
// meantime: it says which ones it left alone. The drawer flags are the one
// exception: after Apply exactly the chosen way is "True".
class frm_sm_Setting : public QDialog
{
    Q_OBJECT
public:
    explicit frm_sm_Setting(QWidget* parent = nullptr);
    ~frm_sm_Setting() override;

    // The installed printers, by device name. Replaceable for tests; the
    // default asks the system's print queues.
    static std::function<QStringList()>& printerSource();

    // False when the carry check refused the value (nothing written).
    bool Apply();
    // Settings, switches and receipt texts left alone by the last Apply
    // because another user changed them after this dialog read them.
    QStringList conflicts() const { return m_conflicts; }

    // The three drawer tests, on the values on screen.
    void TestSerial();
    void TestLpt();
    void TestProgram();

    QTabWidget* tabMain;
    QLabel* CaptionBarTitle;
    QLabel* CaptionBarPrompt;
    // Till tab.
    QLabel* lblOperatSetting;
    QRadioButton* optCarrySetting[3];
    QLabel* lblCarrySetting[4];
    QComboBox* cboCarrySetting;
    QCheckBox* chkSentMenu_WithSumOfService;
    QCheckBox* chkInputOriginalID;
    QCheckBox* chkUnShowCanceled;
    QCheckBox* chkUnPrintCheckBill;
    QCheckBox* chkUnPrintPreCheckBill;
    QCheckBox* chkAllowInputMemberCardID;
    QCheckBox* chkBOM_AutoSaleOut;
    // Order tab.
    QCheckBox* chkOrderMenu_PrintSubBill;
    QCheckBox* chkOrderMenu_PrintTotalBillRemote;
    QCheckBox* chkOrderMenu_PrintTotalBillLocal;
    QCheckBox* chkOrderMenu_PrintNothing;
    QCheckBox* chkOrderMenu_ExitAfterOrderMenu;
    // Authorisation tab.
    QLabel* lblCheckUserSetting;
    QLabel* lblCheckUser[10];
    QComboBox* cboCheckUser[10];
    // Receipt printer tab.
    QLabel* lblPrinterName;
    QComboBox* cboPrinterName;
    QLabel* lblWidth;
    QLabel* lblMarginTop;
    QLabel* lblMarginLeft;
    QLabel* lblMM;
    QLineEdit* txtWidth;
    QLineEdit* txtMarginTop;
    QLineEdit* txtMarginLeft;
    QLabel* lblPrintSetting[4];
    QComboBox* cboCompanyName;
    QComboBox* cboPhoneNumber;
    QComboBox* cboWelcome;
    QComboBox* cboAboutUs;
    QCheckBox* chkPhoneNumber;
    QCheckBox* chkWelcome;
    QCheckBox* chkAboutUs;
    QCheckBox* chkPrintRemark;
    // Display and drawer tab.
    QLabel* lblDisplayType;
    QComboBox* cboDisplayType;
    QLabel* lblDisplayComm;
    QComboBox* cboDisplayComm;
    QRadioButton* optNoCashDrawer;
    QRadioButton* optOpenCashDrawer;
    QRadioButton* optOpenCashDrawerLPT;
    QRadioButton* optOpenCashDrawerEXE;
    QRadioButton* optDisplayOpenCashDrawer;
    QRadioButton* optComm[5]; // 1..4
    QRadioButton* optLpt[4];  // 1..3
    QLabel* lblComSetting;
    QLabel* lblComOutput;
    QComboBox* cboSettings;
    QComboBox* cboOutput;
    QComboBox* cboCashDrawerExe;
    QPushButton* cmdOpenByComm;
    QPushButton* cmdOpenByLPT;
    QPushButton* cmdOpenByEXE;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdApply;

private:
    // One stored value the dialog shows: "S<n>" a setting, "C<n>" a switch
    // ("1"/"0"), "P<name>" a receipt text.
    using Values = QList<QPair<QString, QString>>;

    void LoadLanguage();
    void Load();
    QList<QCheckBox*> switchBoxes() const;
    void LoadCarry();
    void LoadDrawer();
    void LoadPrintSetting();
    void LoadDisplaySetting();
    bool CarryValue(QString* value);
    // What Apply would store, from the controls, in the order of storing.
    Values collect();
    QString readStored(const QString& key, bool* ok);
    bool writeStored(const QString& key, const QString& value);
    bool savePrnSettings(const Values& rows);
    QString setting(int number);
    void carryClicked();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showError(const QString& text);

    std::unique_ptr<CSetting> m_setting;
    std::unique_ptr<CControl> m_control;
    // As read from the stores, and as the controls showed it, by key.
    QMap<QString, QString> m_stored;
    QMap<QString, QString> m_shown;
    QStringList m_conflicts;
    QButtonGroup* m_carryGroup;
    QButtonGroup* m_drawerGroup;
    QButtonGroup* m_commGroup;
    QButtonGroup* m_lptGroup;
    QString Msg_Title, Msg_CheckUser[3], Msg_LessThenOne, Msg_CommError, Msg_None, Msg_DefaultPrinter, Msg_Conflict, Msg_BadProgram;
};
