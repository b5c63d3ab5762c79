/*
 * Exercises CSetting and CControl through real database connections from TestDb and a temporary
 * folder that holds MAIN.INI. The tests cover three stores. Some setting numbers live in MAIN.INI,
 * others live in sys_Setting, and switches live in sys_Control. Most cases are data-driven, and
 * table cases are repeated for every engine TestDb lists. freshDb keeps one connection per engine
 * for the whole run and empties both tables at each call. A case therefore sees only the rows it
 * inserts itself.
 */
#include "CControl.h"
#include "CSetting.h"
#include "IniFile.h"
#include "Schema.h"
#include "TestDb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

class tst_CSetting : public QObject
{
    Q_OBJECT

    static QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& args = {})
    {
        // Positional binding: each element of args fills the next "?" in sql, in order.
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant& a : args)
            q.addBindValue(a);
        if (!q.exec() || !q.next())
            return QVariant(QMetaType(QMetaType::QString)); // distinguishable from a value
        return q.value(0);
    }
    static int rows(const QSqlDatabase& db, const QString& table)
    {
        // The table name is concatenated rather than bound, so callers pass only fixed names.
        return scalar(db, "SELECT COUNT(*) FROM " + table).toInt();
    }
    // Connections keyed by engine name, opened lazily by freshDb and reused by every later case of
    // that engine.
    QHash<QString, QSqlDatabase> m_db;

    // One database per engine, its settings and switches emptied for each
    // case (creating a server database per case would cost seconds).
    QSqlDatabase freshDb(const QString& engine, const QString&)
    {
        // On the first use of an engine the database is opened and the schema ensured. qFatal
        // stops the whole run, because no later case can work without the schema.
        if (!m_db.contains(engine)) {
            QSqlDatabase db = TestDb::open(engine, "settings");
            QString error;
            if (!Schema::Ensure(db, &error)) qFatal("%s", qPrintable(error));
            m_db.insert(engine, db);
        }
        QSqlDatabase db = m_db.value(engine);
        QSqlQuery q(db);
        // Both tables are emptied even when the connection is reused, so rows left by an earlier
        // case never answer a later read.
        if (!q.exec("DELETE FROM sys_Setting") || !q.exec("DELETE FROM sys_Control"))
            qFatal("cannot empty the settings tables");
        return db;
    }

