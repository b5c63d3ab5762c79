/*
 * Drives the running touch program through its real screens for tests: it lays out a program
 * folder and a database (PostgreSQL or SQLite), starts the program's Main, then taps grids and
 * answers modal windows as a finger would. Most act methods check which screen is in front, queue
 * a one-shot answer with ModalAnswerer for the window they expect, touch a command through Finger,
 * and then check the result against the screens and the database, returning false through fail()
 * with a reason. A 50 ms guard timer watches the active modal window: one still up a tick after it
 * was first seen goes to a standing answer registered by answerAlways, and one still unanswered
 * after 30 seconds is closed and recorded as unexpected. layOut must come before start, which
 * calls it if needed; stop undoes start and is also run by the destructor.
 */
#include "ShiftDriver.h"

#include "AppPath.h"
#include "Clock.h"
#include "cTouchGrid.h"
#include "frmBackGround.h"
#include "frmBillInfo.h"
#include "frmAccounts.h"
#include "frmCancelMenu.h"
#include "frmCheckOut.h"
#include "frmDoDiscount.h"
#include "frmMemberCheck.h"
#include "frmLogin.h"
#include "frmOpenTable.h"
#include "frmOrderMenu.h"
#include "frmTableStates.h"
#include "frmTransferMenu.h"
#include "frmChangeTable.h"
#include "IniFile.h"
#include "KeypadScript.h"
#include "ModalAnswerer.h"
#include "modConfig.h"
#include "modControls.h"
#include "modMain.h"
#include "modPublic.h"
#include "Schema.h"
#include "TestDb.h"
#include "TouchTimer.h"

#ifndef Q_MOC_RUN
#include "CAuxSystem.h"
#include "CBusiness.h"
#include "CDictSystem.h"
#include "CMemberSystem.h"
#include "CUserRights.h"
#endif

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

using namespace KeypadScript;

namespace Finger {

// Cells are numbered from 1 to Count(); the first visible cell whose Tag equals the tag wins. A
// null grid or no match gives 0, which touchIndex then rejects as out of range.
int visibleCell(const cTouchGrid* grid, const QString& tag)
{
    if (!grid) return 0;
    for (int i = 1; i <= grid->Count(); ++i)
        if (grid->cell(i).Visible && grid->cell(i).Tag == tag) return i;
    return 0;
}

// A hidden grid, an index outside 1..Count() or a hidden cell gives false without any click, so a
// 0 from visibleCell simply makes touch() return false.
bool touchIndex(cTouchGrid* grid, int index)
{
    // Only what is on the screen can be touched.
    if (!grid || !grid->isVisible() || index < 1 || index > grid->Count() || !grid->cell(index).Visible)
        return false;
    // A real mouse click at the cell's centre, so the grid's own press handling decides what the
    // tap does.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(index).center());
    return true;
}

bool touch(cTouchGrid* grid, const QString& tag)
{
    return touchIndex(grid, visibleCell(grid, tag));
}

// The bill view is asked where the command with this tag sits (its grid and cell index); a command
// it does not show fails in touchIndex like any hidden cell.
bool billCommand(const QString& tag)
{
    const frmBillInfo::Button b = frmBillInfo::Instance()->GetButton(tag);
    return touchIndex(b.grid, b.index);
}

// The dish's type and the type's department come from the menu tables; the department key, then
// the type key, then the dish key are touched. The dish is looked for on up to 50 pages: a dish on
// the third page fails on pages 0 and 1, PageDown is touched twice, and it is found on page 2. A
// missing PageDown key ends the search with false.
bool orderDish(const QSqlDatabase& db, const QString& menuID)
{
    auto lookUp = [&db](const char* sql, const QString& key) {
        QSqlQuery q(db);
        q.prepare(QLatin1String(sql));
        q.addBindValue(key);
        // A failed query or no row gives an empty key, which the following lookup and touch then
        // use as it is.
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    };
    const QString type = lookUp("SELECT MenuTypeID FROM mn_Menu WHERE MenuID = ?", menuID);
    const QString dept = lookUp("SELECT DepartID FROM mn_MenuType WHERE MenuTypeID = ?", type);
    frmOrderMenu* f = frmOrderMenu::Instance();
    if (!touch(f->ctlDepts, dept) || !touch(f->ctlTypes, type)) return false;
    for (int page = 0; page < 50; ++page) {
        if (touch(f->ctlMenus, menuID)) return true;
        if (!touch(f->ctlTools, QStringLiteral("PageDown"))) return false;
    }
    return false;
}

} // namespace Finger

