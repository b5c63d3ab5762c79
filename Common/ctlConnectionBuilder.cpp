/*
 * Builds the connection chooser in code at a fixed design size, wires its radio buttons and push
 * buttons, and moves connection values between its fields, the program's per-user settings and the
 * shared helpers declared in modConfig.h. Values() turns the visible page into a ConnectionValues,
 * and TestConnection, getConnectionString and ConnectDB all start from it, so the checked radio
 * button decides which fields count. setProviderIndex and optProvider_Click keep one page frame
 * visible at a time. The hidden page keeps its text, and SaveSetting stores both pages under
 * separate sections.
 */
#include "ctlConnectionBuilder.h"

#include "AppPath.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSettings>
#include <QSqlError>
#include <QUuid>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Creates a child widget of type T under parent, gives it the object name the caption loader looks
// for and places it at g. The text is set only when T has a setText member, which the
// requires-expression checks at compile time, so a QFrame takes the same call and its text is
// ignored.
template <class T>
T* make(QWidget* parent, const QString& name, const QRect& g, const QString& text = QString())
{
    auto* w = new T(parent);
    w->setObjectName(name);
    w->setGeometry(g);
    if constexpr (requires { w->setText(text); })
        w->setText(text);
    return w;
}

QLabel* label(QWidget* parent, int index, const QRect& g, const QString& text)
{
    // Caption labels are named lblCaption_<index>, matching the slot of the lblCaption array the
    // constructor stores them in. Word wrap lets a caption wider than its rectangle run onto a
    // second line.
    auto* l = make<QLabel>(parent, QStringLiteral("lblCaption_%1").arg(index), g, text);
    l->setWordWrap(true);
    return l;
}

