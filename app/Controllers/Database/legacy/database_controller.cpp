#include "Controllers/Database/legacy/database_controller.h"

#include "Controllers/Database/legacy/legacy_graphql_link.h"
#include "Controllers/Database/sql/repos/metadata_repo.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Firebase/firebase_controller.h"
#include "Controllers/Helpers/cloud_options.h"
#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Network/graphql_client_service.h"

#include <QNetworkAccessManager>
#include <QPromise>

namespace kl {

namespace {
// The cloud layer's text of a failure (the shell has one of the same name, of std::string).
QString (*const failureText)(const std::exception_ptr&) = &errorText;
const QString kLog = QStringLiteral("DatabaseController");
} // namespace

QFuture<void> DatabaseController::init(FirebaseController& controller, bool online) {
    Logs::info.print("Initializing DatabaseController...", {.name = kLog});
    _firebase = &controller;
    _online = online;
    Logs::debug.print(QStringLiteral("Connection status: ") +
                          (online ? QStringLiteral("connected") : QStringLiteral("disconnected")),
                      {.name = kLog});
    const auto user = controller.getUser();
    auto& prefs = preferences();
    if (user) {
        Logs::verbose.print("Setting firebase user in shared preferences", {.name = kLog});
        _userId = user->uid;
        prefs.setValue(QLatin1String(kUserIdPreferenceKey), user->uid);
    } else {
        // Signed out of the account service (offline start): the last user's id stands in.
        Logs::info.print("No user, fetching from shared preferences", {.name = kLog});
        if (prefs.contains(QLatin1String(kUserIdPreferenceKey)))
            _userId = prefs.value(QLatin1String(kUserIdPreferenceKey)).toString();
    }
    // Offline or signed out there is no client: one an earlier sign-in left would send this
    // user's requests with that user's token.
    if (!online || !user) {
        _client.reset();
        return QtFuture::makeReadyFuture();
    }
    return _guard.on(buildClient(false)).then([](std::shared_ptr<HttpGraphqlClient>) {});
}

QFuture<std::shared_ptr<HttpGraphqlClient>> DatabaseController::buildClient(bool forceRefresh) {
    auto promise = std::make_shared<QPromise<std::shared_ptr<HttpGraphqlClient>>>();
    promise->start();
    auto future = promise->future();
    FirebaseController* controller = _firebase;
    if (!controller || !_online || !controller->getUser()) {
        // An empty pointer, not nullptr: addResult(nullptr) takes the overload for a pointer to a
        // result, stores none, and the reader of the future crashes.
        promise->addResult(std::shared_ptr<HttpGraphqlClient>());
        promise->finish();
        return future;
    }
    const QUrl endpoint(controller->cloudSettings().graphqlUrl);
    QPointer<DatabaseController> self(this);
    auto build = [self, promise, endpoint](std::optional<QString> token) {
        std::shared_ptr<HttpGraphqlClient> transport;
        // Without a token the client goes too, as offline.
        if (self && (!token || token->isEmpty())) self->_client.reset();
        if (self && token && !token->isEmpty()) {
            transport = std::make_shared<HttpGraphqlClient>(
                endpoint, *token, std::make_shared<QNetworkAccessManager>());
            // After a refused token the link asks for a client on a renewed one; later
            // requests then use that client too.
            self->_client = std::make_shared<LegacyGraphqlLink>(transport, [self] {
                if (!self) return QtFuture::makeReadyFuture(std::shared_ptr<HttpGraphqlClient>());
                return self->buildClient(true);
            });
        }
        promise->addResult(transport);
        promise->finish();
    };
    whenDone(
        controller->auth().getIdToken(forceRefresh), this, build, [build](std::exception_ptr e) {
            Logs::error.print("Caught error in DB init", {.error = failureText(e), .name = kLog});
            build(std::nullopt);
        });
    return future;
}

namespace {
// What a sign-out keeps: the machine's own settings, not the user's.
bool keptAtSignOut(const QString& key) {
    return key.startsWith(QLatin1String("cloud/")) ||
           key == QLatin1String(TcpReachabilityChecker::hostKey) ||
           key == QLatin1String(TcpReachabilityChecker::portKey) ||
           key == QLatin1String(TcpReachabilityChecker::timeoutKey);
}
} // namespace

QFuture<void> DatabaseController::logout() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto future = promise->future();
    auto finish = [this, promise] {
        auto& settings = preferences();
        for (const QString& key : settings.allKeys())
            if (!keptAtSignOut(key)) settings.remove(key);
        settings.sync();
        _userId = QString();
        _client.reset();
        promise->finish();
    };
    auto& cache = SqlCache::instance();
    if (!cache.initialized()) {
        finish();
        return future;
    }
    // The older version's files are the signed-out user's. A migration that failed or could not
    // read them would be offered again to whoever signs in next, who would then take in that
    // user's data and send their pending edits to a different account: from now on it counts
    // as decided.
    auto settle = [this, finish, cache = &cache] {
        whenDone(cache->metadataRepo->setHiveMigratedIfMissing(), this, finish,
                 [finish](std::exception_ptr e) {
                     Logs::error.print("Could not record the older data as settled at sign-out",
                                       {.error = failureText(e)});
                     finish();
                 });
    };
    whenDone(cache.handleUserLogout(), this, settle, [settle](std::exception_ptr e) {
        Logs::error.print("Could not wipe the local database at sign-out",
                          {.error = failureText(e)});
        settle();
    });
    return future;
}

Provider<DatabaseController> databaseControllerInstanceProvider{
    "databaseControllerInstanceProvider", [](Ref&) -> std::shared_ptr<DatabaseController> {
        throw std::logic_error("databaseControllerInstanceProvider must be overridden at the "
                               "root of the state container");
    }};

} // namespace kl
