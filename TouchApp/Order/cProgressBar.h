#pragma once

// A flat progress bar for the panels shown while the screen works
// synchronously (a send, a bulk change). The style's striped bar costs a
// fraction of a millisecond per paint, and QProgressBar paints at once on
// every step: a send of twenty dishes spent longer painting its bar than
// writing the order. Here every step sets the value, and the bar paints
// at once only when a frame's time has passed since it last did; the last
// value is painted by the next paint of the screen.

#include <QElapsedTimer>
#include <QProgressBar>

class cProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit cProgressBar(QWidget* parent = nullptr);

    // Sets the value; paints now only when the last paint is a frame old.
    void Advance(int value);
    // Starts counting frames afresh (the panel was just shown).
    void Restart();

    static constexpr int FrameMs = 40;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QElapsedTimer mLastPaint;
};
