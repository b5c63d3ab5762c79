#pragma once

#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

class PaintProbe;
class ShiftDriver;
class QWidget;

// The finger of the shift benchmark: each call taps the real controls of the
// running program, as a waiter does, and arms the probe before the tap whose
// answer is timed. A call returns once the screen it leads to is painted;
// a step inside a modal window calls its callback there, once that window
// is painted. A screen that does not come, or a window nobody answers,
// ends the run with its name.
class ShiftTaps
{
public:
    ShiftTaps(ShiftDriver& driver, PaintProbe& probe);

    // From the desktop: the login dialog (onDialog), then the floor.
    void logIn(const QString& code, const QString& password, const std::function<void()>& onDialog);
    // The floor's exit: back to the desktop.
    void logOut();
    // The n-th free table of the floor's first page: the guests dialog
    // (onDialog), then the bill view of the new bill.
    void openTable(int n, const std::function<void()>& onDialog);
    // The bill view's order command: the ordering screen.
    void openOrderScreen();
    // A plain dish of the ordering screen's page (the n-th, round the page).
    void tapDish(int n);
    // The ordering screen's send, confirmed: the bill view.
    void send();
    // Pre-checkout when the bill view asks for it (not timed), then the
    // checkout (onDialog), cash for the whole due, and the floor.
    void checkOutByCash(const std::function<void()>& onDialog);

private:
    void waitPainted();
    void watchModals();

    PaintProbe& m_probe;
    const char* m_step = "";
    QSet<QString> m_plainDishes;
    QTimer m_watchdog;
    QWidget* m_lastModal = nullptr;
    int m_modalTicks = 0;
};
