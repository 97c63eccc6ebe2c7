/*
 * Sends GraphQL requests with the user's token and, when a reply or failure speaks of an expired
 * token, repeats them through a newly built client. A request enters at execute(), passes through
 * send() to the transport, and its reply is parsed into a response; only errors go on to the
 * service's handlers. The service owns the current client, while the client points back through a
 * QPointer that turns null once the service is gone. Clients are built in init() alone, and the
 * timer and the resend both come through it.
 */
#include "Controllers/Network/graphql_client_service.h"

#include "Controllers/Firebase/firebase_platform.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/keep_alive_http.h"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QPromise>

namespace kl {

namespace {
const LogArgs kServiceLog{.name = QStringLiteral("GraphQLClientService")};

// A fresh copy for each call, so an error text set for one log line does not stay for the next.
LogArgs serviceLog(const QString& error = {}) {
    LogArgs a = kServiceLog;
    a.error = error;
    return a;
}

QString opName(const GraphqlRequest& r) {
    return r.operationName.isEmpty() ? QStringLiteral("unknown") : r.operationName;
}

// The reply body as a response: data, and the errors' messages joined by "; ".
bool parseReply(const QByteArray& body, QStringList& messages, GraphqlResponse& r) {
    const std::optional<Json> parsed =
        json::tryParseText(std::string_view(body.constData(), std::size_t(body.size())));
    // A body that is not JSON, or is JSON but no object (an HTML error page, a bare list), is no
    // GraphQL reply; the caller then reports the HTTP failure instead.
    if (!parsed || !parsed->is_object()) return false;
    const Json& j = *parsed;
    if (auto it = j.find("data"); it != j.end()) r.data = *it;
    // An empty list of errors counts as no error, and the data stays usable.
    if (auto it = j.find("errors"); it != j.end() && it->is_array() && !it->empty()) {
        // An entry without a text message is kept as its JSON rather than lost:
        // [{"message":"a"},{"code":1}] is joined to a; {"code":1}.
        for (const Json& e : *it) {
            if (e.is_object() && e.contains("message") && e["message"].is_string())
                messages << QString::fromStdString(e["message"].get<std::string>());
            else
                messages << QString::fromStdString(e.dump());
        }
        r.errorMessage.emplace(messages.join(QStringLiteral("; ")));
        // Error policy none: data that came with errors is not used.
        r.data = Json();
    }
    // The presence of the key counts, not its value: {"data":null} is a reply, {} is not.
    return r.errorMessage || j.contains("data");
}
// Works on its argument alone and touches no client state, so send() can run it on a pool thread.
std::optional<GraphqlResponse> parsedReply(const QByteArray& body) {
    QStringList messages;
    GraphqlResponse parsed;
    if (!parseReply(body, messages, parsed)) return std::nullopt;
    return parsed;
}

// The response, or the transport's failure text when the body was no GraphQL reply.
void settleReply(QPromise<GraphqlResponse>& promise, std::optional<GraphqlResponse> parsed,
                 const QString& why) {
    if (parsed)
        promise.addResult(std::move(*parsed));
    else
        promise.setException(std::make_exception_ptr(GraphqlRequestError(why)));
    promise.finish();
}

} // namespace

// ---- HttpGraphqlClient ----

HttpGraphqlClient::HttpGraphqlClient(QUrl endpoint, QString token,
                                     std::shared_ptr<QNetworkAccessManager> http,
                                     QPointer<GraphQLClientService> errorLink)
    : _endpoint(std::move(endpoint)), _token(std::move(token)), _http(std::move(http)),
      _errorLink(errorLink) {}

// Runs send() and lets the error link decide what becomes of an error. The callbacks hold the
// promise, the link and a copy of the request, but not the client, so the client may go while the
// request is on its way.
QFuture<GraphqlResponse> HttpGraphqlClient::execute(const GraphqlRequest& request) {
    auto promise = std::make_shared<QPromise<GraphqlResponse>>();
    promise->start();
    auto future = promise->future();
    QPointer<GraphQLClientService> link = _errorLink;
    // Passes the link's own future on to the promise the caller already holds, be it the unchanged
    // error or the outcome of a resend.
    auto forward = [promise](QFuture<GraphqlResponse> f) {
        whenDone(
            f, nullptr,
            [promise](GraphqlResponse r) {
                promise->addResult(std::move(r));
                promise->finish();
            },
            [promise](std::exception_ptr e) {
                promise->setException(e);
                promise->finish();
            });
    };
    whenDone(
        send(request), nullptr,
        [promise, link, request, forward](GraphqlResponse r) {
            // Without a link, a response with errors is still delivered as a result; the caller
            // has to look at hasError().
            if (!r.hasError() || !link) {
                promise->addResult(std::move(r));
                promise->finish();
                return;
            }
            forward(link->handleGraphQLError(request, r));
        },
        [promise, link, request, forward](std::exception_ptr e) {
            if (!link) {
                promise->setException(e);
                promise->finish();
                return;
            }
            forward(link->handleException(request, e));
        });
    return future;
}

// Ends its future with a response, or with GraphqlRequestError when no GraphQL reply came. The
// transport's callback settles it, and a time-out goes the same way, through abort().
QFuture<GraphqlResponse> HttpGraphqlClient::send(const GraphqlRequest& request) {
    auto promise = std::make_shared<QPromise<GraphqlResponse>>();
    promise->start();
    auto future = promise->future();
    if (!_transport) {
        // Built on first use, on the thread that sends (the UI thread); deleted through its
        // event loop, since the last reference may go inside one of its sockets' signals.
        _transport = std::shared_ptr<KeepAliveHttp>(
            new KeepAliveHttp(_endpoint, {QByteArrayLiteral("Content-Type: application/json"),
                                          "Authorization: " + bearer().toUtf8()}),
            [](KeepAliveHttp* t) { t->deleteLater(); });
    }
    const std::string body = request.toJson().dump();
    // An abort reports only that the request was canceled; this flag lets the callback name the
    // time-out instead.
    auto timedOut = std::make_shared<bool>(false);
    // Shared because the callback below has to cancel a timer that is armed only after post() has
    // returned.
    auto timer = std::make_shared<Timer>();
    const bool offThread = request.parseOffThread;
    // The request holds its transport until it has ended: a client replaced while a request
    // is on the way (a second token refresh while a resend waits) still gets that answer,
    // its failure or its time-out, instead of taking the request down with it.
    const std::uint64_t id = _transport->post(
        QByteArray::fromStdString(body),
        [promise, timer, timedOut, offThread, keep = _transport](KeepAliveHttp::Answer answer) {
            timer->cancel();
            const QByteArray& body = answer.body;
            const int status = answer.status;
            // Worked out before the body is parsed, but used only if it turns out to be no GraphQL
            // reply. A 502 with the body "Bad gateway" gives "GraphQL HTTP 502: Bad gateway";
            // status 0 means no HTTP answer came at all, so the transport's own text is used.
            const QString why = *timedOut ? QStringLiteral("GraphQL request timed out after 60 s")
                                : status  ? QStringLiteral("GraphQL HTTP %1: %2")
                                               .arg(status)
                                               .arg(QString::fromUtf8(body.left(200)))
                                         : answer.error;
            if (!status) {
                settleReply(*promise, std::nullopt, why);
                return;
            }
            // The HTTP status alone fails nothing: a 400 whose body lists GraphQL errors is
            // settled as a response, so the error link sees its messages.
            if (!offThread) {
                settleReply(*promise, parsedReply(body), why);
                return;
            }
            // A whole table's reply is parsed on a worker thread; the response is
            // handed over back on this thread, where the request was made.
            auto* watcher = new QFutureWatcher<std::optional<GraphqlResponse>>();
            // Connected before setFuture(), so that a parse that ends at once is not missed.
            QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                             [watcher, promise, why] {
                                 // Deletion waits for the event loop, so the result can still be
                                 // read on the next line.
                                 watcher->deleteLater();
                                 settleReply(*promise, watcher->result(), why);
                             });
            // The lambda takes its own copy of the body, because the answer it belongs to ends
            // with this callback.
            watcher->setFuture(
                runOnPool<std::optional<GraphqlResponse>>([body] { return parsedReply(body); }));
        });
    // If the callback has already settled the request, its cancel() came before this point and a
    // timer armed now would have nobody to stop it.
    if (!future.isFinished()) {
        // The timer does not extend the transport's life; the pending callback already does that.
        std::weak_ptr<KeepAliveHttp> transport = _transport;
        *timer = clock().singleShot(requestTimeout, [transport, id, timedOut] {
            *timedOut = true;
            // The flag must be set before this call, since abort() runs the callback, which reads
            // it.
            if (auto t = transport.lock()) t->abort(id);
        });
    }
    return future;
}

