#include "Controllers/Database/legacy/legacy_graphql_link.h"

#include "Controllers/Firebase/firebase_platform.h"
#include "Controllers/Helpers/logs.h"

#include <QPromise>

namespace kl {

namespace {
const QString kLog = QStringLiteral("DatabaseController");

LogArgs logArgs(const QString& error = {}) {
    return LogArgs{.error = error, .name = kLog};
}

QString opName(const GraphqlRequest& r) {
    return r.operationName.isEmpty() ? QStringLiteral("Operation unknown") : r.operationName;
}

// What the log says of a request: its name and type, never its variables.
QString describe(const GraphqlRequest& r) {
    return QStringLiteral("Request: ") + opName(r) + QStringLiteral(", type: ") +
           (r.isMutation ? QStringLiteral("mutation") : QStringLiteral("query"));
}

// Settles `promise` with whatever `f` gives; `keep` (the transport) lives until then, since
// its requests end with it.
void forwardInto(const std::shared_ptr<QPromise<GraphqlResponse>>& promise,
                 QFuture<GraphqlResponse> f, std::shared_ptr<HttpGraphqlClient> keep = {}) {
    whenDone(
        f, nullptr,
        [promise, keep](GraphqlResponse r) {
            promise->addResult(std::move(r));
            promise->finish();
        },
        [promise, keep](std::exception_ptr e) {
            promise->setException(e);
            promise->finish();
        });
}
} // namespace

LegacyGraphqlLink::LegacyGraphqlLink(std::shared_ptr<HttpGraphqlClient> client, Rebuild rebuild)
    : _client(std::move(client)), _rebuild(std::move(rebuild)) {}

QFuture<GraphqlResponse> LegacyGraphqlLink::execute(const GraphqlRequest& request) {
    auto promise = std::make_shared<QPromise<GraphqlResponse>>();
    promise->start();
    auto future = promise->future();
    // Only copies travel into the continuations: the controller may drop this link meanwhile.
    const auto rebuild = _rebuild;
    // The transport's requests end with it: it lives until the answer is in.
    const auto transport = _client;
    whenDone(
        transport->send(request), nullptr,
        [promise, request, rebuild, transport](GraphqlResponse r) {
            if (!r.hasError()) {
                promise->addResult(std::move(r));
                promise->finish();
                return;
            }
            Logs::error.print(describe(request), logArgs());
            Logs::error.print("GraphQL Error", logArgs());
            for (const QString& m : r.errorMessage->split(QStringLiteral("; ")))
                Logs::error.print(QStringLiteral("  ") + m, logArgs());
            if (!isAuthError(*r.errorMessage) || !rebuild) {
                promise->addResult(std::move(r));
                promise->finish();
                return;
            }
            Logs::warn.print("JWT expired, getting new token and retrying request", logArgs());
            forwardInto(promise, resend(rebuild, request));
        },
        [promise, request, rebuild, transport](std::exception_ptr e) {
            const QString text = errorText(e);
            Logs::error.print(describe(request), logArgs());
            Logs::error.print("Link Exception", logArgs(text));
            if (!isAuthError(text) || !rebuild) {
                promise->setException(e);
                promise->finish();
                return;
            }
            Logs::warn.print("Auth exception \u2014 re-authenticating", logArgs());
            forwardInto(promise, resend(rebuild, request));
        });
    return future;
}

QFuture<GraphqlResponse> LegacyGraphqlLink::resend(const Rebuild& rebuild,
                                                   const GraphqlRequest& request) {
    auto promise = std::make_shared<QPromise<GraphqlResponse>>();
    promise->start();
    auto future = promise->future();
    whenDone(
        rebuild(), nullptr,
        [promise, request](std::shared_ptr<HttpGraphqlClient> fresh) {
            if (!fresh) {
                promise->setException(std::make_exception_ptr(
                    GraphqlRequestError(QStringLiteral("No token to repeat ") + opName(request) +
                                        QStringLiteral(" with"))));
                promise->finish();
                return;
            }
            // The rebuilt client's own transport: the repeat carries the fresh token and is
            // not handled again, so a request goes out at most twice.
            forwardInto(promise, fresh->send(request), fresh);
        },
        [promise](std::exception_ptr e) {
            promise->setException(e);
            promise->finish();
        });
    return future;
}

} // namespace kl
