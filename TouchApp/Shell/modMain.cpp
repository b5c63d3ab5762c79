/*
 * Runs the touch program's start-up in a fixed order and keeps the list of loaded top-level forms.
 * Main records each step in g_steps and takes the single-instance lock. It then reads config and
 * texts, opens the database (asking through hooks when that fails) and creates the global business
 * objects. After that come workstation, clock, display, desktop and preloaded screens. Forms join
 * g_forms through RegisterForm, either directly or through FormWatcher on Show. ReturnToTableView,
 * ActivateTopForm and UnloadAllForms walk that list from its newest end.
 */
#include "modMain.h"

#include "VbNumber.h"

#include "AppPath.h"
#include "QtTranslations.h"
#include "cLanguage.h"
#include "Clock.h"
#include "frmAlert.h"
#include "frmBackGround.h"
#include "frmMsgForm.h"
#include "modManagement.h"
#include "CAuxSystem.h"
#include "CHookManager.h"
#include "frmSetting.h"
#include "frmBillInfo.h"
#include "frmMenus.h"
#include "frmOrderMenu.h"
#include "frmTableStates.h"
#include "LocalAddress.h"
#include "modConfig.h"
#include "modDisplay.h"
#include "modOnLine.h"
#include "modPublic.h"
#include "SingleInstance.h"
#include "StartupMarker.h"
#include "VbFormat.h"

#include "CBusiness.h"
#include "CDictSystem.h"
#include "CMemberSystem.h"
#include "CUserRights.h"
#include "CWorkStation.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <ctime>
#include <memory>

Q_LOGGING_CATEGORY(lcStartup, "qov.startup", QtWarningMsg)

namespace {

// Step names of the current run, read through StartupSteps and cleared when Main starts.
QStringList g_steps;
std::unique_ptr<SingleInstance> g_instance;
// An entry turns null when its form is destroyed; LoadedForms skips such entries.
QList<QPointer<QWidget>> g_forms;

void step(const char* name)
{
    g_steps << QLatin1String(name);
    qCInfo(lcStartup) << "step" << name;
}

QString programName()
{
    return QStringLiteral("qovTouchApp");
}

// Top-level windows named "frm..." join the list of loaded forms when first
// shown, so dialogs need not register themselves. When one hides and leaves
// no window active, the newest form still shown becomes active.
class FormWatcher : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The filter sits on qApp, so it sees every object's events. It always returns false, so
        // no event is swallowed.
        if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (!w->isWindow() || !w->objectName().startsWith(QLatin1String("frm"))) return false;
            if (e->type() == QEvent::Show)
                RegisterForm(w);
            else if (const QWidget* active = QApplication::activeWindow();
                     !active || active == w || !active->isVisible())
                ActivateTopForm(); // the screen below takes over
        }
        return false;
    }
};

void watchForms()
{
    // The static QPointer keeps a second call from installing a second filter.
    static QPointer<FormWatcher> watcher;
    if (!watcher && qApp) {
        watcher = new FormWatcher(qApp);
        qApp->installEventFilter(watcher);
    }
}

QWidget* formNamed(const QString& name)
{
    for (const QPointer<QWidget>& f : g_forms)
        if (f && f->objectName() == name) return f;
    return nullptr;
}

void hideForm(const QString& name)
{
    if (QWidget* f = formNamed(name); f && f->isVisible()) f->hide();
}

void unloadForm(QWidget* f)
{
    // The form leaves the list before it is rejected or closed, so no later walk meets it again.
    g_forms.removeAll(QPointer<QWidget>(f));
    if (auto* d = qobject_cast<QDialog*>(f))
        d->reject(); // a dialog in its ShowMe returns and is released there
    else
        f->close();
}

void showDesktop()
{
    auto* w = new frmBackGround;
    // Registered before it is shown and before the screens are preloaded, so the desktop is the
    // oldest entry, which ends every walk from the top.
    RegisterForm(w);
    // The start-up benchmark's end point (off unless asked for).
    StartupMarker::watchFirstPaint(w, QStringLiteral("frmBackGround"));
    w->ShowMe();
}

