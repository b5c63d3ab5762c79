#pragma once

#include <QDialog>

class cScreenKeyboard;
class ctlConnectionBuilder;
class QLabel;
class QPushButton;

// The touch program's connection set-up, shown by Main when the configured
// database cannot be opened: an SQLite file or a PostgreSQL server, tested
// on a connection of its own, then stored in the globals and MAIN.INI.
// The lower half is the on-screen keyboard (terminals have no keys).
class frmSetting : public QDialog
{
    Q_OBJECT
public:
    // True when a set-up passed its test and was stored (globals, MAIN.INI,
    // gConnectionString); false when left any other way.
    static bool ShowMe();

    explicit frmSetting(QWidget* parent = nullptr);

    QLabel* lblTitle = nullptr;
    ctlConnectionBuilder* Builder = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    cScreenKeyboard* Keyboard = nullptr;

    bool Answer() const { return mbAnswer; }

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdConnect_Tested(bool ok, const QString& error);

protected:
    void done(int r) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QString text(const char* key, const QString& def) const;
    bool mbAnswer = false;
};
