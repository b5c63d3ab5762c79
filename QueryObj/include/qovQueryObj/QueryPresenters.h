#pragma once

// The controls the presenters write to. ToListView and ToSpread only call
// these members, in a fixed order; a member that answers false stops the
// presenter, which logs the failure. cTreeWidgetList and cTableWidgetGrid
// adapt Qt's QTreeWidget and QTableWidget; a client may implement the
// interfaces for any other control.

#include "qovQueryObj_global.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QVariant>

class QTreeWidget;
class QTableWidget;

// A list-view control: columns with captions, rows with cells.
class QOVQUERYOBJ_EXPORT IListViewTarget
{
public:
    virtual ~IListViewTarget();
    virtual bool ClearListItems() = 0;
    virtual bool ClearColumnHeaders() = 0;
    virtual bool AddColumnHeader(const QString& text) = 0;
    // Adds a row whose first cell shows text; the row's handle, or -1.
    virtual int AddListItem(const QVariant& text) = 0;
    // Adds the next cell of the row.
    virtual bool AddListSubItem(int row, const QVariant& text) = 0;
    virtual bool SetIcon(int row, const QString& icon) = 0;
    virtual bool SetSmallIcon(int row, const QString& icon) = 0;
};

// A spreadsheet-style grid used as a property sheet: a current cell (Col,
// Row; -1 selects every column or row), row 0 the heading row, columns from 1.
class QOVQUERYOBJ_EXPORT IGridTarget
{
public:
    virtual ~IGridTarget();
    virtual bool setRedraw(bool on) = 0;
    virtual bool setAppearance(const QVariant& v) = 0;
    virtual bool setCol(int col) = 0;
    virtual bool setRow(int row) = 0;
    virtual bool setAction(int action) = 0; // 3: clear the current selection
    virtual bool setMaxCols(int n) = 0;
    virtual bool setMaxRows(int n) = 0;
    virtual bool setColsFrozen(int n) = 0;
    virtual bool setText(const QString& text) = 0;
    virtual bool getWidth(double* width) = 0;
    virtual bool setColWidth(int col, double width) = 0;
    virtual bool setColHidden(bool hidden) = 0;
    virtual bool setCellType(int type) = 0; // 5 read-only text, 1 editable text
    virtual bool setValue(const QVariant& value) = 0;
};

// QTreeWidget as a list view. An icon name is looked up in the image list
// (setImageList), else taken as a file or theme icon name; the name itself is
// kept on the row's first cell under Qt::UserRole (Icon) and Qt::UserRole + 1
// (SmallIcon).
class QOVQUERYOBJ_EXPORT cTreeWidgetList : public IListViewTarget
{
public:
    explicit cTreeWidgetList(QTreeWidget* tree);
    void setImageList(const QHash<QString, QIcon>& images) { m_images = images; }

    bool ClearListItems() override;
    bool ClearColumnHeaders() override;
    bool AddColumnHeader(const QString& text) override;
    int AddListItem(const QVariant& text) override;
    bool AddListSubItem(int row, const QVariant& text) override;
    bool SetIcon(int row, const QString& icon) override;
    bool SetSmallIcon(int row, const QString& icon) override;

private:
    QIcon iconFor(const QString& name) const;
    QPointer<QTreeWidget> m_tree;
    QHash<QString, QIcon> m_images;
};

// QTableWidget as the property grid. Grid column c is table column c - 1;
// row 0 is the horizontal header. Widths are pixels. ColsFrozen and
// Appearance are kept but have no look of their own in QTableWidget.
class QOVQUERYOBJ_EXPORT cTableWidgetGrid : public IGridTarget
{
public:
    explicit cTableWidgetGrid(QTableWidget* table);

    bool setRedraw(bool on) override;
    bool setAppearance(const QVariant& v) override;
    bool setCol(int col) override;
    bool setRow(int row) override;
    bool setAction(int action) override;
    bool setMaxCols(int n) override;
    bool setMaxRows(int n) override;
    bool setColsFrozen(int n) override;
    bool setText(const QString& text) override;
    bool getWidth(double* width) override;
    bool setColWidth(int col, double width) override;
    bool setColHidden(bool hidden) override;
    bool setCellType(int type) override;
    bool setValue(const QVariant& value) override;

    int colsFrozen() const { return m_frozen; }

private:
    class QTableWidgetItem* currentItem();
    QPointer<QTableWidget> m_table;
    int m_col = 0;
    int m_row = 0;
    int m_frozen = 0;
    int m_cellType = 1;
};
