/*
 * Maps mn_Department rows to a record found by department code and a list type; a failed load
 * leaves the record empty.
 */
#pragma once

#include "cDictRecord.h"

// A kitchen department. Table mn_Department.
class cDepartment : public cDictRecord
{
public:
    cDepartment() : cDictRecord(QStringLiteral("mn_Department")) {}

    bool Load(const QString& departID) { return loadKey({departID}); }

    QOV_TEXT(DepartID)
    QOV_TEXT(DepartName)
    QOV_TEXT(EnglishName)
    QOV_INT(ListIndex)
    QOV_TEXT(Remark)
};

class cDepartments : public cDictList<cDepartment>
{
public:
    cDepartments() : cDictList(QStringLiteral("mn_Department")) {}
};
