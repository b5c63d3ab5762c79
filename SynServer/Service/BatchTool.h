#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QListWidget;
class QPushButton;

// The batch tools' log window (frmMain): the run's texts and a close button
// that ends the program at once, also in the middle of a run.
class BatchLogWindow : public QWidget
{
    Q_OBJECT
public:
    explicit BatchLogWindow(const QString& caption, QWidget* parent = nullptr);

    QListWidget* lstLog = nullptr;
    QPushButton* cmdCancel = nullptr;

    // True while the tool works; a close then ends the process.
    void setRunning(bool running) { m_running = running; }

    // What "end the program at once" does; tests put in their own.
    static std::function<void()>& exitNow();

private:
    void cmdCancel_Click();
    bool m_running = false;
};

// The folders of the member data exchange, below the program folder, each
// ending in "/". error and backup carry the start's year and month.
struct SyncPaths
{
    QString upload;     // ForUpload/
    QString download;   // ForDownload/
    QString temp;       // Temp/
    QString error;      // ErrPackage/YYYY-MM/
    QString backupBase; // BckPackage/
    QString backup;     // BckPackage/SERVER/YYYY-MM/
    QString connection; // the whole connection string
};

// What makes one tool.
struct BatchTool
{
    QString name;         // program name (single instance)
    QString caption;      // window caption
    QString confirmText;  // question of an interactive run
    QString startPrefix;  // first line: prefix + command line + "-----------"
    // Folders made at start, in the order of the tool's folder table.
    std::function<QStringList(const SyncPaths&)> folders;
    // The work with the open connection.
    std::function<void(QSqlDatabase&, const SyncPaths&)> work;
};

// The default of MAIN.INI [Connection] Connection.
QString DefaultConnectionString();

// Interactive when the command line (the arguments joined by blanks),
// trimmed and lower-cased, is "/u".
bool IsInteractiveCommand(const QStringList& arguments);

// Reads the connection string (written back at once), forms the folders
// and makes them.
SyncPaths InitPaths(const BatchTool& tool);

// The whole run of a batch tool. Returns the window that stays open after an
// interactive run (the caller runs the event loop until it closes), or
// nullptr when the program ends now.
BatchLogWindow* RunBatchTool(const BatchTool& tool, const QStringList& arguments);

// main() of a batch tool: the program folder from AppPath(), the run, then
// the event loop while an interactive run's window stays open.
int BatchToolMain(int argc, char** argv, const std::function<BatchTool()>& tool);
