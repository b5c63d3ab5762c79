#pragma once

#include "BatchTool.h"

#include <QDateTime>
#include <QSqlDatabase>

namespace ImportData {

BatchTool Tool();
BatchLogWindow* Main(const QStringList& arguments);

// The station part of an uploaded file's name (before its first "-"),
// reduced to a safe folder name; "NoWorkStation" without any "-"; empty
// (refused) when nothing safe is left.
QString WorkStationOf(const QString& fileName);

// Every package in the upload folder, in the order they were made; passes
// again while new ones arrive. A package that fails for a reason that can
// pass stays, and those after it wait for the next run too.
void ScanUploadFolder(QSqlDatabase& db, const SyncPaths& paths);

} // namespace ImportData
