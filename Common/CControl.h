#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The numbered on/off switches of the suite: one row of sys_Control per
// switch (ModuleName, ControlName, State, Remark). A switch without a row
// has its catalogue default; reading never writes.
class CControl
{
public:
    struct Entry
    {
        int number = 0;
        QString controlName;
        QString moduleName;
        bool defaultState = false;
        QString remark;
    };

    explicit CControl(const QSqlDatabase& db);

    // The switch's state: its row's State (Null reads as off) or, without a
    // row, the catalogue default. ok is false when the table could not be
    // read; the default is answered then.
    bool CheckControl(int Control, bool* ok = nullptr);
    // Stores the state (a new row carries the catalogue remark; an existing
    // row keeps its remark). False when it could not be stored.
    bool SaveControl(int Control, bool State);

    QString lastError() const { return m_error; }

    // Numbers outside the catalogue get an empty entry (number 0, empty
    // names, off).
    static Entry entry(int number);
    static QList<int> numbers();

private:
    QSqlDatabase m_db;
    QString m_error;
};
