/*
 * Runs the watchdog's hidden main window, where menu actions and commands from the command socket
 * both end in OnCommand. m_cfg, refilled by LoadConfig, is the state every command reads: the
 * watched names, their start folder, the prompt and warning programs and the shutdown command.
 * Each listed name gets a monitor in m_engine through StartMonitor and StopMonitor, and
 * m_monitoring decides whether a reload touches them. The shut-down path runs in this order: stop
 * monitoring, ask, shut down, then queue the exit. OnDestroy and m_destroyed make the teardown
 * happen once, whichever path asks for it first.
 */
#include "WardexWindow.h"

#include "WardexLog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <thread>

// The original wrote its traces to the debugger only; here they are off
// unless QT_LOGGING_RULES turns "qov.wardex.debug=true" on.
Q_LOGGING_CATEGORY(lcWardex, "qov.wardex", QtWarningMsg)

namespace {

const QString kTitle = QStringLiteral("Quernal");

// Text behind the last folder separator of a path (either kind).
QString lastPart(const QString& path)
{
    // lastIndexOf gives -1 for a missing separator, so a bare name comes back whole;
    // "C:\dir/b.exe" gives "b.exe".
    const int cut = int(qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))));
    return path.mid(cut + 1);
}

QString folderOf(const QString& path)
{
    const int cut = int(qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))));
    // "/opt/w/warn" gives "/opt/w". A name with no separator gives an empty folder, and so does a
    // path whose only separator is at the very start.
    return cut > 0 ? path.left(cut) : QString();
}

// "强制关机" with OK, NO and Cancel; anything but a button is ignored.
class ForcedShutdownDialog : public QDialog
{
public:
    ForcedShutdownDialog()
    {
        setWindowTitle(QStringLiteral("Dialog"));
        setFont(QFont(QStringLiteral("宋体")));
        auto* text = new QLabel(QStringLiteral("强制关机"));
        auto* buttons = new QHBoxLayout;
        for (const auto& [caption, id] :
             {std::pair{"OK", WardexWindow::IDYES}, std::pair{"NO", WardexWindow::IDNO},
              std::pair{"Cancel", WardexWindow::IDCANCEL}}) {
            auto* b = new QPushButton(QString::fromLatin1(caption));
            b->setObjectName(QString::fromLatin1(caption));
            // The id is copied into the lambda, and done(id) makes exec() return IDYES, IDNO or
            // IDCANCEL as the button's id.
            connect(b, &QPushButton::clicked, this, [this, id = id] { done(id); });
            buttons->addWidget(b);
        }
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(text);
        layout->addLayout(buttons);
    }
    // Escape and the title-bar close both go through reject, which does nothing here, so exec()
    // returns only through a button.
    void reject() override {}
};

} // namespace

WardexWindow::WardexWindow(const QString& programDir, QWidget* parent)
    : QMainWindow(parent), m_programDir(programDir)
{
    setObjectName(kTitle);
    setWindowTitle(kTitle);
    m_engine.setProgramDir(programDir);
    m_status = new QLabel(this);
    m_status->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setCentralWidget(m_status);
    buildMenus();
    m_tray = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_ComputerIcon), this);
    m_tray->setToolTip(QStringLiteral("进程监控"));
    // The tray menu is the File menu itself, so the aboutToShow refresh applies to both.
    m_tray->setContextMenu(m_fileMenu);

    m_debugView = new QPlainTextEdit(this);
    m_debugView->setWindowFlag(Qt::Window);
    m_debugView->setWindowTitle(QStringLiteral("调试窗口"));
    m_debugView->setReadOnly(true);
    m_debugView->setMaximumBlockCount(2000); // the newest lines; standard error keeps them all
    m_debugView->resize(720, 360);
    // Lines come from the monitor threads too: handed to the UI thread.
    WardexLog::setSink([view = m_debugView](const QString& line) {
        QMetaObject::invokeMethod(
            view, [view, line] { view->appendPlainText(line); }, Qt::QueuedConnection);
    });
}

