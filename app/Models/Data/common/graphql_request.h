#pragma once
// One GraphQL operation as the client sends it: the document text, the operation's name and
// its variables. Values always travel as variables, never pasted into the document.
//
//   kl::GraphqlRequest r{.document = kQuery, .operationName = "GetUser",
//                        .variables = {{"id", userId}}};
//   r.toJson() -> {"query": ..., "operationName": ..., "variables": {...}}
//
// `cachePolicy` says what the client's normalising cache may do with the operation; the
// domain model's operations neither read nor write it.

#include "Models/Data/common/json_util.h"

#include <QFuture>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kl {

enum class GraphqlCachePolicy { cacheFirst, networkOnly, noCache };

struct GraphqlRequest {
    QString document;
    QString operationName;
    Json variables = Json::object();
    GraphqlCachePolicy cachePolicy = GraphqlCachePolicy::noCache;
    bool isMutation = false;
    // A large reply (a whole table): the HTTP client parses it on a worker thread and hands
    // the response over on the requesting thread. Not sent.
    bool parseOffThread = false;

    // The HTTP body of the request.
    Json toJson() const {
        Json j = Json::object();
        j["query"] = document.toStdString();
        if (!operationName.isEmpty()) j["operationName"] = operationName.toStdString();
        j["variables"] = variables.is_null() ? Json::object() : variables;
        return j;
    }
};

// The answer to one request. `data` is null when the reply carried none.
struct GraphqlResponse {
    Json data;
    bool fromNetwork = true;             // false: answered without reaching the server
    std::optional<QString> errorMessage; // an error reply
    bool hasError() const { return errorMessage.has_value(); }
};

// A request that failed (error reply, or no answer from the server).
class GraphqlRequestError : public std::runtime_error {
public:
    explicit GraphqlRequestError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

// The GraphQL client as the domain model's queries need it. The cloud layer's client
// implements it; its future fails (GraphqlRequestError or another exception) when the server
// cannot be reached.
class GraphqlClient {
public:
    virtual ~GraphqlClient() = default;
    virtual QFuture<GraphqlResponse> execute(const GraphqlRequest& request) = 0;
};

// Whatever holds the signed-in user's client (the legacy data layer's controller); none while
// signed out.
class GraphqlClientHolder {
public:
    virtual ~GraphqlClientHolder() = default;
    virtual std::shared_ptr<GraphqlClient> graphqlClient() const = 0;
};

} // namespace kl
