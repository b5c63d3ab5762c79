#include "modBackground.h"

#include "modControls.h"
#include "SiteFiles.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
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
    static PictureAsItIs asItIs;
    picBackGround->installEventFilter(&asItIs);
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
    QPixmap picture;
    const QString file = FormBackgroundFile(form);
    if (QFileInfo::exists(file)) {
        if (!picture.load(file)) return;
    } else {
        if (!loadDefault(defaultDialog(), QStringLiteral("Default.bmp"))) return;
        picture = defaultDialog();
    }
    setBackgroundPixmap(form, placed(picture, form->size(), form->palette().color(QPalette::Window)));
    const auto labels = form->findChildren<QLabel*>(QStringLiteral("lblBack"));
    for (QLabel* l : labels) {
        l->setAutoFillBackground(false);
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setStyleSheet(QStringLiteral("background: transparent;"));
    }
}

void ResetBackgroundCache()
{
    defaultFull() = QPixmap();
    defaultDialog() = QPixmap();
}
