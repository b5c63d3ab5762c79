#pragma once

#include "cTimedBox.h"

// The timed message box: shows a notice until its time runs out or a button
// is touched. A negative time gives 2000 ms, 0 never closes by itself.
class frmAlert : public cTimedBox
{
    Q_OBJECT
public:
    static void ShowMe(const QString& sMessage, int lTime);

    explicit frmAlert(QWidget* parent = nullptr);
    // Lays the box out for the message and starts the countdown.
    void prepare(const QString& sMessage, int lTime);
};
