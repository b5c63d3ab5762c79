#pragma once

// A grid of touch buttons painted by one widget: the table floor's 80 tables
// and the reservation board's bookings. One paint for the whole grid (a
// widget or a style sheet per button costs many times more on every refresh);
// cellRect() serves painting, hit-testing and tests alike. Cells are numbered
// from 1, row by row, like the control arrays they stand for.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

class cTouchGrid : public QWidget
{
    Q_OBJECT
public:
    struct Cell
    {
        QString Caption; // "\r" or "\n" breaks a line
        QString Tag;
        QColor BackColor;
        bool Visible = false;
        bool Marked = false; // drawn with a heavy frame (the selected one of a strip)
        qreal PointSize = 0; // the caption's own font size; 0 for the grid's font
    };

    explicit cTouchGrid(const QString& name, int rows, int cols, QWidget* parent = nullptr);

    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    int Count() const { return m_rows * m_cols; }
    // Space between cells and around them, in pixels.
    void setGap(int px);
    int Gap() const { return m_gap; }
    void setForeColor(const QColor& c)
    {
        m_fore = c;
        update();
    }
    QColor DefaultBackColor() const { return m_back; }
    // How captions sit in their cells (centred unless set), and the room
    // left and right of them in pixels.
    void setTextAlignment(Qt::Alignment a, int inset = 2)
    {
        m_align = a;
        m_inset = inset;
        update();
    }
    void setDefaultBackColor(const QColor& c) { m_back = c; }
    // A caption that would be cut at its size is drawn smaller, in half
    // points, as large as fits its cell (off unless set).
    void setShrinkToFit(bool on)
    {
        m_fit = on;
        update();
    }
    // The font cell i's caption is drawn in.
    QFont captionFont(int i) const;
    // Where cell i's caption is laid out, and how.
    QRect captionRect(int i) const { return cellRect(i).adjusted(m_inset, 2, -m_inset, -2); }
    int captionFlags() const { return int(m_align | Qt::TextWordWrap); }

    // 1-based.
    const Cell& cell(int i) const { return m_cells.at(i - 1); }
    void setCell(int i, const Cell& c);
    void setCaption(int i, const QString& caption);
    void setTag(int i, const QString& tag);
    void setBackColor(int i, const QColor& c);
    void setCellVisible(int i, bool on);
    void setMarked(int i, bool on);
    // Replaces every cell at once and repaints once.
    void setCells(const QList<Cell>& cells);
    // Where cell i is drawn (and answers a press); empty for a number out of range.
    QRect cellRect(int i) const;
    // The visible cell at a point, 0 for none.
    int cellAt(const QPoint& p) const;
    // Presses cell i as a tap would (a hidden cell does nothing).
    void press(int i);

Q_SIGNALS:
    void cellClicked(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int m_rows, m_cols;
    int m_gap = 3;
    int m_down = 0;
    QColor m_fore = Qt::black;
    QColor m_back = QColor(192, 192, 192);
    Qt::Alignment m_align = Qt::AlignCenter;
    int m_inset = 2;
    bool m_fit = false;
    QList<Cell> m_cells;
};
