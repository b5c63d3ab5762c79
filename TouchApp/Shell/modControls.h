#pragma once

#include <functional>
#include <QList>
#include <QSize>
#include <QWidget>

// Screen fitting and control grids of the touch forms. Forms are designed in
// pixels of a 1024 x 768 screen (15 twips a pixel).

constexpr int kDesignWidth = 1024;
constexpr int kDesignHeight = 768;

// The size ScaleForm fits dialogs to: the form's screen, unless a test or a
// site forces another one.
QSize TouchScreenSize(const QWidget* form = nullptr);
void SetTouchScreenSize(const QSize& size); // an empty size goes back to the real screen

// Stretches a dialog and every control on it from the design size to the
// screen; fonts by the smaller factor, never below 8 points (those lose bold).
// Run once per loading of the form, on its design values.
void ScaleForm(QWidget* form);
void ScaleForm(QWidget* form, const QSize& screen);

// Control arrays: a control's index inside its array (element 0 is the
// designed template). All elements share the template's objectName, so their
// colours and captions are looked up under one name.
int ControlIndex(const QWidget* control);
void SetControlIndex(QWidget* control, int index);

// A copy of a designed control with its class, geometry, font, colours, text
// and flags; the copy has the template's parent. nullptr for a class it
// cannot copy.
QWidget* CloneControl(QWidget* tmpl);

// Turns element 0 of the array into a hidden template and loads lRows x lCols
// copies numbered row by row from 1 (element c + (r - 1) * lCols is row r,
// column c), placed lGap pixels apart. Elements 1.. from an earlier grid are
// unloaded first. The cloner makes one copy (CloneControl when empty).
void LoadControlGridWidgets(int lRows, int lCols, QList<QWidget*>& array, int lGap, bool bVisible,
                            const std::function<QWidget*(QWidget*)>& cloner = {});

template <class T>
void LoadControlGrid(int lRows, int lCols, QList<T*>& array, int lGap, bool bVisible,
                     const std::function<QWidget*(QWidget*)>& cloner = {})
{
    QList<QWidget*> widgets;
    widgets.reserve(array.size());
    for (T* t : std::as_const(array))
        widgets.append(t);
    LoadControlGridWidgets(lRows, lCols, widgets, lGap, bVisible, cloner);
    array.clear();
    for (QWidget* w : std::as_const(widgets))
        array.append(static_cast<T*>(w));
}
