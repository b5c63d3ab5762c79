#include "modOnLine.h"

#include "cLanguage.h"
#include "cRecordBase.h"
#include "frmBillInfo.h"
#include "frmMsgForm.h"
#include "modConfig.h"
#include "modLanguage.h"
#include "modMain.h"
#include "modPublic.h"
#include "Schema.h"
#include "TouchTimer.h"

#include <QApplication>
#include <QSqlQuery>
#include <QWidget>

#include <cmath>

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

// An empty text is stored as '' (a null QString would bind as NULL).
QString text(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

QDateTime readTime(const QVariant& v)
{
    return RecordValue::normalise(FieldType::DateTime, v).toDateTime();
}

} // namespace

cOnLine::cOnLine()
{
    Connection = [] { return gConnection; };
    LocalIP = [] { return GetLocalIP(); };
    ServerTime = [] { return GetSystemDate(); };
    CurrentUser = [] { return OnLineUser{gUserID, gUserName, gWorkStationID, gWorkStationName}; };
    // The bill the bill view shows, while it is loaded and in front.
    CurrentBill = [] {
        if (!gBillInfoLoaded || !frmBillInfo::Loaded() || !frmBillInfo::Instance()->isVisible()) return OnLineBill{};
        const cBill& bill = frmBillInfo::Instance()->CurBill();
        return OnLineBill{bill.BillID(), bill.TableID(), bill.TableName()};
    };
    ActiveFormName = [] {
        const QWidget* w = QApplication::activeWindow();
        return w ? w->objectName() : QString();
    };
    Confirm = [](const QString& text, int ms) { return frmMsgForm::ShowMe(text, ms); };
}

bool cOnLine::ensureTable(const QSqlDatabase& db)
{
    // Looked up rather than probed: a failing probe would spoil a transaction
    // the caller may have open on a server database.
    if (db.tables(QSql::Tables).contains(QStringLiteral("sys_OnLine"), Qt::CaseInsensitive)) return true;
    QSqlDatabase d = db;
    return Schema::Ensure(d);
}

bool cOnLine::UpdateOnLine()
{
    if (m_updating) return false;
    m_updating = true;
    if (Heartbeat) Heartbeat->setEnabled(false);

    bool saved = false;
    [&] {
        if (m_localIP.isEmpty()) m_localIP = LocalIP();
        if (m_localIP.isEmpty()) m_localIP = kLoopback;
        if (m_localIP == kLoopback) return;
        const QSqlDatabase db = Connection();
        if (!m_tableReady) {
            if (!ensureTable(db)) return;
            m_tableReady = true;
        }
        const OnLineBill bill = CurrentBill ? CurrentBill() : OnLineBill{};
        const OnLineUser user = CurrentUser();
        const QVariant when = RecordValue::toDatabase(FieldType::DateTime, ServerTime(), db);
        const QVariantList values{
            text(bill.BillID),          text(bill.TableID),     text(bill.TableName),
            text(user.UserID),          text(user.UserName),    text(user.WorkStationID),
            text(user.WorkStationName), text(ActiveFormName()), when};
        auto run = [&](const QString& sql, bool addressFirst) {
            QSqlQuery q(db);
            if (!q.prepare(sql)) return -1;
            if (addressFirst) q.addBindValue(m_localIP);
            for (const QVariant& v : values)
                q.addBindValue(v);
            if (!addressFirst) q.addBindValue(m_localIP);
            if (!q.exec()) return -1;
            return q.numRowsAffected();
        };
        const QString update = QStringLiteral(
            "UPDATE sys_OnLine SET BillID = ?, TableID = ?, TableName = ?, UserID = ?, UserName = ?, "
            "WorkStationID = ?, WorkStationName = ?, ActiveForm = ?, UpdateTime = ? WHERE IPAddress = ?");
        const QString insert = QStringLiteral(
            "INSERT INTO sys_OnLine (IPAddress, BillID, TableID, TableName, UserID, UserName, WorkStationID, "
            "WorkStationName, ActiveForm, UpdateTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        int n = run(update, false);
        if (n > 0) {
            saved = true;
            return;
        }
        if (n < 0) return;
        // No row yet. The address is the key: when another program of the
        // same address added it meanwhile, the insert fails and the update holds.
        if (run(insert, true) == 1) {
            saved = true;
            return;
        }
        saved = run(update, false) > 0;
    }();

    m_updating = false;
    if (Heartbeat) Heartbeat->setEnabled(true);
    return saved;
}

std::optional<OnLineBusy> cOnLine::FindBusy(const QString& sBillID)
{
    if (sBillID.isEmpty() || !m_tableReady || m_localIP.isEmpty() || m_localIP == kLoopback) return {};
    QSqlQuery q(Connection());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT IPAddress, WorkStationName, UserName, TableName, UpdateTime "
                                  "FROM sys_OnLine WHERE IPAddress <> ? AND BillID = ?")))
        return {};
    q.addBindValue(m_localIP);
    q.addBindValue(sBillID);
    if (!q.exec()) return {};
    while (q.next()) {
        const QDateTime at = readTime(q.value(4));
        if (!at.isValid()) return {}; // an empty time ends the check
        const QDateTime now = ServerTime();
        const double age = at.msecsTo(now) / 1000.0;
        // Rounded half to even, as the warning shows it; a fresh row reads 1.
        qint64 shown = static_cast<qint64>(std::nearbyint(age));
        double compared = age;
        if (shown == 0) {
            shown = 1;
            compared = 1;
        }
        if (compared <= 60.0) {
            OnLineBusy b;
            b.IPAddress = q.value(0).toString();
            b.WorkStationName = q.value(1).toString();
            b.UserName = q.value(2).toString();
            b.TableName = q.value(3).toString();
            b.UpdateTime = at;
            b.Age = shown;
            return b;
        }
    }
    return {};
}

