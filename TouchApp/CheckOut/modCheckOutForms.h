#pragma once

#include <QFont>
#include <QString>

class QDialog;
class QLabel;

// What the checkout's own dialogs share in building themselves at design size.
namespace CheckOutForms {
QFont KeyFont(int points, bool bold);
// A frameless modal dialog of that name and design size, with its lblBack
// behind everything; returns lblBack.
QLabel* SetUpDialog(QDialog* form, const QString& name, int width, int height);
} // namespace CheckOutForms

class QPushButton;
namespace CheckOutForms {
// An option button of a grid: the chosen one stands out in colour.
void MarkWhenChecked(QPushButton* button);
} // namespace CheckOutForms