WardexWindow::~WardexWindow()
{
    // From here on, log lines are no longer queued to m_debugView, which is destroyed with this
    // window.
    WardexLog::setSink(nullptr);
}

QAction* WardexWindow::addCommand(QMenu* menu, const QString& caption, int id)
{
    QAction* a = menu->addAction(caption);
    a->setData(id);
    // Every menu action calls OnCommand with lParam 0. m_actions keeps the action by id so
    // OnCommand can check or uncheck the monitoring entry.
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id, 0); });
    m_actions.insert(id, a);
    return a;
}

void WardexWindow::buildMenus()
{
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    // Show-main, and shutdown below, cannot be picked from the menu, yet OnCommand still runs them
    // when they come in through handle.
    addCommand(m_fileMenu, QStringLiteral("显示主窗口"), ID_SHOWMAIN)->setEnabled(false);
    addCommand(m_fileMenu, QStringLiteral("刷新设置"), ID_RELOAD);
    m_debugMenu = m_fileMenu->addMenu(QStringLiteral("调试窗口"));
    addCommand(m_debugMenu, QStringLiteral("显示调试窗口"), ID_SHOWDEBUG);
    addCommand(m_debugMenu, QStringLiteral("隐藏调试窗口"), ID_HIDEDEBUG);
    QMenu* monitorMenu = m_fileMenu->addMenu(QStringLiteral("进程监控"));
    addCommand(monitorMenu, QStringLiteral("启动监控"), ID_STARTMONITOR)->setCheckable(true);
    addCommand(monitorMenu, QStringLiteral("停止监控"), ID_STOPMONITOR);
    addCommand(monitorMenu, QStringLiteral("关闭进程"), ID_CLOSEPROCESS);
    addCommand(m_fileMenu, QStringLiteral("关闭系统"), ID_SHUTDOWN)->setEnabled(false);
    addCommand(m_fileMenu, QStringLiteral("退出"), IDM_EXIT);
    // Each time the menu opens, from the menu bar or the tray, the debug submenu is re-enabled or
    // disabled from the current config.
    connect(m_fileMenu, &QMenu::aboutToShow, this, &WardexWindow::OnTrayNotify);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* about = addCommand(help, QStringLiteral("&About ..."), IDM_ABOUT);
    // Alt+? and Alt+/ both open About. Adding the action to the window registers the shortcut
    // there as well as in the menu.
    about->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Question), QKeySequence(Qt::ALT | Qt::Key_Slash)});
    about->setShortcutContext(Qt::ApplicationShortcut);
    addAction(about);
}

QString WardexWindow::statusText() const
{
    return m_status->text();
}

void WardexWindow::setStatus(const QString& text, bool announce)
{
    m_status->setText(CutText(text, 100));
    // The announcing text shows before the long work blocks the UI thread.
    if (announce)
        m_status->repaint();
    else
        m_status->update();
}

void WardexWindow::refreshDebugMenu()
{
    // This follows ShowDebugWindow, so a reload that sets it to 1 re-enables the submenu and one
    // that drops it disables it.
    m_debugMenu->menuAction()->setEnabled(m_cfg.ShowDebugWindow);
}

bool WardexWindow::InitInstance()
{
    // Minimised before the configuration is read: no tray icon at start-up.
    showMinimized();
    setStatus(kTitle, false);
    // The config is read before the start is queued, so startAll sees the list. The queued call
    // runs only after app.exec() starts the event loop.
    LoadConfig();
    QMetaObject::invokeMethod(
        this, [this] { OnCommand(ID_STARTMONITOR, 0); }, Qt::QueuedConnection);
    // This only disables; a later refreshDebugMenu re-enables the submenu if the config allows it.
    if (!m_cfg.ShowDebugWindow) m_debugMenu->menuAction()->setEnabled(false);
    hide();
    return true;
}

namespace {

// Entries of a that b does not hold, regardless of case, in a's order.
QStringList missingFrom(const QStringList& a, const QStringList& b)
{
    QStringList out;
    for (const QString& x : a)
        if (!b.contains(x, Qt::CaseInsensitive) && !out.contains(x, Qt::CaseInsensitive)) out << x;
    return out;
}

} // namespace

