// Printers and the print queue: a job and its lines are written in the same
// transaction as the business write and sent to the printer after commit.
#include "Schema.h"

namespace Schema::detail {

void addPrintTables(QList<TableDef>& t)
{
    // DriverType: 0 file, 1 device file, 2 TCP (host:port), 3 CUPS raw queue.
    t << TableDef{
        "prn_Printer",
        "PrinterID code pk, PrinterName name, DriverType int, Address text, CharsPerLine int default:32, "
        "Encoding code, BackupPrinterID code, IsStop flag, Remark text, ListIndex int",
        {}};
    t << TableDef{
        "prn_Setting", "SettingID serial, SettingName name, SettingValue memo", {"name(SettingName)"}};
    // State: 0 queued, 1 printed, 2 failed (stays queued for a reprint),
    // 3 being sent since ClaimTime (server time).
    t << TableDef{"prn_PrintJob",
                  "JobID serial, JobKind int, BillID id, PrinterID code, Title name, State int, Tries int, "
                  "CreateUserID code, CreateTime dt, PrintTime dt, LastError text, Copies int default:1, "
                  "ClaimTime dt",
                  {"state(State, JobID)", "bill(BillID)"}};
    t << TableDef{"prn_PrintJobItem",
                  "JobID int nn, LineNo int, LineText memo, Style int, PRIMARY KEY(JobID, LineNo)",
                  {}};
    t << TableDef{"prn_JobParamer",
                  "JobID int nn, ParamName name nn, ParamValue memo, PRIMARY KEY(JobID, ParamName)",
                  {}};
}

} // namespace Schema::detail
