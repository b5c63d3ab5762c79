#pragma once

#include "OleColor.h"

#include <QColor>
#include <QString>

class QWidget;

// State colours of the touch forms, kept in COLOR.INI of the program folder:
// section = form name, key = <control>_<state>_<BackColor|ForeColor>, value =
// a colour number as the original stored it (red in the low byte; a system
// colour has its high bit set and is written as a negative number). A missing
// or blank key is written with the default on first use, so a site can edit
// every colour a screen uses.

enum StateColor
{
    stDefault = 0,
    stSelected = 1,
    stAll = 3,
    stFree = 4,
    stInUsing = 5,
    stCheckOuting = 6,
    stIsNull = 7,
    stEnabled = 8,
    stDisabled = 9
};

QString StateName(int lState); // "" for 2 and unknown numbers
QString ColorFile();

// lWhich 0 the background colour, any other value the foreground colour.
int GetStateColor(const QString& sSection, const QString& sControl, int lState, int lWhich, int lDefault);

// Gives the control its background, then its foreground colour of the state,
// each defaulting to the colour it has now.
void SetStateColors(QWidget* control, int lState);

