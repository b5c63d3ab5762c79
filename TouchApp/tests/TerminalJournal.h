#pragma once

// What a terminal of the two-terminal run did, one JSON object a line, so
// the test can check the database against it afterwards. Each line has
// "act" (what was tried), "outcome" ("done", "refused" or "fault"), and the
// fields of that act: "table", "bill", "item", "dishes" (menu ID to amount
// sent), "amount", "due", "paid", "change", "detail" (the texts shown).

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace TerminalJournal {

inline const QString Done = QStringLiteral("done");
inline const QString Refused = QStringLiteral("refused");
inline const QString Fault = QStringLiteral("fault");

class Writer
{
public:
    explicit Writer(const QString& path) : m_file(path)
    {
        m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    }
    bool isOpen() const { return m_file.isOpen(); }
    // Written through at once: a worker that crashes leaves what it did.
    void add(const QJsonObject& entry)
    {
        m_file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
        m_file.flush();
    }

private:
    QFile m_file;
};

// Every entry of a journal; a line that is no JSON object comes back as a
// fault entry naming it.
inline QList<QJsonObject> read(const QString& path)
{
    QList<QJsonObject> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty()) continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            out << doc.object();
        else
            out << QJsonObject{{"act", "journal"}, {"outcome", Fault}, {"detail", QString::fromUtf8(line)}};
    }
    return out;
}

} // namespace TerminalJournal
