/*
 * A timed confirmation box built on cTimedBox. OK sets mResult true; Cancel, Esc and the timer's
 * click on Cancel set it false. ShowMe prepares the box, runs it modally and reads mResult.
 */
#include "frmMsgForm.h"

#include "TouchTimer.h"
#include "Twips.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

frmMsgForm::frmMsgForm(QWidget* parent)
    : cTimedBox(QStringLiteral("frmMsgForm"), Twips::ToPixels(8955), parent)
{
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        mResult = true;
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        mResult = false;
        reject();
    });
    // When the time runs out, Cancel is clicked, so expiry answers false.
    connect(Timer1, &TouchTimer::Timer, cmdCancel, &QPushButton::click);
    connect(this, &QDialog::rejected, this, [this] { mResult = false; }); // Esc
}

void frmMsgForm::prepare(const QString& sMessage, int lTime)
{
    mResult = false;
    layOut(sMessage, true);
    // A negative time becomes 4000 ms; 0 is passed through unchanged.
    startCountdown(lTime < 0 ? 4000 : lTime);
}

bool frmMsgForm::ShowMe(const QString& sMessage, int lTime)
{
    QPointer<frmMsgForm> box = new frmMsgForm(QApplication::activeWindow());
    box->prepare(sMessage, lTime);
    box->exec();
    bool result = false;
    if (box) {
        // The timer is stopped before the result is read and the box deleted.
        box->Timer1->setEnabled(false);
        result = box->mResult;
        delete box;
    }
    return result;
}
