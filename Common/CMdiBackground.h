#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRgb>

#include <QLabel>
#include <QWidget>

// Paints the background of a window: a plain colour or a gradient of 64
// bands between two colours, with an optional picture over it (centred,
// tiled or stretched). The image is drawn on a hidden surface named
// "mdiBackPicture" that the painter adds to its client, and handed to the
// client as its background (an MDI area's background brush, else the
// window brush of its palette). It repaints on every resize of the client
// that does not leave it minimised. The client keeps the last image when
// the painter goes.
//
// Owners set Client, the colours, BackStyle, GraphicPosition and Graphic,
// then AutoRefresh true last, so that all of it is painted once.
class CMdiBackground : public QObject
{
    Q_OBJECT

public:
    // The application-workspace system colour, both colours' start value.
    static constexpr int kAppWorkspace = int(0x8000000C);
    enum Position
    {
        Centered = 1,
        Tiled = 2,
        Stretched = 3
    };

    explicit CMdiBackground(QObject* parent = nullptr);
    ~CMdiBackground() override;

    void setAutoRefresh(bool NewVal);
    bool AutoRefresh() const { return m_autoRefresh; }
    // 0 plain colour 0, any other value the gradient.
    void setBackStyle(int NewVal);
    int BackStyle() const { return m_backStyle; }
    // Detaches from the current client, attaches to the new one and paints
    // it at once, whatever AutoRefresh says. nullptr leaves the painter idle.
    void setClient(QWidget* NewClient);
    QWidget* Client() const { return m_client; }
    // Which 0 or 1; any other Which stores nothing (and reads 0).
    void setColor(int Which, int NewVal);
    int Color(int Which) const;
    void setGraphic(const QPixmap& NewPict);
    QPixmap Graphic() const { return m_picture; }
    // Centered, Tiled or Stretched; any other value draws no picture.
    void setGraphicPosition(int NewVal);
    int GraphicPosition() const { return m_position; }
    void Refresh();

    // The image last painted on the surface (null before any paint).
    QImage Image() const;
    // The 64 band colours from colour 0 (band 1, top) towards colour 1.
    static QList<QRgb> ColorTable(int color0, int color1);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void detach();
    void fit();
    void paint();
    void changed();

    QPointer<QWidget> m_client;
    QPointer<QLabel> m_surface;
    QPixmap m_picture;
    bool m_autoRefresh = false;
    int m_color[2] = {kAppWorkspace, kAppWorkspace};
    int m_backStyle = 0;
    int m_position = 0;
};
