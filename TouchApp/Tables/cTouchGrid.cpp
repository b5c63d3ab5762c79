/*
 * A grid of buttons drawn by one widget. Cells sit in m_cells and are addressed from 1, row by
 * row. Each setter checks the number and repaints only that cell's rectangle. cellRect gives the
 * geometry for painting, for hit-testing in cellAt and for the caption area. A press on the left
 * button stores the cell in m_down, and the release emits cellClicked for that cell through press.
 */
#include "cTouchGrid.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

cTouchGrid::cTouchGrid(const QString& name, int rows, int cols, QWidget* parent)
    : QWidget(parent), m_rows(rows), m_cols(cols), m_cells(rows * cols)
{
    setObjectName(name);
    // With this attribute off, the gaps between cells show what lies behind the widget.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::NoFocus);
}

void cTouchGrid::setGap(int px)
{
    // A negative gap is treated as 0. The whole grid is repainted because every cell moves.
    m_gap = qMax(0, px);
    update();
}

void cTouchGrid::setCell(int i, const Cell& c)
{
    if (i < 1 || i > Count()) return;
    m_cells[i - 1] = c;
    update(cellRect(i));
}

void cTouchGrid::setCaption(int i, const QString& caption)
{
    if (i < 1 || i > Count()) return;
    m_cells[i - 1].Caption = caption;
    update(cellRect(i));
}

void cTouchGrid::setTag(int i, const QString& tag)
{
    // The tag is not drawn, so no repaint is needed.
    if (i >= 1 && i <= Count()) m_cells[i - 1].Tag = tag;
}

void cTouchGrid::setBackColor(int i, const QColor& c)
{
    if (i < 1 || i > Count()) return;
    m_cells[i - 1].BackColor = c;
    update(cellRect(i));
}

void cTouchGrid::setCellVisible(int i, bool on)
{
    if (i < 1 || i > Count()) return;
    m_cells[i - 1].Visible = on;
    update(cellRect(i));
}

void cTouchGrid::setMarked(int i, bool on)
{
    if (i < 1 || i > Count()) return;
    m_cells[i - 1].Marked = on;
    update(cellRect(i));
}

void cTouchGrid::setCells(const QList<Cell>& cells)
{
    for (int i = 0; i < Count(); ++i)
        m_cells[i] = i < cells.size() ? cells[i] : Cell{};
    update();
}

QRect cTouchGrid::cellRect(int i) const
{
    if (i < 1 || i > Count()) return {};
    const int r = (i - 1) / m_cols, c = (i - 1) % m_cols;
    // Cells share the room left after the gaps; the remainder goes to the last ones.
    const int w = (width() - m_gap * (m_cols + 1)) / m_cols;
    const int h = (height() - m_gap * (m_rows + 1)) / m_rows;
    // With a width of 800, a gap of 3 and 10 columns, w = (800 - 33) / 10 = 76, so cell 12 (row 1,
    // column 1) starts at x = 3 + 79 = 82. The 7 pixels left over stay past the last column.
    return QRect(m_gap + c * (w + m_gap), m_gap + r * (h + m_gap), qMax(1, w), qMax(1, h));
}

int cTouchGrid::cellAt(const QPoint& p) const
{
    const int w = (width() - m_gap * (m_cols + 1)) / m_cols;
    const int h = (height() - m_gap * (m_rows + 1)) / m_rows;
    if (w <= 0 || h <= 0) return 0;
    // The division picks a column and row, then the contains check below drops points that fall in
    // a gap.
    const int c = (p.x() - m_gap) / (w + m_gap), r = (p.y() - m_gap) / (h + m_gap);
    if (c < 0 || r < 0 || c >= m_cols || r >= m_rows) return 0;
    const int i = r * m_cols + c + 1;
    return cellRect(i).contains(p) && m_cells[i - 1].Visible ? i : 0;
}

namespace {
QString DrawnText(const QString& caption)
{
    QString text = caption;
    // CRLF is replaced first, so "\r\n" becomes one break and not two.
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}
} // namespace

QFont cTouchGrid::captionFont(int i) const
{
    QFont f = font();
    if (i < 1 || i > Count()) return f;
    const Cell& c = m_cells[i - 1];
    if (c.PointSize > 0) f.setPointSizeF(c.PointSize);
    if (!m_fit || c.Caption.isEmpty()) return f;
    const QRect room = captionRect(i);
    const QString text = DrawnText(c.Caption);
    // The size drops by half points from the cell's size while it stays above 6, and the first
    // size whose wrapped text fits both width and height is used.
    for (qreal size = f.pointSizeF(); size > 6; size -= 0.5) {
        f.setPointSizeF(size);
        const QRect need = QFontMetrics(f, this).boundingRect(room, captionFlags(), text);
        if (need.width() <= room.width() && need.height() <= room.height()) return f;
    }
    // A caption that fits at no size is drawn at 6 points.
    f.setPointSizeF(6);
    return f;
}

void cTouchGrid::press(int i)
{
    if (i < 1 || i > Count() || !m_cells[i - 1].Visible) return;
    Q_EMIT cellClicked(i);
}

void cTouchGrid::mousePressEvent(QMouseEvent* e)
{
    // Any other button clears m_down, so its release does nothing.
    m_down = e->button() == Qt::LeftButton ? cellAt(e->position().toPoint()) : 0;
    if (m_down) update(cellRect(m_down));
}

void cTouchGrid::mouseReleaseEvent(QMouseEvent* e)
{
    const int down = m_down;
    // m_down is cleared before the repaint so the cell is drawn raised again.
    m_down = 0;
    if (!down) return;
    update(cellRect(down));
    // A touch acts where it was put down, even when the finger slid a little.
    if (e->button() == Qt::LeftButton) press(down);
}

void cTouchGrid::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    const QRect dirty = e->rect();
    for (int i = 1; i <= Count(); ++i) {
        const Cell& c = m_cells[i - 1];
        if (!c.Visible) continue;
        const QRect r = cellRect(i);
        if (!dirty.intersects(r)) continue;
        // An invalid cell colour falls back to the grid's default.
        const QColor back = c.BackColor.isValid() ? c.BackColor : m_back;
        const bool down = i == m_down;
        // A pressed cell is filled darker and its edge colours swap, so it looks sunk.
        p.fillRect(r, down ? back.darker(120) : back);
        // A raised button: light top-left, dark bottom-right; sunk while pressed.
        const QColor light = down ? back.darker(160) : back.lighter(150);
        const QColor dark = down ? back.lighter(150) : back.darker(160);
        p.setPen(light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(dark);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        if (c.Marked) {
            p.setPen(QPen(m_fore, 3));
            p.drawRect(r.adjusted(2, 2, -2, -2));
        }
        p.setFont(captionFont(i));
        p.setPen(m_fore);
        p.drawText(captionRect(i), captionFlags(), DrawnText(c.Caption));
    }
}