namespace {

// The program's clock in test time: the server's time plus what advance()
// moved on.
class DriverClock : public Clock
{
public:
    // The time SystemClock reports plus the milliseconds advance() has skipped: after two
    // advance(1000) calls the program sees a clock two seconds ahead.
    QDateTime now() const override { return SystemClock::instance().now().addMSecs(skipped); }
    qint64 skipped = 0;
};

// The environment variable wins; the compile-time default is used only when it is unset or empty.
QString sourceDir()
{
    const QString env = qEnvironmentVariable("QOV_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(QOV_DRIVER_SOURCE_DIR) : env;
}

QString builtProgramDir()
{
    const QString env = qEnvironmentVariable("QOV_PROGRAM_DIR");
    return env.isEmpty() ? QStringLiteral(QOV_DRIVER_PROGRAM_DIR) : env;
}

// Every file under the source, subfolders included, is copied to the same relative path under the
// target, its folders made first. The first file that cannot be copied stops the walk and puts the
// reason in why; a missing source folder fails the same way.
bool copyTree(const QString& from, const QString& to, QString* why)
{
    QDir src(from);
    if (!src.exists()) {
        *why = QStringLiteral("%1 does not exist").arg(from);
        return false;
    }
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(src.relativeFilePath(path));
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(target);
        if (!QFile::copy(path, target)) {
            *why = QStringLiteral("cannot copy %1 to %2").arg(path, target);
            return false;
        }
        // Owner read and write on each copy, so the program can change files such as MAIN.INI even
        // when the sources are read-only.
        QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

// The texts of the visible, non-empty labels joined with " | ", used to describe a window in
// errors and in the unexpected list.
QString labelTexts(QWidget* w)
{
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty()) texts << l->text();
    return texts.join(QLatin1String(" | "));
}

} // namespace

// State kept behind the driver's pointer, so the header carries none of these types.
struct ShiftDriver::Private
{
    Setup setup;
    // Set only when the setup names no folder; the temporary folder then lives as long as the
    // driver.
    std::unique_ptr<QTemporaryDir> temp;
    QString folder;
    QString database; // PostgreSQL name or SQLite file
    // The driver's own connection, separate from the program's, used by scalar() and exec(); its
    // name carries part of a UUID so several drivers in one process do not share it.
    QString connectionName;
    QString error;
    // These two flags make layOut() and start() return at once when already done.
    bool laidOut = false;
    bool running = false;
    DriverClock clock;
    // Descriptions of windows the guard closed and of start-up problems; reported counts how many
    // of them fail() has already attached to an error.
    QStringList unexpected;
    qsizetype reported = 0;
    // Closes a modal window that stays unanswered: a test ends with a
    // failure, never hangs on a dialog nobody taps.
    QTimer guard;
    // Answers by window objectName, used by the guard for any matching window until removed.
    QHash<QString, std::function<void(QWidget*)>> standing;
    // The modal window seen on the last tick; QPointer turns it null if that window is deleted.
    QPointer<QWidget> watched;
    QElapsedTimer watchedSince;
};

ShiftDriver::ShiftDriver() : ShiftDriver(Setup{}) {}

ShiftDriver::ShiftDriver(Setup setup) : d(std::make_unique<Private>())
{
    d->setup = std::move(setup);
    d->guard.setInterval(50);
    // Each tick: no visible modal window clears the watch; a window not seen before starts the
    // watch and gets a tick's grace for a queued answer. Example: a dialog opens, the next tick
    // records it, and the tick after, about 50 ms on, hands it to its standing answer, or else
    // keeps waiting until 30 s have passed.
    QObject::connect(&d->guard, &QTimer::timeout, [this] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) {
            d->watched = nullptr;
            return;
        }
        if (w != d->watched) {
            d->watched = w;
            d->watchedSince.start();
            return;
        }
        // A queued answer takes its window within a few milliseconds; one
        // still up a tick later falls to the standing answer, if any.
        if (d->standing.contains(w->objectName())) {
            // The watch is cleared before the answer runs, so a window still up afterwards is
            // treated as new on the next tick and waits its grace again.
            d->watched = nullptr;
            const auto answer = d->standing.value(w->objectName());
            answer(w);
            return;
        }
        // Long enough for an answer that waits on a slow step (a password
        // check on a loaded machine) inside its window.
        if (d->watchedSince.elapsed() < 30000) return;
        // Recorded with its labels so the next fail() and the callers of unexpected() can report
        // it.
        d->unexpected << w->objectName() + QStringLiteral(": ") + labelTexts(w);
        qWarning().noquote() << "closing an unanswered window:" << d->unexpected.last();
        d->watched = nullptr;
        // reject() ends a dialog's exec() loop so the code that opened it carries on; any other
        // window is closed.
        if (auto* dlg = qobject_cast<QDialog*>(w))
            dlg->reject();
        else
            w->close();
    });
}

ShiftDriver::~ShiftDriver()
{
    // stop() first, so the program's forms and globals are gone before the connection is closed
    // and removed.
    stop();
    if (!d->connectionName.isEmpty()) {
        // Fetched without opening, so a closed connection is not reopened only to be closed.
        QSqlDatabase::database(d->connectionName, false).close();
        QSqlDatabase::removeDatabase(d->connectionName);
    }
}

// Always returns false, which lets callers write "return ok || fail(...)". Windows closed since
// the last failure are appended: with four recorded and reported at 1, the last three are added
// and reported becomes 4.
bool ShiftDriver::fail(const QString& why)
{
    d->error = why;
    // The windows closed unanswered since the last failure are its likely cause.
    const QStringList closed = d->unexpected.mid(d->reported);
    if (!closed.isEmpty()) d->error += QStringLiteral(" [closed unanswered: %1]").arg(closed.join(QLatin1String("; ")));
    d->reported = d->unexpected.size();
    return false;
}

QString ShiftDriver::error() const
{
    return d->error;
}

QString ShiftDriver::folder() const
{
    return d->folder;
}

QString ShiftDriver::engine() const
{
    return d->setup.engine;
}

QString ShiftDriver::database() const
{
    return d->database;
}

QString ShiftDriver::file(const QString& relative) const
{
    return QDir(d->folder).filePath(relative);
}

// An empty action removes the standing answer for that form instead of storing it.
void ShiftDriver::answerAlways(const QString& form, std::function<void(QWidget*)> action)
{
    if (action)
        d->standing.insert(form, std::move(action));
    else
        d->standing.remove(form);
}

// A copy of the whole list; callers keep their own count of how many they have seen.
QStringList ShiftDriver::unexpected() const
{
    return d->unexpected;
}

bool ShiftDriver::running() const
{
    return d->running;
}

