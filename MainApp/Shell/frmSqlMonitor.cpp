/*
 * Shows a dialog that lists the client sessions of the current database from pg_stat_activity,
 * refreshed by its button or, while the check box is ticked, by each tick of Timer1. ShowMe builds
 * the dialog, applies the interval box's text to the timer, fills the list once and runs the
 * dialog modally. ApplyInterval turns the box's text into milliseconds, and Refresh rebuilds the
 * list; each one guards itself with a flag against being re-entered. On SQLite the list holds one
 * line saying there are no other connections to list.
 */
#include "frmSqlMonitor.h"

#include "VbNumber.h"
#include "cLanguage.h"
#include "modMain.h"
#include "modPublic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>

namespace {

// One row per client session of this database; the server's own processes
// are left out. The host column also names the program that connected.
const char* kSessions =
    "SELECT COALESCE(client_hostname, host(client_addr), 'local')"
    " || CASE WHEN application_name <> '' THEN ' (' || application_name || ')' ELSE '' END AS HostName,"
    " usename AS loginame, state AS Status,"
    " CASE WHEN state = 'active' THEN upper(split_part(ltrim(query), ' ', 1)) ELSE 'AWAITING COMMAND' END AS cmd"
    " FROM pg_stat_activity WHERE backend_type = 'client backend' AND datname = current_database()"
    " ORDER BY backend_start";

// The longest interval a timer holds, in seconds.
constexpr double kMaxSeconds = 2147483.0;

} // namespace

frmSqlMonitor::frmSqlMonitor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSqlMonitor"));
    setFixedSize(620, 400);
    lvwData = new QTreeWidget(this);
    lvwData->setObjectName(QStringLiteral("lvwData"));
    lvwData->setRootIsDecorated(false);
    lvwData->setColumnCount(4);
    lvwData->setGeometry(10, 10, 600, 330);
    chkAuto = new QCheckBox(this);
    chkAuto->setObjectName(QStringLiteral("chkAuto"));
    chkAuto->setGeometry(10, 356, 22, 24);
    lblEvery = new QLabel(this);
    lblEvery->setObjectName(QStringLiteral("lblEvery"));
    cboTime = new QComboBox(this);
    cboTime->setObjectName(QStringLiteral("cboTime"));
    cboTime->setEditable(true);
    cboTime->addItems({QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("30"),
                       QStringLiteral("60")});
    cboTime->setCurrentText(QStringLiteral("5"));
    lblSecond = new QLabel(this);
    lblSecond->setObjectName(QStringLiteral("lblSecond"));
    cmdRefresh = new QPushButton(this);
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    cmdRefresh->setGeometry(398, 352, 100, 32);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(510, 352, 100, 32);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    LoadTexts();
    connect(cmdRefresh, &QPushButton::clicked, this, &frmSqlMonitor::Refresh);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::accept);
    connect(Timer1, &QTimer::timeout, this, &frmSqlMonitor::Timer1_Timer);
    // Every change of the box's text, typed or chosen from the list, applies the interval again.
    connect(cboTime, &QComboBox::currentTextChanged, this, [this] { ApplyInterval(); });
    // 5000 ms matches the box's starting text of 5 seconds; ShowMe still calls ApplyInterval
    // before the dialog runs.
    Timer1->start(5000);
}