void WardexWindow::LoadConfig()
{
    // The previous list is kept so only the difference is applied below.
    const QStringList old = m_cfg.ProcessList;
    m_cfg = MonitorConfig::load(m_programDir);
    for (const QString& p : m_cfg.problems)
        WardexLog::write(p);
    // A pure reorder fails sameList but leaves both missingFrom results empty, so no monitor is
    // touched: [a, b] then [b, a] changes nothing.
    if (MonitorConfig::sameList(old, m_cfg.ProcessList)) return;
    // While monitoring is stopped the list is only stored.
    if (!m_monitoring) return;
    // Only what changed: a kept entry keeps its monitor and its program.
    int code = -1;
    for (const QString& name : missingFrom(old, m_cfg.ProcessList)) {
        // Entries that left the list are stopped before new ones start; the code filled in by
        // StopMonitor is not used.
        m_engine.StopMonitor(name, code);
        WardexLog::write(QStringLiteral("%1: no longer watched (left the list)").arg(name));
    }
    for (const QString& name : missingFrom(m_cfg.ProcessList, old))
        if (!name.isEmpty()) m_engine.StartMonitor(name, m_cfg.Path, true, kDefaultCreationFlags, 0, 0);
}

void WardexWindow::startAll()
{
    for (const QString& name : m_cfg.ProcessList)
        if (!name.isEmpty()) m_engine.StartMonitor(name, m_cfg.Path, true, kDefaultCreationFlags, 0, 0);
    WardexLog::write(QStringLiteral("monitoring %1 program(s)").arg(m_engine.GetCount()));
}

void WardexWindow::stopAll()
{
    int code = -1;
    // Every listed name is passed to StopMonitor, whether or not a monitor was started for it.
    for (const QString& name : m_cfg.ProcessList)
        m_engine.StopMonitor(name, code);
    WardexLog::write(QStringLiteral("monitoring stopped; the programs go on running"));
}

void WardexWindow::handle(const WardexChannel::Message& m)
{
    // Copy-data requests carry only a value and go to OnCopyData, never to OnCommand.
    if (m.kind == WardexChannel::Message::CopyData) {
        OnCopyData(m.value);
        return;
    }
    const int id = int(m.id);
    if (id == IDM_ABOUT || id == IDM_EXIT || id == ID_SHUTDOWN) {
        // These wait for someone at the screen: the sender has its answer
        // once the command is taken, and the box follows.
        QMetaObject::invokeMethod(
            this, [this, id, lParam = m.lParam] { OnCommand(id, lParam); }, Qt::QueuedConnection);
        return;
    }
    // Other ids run at once, so the sender's answer follows the handling. An unknown id reaches
    // the default case and changes nothing.
    OnCommand(id, m.lParam);
}

