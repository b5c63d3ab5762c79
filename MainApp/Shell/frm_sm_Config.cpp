#include "frm_sm_Config.h"

#include "AppPath.h"
#include "cLanguage.h"
#include "modMain.h"
#include "modMsgBox.h"
#include "modPublic.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QUuid>

namespace {

// Server and port as the connection globals hold them: "host" or "host:port".
void splitServer(const QString& source, QString* host, int* port)
{
    *host = source.trimmed();
    *port = -1;
    const int colon = host->lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && host->count(QLatin1Char(':')) == 1) {
        bool ok = false;
        const int p = host->mid(colon + 1).toInt(&ok);
        if (ok) {
            *port = p;
            host->truncate(colon);
        }
    }
}

} // namespace

frm_sm_Config::frm_sm_Config(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_sm_Config"));
    build();
    LoadTexts();
    if (EngineOfProvider(gProvider) == DbEngine::PostgreSQL) {
        optProvider[1]->setChecked(true);
        txtDataSource[1]->setText(gDataSource);
        txtUserID[1]->setText(gDBUserID);
        txtPassword[1]->setText(gDBPassword);
        txtInitialCatalog->setText(gInitialCatalog);
        showPage(1);
    } else {
        optProvider[0]->setChecked(true);
        txtDataSource[0]->setText(gDataSource);
        txtUserID[0]->setText(gDBUserID);
        txtPassword[0]->setText(gDBPassword);
        txtInitialCatalog->clear();
        showPage(0);
    }
}

QString frm_sm_Config::text(const char* key, const char* def) const
{
    return gLanguage->getValue(QLatin1String(key), QString(), QString::fromUtf8(def));
}

void frm_sm_Config::build()
{
    setFixedSize(470, 360);
    CaptionBar1 = new QLabel(this);
    CaptionBar1->setObjectName(QStringLiteral("CaptionBar1"));
    CaptionBar1->setGeometry(12, 8, 446, 24);
    QFont bold = CaptionBar1->font();
    bold.setBold(true);
    CaptionBar1->setFont(bold);
    for (int i = 0; i < 2; ++i) {
        optProvider[i] = new QRadioButton(this);
        optProvider[i]->setObjectName(QStringLiteral("optProvider_%1").arg(i));
        connect(optProvider[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) showPage(i);
        });
        fraDB[i] = new QGroupBox(this);
        fraDB[i]->setObjectName(QStringLiteral("fraDB_%1").arg(i));
        fraDB[i]->setGeometry(12, 64, 446, 238);
    }
    auto label = [](QWidget* parent, const char* name, const QRect& r) {
        auto* l = new QLabel(parent);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(r);
        l->setWordWrap(true);
        return l;
    };
    auto edit = [](QWidget* parent, const QString& name, const QRect& r) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        e->setGeometry(r);
        return e;
    };
    // Embedded database page.
    QWidget* p0 = fraDB[0];
    label(p0, "lblSelectAccess", QRect(12, 10, 420, 22));
    label(p0, "lblMdbFileName", QRect(12, 38, 420, 22));
    txtDataSource[0] = edit(p0, QStringLiteral("txtDataSource_0"), QRect(12, 62, 380, 26));
    cmdOpen = new QPushButton(p0);
    cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    cmdOpen->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    cmdOpen->setGeometry(398, 62, 34, 26);
    label(p0, "lblLoginAccess", QRect(12, 98, 420, 22));
    label(p0, "lblUID_0", QRect(24, 126, 110, 24));
    txtUserID[0] = edit(p0, QStringLiteral("txtUserID_0"), QRect(140, 126, 200, 26));
    label(p0, "lblPSW_0", QRect(24, 160, 110, 24));
    txtPassword[0] = edit(p0, QStringLiteral("txtPassword_0"), QRect(140, 160, 200, 26));
    txtPassword[0]->setEchoMode(QLineEdit::Password);
    cmdConnect[0] = new QPushButton(p0);
    cmdConnect[0]->setObjectName(QStringLiteral("cmdConnect_0"));
    cmdConnect[0]->setGeometry(290, 198, 142, 30);
    // Server page.
    QWidget* p1 = fraDB[1];
    label(p1, "lblSelectSqlServer", QRect(12, 10, 420, 22));
    label(p1, "lblSqlServer", QRect(12, 36, 420, 22));
    txtDataSource[1] = edit(p1, QStringLiteral("txtDataSource_1"), QRect(24, 58, 408, 26));
    label(p1, "lblLoginSqlServer", QRect(12, 88, 420, 22));
    label(p1, "lblUID_1", QRect(24, 112, 110, 24));
    txtUserID[1] = edit(p1, QStringLiteral("txtUserID_1"), QRect(140, 112, 200, 26));
    label(p1, "lblPSW_1", QRect(24, 142, 110, 24));
    txtPassword[1] = edit(p1, QStringLiteral("txtPassword_1"), QRect(140, 142, 200, 26));
    txtPassword[1]->setEchoMode(QLineEdit::Password);
    label(p1, "lblInitialCatalog", QRect(12, 172, 280, 22));
    txtInitialCatalog = edit(p1, QStringLiteral("txtInitialCatalog"), QRect(24, 198, 250, 26));
    cmdConnect[1] = new QPushButton(p1);
    cmdConnect[1]->setObjectName(QStringLiteral("cmdConnect_1"));
    cmdConnect[1]->setGeometry(290, 196, 142, 30);

    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(238, 316, 106, 32);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(352, 316, 106, 32);

    connect(cmdOpen, &QPushButton::clicked, this, &frm_sm_Config::cmdOpen_Click);
    for (QPushButton* b : cmdConnect) connect(b, &QPushButton::clicked, this, [this] { TestConnection(false); });
    connect(cmdOK, &QPushButton::clicked, this, &frm_sm_Config::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        mResult = false;
        reject();
    });
}

