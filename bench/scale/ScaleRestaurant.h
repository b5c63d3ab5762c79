#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

// A generated restaurant at scale, for benchmarks: the demo restaurant's
// users, rights, printers, pay subjects and settings, with its floor, menu
// and members replaced by generated ones of the given sizes, and settled
// bills with their lines and payments spread over past days. Everything is
// drawn from a seeded generator, so two loads of the same sizes hold the
// same rows.
namespace ScaleRestaurant {

struct Sizes
{
    int areas = 10;
    int tables = 400;
    int departments = 40;
    int dishTypes = 300;
    int dishes = 10000;
    int pictures = 2000; // dishes with a picture
    int members = 2000;  // one card each
    int bills = 100000;  // settled
    int days = 180;      // the bills are spread over this many days before today
    quint32 seed = 19;
    int billsPerTransaction = 5000;
};

// Why the sizes cannot make a restaurant; empty when they can.
QString checkSizes(const Sizes& sizes);

struct Report
{
    qint64 msDemo = 0;
    qint64 msDictionary = 0; // floor, menu, pictures, members
    qint64 msBills = 0;
    qint64 billLines = 0;
    qint64 payments = 0;
};

// Fills a new database (schema created when missing) with the restaurant.
// Refuses a database that already holds users. The demo data file gives
// the users and settings (Site/files/Data/demo.sql). Pictures are stored in
// mn_MenuImage; when pictureFolder is not empty they are also written there
// as files (pics/<dish>.png beside the program, as ImageFile names them).
// A load that fails part-way leaves the database to be dropped.
bool Load(QSqlDatabase& db, const Sizes& sizes, const QString& demoFile, const QString& pictureFolder,
          QString* error, Report* report = nullptr);

// The carry rule of the loaded settings (setting 200), with which bill sums
// are computed.
QString carrySetting(const QSqlDatabase& db);

} // namespace ScaleRestaurant
