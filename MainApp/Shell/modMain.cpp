/*
 * Runs the back office's start-up in a fixed order and holds the routines the rest of the program
 * calls. Main reads and rewrites the connection settings and language number, applies the command
 * line, builds the language object and the edition texts, shows the splash, and opens the
 * database, offering the connection setup once if that fails. It then loads the work station and
 * the user rights and hands over to the login dialog. Main records each step in g_steps and the
 * log. The splash and Main meet through gSplashMayClose and gSplashClosed, so neither the
 * connection question nor the login appears while the splash is still up.
 */
#include "modMain.h"

#include "AppPath.h"
#include "QtTranslations.h"
#include "CDictSystem.h"
#include "CSetting.h"
#include "CUserRights.h"
#include "CWorkStation.h"
#include "cLanguage.h"
#include "frm_sm_Config.h"
#include "frm_sm_Login.h"
#include "frmMain.h"
#include "frmWelcome.h"
#include "modMsgBox.h"
#include "modPublic.h"
#include "VbNumber.h"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QPainter>

#include <cmath>

Q_LOGGING_CATEGORY(lcMainStartup, "qov.startup", QtWarningMsg)

namespace {

// Step names of the latest Main only: cleared when Main starts, read through StartupSteps.
QStringList g_steps;

// Logged at info level, while the category's default threshold is QtWarningMsg, so these lines
// show only when that category is enabled.
void step(const char* name)
{
    g_steps << QLatin1String(name);
    qCInfo(lcMainStartup) << "step" << name;
}

const QString kTavrine = QStringLiteral("Tavrine");

// Lets the splash close, then blocks until it has. The loop calls WaitForClose again whenever it
// returns while gSplashClosed is still false.
void splashHandshake()
{
    gSplashMayClose = true;
    while (!gSplashClosed) {
        frmWelcome::WaitForClose();
    }
}

} // namespace

const QStringList& StartupSteps()
{
    return g_steps;
}

// The default marks every top-level frmMain as allowed to close before closing all windows, then
// stops the event loop with code 0. An empty hook makes EndProgram do nothing.
std::function<void()>& EndProgramHook()
{
    static std::function<void()> hook = [] {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* w : windows)
            if (auto* main = qobject_cast<frmMain*>(w)) main->setAllowClose(true);
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    };
    return hook;
}

void EndProgram()
{
    // Checked first because calling an empty std::function throws.
    if (EndProgramHook()) EndProgramHook()();
}

void ReadConnection()
{
    ReadConfig();
    const QString stored = GetSetting(kTavrine, QStringLiteral("Language"), QStringLiteral("Language"),
                                      QStringLiteral("0"));
    // Lenient numeric parse, nearest whole number with halves to even; a
    // number outside 0-3 (a hand-edited store) counts as 0.
    const int n = int(std::nearbyint(VbNumber::Val(stored)));
    // Worked example: "2.5" gives 2.5, rounds to 2 and selects language 2, while "3.5" rounds to
    // 4, falls outside 0-3 and becomes 0.
    gLanguageID = (n >= 0 && n <= 3) ? n : 0;
}

bool SaveConnection()
{
    bool ok = SaveConfig();
    // SaveSetting sits before "&& ok", so the store is written even when MAIN.INI failed; the
    // result is false if either write failed.
    ok = SaveSetting(kTavrine, QStringLiteral("Language"), QStringLiteral("Language"),
                     QString::number(gLanguageID)) &&
         ok;
    return ok;
}

void ApplyCommandLine(const QStringList& arguments)
{
    // The whole command line must be exactly one switch, compared case-insensitively. {"/CHT"}
    // becomes "/cht" and selects language 2, while "x -eng" matches nothing and changes nothing.
    const QString word = arguments.join(QLatin1Char(' ')).trimmed().toLower();
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (word == QLatin1String(n)) return true;
        return false;
    };
    int language = -1;
    if (is({"eng", "/eng", "-eng"}))
        language = 3;
    else if (is({"big", "cht", "/big", "/cht", "-big", "-cht"}))
        language = 2;
    else if (is({"gb", "chs", "/gb", "/chs", "-gb", "-chs"}))
        language = 1;
    else if (is({"ml", "/ml", "-ml"}))
        gShowLanguage = true;
    // Only a language switch is stored; "ml" sets gShowLanguage alone. The stored number overrides
    // the one ReadConnection read, for this run and later ones.
    if (language >= 0) {
        gLanguageID = language;
        SaveSetting(kTavrine, QStringLiteral("Language"), QStringLiteral("Language"), QString::number(language));
    }
}

