#pragma once

#include <QWidget>

class QLabel;
class QTimer;

// The splash window: the edition's logo from the start of the program until
// start-up lets it close (gSplashMayClose) and its timer ticks or it is
// clicked.
class frmWelcome : public QWidget
{
    Q_OBJECT
public:
    static void ShowMe();
    static void HideMe();
    // Start-up's wait: lets window events run once.
    static void WaitForClose();
    static frmWelcome* current();
    // The tick of Timer1 (1500 ms in the program; tests shorten it).
    static int& tickInterval();

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    frmWelcome();
    QLabel* imgLogo;
    QTimer* Timer1;
};
