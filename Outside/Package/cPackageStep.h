#pragma once

#include <QList>
#include <QString>

#include <memory>

// What a step does. A package carries no statement text: only these kinds,
// each naming a table and a column that the receiver checks against its
// own schema, and every value is bound.
enum PackageStepKind : int
{
    // Package step, on the receiver: the rows it takes of the table get the
    // flag column set to 1 (they came from elsewhere: not to be sent back).
    pskMarkReceived = 1,
    // Package step, on the sender once the package was delivered: the rows
    // that went into the package get the flag column set to 1.
    pskMarkSent = 3,
    // Step of a table, on the receiver: before a row is stored, the rows with
    // the same value in the column are deleted.
    pskDeleteSame = 5,
};

class cPackageStep
{
public:
    QString Caption;
    int Kind = 0;
    QString TableName;
    QString ColumnName;
    int Arg = 0;
};

class cPackageSteps
{
public:
    // The new step; table may be empty for a table's own step (its table).
    std::shared_ptr<cPackageStep> Add(const QString& caption, int kind, const QString& table,
                                      const QString& column, int arg = 0)
    {
        auto s = std::make_shared<cPackageStep>();
        s->Caption = caption;
        s->Kind = kind;
        s->TableName = table;
        s->ColumnName = column;
        s->Arg = arg;
        m_items << s;
        return s;
    }
    int Count() const { return int(m_items.size()); }
    // 1-based.
    std::shared_ptr<cPackageStep> Item(int i) const { return m_items.value(i - 1); }
    void clear() { m_items.clear(); }

private:
    QList<std::shared_ptr<cPackageStep>> m_items;
};
