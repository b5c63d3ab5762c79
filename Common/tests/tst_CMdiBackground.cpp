/*
 * Qt Test cases for CMdiBackground. Each test attaches a plain QWidget or a QMdiArea through
 * setClient. It then reads back either the object's Image() or the texture of the brush handed to
 * the client, so both what was painted and what was handed over are checked. The hidden surface
 * label is the client size plus one scroll-bar extent each way, so tests size forms by the extent
 * their style reports rather than by fixed numbers. Colours are ints with red in the low byte.
 * Painting happens on setClient, on Refresh, or on each change once auto refresh is on.
 */
#include "CMdiBackground.h"

#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QStyle>
#include <QTest>

namespace {

// A picture of one colour with a marked top-left pixel.
QPixmap picture(int w, int h, QColor fill = Qt::red)
{
    QPixmap pm(w, h);
    pm.fill(fill);
    return pm;
}

int extentOf(QWidget* w)
{
    // The style's scroll-bar width; the surface exceeds the client by this much in each direction.
    return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
}

QRgb clientPixel(QWidget* client, int x, int y)
{
    // The picture handed to a plain widget is the texture of its palette's Window brush.
    return client->palette().brush(QPalette::Window).textureImage().pixel(x, y);
}

// Per the tests' own colour notes, 0x0000FF is red, 0x00FF00 green and 0xFF0000 blue.
constexpr int kWhite = 0xFFFFFF;
constexpr int kBlack = 0x000000;

} // namespace

