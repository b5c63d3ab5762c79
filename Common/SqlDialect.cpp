#include "SqlDialect.h"

#include <QSqlDriver>

namespace SqlDialect {

Engine engineOf(const QSqlDatabase& db)
{
    const QString d = db.driverName();
    if (d == QLatin1String("QSQLITE"))
        return Engine::SQLite;
    if (d == QLatin1String("QPSQL"))
        return Engine::PostgreSQL;
    return Engine::Other;
}

QString quoteIdent(const QString& name)
{
    QString n = name;
    n.replace('"', QStringLiteral("\"\""));
    return '"' + n + '"';
}

QString escapeLike(const QString& text)
{
    QString r;
    r.reserve(text.size());
    for (QChar c : text) {
        if (c == '\\' || c == '%' || c == '_')
            r += '\\';
        r += c;
    }
    return r;
}

QString likeEscapeClause() { return QStringLiteral(" ESCAPE '\\'"); }

QString nowExpression(const QSqlDatabase& db)
{
    if (isPostgres(db))
        return QStringLiteral("LOCALTIMESTAMP");
    return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f','now','localtime')");
}

QString moneyType() { return QStringLiteral("NUMERIC(19,4)"); }

QString dateTimeType(const QSqlDatabase& db)
{
    return isPostgres(db) ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME");
}

QString textType(int length)
{
    return length > 0 ? QStringLiteral("VARCHAR(%1)").arg(length) : QStringLiteral("TEXT");
}

QString autoIdType(const QSqlDatabase& db)
{
    return isPostgres(db) ? QStringLiteral("SERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

} // namespace SqlDialect