QLineEdit* field(QWidget* parent, const QString& name, const QRect& g, bool password = false)
{
    auto* e = make<QLineEdit>(parent, name, g);
    // Password fields hide the typed characters through the echo mode.
    if (password) e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

ctlConnectionBuilder::ctlConnectionBuilder(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ctlConnectionBuilder"));
    resize(kWidth, kHeight);

    optProvider[0] = make<QRadioButton>(this, QStringLiteral("optProvider_0"), {0, 0, 180, 44},
                                        QStringLiteral("本地数据库"));
    optProvider[1] = make<QRadioButton>(this, QStringLiteral("optProvider_1"), {0, 52, 180, 44},
                                        QStringLiteral("网络数据库"));
    cmdConnect = make<QPushButton>(this, QStringLiteral("cmdConnect"), {0, 116, 170, 60},
                                   QStringLiteral("测试连接"));
    // With auto-default off, pressing Enter in a field of a dialog that hosts this widget does not
    // run a connection test.
    cmdConnect->setAutoDefault(false);

    // Both page frames share this one rectangle to the right of the radio buttons, so only their
    // visibility tells them apart; setProviderIndex at the end of the constructor sets it.
    const QRect page(190, 0, kWidth - 190, kHeight);
    for (int i = 0; i < 2; ++i) {
        fraDB[i] = make<QFrame>(this, QStringLiteral("fraDB_%1").arg(i), page);
        fraDB[i]->setFrameShape(QFrame::StyledPanel);
    }
    // The usable width inside a page, with a 10-pixel margin on each side: at the design size it
    // is 800 - 190 - 20 = 590. The browse button then sits at x 530 with width 70, to the right of
    // the path field, which ends at 520.
    const int w = page.width() - 20;

    // Page 0: the SQLite file.
    QFrame* f = fraDB[0];
    lblCaption[6] = label(f, 6, {10, 10, w, 32}, QStringLiteral("指定下列设置以连接到 SQLite 数据:"));
    lblCaption[7] = label(f, 7, {10, 50, w, 32}, QStringLiteral("1. 选择或输入数据库文件:"));
    txtDataSource[0] = field(f, QStringLiteral("txtDataSource_0"), {30, 88, w - 100, 40});
    cmdOpen = make<QPushButton>(f, QStringLiteral("cmdOpen"), {w - 60, 88, 70, 40}, QStringLiteral("..."));
    cmdOpen->setAutoDefault(false);

    // Page 1: the PostgreSQL server.
    f = fraDB[1];
    lblCaption[0] = label(f, 0, {10, 6, w, 30}, QStringLiteral("指定下列设置以连接到 PostgreSQL 数据:"));
    lblCaption[1] = label(f, 1, {10, 40, w, 30}, QStringLiteral("1. 输入服务器名称:"));
    txtDataSource[1] = field(f, QStringLiteral("txtDataSource_1"), {30, 72, w - 20, 38});
    lblCaption[2] = label(f, 2, {10, 116, w, 30}, QStringLiteral("2. 输入登录服务器的信息:"));
    lblCaption[3] = label(f, 3, {30, 152, 140, 30}, QStringLiteral("用户名称:"));
    txtUserID = field(f, QStringLiteral("txtUserID_1"), {180, 148, w - 170, 38});
    lblCaption[4] = label(f, 4, {30, 196, 140, 30}, QStringLiteral("密码:"));
    txtPassword = field(f, QStringLiteral("txtPassword_1"), {180, 192, w - 170, 38}, true);
    lblCaption[5] = label(f, 5, {10, 238, w, 30}, QStringLiteral("3. 输入数据库名称:"));
    txtInitialCatalog = field(f, QStringLiteral("txtInitialCatalog"), {30, 272, w - 20, 38});

    m_browseTitle = QStringLiteral("请选择 SQLite 数据文件");
    m_browseFilter = QStringLiteral("SQLite 数据库");

    for (QRadioButton* o : optProvider)
        connect(o, &QRadioButton::clicked, this, &ctlConnectionBuilder::optProvider_Click);
    connect(cmdOpen, &QPushButton::clicked, this, &ctlConnectionBuilder::cmdOpen_Click);
    connect(cmdConnect, &QPushButton::clicked, this, &ctlConnectionBuilder::cmdConnect_Click);
    // Starts on the file page. This also hides the server frame, which was created later and would
    // otherwise cover page 0 in the shared rectangle.
    setProviderIndex(0);
}

void ctlConnectionBuilder::setValues(const ConnectionValues& v)
{
    // Both pages are emptied first, so the page that v does not describe comes out blank instead
    // of keeping earlier text.
    for (QLineEdit* e : {txtDataSource[0], txtDataSource[1], txtInitialCatalog, txtUserID, txtPassword})
        e->clear();
    // Any provider that EngineOfProvider does not treat as SQLite goes to the server page.
    if (EngineOfProvider(v.Provider) == DbEngine::PostgreSQL) {
        txtDataSource[1]->setText(v.DataSource);
        txtUserID->setText(v.UserID);
        txtPassword->setText(v.Password);
        txtInitialCatalog->setText(v.InitialCatalog);
        setProviderIndex(1);
    } else {
        txtDataSource[0]->setText(v.DataSource);
        setProviderIndex(0);
    }
}

ConnectionValues ctlConnectionBuilder::Values() const
{
    ConnectionValues v;
    // Only the visible page's fields are read. On the file page the catalogue, user and password
    // members keep whatever ConnectionValues gives them by default.
    if (ProviderIndex() == 1) {
        v.Provider = QStringLiteral("QPSQL");
        v.DataSource = txtDataSource[1]->text();
        v.InitialCatalog = txtInitialCatalog->text();
        v.UserID = txtUserID->text();
        v.Password = txtPassword->text();
    } else {
        v.Provider = QStringLiteral("QSQLITE");
        v.DataSource = txtDataSource[0]->text();
    }
    return v;
}

int ctlConnectionBuilder::ProviderIndex() const
{
    // Page 1 only when its button is checked; any other state, including neither button checked,
    // counts as page 0.
    return optProvider[1]->isChecked() ? 1 : 0;
}

void ctlConnectionBuilder::setProviderIndex(int index)
{
    // Any index other than 1 is taken as 0. optProvider_Click is called directly because
    // setChecked does not emit clicked, and without the call the frames would not follow the new
    // choice.
    const int i = index == 1 ? 1 : 0;
    optProvider[i]->setChecked(true);
    optProvider_Click();
}

void ctlConnectionBuilder::optProvider_Click()
{
    // Reads the checked button back instead of taking an index, so the same slot serves the
    // buttons' clicked signal and setProviderIndex.
    const int i = ProviderIndex();
    fraDB[i]->setVisible(true);
    fraDB[1 - i]->setVisible(false);
    txtDataSource[i]->setFocus();
}

QString ctlConnectionBuilder::MissingField()
{
    const auto blank = [](QLineEdit* e) { return e->text().trimmed().isEmpty(); };
    // Checked in order: on the server page the server name, then the database name; user and
    // password may stay empty. The first blank field takes the focus and its key is returned.
    if (ProviderIndex() == 1) {
        if (blank(txtDataSource[1])) {
            txtDataSource[1]->setFocus();
            return QStringLiteral("Msg_DataSource");
        }
        if (blank(txtInitialCatalog)) {
            txtInitialCatalog->setFocus();
            return QStringLiteral("Msg_InitialCatalog");
        }
    } else if (blank(txtDataSource[0])) {
        txtDataSource[0]->setFocus();
        // An empty file path on page 0 uses the database-name key as well.
        return QStringLiteral("Msg_InitialCatalog");
    }
    return QString();
}

bool ctlConnectionBuilder::TestConnection(QString* error) const
{
    return TestConnectionValues(Values(), error);
}

void ctlConnectionBuilder::setBrowseTexts(const QString& title, const QString& filterText)
{
    m_browseTitle = title;
    m_browseFilter = filterText;
}

void ctlConnectionBuilder::cmdOpen_Click()
{
    // Qt's own dialog: it works the same on a touch terminal without a
    // desktop, and takes the terminal's on-screen keys.
    QFileDialog dlg(window(), m_browseTitle, AppPath(),
                    m_browseFilter + QStringLiteral(" (*.db *.sqlite *.sqlite3)"));
    dlg.setObjectName(QStringLiteral("dlgOpen"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // An existing database only: the dialog never names a new one.
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    // A cancelled dialog leaves the path as it was.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        txtDataSource[0]->setText(QDir::toNativeSeparators(dlg.selectedFiles().constFirst()));
    // The focus goes back to the path field whether or not a file was chosen.
    txtDataSource[0]->setFocus();
}

void ctlConnectionBuilder::cmdConnect_Click()
{
    QString error;
    const bool ok = TestConnection(&error);
    // The result leaves only through the Tested signal; unlike ConnectDB, the widget shows no
    // message itself.
    Q_EMIT Tested(ok, error);
}

QString ctlConnectionBuilder::getConnectionString() const
{
    const ConnectionValues v = Values();
    const bool server = ProviderIndex() == 1;
    // The user name is taken only on the server page, so the file page always reports Persist
    // Security Info=False and an empty User ID.
    const QString user = server ? v.UserID : QString();
    QString s = QStringLiteral("Provider=%1;Data Source=%2;").arg(v.Provider, v.DataSource);
    if (server) s += QStringLiteral("Initial Catalog=%1;").arg(v.InitialCatalog);
    // Persist Security Info is True exactly when the user name is not blank: a user of only spaces
    // gives False. The password is never added to the text.
    s += QStringLiteral("Persist Security Info=%1;User ID=%2")
             .arg(user.trimmed().isEmpty() ? QStringLiteral("False") : QStringLiteral("True"), user);
    return s;
}

bool ctlConnectionBuilder::ConnectDB(QSqlDatabase& vConnection)
{
    const ConnectionValues v = Values();
    // Each call registers a connection under a fresh random name, so it never replaces gConnection
    // or the connection an earlier ConnectDB handed back.
    const QString name = QStringLiteral("ctlConnectionBuilder_") + QUuid::createUuid().toString(QUuid::Id128);
    QString error;
    {
        // db lives only inside this block, so on failure it is already gone when removeDatabase
        // runs; Qt warns when a named connection is removed while a handle still refers to it.
        QSqlDatabase db = QSqlDatabase::addDatabase(DriverOfProvider(v.Provider), name);
        ApplyConnectionValues(db, v);
        if (db.open()) {
            // On success the named connection stays registered, because vConnection now shares it.
            vConnection = db;
            return true;
        }
        error = db.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("数据库连接失败：") + error,
                    QMessageBox::Ok, window());
    box.setObjectName(QStringLiteral("MsgBox"));
    box.button(QMessageBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    box.exec();
    return false;
}

namespace {

// Suffixes appended to the caller's key: index 0 names the file page's section and index 1 the
// server page's, matching the page numbers.
const char* const kPageSections[2] = {"_QSQLITE", "_QPSQL"};

QString programTitle()
{
    // The settings store is keyed by the application's display name, so programs with different
    // names keep separate connection settings.
    return QGuiApplication::applicationDisplayName();
}

} // namespace

void ctlConnectionBuilder::LoadSetting(const QString& sKey)
{
    if (sKey.isEmpty()) return;
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrine"), programTitle());
    auto get = [&](const QString& section, const char* key) {
        return s.value(section + QLatin1Char('/') + QLatin1String(key)).toString();
    };
    const QString server = sKey + QLatin1String(kPageSections[1]);
    const QString file = sKey + QLatin1String(kPageSections[0]);
    // Both pages are filled whichever is chosen, so switching pages afterwards shows the stored
    // text of the other page.
    txtDataSource[1]->setText(get(server, "Data Source"));
    txtInitialCatalog->setText(get(server, "Initial Catalog"));
    txtUserID->setText(get(server, "User ID"));
    txtPassword->setText(get(server, "Password"));
    txtDataSource[0]->setText(get(file, "Data Source"));
    // A missing Provider in the main section counts as QSQLITE and gives page 0; any stored value
    // EngineOfProvider does not treat as SQLite selects page 1. The page is set after the fields,
    // so the focus lands in a filled field.
    setProviderIndex(EngineOfProvider(get(sKey, "Provider").isEmpty() ? QStringLiteral("QSQLITE")
                                                                      : get(sKey, "Provider")) ==
                             DbEngine::PostgreSQL
                         ? 1
                         : 0);
}

bool ctlConnectionBuilder::SaveSetting(const QString& sKey)
{
    // An empty key stores nothing and reports success, just as LoadSetting reads nothing for it.
    if (sKey.isEmpty()) return true;
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrine"), programTitle());
    auto put = [&](const QString& section, const char* key, const QString& value) {
        s.setValue(section + QLatin1Char('/') + QLatin1String(key), value);
    };
    auto persist = [](const QString& user) {
        return user.trimmed().isEmpty() ? QStringLiteral("False") : QStringLiteral("True");
    };
    // The main section records only which page is chosen; each page section keeps that page's own
    // fields and a fixed provider name.
    put(sKey, "Provider", ProviderIndex() == 1 ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"));
    const QString server = sKey + QLatin1String(kPageSections[1]);
    put(server, "Provider", QStringLiteral("QPSQL"));
    put(server, "Data Source", txtDataSource[1]->text());
    put(server, "Initial Catalog", txtInitialCatalog->text());
    put(server, "Persist Security Info", persist(txtUserID->text()));
    put(server, "User ID", txtUserID->text());
    put(server, "Password", txtPassword->text());
    const QString file = sKey + QLatin1String(kPageSections[0]);
    put(file, "Provider", QStringLiteral("QSQLITE"));
    put(file, "Data Source", txtDataSource[0]->text());
    put(file, "Persist Security Info", QStringLiteral("False"));
    // sync writes the values out before the permissions are narrowed, and status() afterwards
    // reports whether that write worked.
    s.sync();
    // The store holds the server password as typed, so its file is limited to read and write by
    // its owner.
    QFile::setPermissions(s.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    return s.status() == QSettings::NoError;
}
