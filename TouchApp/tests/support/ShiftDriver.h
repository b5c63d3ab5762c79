#pragma once

// Runs the touch program in this process as a terminal does: a program
// folder of its own (site files, MAIN.INI, an SQLite file or a PostgreSQL
// database with the demo restaurant), started through the program's own
// Main, offscreen, and worked through its screens with taps where a finger
// lands. Tests and benchmarks use it; nothing here calls the business
// library to make something happen, it only reads the database to check.

#ifndef Q_MOC_RUN
#include "Currency.h"
#endif

#include <QList>
#include <QSize>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class cTouchGrid;
class frmBackGround;
class frmBillInfo;
class frmOrderMenu;
class frmTableStates;

// Taps on the program's screens, usable with or without a driver.
namespace Finger {

// The index (1-based) of the visible cell carrying tag, 0 when none does.
int visibleCell(const cTouchGrid* grid, const QString& tag);
// A touch in the middle of that cell; false when no visible cell has tag.
bool touch(cTouchGrid* grid, const QString& tag);
// A touch on the cell of that index.
bool touchIndex(cTouchGrid* grid, int index);
// A touch on one of the bill view's command cells (its tag, e.g. "CheckOut").
bool billCommand(const QString& tag);
// On the ordering screen: the dish's kitchen group, its type, then page by
// page to the dish. db is read for the dish's type and group.
bool orderDish(const QSqlDatabase& db, const QString& menuID);

} // namespace Finger

class ShiftDriver
{
public:
    struct Setup
    {
        // "sqlite" or "postgres" (the test server of QOV_TEST_PG_*).
        QString engine = QStringLiteral("sqlite");
        // The program folder; empty: a new temporary one, removed at the end.
        QString folder;
        // An existing database to join (PostgreSQL: its name; SQLite: its
        // file); empty: a fresh database with the demo restaurant.
        QString database;
        // Test time: timers and the program's clock move only by advance().
        bool manualTime = true;
        QSize screen{1024, 768};
    };

    ShiftDriver();
    explicit ShiftDriver(Setup setup);
    ~ShiftDriver();
    ShiftDriver(const ShiftDriver&) = delete;
    ShiftDriver& operator=(const ShiftDriver&) = delete;

    // The program folder and its database; false with error() when it fails.
    bool layOut();
    // layOut() when not done yet, then the program's Main: true when the
    // desktop is up.
    bool start();
    // Unloads every form and closes the program's connection.
    void stop();
    bool running() const;

    QString error() const;
    QString folder() const;
    QString engine() const;
    // The PostgreSQL database name, or the SQLite file.
    QString database() const;
    // A connection of the driver's own to the program's database, for checks.
    QSqlDatabase db();
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    bool exec(const QString& sql, const QVariantList& values = {});
    // A file of the program folder (e.g. "Print/kitchen.prn").
    QString file(const QString& relative) const;

    // The program's screens (nullptr before start()).
    static frmBackGround* desktop();
    static frmTableStates* floor();
    static frmBillInfo* billView();
    static frmOrderMenu* ordering();
    // The window in front: the active modal dialog, else the visible screen
    // on top (bill view over floor over desktop).
    static QWidget* front();

    // Moves the program's clock and every timer on by ms (manual time).
    void advance(qint64 ms);
    // Lets the idle time-out (setting 903) pass without a touch; ends on
    // the desktop.
    bool idleTimeOut();

    // --- Taps. Each returns false (and sets error()) when the screen does
    // not end where a finger would expect it to.

