#pragma once
// What every online operation and save path of the legacy layer shares: sending one request
// (a transport failure comes back as a response, so each caller reads one kind of result),
// reading a root field, running steps one after another, and the save step itself: the
// server's copy decides whether the entity is created (and its records re-keyed), left alone
// or updated.
//
// UI thread only.
//
//   return legacy::net::createOrUpdate<ShowPtr>(fetchShow(...), create, same, update);

#include "Controllers/Helpers/logs.h"
#include "Models/Data/common/graphql_request.h"
#include "Models/Data/kl_exception.h"
#include "Models/Data/legacy_store_interfaces.h"

#include <QFuture>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kl::legacy::net {

// Log arguments under a logger name; the error text only, never the request's variables.
inline LogArgs under(const QString& name, const QString& error = {}) {
    return LogArgs{.error = error, .name = name};
}
[[noreturn]] inline void fail(const QString& text) {
    throw KLException(text);
}
inline std::string str(const QString& s) {
    return s.toStdString();
}

// Fails only when there is no client.
QFuture<GraphqlResponse> send(const GraphqlClientHolder& db, GraphqlRequest r);
GraphqlRequest mutation(QString name, QString document, Json variables);
GraphqlRequest query(QString name, QString document, Json variables);
// The root field's object, or nothing when the answer failed or lacks it.
const Json* root(const GraphqlResponse& r, const char* field);
// The answer's error, or nothing.
QFuture<std::optional<QString>> errorOf(const GraphqlClientHolder& db, GraphqlRequest r);

// Runs the steps one after another; the first failure ends the run with that failure.
using Step = std::function<QFuture<void>()>;
QFuture<void> runSteps(std::shared_ptr<std::vector<Step>> steps, std::size_t i = 0);

// The save step. `Copy` is the server's copy as its read gives it (an optional or a pointer:
// empty when the server lacks the entity). No copy: `create`; a copy that `same` finds equal:
// nothing and true; otherwise `update`. A failed read fails the save, so an entity the server
// may well have is not created a second time.
template <class Copy>
QFuture<bool> createOrUpdate(QFuture<Copy> serverCopy, std::function<QFuture<bool>()> create,
                             std::function<bool(const Copy&)> same,
                             std::function<QFuture<bool>(const Copy&)> update) {
    return serverCopy
        .then([create = std::move(create), same = std::move(same),
               update = std::move(update)](const Copy& copy) -> QFuture<bool> {
            if (!copy) return create();
            if (same(copy)) return QtFuture::makeReadyFuture(true);
            return update(copy);
        })
        .unwrap();
}

} // namespace kl::legacy::net

// The selection pieces that several documents share, as the fixture, group and show
// operations request them.
namespace kl::legacy::selections {
const QString& shortFixture();
const QString& shortGroup();
const QString& fullGroup();
const QString& effect();
// A timeline row with its fixture, its group and its frames.
const QString& row();
} // namespace kl::legacy::selections
