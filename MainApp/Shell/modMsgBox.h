#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// The back office's message boxes: a QMessageBox named "MsgBox" whose
// buttons are named cmdOK, cmdYes and cmdNo, so any caller (and a test) finds
// them. The title defaults to the program title.
QMessageBox::StandardButton MsgBox(QWidget* parent, const QString& text,
                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                   QMessageBox::Icon icon = QMessageBox::NoIcon,
                                   const QString& title = QString());

// The per-user settings store under an application name (section/key).
QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& def = QString());
bool SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value);