static cLanguage* newLanguage(int number)
{
    auto* lang = new cLanguage(gAppExeName, AppPath(), cLanguage::Escaping::Plain);
    lang->setBareOutsideRange(true);
    lang->setLanguage(number);
    return lang;
}

void EnsureLanguage()
{
    // Keeps an existing object; only InitLanguage replaces it.
    if (!gLanguage) gLanguage = newLanguage(0);
}

void InitLanguage()
{
    // Each call rebuilds the object for gLanguageID and reinstalls Qt's own translations. Texts
    // missing from the "Main" section fall back to the given defaults.
    delete gLanguage;
    gLanguage = newLanguage(gLanguageID);
    InstallQtTranslations(gLanguageID);
    gLanguage->Section = QStringLiteral("Main");
    auto text = [](const char* key, const QString& def) {
        return gLanguage->getValue(QLatin1String(key), QString(), def);
    };
    gMsgTitle = text("Msg_Title", QStringLiteral("提示"));
    gMsgConnectionFault = text("Msg_ConnectionFault", QStringLiteral("数据库连接失败,请检查配置是否正确.是否要进入数据库连接配置界面?"));
    // LoadWorkStation falls back on these two defaults, so InitLanguage must run before it.
    gDefaultStationID = text("Msg_WorkStationID", QStringLiteral("100"));
    gDefaultStationName = text("Msg_WorkStationName", QStringLiteral("默认站点"));
}

void SetHelpFile()
{
    gHelpFile.clear();
    // The HTML index wins over the .chm file; gHelpFile stays empty when neither exists.
    for (const char* name : {"help/index.html", "help.chm"}) {
        const QString f = AppFile(QLatin1String(name));
        if (QFile::exists(f)) {
            gHelpFile = f;
            break;
        }
    }
}

void ShareConnection(bool share)
{
    // false hands over a default-constructed, invalid connection.
    CDictSystem::setConnection(share ? gConnection : QSqlDatabase());
}

void LoadWorkStation()
{
    // The ID and name stored under 901 and 902 are read first, and an empty ID becomes the
    // default. A work-station record found for that ID then replaces both. An empty name becomes
    // the default, and the result is written back under the same numbers.
    ShareConnection(true);
    CSetting setting(gConnection, AppPath(), gProductTitle);
    gWorkStationID = setting.GetSetting(901, gDefaultStationID);
    gWorkStationName = setting.GetSetting(902, gDefaultStationName);
    if (gWorkStationID.isEmpty()) gWorkStationID = gDefaultStationID;
    CWorkStation station(gConnection);
    if (station.Load(gWorkStationID)) {
        gWorkStationID = station.WorkStationID();
        gWorkStationName = station.WorkStationName();
    }
    if (gWorkStationName.isEmpty()) gWorkStationName = gDefaultStationName;
    setting.SetSetting(901, gWorkStationID);
    setting.SetSetting(902, gWorkStationName);
}

QString ProductTitleFor(int languageID)
{
    // Only 2 and 3 have their own titles; every other number, 0 and 1 included, gets the default.
    switch (languageID) {
    case 2:
        return QStringLiteral("餐飲管理系統 - 後台管理");
    case 3:
        return QStringLiteral("Restaurant Manager - Back Office");
    default:
        return QStringLiteral("餐饮管理系统 - 后台管理");
    }
}

void ApplyEdition()
{
    gBuildNo = QStringLiteral("B20070120");
    gEditionCode = 5000;
    gSplashEnabled = true;
    // Maps 2 to 2, 3 to 3 and any other language to 1; it picks the company name and captions
    // below.
    const int column = gLanguageID == 2 ? 2 : gLanguageID == 3 ? 3 : 1;
    gProductTitle = ProductTitleFor(gLanguageID);
    gCompanyName = column == 2   ? QStringLiteral("泰維林餐飲軟體")
                   : column == 3 ? QStringLiteral("Tavrine Restaurant Software")
                                 : QStringLiteral("泰维林餐饮软件");
    gCompanyPhone = QStringLiteral("400-000-0000");
    gWebSite = QStringLiteral("www.example.com");
    gWebCaption1 = column == 2 ? QStringLiteral("公司網站：") : column == 3 ? QStringLiteral("Website:") : QStringLiteral("公司网站：");
    gWebURL1 = QStringLiteral("https://www.example.com/");
    gWebCaption2.clear();
    gWebURL2.clear();
    gWebCaption3.clear();
    gWebURL3.clear();
    gPhoneCaption1 = column == 2 ? QStringLiteral("聯繫電話：") : column == 3 ? QStringLiteral("Phone:") : QStringLiteral("联系电话：");
    gPhone1 = gCompanyPhone;
    gPhoneCaption2.clear();
    gPhone2 = QStringLiteral("400-000-0001");
    // MsgBox uses this display name as its title whenever a caller passes none.
    QGuiApplication::setApplicationDisplayName(gProductTitle);
}

