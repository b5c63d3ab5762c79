#pragma once

#include <QMap>
#include <QString>

// One numbered setting of a service program: where it is stored and its
// default. Kind 0 is MAIN.INI in the program folder, Kind 1 the per-user
// settings store under the application title.
struct SettingInfo
{
    QString Section;
    QString Key;
    QString Caption;
    int Kind = 0;
    QString Default;
};

// A program's own rows, by setting number.
using SettingTable = QMap<int, SettingInfo>;
