/*
 * Formats the version numbers as dotted text: 2, 1 and 7 give "2.1.7".
 */
#include "CVersion.h"

QString CVersion::VersionText() const
{
    return QStringLiteral("%1.%2.%3").arg(Major).arg(Minor).arg(Revision);
}
