#include "modBackground.h"

#include "modControls.h"
#include "SiteFiles.h"

#include <QChildEvent>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTreeView>
#include <QWidget>

namespace {
// Made on first use: a pixmap needs the application object.
QPixmap& defaultFull()
{
    static QPixmap pm;
    return pm;
}
QPixmap& defaultDialog()
{
    static QPixmap pm;
    return pm;
}

bool loadDefault(QPixmap& cache, const QString& name)
{
    const QString file = SiteFile(QStringLiteral("Background/") + name);
    if (!QFileInfo::exists(file)) return false;
    if (cache.isNull()) cache.load(file);
    return !cache.isNull();
}

// A picture at its own size from the top-left corner over the colour of the
// window, the way a form shows its picture (no tiling, no stretching).
QPixmap placed(const QPixmap& picture, const QSize& size, const QColor& fill)
{
    QPixmap out(size.expandedTo(QSize(1, 1)));
    out.fill(fill);
    QPainter p(&out);
    p.drawPixmap(0, 0, picture);
    return out;
}

// A screen is disabled while it is busy (a send under way) and repaints
// meanwhile; a disabled QLabel would grey a copy of its whole picture on
// every paint, and show the screen grey. The picture stays as it is.
class PictureAsItIs : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* label = static_cast<QLabel*>(watched);
        if (event->type() != QEvent::Paint || label->isEnabled()) return false;
        QPainter p(label);
        p.drawPixmap(label->contentsRect().topLeft(), label->pixmap());
        return true;
    }
};

void keepPictureAsItIs(QLabel* picture)
{
    static PictureAsItIs asItIs;
    picture->installEventFilter(&asItIs);
}

const QString kDialogPicture = QStringLiteral("picBackGround");

// One palette for each look. The style caches a control's drawing under its
// palette's key, and every palette a widget is given, or inherits from a
// parent that was given one, has a key of its own: drawn with its own
// palette, each dialog of the shift would add its controls' drawings anew.
// At most SharedLooksKept looks are kept: a new one drops the look taken
// least recently.
QPalette sharedPalette(const QPalette& look)
{
    static QList<QPalette> looks; // the look taken last first
    for (qsizetype i = 0; i < looks.size(); ++i) {
        if (looks.at(i) == look) {
            looks.move(i, 0);
            return looks.first();
        }
    }
    if (looks.size() >= SharedLooksKept) looks.removeLast();
    looks.prepend(look);
    return looks.first();
}

const QBrush& pictureBrush()
{
    static const QBrush brush = [] {
        QPixmap pm(1, 1);
        pm.fill(Qt::black);
        return QBrush(pm);
    }();
    return brush;
}

// Over a picture a control draws with a picture as its window brush (its
// dialog's, or its own), and the style outlines a control on a picture
// darker whatever the picture: one small picture stands for them all.
bool drawnOverPicture(const QWidget* w, const QPalette& palette)
{
    if (palette.window().style() == Qt::TexturePattern) return true;
    const QWidget* form = w->window();
    const auto* picture =
        form ? form->findChild<QLabel*>(kDialogPicture, Qt::FindDirectChildrenOnly) : nullptr;
    return picture && picture->isVisibleTo(form);
}

// o, made from w, draws with the shared palette of its look. kept is the
// palette w drew with last: it stays while the look does, so a repaint
// neither looks the look up nor can lose it to newer looks.
void useSharedLook(QPalette& kept, QStyleOption& o, const QWidget* w)
{
    if (drawnOverPicture(w, o.palette)) o.palette.setBrush(QPalette::Window, pictureBrush());
    const QPalette::ColorGroup group = o.palette.currentColorGroup();
    if (!(kept == o.palette)) kept = sharedPalette(o.palette);
    o.palette = kept;
    o.palette.setCurrentColorGroup(group);
}

const char* const kKeptLook = "qovSharedLook";

class SharedButtonLook : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildPolished) {
            ShareButtonLook(qobject_cast<QPushButton*>(static_cast<QChildEvent*>(event)->child()));
            return false;
        }
        auto* b = qobject_cast<QPushButton*>(watched);
        if (event->type() != QEvent::Paint || !b || b->testAttribute(Qt::WA_StyleSheet)) return false;
        // As the button draws itself, with its look's shared palette.
        QStyleOptionButton o;
        o.initFrom(b);
        o.features = QStyleOptionButton::None;
        if (b->isFlat()) o.features |= QStyleOptionButton::Flat;
        if (b->menu()) o.features |= QStyleOptionButton::HasMenu;
        if (b->autoDefault()) o.features |= QStyleOptionButton::AutoDefaultButton;
        if (b->isDefault()) o.features |= QStyleOptionButton::DefaultButton;
        if (b->isDown()) o.state |= QStyle::State_Sunken;
        if (b->isChecked()) o.state |= QStyle::State_On;
        if (!b->isFlat() && !b->isDown()) o.state |= QStyle::State_Raised;
        o.text = b->text();
        o.icon = b->icon();
        o.iconSize = b->iconSize();
        QPalette kept = b->property(kKeptLook).value<QPalette>();
        const qint64 was = kept.cacheKey();
        useSharedLook(kept, o, b);
        if (kept.cacheKey() != was) b->setProperty(kKeptLook, QVariant::fromValue(kept));
        QStylePainter p(b);
        p.drawControl(QStyle::CE_PushButton, o);
        return true;
    }
};

