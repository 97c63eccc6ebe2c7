/*
 * Keeps a GraphQL client that matches the signed-in user and hands it to listeners, to futures
 * from ready() and to a legacy controller. Each change of user id starts build, which drops the
 * old service and initialises a new one asynchronously. A generation counter tells the current
 * build's result from a superseded one. Once a build is done, clients made by later
 * re-initialisations, such as after a restored connection, go out through publish.
 */
#include "Providers/graphql_client_provider.h"

#include "Controllers/Database/legacy/database_controller.h"
#include "Controllers/Firebase/firebase_controller.h"
#include "Controllers/Helpers/cloud_options.h"
#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/logs.h"
#include "Providers/auth_provider.h"

#include <QPromise>

namespace kl {

namespace {
const LogArgs kLog{.name = QStringLiteral("GraphQLClientProvider")};
}

GraphqlClientNotifier::GraphqlClientNotifier(Parts parts, QObject* parent)
    : QObject(parent), _parts(std::move(parts)) {
    // Connected before the first build, and bound to this object so that the connection ends with
    // it.
    connect(_parts.user.get(), &CurrentUserIdNotifier::userIdChanged, this, [this] { build(); });
    build();
}

GraphqlClientNotifier::~GraphqlClientNotifier() {
    // The service goes first, then the open promises are finished with an empty client, so nobody
    // holding a future from ready() is left waiting.
    cleanup();
    for (auto& p : _waiting) {
        // An empty pointer, not nullptr: addResult(nullptr) takes the overload for a pointer to a
        // result, stores none, and the reader of the future crashes.
        p->addResult(GraphqlClientPtr());
        p->finish();
    }
}

// Stops the timer and the connection signal before the service is disposed, since both lead to
// code that uses it. Also works when nothing was built yet, as on the first build.
void GraphqlClientNotifier::cleanup() {
    _reconnect.cancel();
    if (_connectivity) disconnect(_connectivity);
    _connectivity = {};
    if (_service) _service->dispose();
    _service.reset();
}

void GraphqlClientNotifier::build() {
    // Raised before anything else, so the callbacks of an earlier init no longer match and return
    // early. If user A is followed by user B during loading, A's result for generation 1 is
    // dropped, and futures already waiting are finished by B's build.
    const int generation = ++_generation;
    cleanup();
    const QString userId = _parts.user->userId();
    if (userId.isEmpty()) {
        Logs::info.print("No user \u2014 client is null", kLog);
        // Cleared before anyone is told, so a listener that calls ready() from here gets its
        // answer at once.
        _loading = false;
        _client.reset();
        if (_parts.legacyBridge) _parts.legacyBridge(nullptr, QString());
        finishBuild(nullptr);
        emit clientChanged();
        return;
    }
    // Must be true before the service exists: the service's client callback tests it to leave
    // publishing to the build.
    _loading = true;
    emit clientChanged();
    // Held weakly so that the service's callbacks do not keep the auth client alive. Once it is
    // gone they report no token and no signed-in user.
    std::weak_ptr<FirebaseAuthClient> auth = _parts.auth;
    _service = std::make_unique<GraphQLClientService>(
        _parts.endpoint(),
        [auth](bool forceRefresh) -> QFuture<std::optional<QString>> {
            if (auto a = auth.lock()) return a->getIdToken(forceRefresh);
            return QtFuture::makeReadyFuture(std::optional<QString>());
        },
        [auth] {
            auto a = auth.lock();
            return a && a->currentUser().has_value();
        },
        [this](GraphqlClientPtr client) {
            // Only a finished build publishes what later re-initialisations make; the build
            // itself publishes its own result.
            if (!_loading) publish(client);
        });
    if (_parts.connection)
        _connectivity = connect(_parts.connection, &ConnectionStatusSingleton::connectionChanged,
                                this, &GraphqlClientNotifier::connectionChanged);
    whenDone(
        _service->init(), this,
        [this, generation](GraphqlClientPtr client) {
            if (generation != _generation) return;
            _loading = false;
            publish(client);
            finishBuild(client);
        },
        [this, generation](std::exception_ptr e) {
            // A failed build ends like one without a user: waiting futures get an empty client,
            // not an exception, so readers of ready() have to test for null.
            if (generation != _generation) return;
            Logs::error.print("GraphQL client build failed",
                              {.error = errorText(e), .name = kLog.name});
            _loading = false;
            publish(nullptr);
            finishBuild(nullptr);
        });
}

void GraphqlClientNotifier::connectionChanged(bool online) {
    // Each change of connection cancels the pending timer. A connection that flickers restarts the
    // delay each time, and going offline leaves nothing scheduled.
    _reconnect.cancel();
    if (!online || !_service) return;
    _reconnect = clock().singleShot(reconnectDelay, [this] {
        Logs::debug.print("Connection restored, reinitializing client", kLog);
        // The returned future is dropped because the new client arrives through the callback given
        // to the service in build.
        if (_service) (void)_service->init();
    });
}

void GraphqlClientNotifier::publish(GraphqlClientPtr client) {
    // Stored before the bridge and the signal, so whoever reacts to either already reads the new
    // client.
    _client = client;
    if (_parts.legacyBridge) _parts.legacyBridge(client, _parts.user->userId());
    emit clientChanged();
}

void GraphqlClientNotifier::finishBuild(GraphqlClientPtr client) {
    // Moved out first because finishing a promise can run a continuation that calls ready() and
    // appends to _waiting during the loop.
    auto waiting = std::move(_waiting);
    _waiting.clear();
    for (auto& p : waiting) {
        // The parameter type turns a nullptr from the caller into an empty GraphqlClientPtr, so a
        // real result is stored even for a failed build.
        p->addResult(client);
        p->finish();
    }
}

QFuture<GraphqlClientPtr> GraphqlClientNotifier::ready() {
    // Outside a build the answer is immediate and may be an empty client.
    if (!_loading) return QtFuture::makeReadyFuture(_client);
    auto p = std::make_shared<QPromise<GraphqlClientPtr>>();
    p->start();
    _waiting.push_back(p);
    return p->future();
}

QFuture<void> GraphqlClientNotifier::refresh() {
    // Without a service, as when no user is signed in, this finishes at once and publishes
    // nothing.
    if (!_service) return QtFuture::makeReadyFuture();
    return _guard.on(_service->refreshAndGetClient()).then([this](GraphqlClientPtr client) {
        publish(client);
    });
}

Provider<GraphqlClientNotifier> graphqlClientProvider{
    "graphqlClientProvider", [](Ref& ref) {
        GraphqlClientNotifier::Parts parts;
        // Read once; a change of user reaches the notifier through userIdChanged, which rebuilds
        // the client inside the same notifier.
        parts.user = ref.read(currentUserIdProvider);
        parts.auth = ref.read(firebaseAuthProvider);
        parts.connection = &ConnectionStatusSingleton::instance();
        // A function rather than a fixed address: build calls it anew for each service it makes.
        parts.endpoint = [] { return QUrl(CloudSettings::fromSettings().graphqlUrl); };
        // Captured as a plain pointer, so the bridge must not be called after the container is
        // gone.
        ProviderContainer* container = &ref.container();
        parts.legacyBridge = [container](GraphqlClientPtr client, const QString& userId) {
            // Without a legacy controller in this container there is nothing to hand over.
            try {
                auto db = container->read(databaseControllerInstanceProvider);
                db->setGraphqlClient(client);
                db->setUserId(userId.isEmpty() ? std::nullopt : std::optional<QString>(userId));
            } catch (...) {
                // Swallowed here because publish calls the bridge before it emits clientChanged;
                // an exception passing through would skip the signal and leave the build's waiting
                // futures open.
                Logs::debug.print(QStringLiteral("No legacy controller to hand the client to: ") +
                                      errorText(std::current_exception()),
                                  kLog);
            }
        };
        return std::make_shared<GraphqlClientNotifier>(std::move(parts));
    }};

} // namespace kl
