#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The exit menu of the desktop: leave the program, shut the computer down,
// restart it, or close the menu.
class frmManagement : public QDialog
{
    Q_OBJECT
public:
    enum Choice
    {
        mgClose = 0,
        mgExit = 1,
        mgShutDown = 2,
        mgReset = 3
    };

    // The choice touched; 0 when the menu was closed any other way.
    static int ShowMe();

    explicit frmManagement(QWidget* parent = nullptr);

    QLabel* lblCaption = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdShutDown = nullptr;
    QPushButton* cmdReset = nullptr;
    QPushButton* cmdClose = nullptr;
    int Choice() const { return m_choice; }

private:
    void choose(int choice);
    int m_choice = mgClose;
};
