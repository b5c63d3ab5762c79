#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The numbered settings of the whole suite. Each number names a place (a
// key of MAIN.INI, of the per-user store, or a row of sys_Setting), a
// default and a caption. The touch program reads the same numbers through
// its business library.
//
// A read never writes over a stored value: a missing setting is stored once
// with its default, an existing one is left as it is (another terminal may
// have just changed it).
class CSetting
{
public:
    enum Store
    {
        MainIni = 0,   // MAIN.INI in the program folder
        UserStore = 1, // per-user settings (QSettings "Tavrine", program title)
        Database = 2,  // table sys_Setting
        Database3 = 3  // behaves as 2
    };

    struct Entry
    {
        int number = 0;
        QString section;
        QString key;
        QString caption;
        int store = Database;
        QString defaultValue;
        // A file of the program folder (the background pictures): kept
        // relative to the folder where it lies in it, read as a full path.
        bool programFile = false;
    };

    // db: the program's connection; programDir: where MAIN.INI lies (the
    // program folder by default); programTitle: the per-user store's name.
    explicit CSetting(const QSqlDatabase& db, const QString& programDir = QString(),
                      const QString& programTitle = QString());

    // The setting's value. A Default that is not blank replaces the
    // catalogue default. ok is false when the store could not be read or
    // the missing value not stored; the default is answered then.
    QString GetSetting(int Setting, const QString& Default = QString(), bool* ok = nullptr);
    // A setting of table sys_Setting that has no number (the configuration
    // of a component), read by the same rules.
    QString GetSetting(const QString& section, const QString& key, const QString& Default,
                       bool* ok = nullptr);
    // False when the value could not be stored (lastError() says why).
    bool SetSetting(int Setting, const QString& Value);
    // Mode 0, 1 or 2 of an authorisation setting (301-310): exactly "1" and
    // "2" give 1 and 2, anything else 0 (own right or a supervisor).
    int GetCheckUserMode(int lCheckUser);

    QString lastError() const { return m_error; }

    // The catalogue entry of a number; numbers outside the catalogue get
    // the fallback entry ("NOTHING", store 2). Folder-relative defaults
    // (the background pictures) are resolved against programDir.
    // A setting that names a file of the program folder stores it relative
    // to the folder (a copied folder shows its own file) and answers the
    // full path; a file elsewhere is kept as it is.
    Entry entry(int number) const;
    static QList<int> numbers();

    QString mainIniPath() const;

private:
    QString read(const Entry& e, const QString& Default, bool* ok);
    QString storedFile(const QString& file) const;
    QString fullFile(const QString& stored) const;
    bool readDb(const Entry& e, QString* value, bool* found);
    bool insertDbIfMissing(const Entry& e, const QString& value);

    QSqlDatabase m_db;
    QString m_dir;
    QString m_title;
    QString m_error;
};
