#pragma once

#include <QColor>

// Colour numbers as the suite stores them (COLOR.INI, settings, painters):
// red in the low byte, green in the second, blue in the third; a number
// with its top bit set names a system colour by the index in its low bits.
QColor OleToColor(int ole);
int ColorToOle(const QColor& c);
