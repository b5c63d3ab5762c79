/*
 * Describes the two stored tables and renders their records. Each description holds the table
 * name, and per field its number, column name, type, default value and caption. It also lists the
 * fields that together identify a row. toListView writes one column per field in table order and
 * one row per record. toSpread builds a three-column property sheet (caption, value, remark) with
 * one row per field. Both stop at the first call the control refuses, put a message in *error and
 * return false.
 */
#include "QueryRows.h"

#include "qovQueryObjEnums.h"
#include "QueryPresenters.h"

// The static is built once, on the first call. The field order here is the column order of both
// presenters, and qry_Query rows are keyed by QueryID alone.
const RecordTable& queryTable()
{
    static const RecordTable t{
        QStringLiteral("qry_Query"),
        {{QueryID_Long_cQuery, QStringLiteral("QueryID"), FieldType::Int, 0, QStringLiteral("查询编号")},
         {ParentID_Long_cQuery, QStringLiteral("ParentID"), FieldType::Int, 0, QStringLiteral("父节点编号")},
         {QueryName_String_cQuery, QStringLiteral("QueryName"), FieldType::Text, QString(),
          QStringLiteral("查询名称")},
         {Title_String_cQuery, QStringLiteral("Title"), FieldType::Text, QString(), QStringLiteral("标题")},
         {SourceString_String_cQuery, QStringLiteral("SourceString"), FieldType::Text, QString(),
          QStringLiteral("数据源")},
         {MergCols_Long_cQuery, QStringLiteral("MergCols"), FieldType::Int, 0, QStringLiteral("合并列")},
         {IsForder_boolean_cQuery, QStringLiteral("IsForder"), FieldType::Bool, false,
          QStringLiteral("是否文件夹")},
         {ProgID_String_cQuery, QStringLiteral("ProgID"), FieldType::Text, QString(),
          QStringLiteral("程序编号")},
         {UserID_String_cQuery, QStringLiteral("UserID"), FieldType::Text, QString(),
          QStringLiteral("用户编号")}},
        {QueryID_Long_cQuery}};
    return t;
}

const RecordTable& conditionTable()
{
    static const RecordTable t{
        QStringLiteral("qry_Condition"),
        {{QueryID_Long_cCondition, QStringLiteral("QueryID"), FieldType::Int, 0, QStringLiteral("查询编码")},
         {FieldName_String_cCondition, QStringLiteral("FieldName"), FieldType::Text, QString(),
          QStringLiteral("列名称")},
         {OpreateType_Long_cCondition, QStringLiteral("OpreateType"), FieldType::Int, 1,
          QStringLiteral("操作类型")},
         {DefaultValue_String_cCondition, QStringLiteral("DefaultValue"), FieldType::Text, QString(),
          QStringLiteral("默认值")},
         {LableCaption_String_cCondition, QStringLiteral("LableCaption"), FieldType::Text, QString(),
          QStringLiteral("标题")},
         {ControlType_Long_cCondition, QStringLiteral("ControlType"), FieldType::Int, 0,
          QStringLiteral("控件类型")},
         {ControlWidth_Long_cCondition, QStringLiteral("ControlWidth"), FieldType::Int, 1200,
          QStringLiteral("控件宽度")},
         {ComboString_String_cCondition, QStringLiteral("ComboString"), FieldType::Text, QString(),
          QStringLiteral("下拉列表的数据源")}},
        // A query may compare one column twice (a range), so the operator is part of the key.
        {QueryID_Long_cCondition, FieldName_String_cCondition, OpreateType_Long_cCondition}};
    return t;
}

