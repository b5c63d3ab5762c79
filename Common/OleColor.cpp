/*
 * Converts between stored colour numbers and QColor: plain numbers unpack byte by byte, and
 * numbers with the top bit set look up a role of the default palette.
 */
#include "OleColor.h"

#include <QPalette>

QColor OleToColor(int ole)
{
    const quint32 u = quint32(ole);
    if (u & 0x80000000u) {
        // System colours by their index, from the application palette.
        const QPalette pal;
        switch (u & 0xFFu) {
        case 5: // window
            return pal.color(QPalette::Base);
        case 8: // window text
            return pal.color(QPalette::Text);
        case 12: // application workspace
            return QColor(128, 128, 128);
        case 13:
            return pal.color(QPalette::Highlight);
        case 14:
            return pal.color(QPalette::HighlightedText);
        case 15: // button face
            return pal.color(QPalette::Button);
        case 17:
            return pal.color(QPalette::Disabled, QPalette::Text);
        case 18: // button text
            return pal.color(QPalette::ButtonText);
        default:
            return pal.color(QPalette::Window);
        }
    }
    // Example 0x00FF8000: red 0x00, green 0x80, blue 0xFF, giving QColor(0, 128, 255).
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

int ColorToOle(const QColor& c)
{
    // Alpha is dropped, and the result never has its top bit set, so it never reads back as a
    // system colour.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}
