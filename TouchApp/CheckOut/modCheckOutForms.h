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
