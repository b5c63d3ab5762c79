/*
 * Adapts QTreeWidget and QTableWidget to the presenter interfaces. Each widget is held through a
 * QPointer, so once it is destroyed the methods answer false (or -1), and the presenter stops. The
 * grid adapter keeps a current cell in m_col and m_row, set by setCol and setRow. Text, value,
 * cell type and hidden state apply to that cell. Grid positions are 1-based, with row 0 the
 * header.
 */
#include "QueryPresenters.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTableWidget>
#include <QTreeWidget>

IListViewTarget::~IListViewTarget() = default;
IGridTarget::~IGridTarget() = default;

// --- QTreeWidget ---

cTreeWidgetList::cTreeWidgetList(QTreeWidget* tree) : m_tree(tree) {}

bool cTreeWidgetList::ClearListItems()
{
    if (!m_tree) return false;
    m_tree->clear();
    return true;
}

bool cTreeWidgetList::ClearColumnHeaders()
{
    if (!m_tree) return false;
    m_tree->setColumnCount(0);
    // Both the count and the header labels are reset, so the next AddColumnHeader starts again at
    // column 0.
    m_tree->setHeaderLabels({});
    return true;
}

bool cTreeWidgetList::AddColumnHeader(const QString& text)
{
    if (!m_tree) return false;
    // The new column's index is the old count: with three headers, the fourth caption goes to
    // column 3.
    const int col = m_tree->columnCount();
    m_tree->setColumnCount(col + 1);
    m_tree->headerItem()->setText(col, text);
    return true;
}

int cTreeWidgetList::AddListItem(const QVariant& text)
{
    if (!m_tree) return -1;
    auto* item = new QTreeWidgetItem(m_tree);
    item->setData(0, Qt::DisplayRole, text);
    // The new item is appended last, so its top-level index is count - 1. After ClearListItems the
    // handles start again at 0.
    return m_tree->topLevelItemCount() - 1;
}

bool cTreeWidgetList::AddListSubItem(int row, const QVariant& text)
{
    QTreeWidgetItem* item = m_tree ? m_tree->topLevelItem(row) : nullptr;
    if (!item) return false;
    // An item's columnCount is the number of cells it holds, so each call fills the next cell.
    // After AddListItem it is 1, and the first sub item lands in column 1.
    item->setData(item->columnCount(), Qt::DisplayRole, text);
    return true;
}

QIcon cTreeWidgetList::iconFor(const QString& name) const
{
    // The lookup order is the image list, then an existing file path, then a theme icon name.
    if (m_images.contains(name)) return m_images.value(name);
    if (QFileInfo::exists(name)) return QIcon(name);
    return QIcon::fromTheme(name);
}

bool cTreeWidgetList::SetIcon(int row, const QString& icon)
{
    QTreeWidgetItem* item = m_tree ? m_tree->topLevelItem(row) : nullptr;
    if (!item) return false;
    item->setData(0, Qt::UserRole, icon);
    item->setIcon(0, iconFor(icon));
    return true;
}

bool cTreeWidgetList::SetSmallIcon(int row, const QString& icon)
{
    QTreeWidgetItem* item = m_tree ? m_tree->topLevelItem(row) : nullptr;
    if (!item) return false;
    // The tree shows one icon size; the name is kept for clients that read it.
    item->setData(0, Qt::UserRole + 1, icon);
    return true;
}

// --- QTableWidget ---

cTableWidgetGrid::cTableWidgetGrid(QTableWidget* table) : m_table(table) {}

bool cTableWidgetGrid::setRedraw(bool on)
{
    if (!m_table) return false;
    m_table->setUpdatesEnabled(on);
    return true;
}

bool cTableWidgetGrid::setAppearance(const QVariant&)
{
    // The appearance value is ignored; the answer only says whether the table still exists.
    return !m_table.isNull();
}