// The table floor, bill view, ordering screen and sold-out screen, loaded
// hidden in this order, so the first login answers at once.
void preloadScreens()
{
    frmTableStates::Instance();
    frmBillInfo::Instance();
    frmOrderMenu::Instance();
    frmMenus::Instance();
}

bool setSystemClock(const QDateTime& t)
{
    // Only a process with the right (root or CAP_SYS_TIME) may; others keep
    // the offset in the program's clock.
    timespec ts{};
    const qint64 ms = t.toMSecsSinceEpoch();
    ts.tv_sec = time_t(ms / 1000);
    // 5123 ms gives tv_sec 5 and tv_nsec 123000000.
    ts.tv_nsec = long(ms % 1000) * 1000000L;
    // True only when the system call succeeded; SetClockFromServer then measures the offset again.
    return ::clock_settime(CLOCK_REALTIME, &ts) == 0;
}

MainHooks defaultHooks()
{
    MainHooks h;
    // The answer of frmMsgForm decides whether Main goes on to the settings dialog.
    h.AskConnectionSetup = [](const QString& message) { return frmMsgForm::ShowMe(message, 0); };
    h.ShowConnectionSetting = [] {
        qCCritical(lcStartup).noquote() << "no database connection:" << gConnectionError;
        return frmSetting::ShowMe();
    };
    h.SetSystemClock = setSystemClock;
    h.ReportProblem = [](const QString& message) { frmAlert::ShowMe(message, 8000); };
    return h;
}

} // namespace

MainHooks& StartupHooks()
{
    // Built on first use and returned by reference, so callers can replace a hook before Main
    // runs.
    static MainHooks hooks = defaultHooks();
    return hooks;
}

const QStringList& StartupSteps()
{
    return g_steps;
}

void RegisterForm(QWidget* form)
{
    if (!form || g_forms.contains(QPointer<QWidget>(form))) return;
    // Entries of destroyed forms are pruned before each append.
    g_forms.removeAll(QPointer<QWidget>());
    g_forms.append(form);
}

QList<QWidget*> LoadedForms()
{
    QList<QWidget*> out;
    for (const QPointer<QWidget>& f : g_forms)
        if (f) out << f.data();
    return out;
}

void InitLanguage()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrine"),
                    QStringLiteral("Tavrine"));
    // Nearest whole number, halves to the even one.
    gLanguageID =
        int(std::nearbyint(VbNumber::Val(store.value(QStringLiteral("Language/Language"), "0").toString())));

    // The earlier language object is replaced, so InitLanguage can run more than once.
    delete gLanguage;
    gLanguage = new cLanguage(QString(), AppPath());
    gLanguage->setLanguage(gLanguageID);
    // Qt's own buttons and dialogs in the same language.
    InstallQtTranslations(gLanguageID);
    gLanguage->Section = QStringLiteral("Main");
    auto text = [](const char* key, const QString& def) {
        return gLanguage->getValue(QLatin1String(key), QString(), def);
    };
    gMsgConnectionFault = text("Msg_ConnectionFault", QStringLiteral("数据库连接失败,请检查配置是否正确.\r"
                                                                     "是否要进入数据库连接配置界面?"));
    gMsgWorkStationID = text("Msg_WorkStationID", QStringLiteral("100"));
    gMsgWorkStationName = text("Msg_WorkStationName", QStringLiteral("默认站点"));
    gMsgCookwayList = text("Msg_CookwayList", QStringLiteral("做法"));
    gMsgCookwayListSelect = text("Msg_CookwayList_Select", QStringLiteral("请选择做法"));
    gCurrencySign = text("Msg_Currency", QStringLiteral("￥"));
    gMsgOpenPortError = text("Msg_OpenPort_Error", QStringLiteral("打开端口错误"));
    gMsgClosePortError = text("Msg_ClosePort_Error", QStringLiteral("关闭端口错误"));
    // Texts of other modules read at start-up (presence, exit menu).
    LoadManagementMessages();
    LoadOnLineMessages();
}