bool WardexWindow::OnCommand(int wmId, qint64 lParam)
{
    // lcWardex lets only warnings through by default, so this trace is silent unless logging rules
    // enable debug for it.
    qCDebug(lcWardex, "wmId : %d \nwmEvent : %d\n", wmId, 0);
    switch (wmId) {
    case IDM_ABOUT:
        ask(Question::About);
        return true;
    case IDM_EXIT:
        // The box is still shown after a teardown, but m_destroyed keeps OnDestroy and finished
        // from running a second time.
        if (ask(Question::Exit) == IDOK && !m_destroyed) {
            OnDestroy();
            hide();
            // main connects finished to QCoreApplication::exit, so this ends the event loop with
            // code 0.
            Q_EMIT finished(0);
        }
        return true;
    case ID_SHOWMAIN:
        show();
        activateWindow();
        raise();
        showNormal();
        m_tray->hide();
        refreshDebugMenu();
        return true;
    case ID_SHOWDEBUG:
        if (m_cfg.ShowDebugWindow) {
            m_debugView->show();
            m_debugView->raise();
        }
        return true;
    case ID_HIDEDEBUG:
        m_debugView->hide();
        return true;
    case ID_CLOSEPROCESS:
        setStatus(QStringLiteral("正在执行关闭进程。需要一些钟时间，请稍后...\n"), true);
        for (const QString& name : m_cfg.ProcessList)
            if (KillWatchedProcess(name, m_cfg.Path, m_programDir, m_killGrace))
                WardexLog::write(QStringLiteral("%1: closed").arg(name));
        setStatus(QStringLiteral("执行关闭进程完毕。\n"), false);
        return true;
    case ID_STOPMONITOR:
        setStatus(QStringLiteral("正在执行停止监控。需要一些钟时间，请稍后...\n"), true);
        stopAll();
        // Cleared after the monitors stop, so later reloads only store the list.
        m_monitoring = false;
        m_actions.value(ID_STARTMONITOR)->setChecked(false);
        setStatus(QStringLiteral("执行停止监控完毕。\n"), false);
        return true;
    case ID_STARTMONITOR:
        setStatus(QStringLiteral("正在执行启动监控。需要一些钟时间，请稍后...\n"), true);
        // Set before startAll, so a reload from now on adds and removes monitors.
        m_monitoring = true;
        startAll();
        m_actions.value(ID_STARTMONITOR)->setChecked(true);
        setStatus(QStringLiteral("执行启动监控完毕。\n"), false);
        return true;
    case ID_SHUTDOWN:
        // lParam is passed through: a value of 1 forces the shut-down whatever the operator
        // answers next.
        if (ask(Question::Shutdown) == IDOK) OnShutdown(lParam);
        return true;
    case ID_RELOAD:
        LoadConfig();
        refreshDebugMenu();
        return true;
    case ID_WARNING: {
        // Started like a double click on it: from its own folder; a program
        // that is not there is passed over.
        const QString path = m_cfg.WarningProcPath;
        // The warning program gets the path as its single argument and its own folder as working
        // folder. The handle goes to ReapInBackground instead of being waited on here.
        ReapInBackground(SpawnArgs({path}, folderOf(path), m_programDir).handle);
        return true;
    }
    default:
        return false;
    }
}

void WardexWindow::OnShutdown(qint64 lParam)
{
    // Monitoring stops first so no watched program is restarted while the machine goes down.
    OnCommand(ID_STOPMONITOR, 0);
    // Without the debug window nobody is asked, and the answer counts as YES, so the shut-down is
    // forced.
    const int iRetVal = m_cfg.ShowDebugWindow ? ask(Question::ForcedShutdown) : IDYES;
    // lParam 1 with the answer NO still gives force true; YES always forces.
    const bool force = lParam == 1 || iRetVal == IDYES;
    if (iRetVal != IDYES && iRetVal != IDNO)
        return; // Cancel: nothing shuts down and monitoring stays stopped
    const QString command = ShutdownCommand(m_cfg.ShutdownCommand);
    WardexLog::write(QStringLiteral("shutting the computer down%1: %2")
                         .arg(force ? QStringLiteral(" (forced)") : QString(), command));
    // The exit is queued so OnShutdown returns first; IDM_EXIT still asks its own question before
    // ending.
    if (ShutdownWindows(force, command)) {
        QMetaObject::invokeMethod(
            this, [this] { OnCommand(IDM_EXIT, 1); }, Qt::QueuedConnection);
    } else {
        WardexLog::write(QStringLiteral("the shut-down was refused; closing the programs"));
        // When the shut-down fails, the watched programs are closed instead, and monitoring stays
        // stopped.
        OnCommand(ID_CLOSEPROCESS, 0);
    }
}

void WardexWindow::OnCopyData(quint64 nVal)
{
    setStatus(QString::asprintf("Receive WM_COPYDATA message. and  message value nVal = 0x%02llx\n",
                                static_cast<unsigned long long>(nVal)),
              false);
    // Values 0x10 and 0x11 start the prompt and 0 closes it; any other value only updates the
    // status text.
    if (nVal == 0x10 || nVal == 0x11) {
        // The command line is kept so closePrompt looks for the program that was started, even if
        // a reload changes PromptProcPath in between.
        m_szPromptCmd = m_cfg.PromptProcPath;
        ReapInBackground(SpawnProgram(m_szPromptCmd, m_programDir, m_programDir).handle);
    } else if (nVal == 0) {
        closePrompt();
    }
}

