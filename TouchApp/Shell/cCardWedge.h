#pragma once

#include <QString>
#include <Qt>

// A keyboard-wedge card reader types ";", the card's digits and "?" into the
// active window. Each window that reads one keeps this state and runs every
// key-down through it; the window then acts on the answer.
class cCardWedge
{
public:
    enum Variant
    {
        Desktop, // "?" ends a read whenever it comes
        Dialog   // "?" ends a read only while one is open
    };
    enum Answer
    {
        NotMine, // the key is the window's own
        Started, // ";": a read began (dialogs swallow the key, empty their fields)
        Digit,   // a digit of an open read (it also reaches the field)
        Finished // "?": msReaded holds the card (dialogs swallow the key)
    };

    QString msReaded; // the last card completed; "" when none
    QString msInput;  // digits since the last ";"
    bool mbReading = false;

    void reset();
    // vk: the virtual-key code; shift: the modifiers of the key.
    Answer keyDown(int vk, Qt::KeyboardModifiers shift, Variant variant);
};
