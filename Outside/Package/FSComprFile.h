#pragma once

#include <QString>

// Compresses one file into another and back (gzip). A package that was cut
// short on its way (a truncated upload) or is no gzip file at all fails its
// check on decompression, so it is never taken for a package.
class FSComprFile
{
public:
    enum Result
    {
        Ok = 0,
        SourceUnreadable = 1,
        TargetUnwritable = 2,
        Corrupt = 3, // not gzip, truncated or failing its checksum
    };

    QString SourceFile;
    QString TargetFile;

    // Both write the target whole or not at all (a failure removes it).
    void Compress();
    void Decompress();
    // Result of the last operation; 0 = success.
    int Result() const { return m_result; }

    // Whether a file is a complete gzip stream (reads it through once).
    static bool isComplete(const QString& path);

private:
    int m_result = Ok;
};
