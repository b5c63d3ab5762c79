#pragma once

#include "MonitorConfig.h"
#include "ProcessTools.h"
#include "Wardex.h"
#include "WardexChannel.h"

#include <chrono>
#include <functional>
#include <QHash>
#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSystemTrayIcon;

// The watchdog's one window, normally hidden: its menus, its tray icon and
// the commands other programs send it. It owns the engine.
class WardexWindow : public QMainWindow
{
    Q_OBJECT
public:
    enum CommandId
    {
        IDM_ABOUT = 104,
        IDM_EXIT = 105,
        ID_SHOWMAIN = 32771,
        ID_SHOWDEBUG = 32772,
        ID_HIDEDEBUG = 32773,
        ID_CLOSEPROCESS = 32774,
        ID_STOPMONITOR = 32775,
        ID_STARTMONITOR = 32776,
        ID_SHUTDOWN = 32777,
        ID_RELOAD = 32787,
        ID_WARNING = 32797,
    };
    // Button ids the questions answer with.
    enum
    {
        IDOK = 1,
        IDCANCEL = 2,
        IDYES = 6,
        IDNO = 7
    };
    enum class Question
    {
        Exit,
        Shutdown,
        ForcedShutdown,
        About
    };
    using Asker = std::function<int(Question)>;

    explicit WardexWindow(const QString& programDir, QWidget* parent = nullptr);
    ~WardexWindow() override;

    // Start-up: the window minimised then hidden, the configuration read and
    // monitoring started once the event loop runs.
    bool InitInstance();
    void LoadConfig();
    // True for the ids the watchdog knows; any other id changes nothing.
    bool OnCommand(int wmId, qint64 lParam = 0);
    void OnCopyData(quint64 nVal);
    void OnShutdown(qint64 lParam);
    void OnDestroy();
    void OnTrayNotify();
    void handle(const WardexChannel::Message& m);

    // Questions go to real boxes unless a caller answers them itself.
    void setAsker(Asker asker) { m_asker = std::move(asker); }
    void setPromptCloseWait(std::chrono::milliseconds wait) { m_promptCloseWait = wait; }
    void setKillGrace(std::chrono::milliseconds grace) { m_killGrace = grace; }

    Wardex& engine() { return m_engine; }
    const MonitorConfig& config() const { return m_cfg; }
    const QStringList& ProcessList() const { return m_cfg.ProcessList; }
    QString programDir() const { return m_programDir; }
    QString statusText() const;
    QString promptCommand() const { return m_szPromptCmd; }
    QAction* action(int id) const { return m_actions.value(id); }
    QMenu* fileMenu() const { return m_fileMenu; }
    QMenu* debugMenu() const { return m_debugMenu; }
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    // The window that shows the log (commands 32772 and 32773).
    QPlainTextEdit* debugWindow() const { return m_debugView; }
    bool isMonitoring() const { return m_monitoring; }
    bool isDestroyed() const { return m_destroyed; }

Q_SIGNALS:
    void finished(int exitCode);

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    QAction* addCommand(QMenu* menu, const QString& caption, int id);
    void setStatus(const QString& text, bool announce);
    void refreshDebugMenu();
    void startAll();
    void stopAll();
    void closePrompt();
    int ask(Question q);
    static int askWithBox(Question q);

    QString m_programDir;
    MonitorConfig m_cfg;
    QString m_szPromptCmd;
    Wardex m_engine;
    QLabel* m_status = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_debugMenu = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QPlainTextEdit* m_debugView = nullptr;
    bool m_monitoring = false; // set by 32776, cleared by 32775
    QHash<int, QAction*> m_actions;
    Asker m_asker;
    std::chrono::milliseconds m_promptCloseWait{500};
    std::chrono::milliseconds m_killGrace{kKillGrace};
    bool m_destroyed = false;
};
