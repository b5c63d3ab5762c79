#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class frmMain;

// A back office of its own for each test: a program folder (MAIN.INI,
// Languages/, plugins/) and a per-user settings store in a temporary folder,
// pointed at a demo database on the engine under test.
class MainTestKit
{
public:
    // The six module ProgIDs in creation order.
    static const QStringList& progIDs();

    MainTestKit();
    ~MainTestKit();

    QString dir() const { return m_dir.path(); }
    QString file(const QString& relative) const;

    // A new demo database on the engine, written into MAIN.INI. The kit's
    // own connection to it stays open (closeOwnConnection to drop it).
    QSqlDatabase useDemoDatabase(const QString& engine, const QString& tag);
    QSqlDatabase own() const { return m_db; }
    void closeOwnConnection();
    // MAIN.INI [Connection] for a database (not opened).
    void writeConnection(const QString& provider, const QString& dataSource, const QString& catalog = QString(),
                         const QString& user = QString(), const QString& password = QString());

    // Installs the test module under these ProgIDs (all six by default).
    void installModules(const QStringList& ids = progIDs());
    // The module journal's lines since the last clear.
    QStringList journal() const;
    void clearJournal();

    // Reads MAIN.INI, opens the connection and the rights object, and logs
    // the user in through the real login dialog: the main window is up.
    frmMain* logIn(const QString& user, const QString& password);
    // The administrator of the tests (all rights, password "9999").
    void addAdministrator();

    // Everything the back office made, gone (windows, objects, connection).
    static void tearDownProgram();

private:
    QTemporaryDir m_dir;
    QString m_journal;
    QSqlDatabase m_db;
    QString m_connectionName;
};
