// The service tools' whole connection string: its parts, and what an
// opening that cannot work says (never the password).
#include "ConnectionString.h"

#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

class tst_ConnectionString : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const QString def = QStringLiteral(
            "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=QOV_DB");
        QTest::newRow("provider") << def << "provider" << "SQLOLEDB.1";
        QTest::newRow("blanks in the key") << def << "initialcatalog" << "QOV_DB";
        QTest::newRow("integrated") << def << "integratedsecurity" << "SSPI";
        QTest::newRow("quoted value with ;") << "Password='a;b';User ID=x" << "password" << "a;b";
        QTest::newRow("after a quoted value") << "Password='a;b';User ID=x" << "userid" << "x";
        QTest::newRow("value with =") << "Password=a=b" << "password" << "a=b";
        QTest::newRow("no trailing ;") << "Data Source=h:5433" << "datasource" << "h:5433";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QTEST(ConnectionString::parse(text).value(key), "value");
    }

    void hostPort_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host") << "db.local" << "db.local" << -1;
        QTest::newRow("colon") << "127.0.0.1:5433" << "127.0.0.1" << 5433;
        QTest::newRow("comma") << "server,1433" << "server" << 1433;
        QTest::newRow("v6") << "[::1]:5432" << "::1" << 5432;
    }
    void hostPort()
    {
        QFETCH(QString, source);
        QString host;
        int port = 0;
        ConnectionString::splitHostPort(source, &host, &port);
        QTEST(host, "host");
        QTEST(port, "port");
    }

    // A missing SQLite file is an error, not a new empty database; a server
    // that is not there gives its error without the password.
    void openFailures()
    {
        QTemporaryDir dir;
        QSqlDatabase db;
        QString error;
        QVERIFY(!ConnectionString::open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=Data\\QOV_DB.mdb", "cs1",
                                        dir.path(), &db, &error));
        QVERIFY2(error.contains(QDir(dir.path()).filePath("Data/QOV_DB.db")), qPrintable(error));
        QVERIFY(!QFile::exists(QDir(dir.path()).filePath("Data/QOV_DB.db")));
        QVERIFY(!ConnectionString::open("Provider=SQLOLEDB.1;Data Source=127.0.0.1:1;Initial Catalog=x;User "
                                        "ID=u;Password=TopSecret9",
                                        "cs2", dir.path(), &db, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!error.contains("TopSecret9"));
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("cs1");
        QSqlDatabase::removeDatabase("cs2");
    }

    // The file is there when it is checked and gone by the time the
    // connection opens it (moved meanwhile): the opening fails and creates
    // no new, empty database in its place.
    void fileGoneAtOpeningIsNeverCreated()
    {
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath("Data/shop.db");
        QVERIFY(QDir(dir.path()).mkpath("Data"));
        QFile empty(file);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QSqlDatabase db;
        QString error;
        QVERIFY2(ConnectionString::open("Provider=QSQLITE;Data Source=Data/shop.db", "cs3", dir.path(), &db, &error),
                 qPrintable(error));
        db.close();
        for (const QString& f : {file, file + "-wal", file + "-shm"})
            QFile::remove(f);
        QVERIFY(!db.open());
        QVERIFY(!QFile::exists(file));
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("cs3");
    }
};

QTEST_MAIN(tst_ConnectionString)
#include "tst_ConnectionString.moc"
