#include "AppPath.h"
#include "frmAccounts.h"
#include "frmCheckOut.h"
#include "frmLogin.h"
#include "frmMenuName.h"
#include "mod_fc_Picture.h"
#include "mod_fc_String.h"
#include "modBackground.h"
#include "modControls.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Notes the palette each drawing the style caches (buttons, combo boxes,
// header sections, scroll bars) is drawn with: it caches it under that
// palette's key.
class CachedDrawings : public QProxyStyle
{
public:
    struct Drawing
    {
        qint64 paletteKey;
        bool overPicture; // drawn as on a picture (a picture window brush)
    };
    mutable QList<Drawing> drawings;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_PushButton || element == CE_HeaderSection) note(option);
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (control == CC_ComboBox || control == CC_ScrollBar) note(option);
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    QSet<qint64> keys() const
    {
        QSet<qint64> k;
        for (const Drawing& d : drawings)
            k.insert(d.paletteKey);
        return k;
    }

private:
    void note(const QStyleOption* option) const
    {
        drawings.append({option->palette.cacheKey(), option->palette.window().style() == Qt::TexturePattern});
    }
};

// Screen fitting, control grids, backgrounds, picture fitting and text
// widths.
class tst_TouchKit : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    void writeBmp(const QString& name, const QColor& colour, QSize size = QSize(64, 48))
    {
        QDir(m_dir.path()).mkpath("Background");
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        img.setPixelColor(10, 20, Qt::yellow); // a mark to find after copying
        QVERIFY(img.save(m_dir.filePath("Background/" + name), "BMP"));
    }
    // A form of that name and size with its own picture (darkCyan, the
    // mark at (10, 20)) loaded behind it; the picture's label.
    QLabel* formWithPicture(QWidget& form, const QString& name, QSize size)
    {
        writeBmp(name.mid(3) + ".bmp", Qt::darkCyan, size);
        form.setObjectName(name);
        form.resize(size);
        auto* pic = new QLabel(&form);
        return LoadBackground(pic, &form) ? pic : nullptr;
    }
    void clearBackgrounds()
    {
        QDir(m_dir.filePath("Background")).removeRecursively();
        ResetBackgroundCache();
    }