QString cOnLine::Warning(const OnLineBusy& b) const
{
    const QChar cr(13);
    return Messages.At + FormatOnLineTime(b.UpdateTime, Messages.Format) + Messages.In +
           QString::number(b.Age) + Messages.Second + cr + Messages.StationLeft + b.WorkStationName +
           Messages.StationRight + b.UserName + Messages.TableLeft + b.TableName + Messages.TableRight + cr +
           Messages.Confirm;
}

bool cOnLine::CheckOnLine(const QString& sBillID)
{
    const std::optional<OnLineBusy> busy = FindBusy(sBillID);
    if (!busy) return false;
    return !Confirm(Warning(*busy), 6000);
}

QString FormatOnLineTime(const QDateTime& t, const QString& pattern)
{
    QString out;
    bool afterHour = false;
    for (int i = 0; i < pattern.size();) {
        const QStringView two = QStringView(pattern).mid(i, 2);
        auto pad = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        if (two.compare(QLatin1String("HH"), Qt::CaseInsensitive) == 0) {
            out += pad(t.time().hour());
            afterHour = true;
            i += 2;
        } else if (two.compare(QLatin1String("MM"), Qt::CaseInsensitive) == 0) {
            out += pad(afterHour ? t.time().minute() : t.date().month());
            i += 2;
        } else if (two.compare(QLatin1String("SS"), Qt::CaseInsensitive) == 0) {
            out += pad(t.time().second());
            i += 2;
        } else {
            out += pattern[i];
            ++i;
        }
    }
    return out;
}

cOnLine& OnLine()
{
    static cOnLine terminal;
    return terminal;
}

bool UpdateOnLine()
{
    return OnLine().UpdateOnLine();
}

bool CheckOnLine(const QString& sBillID)
{
    return OnLine().CheckOnLine(sBillID);
}

void SetOnLineTimer(TouchTimer* timOnLine)
{
    OnLine().Heartbeat = timOnLine;
}

void LoadOnLineMessages()
{
    using M = OnLineMessages;
    LoadTexts<M>(OnLine().Messages, QStringLiteral("modOnLine"),
                 {{&M::At, "Msg_OnLine_At"},
                  {&M::Format, "Msg_OnLine_Format"},
                  {&M::In, "Msg_OnLine_In"},
                  {&M::Second, "Msg_OnLine_Second"},
                  {&M::StationLeft, "Msg_OnLine_Station_Left"},
                  {&M::StationRight, "Msg_OnLine_Station_Right"},
                  {&M::TableLeft, "Msg_OnLine_Table_Left"},
                  {&M::TableRight, "Msg_OnLine_Table_Right"},
                  {&M::Confirm, "Msg_OnLine_Confirm"}});
}
