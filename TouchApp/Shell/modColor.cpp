/*
 * Reads, seeds and applies per-state control colours kept in the site's COLOR.INI. SetStateColors
 * builds the section from the control's window name and the key from its objectName plus
 * StateName. It then asks GetStateColor, passing the control's current colour as the default. The
 * number found goes through OleToColor into the palette.
 */
#include "modColor.h"

#include "IniFile.h"
#include "SiteFiles.h"

#include <climits>
#include <QAbstractButton>
#include <QPalette>
#include <QWidget>

QString StateName(int lState)
{
    switch (lState) {
    case stDefault:
        return QStringLiteral("Default");
    case stSelected:
        return QStringLiteral("Selected");
    case stAll:
        return QStringLiteral("All");
    case stFree:
        return QStringLiteral("Free");
    case stInUsing:
        return QStringLiteral("InUsing");
    case stCheckOuting:
        return QStringLiteral("CheckOuting");
    case stIsNull:
        return QStringLiteral("IsNull");
    case stEnabled:
        return QStringLiteral("Enabled");
    case stDisabled:
        return QStringLiteral("Disabled");
    default:
        // Unknown states give an empty name, so the key becomes e.g. "cmdOk__BackColor".
        return QString();
    }
}

QString ColorFile()
{
    return SiteFile(QStringLiteral("COLOR.INI"));
}

int GetStateColor(const QString& sSection, const QString& sControl, int lState, int lWhich, int lDefault)
{
    // Control "cmdOk", state stSelected, lWhich 0 gives the key "cmdOk_Selected_BackColor".
    const QString key = sControl + QLatin1Char('_') + StateName(lState) + QLatin1Char('_') +
                        (lWhich == 0 ? QStringLiteral("BackColor") : QStringLiteral("ForeColor"));
    const QString def = QString::number(lDefault);
    IniFile ini(ColorFile());
    QString value = ini.read(sSection, key, QString());
    if (value.trimmed().isEmpty()) {
        value = def;
        // The default is written back, so the file then lists this key with the value in use.
        ini.write(sSection, key, value);
    }
    // The leading number of the text, as Val reads it: "123abc" is 123, a
    // text without a leading number is 0; a number beyond 32 bits is an
    // error, answered with the default.
    const QString v = value.trimmed();
    qsizetype n = 0;
    if (n < v.size() && (v[n] == QLatin1Char('-') || v[n] == QLatin1Char('+'))) ++n;
    // Only ASCII digits count, so any other Unicode digit ends the number.
    while (n < v.size() && v[n].isDigit() && v[n].unicode() < 128)
        ++n;
    bool ok = false;
    const qlonglong number = v.left(n).toLongLong(&ok);
    // A lone sign ("-", n 1) or no leading number gives 0. A longer run that fails to convert,
    // such as twenty digits overflowing 64 bits, gives lDefault.
    if (!ok) return n > 0 && v.left(n).size() > 1 ? lDefault : 0;
    // "3000000000" converts as a 64-bit number but lies beyond int, so lDefault is returned.
    if (number < INT_MIN || number > INT_MAX) return lDefault;
    return int(number);
}

void SetStateColors(QWidget* control, int lState)
{
    if (!control || !control->window()) return;
    const QString section = control->window()->objectName();
    const QString name = control->objectName();
    const QPalette::ColorRole back = control->backgroundRole();
    const QPalette::ColorRole fore = control->foregroundRole();
    QPalette pal = control->palette();
    // The default is the colour the palette holds now, in the OLE numbering, so a new key records
    // what the control already shows.
    const int b = GetStateColor(section, name, lState, 0, ColorToOle(pal.color(back)));
    pal.setColor(back, OleToColor(b));
    const int f = GetStateColor(section, name, lState, 1, ColorToOle(pal.color(fore)));
    pal.setColor(fore, OleToColor(f));
    control->setPalette(pal);
    // Buttons are left as they are; other widgets get auto-fill so that the background role of the
    // new palette is painted.
    if (!qobject_cast<QAbstractButton*>(control)) control->setAutoFillBackground(true);
}
