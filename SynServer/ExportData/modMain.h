#pragma once

#include "BatchTool.h"
#include "cPackage.h"

#include <QSqlDatabase>

namespace ExportData {

// The tool's description for RunBatchTool.
BatchTool Tool();

// The whole run; see RunBatchTool.
BatchLogWindow* Main(const QStringList& arguments);

// Applies the unprocessed card-operation log entries to the cards in one
// transaction, each entry on a savepoint of its own: an entry that fails
// (a sum beyond the money limit too), or whose card is missing or whose
// operation is unknown, is logged with its LogID and left unprocessed for
// the next run, and the others go on. The entries are read, applied and
// marked as the only writer (SqlDialect::beginExclusiveTransaction); one
// that another program marked meanwhile is logged and skipped. True when
// the transaction was committed.
bool ReplayCardLogs(QSqlDatabase& db);

// Number of rows of a selection (one of the tool's own texts).
int GetRecordCount(QSqlDatabase& db, const QString& sql, bool* ok = nullptr);

// The package of members and cards not yet sent (tables only when they have rows).
std::unique_ptr<cPackage> BuildMemberPackage(QSqlDatabase& db, bool* ok = nullptr);

// Builds, compresses and hands the package to every branch; the rows sent
// are marked only when every branch folder and the back-up folder received it.
void ExportMemberData(QSqlDatabase& db, const SyncPaths& paths);

// An empty package file at the path unless one exists.
void CreateMDB(const QString& path);

} // namespace ExportData
