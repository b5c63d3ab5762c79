#pragma once

#include <QSqlDatabase>

// The member library learns its connection once; every record and list of
// the library reads and writes through it, so the writes belong to any
// transaction the caller opened on that connection.
class CMemberSystem
{
public:
    // The connection's copy is kept; ok (when given) tells whether it is open.
    void SetConnection(const QSqlDatabase& conn, bool* ok = nullptr);

    static void setConnection(const QSqlDatabase& conn);
    static QSqlDatabase connection();
};
