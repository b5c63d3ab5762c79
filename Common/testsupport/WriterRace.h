#pragma once

#include <cstddef>
#include <functional>
#include <QSqlDatabase>
#include <QString>
#include <QTest>

// Two writers on one SQLite file at the same moment, in a fixed order: the
// holder connection takes the write lock; a second connection (its own
// thread, write-ahead log as the programs run it) starts a write unit; once
// that unit waits for the lock (or has ended without waiting) the holder
// commits. A unit that begins as a writer waits its turn and succeeds; one
// that reads first and then tries to write fails at once with "database is
// locked", which is the fault this shows.
namespace WriterRace {

struct Result
{
    bool ok = false;
    QString error;
    bool waited = false; // the unit waited for the holder's lock
};

// unit runs on the second connection (opened like holder, in its thread)
// and returns false with *error on failure. holder must be an open SQLite
// connection to a file.
Result run(QSqlDatabase holder, const std::function<bool(QSqlDatabase& db, QString* error)>& unit);

// The same on this thread, for a unit that works on a connection the test
// does not open (a program's own): holder takes the write lock; the first
// time db meets it, SQLite's busy handler lets the holder commit. A unit that
// reads first never calls the handler and fails. db waits 5 s again after.
Result runHeld(QSqlDatabase holder, QSqlDatabase db, const std::function<bool(QString* error)>& unit);

// The rows of a table of units ({name, ...} each): column "unit", the index.
template <class Unit, std::size_t N> void addRows(const Unit (&units)[N])
{
    QTest::addColumn<int>("unit");
    for (std::size_t i = 0; i < N; ++i)
        QTest::newRow(units[i].name) << int(i);
}

// Fails the running test unless the unit waited for the lock and then did
// its work.
void verifyWaitedAndWrote(const Result& result);

} // namespace WriterRace
