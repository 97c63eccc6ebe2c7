#pragma once
// The makers' newest news message (the home page's news card), read through the signed-in
// user's GraphQL client.

#include "Models/Data/common/graphql_request.h"

#include <QFuture>
#include <QString>
#include <optional>

namespace kl {

// None without a client; none after logging "Failed to get dev message" when the reply has
// an error or no row.
QFuture<std::optional<QString>> getDevMessage(const GraphqlClientHolder& db);

} // namespace kl
