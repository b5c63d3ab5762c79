#pragma once

#include <QDialog>

class QLabel;

// A dish picture over the whole screen; a touch anywhere closes it, keys do
// nothing. The ordering screen passes the path of the dish's picture file
// (cMenuImage::ExtractImage).
class frmMenuImage : public QDialog
{
    Q_OBJECT
public:
    // Shows the picture modally; returns at once, showing nothing, when the
    // file is blank, missing or not a picture.
    static void ShowMe(const QString& sFileName);

    explicit frmMenuImage(QWidget* parent = nullptr);

    // Loads the picture and fits it to the screen: a larger one shrunk with
    // its proportions kept, a smaller one at its own size, centred.
    bool ShowMenuImage(const QString& sFileName);

    QWidget* picHolder = nullptr;
    QLabel* imgGet = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
};
