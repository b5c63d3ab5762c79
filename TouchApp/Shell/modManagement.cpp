/*
 * Runs the leave, shut-down and restart choices from check to exit. The menu's choice goes to
 * RunSessionChoice, which asks for a supervisor code and checks that code's right in the rights
 * store while the connection is alive, and otherwise asks a timed confirmation. QuitApplication
 * then saves settings, closes the customer display, unloads the forms, runs the power command for
 * non-zero flags and ends through EndProgramHook. The texts of each choice sit in g_texts:
 * built-in defaults first, which LoadManagementMessages then reads over from the language section.
 */
#include "modManagement.h"

#include "cLanguage.h"
#include "frmAlert.h"
#include "frmCheckUser.h"
#include "frmManagement.h"
#include "frmMsgForm.h"
#include "IniFile.h"
#include "modConfig.h"
#include "modDisplay.h"
#include "modLanguage.h"
#include "modMain.h"
#include "modPublic.h"

#include "CUserRights.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>

Q_LOGGING_CATEGORY(lcManagement, "qov.management")

namespace {

struct SessionTexts
{
    QString title, confirm, privilege;
};
// Indexed by the menu's choice number 1 to 3; entry 0 is never filled or read.
SessionTexts g_texts[4];

struct ChoiceRule
{
    int right;
    int flags;
};
// Entry i holds the right checked for choice i and the exit flags it ends with. Choice 1 ends with
// ewxLogOff (0), so QuitApplication runs no power command for it.
constexpr ChoiceRule kRules[4] = {{0, 0}, {2023, ewxLogOff}, {2024, ewxPowerOff}, {2025, ewxReboot}};

void defaultTexts()
{
    // A filled title in entry 1 means the defaults are already in. Returning here keeps a second
    // call from overwriting texts that LoadManagementMessages has already loaded.
    if (!g_texts[1].title.isEmpty()) return;
    g_texts[1] = {QStringLiteral("退出本系统"), QStringLiteral("确定要退出本系统吗？"),
                  QStringLiteral("不允许退出本系统：您的权限不足！")};
    g_texts[2] = {QStringLiteral("关闭计算机"), QStringLiteral("确定要关闭计算机吗？"),
                  QStringLiteral("不允许关闭计算机：您的权限不足！")};
    g_texts[3] = {QStringLiteral("重启计算机"), QStringLiteral("确定要重启计算机吗？"),
                  QStringLiteral("不允许重启计算机：您的权限不足！")};
}

} // namespace

std::function<void(int)>& EndProgramHook()
{
    // The default ends the Qt event loop with the given code; tests put in a hook of their own.
    static std::function<void(int)> hook = [](int code) { QCoreApplication::exit(code); };
    return hook;
}

void LoadManagementMessages()
{
    defaultTexts();
    cLanguage& lang = FormLanguage();
    lang.AppExeName = lang.programName();
    lang.Section = QStringLiteral("modManagement");
    const char* keys[4] = {nullptr, "Msg_ExitApp", "Msg_ShutDown", "Msg_Reset"};
    for (int i = 1; i <= 3; ++i) {
        const QString key = QLatin1String(keys[i]);
        SessionTexts& t = g_texts[i];
        t.title = lang.getValue(key, QString(), t.title);
        t.confirm = lang.getValue(key + QStringLiteral("_Confirm"), QString(), t.confirm);
        t.privilege = lang.getValue(key + QStringLiteral("_Privilege"), QString(), t.privilege);
    }
}

void ManageSession()
{
    RunSessionChoice(frmManagement::ShowMe());
}

void RunSessionChoice(int choice)
{
    // Any other number, such as a cancelled menu's, returns before any check or text is touched.
    if (choice < 1 || choice > 3) return;
    defaultTexts();
    const ChoiceRule rule = kRules[choice];
    const SessionTexts& texts = g_texts[choice];
    if (IsConnectionAlive()) {
        const QString code = frmCheckUser::ShowMe(texts.title);
        // An empty code means the supervisor check was left, so nothing happens.
        if (code.isEmpty()) return;
        // With no rights store present, the right counts as missing and the refusal is shown.
        if (!gUserRights || !gUserRights->HasRight(code, rule.right)) {
            frmAlert::ShowMe(texts.privilege, 4000);
            return;
        }
    } else if (!frmMsgForm::ShowMe(texts.confirm, 6000)) {
        // No rights store to ask without the database: the confirmation is all.
        return;
    }
    QuitApplication(rule.flags);
}

QStringList ShutDownCommand(int flags)
{
    // Only 8 and 2 give a command; 0 or any other value gives an empty list.
    if (flags != ewxPowerOff && flags != ewxReboot) return {};
    QString program = qEnvironmentVariable("QOV_POWER_COMMAND");
    if (program.trimmed().isEmpty())
        program = ReadINI(QStringLiteral("PowerCommand"), QString(), MainIniPath(), QStringLiteral("TouchApp"));
    QStringList cmd = QProcess::splitCommand(program);
    // An empty setting falls back to systemctl. For example, PowerCommand "sudo systemctl" with
    // flags 2 gives the list sudo, systemctl, reboot.
    if (cmd.isEmpty()) cmd << QStringLiteral("systemctl");
    // Orderly: other programs are asked to close, never killed.
    cmd << (flags == ewxPowerOff ? QStringLiteral("poweroff") : QStringLiteral("reboot"));
    return cmd;
}

bool ShutDownWindows(int flags)
{
    QStringList cmd = ShutDownCommand(flags);
    if (cmd.isEmpty()) return false;
    const QString program = cmd.takeFirst();
    // QProcess::execute blocks until the command ends. It answers -2 when the command cannot be
    // started and -1 when it crashes, so both count as failure.
    const int rc = QProcess::execute(program, cmd);
    if (rc != 0) qCWarning(lcManagement) << "the power command" << program << cmd << "answered" << rc;
    return rc == 0;
}

void QuitApplication(int flags)
{
    // This order saves MAIN.INI and closes the display before the windows go. The power command
    // runs only after every form is unloaded, and its result does not stop the program from
    // ending.
    SaveConfig();
    CloseDisplay();
    UnloadAllForms();
    if (flags != 0) ShutDownWindows(flags);
    // A cleared hook leaves the program running here.
    if (EndProgramHook()) EndProgramHook()(0);
}
