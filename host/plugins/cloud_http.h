#pragma once
// HttpClient: the one HTTP transport of the host's cloud plugins. libcurl (OpenSSL) runs on a
// worker thread of its own; callers on the engine thread hand it requests and get each
// answer, and each progress report, back on the thread of the context object given at
// construction, so nothing here ever blocks the engine thread.
//
// Rules kept here once for every cloud request:
// - every request has a time-out (a total one, or for file transfers a stall time-out);
// - TLS peers and host names are verified; plain http:// is refused unless the host is the
//   loopback (127.0.0.1, ::1, localhost), where the local cloud runs;
// - redirects are not followed (a redirect could lead a token elsewhere);
// - bodies kept in memory are capped, so a misbehaving server cannot exhaust memory;
// - nothing logs URLs with their query, headers or bodies: they carry keys and tokens.
//
// Usage:
//   HttpRequest req;
//   req.method = "POST";
//   req.url = QStringLiteral("https://host/v1/thing");
//   req.body = {BodyPart{json}};
//   http.send(std::move(req), [](const HttpResponse& r) { if (r.ok()) ... });
// Answers are delivered once, never re-entrantly (always on a later turn of the event loop).
// Destroying the client aborts whatever is in flight; those answers are never delivered.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kl_url_rule.h"

class QObject;

namespace kl::host::cloud {

struct HttpWorker;

enum class TransportError {
    none,
    refusedUrl, // not https, and not http to the loopback
    connect,    // refused, unreachable, name not found, connection dropped
    timeout,
    tls,      // certificate or handshake failure
    tooLarge, // the answer exceeded the in-memory cap
    file,     // a local file could not be read or written
    other,
};

// One piece of a request body: bytes, or (filePath non-empty) the whole content of a file,
// streamed from disk.
struct BodyPart {
    QByteArray bytes;
    QString filePath;
};

struct HttpRequest {
    QByteArray method = "GET";
    QString url;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QList<BodyPart> body; // sent in order; empty: no body
    // Non-empty: a 2xx answer's body is written to this file (through a temporary file beside
    // it, renamed when complete, so a failed download never leaves half a file). Error
    // answers still land in HttpResponse::body.
    QString downloadTo;
    // File transfers use a stall time-out (no byte moved for this long) in place of a total
    // one, since a large file may take longer than any fixed total.
    bool transfer = false;
};

struct HttpResponse {
    TransportError error = TransportError::none;
    QString errorText; // transport failure, for logs (never holds the URL's query)
    long status = 0;
    QByteArray body;
    qint64 bytesSent = 0;
    qint64 bytesReceived = 0;
    qint64 contentLength = -1; // as announced by the server; -1 unknown
    bool ok() const { return error == TransportError::none && status >= 200 && status < 300; }
};

struct HttpTimeouts {
    int totalMs = 30000;   // whole request (non-transfer requests)
    int connectMs = 10000; // connection set-up, every request
    int stallSeconds = 30; // file transfers: no progress for this long ends them
};

class HttpClient {
public:
    using Done = std::function<void(const HttpResponse&)>;
    // done/total bytes of the transfer's direction (upload or download); total -1 unknown.
    using OnProgress = std::function<void(qint64 done, qint64 total)>;

    // Answers are delivered on the thread of context, which must outlive the client (own the
    // client as a member of the context object).
    explicit HttpClient(QObject* context);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Thread safe, non-blocking.
    void send(HttpRequest request, Done done, OnProgress progress = {});

    // Applies to requests sent afterwards.
    void setTimeouts(const HttpTimeouts& timeouts);
    HttpTimeouts timeouts() const;

private:
    std::shared_ptr<HttpWorker> _worker;
};

// https with a host, or http to the loopback: the rule the application's own transports
// apply too (kl_url_rule.h).
using kl::isAllowedUrl;
using kl::isLoopbackHost;

// A URL path segment or query value with every reserved character (also '/') encoded.
QString encodeComponent(const QString& text);

// The URL without its query and fragment: what logs may show.
QString urlForLog(const QString& url);

} // namespace kl::host::cloud