// Runs once per driver: only the engines postgres and sqlite are taken; the folder is the given
// one or a temporary one; the site files and built language files are copied in; the database is
// created or joined and named in MAIN.INI; the driver's connection is opened and demo data loaded
// for a fresh database. On any failure laidOut stays false, so a later call starts again.
bool ShiftDriver::layOut()
{
    if (d->laidOut) return true;
    const bool postgres = d->setup.engine == QLatin1String("postgres");
    if (!postgres && d->setup.engine != QLatin1String("sqlite"))
        return fail(QStringLiteral("unknown engine %1").arg(d->setup.engine));

    d->folder = d->setup.folder;
    if (d->folder.isEmpty()) {
        d->temp = std::make_unique<QTemporaryDir>();
        if (!d->temp->isValid()) return fail(QStringLiteral("no temporary folder"));
        d->folder = d->temp->path();
    }
    if (!QDir().mkpath(d->folder)) return fail(QStringLiteral("cannot make %1").arg(d->folder));
    // The program's folder from now on: settings kept in MAIN.INI land there.
    SetAppPath(d->folder);

    // The shipped site files and the built language files.
    QString why;
    // The language files come from the built program's folder into this folder's Languages, beside
    // the shipped site files.
    if (!copyTree(QDir(sourceDir()).filePath(QStringLiteral("Site/files")), d->folder, &why) ||
        !copyTree(QDir(builtProgramDir()).filePath(QStringLiteral("Languages")), file(QStringLiteral("Languages")),
                  &why))
        return fail(why);

    // The database, and MAIN.INI naming it.
    d->connectionName = QStringLiteral("shiftdriver_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    // No database named means a new one: a generated PostgreSQL database, or the SQLite file
    // inside this folder, loaded with the demo restaurant.
    const bool fresh = d->setup.database.isEmpty();
    QSqlDatabase db;
    if (postgres) {
        // The test server comes from the environment; the user defaults to qov, and without a host
        // nothing is created.
        const QString host = qEnvironmentVariable("QOV_TEST_PG_HOST");
        const int port = qEnvironmentVariableIntValue("QOV_TEST_PG_PORT");
        const QString user = qEnvironmentVariable("QOV_TEST_PG_USER", QStringLiteral("qov"));
        const QString password = qEnvironmentVariable("QOV_TEST_PG_PASSWORD");
        if (host.isEmpty()) return fail(QStringLiteral("no PostgreSQL test server (QOV_TEST_PG_HOST)"));
        // A new name from the process id and eight UUID characters, such as t_shift_4242_ followed
        // by eight hex digits, so parallel runs on one server do not meet.
        d->database = fresh ? QStringLiteral("t_shift_%1_%2")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QUuid::createUuid().toString(QUuid::Id128).left(8))
                            : d->setup.database;
        if (fresh) {
            // The new database is created from a connection to the maintenance database postgres,
            // as the database to be created cannot be connected to yet.
            const QString admin = d->connectionName + QStringLiteral("_admin");
            {
                // The handle and the query live only inside these braces: Qt's removeDatabase
                // below expects no QSqlDatabase or QSqlQuery of that connection to be left.
                QSqlDatabase a = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), admin);
                a.setHostName(host);
                a.setPort(port);
                a.setUserName(user);
                a.setPassword(password);
                a.setDatabaseName(QStringLiteral("postgres"));
                if (!a.open()) why = a.lastError().text();
                QSqlQuery q(a);
                // A generated name of letters, digits and underscores: no
                // statement takes a database name as a parameter.
                if (why.isEmpty() && !q.exec(QStringLiteral("CREATE DATABASE ") + d->database))
                    why = q.lastError().text();
                q.finish();
                a.close();
            }
            QSqlDatabase::removeDatabase(admin);
            if (!why.isEmpty()) return fail(QStringLiteral("cannot create the database: %1").arg(why));
        }
        // The driver's connection to the test database; it is opened below, after MAIN.INI is
        // written.
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), d->connectionName);
        db.setHostName(host);
        db.setPort(port);
        db.setUserName(user);
        db.setPassword(password);
        db.setDatabaseName(d->database);
        // The Connection section names the same server and database for the program, DataSource
        // written as host and port joined by a colon, such as host:5432.
        IniFile ini(file(QStringLiteral("MAIN.INI")));
        ini.setOwnerOnly(true);
        if (!ini.write(QStringLiteral("Connection"), QStringLiteral("Provider"), QStringLiteral("QPSQL")) ||
            !ini.write(QStringLiteral("Connection"), QStringLiteral("DataSource"),
                       host + QLatin1Char(':') + QString::number(port)) ||
            !ini.write(QStringLiteral("Connection"), QStringLiteral("InitialCatalog"), d->database) ||
            !ini.write(QStringLiteral("Connection"), QStringLiteral("UserID"), user) ||
            !ini.write(QStringLiteral("Connection"), QStringLiteral("Password"), password))
            return fail(QStringLiteral("cannot write MAIN.INI"));
    } else {
        // A given database is used as its file path; the folder for the file is made in case it
        // does not exist yet.
        d->database = fresh ? file(QStringLiteral("Data/QOV_DB.db")) : d->setup.database;
        QDir().mkpath(QFileInfo(d->database).absolutePath());
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connectionName);
        db.setDatabaseName(d->database);
        // A connection that finds the SQLite file locked waits up to 5000 ms before failing, as
        // the driver and the program open the same file.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        IniFile ini(file(QStringLiteral("MAIN.INI")));
        ini.setOwnerOnly(true);
        if (!ini.write(QStringLiteral("Connection"), QStringLiteral("Provider"), QStringLiteral("QSQLITE")) ||
            !ini.write(QStringLiteral("Connection"), QStringLiteral("DataSource"), d->database))
            return fail(QStringLiteral("cannot write MAIN.INI"));
    }
    // Opened here so an unreachable database fails before Main is ever run.
    if (!db.open()) return fail(QStringLiteral("cannot open the database: %1").arg(db.lastError().text()));
    // A named database is joined as it stands, with no demo data loaded over it, so several
    // drivers can share one.
    if (fresh && !Schema::LoadDemoData(db, file(QStringLiteral("Data/demo.sql")), &why))
        return fail(QStringLiteral("cannot load the demo restaurant: %1").arg(why));
    d->laidOut = true;
    return true;
}

