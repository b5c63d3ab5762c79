#include "QueryObjShared.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace QueryObjShared {

namespace {
// One binding per thread: a QSqlDatabase may only be used on the thread
// that opened it, and each client thread shares one binding among its objects.
thread_local QString t_connectionName;
thread_local bool t_bound = false;
} // namespace

void bind(const QString& connectionName)
{
    t_connectionName = connectionName;
    t_bound = true;
}

QSqlDatabase connection()
{
    if (!t_bound) return QSqlDatabase();
    return QSqlDatabase::database(t_connectionName, false);
}

QString libraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&libraryFolder), &info) == 0 || !info.dli_fname) return QString();
    QString dir = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

QString errorLogPath(const QString& folder, const QDate& day)
{
    QString dir = folder;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir + QStringLiteral("Error") + day.toString(QStringLiteral("_yyMMdd")) + QStringLiteral(".log");
}

void appendErrorBlock(const QString& file, const QDateTime& now, long errNumber, const QString& description,
                      const QString& source, const QString& moduleName, const QString& procedureName)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    const QString crlf = QStringLiteral("\r\n");
    QString block;
    block += QStringLiteral("****** 错误发生 : ") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
             QStringLiteral(" ******") + crlf;
    block += crlf;
    block += QStringLiteral("错误代码  :  ") + QString::number(errNumber) + crlf;
    block += QStringLiteral("错误描述  :  ") + description + crlf;
    block += QStringLiteral("错误来源  :  ") + source + crlf;
    block += QStringLiteral("出错模块  :  ") + moduleName + crlf;
    block += QStringLiteral("出错过程  :  ") + procedureName + crlf;
    block += crlf;
    f.write(block.toUtf8());
}

void WriteErrorLog(long errNumber, const QString& description, const QString& source,
                   const QString& moduleName, const QString& procedureName)
{
    // One timestamp for the file name and the block, so a block never lands
    // in the neighbouring day's file.
    const QDateTime now = QDateTime::currentDateTime();
    appendErrorBlock(errorLogPath(libraryFolder(), now.date()), now, errNumber, description, source,
                     moduleName, procedureName);
}

} // namespace QueryObjShared
