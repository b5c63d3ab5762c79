#pragma once

#include "qovQueryObj_global.h"
#include "qovQueryObjEnums.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class IGridTarget;
class QTableWidget;
class cQueryRow;

// One stored query definition (a row of qry_Query).
class QOVQUERYOBJ_EXPORT cQuery : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int QueryID READ QueryID WRITE setQueryID)
    Q_PROPERTY(int ParentID READ ParentID WRITE setParentID)
    Q_PROPERTY(QString QueryName READ QueryName WRITE setQueryName)
    Q_PROPERTY(QString Title READ Title WRITE setTitle)
    Q_PROPERTY(QString SourceString READ SourceString WRITE setSourceString)
    Q_PROPERTY(int MergCols READ MergCols WRITE setMergCols)
    Q_PROPERTY(bool IsForder READ IsForder WRITE setIsForder)
    Q_PROPERTY(QString ProgID READ ProgID WRITE setProgID)
    Q_PROPERTY(QString UserID READ UserID WRITE setUserID)
    Q_PROPERTY(int Key_QueryID READ Key_QueryID WRITE setKey_QueryID)

public:
    explicit cQuery(QObject* parent = nullptr);
    ~cQuery() override;

    int QueryID() const;
    void setQueryID(int v);
    int ParentID() const;
    void setParentID(int v);
    QString QueryName() const;
    void setQueryName(const QString& v);
    QString Title() const;
    void setTitle(const QString& v);
    QString SourceString() const;
    void setSourceString(const QString& v);
    int MergCols() const;
    void setMergCols(int v);
    bool IsForder() const;
    void setIsForder(bool v);
    QString ProgID() const;
    void setProgID(const QString& v);
    QString UserID() const;
    void setUserID(const QString& v);
    // The QueryID of the row this object was read from or last written to;
    // DBUPdate addresses that row.
    int Key_QueryID() const;
    void setKey_QueryID(int v);

    // The field in its own type (int, QString, bool); an unknown number gives "".
    Q_INVOKABLE QVariant GetFieldValue(int FieldIndex) const;
    // Reads the row with that QueryID. False without a log entry when there
    // is none; false with one when the read fails.
    Q_INVOKABLE bool Load(int vQueryID);
    // A QueryID no other client gets, padded with zeros to lLen digits;
    // "" (logged) on failure.
    Q_INVOKABLE QString GetNextID(int lLen = 1);
    // The object as a property sheet: caption, value and remark per field.
    void ToSpread(IGridTarget* Spread);
    void ToSpread(QTableWidget* Spread);

private:
    friend class cQueries;
    template <class> friend class cSharedList;
    std::unique_ptr<cQueryRow> d;
};
