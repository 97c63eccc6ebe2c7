/*
 * Asks the GraphQL server for one news row, newest first, and resolves to its text or to nothing.
 * Transport failures, error replies and replies of an unexpected shape all end in failed(), which
 * logs the reason and gives the empty result. A missing client resolves at once and logs nothing.
 */
#include "Pages/Home/news_query.h"

#include "Controllers/Helpers/logs.h"

namespace kl {

namespace {
const char* kQuery = R"(query GetDevMessage {
  news_messages(order_by: {created_at: desc}, limit: 1) {
    message
  }
})";

std::optional<QString> failed(const QString& why) {
    Logs::error.print("Failed to get dev message", {.error = why, .name = "MiscQuery"});
    return std::nullopt;
}
} // namespace

QFuture<std::optional<QString>> getDevMessage(const GraphqlClientHolder& db) {
    auto client = db.graphqlClient();
    if (!client) return QtFuture::makeReadyFuture(std::optional<QString>());
    GraphqlRequest r{.document = QString::fromLatin1(kQuery),
                     .operationName = QStringLiteral("GetDevMessage")};
    return client->execute(r)
        .onFailed([](const std::exception& e) {
            // An exception becomes an error reply, so the next step handles both kinds of failure
            // in one place.
            return GraphqlResponse{.errorMessage = QString::fromUtf8(e.what())};
        })
        .then([](const GraphqlResponse& reply) -> std::optional<QString> {
            if (reply.hasError()) return failed(*reply.errorMessage);
            const Json& rows = reply.data.is_object() && reply.data.contains("news_messages")
                                   ? reply.data["news_messages"]
                                   : Json();
            // Each level is checked before it is indexed, because the short-circuit order protects
            // rows[0] from an empty array and get from a value that is not a string.
            if (!rows.is_array() || rows.empty() || !rows[0].is_object() ||
                !rows[0].contains("message") || !rows[0]["message"].is_string())
                return failed(QStringLiteral("no message in the reply"));
            return QString::fromStdString(rows[0]["message"].get<std::string>());
        });
}

} // namespace kl
