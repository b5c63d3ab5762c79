#pragma once

// A terminal's round of taps for the two-terminal run, through the real
// screens of the running program: the desktop's login, the table floor,
// the open-table dialog, the bill view and its dialogs, the ordering
// screen and the checkout. Every modal window that comes up is answered by
// its name; one nobody expects is a fault.

#include "TerminalJournal.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class cTouchGrid;

class TerminalScreens
{
public:
    struct Options
    {
        QString Role; // "order" or "check"
        quint32 Seed = 1;
        int Seconds = 30;
        QStringList Tables;
        QString StopFile;
        QString User, Password;
    };
    TerminalScreens(const Options& o, TerminalJournal::Writer& journal);

    // The whole run; false when a fault was written.
    bool Run();

private:
    using Answer = std::function<void(QWidget*)>;

    // Screens.
    bool login();
    bool toFloor();
    QString openTable(const QString& table, bool mayOpen);
    bool touchTable(const QString& table);
    bool command(const QString& tag);
    bool orderDish(const QString& menuID);
    bool selectLine(int index);

    // Rounds.
    void orderRound(const QString& table);
    void checkRound(const QString& table);
    void cancelLine(const QString& billID);
    void transferLine(const QString& billID);
    void changeTable(const QString& billID);
    bool checkOut(const QString& billID);
    void settleAll();

    // The answer to the next window of that name; cleared after each act.
    void expect(const QString& form, Answer answer) { m_answers[form] = std::move(answer); }
    void dispatch(QWidget* w);
    void note(QJsonObject entry);
    QString shown() const { return m_shown.join(QStringLiteral(" | ")); }
    void between();

    Options m_o;
    TerminalJournal::Writer& m_journal;
    QRandomGenerator m_rng;
    QHash<QString, Answer> m_answers;
    QStringList m_shown; // texts of the boxes and dialog lines of the current act
    QStringList m_unexpected;
    bool m_fault = false;
};
