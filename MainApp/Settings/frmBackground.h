#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class CSetting;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

// The background pictures of the back office's main window (settings 910,
// 911) and of the touch desktop (912, 913): a picture of the program folder
// or one browsed elsewhere, or none, and how it is placed. The main window
// repaints at once; the touch program reads its two settings when it next
// shows its desktop.
class frmBackground : public QDialog
{
    Q_OBJECT
public:
    explicit frmBackground(QWidget* parent = nullptr);
    ~frmBackground() override;

    // Shows the dialog modally; True when it was closed with OK.
    static bool ShowMe(QWidget* parent = nullptr);
    // The file dialog of Browse (parent, filter); "" when cancelled.
    // Replaceable for tests.
    static std::function<QString(QWidget*, const QString&)>& browseSource();

    // Browse on tab i with a chosen file: selects its entry, adding one for
    // a picture not yet listed.
    void AddPicture(int i, const QString& file);
    void Browse(int i);
    // Stores both tabs and repaints the main window. Pictures that cannot be
    // reached keep their stored setting; which ones, unreachable() says.
    void Apply();
    QStringList unreachable() const { return m_unreachable; }

    // The file a list entry stands for ("" for no picture).
    static QString entryFile(QListWidget* list, int row);

    QTabWidget* tabMain;
    QLabel* Image1[2];
    QLabel* lblMainPicture;
    QLabel* lblTouchPicture;
    QListWidget* lvwImage[2];
    QPushButton* cmdBrowse[2];
    QLabel* lblPosition[2];
    QComboBox* cboPosition[2];
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdApply;

private:
    void LoadTexts();
    void LoadTab(int i);
    void addFileEntry(int i, const QString& path);
    static bool isPicture(const QString& name);

    std::unique_ptr<CSetting> m_setting;
    bool m_result = false;
    // A stored picture that could not be reached when the dialog opened,
    // per tab, while the user has not chosen another entry: Apply keeps it
    // stored, also once the file can be reached again.
    QString m_missing[2];
    bool m_loading = false;
    QStringList m_unreachable;
    QString Msg_Centered, Msg_Stretched, Msg_Tiled, Msg_Picture, Msg_None, Msg_Title, Msg_Unreachable;
};
