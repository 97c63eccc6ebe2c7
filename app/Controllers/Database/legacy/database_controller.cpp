#include "Controllers/Database/legacy/database_controller.h"

#include "Controllers/Firebase/firebase_controller.h"
#include "Controllers/Helpers/cloud_options.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/graphql_client_service.h"

#include <QNetworkAccessManager>
#include <QPromise>

namespace kl {

QFuture<void> DatabaseController::init(FirebaseController& controller, bool online) {
    Logs::info.print("Initializing DatabaseController...");
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto future = promise->future();
    const auto user = controller.getUser();
    if (user) _userId = user->uid;
    if (!online || !user) {
        promise->finish();
        return future;
    }
    const QUrl endpoint(controller.cloudSettings().graphqlUrl);
    auto build = [this, promise, endpoint](std::optional<QString> token) {
        if (token && !token->isEmpty())
            _client = std::make_shared<HttpGraphqlClient>(
                endpoint, *token, std::make_shared<QNetworkAccessManager>());
        promise->finish();
    };
    whenDone(controller.auth().getIdToken(false), this, build, [build](std::exception_ptr e) {
        Logs::error.print("Caught error in DB init", {.error = errorText(e)});
        build(std::nullopt);
    });
    return future;
}

Provider<DatabaseController> databaseControllerInstanceProvider{
    "databaseControllerInstanceProvider", [](Ref&) -> std::shared_ptr<DatabaseController> {
        throw std::logic_error("databaseControllerInstanceProvider must be overridden at the "
                               "root of the state container");
    }};

} // namespace kl
