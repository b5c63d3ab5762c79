#pragma once

#include <QDialog>

class cScreenKeyboard;
class QLabel;
class QLineEdit;
class QPushButton;

// Renames a pending dish on a full on-screen keyboard. The name field takes
// a physical keyboard too; the layout buttons switch the input method, and
// the choice is remembered per user ("mlIME").
class frmMenuName : public QDialog
{
    Q_OBJECT
public:
    // sMenuName: the name to edit; on OK the trimmed text with every "|"
    // turned into "｜" (the kitchen tickets use "|" as a separator). On
    // cancel it is left as it was and the answer is false.
    static bool ShowMe(QString& sMenuName);

    explicit frmMenuName(QWidget* parent = nullptr);

    // The name as OK hands it back.
    static QString CleanName(const QString& text);

    QLabel* lblCaption = nullptr;
    QLabel* lblInput = nullptr;
    QLabel* picInput = nullptr;
    QLineEdit* txtInput = nullptr;
    QPushButton* cmdSelect = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    cScreenKeyboard* Keyboard = nullptr;
    QLabel* lblBack = nullptr;

    bool mbOK = false;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