namespace QueryPresent {

bool toListView(cRecordListBase& list, IListViewTarget* target, const QString& icon, QString* error)
{
    // The lambda stores the message and returns false, so each check ends in one return.
    auto failed = [&](const QString& what) {
        *error = what;
        return false;
    };
    if (!target) return failed(QStringLiteral("no list view given"));
    // If clearing the items fails, the headers are not cleared, because || stops at the first
    // failure.
    if (!target->ClearListItems() || !target->ClearColumnHeaders())
        return failed(QStringLiteral("the list view cannot be cleared"));
    const RecordTable& t = list.table();
    for (const RecordField& f : t.fields)
        if (!target->AddColumnHeader(f.caption))
            return failed(QStringLiteral("the list view refused the column \"%1\"").arg(f.caption));
    const int count = list.Count();
    for (int i = 1; i <= count; ++i) {
        // Positions are 1-based, from 1 to Count.
        const std::shared_ptr<cRecordBase> rec = list.itemAt(i);
        // The first field fills the row's own cell, so the row is captioned by QueryID in both
        // tables.
        const int row = target->AddListItem(rec->GetFieldValue(t.fields.first().number));
        if (row < 0) return failed(QStringLiteral("the list view refused row %1").arg(i));
        // The other fields follow from index 1: with the nine fields of qry_Query, each row gets
        // eight sub items.
        for (int f = 1; f < t.fields.size(); ++f)
            if (!target->AddListSubItem(row, rec->GetFieldValue(t.fields[f].number)))
                return failed(QStringLiteral("the list view refused a cell of row %1").arg(i));
        // A blank or all-space icon name skips the icons. SetSmallIcon is only called when SetIcon
        // succeeded.
        if (!icon.trimmed().isEmpty() && (!target->SetIcon(row, icon) || !target->SetSmallIcon(row, icon)))
            return failed(QStringLiteral("the list view refused the icon \"%1\"").arg(icon));
    }
    return true;
}

bool toSpread(const cRecordBase& rec, IGridTarget* grid, const QHash<int, QString>& remarks, QString* error)
{
    if (!grid) {
        *error = QStringLiteral("no grid given");
        return false;
    }
    const RecordTable& t = rec.table();
    double width = 0;
    // The chain of && skips every later call after the first false. Setup clears the whole sheet
    // (column and row -1, action 3), keeps three columns with two frozen, and makes one row per
    // field: nine for qry_Query and eight for qry_Condition.
    bool ok = grid->setRedraw(false) && grid->setAppearance(QVariant()) && grid->setCol(-1) &&
              grid->setRow(-1) && grid->setAction(3) && grid->setMaxCols(3) && grid->setColsFrozen(2) &&
              grid->setMaxRows(int(t.fields.size()));
    // The width is read again before each column. A 600-pixel view thus gives 300 pixels to both
    // the caption column and the value column, and the remark column is hidden.
    ok = ok && grid->setRow(0) && grid->setCol(1) && grid->setText(QStringLiteral("属性")) &&
         grid->getWidth(&width) && grid->setColWidth(1, width / 2);
    ok = ok && grid->setRow(0) && grid->setCol(2) && grid->setText(QStringLiteral("值")) &&
         grid->getWidth(&width) && grid->setColWidth(2, width / 2);
    ok = ok && grid->setRow(0) && grid->setCol(3) && grid->setText(QStringLiteral("说明")) &&
         grid->setColHidden(true);
    // The ok test in the loop condition stops the rows at the first failure.
    for (int r = 1; ok && r <= t.fields.size(); ++r) {
        const RecordField& f = t.fields[r - 1];
        // The caption and remark cells are read-only (type 5) and the value cell is editable (type
        // 1). A field with no entry in remarks gets an empty text.
        ok = grid->setRow(r) && grid->setCol(1) && grid->setCellType(5) && grid->setValue(f.caption) &&
             grid->setCol(2) && grid->setCellType(1) && grid->setValue(rec.GetFieldValue(f.number)) &&
             grid->setCol(3) && grid->setCellType(5) && grid->setValue(remarks.value(f.number));
    }
    // Drawing goes back on also after a failure, so the client's grid never stays frozen.
    const bool redrawn = grid->setRedraw(true);
    // Whether setup, a row or the final redraw failed, the message is the same.
    if (!ok || !redrawn) {
        *error = QStringLiteral("the grid refused a value");
        return false;
    }
    return true;
}

} // namespace QueryPresent
