/*
 * Sets the geometry of a pixmap label inside holder's contents rect. When fitting shrinks the
 * picture, it switches on setScaledContents so the label stretches the pixmap to the new size.
 */
#include "mod_fc_Picture.h"

#include <cmath>
#include <QLabel>
#include <QPixmap>

void FitPicture(QWidget* holder, QLabel* image, bool bCenter, bool bFit)
{
    if (!holder || !image) return;
    const QPixmap pm = image->pixmap();
    if (pm.isNull()) return;
    const QRect inner = holder->contentsRect();
    image->setScaledContents(false);
    double w = pm.width(), h = pm.height();
    if (bFit && (h > inner.height() || w > inner.width())) {
        const double dh = std::round(h - inner.height());
        const double dw = std::round(w - inner.width());
        // The larger overflow picks the ratio. A 400×300 picture in a 200×200 area has dh 100 and
        // dw 200, so the ratio is 200/400 = 0.5, giving 200×150.
        const double ratio = dh >= dw ? (h - dh) / h : inner.width() / w;
        w *= ratio;
        h *= ratio;
        image->setScaledContents(true);
    }
    const int iw = int(std::lround(w)), ih = int(std::lround(h));
    int left = 0, top = 0;
    if (bCenter) {
        left = int(std::lround(inner.width() / 2.0 - w / 2.0));
        // Without bFit, a picture larger than the area gives negative offsets, so it overhangs on
        // every side.
        top = int(std::lround(inner.height() / 2.0 - h / 2.0));
    }
    image->setGeometry(inner.x() + left, inner.y() + top, iw, ih);
    image->update();
}