// A control the style caches drawings of, drawn with its look's shared
// palette as a dialog's buttons are.
template <class Control, class Option> class SharedLook : public Control
{
public:
    using Control::Control;

protected:
    void initStyleOption(Option* o) const override
    {
        Control::initStyleOption(o);
        useSharedLook(m_kept, *o, this);
    }

private:
    mutable QPalette m_kept;
};

SharedButtonLook& sharedButtonLook()
{
    static SharedButtonLook look;
    return look;
}

void setBackgroundPixmap(QWidget* w, const QPixmap& pm)
{
    QPalette pal = w->palette();
    pal.setBrush(QPalette::Window, QBrush(pm));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}
} // namespace

QString BackgroundFolder()
{
    return SiteFile(QStringLiteral("Background")) + QLatin1Char('/');
}

QString FormBackgroundFile(const QWidget* form)
{
    return SiteFile(QStringLiteral("Background/") + form->objectName().mid(3) + QStringLiteral(".bmp"));
}

bool LoadBackground(QLabel* picBackGround, QWidget* form)
{
    if (!picBackGround || !form) return false;
    const QString file = FormBackgroundFile(form);
    if (QFileInfo::exists(file)) {
        QPixmap pm;
        if (pm.load(file)) picBackGround->setPixmap(pm);
        // an unreadable picture leaves the one shown before
    } else {
        if (!loadDefault(defaultFull(), QStringLiteral("Background.bmp"))) return false;
        picBackGround->setPixmap(defaultFull());
    }
    keepPictureAsItIs(picBackGround);
    picBackGround->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picBackGround->setScaledContents(false);
    QPalette pal = picBackGround->palette();
    pal.setColor(QPalette::Window, form->palette().color(QPalette::Window));
    picBackGround->setPalette(pal);
    picBackGround->setAutoFillBackground(true);
    picBackGround->setGeometry(QRect(QPoint(0, 0), TouchScreenSize(form)));
    picBackGround->lower();
    picBackGround->show();
    picBackGround->update();
    return true;
}

void PaintBackground(QWidget* panel, QLabel* picBackGround)
{
    if (!panel || !picBackGround) return;
    const QPixmap bg = picBackGround->pixmap();
    if (bg.isNull()) return;
    const QRect inner = panel->contentsRect();
    const QRect source(panel->x() + inner.x(), panel->y() + inner.y(), inner.width(), inner.height());
    QPixmap out(panel->size().expandedTo(QSize(1, 1)));
    out.fill(panel->palette().color(QPalette::Window));
    QPainter p(&out);
    p.drawPixmap(inner.topLeft(), bg, source);
    p.end();
    setBackgroundPixmap(panel, out);
    panel->update();
}

void LoadDialogBackground(QWidget* form)
{
    if (!form) return;
    form->installEventFilter(&sharedButtonLook()); // buttons made later
    const auto buttons = form->findChildren<QPushButton*>();
    for (QPushButton* b : buttons)
        ShareButtonLook(b);
    QPixmap picture;
    const QString file = FormBackgroundFile(form);
    if (QFileInfo::exists(file)) {
        if (!picture.load(file)) return;
    } else {
        if (!loadDefault(defaultDialog(), QStringLiteral("Default.bmp"))) return;
        picture = defaultDialog();
    }
    // The picture lies on a label behind every control, not in the dialog's
    // palette: a palette of its own per dialog would give every button a new
    // palette key, and the style would cache each button's look anew for
    // every dialog of the shift instead of finding the one it drew before.
    const QPixmap shown = placed(picture, form->size(), form->palette().color(QPalette::Window));
    auto* back = form->findChild<QLabel*>(kDialogPicture, Qt::FindDirectChildrenOnly);
    if (!back) {
        back = new QLabel(form);
        back->setObjectName(kDialogPicture);
        back->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        keepPictureAsItIs(back);
    }
    back->setPixmap(shown);
    back->setGeometry(form->rect());
    back->lower();
    back->show();
    const auto labels = form->findChildren<QLabel*>(QStringLiteral("lblBack"));
    for (QLabel* l : labels) {
        l->setAutoFillBackground(false);
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setStyleSheet(QStringLiteral("background: transparent;"));
    }
    // The controls keep the picture as their window brush, as when it was
    // the dialog's own: a label that fills itself shows it from its corner,
    // frames and lists outline themselves as on a picture. No button: a
    // button draws with its shared look.
    const auto controls = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : controls) {
        if (w == back || w->isWindow() || qobject_cast<QPushButton*>(w) ||
            w->palette().isBrushSet(QPalette::Active, QPalette::Window))
            continue;
        QPalette pal = w->palette();
        pal.setBrush(QPalette::Window, QBrush(shown));
        w->setPalette(pal);
    }
}

void ShareButtonLook(QPushButton* button)
{
    if (button) button->installEventFilter(&sharedButtonLook());
}

QComboBox* SharedLookComboBox(QWidget* parent)
{
    return new SharedLook<QComboBox, QStyleOptionComboBox>(parent);
}

void ShareHeaderLook(QTreeView* list)
{
    if (!list) return;
    const QHeaderView* old = list->header();
    auto* header = new SharedLook<QHeaderView, QStyleOptionHeader>(old->orientation(), list);
    header->setSectionsMovable(old->sectionsMovable());
    header->setSectionsClickable(old->sectionsClickable());
    header->setHighlightSections(old->highlightSections());
    header->setStretchLastSection(old->stretchLastSection());
    header->setDefaultAlignment(old->defaultAlignment());
    list->setHeader(header);
}

void ResetBackgroundCache()
{
    defaultFull() = QPixmap();
    defaultDialog() = QPixmap();
}
