/*
 * Shows one dish picture full-screen on a black holder and closes on the first mouse release.
 * ShowMe builds the dialog, loads the picture through ShowMenuImage and runs it modally only when
 * loading succeeded; the event filter on the dialog, holder and image turns any release into
 * accept.
 */
#include "frmMenuImage.h"

#include "modControls.h"
#include "mod_fc_Picture.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

void frmMenuImage::ShowMe(const QString& sFileName)
{
    QPointer<frmMenuImage> dlg = new frmMenuImage(QApplication::activeWindow());
    // exec runs only for a loaded picture on a dialog not already shown; deleting a null QPointer
    // does nothing if the dialog is already gone.
    if (dlg->ShowMenuImage(sFileName) && !dlg->isVisible()) dlg->exec();
    delete dlg;
}

frmMenuImage::frmMenuImage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMenuImage"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    const QSize screen = TouchScreenSize(this);
    setGeometry(0, 0, screen.width(), screen.height());
    picHolder = new QWidget(this);
    picHolder->setObjectName(QStringLiteral("picHolder"));
    picHolder->setAutoFillBackground(true);
    QPalette p = picHolder->palette();
    p.setColor(QPalette::Window, Qt::black);
    picHolder->setPalette(p);
    picHolder->setGeometry(0, 0, screen.width(), screen.height());
    imgGet = new QLabel(picHolder);
    imgGet->setObjectName(QStringLiteral("imgGet"));
    for (QObject* o : {static_cast<QObject*>(this), static_cast<QObject*>(picHolder), static_cast<QObject*>(imgGet)})
        o->installEventFilter(this);
}

bool frmMenuImage::ShowMenuImage(const QString& sFileName)
{
    if (sFileName.trimmed().isEmpty() || !QFileInfo(sFileName).isFile()) return false;
    // Nothing between here and the restore returns early, so the wait cursor is always restored.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    imgGet->hide();
    imgGet->clear();
    QImageReader reader(sFileName);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    bool ok = false;
    if (!image.isNull()) {
        imgGet->setPixmap(QPixmap::fromImage(image));
        FitPicture(picHolder, imgGet, true, true);
        // Scale once here rather than on every paint.
        if (imgGet->hasScaledContents()) {
            imgGet->setPixmap(imgGet->pixmap().scaled(imgGet->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            imgGet->setScaledContents(false);
        }
        ok = true;
    }
    imgGet->show();
    imgGet->update();
    QApplication::restoreOverrideCursor();
    return ok;
}

bool frmMenuImage::eventFilter(QObject* watched, QEvent* event)
{
    // Only while visible, so a release before showing does nothing; the event is consumed so no
    // widget beneath reacts.
    if (event->type() == QEvent::MouseButtonRelease && isVisible()) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmMenuImage::keyPressEvent(QKeyEvent* e)
{
    e->accept(); // keys do nothing, Esc included (the idle time-out still rejects)
}
