/*
 * Builds the About dialog: the product caption and version, the contact and website captions from
 * globals, and one line per loaded module with that module's version. The constructor lays out the
 * widgets at fixed positions and calls Load, which takes every text from gLanguage with a built-in
 * default. The system-information button runs SysInfoProgram's result through StartProgramHook,
 * and a clicked website link opens through OpenAddress.
 */
#include "frm_Help_About.h"

#include "cLanguage.h"
#include "frmMain.h"
#include "modMain.h"
#include "modMsgBox.h"
#include "modPrograms.h"
#include "modPublic.h"
#include "modShellDialogs.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>

frm_Help_About::frm_Help_About(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_Help_About"));
    setFixedSize(520, 440);
    auto label = [this](const char* name, const QRect& r) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(r);
        return l;
    };
    imgLogo = label("imgLogo", QRect(0, 12, 240, 72));
    lblCaption = label("lblCaption", QRect(16, 12, 250, 48));
    lblCaption->setWordWrap(true);
    QFont big = lblCaption->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    lblCaption->setFont(big);
    lblVersion = label("lblVersion", QRect(16, 64, 250, 22));
    lblCompany = label("lblCompany", QRect(16, 96, 488, 22));
    lblPhoneA1 = label("lblPhoneA1", QRect(16, 122, 120, 22));
    lblPhoneA2 = label("lblPhoneA2", QRect(140, 122, 200, 22));
    lblPhoneB1 = label("lblPhoneB1", QRect(16, 146, 120, 22));
    lblPhoneB2 = label("lblPhoneB2", QRect(140, 146, 200, 22));
    lbllblWebsiteA1 = label("lbllblWebsiteA1", QRect(16, 170, 120, 22));
    lblWebsite[1] = label("lblWebsite_1", QRect(140, 170, 364, 22));
    lbllblWebsiteB1 = label("lbllblWebsiteB1", QRect(16, 194, 120, 22));
    lblWebsite[2] = label("lblWebsite_2", QRect(140, 194, 364, 22));
    // lblWebsite is used from index 1, matching the urls array in Load; slot 0 stays null.
    lblWebsite[0] = nullptr;
    for (int i = 1; i <= 2; ++i) {
        lblWebsite[i]->setStyleSheet(QStringLiteral("color:#0645ad; text-decoration:underline;"));
        lblWebsite[i]->setCursor(Qt::PointingHandCursor);
        lblWebsite[i]->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        // Each website label holds rich text with an anchor, so a click passes the link's href to
        // OpenAddress.
        connect(lblWebsite[i], &QLabel::linkActivated, this, [](const QString& link) { OpenAddress(link); });
    }
    lblModules = label("lblModules", QRect(16, 222, 488, 22));
    lstVersion = new QListWidget(this);
    lstVersion->setObjectName(QStringLiteral("lstVersion"));
    lstVersion->setGeometry(16, 246, 488, 140);
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(404, 396, 100, 32);
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(270, 396, 128, 32);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frm_Help_About::StartSysInfo);
    Load();
}

