/*
 * Carries HTTP/1.1 POST requests over a limited set of sockets that stay open between answers.
 * post() queues a request, dispatch() gives it to an idle or new connection, and the bytes that
 * come back are parsed step by step until finish() hands over the answer. Closed sockets, socket
 * errors, malformed answers and aborts of running requests all end in onClosed(). Both ends free
 * the connection or its slot, call dispatch() for the next request, and run the caller's callback
 * last.
 */
#include "Controllers/Network/keep_alive_http.h"

#include "Controllers/Helpers/cloud_url.h"

#include <QTcpSocket>
#include <optional>
#ifndef QT_NO_SSL
#include <QSslSocket>
#endif

namespace kl {

// One socket, the request it carries and how far its answer has been read. It lives on the heap
// behind a unique_ptr, so the signal handlers' raw pointers stay valid when the list grows.
struct KeepAliveHttp::Connection {
    QTcpSocket* socket = nullptr;
    bool busy = false;
    // Allows the one resend in onClosed(): only a socket that has worked before can have been
    // closed by the server while idle.
    bool used = false; // has carried a whole answer before
    Request current;
    // The answer being read.
    QByteArray in;
    // Bytes before this offset are dealt with; they stay in the buffer until reset().
    qsizetype pos = 0;
    bool headDone = false;
    int status = 0;
    // -1 means not known: the body is chunked or runs until the connection closes.
    qint64 length = -1;
    bool chunked = false;
    bool close = false;
    bool trailer = false;
    QByteArray body;

    // Clears the reading state only; the socket, busy, used and current are left to the callers.
    void reset() {
        in.clear();
        pos = 0;
        headDone = false;
        status = 0;
        length = -1;
        chunked = false;
        close = false;
        trailer = false;
        body.clear();
    }
};

// Builds the part of the head that is the same for every request, ending right after
// "Content-Length: " so that post() only adds the number. With port 8443, path /v1 and query x=1
// it starts "POST /v1?x=1 HTTP/1.1", and the Host line ends in :8443.
KeepAliveHttp::KeepAliveHttp(QUrl endpoint, QList<QByteArray> headers, QObject* parent)
    : QObject(parent), _endpoint(std::move(endpoint)) {
    QByteArray host = _endpoint.host(QUrl::FullyEncoded).toUtf8();
    if (_endpoint.port() >= 0) host += ':' + QByteArray::number(_endpoint.port());
    QByteArray path = _endpoint.path(QUrl::FullyEncoded).toUtf8();
    // The request line needs a path even when the address has none.
    if (path.isEmpty()) path = "/";
    if (_endpoint.hasQuery()) path += '?' + _endpoint.query(QUrl::FullyEncoded).toUtf8();
    _head = "POST " + path + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const QByteArray& h : headers)
        _head += h + "\r\n";
    _head += "Content-Length: ";
}

KeepAliveHttp::~KeepAliveHttp() {
    // Whoever waits on a request is told it ended: a caller whose answer never comes would
    // wait for good, since its own time-out may go with the callback that holds it.
    std::vector<Done> ended;
    for (auto& c : _connections) {
        // Must come before abort(), whose signals would otherwise reach onClosed() and change the
        // list during this loop.
        QObject::disconnect(c->socket, nullptr, this, nullptr);
        c->socket->abort();
        delete c->socket;
        if (c->busy && c->current.done) ended.push_back(std::move(c->current.done));
    }
    _connections.clear();
    for (Request& r : _queue)
        if (r.done) ended.push_back(std::move(r.done));
    _queue.clear();
    // Run only once both lists are empty, so a callback meets no half-removed request.
    for (Done& done : ended)
        done(Answer{.error = QStringLiteral("Operation canceled")});
}

int KeepAliveHttp::openConnections() const {
    return int(_connections.size());
}

