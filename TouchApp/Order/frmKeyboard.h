#pragma once

#include "cKeypadDialog.h"

// The search keypad: 26 letters and 10 digits typed into one field, for
// the letter code or the code of a dish. The physical keyboard types
// nothing here (Esc still cancels). The callers build the search.
class frmKeyboard : public cKeypadDialog
{
    Q_OBJECT
public:
    // The trimmed text on OK; "" on cancel (nothing to search for).
    static QString ShowMe();

    explicit frmKeyboard(QWidget* parent = nullptr);

    // btnNum(i) types its caption: 0 "0", 1-10 Q..P, 11-19 A..L, 20-26 Z..M,
    // 27-35 "1".."9".
    void Key_Click(int index);

protected:
    bool FormKeyDown(int vk, Qt::KeyboardModifiers shift, int fieldIndex) override;
    void Activate() override;
};
