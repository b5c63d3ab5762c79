#pragma once

#include "modConfig.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Chooses and tests a database connection: an SQLite file (page 0, "本地数据库")
// or a PostgreSQL server, database, user and password (page 1, "网络数据库").
// Only the chosen page is visible; the other keeps what was typed into it.
// The fields reach the driver one by one, never as a connection string.
//
// Controls are named for the caption loader (an element of an array is
// "name_i"): optProvider_0/1, fraDB_0/1, lblCaption_0..7, txtDataSource_0/1,
// txtInitialCatalog, txtUserID_1, txtPassword_1, cmdOpen, cmdConnect.
// The widget is laid out at a fixed design size (kWidth x kHeight) so the
// touch program's ScaleForm can stretch it with its host.
class ctlConnectionBuilder : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 330;

    explicit ctlConnectionBuilder(QWidget* parent = nullptr);

    // Page and fields from stored values: page 1 for a PostgreSQL provider,
    // else page 0; the other page's fields are emptied.
    void setValues(const ConnectionValues& v);
    // The chosen page's values (provider "QSQLITE" or "QPSQL").
    ConnectionValues Values() const;
    int ProviderIndex() const;
    // Shows the page and puts the focus into its first field.
    void setProviderIndex(int index);

    // The check a host runs before storing: "" when the chosen page is
    // complete, else the host's message key ("Msg_DataSource" for an empty
    // server, "Msg_InitialCatalog" for an empty database or file); the
    // focus then is in the empty field. Blank text counts as empty.
    QString MissingField();
    // Opens a connection of its own with Values() (gConnection untouched).
    bool TestConnection(QString* error) const;

    // Title and file type text of the file dialog of cmdOpen.
    void setBrowseTexts(const QString& title, const QString& filterText);

    // What the chosen page describes, in the form of a connection string
    // for messages and logs; it never holds the password.
    QString getConnectionString() const;
    // Opens a new connection with Values() and hands it back in
    // vConnection; on failure says why ("数据库连接失败：" and the driver's
    // reason), leaves vConnection as it was and answers false.
    bool ConnectDB(QSqlDatabase& vConnection);
    // The fields of both pages and the chosen page, kept in the per-user
    // store of the program (its title) under section sKey, and sKey_QPSQL
    // and sKey_QSQLITE for the pages. An empty sKey does nothing. The store
    // holds the server password: its file is kept readable by its owner.
    void LoadSetting(const QString& sKey);
    bool SaveSetting(const QString& sKey);

    QRadioButton* optProvider[2] = {};
    QFrame* fraDB[2] = {};
    QLabel* lblCaption[8] = {};
    QLineEdit* txtDataSource[2] = {};
    QLineEdit* txtInitialCatalog = nullptr;
    QLineEdit* txtUserID = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* cmdOpen = nullptr;
    QPushButton* cmdConnect = nullptr;

Q_SIGNALS:
    // cmdConnect was touched and the test ran: error is the driver's reason.
    void Tested(bool ok, const QString& error);

private:
    void optProvider_Click();
    void cmdOpen_Click();
    void cmdConnect_Click();

    QString m_browseTitle;
    QString m_browseFilter;
};
