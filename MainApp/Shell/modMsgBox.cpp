/*
 * Builds the program's message boxes and reads and writes the per-user settings store. MsgBox
 * names its standard buttons so callers and tests can find them. The settings go through QSettings
 * in native format and user scope, under the application name passed in, keyed "section/key".
 */
#include "modMsgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSettings>

QMessageBox::StandardButton MsgBox(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
                                   QMessageBox::Icon icon, const QString& title)
{
    QMessageBox box(icon, title.isEmpty() ? QGuiApplication::applicationDisplayName() : title, text, buttons,
                    parent);
    box.setObjectName(QStringLiteral("MsgBox"));
    const struct
    {
        QMessageBox::StandardButton which;
        const char* name;
    } names[] = {{QMessageBox::Ok, "cmdOK"}, {QMessageBox::Yes, "cmdYes"}, {QMessageBox::No, "cmdNo"},
                 {QMessageBox::Cancel, "cmdCancel"}};
    for (const auto& n : names)
        if (QAbstractButton* b = box.button(n.which)) b->setObjectName(QLatin1String(n.name));
    // With No among the buttons, Escape or closing the box answers No; otherwise QMessageBox picks
    // the escape button itself.
    if (buttons & QMessageBox::No) box.setEscapeButton(QMessageBox::No);
    return QMessageBox::StandardButton(box.exec());
}

static QString storePath(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

QString GetSetting(const QString& appName, const QString& section, const QString& key, const QString& def)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrine"), appName);
    return s.value(storePath(section, key), def).toString();
}

bool SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrine"), appName);
    s.setValue(storePath(section, key), value);
    // sync runs before status is read, so a failed write reaches the caller, which SaveConnection
    // reports.
    s.sync();
    return s.status() == QSettings::NoError;
}
