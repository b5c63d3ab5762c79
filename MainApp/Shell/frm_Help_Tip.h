#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// Tip of the day: one line of the tips file at a time, in file order or at
// random; the two options, the last tip shown and the window's place are
// kept per user.
class frm_Help_Tip : public QDialog
{
    Q_OBJECT
public:
    // The one window of the program run, shown without waiting. Each
    // showing reads its texts, settings and the tips file again.
    static frm_Help_Tip* ShowModeless(QWidget* parent);
    static frm_Help_Tip* current();

    // Appends the file's lines; false when sFile is empty or missing.
    bool LoadTips(const QString& sFile);
    void DisplaymCurrentTip();
    void NextTip();
    int currentTip() const { return mCurrentTip; }
    const QStringList& tips() const { return mTips; }
    QString tipText() const;
    // The tips file of the language in use (TIPOFDAY.INI by default).
    static QString TipsFile();

protected:
    void done(int r) override;

private:
    explicit frm_Help_Tip(QWidget* parent);
    void Load();
    void Unload();

    QFrame* picMain;
    QPlainTextEdit* txtTipText;
    QLabel* llbCaption;
    QCheckBox* chkLoadTipsAtStartup;
    QCheckBox* chkShowOnRandomize;
    QPushButton* cmdNextTip;
    QPushButton* cmdOK;
    QStringList mTips;
    int mCurrentTip = 0;
    QString mNoTips;
    bool mLoading = false;
};
