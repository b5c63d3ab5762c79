#pragma once

#include <QPixmap>
#include <QWidget>

// One key of the on-screen keyboard: a caption centred over a face that
// turns red while pressed. It never takes the focus, so typing stays in
// the field being edited. Painted by itself (no child controls).
class ctlKeyboard : public QWidget
{
    Q_OBJECT
public:
    explicit ctlKeyboard(QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    QPixmap Picture() const { return m_picture; }
    void setPicture(const QPixmap& picture);
    bool Pressed() const { return m_pressed; }

Q_SIGNALS:
    void Click();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QString m_caption = QStringLiteral("Key");
    QPixmap m_picture;
    bool m_pressed = false;
};
