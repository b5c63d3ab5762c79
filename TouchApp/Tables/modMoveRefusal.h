#pragma once

// What changed since a dialog read the bill it moves (change table, merge,
// move a dish), said in the dialog's own texts. The library checks what the
// dialog showed again inside its write and refuses when it no longer holds;
// this reads the bills afterwards only to word the refusal.

#ifndef Q_MOC_RUN
#include "CBusiness.h"
#endif

#include <QString>

struct ShownMove
{
    QString sourceBillID, sourceTableID;
    int sourceSubTableNo = 0;
    QString targetBillID; // merge and dish move
    QString itemID;       // dish move
};

// The bill in view with its place as the view showed it: a move's dialog
// takes it when it opens and moves from there, not from wherever the bill
// is by the time OK is touched.
ShownMove ShownByView();

// What changed in the shown bills (the bill closed or moved, pre-checked,
// the line or the target gone); "" when they still hold as shown.
QString ChangedRefusal(const QString& formName, const QString& refused, const ShownMove& shown);

// refused: the dialog's refusal prefix ("不允许并台："); formName: its
// text section. "" when the refusal was none of these (the caller shows
// its fault text).
QString MoveRefusal(const QString& formName, const QString& refused, const COpsBase& ops, const ShownMove& shown);
