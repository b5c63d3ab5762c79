#include "frmAlert.h"

#include "TouchTimer.h"
#include "Twips.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

frmAlert::frmAlert(QWidget* parent) : cTimedBox(QStringLiteral("frmAlert"), Twips::ToPixels(8670), parent)
{
    // Whatever closes the box, it answers nothing.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Timer1, &TouchTimer::Timer, this, &QDialog::reject);
}

void frmAlert::prepare(const QString& sMessage, int lTime)
{
    layOut(sMessage, false);
    startCountdown(lTime < 0 ? 2000 : lTime);
}

void frmAlert::ShowMe(const QString& sMessage, int lTime)
{
    // On the heap, watched: a window that closes its children while the
    // box is up must not leave a dangling box behind.
    QPointer<frmAlert> box = new frmAlert(QApplication::activeWindow());
    box->prepare(sMessage, lTime);
    box->exec();
    if (box) {
        box->Timer1->setEnabled(false);
        delete box;
    }
}
