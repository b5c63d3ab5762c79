#pragma once

#include <QSqlDatabase>
#include <QString>

// Test databases that hold the demo restaurant (Site/files/Data/demo.sql).
namespace DemoDb {

// The demo data file of the source tree.
QString demoFile();

// A new database on the engine with the schema and the demo data.
// Fails the test run when it cannot be made.
QSqlDatabase open(const QString& engine, const QString& tag);

} // namespace DemoDb
