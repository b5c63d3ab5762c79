#pragma once

#include "qovQueryObj_global.h"
#include "qovQueryObjEnums.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class IGridTarget;
class QTableWidget;
class cConditionRow;

// One filter field of a stored query (a row of qry_Condition). A row is
// identified by QueryID, FieldName and OpreateType together, so a query can
// hold a range (FieldName >= and FieldName <=).
class QOVQUERYOBJ_EXPORT cCondition : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int QueryID READ QueryID WRITE setQueryID)
    Q_PROPERTY(QString FieldName READ FieldName WRITE setFieldName)
    Q_PROPERTY(int OpreateType READ OpreateType WRITE setOpreateType)
    Q_PROPERTY(QString DefaultValue READ DefaultValue WRITE setDefaultValue)
    Q_PROPERTY(QString LableCaption READ LableCaption WRITE setLableCaption)
    Q_PROPERTY(int ControlType READ ControlType WRITE setControlType)
    Q_PROPERTY(int ControlWidth READ ControlWidth WRITE setControlWidth)
    Q_PROPERTY(QString ComboString READ ComboString WRITE setComboString)

public:
    explicit cCondition(QObject* parent = nullptr);
    ~cCondition() override;

    int QueryID() const;
    void setQueryID(int v);
    QString FieldName() const;
    void setFieldName(const QString& v);
    int OpreateType() const; // a qelOperation
    void setOpreateType(int v);
    QString DefaultValue() const;
    void setDefaultValue(const QString& v);
    QString LableCaption() const;
    void setLableCaption(const QString& v);
    int ControlType() const; // 0 eEdit, 1 eComboBox, 2 eDTPicker, 3 eEditLike, 4 eCheckBox
    void setControlType(int v);
    int ControlWidth() const;
    void setControlWidth(int v);
    QString ComboString() const;
    void setComboString(const QString& v);

    // The field in its own type (int or QString); an unknown number gives "".
    Q_INVOKABLE QVariant GetFieldValue(int FieldIndex) const;
    void ToSpread(IGridTarget* Spread);
    void ToSpread(QTableWidget* Spread);

private:
    friend class cConditions;
    template <class> friend class cSharedList;
    std::unique_ptr<cConditionRow> d;
};