void frm_Help_About::Load()
{
    const QPixmap logo = LoadLogo();
    if (!logo.isNull()) {
        imgLogo->setPixmap(logo);
        imgLogo->resize(logo.size());
    }
    // Moves the logo to the right edge, 6 pixels in: with the 240-pixel label and no logo it lands
    // at x = 520 - 240 - 6 = 274.
    imgLogo->move(width() - imgLogo->width() - 6, imgLogo->y());
    EnsureLanguage();
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = objectName();
    auto msg = [](const char* key, const char* def) {
        return gLanguage->getValue(QLatin1String(key), QString(), QString::fromUtf8(def));
    };
    auto caption = [](const char* key, const char* def) {
        return gLanguage->getValue(QLatin1String(key), QStringLiteral("Caption"), QString::fromUtf8(def));
    };
    Msg_Title = msg("Msg_Title", "提示");
    const QString about = msg("Msg_About", "关于");
    const QString version = msg("Msg_Version", "版本: V");
    // Keys and default names are in the same order as the module fields below, so index i names
    // fields[i].
    const char* moduleKeys[6][2] = {{"Msg_BusinessApp", "前台收银模块"}, {"Msg_InventoryApp", "库存管理模块"},
                                    {"Msg_MemberApp", "会员管理模块"},   {"Msg_QueryApp", "财务决策模块"},
                                    {"Msg_DataDictApp", "后台管理模块"}, {"Msg_ExDataApp", "数据同步模块"}};
    QString moduleNames[6];
    for (int i = 0; i < 6; ++i) moduleNames[i] = msg(moduleKeys[i][0], moduleKeys[i][1]);
    Msg_SysInfoErr = msg("Msg_SysInfoErr", "此时系统信息不可用");
    setWindowTitle(about + QLatin1Char(' ') + gProductTitle);
    lblModules->setText(caption("lblModules", "包含模块："));
    cmdOK->setText(caption("cmdOK", "确定"));
    cmdSysInfo->setText(caption("cmdSysInfo", "系统信息(&S)..."));
    lblCaption->setText(about + QLatin1Char(' ') + gProductTitle);
    lblVersion->setText(version +
                        QStringLiteral("%1.%2.%3 ").arg(QOV_VERSION_MAJOR).arg(QOV_VERSION_MINOR).arg(QOV_VERSION_PATCH) +
                        gBuildNo);
    lblCompany->setText(gCompanyName);
    lblPhoneA1->setText(gPhoneCaption1);
    lblPhoneA2->setText(gPhone1);
    lblPhoneB1->setText(gPhoneCaption2);
    lblPhoneB2->setText(gPhone2);
    lbllblWebsiteA1->setText(gWebCaption1);
    lbllblWebsiteB1->setText(gWebCaption2);
    const QString urls[] = {QString(), gWebURL1, gWebURL2};
    // An empty URL leaves its label blank and hidden; otherwise the escaped URL is both the link
    // target and the link text.
    for (int i = 1; i <= 2; ++i) {
        lblWebsite[i]->setText(urls[i].isEmpty() ? QString()
                                                 : QStringLiteral("<a href=\"%1\">%1</a>").arg(urls[i].toHtmlEscaped()));
        lblWebsite[i]->setVisible(!urls[i].isEmpty());
    }
    lstVersion->clear();
    frmMain* main = frmMain::instance();
    // Before the main window exists, the module list stays empty.
    if (!main) return;
    // The order differs from the header's field order, with member and query before data
    // dictionary, and the About list follows this order.
    const std::unique_ptr<ISubSystem>* fields[] = {&main->gBusinessApp, &main->gInventoryApp, &main->gMemberApp,
                                                   &main->gQueryApp,    &main->gDataDictApp,  &main->gExDataApp};
    for (int i = 0; i < 6; ++i) {
        // A missing or failing module ends the list there.
        if (!*fields[i]) return;
        try {
            lstVersion->addItem(moduleNames[i] + QStringLiteral(" V") + (*fields[i])->Version().VersionText());
        } catch (...) {
            return;
        }
    }
}

QString frm_Help_About::SysInfoProgram()
{
    const QString stored = GetSetting(gAppExeName, QStringLiteral("SysInfo"), QStringLiteral("Path"));
    // A stored path wins: if it is set but not executable, the result is empty and the known tools
    // are not searched.
    if (!stored.isEmpty()) return QFileInfo(stored).isExecutable() ? stored : QString();
    // Otherwise the first of these tools that is found on the PATH is used; if none is found, the
    // result is an empty string.
    for (const char* tool : {"hardinfo", "gnome-system-monitor", "ksysguard", "xfce4-taskmanager"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(tool));
        if (!found.isEmpty()) return found;
    }
    return QString();
}

void frm_Help_About::StartSysInfo()
{
    const QString program = SysInfoProgram();
    // The error box appears when no program is found, when no start hook is set, or when the hook
    // returns False for the program.
    if (program.isEmpty() || !StartProgramHook() || !StartProgramHook()(program))
        MsgBox(this, Msg_SysInfoErr, QMessageBox::Ok, QMessageBox::NoIcon, Msg_Title);
}
