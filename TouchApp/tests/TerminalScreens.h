#pragma once

// A terminal's round of taps for the two-terminal run, through the real
// screens of the running program, by the shift driver's finger: the
// desktop's login, the table floor, the bill view and its dialogs, the
// ordering screen and the checkout. Boxes that come up on their own (a
// refusal, a confirmation, the other terminal's presence) get a standing
// answer; a window nobody answers is a fault.

#include "TerminalJournal.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

class ShiftDriver;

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
    TerminalScreens(const Options& o, ShiftDriver& driver, TerminalJournal::Writer& journal);

    // The whole run; false when a fault was written.
    bool Run();

private:
    bool login();
    bool toFloor();

    // The rounds of the two roles.
    void orderRound(const QString& table);
    void checkRound(const QString& table);
    void cancelLine(const QString& billID);
    void transferLine(const QString& billID);
    void changeTable(const QString& billID);
    void mergeTable(const QString& billID);
    void toggleLock(const QString& billID);
    bool checkOut(const QString& billID);
    void settleAll();

    // A dish key of the page shown, at random (0 when the bill has none).
    int anyLine();
    void note(QJsonObject entry);
    void between();

    Options m_o;
    ShiftDriver& m_driver;
    TerminalJournal::Writer& m_journal;
    QRandomGenerator m_rng;
    QStringList m_shown; // texts of the boxes of the current act
    qsizetype m_unexpectedSeen = 0;
    bool m_fault = false;
};
