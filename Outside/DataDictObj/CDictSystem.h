#pragma once

#include <QSqlDatabase>

// The data dictionary learns the program's connection once; every record
// and list of the library reads and writes through it (so a caller's
// transaction covers their writes).
class CDictSystem
{
public:
    void SetConnection(const QSqlDatabase& conn) { setConnection(conn); }

    static void setConnection(const QSqlDatabase& conn);
    static QSqlDatabase connection();
};
