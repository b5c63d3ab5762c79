#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

// Lists the database server's client sessions (host, login, state,
// command), refreshed on demand or every few seconds. The embedded database
// has no sessions: the list says so.
class frmSqlMonitor : public QDialog
{
    Q_OBJECT
public:
    explicit frmSqlMonitor(QWidget* parent = nullptr);

    static void ShowMe(QWidget* parent);

    void Refresh();
    // The interval rules of the box's text (at least one second).
    void ApplyInterval();
    // One tick of Timer1: refreshes only while auto-refresh is ticked.
    void Timer1_Timer();
    int interval() const;
    // How many times the sessions were asked for (tests).
    int queries() const { return mQueries; }
    QTreeWidget* list() const { return lvwData; }

private:
    void LoadTexts();
    QTreeWidget* lvwData;
    QPushButton* cmdRefresh;
    QPushButton* cmdCancel;
    QCheckBox* chkAuto;
    QLabel* lblEvery;
    QLabel* lblSecond;
    QComboBox* cboTime;
    QTimer* Timer1;
    QString Msg_SqlServer;
    QString Msg_Embedded;
    bool mBusy = false;
    bool mApplying = false;
    int mQueries = 0;
};