bool cTableWidgetGrid::setCol(int col)
{
    // The position is stored even when the table is gone; range checks happen only when a cell is
    // touched.
    m_col = col;
    return !m_table.isNull();
}

bool cTableWidgetGrid::setRow(int row)
{
    m_row = row;
    return !m_table.isNull();
}

bool cTableWidgetGrid::setAction(int action)
{
    // Only action 3 is known; any other number fails and clears nothing. Grid row r + 1 and column
    // c + 1 map to table cell (r, c), and -1 matches every row or column.
    if (!m_table || action != 3) return false;
    // Clear the current selection: a cell, a row, a column or (-1, -1) the sheet.
    for (int r = 0; r < m_table->rowCount(); ++r)
        for (int c = 0; c < m_table->columnCount(); ++c)
            if ((m_row == -1 || m_row == r + 1) && (m_col == -1 || m_col == c + 1))
                delete m_table->takeItem(r, c);
    // A selection that includes row 0 also drops the header captions of the matching columns.
    if (m_row == -1 || m_row == 0)
        for (int c = 0; c < m_table->columnCount(); ++c)
            if (m_col == -1 || m_col == c + 1) delete m_table->takeHorizontalHeaderItem(c);
    return true;
}

bool cTableWidgetGrid::setMaxCols(int n)
{
    if (!m_table || n < 0) return false;
    m_table->setColumnCount(n);
    return true;
}

bool cTableWidgetGrid::setMaxRows(int n)
{
    if (!m_table || n < 0) return false;
    m_table->setRowCount(n);
    return true;
}

bool cTableWidgetGrid::setColsFrozen(int n)
{
    m_frozen = n;
    return !m_table.isNull();
}

QTableWidgetItem* cTableWidgetGrid::currentItem()
{
    // The check requires 1 <= row <= rowCount and 1 <= col <= columnCount. An empty cell in range
    // gets a new item, so the setters always have one to write to.
    if (!m_table || m_row < 1 || m_col < 1 || m_row > m_table->rowCount() || m_col > m_table->columnCount())
        return nullptr;
    QTableWidgetItem* item = m_table->item(m_row - 1, m_col - 1);
    if (!item) {
        item = new QTableWidgetItem;
        m_table->setItem(m_row - 1, m_col - 1, item);
    }
    return item;
}

bool cTableWidgetGrid::setText(const QString& text)
{
    if (!m_table) return false;
    // Row 0 writes the column's header caption instead of a cell.
    if (m_row == 0 && m_col >= 1 && m_col <= m_table->columnCount()) {
        m_table->setHorizontalHeaderItem(m_col - 1, new QTableWidgetItem(text));
        return true;
    }
    QTableWidgetItem* item = currentItem();
    if (!item) return false;
    item->setText(text);
    return true;
}

bool cTableWidgetGrid::getWidth(double* width)
{
    if (!m_table) return false;
    *width = m_table->viewport()->width();
    return true;
}

bool cTableWidgetGrid::setColWidth(int col, double width)
{
    if (!m_table || col < 1 || col > m_table->columnCount()) return false;
    // The width is truncated to whole pixels.
    m_table->setColumnWidth(col - 1, int(width));
    return true;
}

bool cTableWidgetGrid::setColHidden(bool hidden)
{
    if (!m_table || m_col < 1 || m_col > m_table->columnCount()) return false;
    m_table->setColumnHidden(m_col - 1, hidden);
    return true;
}

bool cTableWidgetGrid::setCellType(int type)
{
    // The type is kept even when no cell is current. Type 5 clears the editable flag, and any
    // other number sets it.
    m_cellType = type;
    QTableWidgetItem* item = currentItem();
    if (!item) return false;
    if (type == 5)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    else
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    return true;
}

bool cTableWidgetGrid::setValue(const QVariant& value)
{
    QTableWidgetItem* item = currentItem();
    if (!item) return false;
    // EditRole keeps the value's own type (int, bool, text) for the cell's editor.
    item->setData(Qt::EditRole, value);
    return true;
}
