#include "frmSetting.h"

#include "cScreenKeyboard.h"
#include "ctlConnectionBuilder.h"
#include "frmAlert.h"
#include "HelpTopics.h"
#include "modBackground.h"
#include "modControls.h"
#include "modLanguage.h"
#include "modMain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {
const QString kSection = QStringLiteral("frmSetting");
constexpr int kNoticeMs = 4000;
} // namespace

frmSetting::frmSetting(QWidget* parent) : QDialog(parent)
{
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("数据库连接设置"));
    setWindowFlag(Qt::FramelessWindowHint);
    setGeometry(0, 0, kDesignWidth, kDesignHeight);
    QFont f = font();
    f.setPointSize(12);
    setFont(f);

    lblTitle = new QLabel(QStringLiteral("数据库连接设置"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(20, 8, 800, 44);
    QFont tf = f;
    tf.setPointSize(18);
    tf.setBold(true);
    lblTitle->setFont(tf);

    Builder = new ctlConnectionBuilder(this);
    Builder->move(20, 60);

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(844, 60, 160, 64);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(844, 140, 160, 64);
    // Enter and Esc typed into a field never close the dialog.
    for (QPushButton* b : {cmdOK, cmdCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    connect(cmdOK, &QPushButton::clicked, this, &frmSetting::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSetting::cmdCancel_Click);
    connect(Builder, &ctlConnectionBuilder::Tested, this, &frmSetting::cmdConnect_Tested);

    // The load: help topic, texts, fields from the globals, scaling.
    SetHelpContext(this, QString::fromLatin1(HelpTopics::TouchApp));
    LoadFormLanguage(this);
    // After the captions: the layout buttons show the layouts' own names.
    Keyboard = new cScreenKeyboard(kSection, this);
    Keyboard->move(20, 400);
    // A layout button puts the focus into the data-source field of the page on show.
    Keyboard->LayoutFocusTarget = [this]() -> QWidget* { return Builder->txtDataSource[Builder->ProviderIndex() == 1 ? 1 : 0]; };
    Builder->setBrowseTexts(text("Msg_DialogTitle", QStringLiteral("请选择 SQLite 数据文件")),
                            text("Msg_Filter", QStringLiteral("SQLite 数据库")));
    Keyboard->msEnglish = text("Msg_English", QStringLiteral("英语(美国)"));
    Keyboard->SetKeyCaptions(false);
    Keyboard->LoadKeyboardLayouts();
    Keyboard->ActivateLayout();
    Builder->setValues(ConnectionValuesFromGlobals());
    ScaleForm(this);
    const QSize screen = TouchScreenSize(this);
    if (screen != size()) resize(screen);
    LoadDialogBackground(this);
}

QString frmSetting::text(const char* key, const QString& def) const
{
    return FormText(kSection, QLatin1String(key), def);
}

bool frmSetting::ShowMe()
{
    QPointer<frmSetting> dlg = new frmSetting(QApplication::activeWindow());
    if (!dlg->isVisible()) dlg->exec();
    bool answer = false;
    if (dlg) {
        answer = dlg->mbAnswer;
        delete dlg;
    }
    return answer;
}

void frmSetting::cmdConnect_Tested(bool ok, const QString& error)
{
    if (ok)
        frmAlert::ShowMe(text("Msg_Success", QStringLiteral("数据库连接成功！")), kNoticeMs);
    else
        frmAlert::ShowMe(text("Msg_Fault", QStringLiteral("数据库连接失败！")) + QLatin1Char('\r') + error,
                         kNoticeMs);
}

void frmSetting::cmdOK_Click()
{
    const QString missing = Builder->MissingField();
    if (!missing.isEmpty()) {
        QWidget* focus = focusWidget();
        if (missing == QLatin1String("Msg_DataSource"))
            frmAlert::ShowMe(text("Msg_DataSource", QStringLiteral("服务器名称不能为空！")), kNoticeMs);
        else
            frmAlert::ShowMe(text("Msg_InitialCatalog", QStringLiteral("数据库名称不能为空！")), kNoticeMs);
        if (focus) focus->setFocus();
        return;
    }
    QString error;
    if (!Builder->TestConnection(&error)) {
        frmAlert::ShowMe(text("Msg_Fault", QStringLiteral("数据库连接失败！")) + QLatin1Char('\r') + error,
                         kNoticeMs);
        return;
    }
    const ConnectionValues before = ConnectionValuesFromGlobals();
    const QString persistBefore = gPersistSecurityInfo;
    SetConnectionGlobals(Builder->Values());
    if (!SaveConfig()) {
        // A set-up that could not be stored is no success: the globals go
        // back, so the program does not run on values the next start loses.
        SetConnectionGlobals(before);
        gPersistSecurityInfo = persistBefore;
        frmAlert::ShowMe(text("Msg_Fault", QStringLiteral("数据库连接失败！")) + QLatin1Char('\r') +
                             text("Msg_NotSaved", QStringLiteral("配置文件无法保存:")) + MainIniPath(),
                         kNoticeMs);
        return;
    }
    ReadConfig();
    mbAnswer = true;
    accept();
}

void frmSetting::done(int r)
{
    // Leaving the dialog on the plain layout.
    Keyboard->HostClosing();
    QDialog::done(r);
}

void frmSetting::cmdCancel_Click()
{
    mbAnswer = false;
    reject();
}

void frmSetting::keyPressEvent(QKeyEvent* e)
{
    // Esc and Enter belong to the field being edited, not to the dialog.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmSetting::changeEvent(QEvent* e)
{
    // Back from another window: typing on the screen keys goes on in the field.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        if (QWidget* w = focusWidget()) w->setFocus();
    QDialog::changeEvent(e);
}
