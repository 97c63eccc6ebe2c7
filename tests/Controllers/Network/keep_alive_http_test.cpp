// The kept-alive HTTP transport against a scripted server on a loopback socket: each answer
// form (length, chunked with trailers, to the close), the reuse of one socket, and a request
// sent again when the server had dropped the idle socket as it went.
#include "Controllers/Network/keep_alive_http.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace kl;

namespace {

// Answers every whole request on a connection with `reply(n)` (n counts the requests the
// server saw); `closeAfter` closes the connection once its answer is written.
class ScriptedServer {
public:
    std::function<QByteArray(int)> reply;
    std::function<bool(int)> closeAfter = [](int) { return false; };
    int requests = 0;
    int connections = 0;

    ScriptedServer() {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                ++connections;
                auto* in = new QByteArray;
                QObject::connect(s, &QObject::destroyed, [in] { delete in; });
                QObject::connect(s, &QIODevice::readyRead, s, [this, s, in] {
                    *in += s->readAll();
                    for (qsizetype end; (end = in->indexOf("\r\n\r\n")) >= 0;) {
                        const qsizetype at = in->toLower().indexOf("content-length: ");
                        const qsizetype n = in->mid(at + 16).split('\r').first().toLongLong();
                        if (in->size() < end + 4 + n) return;
                        in->remove(0, end + 4 + n);
                        const int k = ++requests;
                        s->write(reply(k));
                        if (closeAfter(k)) s->disconnectFromHost();
                    }
                });
                QObject::connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/graphql").arg(server.serverPort()));
    }

    QTcpServer server;
};

KeepAliveHttp::Answer postAndWait(KeepAliveHttp& http, const QByteArray& body) {
    std::optional<KeepAliveHttp::Answer> got;
    http.post(body, [&](KeepAliveHttp::Answer a) { got = std::move(a); });
    QElapsedTimer t;
    t.start();
    while (!got && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return got.value_or(KeepAliveHttp::Answer{.error = QStringLiteral("no answer")});
}

TEST(KeepAliveHttp, ReadsEachAnswerFormAndReusesOneSocket) {
    struct Case {
        const char* name;
        QByteArray wire;
        QByteArray body;
        bool closes;
    };
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello", false},
        {"chunked with trailers",
         "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n3;x=1\r\nabc\r\n4\r\ndefg\r\n"
         "0\r\nX-Trailer: 1\r\n\r\n",
         "abcdefg", false},
        {"interim answer first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok",
         false},
        {"to the close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end",
         "until the end", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        server.reply = [&](int) { return c.wire; };
        server.closeAfter = [&](int) { return c.closes; };
        KeepAliveHttp http(server.url(), {"Content-Type: application/json"});
        for (int i = 0; i < 3; ++i) {
            const auto a = postAndWait(http, "{}");
            EXPECT_EQ(a.error, QString());
            EXPECT_EQ(a.body, c.body);
            EXPECT_GE(a.status, 200);
        }
        EXPECT_EQ(server.requests, 3);
        EXPECT_EQ(server.connections, c.closes ? 3 : 1);
    }
}

TEST(KeepAliveHttp, SendsAgainOnceWhenTheIdleSocketWasDroppedAndFailsWhenNobodyListens) {
    ScriptedServer server;
    server.reply = [](int n) {
        const QByteArray b = QByteArray::number(n);
        return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(b.size()) + "\r\n\r\n" +
               b;
    };
    KeepAliveHttp http(server.url(), {});
    EXPECT_EQ(postAndWait(http, "a").body, "1");
    // The server drops the socket between two requests, before the client has noticed.
    server.closeAfter = [](int n) { return n == 2; };
    EXPECT_EQ(postAndWait(http, "b").body, "2");
    EXPECT_EQ(postAndWait(http, "c").body, "3");
    EXPECT_EQ(server.requests, 3);

    const QUrl dead = server.url();
    server.server.close();
    KeepAliveHttp nobody(dead, {});
    const auto a = postAndWait(nobody, "x");
    EXPECT_EQ(a.status, 0);
    EXPECT_FALSE(a.error.isEmpty());
    EXPECT_NE(a.error, QStringLiteral("no answer"));
}

TEST(KeepAliveHttp, AMalformedAnswerFailsAndAnAbortEndsTheRequest) {
    ScriptedServer server;
    server.reply = [](int n) -> QByteArray {
        return n == 1 ? "SPAM\r\n\r\n" : QByteArray(); // the second is never answered
    };
    KeepAliveHttp http(server.url(), {});
    const auto bad = postAndWait(http, "a");
    EXPECT_EQ(bad.status, 0);
    EXPECT_EQ(bad.error, QStringLiteral("Malformed HTTP answer"));

    std::optional<KeepAliveHttp::Answer> got;
    const auto id = http.post("b", [&](KeepAliveHttp::Answer a) { got = std::move(a); });
    QElapsedTimer t;
    t.start();
    while (server.requests < 2 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    http.abort(id);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 0);
    EXPECT_EQ(got->error, QStringLiteral("Operation canceled"));
}

// A transport that goes while requests wait (on the wire or in its queue, past its sockets)
// ends every one of them: a caller waiting on one would otherwise wait for good.
TEST(KeepAliveHttp, GoingEndsEveryRequestStillWaiting) {
    ScriptedServer server;
    server.reply = [](int) { return QByteArray(); }; // nothing is ever answered
    auto http = std::make_unique<KeepAliveHttp>(server.url(), QList<QByteArray>{});
    const int n = KeepAliveHttp::kMaxConnections + 2;
    std::vector<std::vector<KeepAliveHttp::Answer>> got(n);
    for (int i = 0; i < n; ++i)
        http->post("x", [&got, i](KeepAliveHttp::Answer a) { got[i].push_back(std::move(a)); });
    QElapsedTimer t;
    t.start();
    while (server.requests < KeepAliveHttp::kMaxConnections && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(server.requests, KeepAliveHttp::kMaxConnections);
    http.reset();
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(got[i].size(), 1u) << "request " << i;
        EXPECT_EQ(got[i][0].status, 0);
        EXPECT_EQ(got[i][0].error, QStringLiteral("Operation canceled"));
    }
}

// Lengths from the wire that no answer can have end the request as malformed, and the
// application goes on: no offset overflows and nothing asks the heap for them.
TEST(KeepAliveHttp, LengthsPastAnyAnswerAreMalformed) {
    const QByteArray heads[] = {
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffffffffffff\r\nab",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n"
        "fffffffffffffff0\r\nab",
        "HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775807\r\n\r\nab",
    };
    for (const QByteArray& head : heads) {
        ScriptedServer server;
        server.reply = [head](int) { return head; };
        KeepAliveHttp http(server.url(), {});
        const auto bad = postAndWait(http, "a");
        EXPECT_EQ(bad.status, 0) << head.constData();
        EXPECT_EQ(bad.error, QStringLiteral("Malformed HTTP answer")) << head.constData();
    }
}

} // namespace
