#pragma once

// What every object of the library shares on one thread: the bound
// connection (the library's one command), and the daily error log.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace QueryObjShared {

// The connection the data operations of this thread run on.
void bind(const QString& connectionName);
QSqlDatabase connection();

// The folder of the library file, with a trailing '/'.
QString libraryFolder();

// Appends one eight-line block to <library folder>/Error_YYmmdd.log. Never
// fails towards its caller: an unwritable folder loses the entry.
void WriteErrorLog(long errNumber, const QString& description, const QString& source,
                   const QString& moduleName, const QString& procedureName);

// The log file of a day in a folder.
QString errorLogPath(const QString& folder, const QDate& day);

// Appends the block stamped with now to file.
void appendErrorBlock(const QString& file, const QDateTime& now, long errNumber, const QString& description,
                      const QString& source, const QString& moduleName, const QString& procedureName);

} // namespace QueryObjShared
