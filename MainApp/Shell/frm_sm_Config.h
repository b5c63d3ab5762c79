#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The back office's connection dialog: the embedded database file or a
// PostgreSQL server, tested before it is taken over. On OK the values go to
// the connection globals and MAIN.INI; the caller reopens the connection.
class frm_sm_Config : public QDialog
{
    Q_OBJECT
public:
    explicit frm_sm_Config(QWidget* parent = nullptr);

    // Modal; true after a successful OK.
    static bool ShowMe(QWidget* parent = nullptr);

    // What the selected page describes, for messages (never the password).
    QString BuildConnectionString() const;
    // Opens and closes a separate connection with the page's values; a
    // failure is shown. quiet: no success message.
    bool TestConnection(bool quiet);

private:
    void build();
    void LoadTexts();
    void showPage(int i);
    void cmdOK_Click();
    void cmdOpen_Click();
    bool serverPage() const;
    QString text(const char* key, const char* def) const;

    QRadioButton* optProvider[2];
    QGroupBox* fraDB[2];
    QLineEdit* txtDataSource[2];
    QLineEdit* txtInitialCatalog;
    QLineEdit* txtUserID[2];
    QLineEdit* txtPassword[2];
    QPushButton* cmdConnect[2];
    QPushButton* cmdOpen;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QLabel* CaptionBar1;
    bool mResult = false;
};
