#include "mod_fc_String.h"

#include <QList>
#include <QStringEncoder>

namespace {
// GB18030 is a superset of GBK: its two-byte characters are exactly the
// double-byte characters of GBK; the four-byte ones are outside GBK and count
// one column like every character the code page cannot write.
int columnsOf(uint ch)
{
    if (ch < 0x80) return 1;
    QStringEncoder enc("GB18030");
    const QString s = QString::fromUcs4(reinterpret_cast<const char32_t*>(&ch), 1);
    const QByteArray bytes = enc.encode(s);
    return (!enc.hasError() && bytes.size() == 2) ? 2 : 1;
}
} // namespace

int GetStringWidth(const QString& sText)
{
    int width = 0;
    const auto ucs4 = sText.toUcs4();
    for (uint ch : ucs4)
        width += columnsOf(ch);
    return width;
}

QString FixWidth(const QString& sText, int lWidth, bool bLeftAlign)
{
    if (lWidth < 1) return QString();
    QString t = sText.trimmed();
    int w = GetStringWidth(t);
    if (w > lWidth) {
        // Characters are dropped from the end whole: a surrogate pair is
        // one character.
        const auto ucs4 = t.toUcs4();
        for (qsizetype keep = ucs4.size() - 1; keep >= 0; --keep) {
            const QString c = QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData()), keep);
            const int cw = GetStringWidth(c);
            if (cw < lWidth) {
                t = c + QString(lWidth - cw, QLatin1Char('.'));
                w = lWidth;
                break;
            }
        }
    }
    const QString p(std::max(0, lWidth - w), QLatin1Char(' '));
    return bLeftAlign ? t + p : p + t;
}
