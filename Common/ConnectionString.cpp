/*
 * Turns a semicolon-separated key=value connection string into an open QSqlDatabase. parse splits
 * the string into lowercase keys, the provider chooses SQLite or PostgreSQL, and the data source
 * becomes either a file under baseDir or a host and port. After opening, the connection is
 * prepared for the SQL dialect and the schema is ensured; if either step fails, the connection is
 * closed again. Any existing connection with the same name is removed first.
 */
#include "ConnectionString.h"

#include "Schema.h"
#include "SqlDialect.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QUrl>

namespace ConnectionString {

QMap<QString, QString> parse(const QString& text)
{
    QMap<QString, QString> out;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const int eq = int(text.indexOf('=', i));
        // A trailing part with no = is ignored.
        if (eq < 0) break;
        // Keys are lowercased with spaces and semicolons removed, so Data Source and datasource
        // match. For example, "Data Source=x;User ID=u" gives datasource=x and userid=u.
        QString key = text.mid(i, eq - i).toLower();
        key.remove(' ');
        key.remove(';');
        i = eq + 1;
        while (i < n && text.at(i) == ' ')
            ++i;
        QString value;
        // A quoted value runs to the matching quote and keeps the semicolons and spaces inside it.
        // Text between the closing quote and the next semicolon is dropped, and an unclosed quote
        // takes the rest of the string.
        if (i < n && (text.at(i) == '\'' || text.at(i) == '"')) {
            const QChar quote = text.at(i);
            const int close = int(text.indexOf(quote, i + 1));
            value = text.mid(i + 1, (close < 0 ? n : close) - i - 1);
            i = close < 0 ? n : close + 1;
            const int semi = int(text.indexOf(';', i));
            i = semi < 0 ? n : semi + 1;
        } else {
            const int semi = int(text.indexOf(';', i));
            // Unquoted values end at the next semicolon and are trimmed.
            value = text.mid(i, (semi < 0 ? n : semi) - i).trimmed();
            i = semi < 0 ? n : semi + 1;
        }
        // Empty keys are skipped, and a repeated key keeps its last value.
        if (!key.isEmpty()) out.insert(key, value);
    }
    return out;
}

bool isSqliteProvider(const QString& provider)
{
    const QString p = provider.trimmed();
    // An empty provider, or one containing jet or sqlite, selects SQLite; any other provider
    // selects PostgreSQL.
    return p.isEmpty() || p.contains(QLatin1String("jet"), Qt::CaseInsensitive) ||
           p.contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
}

void splitHostPort(const QString& source, QString* host, int* port)
{
    *port = -1;
    QString s = source.trimmed();
    // A bracketed host takes its port after the ] with : or ,. For example, [::1]:5433 gives host
    // ::1 and port 5433.
    if (s.startsWith('[')) {
        const int end = int(s.indexOf(']'));
        *host = s.mid(1, end - 1);
        const QString rest = s.mid(end + 1);
        if (rest.startsWith(':') || rest.startsWith(',')) *port = rest.mid(1).toInt();
        return;
    }
    // Otherwise the last : or , splits off a numeric port, but only when there is at most one
    // colon, so a bare IPv6 address stays whole. For example, db1,5432 gives db1 and 5432, while a
    // non-numeric tail leaves the whole text as the host.
    const int sep = int(s.lastIndexOf(QRegularExpression(QStringLiteral("[:,]"))));
    if (sep > 0 && s.count(':') <= 1) {
        bool ok = false;
        const int p = s.mid(sep + 1).toInt(&ok);
        if (ok) {
            *host = s.left(sep);
            *port = p;
            return;
        }
    }
    *host = s;
}

QString sqliteOpenName(const QString& file, bool readOnly)
{
    // The file becomes a file: URL with an explicit mode. SQLite's mode=rw opens read-write
    // without creating the file, and it needs QSQLITE_OPEN_URI, which open sets.
    return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) +
           (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw"));
}

bool open(const QString& text, const QString& connectionName, const QString& baseDir, QSqlDatabase* db,
          QString* error)
{
    const QMap<QString, QString> v = parse(text);
    const QString provider = v.value(QStringLiteral("provider"));
    const bool sqlite = isSqliteProvider(provider);
    const QString driver = sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    // Removing the old name first lets open be called again with the same connection name.
    if (QSqlDatabase::contains(connectionName)) QSqlDatabase::removeDatabase(connectionName);
    *db = QSqlDatabase::addDatabase(driver, connectionName);
    // An invalid database at this point means the Qt driver could not be loaded.
    if (!db->isValid()) {
        *error = QStringLiteral("the database driver %1 is not installed").arg(driver);
        return false;
    }
    // Data Source wins over Server when both are given.
    const QString source = v.value(QStringLiteral("datasource"), v.value(QStringLiteral("server")));
    if (sqlite) {
        QString file = source.trimmed();
        file.replace('\\', '/');
        // An .mdb name maps to the same name ending in .db: Data\QOV.mdb becomes Data/QOV.db once
        // the backslashes are turned.
        if (file.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive)) file = file.left(file.size() - 4) + ".db";
        if (file.isEmpty()) file = QStringLiteral("Data/QOV_DB.db");
        // Relative paths are resolved against baseDir, not the current directory.
        if (QDir::isRelativePath(file)) file = QDir(baseDir).filePath(file);
        if (!QFileInfo::exists(file)) {
            // Opening would make an empty database: a wrong path must show.
            *error = QStringLiteral("the database file %1 does not exist").arg(QDir::cleanPath(file));
            return false;
        }
        // Checked, then opened without creating: a file removed in between
        // is not made anew.
        db->setDatabaseName(sqliteOpenName(QDir::cleanPath(file)));
        // How long a writer waits for another's write lock; a test that holds
        // the lock on purpose sets a shorter wait through the environment.
        bool set = false;
        // An unset, unparsable or negative value falls back to 5000 ms.
        const int busyMs = qEnvironmentVariableIntValue("QOV_SQLITE_BUSY_TIMEOUT", &set);
        db->setConnectOptions(
            QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_URI").arg(set && busyMs >= 0 ? busyMs : 5000));
    } else {
        QString host;
        int port = -1;
        splitHostPort(source, &host, &port);
        // A separate Port key applies only when the data source carried no port.
        if (port < 0 && v.contains(QStringLiteral("port"))) port = v.value(QStringLiteral("port")).toInt();
        db->setHostName(host);
        db->setPort(port);
        // Initial Catalog wins over Database.
        db->setDatabaseName(v.value(QStringLiteral("initialcatalog"), v.value(QStringLiteral("database"))));
        const QString integrated = v.value(QStringLiteral("integratedsecurity")).toLower();
        // With integrated security (sspi or true), no user name or password is set.
        if (integrated != QLatin1String("sspi") && integrated != QLatin1String("true")) {
            db->setUserName(v.value(QStringLiteral("userid"), v.value(QStringLiteral("uid"))));
            db->setPassword(v.value(QStringLiteral("password"), v.value(QStringLiteral("pwd"))));
        }
        // The PostgreSQL client library reads connect_timeout in seconds.
        db->setConnectOptions(QStringLiteral("connect_timeout=10"));
    }
    if (!db->open()) {
        *error = db->lastError().text();
        return false;
    }
    QString why;
    // Dialect setup runs before the schema check, and either failure closes the connection and
    // reports its reason.
    if (!SqlDialect::prepareConnection(*db, &why) || !Schema::Ensure(*db, &why)) {
        *error = why;
        db->close();
        return false;
    }
    return true;
}

} // namespace ConnectionString
