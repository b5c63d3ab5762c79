/*
 * Shared start-up, logging and database handling of the batch tools, each of which is described by
 * a BatchTool value holding its texts, folder list and work function. BatchToolMain creates the
 * application, sets the program folder and calls RunBatchTool. RunBatchTool holds a
 * single-instance lock, and only for the "/u" command line it asks for confirmation and shows a
 * BatchLogWindow. It then makes the folders through InitPaths, opens the database under a
 * connection name taken from the tool and hands it to tool.work. Afterwards the lock is released,
 * unless an open window keeps it until the process ends.
 */
#include "BatchTool.h"

#include "AppPath.h"
#include "Clock.h"
#include "ConnectionString.h"
#include "IniFile.h"
#include "modAPI.h"
#include "modFileSystem.h"
#include "modSetting.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>

BatchLogWindow::BatchLogWindow(const QString& caption, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(caption);
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    lstLog = new QListWidget(this);
    lstLog->setObjectName(QStringLiteral("lstLog"));
    layout->addWidget(lstLog);
    cmdCancel = new QPushButton(QStringLiteral("关闭"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setMinimumSize(96, 32);
    layout->addWidget(cmdCancel, 0, Qt::AlignRight);
    connect(cmdCancel, &QPushButton::clicked, this, &BatchLogWindow::cmdCancel_Click);
}

// Returned by reference so a test can replace the function; the default std::_Exit ends the
// process without running destructors or atexit handlers.
std::function<void()>& BatchLogWindow::exitNow()
{
    static std::function<void()> f = [] { std::_Exit(0); };
    return f;
}

void BatchLogWindow::cmdCancel_Click()
{
    close();
    // In the middle of a run the program ends here: an open transaction is
    // then never committed.
    if (m_running) exitNow()();
}

QString DefaultConnectionString()
{
    return QStringLiteral(
        "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=QOV_DB");
}

bool IsInteractiveCommand(const QStringList& arguments)
{
    // For example {"/U"} and {" /u "} both match, while {"/u", "x"} joins to "/u x" and does not.
    return arguments.join(QLatin1Char(' ')).trimmed().toLower() == QLatin1String("/u");
}

SyncPaths InitPaths(const BatchTool& tool)
{
    SyncPaths p;
    const QString ini = MainIniPath();
    const QString section = QStringLiteral("Connection");
    // Reads MAIN.INI [Connection] Connection, falling back to the built-in string.
    p.connection = ReadINI(section, DefaultConnectionString(), ini, section);
    const QDir dir(ServiceProgramDir());
    // The month is taken once, so the error and backup folders both end in the same yyyy-MM.
    const QString month = Clock::current().now().toString(QStringLiteral("yyyy-MM"));
    p.upload = dir.filePath(QStringLiteral("ForUpload/"));
    p.download = dir.filePath(QStringLiteral("ForDownload/"));
    p.temp = dir.filePath(QStringLiteral("Temp/"));
    p.error = dir.filePath(QStringLiteral("ErrPackage/%1/").arg(month));
    p.backupBase = dir.filePath(QStringLiteral("BckPackage/"));
    p.backup = dir.filePath(QStringLiteral("BckPackage/SERVER/%1/").arg(month));
    for (const QString& f : tool.folders(p))
        MakeDirs(f);
    // The string may hold a password: the file stays its owner's.
    IniFile file(ini);
    file.setOwnerOnly(true);
    // The value is written back so the file always holds it, even when it came from the default.
    file.write(section, section, p.connection);
    return p;
}

BatchLogWindow* RunBatchTool(const BatchTool& tool, const QStringList& arguments)
{
    // Static so the lock outlives this call while an interactive window stays open.
    static std::unique_ptr<SingleInstance> instance;
    instance.reset(); // a test's earlier run in this process
    instance = std::make_unique<SingleInstance>(SingleInstance::keyFor(tool.name, ServiceProgramDir()));
    if (!instance->tryAcquire()) return nullptr;

    const bool interactive = IsInteractiveCommand(arguments);
    BatchLogWindow* window = nullptr;
    if (interactive) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), tool.confirmText,
                        QMessageBox::Yes | QMessageBox::No);
        box.setObjectName(QStringLiteral("msgConfirm"));
        box.button(QMessageBox::Yes)->setObjectName(QStringLiteral("cmdYes"));
        box.button(QMessageBox::No)->setObjectName(QStringLiteral("cmdNo"));
        if (box.exec() != QMessageBox::Yes) {
            instance.reset();
            return nullptr;
        }
        window = new BatchLogWindow(tool.caption);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        // Lets the new window paint before the work blocks the event loop.
        QCoreApplication::processEvents();
    }
    SetLogInteractive(interactive, window ? window->lstLog : nullptr);
    ResetLog();
    if (window) window->setRunning(true);

    const SyncPaths paths = InitPaths(tool);
    WriteLog(QString());
    WriteLog(tool.startPrefix + arguments.join(QLatin1Char(' ')) + QStringLiteral("-----------"));
    QSqlDatabase db;
    QString error;
    // Each tool gets its own connection name, for example main_X for a tool named X.
    const QString connName = QStringLiteral("main_%1").arg(tool.name);
    if (ConnectionString::open(paths.connection, connName, ServiceProgramDir(), &db, &error)) {
        WriteLog(QStringLiteral("....成功建立数据库服务器连接!"));
        tool.work(db, paths);
        db.close();
        WriteLog(QStringLiteral("....成功断开数据库服务器连接!"));
    } else {
        WriteLog(QStringLiteral("....错误信息:") + error);
    }
    // The last handle must be released before removeDatabase, or Qt reports that the connection is
    // still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connName);
    if (window) window->setRunning(false);
    SetLogInteractive(false, nullptr);
    if (!window) instance.reset(); // an open window keeps the program's one copy
    return window;
}

int BatchToolMain(int argc, char** argv, const std::function<BatchTool()>& tool)
{
    QApplication app(argc, argv);
    SetServiceProgramDir(AppPath());
    BatchLogWindow* window = RunBatchTool(tool(), app.arguments().mid(1));
    // A null window means another copy runs, the question was declined, or the non-interactive run
    // has finished; in each case the program ends with 0.
    if (!window) return 0;
    // WA_DeleteOnClose destroys the window when it closes, and its destroyed signal then stops the
    // event loop.
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);
    return app.exec();
}
