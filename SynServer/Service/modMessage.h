#pragma once

#include "cLanguage.h"

#include <memory>

// Language start-up of the service programs.
extern int gLanguageID;
extern std::unique_ptr<cLanguage> gLanguage;
extern QString gMsgTitle;

// Reads the language number the back office stored for this user, loads
// Languages/<programName>.<ext> from the program folder (texts used as
// stored, never written back) and reads the message-box title.
void InitLanguage(const QString& programName);
// The stored language number (0 when missing or not a number).
int StoredLanguageNumber();
