/*
 * Fits touch forms designed at 1024 x 768 to the real screen and builds control arrays from a
 * designed template. ScaleForm collects the form's named child widgets, stretches their geometry
 * by per-axis factors and their fonts by the smaller factor. TouchScreenSize supplies the target
 * unless SetTouchScreenSize forced one. Array elements carry their position in the "Index" dynamic
 * property. LoadControlGridWidgets clones element 0, through CloneControl or a given cloner, and
 * lays the copies out on a grid.
 */
#include "modControls.h"

#include <cmath>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>

namespace {
// A default QSize is invalid, so the real screen is used until a valid size is set. Setting an
// invalid size again restores that.
QSize s_forcedScreen;

// The widgets ScaleForm touches: named controls and their named children,
// never the inner parts of composite widgets ("qt_..." names), never windows.
void collect(QWidget* parent, QList<QWidget*>& out)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        out.append(w);
        // A scroll area is itself scaled, but its viewport and contents are not walked into.
        if (!qobject_cast<QAbstractScrollArea*>(w)) collect(w, out);
    }
}
} // namespace

QSize TouchScreenSize(const QWidget* form)
{
    if (s_forcedScreen.isValid()) return s_forcedScreen;
    QScreen* s = form && form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    // With no screen at all the design size is returned, which makes ScaleForm do nothing.
    return s ? s->size() : QSize(kDesignWidth, kDesignHeight);
}

void SetTouchScreenSize(const QSize& size)
{
    s_forcedScreen = size;
}

void ScaleForm(QWidget* form)
{
    ScaleForm(form, TouchScreenSize(form));
}

void ScaleForm(QWidget* form, const QSize& screen)
{
    if (!form || !screen.isValid()) return;
    const double kx = double(screen.width()) / kDesignWidth;
    const double ky = double(screen.height()) / kDesignHeight;
    // For a 1280 x 1024 screen: kx 1.25, ky about 1.333, kf 1.25.
    const double kf = std::min(kx, ky);
    // At exactly the design size nothing is touched.
    if (kx == 1.0 && ky == 1.0) return;

    QList<QWidget*> controls;
    collect(form, controls);
    // Fonts are taken before any is changed: a control without a font of its
    // own inherits its container's, which must not be scaled twice.
    QList<QFont> fonts;
    fonts.reserve(controls.size());
    for (QWidget* w : std::as_const(controls))
        fonts.append(w->font());

    // Each geometry is in its parent's coordinates, so scaling every level by the same factors
    // places children correctly inside their scaled parents. For example, x 100 at kx 1.25 becomes
    // 125.
    for (int i = 0; i < controls.size(); ++i) {
        QWidget* w = controls[i];
        const QRect g = w->geometry();
        const double left = g.x() * kx, top = g.y() * ky;
        const double width = g.width() * kx, height = g.height() * ky;
        w->setGeometry(int(std::lround(left)), int(std::lround(top)), int(std::lround(width)),
                       int(std::lround(height)));
        QFont f = fonts[i];
        // Only one of point or pixel size is set on a font. Fonts with neither are applied
        // unchanged.
        if (f.pointSizeF() > 0) {
            const double size = f.pointSizeF() * kf;
            // 9 points at kf 0.8 is 7.2, which becomes 8 points, not bold.
            if (size < 8) {
                f.setPointSizeF(8);
                f.setBold(false);
            } else {
                f.setPointSizeF(size);
            }
        } else if (f.pixelSize() > 0) {
            const double size = f.pixelSize() * kf; // 8 points are 32/3 pixels at 96 dpi
            // 12 pixels at kf 0.8 is 9.6, below 10.67, so the font switches to 8 points.
            if (size < 32.0 / 3) {
                f.setPointSizeF(8);
                f.setBold(false);
            } else {
                f.setPixelSize(int(std::lround(size)));
            }
        }
        w->setFont(f);
    }
    // The form is not in the collected list, so its own size is scaled here, last.
    form->resize(int(std::lround(form->width() * kx)), int(std::lround(form->height() * ky)));
}

int ControlIndex(const QWidget* control)
{
    const QVariant v = control ? control->property("Index") : QVariant();
    // A control without the property reads as index 0, like the template.
    return v.isValid() ? v.toInt() : 0;
}

void SetControlIndex(QWidget* control, int index)
{
    if (control) control->setProperty("Index", index);
}