// Safe to call again once running. The path, the per-user configuration folder, the screen size
// and, with manual time, the test clock are set before Main runs, since Main reads them. Main must
// report Running; otherwise the error carries the result code, the start-up steps and the
// connection error.
bool ShiftDriver::start()
{
    if (d->running) return true;
    if (!layOut()) return false;
    SetAppPath(d->folder);
    // The per-user store (the language number) of this folder only.
    qputenv("XDG_CONFIG_HOME", file(QStringLiteral(".config")).toUtf8());
    SetTouchScreenSize(d->setup.screen);
    if (d->setup.manualTime) {
        TouchTimer::useManualTime(true);
        // The skipped time starts from zero each start, so the program's clock begins at the time
        // SystemClock reports.
        d->clock.skipped = 0;
        Clock::setCurrent(&d->clock);
    }
    MainHooks& hooks = StartupHooks();
    // Never the machine's clock from here.
    hooks.SetSystemClock = [](const QDateTime&) { return false; };
    // Start-up problems join the unexpected list, so the next fail() reports them with its reason.
    hooks.ReportProblem = [this](const QString& m) { d->unexpected << QStringLiteral("start-up: ") + m; };
    const MainResult result = Main();
    if (result != MainResult::Running)
        return fail(QStringLiteral("Main ended (%1): %2 %3")
                        .arg(int(result))
                        .arg(StartupSteps().join(QLatin1Char(',')), gConnectionError));
    d->running = true;
    // From here on any modal window is watched and, if nobody answers it, closed after 30 seconds.
    d->guard.start();
    if (!desktop() || !desktop()->isVisible()) return fail(QStringLiteral("no desktop after start-up"));
    // The desktop must be painted as well as visible before the first tap is aimed at it.
    if (!QTest::qWaitForWindowExposed(desktop())) return fail(QStringLiteral("the desktop was never painted"));
    return true;
}

void ShiftDriver::stop()
{
    // running is cleared first, so a second stop(), as from the destructor, returns at once.
    if (!d->running) return;
    d->running = false;
    d->guard.stop();
    // Answers still queued are dropped so none reaches a window of a later start.
    ModalAnswerer::clear();
    UnloadAllForms();
    // Forms scheduled with deleteLater are deleted now, before the program's global objects below
    // go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Each global is deleted and set to null, so code that checks them afterwards finds none.
    delete gBusiness;
    gBusiness = nullptr;
    delete gUserRights;
    gUserRights = nullptr;
    delete gDictSystem;
    gDictSystem = nullptr;
    delete gAuxSystem;
    gAuxSystem = nullptr;
    delete gMemberSystem;
    gMemberSystem = nullptr;
    CloseConnection();
    // The test clock and manual timers are taken off only when start() put them on.
    if (d->setup.manualTime) {
        Clock::setCurrent(nullptr);
        TouchTimer::useManualTime(false);
    }
}

// The driver's own connection, reopened if closed; before layOut() there is none and an invalid
// QSqlDatabase is returned.
QSqlDatabase ShiftDriver::db()
{
    if (d->connectionName.isEmpty()) return {};
    QSqlDatabase db = QSqlDatabase::database(d->connectionName, false);
    if (!db.isOpen()) db.open();
    return db;
}

// Through the driver's own connection, so the query does not touch the program's connection.
QVariant ShiftDriver::scalar(const QString& sql, const QVariantList& values)
{
    return TestDb::scalar(db(), sql, values);
}

bool ShiftDriver::exec(const QString& sql, const QVariantList& values)
{
    return TestDb::exec(db(), sql, values);
}

frmBackGround* ShiftDriver::desktop()
{
    return frmBackGround::instance();
}

// Null while the floor form is not loaded; Loaded() is asked before Instance().
frmTableStates* ShiftDriver::floor()
{
    return frmTableStates::Loaded() ? frmTableStates::Instance() : nullptr;
}

frmBillInfo* ShiftDriver::billView()
{
    return frmBillInfo::Loaded() ? frmBillInfo::Instance() : nullptr;
}

frmOrderMenu* ShiftDriver::ordering()
{
    return frmOrderMenu::Instance();
}

// The first that holds: an active modal window, then the ordering screen, the bill view, the
// floor, and otherwise the desktop. With the ordering screen over the bill view, the ordering
// screen is returned.
QWidget* ShiftDriver::front()
{
    if (QWidget* m = QApplication::activeModalWidget()) return m;
    if (frmOrderMenu::Instance()->isVisible()) return frmOrderMenu::Instance();
    if (billView() && billView()->isVisible()) return billView();
    if (floor() && floor()->isVisible()) return floor();
    return desktop();
}

// Moves the program's clock and the touch timers by the same amount, so timers due within it run
// as the time passes.
void ShiftDriver::advance(qint64 ms)
{
    d->clock.skipped += ms;
    TouchTimer::advance(ms);
}

// gTimesUp is in seconds; one more second is added to be past it: a setting of 120 advances 121000
// ms. The terminal must end on the desktop.
bool ShiftDriver::idleTimeOut()
{
    if (gTimesUp <= 0) return fail(QStringLiteral("the terminal has no idle time-out (setting 903)"));
    advance(qint64(gTimesUp * 1000) + 1000);
    return front() == desktop() || fail(QStringLiteral("the time-out ended on %1").arg(front()->objectName()));
}

static bool onFloor()
{
    return ShiftDriver::front() == ShiftDriver::floor();
}