void frm_sm_Config::LoadTexts()
{
    EnsureLanguage();
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = objectName();
    auto caption = [this](const QString& name, const char* key, const char* def) {
        const QString t = gLanguage->getValue(QLatin1String(key), QStringLiteral("Caption"), QString::fromUtf8(def));
        QWidget* w = findChild<QWidget*>(name);
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(t);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(t);
    };
    setWindowTitle(gLanguage->getValue(objectName(), QStringLiteral("Caption"), QStringLiteral("数据库连接设置")));
    CaptionBar1->setText(gLanguage->getValue(QStringLiteral("CaptionBar1"), QStringLiteral("Title"),
                                             QStringLiteral("请选择数据库类型(&T):")));
    caption(QStringLiteral("optProvider_0"), "optProvider_0", "本地数据库");
    caption(QStringLiteral("optProvider_1"), "optProvider_1", "网络数据库");
    caption(QStringLiteral("lblSelectAccess"), "lblSelectAccess", "指定下列设置以连接到本地数据库:");
    caption(QStringLiteral("lblMdbFileName"), "lblMdbFileName", "选择或输入数据库名称(&D):");
    caption(QStringLiteral("lblLoginAccess"), "lblLoginAccess", "输入登录数据库的信息:");
    for (int i = 0; i < 2; ++i) {
        caption(QStringLiteral("lblUID_%1").arg(i), "lblUID", "用户名称(&N):");
        caption(QStringLiteral("lblPSW_%1").arg(i), "lblPSW", "密码(&P):");
        caption(QStringLiteral("cmdConnect_%1").arg(i), "cmdConnect", "测试连接(&T)");
    }
    caption(QStringLiteral("lblSelectSqlServer"), "lblSelectSqlServer", "指定下列设置以连接到 PostgreSQL 数据:");
    caption(QStringLiteral("lblSqlServer"), "lblSqlServer", "1. 输入服务器名称(&E):");
    caption(QStringLiteral("lblLoginSqlServer"), "lblLoginSqlServer", "2. 输入登录服务器的信息(&E):");
    caption(QStringLiteral("lblInitialCatalog"), "lblInitialCatalog", "3. 输入数据库名称(&E):");
    caption(QStringLiteral("cmdOK"), "cmdOK", "确定");
    caption(QStringLiteral("cmdCancel"), "cmdCancel", "取消");
    // Each option as wide as its caption; the second right of the first.
    int x = 12;
    for (QRadioButton* o : optProvider) {
        const int w = o->fontMetrics().horizontalAdvance(o->text()) + 32;
        o->setGeometry(x, 36, w, 24);
        x += w + 6;
    }
}

void frm_sm_Config::showPage(int i)
{
    fraDB[0]->setVisible(i == 0);
    fraDB[1]->setVisible(i == 1);
}

bool frm_sm_Config::serverPage() const
{
    return optProvider[1]->isChecked();
}

