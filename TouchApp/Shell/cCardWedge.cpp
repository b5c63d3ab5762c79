/*
 * Classifies each key-down of a window for a keyboard-wedge card read, msInput collecting digits
 * between ";" and "?" and msReaded holding the finished card.
 */
#include "cCardWedge.h"

#include "VirtualKeys.h"

void cCardWedge::reset()
{
    msReaded.clear();
    msInput.clear();
    mbReading = false;
}

cCardWedge::Answer cCardWedge::keyDown(int vk, Qt::KeyboardModifiers shift, Variant variant)
{
    // A ";" always starts afresh, also in the middle of a read, and drops any earlier card.
    if (vk == VK::OemSemicolon) {
        mbReading = true;
        msInput.clear();
        msReaded.clear();
        return Started;
    }
    // "?" is Shift with the "/" key, and nothing else held.
    const Qt::KeyboardModifiers held =
        shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (vk == VK::OemSlash && held == Qt::ShiftModifier && (variant == Desktop || mbReading)) {
        mbReading = false;
        // msInput stays as it is until the next ";" or reset.
        msReaded = msInput;
        return Finished;
    }
    // Digits count from the top row or the keypad whatever modifiers are held; any other key
    // during a read leaves the read open.
    if (mbReading && vk >= VK::Key0 && vk <= VK::Key9) {
        msInput += QChar(u'0' + (vk - VK::Key0));
        return Digit;
    }
    if (mbReading && vk >= VK::Numpad0 && vk <= VK::Numpad9) {
        msInput += QChar(u'0' + (vk - VK::Numpad0));
        return Digit;
    }
    return NotMine;
}