    // A touch on the desktop, then code and password on the login keypad;
    // ends on the floor.
    bool loginByCode(const QString& code, const QString& password);
    // A staff card swiped through a keyboard-wedge reader at the desktop;
    // ends on the floor.
    bool loginByCard(const QString& card);
    // A touch on a free table of the floor, the guests on the open-table
    // keypad; ends on the bill view of the new bill.
    bool openTable(const QString& table, int people);
    // A touch on a table in use; ends on its bill view.
    bool enterTable(const QString& table);
    // The bill view's ordering command; ends on the ordering screen.
    bool openOrdering();
    // A dish by its kitchen group, type and page, on the ordering screen.
    // When the screen asks for the unit and amount (a set menu, or a dish
    // of several units while MAIN.INI shows them), unit is the 1-based unit
    // button (0 leaves the one selected) and amount the number typed ("" keeps
    // the one shown).
    bool orderDish(const QString& menuID, const QString& amount = QString(), int unit = 0);
    // Sends the order (confirmed); ends on the bill view, or on the desktop
    // where the terminal logs out after each order (control 802).
    bool send();
    // The bill view's pre-checkout (the guest's bill printed, confirmed);
    // stays on the bill view.
    bool preCheckOut();
    // A payment line of the checkout: its subject, the amount as the keypad
    // types it, and for an on-account subject the credit account.
    struct Payment
    {
        QString subjectID;
        QString amount;
        QString accountID;
    };
    // The bill view's checkout with these lines in order; change is the
    // change shown. Ends on the floor.
    bool checkOut(const QList<Payment>& lines, Currency* change = nullptr);
    // The bill view's checkout, paid in cash (the text as the keypad types
    // it, e.g. "100" or "50.5"); change is the change shown. Ends on the floor.
    bool checkOutCash(const QString& cash, Currency* change = nullptr);
    // The bill view's return command; ends on the floor.
    bool backToFloor();

    // On the ordering screen: a cooking way (its cell tag, set-way, e.g.
    // "101-04") for the dish ordered last; portions is typed when the way is
    // charged by the portion.
    bool cookway(const QString& cookwayTag, const QString& portions = QString());
    // The bill view: a press on dish key k of the page shown (1-based).
    bool selectLine(int k);
    // The dish key (1-based, page shown) of the first line of that dish on
    // the bill view; 0 when none.
    int dishKey(const QString& menuID);
    // A value of the bill view's bill panel as shown (e.g. "SumToPay").
    static QString shownField(const QString& key);
    // The bill view's command tag, with answer run on the modal window form
    // it opens (nullptr: cancelled). False when that window did not come.
    bool billDialog(const QString& tag, const QString& form, const std::function<void(QWidget*)>& answer);
    // The bill view's command tag, confirmed on the message box it asks.
    bool billConfirmed(const QString& tag);
    // Serves (上菜) dish key k whole.
    bool serveLine(int k);
    // Returns amount of dish key k with reason button reason (1-based).
    bool cancelLine(int k, const QString& amount, int reason);
    // Moves dish key k to the open bill of table (sub-table sub).
    bool transferLine(int k, const QString& table, int sub = 0);
    // Moves the bill in view to another table.
    bool changeTable(const QString& table, int sub = 0);
    // Merges the bill in view into the open bill of table (sub-table sub).
    bool mergeTable(const QString& table, int sub = 0);
    // A discount scheme (its button, 1-based) on the bill in view.
    bool discount(int scheme);
    // A member card swiped (keyboard-wedge reader) on the member dialog of
    // the bill in view: the member is bound to the bill.
    bool memberCard(const QString& card);

    // The open bill of a table ("" when none).
    QString billOf(const QString& table);
    // A standing answer for a window of that objectName that no queued
    // answer took within a tick (50 ms), e.g. confirm every frmMsgForm while
    // two terminals work on one bill; an empty action removes it.
    void answerAlways(const QString& form, std::function<void(QWidget*)> action);
    // The objectNames and texts of modal windows that no answer was queued
    // for and that the driver closed (so a test never hangs on one).
    QStringList unexpected() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
    bool fail(const QString& why);
    // A keypad dialog of the bill view that takes a target table.
    bool targetDialog(const QString& tag, const QString& form, const QString& table, int sub, const QString& what);
};
