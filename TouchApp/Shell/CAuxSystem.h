#pragma once

#include <QSqlDatabase>

// The auxiliary system of the touch program: it holds the program's
// connection for the screens that ask it for one.
class CAuxSystem
{
public:
    void SetConnection(const QSqlDatabase& conn) { m_conn = conn; }
    QSqlDatabase Connection() const { return m_conn; }

private:
    QSqlDatabase m_conn;
};
