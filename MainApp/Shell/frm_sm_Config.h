#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class ctlConnectionBuilder;

// The back office's connection dialog on the shared connection builder:
// the embedded database file or a PostgreSQL server, tested before it is
// taken over. On OK the values go to the connection globals and MAIN.INI;
// the caller reopens the connection.
class frm_sm_Config : public QDialog
{
    Q_OBJECT
public:
    explicit frm_sm_Config(QWidget* parent = nullptr);

    // Modal; true after a successful OK.
    static bool ShowMe(QWidget* parent = nullptr);

    ctlConnectionBuilder* builder() const { return m_builder; }
    // Opens and closes a separate connection with the page's values; a
    // failure is shown. quiet: no success message.
    bool TestConnection(bool quiet);

private:
    void LoadTexts();
    void cmdOK_Click();
    QString text(const char* key, const char* def) const;

    ctlConnectionBuilder* m_builder;
    QLabel* CaptionBar1;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    bool mResult = false;
};