// An answer for the login keypad is queued, then the centre of the desktop is tapped to open it.
// The answer builds a keypad script from the code and the password, one entry per character; a
// keypad still up afterwards had refused, and its labels become the reason. The user the program
// then holds must be the trimmed code, and the login must end on the floor.
bool ShiftDriver::loginByCode(const QString& code, const QString& password)
{
    frmBackGround* desk = desktop();
    if (!desk || !desk->isVisible()) return fail(QStringLiteral("no desktop"));
    QString refused;
    ModalAnswerer::enqueue(
        [&](QWidget* w) {
            auto* dlg = static_cast<cKeypadDialog*>(w);
            QString script = QStringLiteral("S0C");
            for (QChar c : code)
                script += QLatin1Char('b') + c;
            script += QStringLiteral("S1C");
            for (QChar c : password)
                script += QLatin1Char('b') + c;
            play(dlg, script + QLatin1Char('O'));
            if (dlg->isVisible()) {
                refused = labelTexts(dlg);
                dlg->cmdCancel->click();
            }
        },
        QStringLiteral("frmLogin"));
    // The checks below rely on the login window being shown and answered before this click
    // returns.
    QTest::mouseClick(desk, Qt::LeftButton, {}, desk->rect().center());
    // An answer still queued means the login window never came up; it is dropped so no later
    // window takes it.
    if (ModalAnswerer::pending()) {
        ModalAnswerer::clear();
        return fail(QStringLiteral("the login did not open"));
    }
    if (!refused.isEmpty()) return fail(QStringLiteral("login refused: %1").arg(refused));
    if (gUserID != code.trimmed()) return fail(QStringLiteral("logged in as %1").arg(gUserID));
    return onFloor() || fail(QStringLiteral("the login ended on %1").arg(front()->objectName()));
}

// The card goes in as key presses on the desktop, framed by a semicolon and a shifted question
// mark and ended with Return.
bool ShiftDriver::loginByCard(const QString& card)
{
    frmBackGround* desk = desktop();
    if (!desk || !desk->isVisible()) return fail(QStringLiteral("no desktop"));
    desk->activateWindow();
    QTest::keyClick(desk, Qt::Key_Semicolon);
    QTest::keyClicks(desk, card);
    QTest::keyClick(desk, Qt::Key_Question, Qt::ShiftModifier);
    QTest::keyClick(desk, Qt::Key_Return);
    return onFloor() || fail(QStringLiteral("the card login ended on %1").arg(front()->objectName()));
}

// A table without a bill asks for its guests: the answer types the number's digits, so 4 people
// gives one digit key, then accepts, or cancels if the keypad stays. The table must then have an
// open bill and the bill view must show it.
bool ShiftDriver::openTable(const QString& table, int people)
{
    frmTableStates* f = floor();
    if (!f || !f->isVisible()) return fail(QStringLiteral("not on the floor"));
    bool asked = false;
    ModalAnswerer::enqueue(
        [&asked, people](QWidget* w) {
            asked = true;
            auto* dlg = static_cast<cKeypadDialog*>(w);
            QString script = QStringLiteral("C");
            for (QChar c : QString::number(people))
                script += QLatin1Char('b') + c;
            play(dlg, script + QLatin1Char('O'));
            if (dlg->isVisible()) dlg->cmdCancel->click();
        },
        QStringLiteral("frmOpenTable"));
    if (!Finger::touch(f->ctlTables, table)) {
        // The unused answer is dropped so it cannot answer the next keypad of that form.
        ModalAnswerer::clear();
        return fail(QStringLiteral("no table %1 on the floor page").arg(table));
    }
    if (!asked) {
        ModalAnswerer::clear();
        return fail(QStringLiteral("table %1 did not ask for the guests").arg(table));
    }
    const QString bill = billOf(table);
    if (bill.isEmpty()) return fail(QStringLiteral("table %1 has no open bill").arg(table));
    if (front() != billView() || billView()->BillID() != bill)
        return fail(QStringLiteral("opening %1 ended on %2").arg(table, front()->objectName()));
    return true;
}

// A table with a bill opens straight into the bill view, with no window to answer; the bill shown
// must be the table's.
bool ShiftDriver::enterTable(const QString& table)
{
    frmTableStates* f = floor();
    if (!f || !f->isVisible()) return fail(QStringLiteral("not on the floor"));
    if (!Finger::touch(f->ctlTables, table)) return fail(QStringLiteral("no table %1 on the floor page").arg(table));
    const QString bill = billOf(table);
    if (front() != billView() || bill.isEmpty() || billView()->BillID() != bill)
        return fail(QStringLiteral("entering %1 ended on %2").arg(table, front()->objectName()));
    return true;
}

bool ShiftDriver::openOrdering()
{
    if (front() != billView()) return fail(QStringLiteral("not on the bill view"));
    if (!Finger::billCommand(QStringLiteral("OrderMenu"))) return fail(QStringLiteral("no ordering command"));
    return front() == ordering() || fail(QStringLiteral("ordering ended on %1").arg(front()->objectName()));
}