QPixmap LoadLogo()
{
    // One logo per edition, numbered edition code + 1; this edition has 5001.
    if (gEditionCode + 1 != 5001) return QPixmap();
    // Drawn on the first call only; later calls return the same cached picture.
    static QPixmap logo;
    if (logo.isNull()) {
        QPixmap p(240, 72);
        p.fill(QColor(0x1f, 0x3a, 0x5f));
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setBrush(QColor(0xe8, 0xa3, 0x3d));
        g.setPen(Qt::NoPen);
        g.drawEllipse(QRectF(12, 12, 48, 48));
        g.setPen(Qt::white);
        QFont f = g.font();
        f.setPixelSize(26);
        f.setBold(true);
        g.setFont(f);
        g.drawText(QRectF(72, 0, 160, 72), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Tavrine"));
        g.end();
        logo = p;
    }
    return logo;
}

MainResult Main()
{
    g_steps.clear();
    step("ReadConnection");
    ReadConnection();
    step("SaveConnection");
    const bool saved = SaveConnection();

    step("CommandLine");
    ApplyCommandLine(QCoreApplication::arguments().mid(1));
    step("InitLanguage");
    InitLanguage();
    step("SetHelpFile");
    SetHelpFile();
    step("ApplyEdition");
    ApplyEdition();
    // Reported only after InitLanguage and ApplyEdition, so the text and title are in the chosen
    // language.
    if (!saved) {
        step("ReportConfigNotSaved");
        MsgBox(nullptr,
               gLanguage->getValue(QStringLiteral("Msg_ConfigNotSaved"), QString(),
                                   QStringLiteral("配置文件无法保存：")) +
                   QLatin1Char('\n') + MainIniPath(),
               QMessageBox::Ok, QMessageBox::Warning, gMsgTitle);
    }

    // Set when the connection-failure path has already done the handshake, so it is not repeated
    // at the login.
    bool splashDone = false;
    if (gSplashEnabled) {
        step("Splash");
        // Cleared before the splash shows, so the splash stays up until Main reaches
        // splashHandshake.
        gSplashMayClose = false;
        frmWelcome::ShowMe();
    }

    step("OpenConnection");
    // Only one retry after the setup dialog; a No, a cancelled dialog or a second failure ends
    // start-up with Ended.
    if (!OpenConnection()) {
        if (gSplashEnabled) {
            splashHandshake();
            splashDone = true;
        }
        step("AskConnectionSetup");
        if (MsgBox(nullptr, gMsgConnectionFault, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
                   gMsgTitle) != QMessageBox::Yes)
            return MainResult::Ended;
        step("ShowConnectionSetting");
        if (!frm_sm_Config::ShowMe()) return MainResult::Ended;
        step("OpenConnection");
        if (!OpenConnection()) return MainResult::Ended;
    }

    step("LoadWorkStation");
    LoadWorkStation();
    step("CreateUserRights");
    // A failing Init is only logged; start-up still goes on to the login.
    delete gUserRights;
    gUserRights = new CUserRights;
    if (!gUserRights->Init(gConnection, AppPath(), gLanguageID))
        qCCritical(lcMainStartup) << "the user rights cannot work on this database";
    if (gSplashEnabled && !splashDone) splashHandshake();

    step("Login");
    frm_sm_Login::ShowStartup();
    // ShowStartup returns nothing, so success is judged by a main window that exists and is
    // visible.
    if (!frmMain::instance() || !frmMain::instance()->isVisible()) {
        step("Ended");
        return MainResult::Ended;
    }
    step("Running");
    return MainResult::Running;
}