void frmSqlMonitor::LoadTexts()
{
    EnsureLanguage();
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = objectName();
    auto caption = [](const QString& key, const char* def) {
        return gLanguage->getValue(key, QStringLiteral("Caption"), QString::fromUtf8(def));
    };
    setWindowTitle(caption(objectName(), "数据库连接监控"));
    lvwData->setHeaderLabels({caption(QStringLiteral("Msg_ColumnHeader_1"), "机器名"),
                              caption(QStringLiteral("Msg_ColumnHeader_2"), "登录名"),
                              caption(QStringLiteral("Msg_ColumnHeader_3"), "状态"),
                              caption(QStringLiteral("Msg_ColumnHeader_4"), "命令")});
    Msg_SqlServer = caption(QStringLiteral("Msg_SqlServer"), "数据库必须是 PostgreSQL 服务器");
    Msg_Embedded = caption(QStringLiteral("Msg_Embedded"), "本地数据库没有其他连接可以列出。");
    lblEvery->setText(caption(QStringLiteral("lblEvery"), "自动刷新: 每"));
    lblSecond->setText(caption(QStringLiteral("lblSecond"), "秒"));
    cmdRefresh->setText(caption(QStringLiteral("cmdRefresh"), "刷新"));
    cmdCancel->setText(caption(QStringLiteral("cmdCancel"), "关闭"));
    // The interval box between its two labels.
    const int everyW = lblEvery->fontMetrics().horizontalAdvance(lblEvery->text()) + 4;
    lblEvery->setGeometry(chkAuto->geometry().right() + 4, 356, everyW, 24);
    cboTime->setGeometry(lblEvery->geometry().right() + 6, 354, 70, 28);
    lblSecond->setGeometry(cboTime->geometry().right() + 6, 356,
                           lblSecond->fontMetrics().horizontalAdvance(lblSecond->text()) + 4, 24);
    // Columns of 30, 20, 20 and 30 parts.
    const int part = (lvwData->width() - 20) / 10;
    const int parts[] = {3, 2, 2, 3};
    for (int c = 0; c < 4; ++c) lvwData->setColumnWidth(c, part * parts[c]);
}

void frmSqlMonitor::ApplyInterval()
{
    // Setting the box to "1" below fires currentTextChanged again; this flag makes that inner call
    // return at once.
    if (mApplying) return;
    mApplying = true;
    QString t = cboTime->currentText();
    double value = VbNumber::Val(t);
    // Empty text or a value of 1 or less becomes 1 second, and the box is rewritten to show it:
    // "0" gives 1000 ms, while "2.5" gives 2500 ms.
    if (t.trimmed().isEmpty() || value <= 1) {
        value = 1;
        if (t != QLatin1String("1")) cboTime->setCurrentText(QStringLiteral("1"));
    }
    // Longer than a timer can hold: the longest it can.
    value = qMin(value, kMaxSeconds);
    Timer1->setInterval(int(std::lround(value * 1000)));
    mApplying = false;
}

int frmSqlMonitor::interval() const
{
    return Timer1->interval();
}

void frmSqlMonitor::Timer1_Timer()
{
    if (chkAuto->isChecked()) Refresh();
}

void frmSqlMonitor::Refresh()
{
    // mBusy keeps a timer tick from starting a second query while one is running; mQueries counts
    // every call that gets past this check, the SQLite case included.
    if (mBusy) return;
    mBusy = true;
    ++mQueries;
    if (EngineOfProvider(gProvider) == DbEngine::SQLite) {
        lvwData->clear();
        lvwData->addTopLevelItem(new QTreeWidgetItem({Msg_Embedded}));
        mBusy = false;
        return;
    }
    QSqlQuery q(gConnection);
    q.setForwardOnly(true);
    if (!q.exec(QLatin1String(kSessions))) {
        lvwData->addTopLevelItem(new QTreeWidgetItem({Msg_SqlServer}));
        mBusy = false;
        return;
    }
    lvwData->clear();
    while (q.next()) {
        const QString host = q.value(0).toString().trimmed();
        // Rows whose host column is empty after trimming are skipped.
        if (host.isEmpty()) continue;
        lvwData->addTopLevelItem(new QTreeWidgetItem(
            {host, q.value(1).toString().trimmed(), q.value(2).toString().trimmed(), q.value(3).toString().trimmed()}));
    }
    mBusy = false;
}

void frmSqlMonitor::ShowMe(QWidget* parent)
{
    frmSqlMonitor monitor(parent);
    monitor.ApplyInterval();
    monitor.Refresh();
    monitor.exec();
}
