#pragma once

#include <QByteArray>
#include <QString>

// The picture of a dish: a stored file path and/or the picture itself.
class cMenuImage
{
public:
    // True when the dish has a picture row.
    bool Load(const QString& menuID);

    QString MenuID() const { return m_menuID; }
    // The stored path of the picture ("" when none).
    QString ImageFile() const { return m_file; }
    bool HasImageData() const { return !m_data.isEmpty(); }

    // Writes the stored picture into folder (one file per dish, named after
    // its code) and answers the file's path; the stored path when there is
    // no stored picture; "" when there is neither or the file cannot be
    // written. A file that already holds the picture is left untouched.
    QString ExtractImage(const QString& folder) const;

    // Stores a picture for the dish (replacing an earlier one).
    bool Save(const QString& menuID, const QString& file, const QByteArray& data);

    QString lastError() const { return m_error; }

private:
    QString m_menuID;
    QString m_file;
    QByteArray m_data;
    mutable QString m_error;
};
