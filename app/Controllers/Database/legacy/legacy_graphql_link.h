#pragma once
// The error link of the legacy data layer's GraphQL client.
//
// Every request goes out on the wrapped client's own transport. An answer (GraphQL errors or
// a transport failure) whose text says "JWT" means the token was refused: the link asks for a
// client rebuilt on a fresh token and sends the same request once more through that client,
// so the repeat carries the new token; its answer goes to the caller as it is. Any other
// error goes to the caller at once and is never repeated: a refused write repeated blindly
// could land twice, and a server that refuses it once refuses it again.
//
// The log lines name the operation and its type only: variables (user data, ids), headers
// and the token stay out of the log.
//
//   auto link = std::make_shared<LegacyGraphqlLink>(client, [this] { return rebuild(); });
//   link->execute(request);

#include "Controllers/Network/graphql_client_service.h"

#include <QFuture>
#include <functional>
#include <memory>

namespace kl {

class LegacyGraphqlLink final : public GraphqlClient {
public:
    // A client built on a fresh token, or null when there is none (signed out, offline).
    using Rebuild = std::function<QFuture<std::shared_ptr<HttpGraphqlClient>>()>;

    LegacyGraphqlLink(std::shared_ptr<HttpGraphqlClient> client, Rebuild rebuild);

    QFuture<GraphqlResponse> execute(const GraphqlRequest& request) override;
    const std::shared_ptr<HttpGraphqlClient>& transport() const { return _client; }

    static bool isAuthError(const QString& text) { return text.contains(QLatin1String("JWT")); }

private:
    static QFuture<GraphqlResponse> resend(const Rebuild& rebuild, const GraphqlRequest& request);

    std::shared_ptr<HttpGraphqlClient> _client;
    Rebuild _rebuild;
};

} // namespace kl
