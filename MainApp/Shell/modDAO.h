#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// Database maintenance of the administration menu.

// The statements that clear the business data, in order: bills, orders,
// print jobs, bookings, members and their cards, stock movements and the
// numbering tables are emptied, the tables' states reset.
QStringList ClearBusinessDataStatements();
// Runs them in one transaction: all or nothing. error holds the failing
// statement's message.
bool ClearBusinessData(QSqlDatabase& db, QString* error);

// Compacts the SQLite database file sFile: a compacted copy is written
// beside it under a unique name, checked, and then replaces the file in one
// step. With bBackup the previous file stays beside it as BackupFileOf(sFile).
// Every connection to the file must be closed. "" on success, else why not;
// on any failure the database file is as it was.
QString CompactDatabaseFile(const QString& sFile, bool bBackup);
QString BackupFileOf(const QString& sFile);
// Runs after the compacted copy is checked and before it replaces the
// file; false stops the compaction (tests inject a failure here).
std::function<bool(const QString& compactedFile)>& CompactBeforeReplaceHook();

// The server engine's compaction: VACUUM on the connection. "" on success.
QString VacuumServerDatabase(QSqlDatabase& db);