QString frm_sm_Config::BuildConnectionString() const
{
    const int i = serverPage() ? 1 : 0;
    const QString persist = txtUserID[i]->text().trimmed().isEmpty() ? QStringLiteral("False") : QStringLiteral("True");
    QString s = QStringLiteral("Provider=%1;Data Source=%2;")
                    .arg(i == 1 ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), txtDataSource[i]->text());
    if (i == 1) s += QStringLiteral("Initial Catalog=%1;").arg(txtInitialCatalog->text());
    s += QStringLiteral("Persist Security Info=%1;User ID=%2").arg(persist, txtUserID[i]->text());
    return s;
}

bool frm_sm_Config::TestConnection(bool quiet)
{
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = objectName();
    const QString name = QStringLiteral("qovConfigTest_") + QUuid::createUuid().toString(QUuid::Id128);
    QString error;
    {
        QSqlDatabase db;
        if (serverPage()) {
            // Each value goes to its own field: nothing typed can add a
            // keyword to the connection.
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            QString host;
            int port = -1;
            splitServer(txtDataSource[1]->text(), &host, &port);
            db.setHostName(host);
            db.setPort(port);
            db.setDatabaseName(txtInitialCatalog->text());
            db.setUserName(txtUserID[1]->text());
            db.setPassword(txtPassword[1]->text());
            db.setConnectOptions(QStringLiteral("connect_timeout=10"));
            if (!db.open()) error = db.lastError().text();
        } else {
            const QString file = SqliteFileOf(txtDataSource[0]->text());
            if (!QFileInfo(file).isFile()) {
                error = text("Msg_FileNotFound", "数据库文件不存在：") + file;
            } else {
                db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(file);
                db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
                // Opening alone does not prove the file is a database.
                if (!db.open()) {
                    error = db.lastError().text();
                } else {
                    QSqlQuery q(db);
                    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) error = q.lastError().text();
                }
            }
        }
        if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(name);
    const QString title = text("Msg_Title", "提示");
    if (!error.isEmpty()) {
        MsgBox(this, text("Msg_ConnectFalse", "数据库连接失败：") + error, QMessageBox::Ok, QMessageBox::Information,
               title);
        return false;
    }
    if (!quiet)
        MsgBox(this, text("Msg_ConnectOK", "数据库连接成功!"), QMessageBox::Ok, QMessageBox::Information, title);
    return true;
}

void frm_sm_Config::cmdOpen_Click()
{
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = objectName();
    const QString file = QFileDialog::getOpenFileName(
        this, text("Msg_DialogTitle", "请选择数据库文件"), AppPath(),
        text("Msg_DialogFilter", "数据库文件") + QStringLiteral(" (*.db *.sqlite)"));
    // A cancelled choice keeps what the box held.
    if (!file.isEmpty()) txtDataSource[0]->setText(file);
}

void frm_sm_Config::cmdOK_Click()
{
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = objectName();
    const int i = serverPage() ? 1 : 0;
    if (i == 1) {
        if (txtDataSource[1]->text().trimmed().isEmpty()) {
            MsgBox(this, text("Msg_ServerNotNull", "服务器名称不能为空"));
            txtDataSource[1]->setFocus();
            return;
        }
        if (txtInitialCatalog->text().trimmed().isEmpty()) {
            MsgBox(this, text("Msg_DBNotNull", "数据库名称不能为空"));
            txtInitialCatalog->setFocus();
            return;
        }
    } else if (txtDataSource[0]->text().trimmed().isEmpty()) {
        MsgBox(this, text("Msg_DBNotNull", "数据库名称不能为空"));
        txtDataSource[0]->setFocus();
        return;
    }
    if (!TestConnection(true)) return;
    gProvider = i == 1 ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    gDataSource = txtDataSource[i]->text();
    gDBUserID = txtUserID[i]->text();
    gDBPassword = txtPassword[i]->text();
    gInitialCatalog = i == 1 ? txtInitialCatalog->text() : QString();
    gPersistSecurityInfo = txtUserID[i]->text().trimmed().isEmpty() ? QStringLiteral("False") : QStringLiteral("True");
    if (SaveConnection())
        ReadConnection();
    else // the values hold for this session; the user is told the file was not written
        MsgBox(this, text("Msg_ConfigNotSaved", "配置文件无法保存：") + QLatin1Char('\n') + MainIniPath(),
               QMessageBox::Ok, QMessageBox::Warning, text("Msg_Title", "提示"));
    mResult = true;
    accept();
}

bool frm_sm_Config::ShowMe(QWidget* parent)
{
    frm_sm_Config dialog(parent);
    dialog.exec();
    return dialog.mResult;
}