// ---- GraphQLClientService ----

GraphQLClientService::GraphQLClientService(QUrl endpoint, TokenSource token, HasUser hasUser,
                                           OnClientChanged onClientChanged, QObject* parent)
    : QObject(parent), _endpoint(std::move(endpoint)), _token(std::move(token)),
      _hasUser(std::move(hasUser)), _onClientChanged(std::move(onClientChanged)),
      _http(std::make_shared<QNetworkAccessManager>()) {}

GraphQLClientService::~GraphQLClientService() = default;

// Replaces the current client, or clears it. Having no user, no token or a failed token fetch does
// not fail the future: it yields an empty client, which callers must check for.
QFuture<GraphqlClientPtr> GraphQLClientService::init(bool forceRefresh) {
    // The planned refresh is superseded by this one. Only a successful run arms the timer again,
    // so after sign-out no refresh keeps firing.
    _refreshTimer.cancel();
    auto promise = std::make_shared<QPromise<GraphqlClientPtr>>();
    promise->start();
    auto future = promise->future();
    if (!_hasUser || !_hasUser()) {
        Logs::debug.print("No Firebase user \u2014 client is null", serviceLog());
        setClient(nullptr);
        // An empty pointer, not nullptr: addResult(nullptr) takes the overload for a pointer to a
        // result, stores none, and the reader of the future crashes.
        promise->addResult(GraphqlClientPtr());
        promise->finish();
        return future;
    }
    // Shared by the success and failure paths below, so a failed fetch ends exactly like a missing
    // token.
    auto withToken = [this, promise](std::optional<QString> token) {
        if (!token || token->isEmpty()) {
            Logs::warn.print("Token is null \u2014 client is null", serviceLog());
            setClient(nullptr);
            promise->addResult(GraphqlClientPtr());
            promise->finish();
            return;
        }
        auto client = buildClient(*token);
        // Published before the promise is settled: whoever waits on the future then finds client()
        // already up to date.
        setClient(client);
        scheduleRefresh();
        Logs::info.print("Client initialized", serviceLog());
        promise->addResult(client);
        promise->finish();
    };
    whenDone(_token(forceRefresh), this, withToken, [withToken](std::exception_ptr e) {
        Logs::error.print(QStringLiteral("Failed to get ID token: ") + errorText(e), serviceLog());
        withToken(std::nullopt);
    });
    return future;
}

