#pragma once
// The GraphQL client of the signed-in user, over a few kept-alive sockets (KeepAliveHttp).
//
// HttpGraphqlClient POSTs {"query", "operationName", "variables"} to the endpoint with
// "Authorization: Bearer <ID token>", the token fixed when the client was built. Values only
// ever travel as variables (GraphqlRequest), never pasted into a document. Every request
// times out after 60 s (kl::clock()) and ends, answered, failed or timed out, also when its
// client is dropped meanwhile (it holds its transport until then). A reply with GraphQL errors
// counts as failed: the response carries the joined messages and no data is used. A transport
// failure fails the future with GraphqlRequestError.
//
// GraphQLClientService builds the client from the current ID token, re-arms a 900 s refresh
// timer, and is the client's error link: a reply (or transport error) that says "JWT" makes it
// fetch a new token, build and publish a new client, and send the same request once more
// through that new client, so the resend carries the new token. There is no second retry.
//
// UI thread only.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/common/graphql_request.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kl {

class GraphQLClientService;
class KeepAliveHttp;

class HttpGraphqlClient final : public GraphqlClient,
                                public std::enable_shared_from_this<HttpGraphqlClient> {
public:
    static constexpr Millis requestTimeout{60000};

    // `errorLink` may be null (no token refresh on "JWT", as the legacy layer's client).
    HttpGraphqlClient(QUrl endpoint, QString token, std::shared_ptr<QNetworkAccessManager> http,
                      QPointer<GraphQLClientService> errorLink = {});

    QFuture<GraphqlResponse> execute(const GraphqlRequest& request) override;
    // The request on this client's own transport, without the error link.
    QFuture<GraphqlResponse> send(const GraphqlRequest& request);

    QString bearer() const { return QStringLiteral("Bearer ") + _token; }
    QUrl endpoint() const { return _endpoint; }

private:
    QUrl _endpoint;
    QString _token;
    // Kept for the callers that share one manager; requests go through _transport.
    std::shared_ptr<QNetworkAccessManager> _http;
    QPointer<GraphQLClientService> _errorLink;
    std::shared_ptr<KeepAliveHttp> _transport;
};

using GraphqlClientPtr = std::shared_ptr<HttpGraphqlClient>;

class GraphQLClientService : public QObject {
    Q_OBJECT
public:
    static constexpr Millis refreshPeriod{900'000};
    // The signed-in user's ID token (refreshed first when asked); none when nobody is signed
    // in or there is no token. May fail.
    using TokenSource = std::function<QFuture<std::optional<QString>>(bool forceRefresh)>;
    using HasUser = std::function<bool()>;
    using OnClientChanged = std::function<void(GraphqlClientPtr)>;

    GraphQLClientService(QUrl endpoint, TokenSource token, HasUser hasUser,
                         OnClientChanged onClientChanged, QObject* parent = nullptr);
    ~GraphQLClientService() override;

    // Builds and publishes a client from the current token. After a "JWT" error the token
    // is refreshed first (forceRefresh), since the one held is no longer accepted.
    QFuture<GraphqlClientPtr> init(bool forceRefresh = false);
    QFuture<GraphqlClientPtr> refreshAndGetClient(bool forceRefresh = false);
    void dispose();
    GraphqlClientPtr client() const { return _client; }
    bool refreshArmed() const { return _refreshTimer.active(); }

    // The error link (used by the clients this service built).
    QFuture<GraphqlResponse> handleGraphQLError(const GraphqlRequest& request,
                                                const GraphqlResponse& response);
    QFuture<GraphqlResponse> handleException(const GraphqlRequest& request,
                                             std::exception_ptr error);

    static bool isExpiredToken(const QString& text) { return text.contains(QLatin1String("JWT")); }

private:
    GraphqlClientPtr buildClient(const QString& token);
    void scheduleRefresh();
    void setClient(GraphqlClientPtr client);
    QFuture<GraphqlResponse> resendWithNewClient(const GraphqlRequest& request);

    QUrl _endpoint;
    TokenSource _token;
    HasUser _hasUser;
    OnClientChanged _onClientChanged;
    GraphqlClientPtr _client;
    Timer _refreshTimer;
    std::shared_ptr<QNetworkAccessManager> _http;
    FutureGuard _guard; // last: its continuations go before the members they touch
};

} // namespace kl
