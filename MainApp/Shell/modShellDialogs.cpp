/*
 * Opens what the main window's menus reach outside itself: frm_sm_Setting runs modally on the
 * stack, the background dialog goes through frmBackground::ShowMe, and help and web addresses go
 * to the desktop's viewer.
 */
#include "modShellDialogs.h"

#include "AppPath.h"
#include "cLanguage.h"
#include "frmBackground.h"
#include "frm_sm_Setting.h"
#include "modMsgBox.h"
#include "modMain.h"
#include "modPublic.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

void ShowFrontOfHouseSettings(QWidget* parent)
{
    frm_sm_Setting dlg(parent);
    dlg.exec();
}

void ShowBackgroundSettings(QWidget* parent)
{
    frmBackground::ShowMe(parent);
}

void ShowHelp(QWidget* form)
{
    QString file = gHelpFile;
    // An empty gHelpFile, or one whose file is gone, shows the expected help/index.html path and
    // the first web address instead.
    if (file.isEmpty() || !QFile::exists(file)) {
        const QString expected = AppFile(QStringLiteral("help/index.html"));
        MsgBox(form,
               QStringLiteral(" 帮助文档： ") + expected + QStringLiteral(" 不存在！ ") + QLatin1Char('\r') +
                   QStringLiteral(" 如果要下载最新帮助文档，您可以访问技术支持网站：") + gWebURL1,
               QMessageBox::Ok, QMessageBox::NoIcon);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void OpenAddress(const QString& address)
{
    if (!address.isEmpty()) QDesktopServices::openUrl(QUrl(address));
}