// Whether the unit and amount keypad comes is worked out from the menu tables first. A set menu,
// or a dish with units while gHideMenuUnits is off, expects it; any other dish starts with asked
// true and queues nothing, and the unit and amount are then not entered.
bool ShiftDriver::orderDish(const QString& menuID, const QString& amount, int unit)
{
    if (front() != ordering()) return fail(QStringLiteral("not on the ordering screen"));
    // The unit and amount keypad comes for a set menu, and for a dish of
    // several units unless MAIN.INI hides them.
    const bool setMenu = scalar(QStringLiteral("SELECT IsSetMenu FROM mn_Menu WHERE MenuID = ?"), {menuID}).toInt() != 0;
    const bool units = scalar(QStringLiteral("SELECT COUNT(*) FROM mn_MenuUnit WHERE MenuID = ?"), {menuID}).toInt() > 0;
    // The answer for the keypad is queued only when the keypad is expected; asked then turns true
    // only if it really came.
    bool asked = !(setMenu || (units && !gHideMenuUnits));
    if (!asked) {
        QString script;
        // The script is built from the given parts: unit 2 and amount "3" give U2 then C3,
        // followed by the closing O; a unit of 0 or an empty amount leaves its part out.
        if (unit > 0) script += QLatin1Char('U') + QString::number(unit);
        if (!amount.isEmpty()) script += QLatin1Char('C') + amount;
        ModalAnswerer::enqueue(
            [&asked, script](QWidget* w) {
                asked = true;
                auto* dlg = static_cast<cKeypadDialog*>(w);
                play(dlg, script + QLatin1Char('O'));
                if (dlg->isVisible()) dlg->cmdCancel->click();
            },
            QStringLiteral("frmMenuAmount"));
    }
    // A set menu's dishes each ask for their unit in turn (those that have
    // units): accepted as shown, the dish's amount times the sets'.
    const auto standing = d->standing.value(QStringLiteral("frmMenuAmount"));
    // For a set menu the standing answer of that keypad is swapped for one that accepts each
    // dish's unit as shown, and the caller's own is put back after the touch.
    if (setMenu && !gHideMenuUnits)
        d->standing.insert(QStringLiteral("frmMenuAmount"), [](QWidget* w) {
            auto* dlg = static_cast<cKeypadDialog*>(w);
            dlg->cmdOK->click();
            if (dlg->isVisible()) dlg->cmdCancel->click();
        });
    const bool found = Finger::orderDish(db(), menuID);
    // The earlier standing answer is restored, or removed when there was none, so the swap never
    // outlives this dish.
    if (standing)
        d->standing.insert(QStringLiteral("frmMenuAmount"), standing);
    else
        d->standing.remove(QStringLiteral("frmMenuAmount"));
    if (!asked) {
        ModalAnswerer::clear();
        return fail(QStringLiteral("dish %1 did not ask for its unit and amount").arg(menuID));
    }
    // A dish not found on any page fails here, after the keypad check.
    return found || fail(QStringLiteral("dish %1 not found on its pages").arg(menuID));
}

// A confirmation is expected after the send key: an OK answer for the message box is queued, and
// if it is still queued afterwards the send asked nothing and fails. Where the program logs out
// after each order the terminal must end on the desktop; otherwise on the bill view.
bool ShiftDriver::send()
{
    if (front() != ordering()) return fail(QStringLiteral("not on the ordering screen"));
    answerBox(QStringLiteral("frmMsgForm"), QStringLiteral("cmdOK"), nullptr);
    if (!Finger::touch(ordering()->ctlTools, QStringLiteral("OrderMenu"))) {
        ModalAnswerer::clear();
        return fail(QStringLiteral("no send command"));
    }
    if (ModalAnswerer::pending()) {
        ModalAnswerer::clear();
        return fail(QStringLiteral("sending asked nothing"));
    }
    if (gExitAfterOrderMenu) {
        // The terminal logs out after each order: at the desktop's next tick.
        if (d->setup.manualTime)
            advance(1000);
        else
            QTest::qWaitFor([] { return front() == desktop(); }, 3000);
        return front() == desktop() || fail(QStringLiteral("sending ended on %1").arg(front()->objectName()));
    }
    return front() == billView() || fail(QStringLiteral("sending ended on %1").arg(front()->objectName()));
}

// The pre-checkout is confirmed in a message box and must leave the bill with IsChecked set to 1
// and the bill view still in front.
bool ShiftDriver::preCheckOut()
{
    if (front() != billView()) return fail(QStringLiteral("not on the bill view"));
    const QString bill = billView()->BillID();
    answerBox(QStringLiteral("frmMsgForm"), QStringLiteral("cmdOK"), nullptr);
    if (!Finger::billCommand(QStringLiteral("PreCheckOut"))) {
        ModalAnswerer::clear();
        return fail(QStringLiteral("no pre-checkout command"));
    }
    if (ModalAnswerer::pending()) {
        ModalAnswerer::clear();
        return fail(QStringLiteral("the pre-checkout asked nothing"));
    }
    if (scalar(QStringLiteral("SELECT IsChecked FROM bi_TempBill WHERE BillID = ?"), {bill}).toInt() != 1)
        return fail(QStringLiteral("bill %1 is not in pre-checkout").arg(bill));
    return front() == billView() || fail(QStringLiteral("the pre-checkout ended on %1").arg(front()->objectName()));
}

// Each payment line picks the visible subject button whose Tag is its subject, checks it, clears
// the amount and types it key by key, with the point key for a dot, then adds it. Example: a line
// of subject 10101 and amount "50" touches that subject, then 5 and 0, then Add. A subject not on
// the dialog stops the lines and no checkout is touched. The checkout must end on the floor.
bool ShiftDriver::checkOut(const QList<Payment>& lines, Currency* change)
{
    if (front() != billView()) return fail(QStringLiteral("not on the bill view"));
    bool shown = false;
    QString missing;
    ModalAnswerer::enqueue(
        [&](QWidget* w) {
            shown = true;
            auto* f = static_cast<frmCheckOut*>(w);
            for (const Payment& p : lines) {
                QPushButton* subject = nullptr;
                for (int i = 1; i < f->ctlSubjects.size(); ++i)
                    if (f->ctlSubjects[i]->isVisible() && f->ctlSubjects[i]->property("Tag").toString() == p.subjectID)
                        subject = f->ctlSubjects[i];
                if (!subject) {
                    missing = p.subjectID;
                    break;
                }
                if (!subject->isChecked()) subject->click();
                f->btnCls->click();
                for (QChar c : p.amount)
                    c == QLatin1Char('.') ? f->btnPoint->click() : f->btnNum[c.digitValue()]->click();
                // The account picker is queued before Add, as it comes up while Add runs; the row
                // whose user data is the account becomes current before OK.
                if (!p.accountID.isEmpty()) {
                    // The account picker comes up for an on-account line.
                    ModalAnswerer::enqueue(
                        [id = p.accountID](QWidget* a) {
                            auto* dlg = static_cast<frmAccounts*>(a);
                            for (int r = 0; r < dlg->lvwAccounts->topLevelItemCount(); ++r)
                                if (dlg->lvwAccounts->topLevelItem(r)->data(0, Qt::UserRole).toString() == id)
                                    dlg->lvwAccounts->setCurrentItem(dlg->lvwAccounts->topLevelItem(r));
                            dlg->cmdOK->click();
                            if (dlg->isVisible()) dlg->cmdCancel->click();
                        },
                        QStringLiteral("frmAccounts"));
                }
                f->cmdAdd->click();
            }
            // The change is read before the checkout key, while the dialog still shows it.
            if (change) *change = f->Change();
            if (missing.isEmpty()) f->cmdCheckOut->click();
            // A dialog still up, refused or with a missing subject, is cancelled so it never stays
            // open.
            if (f->isVisible()) f->cmdCancel->click();
        },
        QStringLiteral("frmCheckOut"));
    if (!Finger::billCommand(QStringLiteral("CheckOut"))) {
        ModalAnswerer::clear();
        return fail(QStringLiteral("no checkout command"));
    }
    if (!shown) {
        ModalAnswerer::clear();
        return fail(QStringLiteral("the checkout did not open"));
    }
    if (!missing.isEmpty()) return fail(QStringLiteral("no payment subject %1 on the checkout").arg(missing));
    return onFloor() || fail(QStringLiteral("the checkout ended on %1").arg(front()->objectName()));
}

