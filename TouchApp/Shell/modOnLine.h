#pragma once

#include <QString>

// The terminal's presence heartbeat (sys_OnLine). Does nothing for the
// address 127.0.0.1 (or none) and while an earlier call still runs; any
// failure ends it silently. False when nothing was written.
bool UpdateOnLine();

// The bill the bill view shows, for the presence row: false while the bill
// view is not there (the bill view replaces this).
bool PresenceBill(QString* billID, QString* tableID, QString* tableName);
