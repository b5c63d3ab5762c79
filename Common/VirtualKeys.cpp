/*
 * Translates between Qt key codes and Windows virtual-key codes in both directions. Letters,
 * digits and function keys are computed by offset, and keypad keys are chosen by the keypad
 * modifier. The rest come from kTable, searched front to back, so where several Qt keys share one
 * code the first one listed wins in the reverse direction.
 */
#include "VirtualKeys.h"

#include <QKeyEvent>

namespace {

// One Qt key and the virtual-key code it maps to; several Qt keys may share a code, such as a key
// and its shifted symbol.
struct Pair
{
    int qt;
    int vk;
};

// Keys whose code is not simply their letter, digit or function number.
constexpr Pair kTable[] = {
    {Qt::Key_Backspace, VK::Back},
    {Qt::Key_Tab, VK::Tab},
    {Qt::Key_Backtab, VK::Tab},
    {Qt::Key_Clear, VK::Clear},
    {Qt::Key_Return, VK::Return},
    {Qt::Key_Enter, VK::Return},
    {Qt::Key_Shift, VK::Shift},
    {Qt::Key_Control, VK::Control},
    {Qt::Key_Alt, VK::Menu},
    {Qt::Key_Pause, VK::Pause},
    {Qt::Key_CapsLock, VK::Capital},
    {Qt::Key_Escape, VK::Escape},
    {Qt::Key_Space, VK::Space},
    {Qt::Key_PageUp, VK::Prior},
    {Qt::Key_PageDown, VK::Next},
    {Qt::Key_End, VK::End},
    {Qt::Key_Home, VK::Home},
    {Qt::Key_Left, VK::Left},
    {Qt::Key_Up, VK::Up},
    {Qt::Key_Right, VK::Right},
    {Qt::Key_Down, VK::Down},
    {Qt::Key_Insert, VK::Insert},
    {Qt::Key_Delete, VK::Delete},
    {Qt::Key_Help, VK::Help},
    {Qt::Key_Asterisk, VK::Multiply},
    {Qt::Key_Equal, VK::OemPlus},
    {Qt::Key_Plus, VK::OemPlus},
    {Qt::Key_Semicolon, VK::OemSemicolon},
    {Qt::Key_Colon, VK::OemSemicolon},
    {Qt::Key_Comma, VK::OemComma},
    {Qt::Key_Less, VK::OemComma},
    {Qt::Key_Minus, VK::OemMinus},
    {Qt::Key_Underscore, VK::OemMinus},
    {Qt::Key_Period, VK::OemPeriod},
    {Qt::Key_Greater, VK::OemPeriod},
    {Qt::Key_Slash, VK::OemSlash},
    {Qt::Key_Question, VK::OemSlash},
    {Qt::Key_QuoteLeft, VK::OemTilde},
    {Qt::Key_AsciiTilde, VK::OemTilde},
    {Qt::Key_BracketLeft, VK::OemOpenBracket},
    {Qt::Key_BraceLeft, VK::OemOpenBracket},
    {Qt::Key_Backslash, VK::OemBackslash},
    {Qt::Key_Bar, VK::OemBackslash},
    {Qt::Key_BracketRight, VK::OemCloseBracket},
    {Qt::Key_BraceRight, VK::OemCloseBracket},
    {Qt::Key_Apostrophe, VK::OemQuote},
    {Qt::Key_QuoteDbl, VK::OemQuote},
};

} // namespace

int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers & Qt::KeypadModifier;
    // Digits come first so the keypad modifier picks the Numpad range: keypad 7 gives 96 + 7 =
    // 103, the top-row 7 gives 48 + 7 = 55.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (keypad ? VK::Numpad0 : VK::Key0) + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return VK::KeyA + (qtKey - Qt::Key_A);
    // Qt numbers F1 to F24 consecutively, as the codes do: F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK::F1 + (qtKey - Qt::Key_F1);
    // Keypad operators are checked before the table, where '*' also maps to Multiply but '+', '-',
    // '/' and '.' map to their main-keyboard codes.
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return VK::Decimal;
        case Qt::Key_Plus:
            return VK::Add;
        case Qt::Key_Minus:
            return VK::Subtract;
        case Qt::Key_Slash:
            return VK::Divide;
        case Qt::Key_Asterisk:
            return VK::Multiply;
        default:
            break;
        }
    }
    for (const Pair& p : kTable)
        if (p.qt == qtKey) return p.vk;
    // Keys with no code, such as media keys, give 0.
    return 0;
}

int VirtualKeyOf(const QKeyEvent* event)
{
    return event ? VirtualKeyOf(event->key(), event->modifiers()) : 0;
}

int QtKeyOf(int vk)
{
    if (vk >= VK::Key0 && vk <= VK::Key9) return Qt::Key_0 + (vk - VK::Key0);
    // Numpad digits map back to plain digit keys, because the returned key carries no keypad
    // modifier.
    if (vk >= VK::Numpad0 && vk <= VK::Numpad9) return Qt::Key_0 + (vk - VK::Numpad0);
    if (vk >= VK::KeyA && vk <= VK::KeyZ) return Qt::Key_A + (vk - VK::KeyA);
    if (vk >= VK::F1 && vk <= VK::F24) return Qt::Key_F1 + (vk - VK::F1);
    switch (vk) {
    case VK::Decimal:
        return Qt::Key_Period;
    case VK::Add:
        return Qt::Key_Plus;
    case VK::Subtract:
        return Qt::Key_Minus;
    case VK::Divide:
        return Qt::Key_Slash;
    default:
        break;
    }
    for (const Pair& p : kTable)
        if (p.vk == vk) return p.qt; // the first Qt key of a code is its unshifted key
    // Codes with no Qt key, Separator among them, give Qt::Key_unknown.
    return Qt::Key_unknown;
}
