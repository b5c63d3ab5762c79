#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The two requests to the dynamic-address web service. Both are plain HTTP
// GETs to one host (setting "Server" of section DDNS), answered with tagged
// text in the Chinese code page.

// The caller's public address as the service reports it; empty on any
// failure (no network, time-out, HTTP error, no tags, a cut-off reply).
QString GetClientIP();
// Registers the account; true only when the service answers "true".
bool SetServerIP(const QString& account, const QString& password);

// The two request addresses. Account and password are percent-encoded
// (in the code page the service reads), so "&", "=", "+", "#" and blanks
// arrive as typed.
QUrl ClientIPUrl();
QUrl ServerIPUrl(const QString& account, const QString& password);

// Synchronous GET with the time-out of setting "TimeOut"; the body, or
// nothing with ok false on any failure (an HTTP error status included).
QByteArray GetURLText(const QUrl& url, bool* ok);
// Reply bytes as text: ASCII bytes as they are, a byte of 128 or more with the
// next one as one character of the Chinese code page. A lead byte at the very
// end is an error (ok false).
QString BytesToText(const QByteArray& bytes, bool* ok);
// The text between the first start tag and the next end tag (or the next
// start tag, or the end); empty without the start tag. Tags are exact.
QString GetTagValue(const QString& text, const QString& startTag, const QString& endTag);
