/*
 * Throttles repaints of a progress bar during synchronous work and paints it flat. Restart stamps
 * the paint time; Advance repaints at once only after FrameMs, otherwise it only records the
 * value.
 */
#include "cProgressBar.h"

#include <QPainter>

cProgressBar::cProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void cProgressBar::Restart()
{
    mLastPaint.start();
}

void cProgressBar::Advance(int value)
{
    if (value == this->value()) return;
    // A timer never started counts as expired, so the first step paints.
    if (!mLastPaint.isValid() || mLastPaint.hasExpired(FrameMs)) {
        setValue(value); // paints at once
        mLastPaint.start();
        return;
    }
    // Without the immediate paint: only marked for the next one.
    setUpdatesEnabled(false);
    setValue(value);
    setUpdatesEnabled(true);
}

void cProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Base));
    const int span = maximum() - minimum();
    // Computed in 64 bits; e.g. width 200, range 0 to 50 and value 10 fill 40 pixels, and an empty
    // range fills nothing.
    const int done = span > 0 ? int(qint64(r.width()) * (value() - minimum()) / span) : 0;
    p.fillRect(QRect(r.left(), r.top(), done, r.height()), palette().color(QPalette::Highlight));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (isTextVisible()) {
        p.setPen(palette().color(QPalette::Text));
        p.drawText(r, Qt::AlignCenter, text());
    }
}
