/*
 * Draws one on-screen key and turns pointer input into its Click signal. A left press sets the
 * pressed flag and repaints the face red. The release clears the flag and emits Click only if the
 * pointer is still over the key, so sliding off before letting go cancels the touch. Disabling the
 * key drops the pressed state, so it comes back unpressed.
 */
#include "ctlKeyboard.h"

#include <QMouseEvent>
#include <QPainter>

ctlKeyboard::ctlKeyboard(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // The paint fills the whole rectangle, so Qt need not clear the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ctlKeyboard::setCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

void ctlKeyboard::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void ctlKeyboard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor face = m_pressed ? QColor(255, 0, 0) : palette().color(QPalette::Button);
    p.fillRect(rect(), face);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!m_picture.isNull())
        p.drawPixmap((width() - m_picture.width()) / 2, (height() - m_picture.height()) / 2, m_picture);
    // "&&" shows one ampersand, as a caption of the forms runtime does.
    QString text = m_caption;
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText)
                         : palette().color(QPalette::Disabled, QPalette::ButtonText));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text);
}

void ctlKeyboard::mousePressEvent(QMouseEvent* e)
{
    // Other buttons leave the key as it is, so they never turn it red.
    if (e->button() != Qt::LeftButton) return;
    m_pressed = true;
    update();
}

void ctlKeyboard::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_pressed) return;
    m_pressed = false;
    update();
    if (rect().contains(e->position().toPoint())) Q_EMIT Click();
}

void ctlKeyboard::changeEvent(QEvent* e)
{
    // A disabled key neither reacts nor stays red.
    if (e->type() == QEvent::EnabledChange && !isEnabled()) m_pressed = false;
    QWidget::changeEvent(e);
}
