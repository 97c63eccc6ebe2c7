/*
 * Sends GraphQL requests for the legacy layer and chains asynchronous steps. Requests built by
 * mutation or query go through send, which delivers a transport failure as a response with an
 * error text; root and errorOf then read the row or the error from it. runSteps works on futures
 * that fail by exception, so callers turn an error text into an exception before they hand a step
 * to it.
 */
#include "Controllers/Database/legacy/legacy_online_steps.h"

#include "Controllers/Helpers/future_helpers.h"
#include "Models/Data/kl_exception.h"

#include <QPromise>

namespace kl::legacy::net {

QFuture<GraphqlResponse> send(const GraphqlClientHolder& db, GraphqlRequest r) {
    auto client = db.graphqlClient();
    if (!client)
        return failedFuture<GraphqlResponse>(
            std::make_exception_ptr(KLException(QStringLiteral("GraphQL client unavailable"))));
    // Shared because the continuation that fulfils it runs after this function has returned.
    auto promise = std::make_shared<QPromise<GraphqlResponse>>();
    promise->start();
    auto future = promise->future();
    // Takes the future and not its value: such a continuation also runs when the request failed or
    // was cancelled. One that took the response would be skipped then, and the caller would not
    // get the error as a response.
    client->execute(r).then([promise](QFuture<GraphqlResponse> done) {
        GraphqlResponse out;
        try {
            // Rethrows an exception held by the future, which the handlers below turn into an
            // error text.
            done.waitForFinished();
            if (done.resultCount() > 0)
                out = done.result();
            else
                out.errorMessage = QStringLiteral("cancelled");
        } catch (const std::exception& e) {
            out.errorMessage = QString::fromUtf8(e.what());
        } catch (...) {
            out.errorMessage = QStringLiteral("unknown failure");
        }
        promise->addResult(std::move(out));
        promise->finish();
    });
    return future;
}

GraphqlRequest mutation(QString name, QString document, Json variables) {
    return GraphqlRequest{.document = std::move(document),
                          .operationName = std::move(name),
                          .variables = std::move(variables),
                          .cachePolicy = GraphqlCachePolicy::noCache,
                          .isMutation = true};
}

GraphqlRequest query(QString name, QString document, Json variables) {
    // Keeps the noCache policy that mutation sets, so a read made for a save asks for the server's
    // present row.
    GraphqlRequest r = mutation(std::move(name), std::move(document), std::move(variables));
    r.isMutation = false;
    return r;
}

const Json* root(const GraphqlResponse& r, const char* field) {
    // An answer with an error counts as having no row, even if it also carries data. The returned
    // pointer leads into r.data and is valid only while that response lives.
    if (r.hasError() || !r.data.is_object()) return nullptr;
    auto it = r.data.find(field);
    if (it == r.data.end() || !it->is_object()) return nullptr;
    return &*it;
}

QFuture<std::optional<QString>> errorOf(const GraphqlClientHolder& db, GraphqlRequest r) {
    return send(db, std::move(r)).then([](const GraphqlResponse& reply) {
        return reply.errorMessage;
    });
}

// Calls step i and goes on to i + 1 from its continuation, so no step starts before the one ahead
// has finished. With two steps the call for i = 2 finds the end and finishes; an empty list
// finishes at once. The shared vector keeps the steps alive in between.
QFuture<void> runSteps(std::shared_ptr<std::vector<Step>> steps, std::size_t i) {
    if (i >= steps->size()) return QtFuture::makeReadyFuture();
    QFuture<void> current;
    // A step can throw before it returns a future. That is turned into a failed future, so callers
    // see one kind of failure.
    try {
        current = (*steps)[i]();
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    // The continuation takes no argument, so Qt skips it when the step failed and passes the
    // exception on to the caller.
    return current.then([steps, i] { return runSteps(steps, i + 1); }).unwrap();
}

} // namespace kl::legacy::net
