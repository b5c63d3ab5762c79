/*
 * Turns the shared keypad dialog into a letter-and-digit search pad with a fixed layout. The
 * constructor drops the point key and the base digit keys, builds 36 keys into btnNum whose
 * indices match Key_Click's table, and places the field row and info line itself. Key_Click
 * inserts a caption into the current field; FormKeyDown blocks every physical key except Esc, so
 * text comes only from the pad.
 */
#include "frmKeyboard.h"

#include "HelpTopics.h"
#include "VirtualKeys.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
// Design geometry, pixels of the 1024 x 768 screen.
constexpr int kMargin = 20;
constexpr int kKey = 62;
// kStep is a key plus a 6-pixel gap; worked out, the letters span 680, digits start at 724, the
// width is 724+204-6+20 = 942, the info line sits at 140+272+6 = 418 and the height is 468.
constexpr int kStep = 68;
constexpr int kKeysTop = 140;
constexpr int kLetterWidth = 10 * kStep;
constexpr int kDigitsLeft = kMargin + kLetterWidth + 24;
constexpr int kWidth = kDigitsLeft + 3 * kStep - 6 + kMargin;
constexpr int kInfoTop = kKeysTop + 4 * kStep + 6;
constexpr int kHeight = kInfoTop + 50;

const char* const kLetters = "QWERTYUIOPASDFGHJKLZXCVBNM";

QFont keyFont(int points)
{
    QFont f;
    f.setPointSize(points);
    f.setBold(true);
    return f;
}
} // namespace

QString frmKeyboard::ShowMe()
{
    QPointer<frmKeyboard> dlg = new frmKeyboard(QApplication::activeWindow());
    const bool ok = dlg->showModal();
    // Text is read only while the dialog still exists and OK was chosen; anything else returns an
    // empty string.
    const QString text = dlg && ok ? dlg->txtInput[0]->text().trimmed() : QString();
    delete dlg;
    return text;
}

frmKeyboard::frmKeyboard(QWidget* parent) : cKeypadDialog(QStringLiteral("frmKeyboard"), parent)
{
    mEscInField = true;
    buildFields({{QStringLiteral("请输入字母或者编码:"), 0, false}},
                QStringLiteral("【菜查询】请输入菜品的首字母或者编码进行“模糊查询”："),
                QStringLiteral("请输入菜品的首字母（如清蒸鲫鱼，输入 QZJY 或者 JY 都可以) 或者编码后，点击“确定”即可..."));
    // No decimal point; the digit keys of the shape make way for 36 character keys.
    delete btnPoint;
    // Both are reset after deletion so no dangling pointer stays in btnPoint or btnNum.
    btnPoint = nullptr;
    qDeleteAll(btnNum);
    btnNum.clear();
    auto place = [&](int index, const QString& caption, int x, int y) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QStringLiteral("btnNum"));
        b->setProperty("Index", index);
        b->setFont(keyFont(18));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setGeometry(x, y, kKey, kKey);
        connect(b, &QPushButton::clicked, this, [this, index] { Key_Click(index); });
        btnNum.append(b);
    };
    // Rows shift by half a key and a whole key, staggered like a keyboard.
    const int rowOffset[3] = {0, kStep / 2, kStep};
    for (int i = 0; i <= 35; ++i) {
        if (i == 0) {
            place(0, QStringLiteral("0"), kDigitsLeft, kKeysTop + 3 * kStep);
        } else if (i <= 26) {
            const int l = i - 1;
            // Letters 0-9 fill row 0, 10-18 row 1, 19-25 row 2; e.g. index 20 is letter 19, Z, at
            // row 2, column 0, so x 20+68 = 88 and y 140+136 = 276.
            const int row = l < 10 ? 0 : (l < 19 ? 1 : 2);
            const int col = row == 0 ? l : (row == 1 ? l - 10 : l - 19);
            place(i, QString(QLatin1Char(kLetters[l])), kMargin + rowOffset[row] + col * kStep, kKeysTop + row * kStep);
        } else {
            // E.g. index 35 gives d 8, caption 9, at column 2, row 2; 0 was placed below the first
            // column.
            const int d = i - 27; // "1".."9" in rows of three
            place(i, QString::number(d + 1), kDigitsLeft + (d % 3) * kStep, kKeysTop + (d / 3) * kStep);
        }
    }
    // Clear takes the two slots right of 0, less one gap.
    btnCls->setGeometry(kDigitsLeft + kStep, kKeysTop + 3 * kStep, 2 * kStep - 6, kKey);
    btnCls->setText(QStringLiteral("清空"));

    // The heading, then the field row with select, OK and Cancel.
    lblCaption->setGeometry(kMargin, 12, kWidth - 2 * kMargin, 40);
    lblInput[0]->setGeometry(kMargin, 64, 220, 60);
    picInput[0]->setGeometry(kMargin + 226, 64, 330, 60);
    txtInput[0]->setGeometry(kMargin + 231, 69, 320, 50);
    cmdBackSpace[0]->setGeometry(kMargin + 566, 64, 108, 60);
    cmdOK->setGeometry(kMargin + 690, 64, 110, 60);
    cmdCancel->setGeometry(kMargin + 810, 64, 110, 60);
    cmdOK->setText(QStringLiteral("确定"));
    cmdCancel->setText(QStringLiteral("取消"));
    for (QPushButton* b : {cmdOK, cmdCancel})
        b->setFont(keyFont(16));
    lblInfo->setGeometry(kMargin, kInfoTop, kWidth - 2 * kMargin, 44);
    resize(kWidth, kHeight);
    lblBack[0]->setGeometry(0, 0, kWidth, kHeight);
    load(QString::fromLatin1(HelpTopics::Others));
}

void frmKeyboard::Key_Click(int index)
{
    // Ignored when either the key index or the current field miCurIndex is out of range.
    if (index < 0 || index >= btnNum.size() || miCurIndex < 0 || miCurIndex >= txtInput.size()) return;
    QLineEdit* t = txtInput[miCurIndex];
    t->setFocus();
    t->insert(btnNum[index]->text()); // replaces the selection, else at the caret
}

bool frmKeyboard::FormKeyDown(int vk, Qt::KeyboardModifiers shift, int fieldIndex)
{
    Q_UNUSED(shift)
    Q_UNUSED(fieldIndex)
    // Only Esc gets through (to the cancel button); everything else, Enter
    // included, does nothing.
    return vk != VK::Escape;
}

void frmKeyboard::Activate()
{
    // Selecting the text makes the first key replace what was there.
    txtInput[0]->setFocus();
    for (QLineEdit* t : std::as_const(txtInput))
        t->selectAll();
}