bool ShiftDriver::checkOutCash(const QString& cash, Currency* change)
{
    // Cash: the demo restaurant's first payment subject.
    return checkOut({{QStringLiteral("10101"), cash, QString()}}, change);
}

bool ShiftDriver::backToFloor()
{
    if (front() != billView()) return fail(QStringLiteral("not on the bill view"));
    if (!Finger::billCommand(QStringLiteral("Return"))) return fail(QStringLiteral("no return command"));
    return onFloor() || fail(QStringLiteral("returning ended on %1").arg(front()->objectName()));
}

// The lowest BillID when a table has several open bills; an empty string when it has none.
QString ShiftDriver::billOf(const QString& table)
{
    return scalar(QStringLiteral("SELECT BillID FROM bi_TempBill WHERE TableID = ? ORDER BY BillID"), {table})
        .toString();
}

// The tag is split at its first dash: "2-05" gives set "2" and way "05", and "2-05-1" gives way
// "05-1". The cooking-way keys are opened first when hidden. A way that needs portions must bring
// up its keypad, answered with the portions, or with none typed when portions is empty.
bool ShiftDriver::cookway(const QString& cookwayTag, const QString& portions)
{
    frmOrderMenu* f = ordering();
    if (front() != f) return fail(QStringLiteral("not on the ordering screen"));
    if (!f->ctlCookwaies->isVisible() && !Finger::touch(f->ctlButtons, QStringLiteral("GetCookwaies")))
        return fail(QStringLiteral("no cooking-way command"));
    const QString set = cookwayTag.section(QLatin1Char('-'), 0, 0), way = cookwayTag.section(QLatin1Char('-'), 1);
    const bool byPortion =
        scalar(QStringLiteral("SELECT NeedAmount FROM dd_Cookway WHERE CookwaySetID = ? AND CookwayID = ?"), {set, way})
            .toInt() != 0;
    bool asked = !byPortion;
    if (byPortion)
        ModalAnswerer::enqueue(
            [&asked, portions](QWidget* w) {
                asked = true;
                auto* dlg = static_cast<cKeypadDialog*>(w);
                play(dlg, (portions.isEmpty() ? QString() : QLatin1Char('C') + portions) + QLatin1Char('O'));
                if (dlg->isVisible()) dlg->cmdCancel->click();
            },
            QStringLiteral("frmCookwayAmount"));
    if (!Finger::touch(f->ctlCookwaies, cookwayTag)) {
        ModalAnswerer::clear();
        return fail(QStringLiteral("no cooking way %1 for this dish").arg(cookwayTag));
    }
    if (!asked) {
        ModalAnswerer::clear();
        return fail(QStringLiteral("cooking way %1 did not ask for portions").arg(cookwayTag));
    }
    return true;
}

// Taps the dish key; a tap that leaves no line selected fails as well as a key that is not shown.
bool ShiftDriver::selectLine(int k)
{
    frmBillInfo* v = billView();
    if (front() != v) return fail(QStringLiteral("not on the bill view"));
    if (!Finger::touchIndex(v->ctlItems, k)) return fail(QStringLiteral("no dish key %1").arg(k));
    return !v->BillItemID().isEmpty() || fail(QStringLiteral("dish key %1 selected nothing").arg(k));
}

// The first visible key whose line is of that dish, checked with one query per key; 0 when there
// is no bill view or no such key.
int ShiftDriver::dishKey(const QString& menuID)
{
    frmBillInfo* v = billView();
    if (!v) return 0;
    for (int k = 1; k <= v->ctlItems->Count(); ++k) {
        const cTouchGrid::Cell& c = v->ctlItems->cell(k);
        if (c.Visible && !c.Tag.isEmpty() &&
            scalar(QStringLiteral("SELECT MenuID FROM bi_TempBillItem WHERE BillItemID = ?"), {c.Tag}).toString() ==
                menuID)
            return k;
    }
    return 0;
}

QString ShiftDriver::shownField(const QString& key)
{
    return billView() ? billView()->BillField(key) : QString();
}

// The caller's answer runs inside the window, then any window still up is rejected or closed, so a
// refused dialog never stays in front. True means only that the command was shown and its window
// came up; what the answer achieved is for the caller to check.
bool ShiftDriver::billDialog(const QString& tag, const QString& form, const std::function<void(QWidget*)>& answer)
{
    if (front() != billView()) return fail(QStringLiteral("not on the bill view"));
    bool shown = false;
    ModalAnswerer::enqueue(
        [&](QWidget* w) {
            shown = true;
            if (answer) answer(w);
            if (w->isVisible()) {
                if (auto* dlg = qobject_cast<QDialog*>(w))
                    dlg->reject();
                else
                    w->close();
            }
        },
        form);
    if (!Finger::billCommand(tag)) {
        ModalAnswerer::clear();
        return fail(QStringLiteral("no command %1").arg(tag));
    }
    if (!shown) {
        ModalAnswerer::clear();
        return fail(QStringLiteral("%1 did not open %2").arg(tag, form));
    }
    return true;
}

