#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeView;
class QWidget;

// Site pictures behind the touch forms, from the folder Background/ of the
// program folder: <form name without its first three letters>.bmp, else
// Background.bmp behind full-screen forms and Default.bmp behind dialogs. The
// two defaults are read once per run; a form's own picture on every call.

QString BackgroundFolder();
// The file LoadBackground and LoadDialogBackground look for first
// (frmBillInfo -> Background/BillInfo.bmp).
QString FormBackgroundFile(const QWidget* form);

// Puts the form's picture (or the full-screen default) into picBackGround,
// moves it behind everything over the whole screen, drawn at its own size
// from the top-left corner. False when there is no picture to show.
bool LoadBackground(QLabel* picBackGround, QWidget* form);

// Makes a panel placed directly on the form show the part of picBackGround
// that lies under its inner area, so it looks transparent.
void PaintBackground(QWidget* panel, QLabel* picBackGround);

// Gives a dialog its picture (or Default.bmp) on a label behind every
// control and makes its lblBack labels transparent over it; without a
// picture nothing changes. Its buttons draw as ShareButtonLook says.
void LoadDialogBackground(QWidget* form);

// The button draws with one palette shared by every button that looks the
// same, so the style finds the drawing it cached for the last dialog rather
// than caching it anew: a palette given per dialog or per state (a checked
// look) still draws as before.
void ShareButtonLook(QPushButton* button);
// Looks shared at once: a new look drops the one taken least recently. A
// control keeps its look's palette while it looks the same, so repainting
// it takes no look anew.
inline constexpr int SharedLooksKept = 64;

// A dialog's combo box, and the header of a dialog's list, whose drawings
// the style caches likewise, draw with their look's shared palette too. The
// header is replaced: before the list's columns are set up.
QComboBox* SharedLookComboBox(QWidget* parent);
void ShareHeaderLook(QTreeView* list);

// Forgets the cached defaults (tests, or after a site changed them).
void ResetBackgroundCache();
