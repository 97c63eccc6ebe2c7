#pragma once
// HTTP/1.1 POSTs over a few kept-alive sockets on the thread that owns this object.
//
// The GraphQL client sends one small request after another and waits for each answer: going
// through QNetworkAccessManager puts a thread of its own between the caller and the socket,
// and a request and its answer then cross between the two threads a dozen times. Here the
// request is written and its answer read on the caller's thread, by its own event loop.
//
// Up to kMaxConnections sockets per endpoint; more requests wait in turn. An answer is read
// to its Content-Length, through a chunked body, or to the close of the connection. A socket
// that the server closed while idle is noticed before it is used; a request whose reused
// socket closes before a byte of the answer came is sent once more on a fresh one (the server
// dropped the idle connection as the request went), as any keep-alive client does.
// UI thread only (the thread that built it).

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;

namespace kl {

class KeepAliveHttp : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxConnections = 4;
    static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
    // The largest answer body taken; a length from the wire past it is refused before any
    // arithmetic, so a broken or hostile answer cannot overflow an offset or ask for the heap.
    static constexpr qint64 kMaxBodyBytes = 256 * 1024 * 1024;

    struct Answer {
        int status = 0; // 0: no HTTP answer (see error)
        QByteArray body;
        QString error; // the transport's failure text when status is 0
    };
    using Done = std::function<void(Answer)>;

    // `headers` are whole lines without their CRLF ("Authorization: Bearer ...").
    KeepAliveHttp(QUrl endpoint, QList<QByteArray> headers, QObject* parent = nullptr);
    ~KeepAliveHttp() override;

    // Posts `body`; `done` runs once, on this object's thread, and never inside post(); a
    // request still pending when this object goes ends then with "Operation canceled". An
    // endpoint other than https, or plain http to this computer, is refused before anything
    // is sent, and so is https without TLS support (never sent in the clear).
    // The id cancels it (abort()).
    std::uint64_t post(QByteArray body, Done done);
    // Ends the request with "Operation canceled" (its socket is closed when it was in flight).
    void abort(std::uint64_t id);

    int openConnections() const;

private:
    struct Request {
        std::uint64_t id = 0;
        QByteArray wire;
        Done done;
        bool resent = false;
    };
    struct Connection;

    // Why a request to this endpoint may not be sent (empty: it may). Worked out at the first
    // request and kept: the endpoint never changes, and neither does the TLS support.
    const QString& refusal();
    void dispatch();
    void start(Connection& c, Request r);
    void onReadable(Connection& c);
    void onClosed(Connection& c, const QString& why);
    void finish(Connection& c, Answer a, bool keep);
    bool parse(Connection& c, Answer& out, bool& keep, bool closed, QString& bad);

    const QUrl _endpoint;
    std::optional<QString> _refusal;
    QByteArray _head;
    std::deque<Request> _queue;
    std::vector<std::unique_ptr<Connection>> _connections;
    std::uint64_t _nextId = 1;
};

} // namespace kl