void SetHelpFile()
{
    gHelpFile.clear();
    // The first file that exists wins, help.chm before help/index.html; with neither, gHelpFile
    // stays empty.
    for (const char* name : {"help.chm", "help/index.html"}) {
        const QString f = AppFile(QLatin1String(name));
        if (QFile::exists(f)) {
            gHelpFile = f;
            break;
        }
    }
}

void SetHelpContext(QWidget* frm, const QString& sHelpID)
{
    if (!frm) return;
    int number = 0;
    if (QFile::exists(AppFile(QStringLiteral("help.chm"))) ||
        QFile::exists(AppFile(QStringLiteral("help/index.html")))) {
        // The leading digits form the number: "123abc" gives 123, "abc" gives 0. Without any help
        // file the number stays 0.
        for (const QChar c : sHelpID) {
            if (c < '0' || c > '9') break;
            number = number * 10 + (c.unicode() - '0');
        }
    }
    frm->setProperty("HelpContextID", number);
}

QString AppTitleFor(int languageID)
{
    switch (languageID) {
    case 2:
        return QStringLiteral("餐飲管理系統 - 觸摸屏點菜");
    case 3:
        return QStringLiteral("Restaurant Manager - Touch POS");
    default:
        return QStringLiteral("餐饮管理系统 - 触摸屏点菜");
    }
}

void SetAppTitle()
{
    QGuiApplication::setApplicationDisplayName(AppTitleFor(gLanguageID));
}

// The station record of the user-rights library, when it is there.
static bool loadWorkStationRecord(const QString& id, QString* foundID, QString* foundName)
{
    CWorkStation station(gConnection);
    // On failure the outputs are left untouched, and the caller keeps its own values.
    if (!station.Load(id)) return false;
    *foundID = station.WorkStationID();
    *foundName = station.WorkStationName();
    return true;
}

void LoadWorkStation()
{
    if (gBusiness) {
        gWorkStationID = gBusiness->Setting().GetSetting(901, gMsgWorkStationID);
        gWorkStationName = gBusiness->Setting().GetSetting(902, gMsgWorkStationName);
    }
    if (gWorkStationID.isEmpty()) gWorkStationID = gMsgWorkStationID;
    QString id, name;
    // A record found in the database replaces both the id and the name.
    if (loadWorkStationRecord(gWorkStationID, &id, &name)) {
        gWorkStationID = id;
        gWorkStationName = name;
    }
    if (gWorkStationName.isEmpty()) gWorkStationName = gMsgWorkStationName;
    // The values chosen are written back to settings 901 and 902 and passed to the business
    // object.
    if (gBusiness) {
        gBusiness->Setting().SetSetting(901, gWorkStationID);
        gBusiness->Setting().SetSetting(902, gWorkStationName);
        gBusiness->setWorkStationID(gWorkStationID);
    }
}

void SetClockFromServer()
{
    bool fromServer = false;
    const QDateTime server = GetSystemDate(&fromServer);
    // Without a server time the program clock's offset is left as it was.
    if (!fromServer) return;
    qint64 offset = QDateTime::currentDateTime().msecsTo(server);
    // Set the PC clock only when it is really off: a second's difference is
    // the time the query took.
    if (qAbs(offset) > 2000 && StartupHooks().SetSystemClock && StartupHooks().SetSystemClock(server))
        offset = QDateTime::currentDateTime().msecsTo(server);
    // A difference within 2000 ms counts as none.
    if (qAbs(offset) <= 2000) offset = 0;
    SystemClock::instance().setServerOffsetMs(offset);
}

