#pragma once

#include <QWidget>

class cLanguage;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QSystemTrayIcon;

// A child widget with its object name (the language files and the tests find
// widgets by it).
template <typename T, typename... A> T* named(const char* name, QWidget* parent, A&&... args)
{
    auto* w = new T(std::forward<A>(args)..., parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// The one window of a head-office tray program, normally hidden behind its
// tray icon. What every such window does is here: the tray icon and its menu
// (the first entry shows or hides the window, a double click does the same),
// minimising hides the window while there is a tray, every way out passes the
// exit question, and the title, version and edition labels.
class TrayWindow : public QWidget
{
    Q_OBJECT
public:
    ~TrayWindow() override;

    // Fills the fields from the program state and shows the window.
    virtual void ShowMe() = 0;
    virtual void HideMe() = 0;
    // The exit question; on Yes the program shuts down (shutDown), the tray
    // icon goes and programEnded is sent.
    void UnloadMe();

    // Without a system tray the window is the only way in: it is shown at
    // start and minimising does not hide it.
    bool hasTray() const { return m_hasTray; }
    void setHasTray(bool on) { m_hasTray = on; }
    QMenu* trayMenu() const { return mnuPopupMenu; }

Q_SIGNALS:
    void programEnded();

public Q_SLOTS:
    void mniShowForm_Click();

protected:
    // exitQuestionName: the object name of the exit question box.
    TrayWindow(const QString& exitQuestionName, QWidget* parent);

    // What the program does once the exit is confirmed, before the window closes.
    virtual void shutDown() = 0;

    // The shared texts from the language section the form has chosen, and the
    // captions of the tray menu entries after the first.
    void LoadTrayTexts(cLanguage& l);
    // Window title, caption, version and edition labels.
    void ShowTitles();
    // The tray icon, shown when the desktop has a tray. Called once the menu
    // is complete.
    void StartTray();
    QAction* addTrayAction(const char* name, const QString& text);
    QAction* addTraySeparator(const char* name);
    // The whole text is selected when the box takes the focus.
    void selectAllOnFocus(QLineEdit* box);

    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    QLabel* lblCaption;
    QLabel* lblVersion;
    QLabel* lblOemCompany;
    QLabel* lblOemWebSite;
    QMenu* mnuPopupMenu;
    QAction* mniShowForm;

private:
    void prepareTrayMenu();

    QString m_exitQuestionName;
    QSystemTrayIcon* sysTray = nullptr;
    bool mbCanUnload = false;
    bool m_hasTray = false;
    QString Msg_Version, Msg_HideMainForm, Msg_ShowMainForm, Msg_Exit_Confirm_Left, Msg_Exit_Confirm_Right;
};
