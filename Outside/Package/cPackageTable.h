#pragma once

#include "cPackageStep.h"

#include <QStringList>

// One table of a package: its rows and the steps run for each row.
class cPackageTable
{
public:
    QString Caption;
    // Selection on the sending side (the sender's own text; a receiver never
    // runs it).
    QString SelectSQL;
    QString TableName;
    int Arg1 = 0;
    int Arg2 = 0;
    cPackageSteps& Steps() { return m_steps; }
    const cPackageSteps& Steps() const { return m_steps; }

    // Filled by Export and Load.
    QStringList Columns;
    qint64 RowCount = 0;

private:
    cPackageSteps m_steps;
};

class cPackageTables
{
public:
    std::shared_ptr<cPackageTable> Add(const QString& caption, const QString& selectSql, const QString& table,
                                       int arg1 = 0, int arg2 = 0)
    {
        auto t = std::make_shared<cPackageTable>();
        t->Caption = caption;
        t->SelectSQL = selectSql;
        t->TableName = table;
        t->Arg1 = arg1;
        t->Arg2 = arg2;
        m_items << t;
        return t;
    }
    int Count() const { return int(m_items.size()); }
    std::shared_ptr<cPackageTable> Item(int i) const { return m_items.value(i - 1); }
    void clear() { m_items.clear(); }

private:
    QList<std::shared_ptr<cPackageTable>> m_items;
};