// The data-dictionary, auxiliary and member systems only take the
// connection.
static void createSystemObjects()
{
    // Each global is deleted before it is replaced, so repeated calls leave no second object.
    delete gDictSystem;
    gDictSystem = new CDictSystem;
    gDictSystem->SetConnection(gConnection);
    delete gAuxSystem;
    gAuxSystem = new CAuxSystem;
    gAuxSystem->SetConnection(gConnection);
    delete gMemberSystem;
    gMemberSystem = new CMemberSystem;
    gMemberSystem->SetConnection(gConnection);
}

// The user-rights object: the connection, no folder, language 0.
static void createUserRights()
{
    delete gUserRights;
    gUserRights = new CUserRights;
    // A failure is only logged; the object stays in gUserRights.
    if (!gUserRights->Init(gConnection, QString(), 0))
        qCCritical(lcStartup) << "the user rights cannot work on this database";
}

void CreateBusinessObjects()
{
    createSystemObjects();
    createUserRights();
    delete gBusiness;
    // gBusiness is created after the system objects and user rights.
    gBusiness = new CBusiness;
    if (!gBusiness->Init(gConnection))
        qCCritical(lcStartup) << "the business objects cannot work on this database";
}

bool ReturnToTableView()
{
    // Newest form first. Dialogs are unloaded; each main screen met hides
    // itself and the screens above it (they stay loaded); the floor hides
    // them all. A message box, or the desktop, ends the walk.
    bool done = true;
    const auto hideAll = [](std::initializer_list<const char*> names) {
        for (const char* n : names)
            hideForm(QLatin1String(n));
    };
    int kept = 0;
    // Each step either removes one form or counts one more as kept, so n steps are enough to reach
    // the bottom.
    const int n = int(LoadedForms().size());
    for (int step = 0; step < n; ++step) {
        const QList<QWidget*> forms = LoadedForms();
        // Kept screens stay in the list, so the form looked at next is the one below them. Take
        // [frmBackGround, frmTableStates, frmBillInfo, dialog]. The dialog is unloaded. Then
        // frmBillInfo hides (kept 1). frmTableStates hides all (kept 2). Then pos 0, the desktop,
        // ends the walk.
        const int pos = int(forms.size()) - 1 - kept;
        if (pos < 0) break;
        QWidget* f = forms[pos];
        const QString name = f->objectName();
        if (name == QLatin1String("frmBackGround")) break;
        if (name == QLatin1String("frmAlert") || name == QLatin1String("frmMsgForm")) {
            // A message form stops the walk; the forms above it have already been handled, and
            // false is returned.
            done = false;
            break;
        }
        if (name == QLatin1String("frmOrderMenu")) {
            hideAll({"frmOrderMenu"});
            ++kept;
        } else if (name == QLatin1String("frmBillInfo")) {
            hideAll({"frmOrderMenu", "frmBillInfo"});
            ++kept;
        } else if (name == QLatin1String("frmMenus")) {
            hideAll({"frmMenus"});
            ++kept;
        } else if (name == QLatin1String("frmTableStates")) {
            hideAll({"frmOrderMenu", "frmBillInfo", "frmMenus", "frmTableStates"});
            ++kept;
        } else {
            unloadForm(f);
        }
    }
    ActivateTopForm();
    return done;
}

void ActivateTopForm()
{
    const QList<QWidget*> forms = LoadedForms();
    for (auto it = forms.crbegin(); it != forms.crend(); ++it) {
        QWidget* f = *it;
        // The newest form that is still shown is the one activated; one already active is not
        // raised again.
        if (!f->isVisible() || f->isHidden()) continue;
        if (QApplication::activeWindow() != f) {
            f->raise();
            f->activateWindow();
        }
        return;
    }
}

void UnloadAllForms()
{
    // Forms go newest first, one per step, and the count bounds the loop.
    const int n = LoadedForms().size();
    for (int i = 0; i < n; ++i) {
        const QList<QWidget*> forms = LoadedForms();
        if (forms.isEmpty()) return;
        QWidget* f = forms.last();
        unloadForm(f);
        // A plain window closes without deleting itself unless it asked to.
        g_forms.removeAll(QPointer<QWidget>(f));
    }
}