void WardexWindow::closePrompt()
{
    // splitCommand keeps a quoted path with blanks as one word: "\"C:\Prog Files\Msg.exe\" /x"
    // gives the name Msg.exe.
    const QStringList words = QProcess::splitCommand(m_szPromptCmd);
    const QString name = lastPart(words.value(0));
    if (name.isEmpty()) return;
    int status = NotFound;
    const ProcessHandle h = FindProcessByName(name, status, kEndAccess);
    // A handle that is not valid means no such process is running. A process that ends within
    // m_promptCloseWait (500 ms by default) is left alone.
    if (!h.isValid() || h.waitForEnd(m_promptCloseWait)) return;
    // A bounded number of tries: the watchdog must never hang on it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // At most three tries 100 ms apart, each with the m_killGrace grace period.
        if (EndProcess(h, m_killGrace)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void WardexWindow::OnTrayNotify()
{
    refreshDebugMenu();
}

void WardexWindow::OnDestroy()
{
    // Both closeEvent and the exit command arrive here; only the first call tears down.
    if (m_destroyed) return;
    m_destroyed = true;
    m_tray->hide();
    int code = -1;
    for (const QString& name : m_cfg.ProcessList) {
        // The loop stops as soon as the engine counts no monitors.
        if (m_engine.GetCount() <= 0) break;
        m_engine.StopMonitor(name, code);
        qCDebug(lcWardex, "thread return value : %08x\n", unsigned(code));
    }
    if (m_engine.GetCount() > 0) {
        // Any monitor still counted is stopped under the file name of [WatchDog] FullPath.
        m_engine.StopMonitor(lastPart(m_cfg.FullPath), code);
        qCDebug(lcWardex, "thread return value : %08x\n", unsigned(code));
    }
}

void WardexWindow::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // Minimising shows the tray icon only when showICon is exactly 1, and resets the status to the
    // title.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        if (m_cfg.showICon == 1) m_tray->show();
        setStatus(kTitle, false);
    }
}

void WardexWindow::closeEvent(QCloseEvent* e)
{
    // Closing the window ends the watchdog, as destroying it always did.
    e->accept();
    // After the exit command has torn down, a close does not emit finished again.
    if (m_destroyed) return;
    OnDestroy();
    Q_EMIT finished(0);
}

int WardexWindow::ask(Question q)
{
    // A caller-set asker answers with the same ids the boxes return.
    return m_asker ? m_asker(q) : askWithBox(q);
}

int WardexWindow::askWithBox(Question q)
{
    switch (q) {
    case Question::Exit:
    case Question::Shutdown: {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("警告"),
                        q == Question::Exit ? QStringLiteral("确定要退出监控系统")
                                            : QStringLiteral("确定要关闭系统"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        // Ok gives IDOK; Cancel, Escape or closing the box gives IDCANCEL.
        return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
    }
    case Question::ForcedShutdown: {
        ForcedShutdownDialog d;
        // The dialog returns the id its button passed to done().
        return d.exec();
    }
    case Question::About: {
        QDialog d;
        d.setWindowTitle(QStringLiteral("About"));
        auto* layout = new QVBoxLayout(&d);
        auto* icon = new QLabel;
        icon->setPixmap(d.style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
        layout->addWidget(icon);
        layout->addWidget(new QLabel(QStringLiteral("Quernal Version 1.0")));
        layout->addWidget(new QLabel(QStringLiteral("Copyright (C) Tavrine. All rights reserved.")));
        auto* ok = new QPushButton(QStringLiteral("OK"));
        QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
        layout->addWidget(ok);
        d.exec();
        // About always answers IDOK.
        return IDOK;
    }
    }
    // Reached only for a value outside the four questions.
    return IDCANCEL;
}
