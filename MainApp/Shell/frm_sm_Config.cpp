/*
 * Shows the database connection dialog. An embedded ctlConnectionBuilder holds the provider choice
 * and the connection fields, and this class adds the captions, OK and Cancel. The constructor lays
 * everything out from the builder's fixed size, loads texts and fills the builder from the current
 * connection globals. cmdOK_Click checks for a missing field, tests the connection quietly, then
 * puts the builder's values into the globals and saves them. If the save fails, the previous
 * globals are restored. ShowMe runs the dialog modally and reports mResult.
 */
#include "frm_sm_Config.h"

#include "cLanguage.h"
#include "ctlConnectionBuilder.h"
#include "modMain.h"
#include "modMsgBox.h"
#include "modPublic.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

frm_sm_Config::frm_sm_Config(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_sm_Config"));
    CaptionBar1 = new QLabel(this);
    CaptionBar1->setObjectName(QStringLiteral("CaptionBar1"));
    CaptionBar1->setGeometry(12, 8, ctlConnectionBuilder::kWidth, 28);
    QFont bold = CaptionBar1->font();
    bold.setBold(true);
    CaptionBar1->setFont(bold);
    m_builder = new ctlConnectionBuilder(this);
    m_builder->move(12, 42);
    // Buttons sit 12 px below the builder. Both are 114 px wide and right-aligned: Cancel ends at
    // the builder's right edge, and OK is 240 px in from that edge, leaving a 12 px gap between
    // them.
    const int bottom = 42 + ctlConnectionBuilder::kHeight + 12;
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(12 + ctlConnectionBuilder::kWidth - 240, bottom, 114, 34);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(12 + ctlConnectionBuilder::kWidth - 114, bottom, 114, 34);
    setFixedSize(ctlConnectionBuilder::kWidth + 24, bottom + 34 + 12);
    // Texts come before values. The builder then starts from the globals the program is currently
    // using.
    LoadTexts();
    m_builder->setValues(ConnectionValuesFromGlobals());
    // The builder's own test button reports through this signal. Both success and failure are
    // always shown here, unlike the quiet check on OK.
    connect(m_builder, &ctlConnectionBuilder::Tested, this, [this](bool ok, const QString& error) {
        gLanguage->AppExeName = gAppExeName;
        gLanguage->Section = objectName();
        MsgBox(this, ok ? text("Msg_ConnectOK", "数据库连接成功!") : text("Msg_ConnectFalse", "数据库连接失败：") + error,
               QMessageBox::Ok, QMessageBox::Information, text("Msg_Title", "提示"));
    });
    connect(cmdOK, &QPushButton::clicked, this, &frm_sm_Config::cmdOK_Click);
    // An explicit false, so ShowMe reports a cancel even if an earlier OK attempt returned early.
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        mResult = false;
        reject();
    });
}

// Looks up a message in whatever section gLanguage currently has. Every caller first sets
// AppExeName and Section, because other forms change these shared fields.
QString frm_sm_Config::text(const char* key, const char* def) const
{
    return gLanguage->getValue(QLatin1String(key), QString(), QString::fromUtf8(def));
}