// Empty means the endpoint may be used. Worked out on the first request and kept, as all requests
// go to the same endpoint.
const QString& KeepAliveHttp::refusal() {
    if (_refusal) return *_refusal;
    // The request carries the account's token: it goes only where the host's own client would
    // send it, and over TLS whenever the address says https.
    QString why;
    if (!cloudUrlAllowed(_endpoint)) {
        why = refusedUrlText(_endpoint.toString());
    } else if (_endpoint.scheme() == QLatin1String("https")) {
#ifdef QT_NO_SSL
        why = QStringLiteral("Refused %1: this build has no TLS support")
                  .arg(urlForMessage(_endpoint.toString()));
#else
        if (!QSslSocket::supportsSsl())
            why = QStringLiteral("Refused %1: TLS is not available on this computer")
                      .arg(urlForMessage(_endpoint.toString()));
#endif
    }
    _refusal = std::move(why);
    return *_refusal;
}

std::uint64_t KeepAliveHttp::post(QByteArray body, Done done) {
    // A refused request still gets an id, and its callback comes through the event loop, after
    // post() has returned.
    if (const QString& why = refusal(); !why.isEmpty()) {
        const std::uint64_t id = _nextId++;
        QMetaObject::invokeMethod(
            this, [done = std::move(done), why] { done(Answer{.error = why}); },
            Qt::QueuedConnection);
        return id;
    }
    Request r;
    r.id = _nextId++;
    const QByteArray length = QByteArray::number(body.size());
    // The 4 is the blank line's "\r\n\r\n": a 12-byte body needs the head, 2 digits, 4 and 12
    // bytes.
    r.wire.reserve(_head.size() + length.size() + 4 + body.size());
    r.wire.append(_head).append(length).append("\r\n\r\n").append(body);
    r.done = std::move(done);
    _queue.push_back(std::move(r));
    // Read before dispatch(), which may already take the request off the queue.
    const std::uint64_t id = _queue.back().id;
    dispatch();
    return id;
}

// Ends a request early, with an error answer to its callback. An id that has already ended, or was
// never given out, does nothing.
void KeepAliveHttp::abort(std::uint64_t id) {
    for (auto it = _queue.begin(); it != _queue.end(); ++it) {
        if (it->id != id) continue;
        Done done = std::move(it->done);
        _queue.erase(it);
        // The callback may post again and change the queue, so the loop must not go on after it.
        done(Answer{.error = QStringLiteral("Operation canceled")});
        return;
    }
    for (auto& c : _connections) {
        if (!c->busy || c->current.id != id) continue;
        // The answer may still come on this socket: it cannot carry another request.
        onClosed(*c, QStringLiteral("Operation canceled"));
        // onClosed() has removed this connection from the list, so the loop cannot continue.
        return;
    }
}

