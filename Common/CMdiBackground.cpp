/*
 * Holds the painting settings (colours, style, picture, position) and a hidden QLabel surface
 * created as a child of the client. setClient moves the event filter and the surface to a new
 * client; fit sizes the surface; paint renders a pixmap and hands it to the client as its
 * background. Setters go through changed(), which paints only while AutoRefresh is on, but
 * setClient and every resize of the client paint regardless. Both pointers are QPointers that drop
 * to null when their widget is destroyed elsewhere, and every step checks them first.
 */
#include "CMdiBackground.h"

#include "OleColor.h"

#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace {
const QString kSurfaceName = QStringLiteral("mdiBackPicture");
// The number of solid gradient bands, and also the divisor of the colour steps in ColorTable.
constexpr int kBands = 64;
} // namespace

CMdiBackground::CMdiBackground(QObject* parent) : QObject(parent) {}

// detach deletes the surface but never resets the client's background brush or palette, so the
// client keeps showing the last image.
CMdiBackground::~CMdiBackground()
{
    m_picture = QPixmap();
    detach();
}

void CMdiBackground::setAutoRefresh(bool NewVal)
{
    m_autoRefresh = NewVal;
    // Turning AutoRefresh on paints once straight away; turning it off paints nothing and leaves
    // the last image in place.
    if (NewVal) paint();
}

void CMdiBackground::setBackStyle(int NewVal)
{
    m_backStyle = NewVal;
    changed();
}

void CMdiBackground::setClient(QWidget* NewClient)
{
    detach();
    m_client = NewClient;
    // The filter goes on before attach, so every later resize of this client reaches eventFilter;
    // detach takes it off again.
    if (m_client) m_client->installEventFilter(this);
    attach();
}

void CMdiBackground::setColor(int Which, int NewVal)
{
    // An out-of-range Which stores nothing but still goes through changed(), repainting with the
    // same colours.
    if (Which == 0 || Which == 1) m_color[Which] = NewVal;
    changed();
}

int CMdiBackground::Color(int Which) const
{
    return Which == 0 || Which == 1 ? m_color[Which] : 0;
}

void CMdiBackground::setGraphic(const QPixmap& NewPict)
{
    m_picture = NewPict;
    changed();
}

void CMdiBackground::setGraphicPosition(int NewVal)
{
    m_position = NewVal;
    changed();
}

void CMdiBackground::Refresh()
{
    paint();
}

QImage CMdiBackground::Image() const
{
    if (!m_surface) return QImage();
    return m_surface->pixmap().toImage();
}

QList<QRgb> CMdiBackground::ColorTable(int color0, int color1)
{
    const QColor c0 = OleToColor(color0);
    const QColor c1 = OleToColor(color1);
    // Integer division truncates toward zero: the last band stops short of
    // colour 1 unless a channel's difference is a multiple of 64.
    const int stepR = (c0.red() - c1.red()) / kBands;
    const int stepG = (c0.green() - c1.green()) / kBands;
    const int stepB = (c0.blue() - c1.blue()) / kBands;
    QList<QRgb> table;
    table.reserve(kBands);
    // Band i is colour 0 minus i steps. For example, red going from 255 to 0 gives a step of 3 and
    // band 63 a red of 66, while red going from 0 to 255 gives a step of -3 and band 63 a red of
    // 189.
    for (int i = 0; i < kBands; ++i)
        table << qRgb(c0.red() - i * stepR, c0.green() - i * stepG, c0.blue() - i * stepB);
    return table;
}

bool CMdiBackground::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the client repaint, and not while its top-level window is minimised. The
    // base result is returned, so the event is never swallowed.
    if (watched == m_client && event->type() == QEvent::Resize && !m_client->window()->isMinimized()) fit();
    return QObject::eventFilter(watched, event);
}

void CMdiBackground::changed()
{
    if (m_autoRefresh) paint();
}

void CMdiBackground::attach()
{
    if (!m_client) return;
    // Because the surface is a child of the client, it is destroyed together with the client, and
    // m_surface then reads null.
    auto* surface = new QLabel(m_client);
    surface->setObjectName(kSurfaceName);
    // Never shown: it only keeps the image the client is given.
    surface->setAttribute(Qt::WA_DontShowOnScreen);
    surface->hide();
    surface->setFrameShape(QFrame::NoFrame);
    m_surface = surface;
    fit();
}

void CMdiBackground::detach()
{
    // Without a client there is nothing to undo, since a surface is only ever created inside a
    // client.
    if (!m_client) return;
    m_client->removeEventFilter(this);
    // If the client has already destroyed the surface, data() is null and delete does nothing.
    delete m_surface.data();
    m_surface = nullptr;
    m_client = nullptr;
}

void CMdiBackground::fit()
{
    if (!m_surface || !m_client) return;
    // One scroll bar larger each way, so the image still covers the client
    // while an MDI area shows its scroll bars.
    const int extent = m_client->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_client);
    m_surface->setGeometry(0, 0, m_client->width() + extent, m_client->height() + extent);
    paint();
}

void CMdiBackground::paint()
{
    if (!m_surface || !m_client) return;
    const int SW = m_surface->width();
    const int SH = m_surface->height();
    // A surface of zero size still gets a 1x1 pixmap, so the painter always has a device to draw
    // on.
    QPixmap image(qMax(SW, 1), qMax(SH, 1));
    {
        QPainter p(&image);
        if (m_backStyle == 0) {
            p.fillRect(image.rect(), OleToColor(m_color[0]));
        } else {
            const QList<QRgb> table = ColorTable(m_color[0], m_color[1]);
            for (int i = 0; i < kBands; ++i) {
                // Band edges are rounded from i*SH/64, so the bands meet without gaps even when SH
                // is not a multiple of 64. For SH 100, band 0 runs from 0 to 2 and band 1 from 2
                // to 3.
                const int top = int(qRound64(qint64(i) * SH / double(kBands)));
                const int bottom = int(qRound64(qint64(i + 1) * SH / double(kBands)));
                p.fillRect(QRect(0, top, image.width(), bottom - top), QColor(table[i]));
            }
        }
        const int w = m_picture.width();
        const int h = m_picture.height();
        // A picture without size has nothing to draw (and would divide the
        // tiling by zero).
        if (!m_picture.isNull() && w > 0 && h > 0) {
            switch (m_position) {
            case Centered:
                // The halving truncates toward zero: a larger picture is cut evenly.
                p.drawPixmap((SW - w) / 2, (SH - h) / 2, m_picture);
                break;
            case Tiled:
                // The <= bounds draw one extra column and row, so partial tiles cover the right
                // and bottom edges. For SW 250 and w 100, tiles are drawn at x 0, 100 and 200.
                for (int i = 0; i <= SW / w; ++i)
                    for (int j = 0; j <= SH / h; ++j)
                        p.drawPixmap(i * w, j * h, m_picture);
                break;
            case Stretched:
                p.drawPixmap(QRect(0, 0, SW, SH), m_picture);
                break;
            default:
                break;
            }
        }
    }
    m_surface->setPixmap(image);

    // Hand-over, also without a picture.
    if (auto* mdi = qobject_cast<QMdiArea*>(m_client.data())) {
        // An MDI area paints its own background brush, so the image goes there rather than into
        // the palette.
        mdi->setBackground(QBrush(image));
    } else {
        // Any other widget gets the image as its Window brush, and autoFillBackground makes it
        // paint that brush.
        QPalette pal = m_client->palette();
        pal.setBrush(QPalette::Window, QBrush(image));
        m_client->setPalette(pal);
        m_client->setAutoFillBackground(true);
    }
    m_client->update();
}