private Q_SLOTS:
    // MAIN.INI settings: the value read, and what the file holds afterwards.
    void iniSettings_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("stored"); // "<none>": key missing before
        QTest::addColumn<QString>("deflt");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("fileAfter");
        // With no stored key and an empty caller default, the catalogue default 60 is answered and
        // written to the file.
        QTest::newRow("903 missing") << 903 << "<none>"
                                     << ""
                                     << "60"
                                     << "60";
        QTest::newRow("901 missing, empty") << 901 << "<none>"
                                            << ""
                                            << ""
                                            << "";
        QTest::newRow("901 missing, caller default") << 901 << "<none>"
                                                     << "100"
                                                     << "100"
                                                     << "100";
        // A default of only spaces counts as no default, so the catalogue value wins over it.
        QTest::newRow("911 blank default keeps catalogue") << 911 << "<none>"
                                                           << "   "
                                                           << "mdiStretched"
                                                           << "mdiStretched";
        QTest::newRow("903 stored is kept") << 903 << "45"
                                            << ""
                                            << "45"
                                            << "45";
        QTest::newRow("903 stored beats caller default") << 903 << "45"
                                                         << "90"
                                                         << "45"
                                                         << "45";
        // A stored empty string is a value: it is answered as is, and the caller default "X" does
        // not replace it.
        QTest::newRow("210 stored empty stays empty") << 210 << ""
                                                      << "X"
                                                      << ""
                                                      << "";
    }
    void iniSettings()
    {
        QFETCH(int, number);
        QFETCH(QString, stored);
        QFETCH(QString, deflt);
        QFETCH(QString, expected);
        QFETCH(QString, fileAfter);
        QTemporaryDir dir;
        QSqlDatabase db = freshDb("sqlite", "set_ini");
        CSetting s(db, dir.path());
        const CSetting::Entry e = s.entry(number);
        IniFile ini(s.mainIniPath());
        if (stored != "<none>") QVERIFY(ini.write(e.section, e.key, stored));
        bool ok = false;
        QCOMPARE(s.GetSetting(number, deflt, &ok), expected);
        QVERIFY(ok);
        // Even in the missing rows the key exists afterwards, because a read writes the answered
        // value back to MAIN.INI.
        QVERIFY(ini.contains(e.section, e.key));
        QCOMPARE(ini.read(e.section, e.key), fileAfter);
        // INI-stored numbers never add a row to sys_Setting.
        QCOMPARE(rows(db, "sys_Setting"), 0); // nothing of these goes to the table
    }

    // A picture of the program folder is kept relative to it, as the
    // database file is: a copied folder shows its own picture, and one
    // stored whole by an older program is kept relative from its next read.
    // A picture elsewhere stays as it is.
    void picturesOfTheFolderStayInIt_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("stored"); // "<none>", or as MAIN.INI holds it ("@" the folder)
        QTest::addColumn<QString>("set");    // "" none, else through SetSetting
        QTest::addColumn<QString>("kept");   // what MAIN.INI holds afterwards
        QTest::addColumn<QString>("read");   // what a read answers ("@" the folder)
        // The rows for 910 and 912 differ only in the catalogue picture name.
        for (int number : {910, 912}) {
            const QString def = number == 910 ? "mdi.bmp" : "touch.bmp";
            const QByteArray n = QByteArray::number(number);
            // The file holds the bare name, "mdi.bmp", while a read answers it joined to the
            // folder, for example "<folder>/mdi.bmp".
            QTest::addRow("%s default", n.data()) << number << "<none>" << "" << def << "@/" + def;
            // A whole path inside the folder, such as "<folder>/pics/a.bmp", is rewritten as
            // "pics/a.bmp" by the read.
            QTest::addRow("%s stored whole", n.data()) << number << "@/pics/a.bmp" << "" << "pics/a.bmp"
                                                       << "@/pics/a.bmp";
            QTest::addRow("%s chosen in the folder", n.data())
                << number << "<none>" << "@/pics/b.jpg" << "pics/b.jpg" << "@/pics/b.jpg";
            // A path outside the folder is neither rewritten nor joined to the folder.
            QTest::addRow("%s elsewhere", n.data()) << number << "/srv/share/c.bmp" << "" << "/srv/share/c.bmp"
                                                    << "/srv/share/c.bmp";
            QTest::addRow("%s none", n.data()) << number << "" << "" << "" << "";
        }
    }
    void picturesOfTheFolderStayInIt()
    {
        QFETCH(int, number);
        QFETCH(QString, stored);
        QFETCH(QString, set);
        QFETCH(QString, kept);
        QFETCH(QString, read);
        QTemporaryDir dir, copy;
        QSqlDatabase db = freshDb("sqlite", "set_bg");
        CSetting s(db, dir.path());
        const CSetting::Entry e = s.entry(number);
        if (stored != "<none>")
            QVERIFY(IniFile(s.mainIniPath()).write(e.section, e.key, stored.replace("@", dir.path())));
        if (!set.isEmpty()) QVERIFY(s.SetSetting(number, set.replace("@", dir.path())));
        // read is copied before replace because it is reused below with the copy's folder.
        QCOMPARE(s.GetSetting(number), QString(read).replace("@", dir.path()));
        QCOMPARE(IniFile(s.mainIniPath()).read(e.section, e.key), kept);
        // The folder copied: its settings name its own picture.
        QVERIFY(QFile::copy(s.mainIniPath(), QDir(copy.path()).filePath("MAIN.INI")));
        CSetting copied(db, copy.path());
        QCOMPARE(copied.GetSetting(number), QString(read).replace("@", copy.path()));
    }

    // Table settings: inserted once when missing, never overwritten by a read.
    void tableSettings_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("number");
        QTest::addColumn<QVariant>("stored"); // invalid: no row; Null string: Null Content
        QTest::addColumn<QString>("deflt");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QVariant>("rowAfter");
        for (const QString& engine : TestDb::engines()) {
            // Each row name is prefixed with the engine so names stay unique across engines. The
            // pointer lets the lambda result be dereferenced and streamed into.
            auto row = [&](const char* name) { return &QTest::newRow(qPrintable(engine + ": " + name)); };
            *row("301 missing") << engine << 301 << QVariant() << ""
                                << "0" << QVariant("0");
            *row("200 missing") << engine << 200 << QVariant() << ""
                                << "0.5" << QVariant("0.5");
            *row("802 missing, Chinese") << engine << 802 << QVariant() << ""
                                         << "总店" << QVariant("总店");
            *row("301 stored 2") << engine << 301 << QVariant("2") << ""
                                 << "2" << QVariant("2");
            *row("301 stored beats caller default") << engine << 301 << QVariant("1") << "2"
                                                    << "1" << QVariant("1");
            *row("Null reads empty, stays Null")
                << engine << 305 << QVariant(QMetaType(QMetaType::QString)) << ""
                << "" << QVariant(QMetaType(QMetaType::QString));
            *row("207 fallback") << engine << 207 << QVariant() << ""
                                 << "NOTHING" << QVariant("NOTHING");
            *row("unknown number fallback row") << engine << 4711 << QVariant("kept") << ""
                                                << "kept" << QVariant("kept");
        }
    }
    void tableSettings()
    {
        QFETCH(QString, engine);
        QFETCH(int, number);
        QFETCH(QVariant, stored);
        QFETCH(QString, deflt);
        QFETCH(QString, expected);
        QFETCH(QVariant, rowAfter);
        QTemporaryDir dir;
        QSqlDatabase db = freshDb(engine, "set_tab");
        CSetting s(db, dir.path());
        const CSetting::Entry e = s.entry(number);
        // An invalid stored value means no row is inserted before the read.
        if (stored.isValid()) {
            QSqlQuery q(db);
            q.prepare("INSERT INTO sys_Setting (Type, Attribute, Content) VALUES (?, ?, ?)");
            q.addBindValue(e.section);
            q.addBindValue(e.key);
            q.addBindValue(stored);
            QVERIFY(q.exec());
        }
        bool ok = false;
        QCOMPARE(s.GetSetting(number, deflt, &ok), expected);
        QVERIFY2(ok, qPrintable(s.lastError()));
        // Exactly one row remains: a missing row is inserted once, and an existing row is not
        // duplicated.
        QCOMPARE(rows(db, "sys_Setting"), 1);
        const QVariant after = scalar(db, "SELECT Content FROM sys_Setting WHERE Type = ? AND Attribute = ?",
                                      {e.section, e.key});
        // Nullness is compared first, because toString turns Null into "" and would hide a Null
        // overwritten by an empty string.
        QCOMPARE(after.isNull(), rowAfter.isNull());
        if (!rowAfter.isNull()) QCOMPARE(after.toString(), rowAfter.toString());
        // Table-stored numbers never create MAIN.INI.
        QVERIFY(!QFile::exists(s.mainIniPath()));
    }

    // A value stored by another terminal between two reads is what the next
    // read answers; the read does not put the older value back.
    void readNeverOverwritesNewerValue_data() { TestDb::addEngineRows(); }
    void readNeverOverwritesNewerValue()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = freshDb(engine, "set_race");
        // A second connection to the same database stands for another terminal.
        QSqlDatabase other = TestDb::reopen(db, "t2");
        CSetting mine(db), theirs(other);
        // The first read inserts the default "0". The next read must answer the other terminal's
        // "1", so no value may be held from the earlier read.
        QCOMPARE(mine.GetSetting(306), QString("0"));
        QVERIFY(theirs.SetSetting(306, "1"));
        QCOMPARE(mine.GetSetting(306), QString("1"));
        QCOMPARE(theirs.GetSetting(306), QString("1"));
        // GetCheckUserMode reads the same row and answers it as an int.
        QCOMPARE(mine.GetCheckUserMode(306), 1);
    }

    void setSettingStores_data() { TestDb::addEngineRows(); }
    void setSettingStores()
    {
        QFETCH(QString, engine);
        QTemporaryDir dir;
        QSqlDatabase db = freshDb(engine, "set_set");
        CSetting s(db, dir.path());
        // The second SetSetting replaces the first value rather than adding a row, as the count of
        // 1 shows.
        QVERIFY(s.SetSetting(801, "FD'01")); // a quote is data, not SQL
        QVERIFY(s.SetSetting(801, "FD02"));
        QCOMPARE(s.GetSetting(801), QString("FD02"));
        QCOMPARE(rows(db, "sys_Setting"), 1);
        QVERIFY(s.SetSetting(903, "30"));
        // 903 is INI-stored, in section Local under key TimesUp.
        QCOMPARE(IniFile(s.mainIniPath()).read("Local", "TimesUp"), QString("30"));
        QCOMPARE(s.GetSetting(903), QString("30"));
    }

    void checkUserMode_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("mode");
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("2") << "2" << 2;
        // Only the exact texts "0", "1" and "2" map to their modes. Trailing blanks, other numbers
        // and text all give 0.
        QTest::newRow("2 and a space") << "2 " << 0;
        QTest::newRow("3") << "3" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("-1") << "-1" << 0;
        QTest::newRow("text") << "abc" << 0;
    }
    void checkUserMode()
    {
        QFETCH(QString, stored);
        QFETCH(int, mode);
        QSqlDatabase db = freshDb("sqlite", "set_mode");
        CSetting s(db);
        QVERIFY(s.SetSetting(305, stored));
        QCOMPARE(s.GetCheckUserMode(305), mode);
    }

    void brokenStoreIsReported()
    {
        // No schema: the table read fails, the default is answered, ok is false.
        QSqlDatabase db = TestDb::open("sqlite", "set_broken");
        CSetting s(db);
        bool ok = true;
        // The catalogue default "0" is still answered, while ok and lastError, which names the
        // number, report the failure.
        QCOMPARE(s.GetSetting(301, "", &ok), QString("0"));
        QVERIFY(!ok);
        QVERIFY(s.lastError().contains("301"));
        QVERIFY(!s.SetSetting(301, "1"));
        // An INI file that cannot be written.
        CSetting ini(db, "/proc/no-such-dir");
        QCOMPARE(ini.GetSetting(903, "", &ok), QString("60"));
        QVERIFY(!ok);
        QVERIFY(!ini.SetSetting(903, "1"));
    }

    // Switches: default without a row, never written by a read.
    void switches_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("number");
        QTest::addColumn<QVariant>("stored"); // invalid: no row
        QTest::addColumn<bool>("expected");
        for (const QString& engine : TestDb::engines()) {
            auto row = [&](const char* name) { return &QTest::newRow(qPrintable(engine + ": " + name)); };
            *row("802 default on") << engine << 802 << QVariant() << true;
            *row("303 default off") << engine << 303 << QVariant() << false;
            *row("802 stored off") << engine << 802 << QVariant(0) << false;
            *row("303 stored on") << engine << 303 << QVariant(1) << true;
            *row("802 Null is off") << engine << 802 << QVariant(QMetaType(QMetaType::Int)) << false;
            *row("unknown number") << engine << 555 << QVariant() << false;
        }
    }
    void switches()
    {
        QFETCH(QString, engine);
        QFETCH(int, number);
        QFETCH(QVariant, stored);
        QFETCH(bool, expected);
        QSqlDatabase db = freshDb(engine, "ctl");
        const CControl::Entry e = CControl::entry(number);
        if (stored.isValid()) {
            QSqlQuery q(db);
            q.prepare(
                "INSERT INTO sys_Control (ModuleName, ControlName, State, Remark) VALUES (?, ?, ?, 'r')");
            q.addBindValue(e.moduleName);
            q.addBindValue(e.controlName);
            q.addBindValue(stored);
            QVERIFY(q.exec());
        }
        CControl c(db);
        bool ok = false;
        QCOMPARE(c.CheckControl(number, &ok), expected);
        QVERIFY(ok);
        // A read inserts no row for a missing switch, unlike table settings.
        QCOMPARE(rows(db, "sys_Control"), stored.isValid() ? 1 : 0);
    }

    void saveControl_data() { TestDb::addEngineRows(); }
    void saveControl()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = freshDb(engine, "ctl_save");
        CControl c(db);
        // The first save inserts the row, with State off and the catalogue remark.
        QVERIFY(c.SaveControl(802, false));
        QCOMPARE(c.CheckControl(802), false);
        QCOMPARE(scalar(db, "SELECT Remark FROM sys_Control").toString(), QString("落单后返回到触摸屏桌面"));
        // A remark changed by hand must survive the next save, which changes only State.
        QVERIFY(db.exec("UPDATE sys_Control SET Remark = 'mine'").lastError().type() == QSqlError::NoError);
        QVERIFY(c.SaveControl(802, true));
        QCOMPARE(c.CheckControl(802), true);
        QCOMPARE(scalar(db, "SELECT Remark FROM sys_Control").toString(), QString("mine"));
        QCOMPARE(rows(db, "sys_Control"), 1);
        QCOMPARE(CControl::entry(802).moduleName, QString("OrderMenu"));
    }

    void catalogues()
    {
        // The catalogue sizes are fixed, so adding or removing an entry changes these counts.
        QCOMPARE(CSetting::numbers().size(), 35);
        QVERIFY(!CSetting::numbers().contains(207));
        QCOMPARE(CControl::numbers().size(), 13);
        // A default QSqlDatabase is invalid. Catalogue look-ups through entry() must work without
        // any connection.
        QSqlDatabase none;
        CSetting s(none, "/x");
        // 211 and 202 share one caption.
        QCOMPARE(s.entry(211).caption, s.entry(202).caption);
        QCOMPARE(s.entry(910).section, QString("MDIBackgroud"));
        QCOMPARE(s.entry(4711).store, int(CSetting::Database));
    }
};

QTEST_MAIN(tst_CSetting)
#include "tst_CSetting.moc"
