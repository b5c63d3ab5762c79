// The main window's own administration commands.
#include "frmMain.h"

#include "AppPath.h"
#include "CUserRights.h"
#include "cLanguage.h"
#include "frm_Help_About.h"
#include "frm_Help_Tip.h"
#include "frm_sm_Config.h"
#include "frm_sm_Login.h"
#include "frmSqlMonitor.h"
#include "modDAO.h"
#include "modMain.h"
#include "modMsgBox.h"
#include "modPublic.h"
#include "modPrograms.h"

#include <QMdiArea>

// Both start commands pass a program name to StartProgram and return at once; the main window
// itself is left as it is.
void frmMain::mnu_Operate_Floor_Click()
{
    StartProgram(QStringLiteral("qovTouchApp"));
}

void frmMain::mni_ExDataEXE_Click()
{
    StartProgram(QStringLiteral("qovExDataEXE"));
}

void frmMain::mnu_Operate_Exit_Click()
{
    // Set first so that Unload closes the main window itself as well as every child window.
    mbAllowClose = true;
    Unload();
}

void frmMain::mnu_Admin_ReLogin_Click()
{
    // False while the login runs, so that Unload closes only the child windows and the main window
    // stays open for the new user; it is set back to True whatever the login returns.
    mbAllowClose = false;
    Unload();
    // The login dialog rebuilds the objects for the new user; a cancelled
    // (or closed) login ends the program.
    if (frm_sm_Login::ShowRelogin(this)) RefreshView();
    mbAllowClose = true;
}

void frmMain::mnu_Admin_Option_Click()
{
    mbAllowClose = false;
    Unload();
    // Only an accepted dialog rebuilds anything: the objects and the user rights are dropped, the
    // shared connection is reopened with the new settings and IniObjects builds them again.
    if (frm_sm_Config::ShowMe(this)) {
        releaseObjects();
        delete gUserRights;
        gUserRights = nullptr;
        ShareConnection(false);
        if (!OpenConnection()) {
            // Shows only the text of gMsgConnectionFault before its first '?', then the connection
            // error; allowClose is set first so that EndProgram can close the window.
            MsgBox(this, gMsgConnectionFault.section(QLatin1Char('?'), 0, 0) + QLatin1Char('\n') + gConnectionError,
                   QMessageBox::Ok, QMessageBox::Critical, Msg_Title);
            mbAllowClose = true;
            EndProgram();
            return;
        }
        ShareConnection(true);
        IniObjects();
    }
    mbAllowClose = true;
}

// Returns False only after ending the program, so a caller that gets False must stop without
// rebuilding the objects.
bool frmMain::reopenAfterCompaction()
{
    if (OpenConnection()) {
        ShareConnection(true);
        return true;
    }
    // The database could not be opened again: the user may point the
    // program at it (or at another one) before it goes on.
    if (MsgBox(this, gMsgConnectionFault + QLatin1Char('\n') + gConnectionError, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::Question, Msg_Title) == QMessageBox::Yes &&
        frm_sm_Config::ShowMe(this) && OpenConnection()) {
        ShareConnection(true);
        return true;
    }
    mbAllowClose = true;
    EndProgram();
    return false;
}

bool frmMain::isAdministrator(const char* refusedKey, const QString& refusedText)
{
    // Only the super-user code passes; every other user gets the refusal text, looked up under the
    // frmMain section with refusedText as its default.
    if (gUserID == SUPERUSERCODE) return true;
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = QStringLiteral("frmMain");
    MsgBox(this, gLanguage->getValue(QLatin1String(refusedKey), QString(), refusedText), QMessageBox::Ok,
           QMessageBox::Warning, Msg_Title);
    return false;
}

void frmMain::mnu_Admin_CompactJetDatabase_Click()
{
    if (!isAdministrator("Msg_CompactJetDatabase_Refused", QStringLiteral("只有系统管理员才能压缩数据库。")))
        return;
    if (MsgBox(this, Msg_CompactJetDatabase_Confirm, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
               Msg_Title) != QMessageBox::Yes)
        return;
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = QStringLiteral("frmMain");
    const QString done = gLanguage->getValue(QStringLiteral("Msg_CompactJetDatabase_Success"), QString(),
                                             QStringLiteral("数据库压缩完成。"));
    // Any engine other than SQLite is compacted by VacuumServerDatabase on the open connection; an
    // empty error string counts as success, and the window keeps its objects and windows.
    if (EngineOfProvider(gProvider) != DbEngine::SQLite) {
        // The server compacts in place; no file is replaced.
        const QString error = VacuumServerDatabase(gConnection);
        MsgBox(this, error.isEmpty() ? done : error, QMessageBox::Ok, QMessageBox::Information, Msg_Title);
        return;
    }
    mbAllowClose = false;
    Unload();
    // SQLite compacts in place under its own locks; the program's objects let
    // go of the database so that nothing of theirs holds a statement open.
    releaseObjects();
    delete gUserRights;
    gUserRights = nullptr;
    // The file name is read from gDataSource before the connection closes; closing objects,
    // rights, the shared connection and then the connection, in that order, leaves nothing using
    // the file while CompactDatabaseFile runs, and its empty result means success.
    const QString file = SqliteFileOf(gDataSource);
    ShareConnection(false);
    CloseConnection();
    const QString message = CompactDatabaseFile(file, true);
    MsgBox(this, message.isEmpty() ? done : message, QMessageBox::Ok, QMessageBox::Information, Msg_Title);
    // On False the program has already been ended, so IniObjects must not run.
    if (!reopenAfterCompaction()) return;
    IniObjects();
    mbAllowClose = true;
}

void frmMain::mnu_Admin_ClearBusinessData_Click()
{
    if (!isAdministrator("Msg_ClearBusinessData_Refused", QStringLiteral("只有系统管理员才能清除业务数据。")))
        return;
    // Three confirmations, one per title; a No on any of them cancels before anything is deleted.
    for (const QString& title : {Msg_Title1, Msg_Title2, Msg_Title3})
        if (MsgBox(this, Msg_ClearBusinessData_Confirm, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
                   title) != QMessageBox::Yes)
            return;
    QString error;
    if (ClearBusinessData(gConnection, &error))
        MsgBox(this, Msg_ClearBusinessData_Success, QMessageBox::Ok, QMessageBox::Information, Msg_Title);
    else
        MsgBox(this, Msg_ClearBusinessData_Fault + QLatin1Char('\r') + error, QMessageBox::Ok, QMessageBox::Critical,
               Msg_Title);
}

void frmMain::mnu_Help_Tip_Click()
{
    frm_Help_Tip::ShowModeless(this);
}

void frmMain::mnu_Help_About_Click()
{
    frm_Help_About about(this);
    about.exec();
}

void frmMain::mnu_Admin_SqlMonitor_Click()
{
    frmSqlMonitor::ShowMe(this);
}
