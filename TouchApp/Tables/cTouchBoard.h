#pragma once

// The shape the table floor and the reservation board share: a strip of ten
// buttons at the top, a grid in the middle, ten commands below it and a
// status bar with operator, station, meal period, date, clock and an
// information line; laid out from the screen size in twips, with a clock
// that runs while the form is loaded.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class TouchTimer;
class cTouchGrid;

class cTouchBoard : public QWidget
{
    Q_OBJECT
public:
    QLabel* lblUser = nullptr;
    QLabel* txtUser = nullptr;
    QLabel* lblWorkStation = nullptr;
    QLabel* txtWorkStation = nullptr;
    QLabel* lblPeriod = nullptr;
    QLabel* txtPeriod = nullptr;
    QLabel* txtDate = nullptr;
    QLabel* txtTime = nullptr;
    QLabel* lblInfo = nullptr;
    QList<QLabel*> lblBack; // 1..5 (element 0 unused)
    QLabel* picBackGround = nullptr;
    QWidget* picStatus = nullptr;
    cTouchGrid* ctlButtons = nullptr;
    TouchTimer* Timer1 = nullptr;

    // The clock every second; the meal period at each full minute.
    void Timer1_Timer();

protected:
    struct Design
    {
        QString form;
        QString topPanel, topGrid;       // the strip at the top
        QString middlePanel, middleGrid; // the grid
        int middleRows = 8, middleCols = 10;
        // Font sizes of the grid on a normal screen (bold) and a small one.
        int middleFont = 11, middleSmallFont = 12;
    };
    explicit cTouchBoard(const Design& design, QWidget* parent = nullptr);

    // Date and clock formats, the status captions and the ten command
    // captions (key, first line, second line) of the form's section.
    struct Command
    {
        const char* key;
        QString first, second;
    };
    void LoadBoardTexts(const QList<Command>& commands);
    void ArrangeControls();
    // The status bar from the logged-in user, the station and the clock.
    void FillStatus();
    // Shows the form over the whole screen and brings it to the front.
    void ShowBoard();
    // The selected button of the top strip: its colour and a heavy frame.
    void SelectTop(int& selected, int index, const QColor& normal, const QColor& chosen);

    bool event(QEvent* e) override;

    QWidget* picTop = nullptr;
    QWidget* picMiddle = nullptr;
    QWidget* picButton = nullptr;
    cTouchGrid* ctlTop = nullptr;
    cTouchGrid* ctlMiddle = nullptr;
    QString mDateFormat, mTimeFormat;
    QStringList mCommandCaptions;

private:
    Design m_design;
};
