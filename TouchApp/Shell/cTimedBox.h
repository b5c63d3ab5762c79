#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TouchTimer;

// The shared body of the two small message windows: a message that sizes
// itself, an OK and a Cancel button, a countdown that closes the box and
// starts again whenever the box or its message is touched. A message too
// wide for the screen breaks into lines; the box grows to show them.
//
// Every ShowMe shows a box of its own: a second message while one is open
// opens a second box over it and never closes the box the first caller waits
// on.
//
// A box that its countdown closes vanishes under a finger that was on its
// way to it: for a short moment afterwards a press where the box was is
// dropped, so it never types or presses what lay beneath.
class cTimedBox : public QDialog
{
    Q_OBJECT
public:
    // How long presses where a box was are dropped after its time ran out.
    static constexpr int kTapShieldMs = 500;

    QLabel* lblMessage = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    TouchTimer* Timer1 = nullptr;

protected:
    // innerWidth: the designed width of the box in pixels.
    cTimedBox(const QString& formName, int innerWidth, QWidget* parent);

    // The showing common to both boxes; twoButtons places Cancel beside OK,
    // else both buttons share one place.
    void layOut(const QString& sMessage, bool twoButtons);
    void startCountdown(int interval);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    int m_designedHeight = 0; // scaled to the screen; a message never makes the box lower
};
