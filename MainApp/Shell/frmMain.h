#pragma once

#include "CMainSystem.h"
#include "ISubSystem.h"

#include <QMainWindow>
#include <QMap>
#include <QPixmap>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QMenu;
class CSetting;
class CMdiBackground;

// The back office's MDI main window: the fixed menu tree and the plug-in
// menu arrays, each item switched by the user's rights; the shortcut
// buttons, the status bar and the background. Menu commands go to the
// plug-in modules or to the window's own administration commands.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    // A plug-in menu array: element 0 is a hidden placeholder, elements 1..n
    // are made from the array's command table.
    struct MenuArray
    {
        QString name;
        QMenu* menu = nullptr;
        QList<QAction*> items;
        std::unique_ptr<ISubSystem>* target = nullptr;
    };
    // One row of a command table.
    struct MenuRow
    {
        const char* tag;
        const char* caption;
        int right;
        const char* newTag;
    };

    frmMain();
    ~frmMain() override;

    // The one main window (made by the first login), null before.
    static frmMain* instance();
    static frmMain* create();

    // Caption, web items, status bar, background, maximised, IniObjects.
    void Load();
    // Load without IniObjects: what a re-login refreshes after the login
    // dialog has rebuilt the objects for the new user.
    void RefreshView();
    void IniObjects();
    void ApplyUserRights();
    void CreateMenus();
    void ClearMenus(MenuArray& menus);
    void CreateMenu(MenuArray& menus, QString& Caption, const QString& Tag, int lPrivilege, bool Visible,
                    bool Checked, const QString& NewTag);
    void SetBackground(bool bRedraw);
    void SetShortcutPressed(int i, bool pressed);
    void RunShortcut(int i);

    bool allowClose() const { return mbAllowClose; }
    void setAllowClose(bool on) { mbAllowClose = on; }
    // "Unload": closes every child window; the window itself closes only
    // while mbAllowClose is True.
    bool Unload();

    QAction* menuItem(const QString& name) const;
    MenuArray* menuArray(const QString& name);
    QMdiArea* mdiArea() const { return m_mdi; }
    QLabel* lblCurUser() const { return m_lblCurUser; }
    QString statusPanel(int n) const;
    // The picture the background shows (null: the plain colour).
    QPixmap backgroundPicture() const { return m_background; }
    int backgroundPosition() const { return m_backgroundPosition; }

    // Sends a command to a module; a missing module or one that fails is
    // reported and the window goes on.
    void SendCommand(std::unique_ptr<ISubSystem>& app, const QString& command);

    // Administration commands.
    void mnu_Operate_Floor_Click();
    void mnu_Operate_Exit_Click();
    void mnu_Admin_ReLogin_Click();
    void mnu_Admin_Option_Click();
    void mnu_Admin_CompactJetDatabase_Click();
    void mnu_Admin_ClearBusinessData_Click();
    void mni_ExDataEXE_Click();
    void mnu_Help_Tip_Click();
    void mnu_Help_About_Click();
    void mnu_Admin_SqlMonitor_Click();

    // The host and the six modules (the About box lists them).
    std::unique_ptr<CMainSystem> gMainSystem;
    std::unique_ptr<ISubSystem> gBusinessApp;
    std::unique_ptr<ISubSystem> gInventoryApp;
    std::unique_ptr<ISubSystem> gDataDictApp;
    std::unique_ptr<ISubSystem> gMemberApp;
    std::unique_ptr<ISubSystem> gQueryApp;
    std::unique_ptr<ISubSystem> gExDataApp;

    // Message texts of LoadLanguage.
    QString Msg_Title, Msg_Title1, Msg_Title2, Msg_Title3, Msg_CompactJetDatabase_Confirm,
        Msg_ClearBusinessData_Confirm, Msg_ClearBusinessData_Success, Msg_ClearBusinessData_Fault;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {});
    QAction* addSeparator(QMenu* menu, const char* name);
    void addArray(QMenu* menu, const char* name, const char* placeholder, std::unique_ptr<ISubSystem>* target);
    void connectCommand(const char* item, std::unique_ptr<ISubSystem>* app, const char* command);
    void LoadLanguage();
    void LoadMenuCaptions();
    void SetMenuCaption(QAction* menu, const QString& def, const QString& suffix);
    QString text(const char* key, const QString& def);
    void tickClock();
    void releaseObjects();
    bool reopenAfterCompaction();
    // The administrator's own commands check the user themselves: a hidden
    // menu item is no right. False after telling the user.
    bool isAdministrator(const char* refusedKey, const QString& refusedText);

    bool mbAllowClose = true;
    QMdiArea* m_mdi = nullptr;
    QMap<QString, QAction*> m_items;
    QMap<QString, QString> m_defaults; // default caption of each captioned item
    QList<QString> m_captionOrder;
    QList<MenuArray> m_arrays;
    QMap<int, QFrame*> m_picButton;
    QMap<int, QLabel*> m_lblButton;
    QLabel* m_lblCaption = nullptr;
    QLabel* m_lblCurUser = nullptr;
    QList<QLabel*> m_panels;
    CMdiBackground* m_painter = nullptr;
    QPixmap m_background;
    int m_backgroundPosition = 0;
    int m_pressed = 0;
};
