#pragma once
// graphqlClientProvider: the one GraphQL client of the run, following the signed-in user.
// GraphqlClientNotifier (the state holder) has no client while nobody is signed in, and
// builds a new GraphQLClientService whenever currentUserIdProvider changes; a client is
// rebuilt by the service's 900 s refresh, 3 s after connectivity returns (cancelled by any
// later change of the online flag), on a "JWT" error, and when the sign-in page calls
// refresh(). Every new client is also handed, with the user id, to the legacy
// DatabaseController (when the root provided one). UI thread only.
//
//   auto holder = container.read(graphqlClientProvider);
//   _guard.on(holder->ready()).then([](GraphqlClientPtr c) { if (c) ... });  // after the build
//   holder->client();                                                 // now, or null

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Network/graphql_client_service.h"
#include "Providers/core/state_container.h"

#include <QFuture>
#include <QObject>
#include <QUrl>
#include <memory>
#include <vector>

namespace kl {

class ConnectionStatusSingleton;
class CurrentUserIdNotifier;
class FirebaseAuthClient;

class GraphqlClientNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasClient READ hasClient NOTIFY clientChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY clientChanged)
public:
    static constexpr Millis reconnectDelay{3000};

    struct Parts {
        std::shared_ptr<CurrentUserIdNotifier> user;
        std::shared_ptr<FirebaseAuthClient> auth;
        ConnectionStatusSingleton* connection = nullptr;
        std::function<QUrl()> endpoint;
        // Hands a client and the user id to the legacy layer; may be empty.
        std::function<void(GraphqlClientPtr, const QString& userId)> legacyBridge;
    };
    explicit GraphqlClientNotifier(Parts parts, QObject* parent = nullptr);
    ~GraphqlClientNotifier() override;

    GraphqlClientPtr client() const { return _client; }
    bool hasClient() const { return _client != nullptr; }
    bool loading() const { return _loading; }
    // The client once the build that runs now has finished (at once when none runs).
    QFuture<GraphqlClientPtr> ready();
    // Rebuilds the client with a fresh token (nothing while signed out).
    QFuture<void> refresh();

    // For tests and diagnostics.
    GraphQLClientService* service() const { return _service.get(); }
    bool reconnectPending() const { return _reconnect.active(); }

signals:
    void clientChanged();

private:
    void build();
    void cleanup();
    void publish(GraphqlClientPtr client);
    void finishBuild(GraphqlClientPtr client);
    void connectionChanged(bool online);

    Parts _parts;
    GraphqlClientPtr _client;
    bool _loading = false;
    int _generation = 0;
    std::unique_ptr<GraphQLClientService> _service;
    QMetaObject::Connection _connectivity;
    Timer _reconnect;
    std::vector<std::shared_ptr<QPromise<GraphqlClientPtr>>> _waiting;
    FutureGuard _guard; // last: its continuations go before the state they touch
};

extern Provider<GraphqlClientNotifier> graphqlClientProvider;

} // namespace kl