// Starts queued requests in order until the queue is empty or every allowed connection is taken;
// finish() and onClosed() call it again when one comes free.
void KeepAliveHttp::dispatch() {
    while (!_queue.empty()) {
        Connection* idle = nullptr;
        for (auto& c : _connections)
            if (!c->busy && c->socket->state() == QAbstractSocket::ConnectedState) {
                idle = c.get();
                break;
            }
        if (!idle && int(_connections.size()) >= kMaxConnections) return;
        if (!idle) {
            auto c = std::make_unique<Connection>();
            Connection* raw = c.get();
            // refusal() let an https address through only with TLS at hand.
            const bool tls = _endpoint.scheme() == QLatin1String("https");
#ifndef QT_NO_SSL
            raw->socket = tls ? new QSslSocket : new QTcpSocket;
#else
            if (tls) return;
            raw->socket = new QTcpSocket;
#endif
            // Set once connected, as the option needs an open socket; it sends small writes
            // without delay.
            connect(raw->socket, &QAbstractSocket::connected, this,
                    [raw] { raw->socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
            connect(raw->socket, &QIODevice::readyRead, this, [this, raw] { onReadable(*raw); });
            connect(raw->socket, &QAbstractSocket::disconnected, this, [this, raw] {
                onClosed(*raw, QStringLiteral("Remote host closed the connection"));
            });
            // An error is often followed by disconnected; onClosed() cuts the signals first, so
            // only one of the two is handled.
            connect(raw->socket, &QAbstractSocket::errorOccurred, this,
                    [this, raw] { onClosed(*raw, raw->socket->errorString()); });
            const quint16 port = quint16(_endpoint.port(tls ? 443 : 80));
#ifndef QT_NO_SSL
            if (tls)
                static_cast<QSslSocket*>(raw->socket)
                    ->connectToHostEncrypted(_endpoint.host(), port);
            else
#endif
                raw->socket->connectToHost(_endpoint.host(), port);
            _connections.push_back(std::move(c));
            idle = raw;
        }
        Request r = std::move(_queue.front());
        _queue.pop_front();
        start(*idle, std::move(r));
    }
}

// A connection carries one request at a time, so whatever arrives next belongs to this one.
void KeepAliveHttp::start(Connection& c, Request r) {
    c.busy = true;
    c.reset();
    c.current = std::move(r);
    // Written while still connecting, the request waits in the socket's buffer.
    c.socket->write(c.current.wire);
}

void KeepAliveHttp::onReadable(Connection& c) {
    // Read even when idle, so stray bytes are not taken for the start of the next answer.
    const QByteArray chunk = c.socket->readAll();
    if (!c.busy) return; // nothing asked: a server that talks out of turn is not listened to
    c.in += chunk;
    Answer a;
    bool keep = true;
    QString bad;
    // parse() keeps its place in the connection, so an answer may arrive in pieces of any size.
    // After finish() or onClosed() the connection may be gone and must not be touched.
    if (parse(c, a, keep, false, bad)) {
        finish(c, std::move(a), keep);
    } else if (!bad.isEmpty()) {
        onClosed(c, bad);
    }
}

// True once the whole answer is in `out`.
bool KeepAliveHttp::parse(Connection& c, Answer& out, bool& keep, bool closed, QString& bad) {
    while (!c.headDone) {
        const qsizetype end = c.in.indexOf("\r\n\r\n", c.pos);
        if (end < 0) {
            if (c.in.size() - c.pos > kMaxHeaderBytes)
                bad = QStringLiteral("HTTP header too large");
            return false;
        }
        const QByteArray head = c.in.mid(c.pos, end - c.pos);
        c.pos = end + 4;
        const QList<QByteArray> lines = head.split('\n');
        // "HTTP/1.1 200 OK" gives the version, 200 and the reason; value() returns an empty item
        // where a part is missing, which the check below rejects.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        bool ok = false;
        c.status = first.value(1).toInt(&ok);
        if (!first.value(0).startsWith("HTTP/1.") || !ok || c.status < 100 || c.status > 999) {
            bad = QStringLiteral("Malformed HTTP answer");
            return false;
        }
        if (c.status < 200) continue; // an interim answer: the real one follows
        // HTTP/1.0 closes by default and 1.1 stays open; a Connection header below can change
        // either.
        c.close = first.value(0) == "HTTP/1.0";
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed().toLower();
            if (name == "content-length") {
                c.length = value.toLongLong(&ok);
                if (!ok || c.length < 0 || c.length > kMaxBodyBytes) {
                    bad = QStringLiteral("Malformed HTTP answer");
                    return false;
                }
            } else if (name == "transfer-encoding") {
                c.chunked = value.contains("chunked");
            } else if (name == "connection") {
                if (value.contains("close")) c.close = true;
                if (value.contains("keep-alive")) c.close = false;
            }
        }
        // Chunked framing wins over a Content-Length sent with it.
        if (c.chunked) c.length = -1;
        // These statuses have no body by definition; without this the answer would wait for the
        // connection to close.
        if (c.status == 204 || c.status == 304) c.length = 0;
        c.headDone = true;
    }
    if (c.chunked) {
        // "5\r\nhello\r\n0\r\n\r\n" goes like this: the size line ends at 1, the 5 bytes start at
        // 3 and the position moves to 10; the 0 turns on the trailer part, and the empty line at
        // 13 ends the answer.
        for (;;) {
            const qsizetype eol = c.in.indexOf("\r\n", c.pos);
            if (eol < 0) return false;
            if (c.trailer) {
                const bool last = eol == c.pos; // an empty line ends the trailers
                c.pos = eol + 2;
                if (!last) continue;
                out.status = c.status;
                out.body = std::move(c.body);
                keep = !c.close;
                return true;
            }
            bool ok = false;
            QByteArray size = c.in.mid(c.pos, eol - c.pos);
            // Extensions after the size are ignored: "1a;x" is a chunk of 26 bytes.
            if (const qsizetype semi = size.indexOf(';'); semi >= 0) size.truncate(semi);
            const qint64 n = size.trimmed().toLongLong(&ok, 16);
            // The limit is for the whole body, not one chunk, and subtracting what is already read
            // avoids an overflow for a huge size.
            if (!ok || n < 0 || n > kMaxBodyBytes - c.body.size()) {
                bad = QStringLiteral("Malformed HTTP answer");
                return false;
            }
            if (n == 0) {
                c.pos = eol + 2;
                c.trailer = true;
                continue;
            }
            // The position has not moved yet, so the size line is read again when more bytes
            // arrive.
            if (c.in.size() < eol + 2 + n + 2) return false;
            c.body.append(c.in.constData() + eol + 2, n);
            c.pos = eol + 2 + n + 2;
        }
    }
    if (c.length >= 0) {
        if (c.in.size() - c.pos < c.length) return false;
        out.body = c.in.mid(c.pos, c.length);
    } else {
        // With neither length nor chunks, only the closing of the connection shows where the body
        // ends.
        if (!closed) return false;
        out.body = c.in.mid(c.pos);
        c.close = true;
    }
    out.status = c.status;
    keep = !c.close;
    return true;
}

void KeepAliveHttp::finish(Connection& c, Answer a, bool keep) {
    // Taken out first, because the connection may be erased below.
    Done done = std::move(c.current.done);
    c.current = {};
    c.busy = false;
    c.used = true;
    c.reset();
    if (!keep) {
        // The server ends the connection after this answer: it carries nothing more.
        Connection* gone = &c;
        // Without this, the later disconnected signal would call onClosed() on a connection
        // already freed.
        QObject::disconnect(gone->socket, nullptr, this, nullptr);
        gone->socket->disconnectFromHost();
        // Deleted later, since this may run inside one of the socket's own signals.
        gone->socket->deleteLater();
        std::erase_if(_connections, [gone](const auto& p) { return p.get() == gone; });
    }
    dispatch();
    // Last, as the callback may post, abort or let go of the transport; nothing here is used after
    // it.
    done(std::move(a));
}

// Removes a connection for good and settles its request in one of three ways: as a complete
// answer, as a resend, or as a failure.
void KeepAliveHttp::onClosed(Connection& c, const QString& why) {
    Connection* gone = &c;
    QObject::disconnect(gone->socket, nullptr, this, nullptr);
    std::optional<Request> retry;
    Done failed;
    Answer answer;
    bool delivered = false;
    if (c.busy) {
        // The last bytes may have come together with the close; parsing them as closed lets a body
        // without a length count as complete.
        c.in += c.socket->readAll();
        bool keep = false;
        QString bad;
        // The text doubles as the mark of an abort, so it must stay the same as in abort(): a
        // canceled request is neither completed nor sent again.
        if (why != QLatin1String("Operation canceled") && parse(c, answer, keep, true, bad)) {
            delivered = true;
        } else if (c.in.isEmpty() && c.used && !c.current.resent &&
                   why != QLatin1String("Operation canceled")) {
            // The server closed a kept connection before sending a byte of this answer. The
            // request keeps its id, so abort() still finds it, and the resent mark limits this to
            // one more try.
            retry = std::move(c.current);
            retry->resent = true;
        } else {
            answer = Answer{.error = bad.isEmpty() ? why : bad};
            delivered = true;
        }
        failed = std::move(c.current.done);
    }
    gone->socket->abort();
    gone->socket->deleteLater();
    // Frees the slot before dispatch() counts the connections; c is invalid from here on.
    std::erase_if(_connections, [gone](const auto& p) { return p.get() == gone; });
    // At the front, since it was sent before the ones still waiting.
    if (retry) _queue.push_front(std::move(*retry));
    dispatch();
    // Skipped for a resend, whose callback has moved along with the request.
    if (delivered && failed) failed(std::move(answer));
}

} // namespace kl