QFuture<GraphqlClientPtr> GraphQLClientService::refreshAndGetClient(bool forceRefresh) {
    Logs::debug.print("Refreshing token...", serviceLog());
    return init(forceRefresh);
}

// Unlike setClient(nullptr), this drops the client without calling _onClientChanged. Requests
// already sent still end, as they hold their transport.
void GraphQLClientService::dispose() {
    _refreshTimer.cancel();
    _client.reset();
}

// Each token gets a client of its own, because the transport fixes the Authorization header when
// it is built.
GraphqlClientPtr GraphQLClientService::buildClient(const QString& token) {
    return std::make_shared<HttpGraphqlClient>(_endpoint, token, _http,
                                               QPointer<GraphQLClientService>(this));
}

void GraphQLClientService::scheduleRefresh() {
    _refreshTimer.cancel();
    // Fires once; the chain goes on because init() arms the next one after each success.
    _refreshTimer = clock().singleShot(refreshPeriod, [this] { (void)refreshAndGetClient(); });
}

// Stored before the callback runs, so a listener that asks client() gets the new one.
void GraphQLClientService::setClient(GraphqlClientPtr client) {
    _client = client;
    if (_onClientChanged) _onClientChanged(client);
}

QFuture<GraphqlResponse> GraphQLClientService::resendWithNewClient(const GraphqlRequest& request) {
    // The continuation returns a future itself, which unwrap() flattens; an exception thrown
    // inside it fails the returned future. The request is copied, since the caller's reference may
    // be gone by the time the token arrives.
    return _guard.on(refreshAndGetClient(true))
        .then([request](GraphqlClientPtr client) -> QFuture<GraphqlResponse> {
            if (!client)
                throw GraphqlRequestError(QStringLiteral("No ID token to resend ") +
                                          opName(request));
            // The new client's own transport: the resend carries the new token and
            // does not pass through the error link again.
            return client->send(request);
        })
        .future()
        .unwrap();
}

QFuture<GraphqlResponse> GraphQLClientService::handleGraphQLError(const GraphqlRequest& request,
                                                                  const GraphqlResponse& response) {
    const QString op = opName(request);
    Logs::warn.print(QStringLiteral("GraphQL Error on ") + op, serviceLog());
    // Undoes the join made by the parser, to log one message a line; a message that contains "; "
    // itself is split as well.
    const QStringList messages =
        response.errorMessage ? response.errorMessage->split(QStringLiteral("; ")) : QStringList();
    for (const QString& m : messages)
        Logs::error.print(QStringLiteral("  ") + m, serviceLog());
    // Tested on the joined text, so one such message among several is enough. Other errors go back
    // to the caller unchanged.
    if (!response.errorMessage || !isExpiredToken(*response.errorMessage))
        return QtFuture::makeReadyFuture(response);
    Logs::info.print("JWT expired, refreshing token...", serviceLog());
    return resendWithNewClient(request);
}

// Also catches a token refused with a body that is not a GraphQL reply: "GraphQL HTTP 401: JWT
// expired" matches, as the failure text carries the first 200 bytes of the body.
QFuture<GraphqlResponse> GraphQLClientService::handleException(const GraphqlRequest& request,
                                                               std::exception_ptr error) {
    const QString text = errorText(error);
    Logs::error.print(QStringLiteral("Link Exception on ") + opName(request) +
                          QStringLiteral(": ") + text,
                      serviceLog());
    // The same exception is passed on, so its type is kept for the caller.
    if (!isExpiredToken(text)) return failedFuture<GraphqlResponse>(error);
    Logs::info.print("Auth exception, refreshing token...", serviceLog());
    return resendWithNewClient(request);
}

} // namespace kl
