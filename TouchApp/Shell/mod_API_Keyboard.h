#pragma once

#include <QList>
#include <QString>

// Keyboard layouts and input methods of the terminal. A layout is an
// input-method engine of fcitx5 or IBus when one of them runs (switched
// through its command-line tool), else only the plain layout.
struct KeyboardLayout
{
    QString Handle;      // the engine's name; "" for the plain layout
    QString Description; // what the layout buttons show; "" for a plain layout
};

// The installed layouts, at most 16, in the input-method framework's order.
QList<KeyboardLayout> GetKeyboardLayoutList();
// Makes the layout the active one; false when it could not be switched.
bool ActivateKeyboardLayout(const KeyboardLayout& layout);
// Switches to the first layout without an input method (the desktop does
// so on every activation, so a wedge reader types plain digits).
void SelectKeyboardWithoutIME();
