/*
 * Does the keypad editing of a QLineEdit by hand. NumericKeyDown rebuilds the whole text from the
 * key, the selection and the caret. The length limit lives in the dynamic property "MaxLength",
 * which SetFieldMaxLength writes and FieldMaxLength reads; it reads 0 when unset or on a null
 * field.
 */
#include "modTextBox.h"

#include "VirtualKeys.h"

#include <QLineEdit>

void SetFieldMaxLength(QLineEdit* txtInput, int maxLength)
{
    if (txtInput) txtInput->setProperty("MaxLength", maxLength);
}

int FieldMaxLength(const QLineEdit* txtInput)
{
    return txtInput ? txtInput->property("MaxLength").toInt() : 0;
}

void NumericKeyDown(QLineEdit* txtInput, int KeyCode)
{
    if (!txtInput) return;
    const QString text = txtInput->text();
    const bool hasSel = txtInput->hasSelectedText();
    // Without a selection the caret acts as an empty selection at its position, so insertion and
    // Backspace share one path.
    const int selStart = hasSel ? txtInput->selectionStart() : txtInput->cursorPosition();
    const int selLen = hasSel ? int(txtInput->selectedText().size()) : 0;
    const QString selected = text.mid(selStart, selLen);

    QString ch;
    if (KeyCode >= VK::Key0 && KeyCode <= VK::Key9) {
        ch = QString::number(KeyCode - VK::Key0);
    } else if (KeyCode >= VK::Numpad0 && KeyCode <= VK::Numpad9) {
        ch = QString::number(KeyCode - VK::Numpad0);
    } else if (KeyCode == VK::Decimal || KeyCode == VK::OemPeriod) {
        // Example with "1.5": if "1." is selected, the selection holds the point, so the new point
        // replaces it. If only "5" is selected, the key is ignored, since a point would remain
        // elsewhere.
        if (!selected.contains(QLatin1Char('.')) && text.contains(QLatin1Char('.'))) return;
        ch = QStringLiteral(".");
    } else if (KeyCode == VK::Back) {
        if (selLen > 0) {
            txtInput->setText(text.left(selStart) + text.mid(selStart + selLen));
            txtInput->setCursorPosition(selStart);
        } else if (selStart >= 1) {
            txtInput->setText(text.left(selStart - 1) + text.mid(selStart));
            txtInput->setCursorPosition(selStart - 1);
        }
        return;
    } else if (KeyCode == VK::Delete) {
        txtInput->setText(QString());
        return;
    } else {
        return;
    }

    const int p = selStart + int(ch.size());
    QString out = text.left(selStart) + ch + text.mid(selStart + selLen);
    const int max = FieldMaxLength(txtInput);
    // The cut comes after insertion. With a limit of 4, typing 9 at caret 2 in "1234" gives
    // "12934", which is cut to "1293".
    if (max >= 1 && out.size() > max) out = out.left(max);
    txtInput->setText(out);
    // The caret goes after the inserted character but never past the end of the cut text.
    txtInput->setCursorPosition(std::min(p, int(out.size())));
}
