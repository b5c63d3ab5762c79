/*
 * Talks to the dynamic-address web service over HTTP. Request URLs are built from gServer, fetched
 * synchronously by GetURLText, decoded by BytesToText and parsed by GetTagValue. GetClientIP and
 * SetServerIP chain these steps and turn any failure along the way into an empty address or false.
 * The shared state is the lazily created network manager and the globals gServer and gTimeOutMs.
 */
#include "modInternet.h"

#include "modPublic.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>

static QString baseUrl()
{
    const QString server = gServer.trimmed();
    if (server.isEmpty()) return QString();
    return server.contains(QLatin1String("://")) ? server : QStringLiteral("http://") + server;
}

QUrl ClientIPUrl()
{
    const QString base = baseUrl();
    return base.isEmpty() ? QUrl() : QUrl(base + QStringLiteral("/DDNS/getIP.asp"));
}

// The service reads its query in the Chinese code page, as the replies are.
static QByteArray encodeQueryValue(const QString& value)
{
    QStringEncoder gbk("GBK");
    QByteArray bytes = gbk.isValid() ? QByteArray(gbk.encode(value)) : value.toUtf8();
    // If the code page lacks a character, the error flag is set and the whole value is sent as
    // UTF-8 instead.
    if (gbk.isValid() && gbk.hasError()) bytes = value.toUtf8();
    return bytes.toPercentEncoding(); // everything but A-Z a-z 0-9 - . _ ~
}

QUrl ServerIPUrl(const QString& account, const QString& password)
{
    const QString base = baseUrl();
    if (base.isEmpty()) return QUrl();
    const QByteArray url = base.toUtf8() + "/DDNS/setIP.asp?ID=" + encodeQueryValue(account) +
                           "&PSW=" + encodeQueryValue(password);
    // The query is assembled already percent-encoded and parsed with fromEncoded, so the escapes
    // go over the wire as built, e.g. "a&b=c" as a%26b%3Dc.
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

QByteArray GetURLText(const QUrl& url, bool* ok)
{
    *ok = false;
    if (!url.isValid() || url.isEmpty()) return QByteArray();
    static QNetworkAccessManager* nam = nullptr;
    // One manager, parented to the application object, serves every request.
    if (!nam) nam = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest req(url);
    // The cache is bypassed so that every look-up reaches the service.
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setTransferTimeout(gTimeOutMs);
    QNetworkReply* reply = nam->get(req);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer time-out restarts with every byte: a trickling reply ends here.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline.start(gTimeOutMs);
    // The local loop runs until the reply finishes or is aborted. It excludes user input but still
    // delivers timer events, so callers can be entered again while it waits.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    QByteArray body;
    // Qt reports HTTP error statuses such as 500 as errors, so their bodies are discarded even
    // when they hold tags.
    if (reply->error() == QNetworkReply::NoError) {
        body = reply->readAll();
        *ok = true;
    }
    reply->deleteLater();
    return body;
}

QString BytesToText(const QByteArray& bytes, bool* ok)
{
    *ok = true;
    QString result;
    QStringDecoder gbk("GBK", QStringDecoder::Flag::Stateless);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        if (b < 128) {
            result += QChar(b);
            continue;
        }
        if (i + 1 >= bytes.size()) {
            *ok = false; // a lead byte without its second byte
            return QString();
        }
        // Each pair is decoded on its own by the stateless decoder, and the second byte is taken
        // whatever its value.
        result += gbk.isValid() ? gbk.decode(bytes.mid(i, 2)) : QString(QChar::ReplacementCharacter);
        ++i;
    }
    return result;
}

QString GetTagValue(const QString& text, const QString& startTag, const QString& endTag)
{
    const qsizetype start = text.indexOf(startTag, 0, Qt::CaseSensitive);
    // The empty start tag is rejected after the search because indexOf finds an empty string at
    // position 0.
    if (start < 0 || startTag.isEmpty()) return QString();
    QString piece = text.mid(start + startTag.size());
    const qsizetype nextStart = piece.indexOf(startTag, 0, Qt::CaseSensitive);
    // E.g. "[IP]a[IP]b[/IP]" leaves "a[IP]b[/IP]" after the first tag; cutting at the next start
    // tag gives "a".
    if (nextStart >= 0) piece.truncate(nextStart);
    const qsizetype end = endTag.isEmpty() ? -1 : piece.indexOf(endTag, 0, Qt::CaseSensitive);
    return end < 0 ? piece : piece.left(end);
}

QString GetClientIP()
{
    bool ok = false;
    const QByteArray body = GetURLText(ClientIPUrl(), &ok);
    if (!ok) return QString();
    const QString text = BytesToText(body, &ok);
    if (!ok) return QString();
    return GetTagValue(text, QStringLiteral("[IP]"), QStringLiteral("[/IP]"));
}

bool SetServerIP(const QString& account, const QString& password)
{
    bool ok = false;
    const QByteArray body = GetURLText(ServerIPUrl(account, password), &ok);
    if (!ok) return false;
    const QString text = BytesToText(body, &ok);
    if (!ok) return false;
    // Only letter case is ignored, so "TRUE" passes and " true" with a leading blank fails.
    return GetTagValue(text, QStringLiteral("[return]"), QStringLiteral("[/return]")).toLower() ==
           QLatin1String("true");
}
