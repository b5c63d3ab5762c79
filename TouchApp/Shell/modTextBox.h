#pragma once

class QLineEdit;

// The editing every keypad field goes through (its fields take no typing of
// their own): a digit replaces the selection or goes in at the caret, a
// field holds one decimal point at most (a point typed over a selection that
// holds the point replaces it), Backspace deletes the selection or the
// character before the caret, Delete empties the field, every other key
// changes nothing. A field with a maximum length (property "MaxLength",
// 1 or more) is cut to it after an insertion.
// KeyCode: a Windows virtual-key code.
void NumericKeyDown(QLineEdit* txtInput, int KeyCode);

// The maximum length NumericKeyDown keeps a field to (0: none).
void SetFieldMaxLength(QLineEdit* txtInput, int maxLength);
int FieldMaxLength(const QLineEdit* txtInput);
