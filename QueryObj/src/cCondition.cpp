/*
 * Exposes one row of the condition table as a QObject. Each property reads or writes one field of
 * the cConditionRow held in d, chosen by field number. ToSpread draws the row as a property sheet,
 * with remark text on the operator and control-type rows. Because ToSpread returns nothing, any
 * drawing failure goes only to the error log.
 */
#include "cCondition.h"

#include "QueryPresenters.h"
#include "QueryRows.h"

// The row is built with this object as its owner. A condition list that holds the row can then
// hand back this cCondition and share ownership of it.
cCondition::cCondition(QObject* parent) : QObject(parent), d(std::make_unique<cConditionRow>(this)) {}

cCondition::~cCondition() = default;

int cCondition::QueryID() const
{
    return d->value(QueryID_Long_cCondition).toInt();
}
void cCondition::setQueryID(int v)
{
    d->setValue(QueryID_Long_cCondition, v);
}
QString cCondition::FieldName() const
{
    return d->value(FieldName_String_cCondition).toString();
}
void cCondition::setFieldName(const QString& v)
{
    d->setValue(FieldName_String_cCondition, v);
}
int cCondition::OpreateType() const
{
    return d->value(OpreateType_Long_cCondition).toInt();
}
void cCondition::setOpreateType(int v)
{
    d->setValue(OpreateType_Long_cCondition, v);
}
QString cCondition::DefaultValue() const
{
    return d->value(DefaultValue_String_cCondition).toString();
}
void cCondition::setDefaultValue(const QString& v)
{
    d->setValue(DefaultValue_String_cCondition, v);
}
QString cCondition::LableCaption() const
{
    return d->value(LableCaption_String_cCondition).toString();
}
void cCondition::setLableCaption(const QString& v)
{
    d->setValue(LableCaption_String_cCondition, v);
}
int cCondition::ControlType() const
{
    return d->value(ControlType_Long_cCondition).toInt();
}
void cCondition::setControlType(int v)
{
    d->setValue(ControlType_Long_cCondition, v);
}
int cCondition::ControlWidth() const
{
    return d->value(ControlWidth_Long_cCondition).toInt();
}
void cCondition::setControlWidth(int v)
{
    d->setValue(ControlWidth_Long_cCondition, v);
}
QString cCondition::ComboString() const
{
    return d->value(ComboString_String_cCondition).toString();
}
void cCondition::setComboString(const QString& v)
{
    d->setValue(ComboString_String_cCondition, v);
}

// Field numbers start at 1. The tests expect an empty string for 0 or 9, since both lie outside
// the eight condition fields.
QVariant cCondition::GetFieldValue(int FieldIndex) const
{
    return d->GetFieldValue(FieldIndex);
}

void cCondition::ToSpread(IGridTarget* Spread)
{
    // Keyed by field number, so only the operator and control-type rows get remark text. The table
    // is built once, on the first call.
    static const QHash<int, QString> remarks{
        {OpreateType_Long_cCondition,
         QStringLiteral("eEquals = 1;eMoreThan = 2;eLessThan = 3;eMoreThan_Equals = "
                        "4;eLessThan_Equals = 5;eLike = 6;eUnEqusls = 7")},
        {ControlType_Long_cCondition,
         QStringLiteral("eEdit = 0;eComboBox = 1;eDTPicker = 2;eEditLike = 3;eCheckBox = 4")}};
    QString error;
    // A failure is logged with code 5 under cCondition.ToSpread, and the caller sees no result.
    if (!QueryPresent::toSpread(*d, Spread, remarks, &error))
        QueryObjShared::WriteErrorLog(5, error, QStringLiteral("qovQueryObj"), QStringLiteral("cCondition"),
                                      QStringLiteral("ToSpread"));
}

void cCondition::ToSpread(QTableWidget* Spread)
{
    // Adapts a plain QTableWidget to the grid interface for the length of this call.
    cTableWidgetGrid grid(Spread);
    ToSpread(&grid);
}
