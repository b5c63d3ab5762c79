/*
 * Reads, stores and exports a dish's picture in mn_MenuImage over the shared dictionary
 * connection. Load fills the dish code, path and bytes that ExtractImage later writes to disk.
 * Save upserts a row without touching the loaded fields, so a Load must follow before extracting
 * the new picture.
 */
#include "cMenuImage.h"

#include "CDictSystem.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

bool cMenuImage::Load(const QString& menuID)
{
    m_error.clear();
    m_menuID.clear();
    m_file.clear();
    m_data.clear();
    QSqlQuery q(CDictSystem::connection());
    q.prepare(QStringLiteral("SELECT MenuID, ImageFile, ImageData FROM mn_MenuImage WHERE MenuID = ?"));
    q.addBindValue(menuID);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    // No row is not an error: the answer is false with lastError left empty.
    if (!q.next()) return false;
    m_menuID = q.value(0).toString();
    m_file = q.value(1).toString();
    m_data = q.value(2).toByteArray();
    return true;
}

QString cMenuImage::ExtractImage(const QString& folder) const
{
    // Without stored bytes the stored path is the answer, even when it is empty.
    if (m_data.isEmpty()) return m_file;
    // The dish code becomes a file name: keep only safe characters.
    QString name;
    for (QChar c : m_menuID)
        name += (c.isLetterOrNumber() || c == '-' || c == '_') ? c : QChar('_');
    // Each character maps to exactly one character, so the name is empty only when the dish code
    // is.
    if (name.isEmpty()) {
        m_error = QStringLiteral("no dish loaded");
        return {};
    }
    if (!QDir().mkpath(folder)) {
        m_error = QStringLiteral("cannot create %1").arg(folder);
        return {};
    }
    const QString path = QDir(folder).filePath(QStringLiteral("menu_%1.img").arg(name));
    // A picture already written out stays as it is: every look at a dish
    // passes here, and a rewrite would make an unchanged picture look new.
    QFile old(path);
    // A missing file reports size 0, which differs from the non-empty data, so it goes on to be
    // written.
    if (old.size() == m_data.size() && old.open(QIODevice::ReadOnly) && old.readAll() == m_data) return path;
    old.close();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write never leaves half a picture.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(m_data) != m_data.size() || !f.commit()) {
        m_error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return {};
    }
    return path;
}

bool cMenuImage::Save(const QString& menuID, const QString& file, const QByteArray& data)
{
    m_error.clear();
    QSqlQuery q(CDictSystem::connection());
    q.prepare(QStringLiteral("INSERT INTO mn_MenuImage (MenuID, ImageFile, ImageData) VALUES (?, ?, ?) "
                             "ON CONFLICT (MenuID) DO UPDATE SET ImageFile = excluded.ImageFile, "
                             "ImageData = excluded.ImageData"));
    q.addBindValue(menuID);
    q.addBindValue(file);
    // Empty data is bound as a null blob, which Load reads back as empty, so ExtractImage then
    // answers the stored path.
    q.addBindValue(data.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(data));
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    return true;
}
