#pragma once

// How the touch-form tests start and end their cases.

#include "AppPath.h"
#include "ModalAnswerer.h"
#include "modBillView.h"
#include "modControls.h"
#include "TouchTimer.h"

#include <QSize>
#include <QStringList>
#include <QTest>

namespace TouchTest {

// The 1024x768 touch screen and timers that move only when the test says;
// the program's folder (its files go there) when one is given.
inline void Start(const QString& programFolder = QString())
{
    if (!programFolder.isEmpty()) SetAppPath(programFolder);
    SetTouchScreenSize(QSize(1024, 768));
    TouchTimer::useManualTime(true);
}

// After a case: every modal answer it queued was used, and none is left
// for the next case.
inline void NoAnswerLeft()
{
    const int left = ModalAnswerer::pending();
    ModalAnswerer::clear();
    QCOMPARE(left, 0);
}

// Notes every bill the bill view is told to show.
inline void NoteBillsShown(QStringList* shown)
{
    BillView::SetHandler({[shown](const QString& billID, const QString&) { *shown << billID; }, {}});
}

} // namespace TouchTest
