#pragma once
// The legacy data layer's controller: it holds the GraphQL client (or none) and the user id
// that its queries (UserQueryController, the legacy online operations) use. The GraphQL client
// provider hands it the signed-in user's client through a bridge; init builds its own client
// from the user's token, so the sign-in page can look for the user's server record at once.
// That client goes through the legacy error link (legacy_graphql_link.h): a refused token is
// renewed and the request repeated once on the rebuilt client. logout undoes what a signed-in
// user left behind. UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/common/graphql_request.h"
#include "Providers/core/state_container.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

namespace kl {

class FirebaseController;
class HttpGraphqlClient;

class DatabaseController : public QObject, public GraphqlClientHolder {
    Q_OBJECT
public:
    std::shared_ptr<GraphqlClient> graphqlClient() const override { return _client; }
    void setGraphqlClient(std::shared_ptr<GraphqlClient> client) { _client = std::move(client); }
    std::optional<QString> userId() const { return _userId; }
    void setUserId(std::optional<QString> id) { _userId = std::move(id); }

    static constexpr const char* kUserIdPreferenceKey = "user-uid";

    // Keeps the signed-in user's id (also under "user-uid"; without an account the id stored
    // there stands in) and, online with a signed-in user, builds a client from the user's ID
    // token (none without a token). Never fails.
    QFuture<void> init(FirebaseController& controller, bool online);

    // Sign-out: wipes the user's rows of the local database, then clears the preference store
    // (all but the cloud endpoints of the run, group "cloud", and the reachability check's
    // target, which belong to the machine, not the user), empties the user id and drops the
    // client. The older version's data counts as migrated from then on ("hive_migrated"), so
    // the next user is not offered it. A failed wipe is logged; the rest happens all the same.
    // Never fails.
    QFuture<void> logout();

private:
    // Builds the client on the account's token (refreshed first when asked); null without one.
    QFuture<std::shared_ptr<HttpGraphqlClient>> buildClient(bool forceRefresh);

    QPointer<FirebaseController> _firebase;
    bool _online = false;
    std::shared_ptr<GraphqlClient> _client;
    std::optional<QString> _userId;
    FutureGuard _guard; // last: its continuations go before the members they touch
};

// The one controller of the run; the root object overrides it. Read without the override it
// fails (and the GraphQL client's bridge then does nothing).
extern Provider<DatabaseController> databaseControllerInstanceProvider;

} // namespace kl
