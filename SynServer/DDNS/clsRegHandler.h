#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// A small object over a registry of keys and typed values, kept in the
// per-user settings store: set the root, key path, value name and type, then
// read or write the value, or create and delete keys and values.
//
// Key paths and value names compare case-insensitively. The key
// "Software\Microsoft\Windows\CurrentVersion\Run" (under any root) holds the
// programs that start when the user logs on: its values are XDG autostart
// entries of this user.
//
// Writes report a failure in a message box (messageSink), reads in the text
// they return ("Error: " and the error text).
class clsRegHandler
{
public:
    enum Root
    {
        HKEY_CLASSES_ROOT = 1,
        HKEY_CURRENT_CONFIG,
        HKEY_CURRENT_USER,
        HKEY_DYN_DATA,
        HKEY_LOCAL_MACHINE,
        HKEY_PERFORMANCE_DATA,
        HKEY_USERS
    };
    enum Type
    {
        REG_SZ = 1,
        REG_DWORD = 2,
        REG_BINARY = 3
    };

    void setMainKey(int root) { m_root = GetRootName(root); }
    void setSubKey(const QString& path) { m_subKey = path.trimmed(); }
    void setEntry(const QString& name) { m_entry = name.trimmed(); }
    void setKeyType(int type) { m_type = type; }

    // Writes the value by the key type. False only when the text cannot be
    // converted (a number beyond 32 bits for REG_DWORD); a store failure is
    // shown, not returned.
    bool setValue(const QString& text);
    QString Value();
    void CreateKey();
    void DeleteKey();
    void DeleteKeyValue();

    QString lastError() const { return m_lastError; }

    static QString GetRootName(int root);
    static QString GetErrorText(long code);
    static bool isRunKey(const QString& keyPath);

    // Shows a failure of a write (title, text). Tests replace it.
    static std::function<void(const QString&, const QString&)> messageSink;

    static constexpr long Ok = 0;
    static constexpr long BadKey = 2;
    static constexpr long AccessDenied = 5;
    static constexpr long InvalidParameter = 87;
    static constexpr long MoreData = 234;

private:
    struct Parsed
    {
        QString root;
        QString key;
    };
    std::optional<Parsed> ParseKeyPath(const QString& path) const;
    QString path() const { return m_root + '\\' + m_subKey; }

    QString ReadString();
    QString ReadDWord();
    QString ReadBinary();
    void WriteRaw(int type, const QByteArray& data);
    // The stored data of the value: its bytes, or an error code.
    long readRaw(QByteArray& data, int& type);
    QString fail(long code);

    QString m_root;
    QString m_subKey;
    QString m_entry;
    int m_type = 0;
    QString m_lastError;
};