QString GetLocalIP()
{
    return FirstLocalIPv4();
}

MainResult Main()
{
    g_steps.clear();
    MainHooks& hooks = StartupHooks();

    step("SingleInstance");
    const QString key = SingleInstance::keyFor(programName(), AppPath());
    // The lock object is reused when Main runs again with the same key; otherwise a new one
    // replaces it.
    if (!g_instance || !g_instance->lockFilePath().contains(key))
        g_instance = std::make_unique<SingleInstance>(key);
    // When another instance holds the lock, Main returns before any form, file or connection is
    // touched.
    if (!g_instance->tryAcquire()) return MainResult::SecondInstance;
    watchForms();

    step("ReadConfig");
    ReadConfig();
    step("SaveConfig");
    // The save result is kept and reported only after the desktop is up.
    const bool configSaved = SaveConfig();
    if (!configSaved) qCCritical(lcStartup).noquote() << "cannot write" << MainIniPath();

    step("InitLanguage");
    InitLanguage();
    step("SetHelpFile");
    SetHelpFile();
    step("SetAppTitle");
    SetAppTitle();

    step("OpenConnection");
    // On failure: ask, then show the settings dialog, then try once more. A missing hook or any
    // refusal ends with Ended.
    if (!OpenConnection()) {
        step("AskConnectionSetup");
        if (!hooks.AskConnectionSetup || !hooks.AskConnectionSetup(gMsgConnectionFault))
            return MainResult::Ended;
        step("ShowConnectionSetting");
        if (!hooks.ShowConnectionSetting || !hooks.ShowConnectionSetting()) return MainResult::Ended;
        step("OpenConnection");
        if (!OpenConnection()) return MainResult::Ended;
    }

    step("CreateBusinessObjects");
    CreateBusinessObjects();

    step("TimesUp");
    QString timesUp = QStringLiteral("0");
    if (gBusiness) timesUp = gBusiness->Setting().GetSetting(903, QStringLiteral("0"));
    gTimesUp = VbNumber::Val(timesUp);
    // Values 1 to 10 become 10 and values above 3600 become 3600; 0 and negatives stay. "5" gives
    // 10 and "7200" gives 3600. The result is written back.
    if (gTimesUp > 0 && gTimesUp <= 10)
        gTimesUp = 10;
    else if (gTimesUp > 3600)
        gTimesUp = 3600;
    if (gBusiness) gBusiness->Setting().SetSetting(903, Format(gTimesUp, QString()));

    step("ExitAfterOrderMenu");
    // False when there is no gBusiness.
    gExitAfterOrderMenu = gBusiness && gBusiness->Control().CheckControl(802);

    step("LoadWorkStation");
    LoadWorkStation();
    step("SetClockFromServer");
    SetClockFromServer();
    step("OpenDisplay");
    OpenDisplay();

    // The wait cursor covers the desktop and the preloads and is restored before any problem is
    // reported.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    step("ShowDesktop");
    showDesktop();
    step("PreloadScreens");
    preloadScreens();
    QApplication::restoreOverrideCursor();
    if (!configSaved && hooks.ReportProblem) {
        step("ReportProblem");
        // AppExeName and Section are set again because other readers, such as FormText, change
        // them.
        gLanguage->AppExeName = gLanguage->programName();
        gLanguage->Section = QStringLiteral("Main");
        hooks.ReportProblem(gLanguage->getValue(QStringLiteral("Msg_ConfigNotSaved"), QString(),
                                                QStringLiteral("配置文件无法保存:")) +
                            QLatin1Char('\n') + MainIniPath());
    }
    step("Running");
    // The windows are up; Main itself enters no event loop.
    return MainResult::Running;
}