class tst_CMdiBackground : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsIdle()
    {
        CMdiBackground bg;
        QCOMPARE(bg.Client(), nullptr);
        QCOMPARE(bg.AutoRefresh(), false);
        QCOMPARE(bg.Color(0), CMdiBackground::kAppWorkspace);
        QCOMPARE(bg.Color(1), CMdiBackground::kAppWorkspace);
        QCOMPARE(bg.BackStyle(), 0);
        QCOMPARE(bg.GraphicPosition(), 0);
        // Idle: values are stored, nothing is painted.
        bg.setAutoRefresh(true);
        bg.setColor(0, 0x0000FF);
        QCOMPARE(bg.Color(0), 0x0000FF);
        QVERIFY(bg.Image().isNull());
    }

    void clientPaintsAtOnceLaterChangesWaitForRefresh()
    {
        QWidget form;
        form.resize(200, 100);
        CMdiBackground bg;
        bg.setColor(0, 0x0000FF); // red
        bg.setClient(&form);
        auto* surface = form.findChild<QLabel*>(QStringLiteral("mdiBackPicture"));
        QVERIFY(surface);
        QVERIFY(surface->isHidden());
        // setClient paints at once. The label is hidden and sized to the client plus the extent,
        // and the brush already shows colour 0.
        QCOMPARE(surface->size(), QSize(200 + extentOf(&form), 100 + extentOf(&form)));
        QCOMPARE(QColor(clientPixel(&form, 10, 10)), QColor(Qt::red));

        bg.setColor(0, 0x00FF00); // green, not painted yet
        QCOMPARE(QColor(clientPixel(&form, 10, 10)), QColor(Qt::red));
        // With auto refresh off, only Refresh brings the stored colour onto the client.
        bg.Refresh();
        QCOMPARE(QColor(clientPixel(&form, 10, 10)), QColor(Qt::green));
        bg.setAutoRefresh(true);
        bg.setColor(0, 0xFF0000); // blue, painted at once
        QCOMPARE(QColor(clientPixel(&form, 10, 10)), QColor(Qt::blue));
    }

    void colorWhichOutsideIgnored()
    {
        CMdiBackground bg;
        // Index 2 lies outside the two colours: setting it changes nothing, and reading it gives
        // 0.
        bg.setColor(2, 0x123456);
        QCOMPARE(bg.Color(2), 0);
        QCOMPARE(bg.Color(0), CMdiBackground::kAppWorkspace);
        QCOMPARE(bg.Color(1), CMdiBackground::kAppWorkspace);
    }

    void colorTable_data()
    {
        QTest::addColumn<int>("c0");
        QTest::addColumn<int>("c1");
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("last");
        // Every row expects 64 entries. The expected ends fit a step of the channel difference
        // divided by 64, rounded down. For white to black the step is 255/64 = 3, so entry 63 is
        // 255 − 3×63 = 66. For 0x10 to 0x20 the step is 16/64 = 0, so the colour never moves.
        QTest::newRow("white to black") << kWhite << kBlack << QColor(255, 255, 255) << QColor(66, 66, 66);
        QTest::newRow("black to white") << kBlack << kWhite << QColor(0, 0, 0) << QColor(189, 189, 189);
        QTest::newRow("difference under 64 stays") << 0x101010 << 0x202020 << QColor(16, 16, 16)
                                                    << QColor(16, 16, 16);
        QTest::newRow("one channel, three steps a band") << 0x0000FF << 0x00003F << QColor(255, 0, 0)
                                                   << QColor(66, 0, 0);
        // kAppWorkspace is no literal colour; the table uses it as 128 grey.
        QTest::newRow("system colour translated") << CMdiBackground::kAppWorkspace
                                                  << CMdiBackground::kAppWorkspace << QColor(128, 128, 128)
                                                  << QColor(128, 128, 128);
    }
    void colorTable()
    {
        QFETCH(int, c0);
        QFETCH(int, c1);
        QFETCH(QColor, first);
        QFETCH(QColor, last);
        const QList<QRgb> t = CMdiBackground::ColorTable(c0, c1);
        QCOMPARE(t.size(), 64);
        QCOMPARE(QColor(t.first()), first);
        QCOMPARE(QColor(t.last()), last);
    }

    void gradientBandsTopToBottom_data()
    {
        QTest::addColumn<int>("backStyle");
        QTest::newRow("1") << 1;
        // A BackStyle of 5 must paint the same gradient as 1.
        QTest::newRow("5 is a gradient too") << 5;
    }
    void gradientBandsTopToBottom()
    {
        QFETCH(int, backStyle);
        QWidget form;
        // A 640-pixel-high surface gives 64 bands of 10 pixels. Pixel 15 is in the second band,
        // one step of 3 below white, and pixel 639 is in the last band, 66 grey.
        form.resize(100, 640 - extentOf(&form));
        CMdiBackground bg;
        bg.setClient(&form);
        bg.setColor(0, kWhite);
        bg.setColor(1, kBlack);
        bg.setBackStyle(backStyle);
        // Turning auto refresh on repaints at once with the colours and style set before.
        bg.setAutoRefresh(true);
        const QImage img = bg.Image();
        QCOMPARE(img.height(), 640);
        QCOMPARE(QColor(img.pixel(5, 0)), QColor(255, 255, 255));
        QCOMPARE(QColor(img.pixel(5, 15)), QColor(252, 252, 252)); // band 2
        QCOMPARE(QColor(img.pixel(5, 639)), QColor(66, 66, 66));
    }

    void noPictureStillHandedOver_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("withPicture");
        // With positions 0 and 4 and a 20×20 picture, and with centring or tiling and a null
        // picture, colour 0 is expected over the whole image. The client still gets the brush in
        // every case.
        QTest::newRow("position 0") << 0 << true;
        QTest::newRow("position 4") << 4 << true;
        QTest::newRow("no picture, centred") << 1 << false;
        QTest::newRow("zero-size picture, tiled") << 2 << false;
    }
    void noPictureStillHandedOver()
    {
        QFETCH(int, position);
        QFETCH(bool, withPicture);
        QWidget form;
        form.resize(120, 80);
        CMdiBackground bg;
        bg.setColor(0, 0x00FF00);
        bg.setGraphicPosition(position);
        bg.setGraphic(withPicture ? picture(20, 20) : QPixmap());
        bg.setClient(&form);
        const QImage img = bg.Image();
        for (const QPoint p : {QPoint(0, 0), QPoint(60, 40), QPoint(119, 79)})
            QCOMPARE(QColor(img.pixel(p)), QColor(Qt::green));
        // autoFillBackground makes the client draw its Window brush.
        QVERIFY(form.autoFillBackground());
        QCOMPARE(QColor(clientPixel(&form, 60, 40)), QColor(Qt::green));
    }

    void centredLargerPictureCutEvenly()
    {
        QWidget form;
        form.resize(100, 100);
        const int e = extentOf(&form);
        const int SW = 100 + e;
        // Red picture 40 wider than the surface, with blue outer columns.
        QPixmap pm(SW + 40, 10);
        pm.fill(Qt::red);
        {
            QPainter p(&pm);
            p.fillRect(0, 0, 20, 10, Qt::blue);
            p.fillRect(SW + 20, 0, 20, 10, Qt::blue);
        }
        CMdiBackground bg;
        bg.setGraphic(pm);
        bg.setGraphicPosition(CMdiBackground::Centered);
        bg.setClient(&form);
        const QImage img = bg.Image();
        // The surface is 100 + e high and the picture 10, so centring puts its top at (100 + e −
        // 10) / 2, and +5 is its middle row.
        const int y = (100 + e - 10) / 2 + 5;
        // Exactly the blue columns are cut: red from the first to the last pixel.
        QCOMPARE(QColor(img.pixel(0, y)), QColor(Qt::red));
        // Forty extra columns are cut 20 a side, exactly the blue margins. Cutting one column too
        // many or too few on a side would leave blue at column 0 or SW − 1.
        QCOMPARE(QColor(img.pixel(SW - 1, y)), QColor(Qt::red));
    }

    void tiledAndStretched()
    {
        QWidget form;
        const int e = extentOf(&form);
        form.resize(40 - e, 40 - e); // surface 40 x 40
        QPixmap tile(10, 10);
        tile.fill(Qt::white);
        {
            QPainter p(&tile);
            p.fillRect(0, 0, 1, 1, Qt::black);
        }
        CMdiBackground bg;
        bg.setColor(0, 0x00FF00);
        bg.setGraphic(tile);
        bg.setGraphicPosition(CMdiBackground::Tiled);
        bg.setClient(&form);
        QImage img = bg.Image();
        // Each tile starts at a multiple of 10, so every tile's black corner and white middle
        // repeat across the 40×40 surface.
        for (int x = 0; x < 40; x += 10)
            for (int y = 0; y < 40; y += 10) {
                QCOMPARE(QColor(img.pixel(x, y)), QColor(Qt::black));
                QCOMPARE(QColor(img.pixel(x + 5, y + 5)), QColor(Qt::white));
            }

        // Stretched scales the 3×3 picture from corner to corner. Refresh is needed because auto
        // refresh is off.
        bg.setGraphicPosition(CMdiBackground::Stretched);
        bg.setGraphic(picture(3, 3, Qt::blue));
        bg.Refresh();
        img = bg.Image();
        QCOMPARE(QColor(img.pixel(0, 0)), QColor(Qt::blue));
        QCOMPARE(QColor(img.pixel(39, 39)), QColor(Qt::blue));
    }

    void resizeRefitsUnlessMinimised()
    {
        QWidget form;
        form.resize(100, 100);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        CMdiBackground bg;
        bg.setClient(&form);
        auto* surface = form.findChild<QLabel*>(QStringLiteral("mdiBackPicture"));
        const int e = extentOf(&form);

        // A resize refits the label to the new client size plus the extent, and the label stays
        // hidden.
        form.resize(150, 120);
        QCOMPARE(surface->size(), QSize(150 + e, 120 + e));
        QVERIFY(!surface->isVisible());

        // While minimised, a resize leaves the surface at its last size; once restored, the next
        // resize refits it.
        form.setWindowState(Qt::WindowMinimized);
        form.resize(300, 300);
        QCOMPARE(surface->size(), QSize(150 + e, 120 + e));
        form.setWindowState(Qt::WindowNoState);
        form.resize(310, 300);
        QCOMPARE(surface->size(), QSize(310 + e, 300 + e));
    }

    void mdiAreaGetsTheBrush()
    {
        QMdiArea area;
        area.resize(80, 60);
        CMdiBackground bg;
        bg.setColor(0, 0xFF0000);
        bg.setClient(&area);
        // A QMdiArea gets the picture as its background brush, not through its palette.
        QCOMPARE(QColor(area.background().textureImage().pixel(5, 5)), QColor(Qt::blue));
    }

    void releaseRemovesSurfaceAndKeepsImage()
    {
        QWidget form;
        form.resize(50, 50);
        {
            // Destroying the object removes its label but leaves the last brush, so the form stays
            // red.
            CMdiBackground bg;
            bg.setColor(0, 0x0000FF);
            bg.setClient(&form);
            QCOMPARE(form.findChildren<QLabel*>(QStringLiteral("mdiBackPicture")).size(), 1);
        }
        QCOMPARE(form.findChildren<QLabel*>(QStringLiteral("mdiBackPicture")).size(), 0);
        QCOMPARE(QColor(clientPixel(&form, 5, 5)), QColor(Qt::red));

        // A new object can attach to the same form and adds one label again.
        CMdiBackground next;
        next.setClient(&form);
        QCOMPARE(form.findChildren<QLabel*>(QStringLiteral("mdiBackPicture")).size(), 1);
        // Moving to no client detaches.
        next.setClient(nullptr);
        QCOMPARE(form.findChildren<QLabel*>(QStringLiteral("mdiBackPicture")).size(), 0);
    }

    void clientDestroyedFirst()
    {
        CMdiBackground bg;
        {
            QWidget form;
            bg.setClient(&form);
        }
        // The object follows its client's destruction and drops the pointer, so a later Refresh
        // has nothing to paint.
        QCOMPARE(bg.Client(), nullptr);
        bg.Refresh(); // idle, no crash
    }
};

QTEST_MAIN(tst_CMdiBackground)
#include "tst_CMdiBackground.moc"
