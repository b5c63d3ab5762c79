#pragma once

#include <QString>

class QListWidget;

// The run log of the batch tools (qovExportData, qovImportData): one record
// per call, appended to Log/YYYY-MM/YYYYmmdd.log in the program folder, the
// file opened and closed each time so both tools can share a day's file.
// The first call of a run writes the date record "yyyy年mm月dd日"; every later
// one "NNN","HH:MM:SS","text" (fields in double quotes, text unchanged,
// CR LF at the end). The counter stops at 32767. Nothing is reported when a
// record cannot be written: the tool carries on. Files are UTF-8.
void WriteLog(const QString& text);

// A run started with "/u" also shows every text in the list (and lets the
// window repaint at once).
void SetLogInteractive(bool interactive, QListWidget* list);
bool LogInteractive();

// A new run: the counter back to 0 (tests run several in one process).
void ResetLog();
// The counter as the next call will use it.
int LogCounter();

// The log file a record written now goes to.
QString LogFilePath();
