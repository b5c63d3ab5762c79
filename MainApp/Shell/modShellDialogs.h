#pragma once

#include <QPixmap>
#include <QString>

class QMdiArea;
class QWidget;

// What the main window's menus open outside itself: the front-of-house
// settings, the background pictures, the help file and web addresses.

// The front-of-house settings dialog frm_sm_Setting (modal).
void ShowFrontOfHouseSettings(QWidget* parent);
// The background pictures dialog frmBackground (modal); it repaints the
// main window itself through SetBackground(True).
void ShowBackgroundSettings(QWidget* parent);

// The help file, opened in the desktop's viewer; a message with its path
// when it is missing.
void ShowHelp(QWidget* form);
// Opens a web address; failures are silent.
void OpenAddress(const QString& address);
