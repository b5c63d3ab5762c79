#pragma once

#include <Qt>

class QKeyEvent;

// Windows virtual-key codes, which the forms' key handlers compare against.
namespace VK {
enum : int
{
    Back = 8,
    Tab = 9,
    Clear = 12,
    Return = 13,
    Shift = 16,
    Control = 17,
    Menu = 18,
    Pause = 19,
    Capital = 20,
    Escape = 27,
    Space = 32,
    Prior = 33,
    Next = 34,
    End = 35,
    Home = 36,
    Left = 37,
    Up = 38,
    Right = 39,
    Down = 40,
    Insert = 45,
    Delete = 46,
    Help = 47,
    Key0 = 48,
    Key9 = 57,
    KeyA = 65,
    KeyZ = 90,
    Numpad0 = 96,
    Numpad9 = 105,
    Multiply = 106,
    Add = 107,
    Separator = 108,
    Subtract = 109,
    Decimal = 110,
    Divide = 111,
    F1 = 112,
    F12 = 123,
    F24 = 135,
    OemSemicolon = 186,
    OemPlus = 187,
    OemComma = 188,
    OemMinus = 189,
    OemPeriod = 190,
    OemSlash = 191,
    OemTilde = 192,
    OemOpenBracket = 219,
    OemBackslash = 220,
    OemCloseBracket = 221,
    OemQuote = 222
};
} // namespace VK

// The virtual-key code of a Qt key (0 when it has none). Keys of the number
// pad (KeypadModifier) give the Numpad codes, as the original forms saw them.
int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
int VirtualKeyOf(const QKeyEvent* event);
// The Qt key of a virtual-key code (Qt::Key_unknown when none), for
// sending keystrokes from on-screen keys.
int QtKeyOf(int virtualKey);
