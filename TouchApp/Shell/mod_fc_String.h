#pragma once

#include <QString>

// Display width of a text in fixed-width columns: a character that the
// simplified-Chinese code page (GBK) writes in two bytes takes two columns,
// every other character one.
int GetStringWidth(const QString& sText);

// sText without surrounding blanks, cut and padded to exactly lWidth columns:
// a text too wide keeps what fits narrower than lWidth and fills up with ".";
// the padding blanks go after the text when bLeftAlign, else before it. A
// width below 1 gives an empty text.
QString FixWidth(const QString& sText, int lWidth, bool bLeftAlign);
