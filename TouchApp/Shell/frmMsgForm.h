#pragma once

#include "cTimedBox.h"

// The confirmation box: True only when OK is touched; Cancel, Esc and the
// end of its time answer False. A negative time gives 4000 ms, 0 waits for a
// button.
class frmMsgForm : public cTimedBox
{
    Q_OBJECT
public:
    static bool ShowMe(const QString& sMessage, int lTime);

    explicit frmMsgForm(QWidget* parent = nullptr);
    void prepare(const QString& sMessage, int lTime);

    bool mResult = false;
};
