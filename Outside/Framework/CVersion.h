#pragma once

#include <QString>

// A module's version: three numbers and three texts of its version
// information. Plain value; a plug-in hands a copy to the host.
class CVersion
{
public:
    int Major = 0;
    int Minor = 0;
    int Revision = 0;
    QString ProductName;
    QString CompanyName;
    QString FileDescription;

    // "Major.Minor.Revision", what the About box lists.
    QString VersionText() const;
};
