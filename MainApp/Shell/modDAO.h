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

// Compacts the SQLite database file sFile in place (SQLite's VACUUM, under
// its own locks): other programs may keep it open and go on reading and
// writing, and the file is never replaced. With bBackup a consistent copy
// is kept first as BackupFileOf(sFile). "" on success, else why not; on a
// failure the database is as it was.
QString CompactDatabaseFile(const QString& sFile, bool bBackup);
QString BackupFileOf(const QString& sFile);
// Runs after the backup and before the compaction; false stops it (tests
// inject a failure here).
std::function<bool(const QString& databaseFile)>& CompactAfterBackupHook();

// The server engine's compaction: VACUUM on the connection. "" on success.
QString VacuumServerDatabase(QSqlDatabase& db);
