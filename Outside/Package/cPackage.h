#pragma once

#include "cPackageError.h"
#include "cPackageStep.h"
#include "cPackageTable.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>

class QSqlError;

// A data package: a title, the name of its sender, tables of rows and the
// steps that apply them. It is stored in an SQLite file (the package file
// before compression):
//   pkg_Info   Name, Value            FormatVersion, PackageID, Title, SourceName, CreateTime
//   pkg_Table  Ord, Caption, TableName, Arg1, Arg2, ColumnList, RowCount
//   pkg_Step   TableOrd (0 = package step), Ord, Caption, Kind, TableName, ColumnName, Arg
//   pkg_Rows<Ord>  one table of rows per package table, the columns in ColumnList order
// These files are this suite's own: they are not the packages of other
// software.
//
// Sending:   Tables().Add(...), Steps().Add(...); Source = the database,
//            Target = the package file; Export(...); after delivery MarkSent().
// Receiving: Load(file connection); Source = the file, Target = the
//            database; Import(...) applies everything in one transaction, or
//            nothing, and records the package so it is never applied twice.
// How a receiver takes rows: a table numbered by a serial key (mb_Consume)
// is numbered again here, each row keeping its sender's name and number
// (SourceName, Source<key>), which tell a repeat; card-log entries are taken
// once by their key; a row with a change time (ModifyTime) replaces the rows
// it meets (same key or same step value) unless one of them carries a later
// time; any other row replaces them. Rows not taken are listed in Skipped().
class cPackage
{
public:
    static constexpr int FormatVersion = 1;

    QString Title;
    QString SourceName;
    // Set by Export (a new unique ID, the clock's time) and by Load.
    QString PackageID;
    QDateTime CreateTime;
    // Station the package came from (the receiver's bookkeeping only).
    QString WorkStation;
    QString FileName;

    QSqlDatabase Source;
    QSqlDatabase Target;

    cPackageTables& Tables() { return m_tables; }
    cPackageSteps& Steps() { return m_steps; }
    const cPackageErrors& Errors() const { return m_errors; }

    // Copies the selected rows of every table from Source into the package
    // file Target and stores the description there. withRows False stores the
    // description only; the two numbers are kept for callers and unused.
    void Export(bool withRows, int reserved1, int reserved2, bool* ok);
    // Reads a package file. The description is checked here (format, step
    // kinds and their places); the receiver's schema is checked by Import.
    void Load(const QSqlDatabase& conn, int reserved, bool* ok);
    // Applies the loaded package (rows from Source) to Target in one
    // transaction. Tables, columns and steps are checked first against the
    // receiver's schema and the allowed tables: anything unknown refuses the
    // whole package. A package applied before changes nothing and reports
    // success with AlreadyApplied() true.
    void Import(bool checkAll, int reserved1, int reserved2, bool* ok);
    bool AlreadyApplied() const { return m_alreadyApplied; }
    // After a failed Import: true when it failed for a reason that can pass
    // (the write lock not granted in time, a lost connection, a full disk),
    // so the same package may be tried again; false when its content was
    // refused.
    bool FailedForPassingReason() const { return m_passing; }
    // After a successful Import: the rows not taken, each with its reason (a
    // card-log entry or a consumption received before, a row older than the
    // one held).
    const QStringList& Skipped() const { return m_skipped; }

    // After delivery: the sender's rows that went into the package (by
    // their key, when their flag is still 0) get the flag of every sent-mark
    // step. Runs on Source, inside the caller's transaction.
    bool MarkSent();

    // The tables a receiver takes rows of.
    static QStringList AllowedTables();
    static void SetAllowedTables(const QStringList& tables);

private:
    bool fail(const QString& description);
    // A statement on Target failed: notes whether the reason can pass.
    bool failTarget(const QSqlError& error, const QString& description);
    bool writeDescription(QSqlDatabase& db);
    bool exportTable(int ord, cPackageTable& t);
    bool checkAgainstSchema();
    bool applyTable(int ord, const cPackageTable& t);
    bool markSent(bool postgres);

    cPackageTables m_tables;
    cPackageSteps m_steps;
    cPackageErrors m_errors;
    bool m_alreadyApplied = false;
    bool m_passing = false;
    QStringList m_skipped;
};
