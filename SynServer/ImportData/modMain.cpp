#include "modMain.h"

#include "cPackage.h"
#include "FSComprFile.h"
#include "modAPI.h"
#include "modFileSystem.h"
#include "Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>

#include <algorithm>

namespace ImportData {

namespace {

// What a pass found of one uploaded package.
struct Upload
{
    QString name;
    QString station;
    QString mdb; // decompressed into the temporary folder
    QDateTime made;
    QDateTime fileTime;
};

const QString kFileConn = QStringLiteral("import_package");

QStringList folderFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The uploaded file goes to the error folder; its name stays.
void keepAsError(const QString& from, const SyncPaths& paths, const QString& name, bool move)
{
    MakeDirs(paths.error);
    if (!CopyReplacing(from, paths.error + name))
        WriteLog(QStringLiteral("....错误信息:复制到错误目录失败:") + name);
    else if (move)
        QFile::remove(from);
}

// Opens the decompressed package and loads it; the caller closes.
bool loadPackage(const QString& mdb, cPackage& package, QSqlDatabase* file)
{
    *file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kFileConn);
    file->setDatabaseName(mdb);
    file->setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    bool ok = false;
    if (file->open()) package.Load(*file, 0, &ok);
    return ok;
}

void closePackage(QSqlDatabase* file)
{
    file->close();
    *file = QSqlDatabase();
    QSqlDatabase::removeDatabase(kFileConn);
}

// Decompresses one upload; a file that fails its check is still on its
// way (or broken) and waits in the upload folder for the next run.
bool prepare(const QString& name, const SyncPaths& paths, Upload* up)
{
    up->name = name;
    QString base = name;
    base.remove(QStringLiteral(".pkg"));
    up->mdb = paths.temp + base + QStringLiteral(".mdb");
    up->fileTime = QFileInfo(paths.upload + name).lastModified();
    FSComprFile compr;
    compr.SourceFile = paths.upload + name;
    compr.TargetFile = up->mdb;
    compr.Decompress();
    if (compr.Result() != FSComprFile::Ok) {
        WriteLog(QStringLiteral("....解压数据包失败！%1 (%2)，留待下次导入").arg(name).arg(compr.Result()));
        return false;
    }
    QSqlDatabase file;
    {
        cPackage package;
        if (loadPackage(up->mdb, package, &file)) up->made = package.CreateTime;
    }
    closePackage(&file);
    return true;
}

void ImportPackage(QSqlDatabase& db, const SyncPaths& paths, const Upload& up)
{
    const QString upload = paths.upload + up.name;
    const QString backupDir = paths.backupBase + up.station + QLatin1Char('/') +
                              Clock::current().now().toString(QStringLiteral("yyyy-MM")) + QLatin1Char('/');
    const QString backup = backupDir + up.name;
    if (!MakeDirs(backupDir) || !CopyReplacing(upload, backup) || !QFile::remove(upload)) {
        WriteLog(QStringLiteral("....错误信息:备份包文件失败:") + up.name);
        WriteLog(QStringLiteral("....导入业务数据失败!"));
        QFile::remove(up.mdb);
        return;
    }
    WriteLog(QStringLiteral("....备份包文件,并删除FTP上的包文件"));
    WriteLog(QStringLiteral("....解压数据包成功！"));
    cPackage package;
    QSqlDatabase file;
    const auto reasons = [&package] {
        for (int i = 1; i <= package.Errors().Count(); ++i)
            WriteLog(QStringLiteral("........") + package.Errors().Item(i).Description);
    };
    if (!loadPackage(up.mdb, package, &file)) {
        WriteLog(QStringLiteral("....加载数据包失败！"));
        if (!file.isOpen()) WriteLog(QStringLiteral("........") + file.lastError().text());
        reasons();
        keepAsError(backup, paths, up.name, false);
    } else {
        WriteLog(QStringLiteral("....加载数据包成功！"));
        package.Source = file;
        package.Target = db;
        package.WorkStation = up.station;
        package.FileName = up.name;
        bool ok = false;
        package.Import(true, 0, 0, &ok);
        if (ok && package.AlreadyApplied()) {
            WriteLog(QStringLiteral("....数据包已导入过，不再导入！"));
        } else if (ok) {
            WriteLog(QStringLiteral("....导入数据包成功！"));
        } else {
            WriteLog(QStringLiteral("....导入数据包失败！错误信息:"));
            reasons();
            keepAsError(backup, paths, up.name, false);
        }
    }
    package.Source = QSqlDatabase();
    closePackage(&file);
    QFile::remove(up.mdb);
}

} // namespace

BatchTool Tool()
{
    BatchTool t;
    t.name = QStringLiteral("qovImportData");
    t.caption = QStringLiteral("数据同步-导入数据");
    t.confirmText = QStringLiteral("确定要导入数据吗？");
    t.startPrefix = QStringLiteral("----处理文件:");
    t.folders = [](const SyncPaths& p) { return QStringList{p.upload, p.download, p.temp, p.error, p.backupBase}; };
    t.work = [](QSqlDatabase& db, const SyncPaths& p) { ScanUploadFolder(db, p); };
    return t;
}

BatchLogWindow* Main(const QStringList& arguments)
{
    return RunBatchTool(Tool(), arguments);
}

QString WorkStationOf(const QString& fileName)
{
    const int dash = int(fileName.indexOf(QLatin1Char('-')));
    if (dash < 0) return QStringLiteral("NoWorkStation");
    return SafeFolderName(fileName.left(dash));
}

void ScanUploadFolder(QSqlDatabase& db, const SyncPaths& paths)
{
    if (!QFileInfo(paths.upload).isDir()) {
        WriteLog(QStringLiteral("....错误信息:上传目录不存在:") + paths.upload);
        return;
    }
    WriteLog(QStringLiteral("....共有%1个文件需要导入!").arg(folderFiles(paths.upload).size()));
    QSet<QString> handled;
    for (;;) {
        QList<Upload> batch;
        for (const QString& name : folderFiles(paths.upload)) {
            // Exactly ".pkg"; an upload in progress has a hidden temporary name.
            if (!name.endsWith(QLatin1String(".pkg")) || handled.contains(name)) continue;
            handled.insert(name);
            Upload up;
            up.station = WorkStationOf(name);
            if (up.station.isEmpty()) {
                WriteLog(QStringLiteral("....错误信息:文件名中的站点名无效，不导入:") + name);
                keepAsError(paths.upload + name, paths, name, true);
                continue;
            }
            if (prepare(name, paths, &up)) batch << up;
        }
        if (batch.isEmpty()) break;
        // In the order they were made: a later change never goes under an earlier one.
        std::stable_sort(batch.begin(), batch.end(), [](const Upload& a, const Upload& b) {
            if (a.made.isValid() != b.made.isValid()) return a.made.isValid();
            if (a.made != b.made) return a.made < b.made;
            if (a.fileTime != b.fileTime) return a.fileTime < b.fileTime;
            return a.name < b.name;
        });
        for (const Upload& up : std::as_const(batch))
            ImportPackage(db, paths, up);
    }
}

} // namespace ImportData
