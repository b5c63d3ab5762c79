#include "cPictureCache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>

cPictureCache::cPictureCache(qint64 maxBytes) : m_pictures(int(qMax<qint64>(1, maxBytes / 1024))) {}

QPixmap cPictureCache::picture(const QString& path, const QSize& box)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    // The key is what the picture is and where it goes, not its file's name
    // or time: a file written again with the same bytes is the same picture.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(data);
    const QByteArray key =
        hash.result() + QByteArray::number(box.width()) + 'x' + QByteArray::number(box.height());
    if (const QPixmap* shown = m_pictures.object(key)) return *shown;

    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Decode straight to the size shown where the format can (a photo of a
    // few thousand pixels never lies in memory at full size).
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize bounds = turned ? box.transposed() : box;
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > bounds.width() || full.height() > bounds.height()))
        reader.setScaledSize(full.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) return {};
    ++m_decodes;
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    auto* shown = new QPixmap(QPixmap::fromImage(std::move(image)));
    const QPixmap result = *shown;
    const qint64 cost = (qint64(shown->width()) * shown->height() * shown->depth() / 8 + 1023) / 1024;
    // A picture larger than the whole bound is shown, not kept.
    m_pictures.insert(key, shown, int(qMax<qint64>(1, cost)));
    return result;
}