// The caption helper handles labels and buttons alike and reads the "Caption" group, with the
// built-in text as fallback.
void frm_sm_Config::LoadTexts()
{
    EnsureLanguage();
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = objectName();
    auto caption = [](QWidget* w, const char* key, const char* def) {
        const QString t = gLanguage->getValue(QLatin1String(key), QStringLiteral("Caption"), QString::fromUtf8(def));
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(t);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(t);
    };
    setWindowTitle(gLanguage->getValue(objectName(), QStringLiteral("Caption"), QStringLiteral("数据库连接设置")));
    CaptionBar1->setText(gLanguage->getValue(QStringLiteral("CaptionBar1"), QStringLiteral("Title"),
                                             QStringLiteral("请选择数据库类型(&T):")));
    caption(m_builder->optProvider[0], "optProvider_0", "本地数据库");
    caption(m_builder->optProvider[1], "optProvider_1", "网络数据库");
    caption(m_builder->lblCaption[6], "lblSelectAccess", "指定下列设置以连接到本地数据库:");
    caption(m_builder->lblCaption[7], "lblMdbFileName", "选择或输入数据库名称(&D):");
    caption(m_builder->lblCaption[0], "lblSelectSqlServer", "指定下列设置以连接到 PostgreSQL 数据:");
    caption(m_builder->lblCaption[1], "lblSqlServer", "1. 输入服务器名称(&E):");
    caption(m_builder->lblCaption[2], "lblLoginSqlServer", "2. 输入登录服务器的信息(&E):");
    caption(m_builder->lblCaption[3], "lblUID", "用户名称(&N):");
    caption(m_builder->lblCaption[4], "lblPSW", "密码(&P):");
    caption(m_builder->lblCaption[5], "lblInitialCatalog", "3. 输入数据库名称(&E):");
    caption(m_builder->cmdConnect, "cmdConnect", "测试连接(&T)");
    caption(cmdOK, "cmdOK", "确定");
    caption(cmdCancel, "cmdCancel", "取消");
    // Labels with an access key lead to their field.
    CaptionBar1->setBuddy(m_builder->optProvider[0]);
    m_builder->lblCaption[7]->setBuddy(m_builder->txtDataSource[0]);
    m_builder->lblCaption[1]->setBuddy(m_builder->txtDataSource[1]);
    // The server-login heading and the user-name label both lead to txtUserID, the first field of
    // that group.
    m_builder->lblCaption[2]->setBuddy(m_builder->txtUserID);
    m_builder->lblCaption[3]->setBuddy(m_builder->txtUserID);
    m_builder->lblCaption[4]->setBuddy(m_builder->txtPassword);
    m_builder->lblCaption[5]->setBuddy(m_builder->txtInitialCatalog);
    // The builder's file-browse dialog gets its title and filter name from this form's texts.
    m_builder->setBrowseTexts(text("Msg_DialogTitle", "请选择数据库文件"), text("Msg_DialogFilter", "数据库文件"));
}

bool frm_sm_Config::TestConnection(bool quiet)
{
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = objectName();
    QString error;
    const bool ok = m_builder->TestConnection(&error);
    // A failure is always reported. Success is reported only when not quiet.
    if (!ok || !quiet)
        MsgBox(this, ok ? text("Msg_ConnectOK", "数据库连接成功!") : text("Msg_ConnectFalse", "数据库连接失败：") + error,
               QMessageBox::Ok, QMessageBox::Information, text("Msg_Title", "提示"));
    return ok;
}

void frm_sm_Config::cmdOK_Click()
{
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = objectName();
    // MissingField returns a message key, or an empty string when nothing is missing. Only the key
    // "Msg_DataSource" picks the server message.
    const QString missing = m_builder->MissingField();
    if (!missing.isEmpty()) {
        // An empty server, else an empty database name or file.
        MsgBox(this, missing == QLatin1String("Msg_DataSource") ? text("Msg_ServerNotNull", "服务器名称不能为空")
                                                                : text("Msg_DBNotNull", "数据库名称不能为空"));
        return;
    }
    // The quiet test shows only a failure, and the dialog then stays open with the values
    // unchanged.
    if (!TestConnection(true)) return;
    // A snapshot of the current globals and gPersistSecurityInfo, taken so a failed save can put
    // both back.
    const ConnectionValues before = ConnectionValuesFromGlobals();
    const QString persistBefore = gPersistSecurityInfo;
    SetConnectionGlobals(m_builder->Values());
    if (!SaveConnection()) {
        // Values the next start would not find are no success: the
        // globals go back and the dialog stays.
        SetConnectionGlobals(before);
        gPersistSecurityInfo = persistBefore;
        MsgBox(this, text("Msg_ConfigNotSaved", "配置文件无法保存：") + QLatin1Char('\n') + MainIniPath(),
               QMessageBox::Ok, QMessageBox::Warning, text("Msg_Title", "提示"));
        return;
    }
    // After a successful save, the globals are read back from the saved configuration.
    ReadConnection();
    mResult = true;
    accept();
}

// A stack dialog. mResult is read after exec, and is true only when cmdOK_Click reached accept.
bool frm_sm_Config::ShowMe(QWidget* parent)
{
    frm_sm_Config dialog(parent);
    dialog.exec();
    return dialog.mResult;
}
