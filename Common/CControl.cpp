/*
 * Maps each numbered switch, through a fixed catalogue, to a module and control name, a default
 * and a remark. It then reads that switch's State from sys_Control, or upserts it, over the given
 * connection. CheckControl and SaveControl both look the number up through entry(), so an unknown
 * number works on empty names. Both calls clear m_error first, so lastError() describes only the
 * latest call.
 */
#include "CControl.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// One catalogue line: number, module name, control name, default state, and the remark stored with
// a newly inserted row.
struct Row
{
    int number;
    const char* module;
    const char* control;
    bool def;
    const char* remark;
};

// clang-format off
const Row kCatalogue[] = {
    {100, "SentMenu", "WithSumOfService", false, "赠送菜是否要收取服务费"},
    {200, "OpenTable", "InputPeopleCount", false, "开台时是否必须录入人数"},
    {201, "OpenTable", "InputOriginalID", false, "开台时是否必须录入原始单号"},
    {300, "OrderMenu", "PrintSubBill", true, "落单时是否远程打印分单"},
    {301, "OrderMenu", "PrintTotalBillRemote", true, "落单时是否远程打印点菜总单"},
    {302, "OrderMenu", "PrintTotalBillLocal", true, "落单时是否本地打印点菜总单"},
    {303, "OrderMenu", "PrintNothing", false, "不打印任何分单"},
    {802, "OrderMenu", "ExitAfterOrderMenu", true, "落单后返回到触摸屏桌面"},
    {901, "Business", "UnShowCanceled", false, "不显示已经退菜的消费明细"},
    {902, "Business", "UnPrintCheckBill", false, "结帐时不打印结帐单"},
    {903, "Business", "UnPrintPreCheckBill", false, "结帐前不需要打印埋单"},
    {904, "Business", "AllowInputMemberCardID", true, "允许手工输入会员卡号"},
    {1001, "BOM", "AutoSaleOut", false, "原材料自动销售出库"},
};
// clang-format on

} // namespace

CControl::CControl(const QSqlDatabase& db) : m_db(db) {}

QList<int> CControl::numbers()
{
    QList<int> n;
    for (const Row& r : kCatalogue)
        n << r.number;
    return n;
}

CControl::Entry CControl::entry(int number)
{
    // A linear scan of the catalogue. Entry lists the control name before the module name, the
    // reverse of Row, so the two names are passed crosswise.
    for (const Row& r : kCatalogue)
        if (r.number == number)
            return Entry{r.number, QString::fromUtf8(r.control), QString::fromUtf8(r.module), r.def,
                         QString::fromUtf8(r.remark)};
    // An unknown number gives empty names and off, so CheckControl then looks for a row with empty
    // module and control names.
    return Entry{0, QString(), QString(), false, QString()};
}

bool CControl::CheckControl(int Control, bool* ok)
{
    m_error.clear();
    const Entry e = entry(Control);
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT State FROM sys_Control WHERE ModuleName = ? AND ControlName = ?"));
    q.addBindValue(e.moduleName);
    q.addBindValue(e.controlName);
    // When the query fails, the catalogue default is answered, ok is false, and m_error carries
    // the driver's message.
    if (!q.exec()) {
        m_error = QStringLiteral("cannot read switch %1 (%2/%3): %4")
                      .arg(Control)
                      .arg(e.moduleName, e.controlName, q.lastError().text());
        if (ok) *ok = false;
        return e.defaultState;
    }
    if (ok) *ok = true;
    // With no row the default is answered and ok stays true. For example, switch 300 with no row
    // reads true.
    if (!q.next()) return e.defaultState;
    return !q.value(0).isNull() && q.value(0).toInt() != 0; // Null is off, whatever the default
}

bool CControl::SaveControl(int Control, bool State)
{
    m_error.clear();
    const Entry e = entry(Control);
    QSqlQuery q(m_db);
    // An upsert keyed on (ModuleName, ControlName). On a conflict only State is updated, so an
    // existing row keeps its remark. The ON CONFLICT target needs a unique constraint on that
    // pair.
    q.prepare(
        QStringLiteral("INSERT INTO sys_Control (ModuleName, ControlName, State, Remark) VALUES (?, ?, ?, ?) "
                       "ON CONFLICT (ModuleName, ControlName) DO UPDATE SET State = excluded.State"));
    q.addBindValue(e.moduleName);
    q.addBindValue(e.controlName);
    // State is stored as 1 or 0, which CheckControl reads back through toInt() != 0.
    q.addBindValue(State ? 1 : 0);
    q.addBindValue(e.remark);
    if (!q.exec()) {
        m_error = QStringLiteral("cannot store switch %1 (%2/%3): %4")
                      .arg(Control)
                      .arg(e.moduleName, e.controlName, q.lastError().text());
        return false;
    }
    return true;
}