// True only tells that the confirmation came and OK was clicked; the caller checks the database
// for the effect.
bool ShiftDriver::billConfirmed(const QString& tag)
{
    return billDialog(tag, QStringLiteral("frmMsgForm"),
                      [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click(); });
}

// Serving counts as done when the line's OnTableAmount is above zero after the command.
bool ShiftDriver::serveLine(int k)
{
    if (!selectLine(k)) return false;
    const QString line = billView()->BillItemID();
    if (!Finger::billCommand(QStringLiteral("OnTableMenu"))) return fail(QStringLiteral("no serve command"));
    return scalar(QStringLiteral("SELECT OnTableAmount FROM bi_TempBillItem WHERE BillItemID = ?"), {line}).toDouble() >
               0 ||
           fail(QStringLiteral("dish key %1 was not served").arg(k));
}

// A keypad script that types text into the current field as keys.
static void typeInto(cKeypadDialog* dlg, int field, const QString& text)
{
    dlg->cmdBackSpace[field]->click();
    dlg->btnCls->click();
    // The text goes in as key clicks on the field itself, so the field's key handling runs as with
    // a keyboard.
    QTest::keyClicks(dlg->txtInput[field], text);
}

// A reason outside 1..size-1, 0 included, leaves the dialog's own choice. A dialog still up after
// OK had refused; its info text becomes the failure.
bool ShiftDriver::cancelLine(int k, const QString& amount, int reason)
{
    if (!selectLine(k)) return false;
    QString refused;
    const bool shown = billDialog(QStringLiteral("CancelMenu"), QStringLiteral("frmCancelMenu"), [&](QWidget* w) {
        auto* dlg = static_cast<frmCancelMenu*>(w);
        if (reason > 0 && reason < dlg->ctlReasons.size()) dlg->ctlReasons[reason]->click();
        typeInto(dlg, 0, amount);
        dlg->cmdOK->click();
        if (dlg->isVisible()) refused = dlg->lblInfo->text();
    });
    if (!shown) return false;
    return refused.isEmpty() || fail(QStringLiteral("the return was refused: %1").arg(refused));
}

// Table and sub-table typed into a two-field target dialog, then OK.
static QString typeTarget(QWidget* w, const QString& table, int sub)
{
    auto* dlg = static_cast<cKeypadDialog*>(w);
    typeInto(dlg, 0, table);
    typeInto(dlg, 1, sub ? QString::number(sub) : QString());
    dlg->cmdOK->click();
    return dlg->isVisible() ? dlg->lblInfo->text() : QString();
}

// The line must be selected first; a failed selection means no dialog is opened.
bool ShiftDriver::transferLine(int k, const QString& table, int sub)
{
    return selectLine(k) && targetDialog(QStringLiteral("TransferMenu"), QStringLiteral("frmTransferMenu"), table,
                                         sub, QStringLiteral("the transfer"));
}

bool ShiftDriver::changeTable(const QString& table, int sub)
{
    return targetDialog(QStringLiteral("ChangeTable"), QStringLiteral("frmChangeTable"), table, sub,
                        QStringLiteral("the table change"));
}

bool ShiftDriver::mergeTable(const QString& table, int sub)
{
    return targetDialog(QStringLiteral("MergeTable"), QStringLiteral("frmMergeTable"), table, sub,
                        QStringLiteral("the merge"));
}

// Shared by the transfer, the table change and the merge: the dialog gets the table and sub-table
// typed in, and its info text, when it stays up, becomes the failure reason after what.
bool ShiftDriver::targetDialog(const QString& tag, const QString& form, const QString& table, int sub,
                               const QString& what)
{
    QString refused;
    if (!billDialog(tag, form, [&](QWidget* w) { refused = typeTarget(w, table, sub); })) return false;
    return refused.isEmpty() || fail(QStringLiteral("%1 was refused: %2").arg(what, refused));
}

// A scheme outside 1..size-1 leaves the dialog's own choice before OK; a dialog that stays up had
// refused.
bool ShiftDriver::discount(int scheme)
{
    QString refused;
    if (!billDialog(QStringLiteral("DoDiscount"), QStringLiteral("frmDoDiscount"), [&](QWidget* w) {
            auto* dlg = static_cast<frmDoDiscount*>(w);
            if (scheme > 0 && scheme < dlg->ctlDiscounts.size()) dlg->ctlDiscounts[scheme]->click();
            dlg->cmdOK->click();
            if (dlg->isVisible()) refused = dlg->lblInfo->text();
        }))
        return false;
    return refused.isEmpty() || fail(QStringLiteral("the discount was refused: %1").arg(refused));
}

bool ShiftDriver::memberCard(const QString& card)
{
    QString refused;
    if (!billDialog(QStringLiteral("MemberCheck"), QStringLiteral("frmMemberCheck"), [&](QWidget* w) {
            auto* dlg = static_cast<frmMemberCheck*>(w);
            // The card goes in as keys on the first input field, framed by a semicolon and a
            // shifted question mark and ended with Return.
            QWidget* target = dlg->txtInput[0];
            QTest::keyClick(target, Qt::Key_Semicolon);
            QTest::keyClicks(target, card);
            QTest::keyClick(target, Qt::Key_Question, Qt::ShiftModifier);
            QTest::keyClick(target, Qt::Key_Return);
            if (dlg->isVisible()) refused = dlg->lblInfo->text();
        }))
        return false;
    return refused.isEmpty() || fail(QStringLiteral("the member card was refused: %1").arg(refused));
}
