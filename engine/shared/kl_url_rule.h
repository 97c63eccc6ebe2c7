#pragma once
// Which addresses may carry the account's credentials: https to any host, plain http only to
// this computer (the local cloud). Header only, so the host's HTTP client and the
// application's own transports apply the one rule without linking each other.
//
// The check reads the host the way QUrl does, which is how every transport here resolves it,
// and refuses what a URL parser could read two ways: user info ("http://127.0.0.1@lan-host"),
// backslashes, whitespace and control characters. Loopback means the literal names below,
// nothing that merely starts with them.

#include <QString>
#include <QUrl>

namespace kl {

inline bool isLoopbackHost(const QString& host) {
    const QString h = host.toLower();
    return h == QLatin1String("127.0.0.1") || h == QLatin1String("localhost") ||
           h == QLatin1String("::1") || h == QLatin1String("[::1]");
}

inline bool isAllowedUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (!url.userInfo().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

inline bool isAllowedUrl(const QString& text) {
    for (const QChar c : text)
        if (c == QLatin1Char('\\') || c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return isAllowedUrl(QUrl(text, QUrl::StrictMode));
}

} // namespace kl
