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
#include <QTemporaryFile>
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

// An upload that still fails its check this long after it last changed
// will never be whole (its sender gave up, or it is no package at all).
constexpr qint64 kGiveUpSeconds = 24 * 60 * 60;

// Decompresses one upload into a temporary file of its own; a file that
// fails its check is still on its way (or broken) and waits in the upload
// folder, until it has not changed for a day: then it goes to the error
// folder with its reason.
bool prepare(const QString& name, const SyncPaths& paths, Upload* up)
{
    up->name = name;
    up->fileTime = QFileInfo(paths.upload + name).lastModified();
    // Two uploads never share a temporary file, whatever their names.
    QTemporaryFile temp(paths.temp + name.left(100) + QStringLiteral("-XXXXXX.mdb"));
    temp.setAutoRemove(false);
    if (!temp.open()) {
        WriteLog(QStringLiteral("....错误信息:无法建立临时文件:%1 (%2)，留待下次导入").arg(name, temp.errorString()));
        return false;
    }
    up->mdb = temp.fileName();
    temp.close();
    FSComprFile compr;
    compr.SourceFile = paths.upload + name;
    compr.TargetFile = up->mdb;
    compr.Decompress();
    if (compr.Result() != FSComprFile::Ok) {
        QFile::remove(up->mdb);
        const bool stale = compr.Result() == FSComprFile::Corrupt && up->fileTime.isValid() &&
                           up->fileTime.secsTo(Clock::current().now()) >= kGiveUpSeconds;
        if (!stale) {
            WriteLog(QStringLiteral("....解压数据包失败！%1 (%2)，留待下次导入").arg(name).arg(compr.Result()));
            return false;
        }
        WriteLog(QStringLiteral("....解压数据包失败！%1 (%2)，上传后%3小时仍不完整，移入错误目录")
                     .arg(name)
                     .arg(compr.Result())
                     .arg(kGiveUpSeconds / 3600));
        keepAsError(paths.upload + name, paths, name, true);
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

// Applies one upload. The upload leaves the upload folder once its outcome
// is final (applied, applied before, or refused for its content, then kept
// in the error folder); one that failed for a reason that can pass stays for
// the next run. False then: the packages after it wait too, so they still
// come in the order they were made.
bool ImportPackage(QSqlDatabase& db, const SyncPaths& paths, const Upload& up)
{
    const QString upload = paths.upload + up.name;
    const QString backupDir = paths.backupBase + up.station + QLatin1Char('/') +
                              Clock::current().now().toString(QStringLiteral("yyyy-MM")) + QLatin1Char('/');
    const QString backup = backupDir + up.name;
    if (!MakeDirs(backupDir) || !CopyReplacing(upload, backup)) {
        WriteLog(QStringLiteral("....错误信息:备份包文件失败:") + up.name);
        WriteLog(QStringLiteral("....导入业务数据失败!"));
        QFile::remove(up.mdb);
        return false;
    }
    WriteLog(QStringLiteral("....备份包文件,并删除FTP上的包文件"));
    WriteLog(QStringLiteral("....解压数据包成功！"));
    cPackage package;
    QSqlDatabase file;
    const auto reasons = [&package] {
        for (int i = 1; i <= package.Errors().Count(); ++i)
            WriteLog(QStringLiteral("........") + package.Errors().Item(i).Description);
    };
    bool final = true;
    if (!loadPackage(up.mdb, package, &file)) {
        WriteLog(QStringLiteral("....加载数据包失败！"));
        if (!file.isOpen()) WriteLog(QStringLiteral("........") + file.lastError().text());
        reasons();
        keepAsError(upload, paths, up.name, true);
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
            for (const QString& skipped : package.Skipped())
                WriteLog(QStringLiteral("........未导入的行: ") + skipped);
        } else if (package.FailedForPassingReason()) {
            final = false;
            WriteLog(QStringLiteral("....导入数据包失败，原因可能是暂时的，留待下次导入！错误信息:"));
            reasons();
            // Since the upload last changed (its arrival): a package that
            // never passes shows by its growing wait, with nothing stored.
            if (up.fileTime.isValid()) {
                const qint64 minutes = qMax<qint64>(0, up.fileTime.secsTo(Clock::current().now()) / 60);
                WriteLog(QStringLiteral("....%1 上传后已等待%2小时%3分钟")
                             .arg(up.name)
                             .arg(minutes / 60)
                             .arg(minutes % 60));
            }
        } else {
            WriteLog(QStringLiteral("....导入数据包失败！错误信息:"));
            reasons();
            keepAsError(upload, paths, up.name, true);
        }
        if (ok && !QFile::remove(upload))
            WriteLog(QStringLiteral("....错误信息:删除上传的包文件失败:") + up.name);
    }
    package.Source = QSqlDatabase();
    closePackage(&file);
    QFile::remove(up.mdb);
    return final;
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
        for (int i = 0; i < batch.size(); ++i) {
            if (ImportPackage(db, paths, batch[i])) continue;
            for (int j = i + 1; j < batch.size(); ++j)
                QFile::remove(batch[j].mdb);
            WriteLog(QStringLiteral("....其余数据包留待下次导入"));
            return;
        }
    }
}

} // namespace ImportData
