/*
 * Helpers the checkout dialogs call while building themselves: a key font, the frameless modal
 * shell of a dialog with a coloured backing label, and a look for option buttons that marks the
 * checked one.
 */
#include "modCheckOutForms.h"

#include <QDialog>
#include <QLabel>

namespace CheckOutForms {

QFont KeyFont(int points, bool bold)
{
    QFont f;
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

QLabel* SetUpDialog(QDialog* form, const QString& name, int width, int height)
{
    form->setObjectName(name);
    form->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    form->setModal(true);
    form->resize(width, height);
    // lblBack is the dialog's first child here, so controls created after it are stacked above it.
    auto* back = new QLabel(form);
    back->setObjectName(QStringLiteral("lblBack"));
    back->setAutoFillBackground(true);
    QPalette bp = back->palette();
    bp.setColor(QPalette::Window, QColor(64, 96, 128));
    back->setPalette(bp);
    back->setGeometry(0, 0, width, height);
    return back;
}

} // namespace CheckOutForms

#include "modBackground.h"

#include <QPushButton>

namespace CheckOutForms {

void MarkWhenChecked(QPushButton* button)
{
    // A palette per toggle, drawn with the shared one of its look.
    ShareButtonLook(button);
    // The palette after ShareButtonLook is captured by value, so each toggle starts from it and
    // unchecking restores the normal look rather than keeping the highlight.
    const QPalette normal = button->palette();
    // The button is also the connection's context, so the lambda is dropped when the button is
    // destroyed.
    QObject::connect(button, &QPushButton::toggled, button, [button, normal](bool on) {
        QPalette p = normal;
        if (on) {
            p.setColor(QPalette::Button, QColor(255, 208, 96));
            p.setColor(QPalette::ButtonText, QColor(0, 0, 0));
        }
        button->setPalette(p);
    });
}

} // namespace CheckOutForms