QWidget* CloneControl(QWidget* tmpl)
{
    if (!tmpl) return nullptr;
    QWidget* parent = tmpl->parentWidget();
    QWidget* w = nullptr;
    if (auto* b = qobject_cast<QPushButton*>(tmpl)) {
        auto* c = new QPushButton(b->text(), parent);
        c->setFlat(b->isFlat());
        c->setAutoDefault(b->autoDefault());
        w = c;
    } else if (auto* b = qobject_cast<QToolButton*>(tmpl)) {
        auto* c = new QToolButton(parent);
        c->setText(b->text());
        c->setToolButtonStyle(b->toolButtonStyle());
        w = c;
    } else if (auto* b = qobject_cast<QCheckBox*>(tmpl)) {
        w = new QCheckBox(b->text(), parent);
    } else if (auto* b = qobject_cast<QRadioButton*>(tmpl)) {
        w = new QRadioButton(b->text(), parent);
    } else if (auto* l = qobject_cast<QLabel*>(tmpl)) {
        auto* c = new QLabel(l->text(), parent);
        c->setAlignment(l->alignment());
        c->setWordWrap(l->wordWrap());
        c->setFrameStyle(l->frameStyle());
        c->setScaledContents(l->hasScaledContents());
        w = c;
    } else if (auto* f = qobject_cast<QFrame*>(tmpl); f && tmpl->metaObject() == &QFrame::staticMetaObject) {
        auto* c = new QFrame(parent);
        c->setFrameStyle(f->frameStyle());
        w = c;
    } else if (tmpl->metaObject() == &QWidget::staticMetaObject) {
        w = new QWidget(parent);
    }
    if (!w) return nullptr;
    if (auto* b = qobject_cast<QAbstractButton*>(tmpl)) {
        // The static_cast holds because each button branch above created the template's own class.
        auto* c = static_cast<QAbstractButton*>(w);
        c->setCheckable(b->isCheckable());
        c->setIcon(b->icon());
        c->setIconSize(b->iconSize());
        c->setAutoExclusive(b->autoExclusive());
    }
    // All copies keep the template's objectName, so colours and texts looked up by name reach
    // every element.
    w->setObjectName(tmpl->objectName());
    w->setGeometry(tmpl->geometry());
    w->setFont(tmpl->font());
    w->setPalette(tmpl->palette());
    w->setAutoFillBackground(tmpl->autoFillBackground());
    w->setStyleSheet(tmpl->styleSheet());
    w->setFocusPolicy(tmpl->focusPolicy());
    w->setEnabled(tmpl->isEnabled());
    w->setCursor(tmpl->cursor());
    w->setToolTip(tmpl->toolTip());
    // Dynamic properties are copied too, "Index" included; the grid loader overwrites it
    // afterwards.
    const auto dyn = tmpl->dynamicPropertyNames();
    for (const QByteArray& name : dyn)
        w->setProperty(name.constData(), tmpl->property(name.constData()));
    return w;
}

void LoadControlGridWidgets(int lRows, int lCols, QList<QWidget*>& array, int lGap, bool bVisible,
                            const std::function<QWidget*(QWidget*)>& cloner)
{
    if (array.isEmpty() || !array.first()) return;
    QWidget* tmpl = array.first();
    tmpl->hide();
    SetControlIndex(tmpl, 0);
    // Unloading may run inside a click of one of these elements: they go
    // once the event is over.
    for (int i = 1; i < array.size(); ++i) {
        if (array[i]) {
            array[i]->hide();
            array[i]->deleteLater();
        }
    }
    // Only the template remains; with no rows or no columns, no grid is built.
    array.resize(1);
    if (lRows <= 0 || lCols <= 0) return;
    // Every slot starts as nullptr, so a copy that fails leaves a null element.
    array.resize(1 + lRows * lCols, nullptr);
    const QRect t = tmpl->geometry();
    for (int c = 1; c <= lCols; ++c) {
        for (int r = 1; r <= lRows; ++r) {
            // With lCols 3, row 2 column 1 is element 1 + 3 = 4.
            const int i = c + (r - 1) * lCols;
            QWidget* w = cloner ? cloner(tmpl) : CloneControl(tmpl);
            if (!w) continue; // a failing step is skipped
            SetControlIndex(w, i);
            // A template at (10, 20), 100 x 50, with gap 5: column 2 row 3 lands at x 10 + 105 =
            // 115, y 20 + 2 * 55 = 130.
            w->setGeometry(t.x() + (c - 1) * (t.width() + lGap), t.y() + (r - 1) * (t.height() + lGap),
                           t.width(), t.height());
            w->setVisible(bVisible);
            array[i] = w;
        }
    }
}
