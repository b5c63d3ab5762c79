/*
 * Compresses and decompresses single files with zlib's gz functions, 256 KiB at a time, and sets
 * m_result to one of the Result codes. On any failure the partial target is removed. Decompress
 * and isComplete both reject plain files that gzread would pass through unchanged. They also treat
 * read errors, or a stream ending without its trailer, as Corrupt.
 */
#include "FSComprFile.h"

#include <QFile>

#include <zlib.h>

namespace {
constexpr int kChunk = 256 * 1024;
}

void FSComprFile::Compress()
{
    QFile in(SourceFile);
    if (!in.open(QIODevice::ReadOnly)) {
        m_result = SourceUnreadable;
        return;
    }
    QFile::remove(TargetFile);
    // "wb6" writes with compression level 6.
    gzFile out = gzopen(QFile::encodeName(TargetFile).constData(), "wb6");
    if (!out) {
        m_result = TargetUnwritable;
        return;
    }
    // zlib accepts gzbuffer only before the first read or write on the file.
    gzbuffer(out, kChunk);
    QByteArray buf(kChunk, Qt::Uninitialized);
    m_result = Ok;
    for (;;) {
        const qint64 n = in.read(buf.data(), kChunk);
        if (n < 0) {
            m_result = SourceUnreadable;
            break;
        }
        if (n == 0) break;
        // gzwrite returns the number of bytes taken; a short count is a failure.
        if (gzwrite(out, buf.constData(), unsigned(n)) != int(n)) {
            m_result = TargetUnwritable;
            break;
        }
    }
    // Closing flushes the rest of the stream; its failure counts only if nothing failed before.
    if (gzclose(out) != Z_OK && m_result == Ok) m_result = TargetUnwritable;
    if (m_result != Ok) QFile::remove(TargetFile);
}

void FSComprFile::Decompress()
{
    gzFile in = gzopen(QFile::encodeName(SourceFile).constData(), "rb");
    if (!in) {
        m_result = SourceUnreadable;
        return;
    }
    gzbuffer(in, kChunk);
    QByteArray buf(kChunk, Qt::Uninitialized);
    // gzread passes a plain file through unchanged: that is no package.
    int n = gzread(in, buf.data(), kChunk);
    // A plain file is rejected before the target is created or truncated.
    if (gzdirect(in)) {
        gzclose(in);
        m_result = Corrupt;
        return;
    }
    QFile out(TargetFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        gzclose(in);
        m_result = TargetUnwritable;
        return;
    }
    m_result = Ok;
    while (n > 0) {
        if (out.write(buf.constData(), n) != n) {
            m_result = TargetUnwritable;
            break;
        }
        n = gzread(in, buf.data(), kChunk);
    }
    int err = Z_OK;
    gzerror(in, &err);
    // A read error only replaces Ok, so a write failure stays the reported cause.
    if (m_result == Ok && (n < 0 || err != Z_OK)) m_result = Corrupt;
    // A truncated stream ends without its trailer: gzclose_r reports it.
    if (gzclose_r(in) != Z_OK && m_result == Ok) m_result = Corrupt;
    out.close();
    if (m_result != Ok) QFile::remove(TargetFile);
}

bool FSComprFile::isComplete(const QString& path)
{
    gzFile in = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!in) return false;
    QByteArray buf(kChunk, Qt::Uninitialized);
    int n = gzread(in, buf.data(), kChunk);
    bool ok = !gzdirect(in);
    while (ok && n > 0)
        n = gzread(in, buf.data(), kChunk);
    int err = Z_OK;
    gzerror(in, &err);
    // Complete means gzip, read to the end with no error, and closed cleanly.
    ok = ok && n == 0 && err == Z_OK;
    return gzclose_r(in) == Z_OK && ok;
}
