#pragma once

#include <QByteArray>
#include <QCache>
#include <QPixmap>
#include <QSize>
#include <QString>

// Dish pictures as the ordering screen shows them: each picture decoded
// once per content, at the size it is shown (a larger one shrunk into the
// box with its proportions kept, a smaller one at its own size), and the
// pictures least recently shown dropped once together they pass a bound.
// A till browses pictures all shift long; its memory must not grow with them.
class cPictureCache
{
public:
    explicit cPictureCache(qint64 maxBytes = 24 * 1024 * 1024);

    // The picture in the file, fitted into box; a null pixmap when the file
    // cannot be read as a picture.
    QPixmap picture(const QString& path, const QSize& box);

    int count() const { return int(m_pictures.count()); }
    // Bytes the decoded pictures hold, and the bound.
    qint64 bytes() const { return qint64(m_pictures.totalCost()) * 1024; }
    qint64 maxBytes() const { return qint64(m_pictures.maxCost()) * 1024; }
    // Decodes so far (a picture seen again is not decoded again).
    int decodes() const { return m_decodes; }

private:
    QCache<QByteArray, QPixmap> m_pictures; // cost in KiB
    int m_decodes = 0;
};