private Q_SLOTS:
    void initTestCase() { SetAppPath(m_dir.path()); }
    void init() { clearBackgrounds(); }

    void scaleForm_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("button"); // from 102 x 76 at (10, 20)
        QTest::addColumn<qreal>("font10"); // a 10-point bold font
        QTest::addColumn<bool>("bold10");
        QTest::addColumn<qreal>("font12");
        QTest::addColumn<QSize>("form"); // from 600 x 400
        QTest::newRow("1024x768 unchanged")
            << QSize(1024, 768) << QRect(10, 20, 102, 76) << 10.0 << true << 12.0 << QSize(600, 400);
        QTest::newRow("800x600") << QSize(800, 600) << QRect(8, 16, 80, 59) << 8.0 << false << 9.375
                                 << QSize(469, 313);
        QTest::newRow("1280x1024 fonts by the smaller")
            << QSize(1280, 1024) << QRect(13, 27, 128, 101) << 12.5 << true << 15.0 << QSize(750, 533);
        QTest::newRow("1920x1080 wide")
            << QSize(1920, 1080) << QRect(19, 28, 191, 107) << 14.0625 << true << 16.875 << QSize(1125, 563);
    }
    void scaleForm()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, button);
        QFETCH(qreal, font10);
        QFETCH(bool, bold10);
        QFETCH(qreal, font12);
        QFETCH(QSize, form);
        QWidget f;
        f.resize(600, 400);
        auto* b = new QPushButton("确定", &f);
        b->setObjectName("cmdOK");
        b->setGeometry(10, 20, 102, 76);
        QFont small = b->font();
        small.setPointSizeF(10);
        small.setBold(true);
        b->setFont(small);
        auto* frame = new QWidget(&f);
        frame->setObjectName("fraPanel");
        frame->setGeometry(100, 100, 200, 100);
        QFont big = frame->font();
        big.setPointSizeF(12);
        frame->setFont(big);
        auto* inner = new QLabel("x", frame); // inherits the frame's font: scaled once
        inner->setObjectName("lblInner");
        inner->setGeometry(10, 10, 50, 20);
        f.move(33, 44);

        ScaleForm(&f, screen);
        QCOMPARE(b->geometry(), button);
        QCOMPARE(b->font().pointSizeF(), font10);
        QCOMPARE(b->font().bold(), bold10);
        QCOMPARE(frame->font().pointSizeF(), font12);
        QCOMPARE(inner->font().pointSizeF(), font12);
        QCOMPARE(f.size(), form);
        QCOMPARE(f.pos(), QPoint(33, 44)); // the form's own place stays
        const double kx = screen.width() / 1024.0, ky = screen.height() / 768.0;
        QCOMPARE(inner->geometry(),
                 QRect(qRound(10 * kx), qRound(10 * ky), qRound(50 * kx), qRound(20 * ky)));
    }

    void controlGrid()
    {
        QWidget f;
        auto* tmpl = new QPushButton("台", &f);
        tmpl->setObjectName("ctlTables");
        tmpl->setGeometry(5, 7, 100, 50);
        tmpl->setCheckable(true);
        QList<QPushButton*> arr{tmpl};
        LoadControlGrid(2, 3, arr, 4, true);
        QCOMPARE(arr.size(), 7);
        QVERIFY(tmpl->isHidden());
        // Numbered row by row.
        const QList<QPoint> places{{5, 7}, {109, 7}, {213, 7}, {5, 61}, {109, 61}, {213, 61}};
        for (int i = 1; i <= 6; ++i) {
            QCOMPARE(arr[i]->pos(), places[i - 1]);
            QCOMPARE(arr[i]->size(), QSize(100, 50));
            QCOMPARE(ControlIndex(arr[i]), i);
            QCOMPARE(arr[i]->objectName(), QString("ctlTables")); // one name for the array
            QVERIFY(arr[i]->isCheckable());
            QVERIFY(!arr[i]->isHidden());
        }
        // A new grid unloads the old copies.
        QPointer<QPushButton> old = arr[6];
        LoadControlGrid(1, 2, arr, 0, false);
        QCOMPARE(arr.size(), 3);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());
        QVERIFY(arr[2]->isHidden());
        QCOMPARE(arr[2]->pos(), QPoint(105, 7));
        LoadControlGrid(0, 3, arr, 0, true);
        QCOMPARE(arr.size(), 1);
    }

    void stringWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("two CJK and two digits") << "中文12" << 6;
        QTest::newRow("ascii") << "abc" << 3;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("full-width comma") << "，" << 2;
        QTest::newRow("traditional in GBK") << "點菜" << 4;
        QTest::newRow("outside GBK counts 1") << QString::fromUtf8("\xF0\x9F\x98\x80") << 1;
        QTest::newRow("latin accent") << "é" << 2; // GBK has it in two bytes
    }
    void stringWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QCOMPARE(GetStringWidth(text), width);
    }

    void fixWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("left");
        QTest::addColumn<QString>("expected");
        QTest::newRow("seven letters to 5") << "abcdefg" << 5 << true << "abcd.";
        QTest::newRow("three CJK to 4") << "宫保鸡" << 4 << true << "宫..";
        QTest::newRow("pad right") << "ab" << 5 << true << "ab   ";
        QTest::newRow("pad left") << "ab" << 5 << false << "   ab";
        QTest::newRow("blanks dropped") << "  ab  " << 4 << true << "ab  ";
        QTest::newRow("exact") << "宫保" << 4 << false << "宫保";
        QTest::newRow("mixed cut") << "A宫保鸡丁" << 6 << true << "A宫保.";
        QTest::newRow("width 0") << "abc" << 0 << true << "";
    }
    void fixWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, left);
        QFETCH(QString, expected);
        const QString got = FixWidth(text, width, left);
        QCOMPARE(got, expected);
        if (width > 0) QCOMPARE(GetStringWidth(got), width);
    }

    void fitPicture_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("center");
        QTest::addColumn<bool>("fit");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("wide picture fitted and centred")
            << QSize(400, 200) << true << true << QRect(0, 50, 200, 100);
        QTest::newRow("tall picture fitted") << QSize(100, 400) << true << true << QRect(75, 0, 50, 200);
        QTest::newRow("small picture keeps its size")
            << QSize(50, 40) << true << true << QRect(75, 80, 50, 40);
        QTest::newRow("not fitted, top-left") << QSize(400, 200) << false << false << QRect(0, 0, 400, 200);
    }
    void fitPicture()
    {
        QFETCH(QSize, picture);
        QFETCH(bool, center);
        QFETCH(bool, fit);
        QFETCH(QRect, expected);
        QWidget holder;
        holder.resize(200, 200);
        auto* img = new QLabel(&holder);
        QPixmap pm(picture);
        pm.fill(Qt::red);
        img->setPixmap(pm);
        FitPicture(&holder, img, center, fit);
        QCOMPARE(img->geometry(), expected);
        QCOMPARE(img->hasScaledContents(), fit && expected.size() != picture);
    }

    void formBackground()
    {
        QWidget form;
        form.setObjectName("frmBillInfo");
        auto* pic = new QLabel(&form);
        QCOMPARE(FormBackgroundFile(&form), m_dir.filePath("Background/BillInfo.bmp"));
        QVERIFY(!LoadBackground(pic, &form)); // no folder: the designed colours stay

        writeBmp("Background.bmp", Qt::blue);
        QVERIFY(LoadBackground(pic, &form));
        QCOMPARE(pic->pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(pic->pos(), QPoint(0, 0));

        // The default is read once: a changed file shows on the next run.
        writeBmp("Background.bmp", Qt::green);
        QVERIFY(LoadBackground(pic, &form));
        QCOMPARE(pic->pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));

        // The form's own picture, read on every call, in any letter case.
        writeBmp("billinfo.BMP", Qt::red);
        QVERIFY(LoadBackground(pic, &form));
        QCOMPARE(pic->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));

        // An unreadable picture leaves the shown one, and still counts.
        QFile bad(m_dir.filePath("Background/billinfo.BMP"));
        QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write("not a bitmap");
        bad.close();
        QVERIFY(LoadBackground(pic, &form));
        QCOMPARE(pic->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
    }

    void panelShowsTheBackgroundUnderIt()
    {
        QWidget form;
        QLabel* pic = formWithPicture(form, "frmTableStates", QSize(300, 200));
        QVERIFY(pic);
        auto* panel = new QLabel(&form);
        panel->setFrameStyle(QFrame::Box | QFrame::Plain);
        panel->setLineWidth(2);
        panel->setGeometry(6, 15, 100, 50);
        PaintBackground(panel, pic);
        const QImage painted = panel->palette().brush(QPalette::Window).texture().toImage();
        // The mark at (10, 20) of the background lies at (4, 5) of the panel.
        QCOMPARE(painted.pixelColor(4, 5), QColor(Qt::yellow));
        QCOMPARE(painted.pixelColor(20, 20), QColor(Qt::darkCyan));
    }

    // A screen disabled while busy still shows its picture as it is.
    void busyFormKeepsItsPicture()
    {
        QWidget form;
        QVERIFY(formWithPicture(form, "frmOrderMenu", QSize(120, 80)));
        for (bool enabled : {true, false, true}) {
            form.setEnabled(enabled);
            QImage shown(form.size(), QImage::Format_RGB32);
            form.render(&shown);
            QCOMPARE(shown.pixelColor(10, 20), QColor(Qt::yellow));
            QCOMPARE(shown.pixelColor(60, 40), QColor(Qt::darkCyan));
        }
    }

    void dialogBackground()
    {
        QWidget dlg;
        dlg.setObjectName("frmCancelMenu");
        dlg.resize(200, 100);
        auto* back = new QLabel(&dlg);
        back->setObjectName("lblBack");
        back->setAutoFillBackground(true);
        LoadDialogBackground(&dlg); // no pictures: the backing stays
        QVERIFY(back->autoFillBackground());

        writeBmp("Default.bmp", Qt::magenta);
        LoadDialogBackground(&dlg);
        QVERIFY(!back->autoFillBackground());
        const QImage img = dlg.grab().toImage();
        QCOMPARE(img.pixelColor(0, 0), QColor(Qt::magenta));
        QCOMPARE(img.pixelColor(10, 20), QColor(Qt::yellow));
        QVERIFY(img.pixelColor(150, 80) != QColor(Qt::magenta)); // drawn once at its size, not tiled
    }

    // A dialog made for every bill draws its buttons (and its combo box and
    // list header) with the palettes the last one drew them with, so the
    // style's cache finds its drawings instead of adding new ones for every
    // bill; over the picture they still draw as on a picture. The
    // checkout's checked subject too.
    void dialogsOfOneKindShareTheirLooks_data()
    {
        QTest::addColumn<std::function<QWidget*()>>("make");
        QTest::addColumn<bool>("picture");
        const std::function<QWidget*()> login = [] { return new frmLogin; };
        const std::function<QWidget*()> checkOut = [] {
            auto* f = new frmCheckOut;
            for (int i = 1; i <= 2; ++i) {
                f->ctlSubjects[i]->setText(QString::number(i));
                f->ctlSubjects[i]->setVisible(true);
            }
            return f;
        };
        const std::function<QWidget*()> accounts = [] { return new frmAccounts; };
        QTest::newRow("login, picture") << login << true;
        // The dish name's dialog, its screen keyboard's keys coloured one by one.
        QTest::newRow("dish name, picture")
            << std::function<QWidget*()>([] { return new frmMenuName; }) << true;
        QTest::newRow("checkout, picture") << checkOut << true;
        QTest::newRow("checkout, no picture") << checkOut << false;
        QTest::newRow("credit accounts, picture") << accounts << true;
        QTest::newRow("credit accounts, no picture") << accounts << false;
    }
    void dialogsOfOneKindShareTheirLooks()
    {
        QFETCH(std::function<QWidget*()>, make);
        QFETCH(bool, picture);
        if (picture) writeBmp("Default.bmp", Qt::darkBlue, QSize(1024, 768));
        QList<QSet<qint64>> keys;
        for (int round = 0; round < 2; ++round) {
            CachedDrawings drawings;
            std::unique_ptr<QWidget> dlg(make());
            const auto controls = dlg->findChildren<QWidget*>();
            for (QWidget* w : controls)
                w->setStyle(&drawings);
            dlg->grab();
            // A subject checked, another, the first again.
            auto* f = qobject_cast<frmCheckOut*>(dlg.get());
            for (int i : {1, 2, 1}) {
                if (!f) break;
                f->ctlSubjects[i]->setChecked(true);
                dlg->grab();
            }
            QVERIFY(!drawings.drawings.isEmpty());
            for (const CachedDrawings::Drawing& d : std::as_const(drawings.drawings))
                QCOMPARE(d.overPicture, picture);
            keys << drawings.keys();
            dlg.reset(); // before the style it draws with
        }
        QCOMPARE(keys[1] - keys[0], QSet<qint64>());
    }

    // More looks than are shared at once, all on one dialog over its
    // picture, drawn again and again: every button keeps the drawing the
    // style cached for it, however many looks there are.
    void moreLooksThanKeptKeepTheirDrawings()
    {
        writeBmp("Default.bmp", Qt::darkBlue, QSize(1024, 768));
        CachedDrawings drawings;
        QWidget dlg;
        dlg.setObjectName("frmCancelMenu");
        dlg.resize(400, 400);
        const int looks = SharedLooksKept + 16;
        for (int i = 0; i < looks; ++i) {
            auto* b = new QPushButton(QString::number(i), &dlg);
            QPalette p = b->palette();
            p.setColor(QPalette::Button, QColor(i, 128, 255 - i));
            b->setPalette(p);
            b->setGeometry(i % 10 * 40, i / 10 * 40, 38, 38);
            b->setStyle(&drawings);
        }
        LoadDialogBackground(&dlg);
        QSet<qint64> drawnBefore;
        for (int drawing = 0; drawing < 3; ++drawing) {
            drawings.drawings.clear();
            dlg.grab();
            QVERIFY(!drawings.drawings.isEmpty());
            if (drawing > 0) QCOMPARE(drawings.keys() - drawnBefore, QSet<qint64>());
            drawnBefore |= drawings.keys();
        }
    }

    // The looks of a shift move on, dialogs in one colour after another,
    // many more than are shared at once: a look drawn again, repainted or in
    // the next dialog of its colour, keeps its drawings, and a look long
    // gone is let go, so the looks kept stay as many as they were.
    void looksMoveOn()
    {
        writeBmp("Default.bmp", Qt::darkBlue, QSize(1024, 768));
        CachedDrawings drawings;
        // The keys a dialog of that colour draws with, drawn twice over.
        auto draw = [&](int colour) {
            QWidget dlg;
            dlg.setObjectName("frmCancelMenu");
            dlg.resize(200, 100);
            QPalette p = dlg.palette();
            p.setColor(QPalette::Button, QColor(colour, 128, 255 - colour));
            dlg.setPalette(p);
            for (int i = 0; i < 2; ++i) {
                auto* b = new QPushButton(QString::number(i), &dlg);
                b->setGeometry(10 + i * 90, 10, 80, 40);
                b->setStyle(&drawings);
            }
            LoadDialogBackground(&dlg);
            QList<QSet<qint64>> keys;
            for (int drawing = 0; drawing < 2; ++drawing) {
                drawings.drawings.clear();
                dlg.grab();
                keys << drawings.keys();
            }
            return keys;
        };
        const QList<QSet<qint64>> first = draw(0);
        QVERIFY(!first[0].isEmpty());
        QCOMPARE(first[1], first[0]);
        for (int colour = 1; colour < 3 * SharedLooksKept; ++colour) {
            const QList<QSet<qint64>> keys = draw(colour);
            QCOMPARE(keys[1], keys[0]);
            QCOMPARE(draw(colour), keys);
        }
        QVERIFY(!draw(0)[0].intersects(first[0]));
    }

    void shippedPicturesLoad()
    {
        const QString dir = qEnvironmentVariable("QOV_SOURCE_DIR") + "/Site/files/Background/";
        for (const char* name : {"Background.bmp", "Default.bmp"}) {
            QImage img(dir + name);
            QVERIFY2(!img.isNull(), name);
        }
    }
};

QTEST_MAIN(tst_TouchKit)
#include "tst_TouchKit.moc"
