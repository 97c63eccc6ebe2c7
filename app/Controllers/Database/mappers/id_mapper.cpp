/*
 * Translates ids between the local side and the server in three ways: one callback per id, one
 * callback for a whole batch, or a map held in memory. Where there is a callback per id, walk sets
 * up the shared state, step asks for the next id, and consume stores the answer and moves on. Ids
 * without a counterpart are left out of the result maps, and single lookups answer them with
 * nothing.
 */
#include "Controllers/Database/mappers/id_mapper.h"

#include <memory>
#include <set>

namespace kl {

namespace {

// The state of one walk, held by shared pointer so that it lives on while a lookup is pending. The
// field next is the index of the id being asked for. The promise is finished once, by step after
// the last id or by consume on an error.
struct Walk {
    SingleIdLookup lookup;
    std::vector<std::int64_t> ids;
    std::size_t next = 0;
    IdMap out;
    QPromise<IdMap> promise;
};

// Takes one answer; false when the lookup failed and the walk has ended with its error.
bool consume(const std::shared_ptr<Walk>& w, QFuture<std::optional<std::int64_t>> f) {
    try {
        // result() throws the error of a failed lookup, which the catch passes on to the walk's
        // promise.
        const std::optional<std::int64_t> v = f.result();
        if (v) w->out[w->ids[w->next]] = *v;
        // Moves on even without an answer, or the same id would be asked for again. With ids 7 and
        // 8, where only 7 maps to 501, the walk ends at next = 2 with one entry.
        ++w->next;
        return true;
    } catch (...) {
        w->promise.setException(std::current_exception());
        w->promise.finish();
        return false;
    }
}

// Answers that are already there are taken in the loop, so a long list of them does not deepen the
// stack. A pending one gets a continuation that calls step again, and this call returns.
void step(std::shared_ptr<Walk> w) {
    while (w->next < w->ids.size()) {
        QFuture<std::optional<std::int64_t>> f = w->lookup(w->ids[w->next]);
        if (!f.isFinished()) {
            // Takes the future and not its value, so that it also runs when the lookup fails;
            // otherwise the promise would never be finished.
            f.then([w](QFuture<std::optional<std::int64_t>> done) {
                if (consume(w, done)) step(w);
            });
            return;
        }
        if (!consume(w, f)) return;
    }
    w->promise.addResult(w->out);
    w->promise.finish();
}

// Walks the ids one after the other, each lookup awaited before the next is asked for.
QFuture<IdMap> walk(const SingleIdLookup& lookup, std::vector<std::int64_t> ids) {
    auto w = std::make_shared<Walk>();
    // Copied, because the walk can outlast the caller's reference.
    w->lookup = lookup;
    w->ids = std::move(ids);
    // Must come before step, which can finish the promise within this call when the answers are
    // ready or the list is empty.
    w->promise.start();
    QFuture<IdMap> result = w->promise.future();
    step(w);
    return result;
}

// Keeps the first occurrence in order: 7, 8, 7 becomes 7, 8.
std::vector<std::int64_t> distinct(const std::vector<std::int64_t>& ids) {
    std::set<std::int64_t> seen;
    std::vector<std::int64_t> out;
    for (std::int64_t id : ids)
        if (seen.insert(id).second) out.push_back(id);
    return out;
}

// Asks the batch for one id and picks it out of the answer. A failed batch skips the continuation
// and its error reaches the caller.
QFuture<std::optional<std::int64_t>> single(const BatchIdLookup& batch, std::int64_t id) {
    if (!batch) return repo::readyFuture(std::optional<std::int64_t>());
    return batch({id}).then([id](IdMap m) -> std::optional<std::int64_t> {
        const auto it = m.find(id);
        return it == m.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
    });
}

} // namespace

// ---- DriftIdMapper --------------------------------------------------------------------------

QFuture<std::optional<std::int64_t>> DriftIdMapper::toServerId(std::int64_t localId) const {
    return _localToServer(localId);
}
QFuture<std::optional<std::int64_t>> DriftIdMapper::toLocalId(std::int64_t serverId) const {
    return _serverToLocal(serverId);
}
// Repeated ids are looked up again each time, but share one entry in the result.
QFuture<IdMap> DriftIdMapper::mapLocalToServerIds(std::vector<std::int64_t> localIds) const {
    return walk(_localToServer, std::move(localIds));
}
QFuture<IdMap> DriftIdMapper::mapServerToLocalIds(std::vector<std::int64_t> serverIds) const {
    return walk(_serverToLocal, std::move(serverIds));
}

// ---- BatchedDriftIdMapper -------------------------------------------------------------------

QFuture<std::optional<std::int64_t>> BatchedDriftIdMapper::toServerId(std::int64_t localId) const {
    return single(_localToServer, localId);
}
QFuture<std::optional<std::int64_t>> BatchedDriftIdMapper::toLocalId(std::int64_t serverId) const {
    return single(_serverToLocal, serverId);
}
QFuture<IdMap> BatchedDriftIdMapper::mapLocalToServerIds(std::vector<std::int64_t> localIds) const {
    // Without ids the callback is not called. An unset callback gives an empty map, in line with
    // the empty answer from single.
    if (!_localToServer || localIds.empty()) return repo::readyFuture(IdMap{});
    return _localToServer(distinct(localIds));
}
QFuture<IdMap>
BatchedDriftIdMapper::mapServerToLocalIds(std::vector<std::int64_t> serverIds) const {
    if (serverIds.empty()) return repo::readyFuture(IdMap{});
    return _serverToLocal(distinct(serverIds));
}

// ---- PreloadedIdMapper ----------------------------------------------------------------------

std::optional<std::int64_t> PreloadedIdMapper::localIdOf(std::int64_t serverId) const {
    const auto it = _map.find(serverId);
    return it == _map.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
}
// The map is keyed by server id, so this direction scans it. If several server ids share a local
// id, the first one met wins.
std::optional<std::int64_t> PreloadedIdMapper::serverIdOf(std::int64_t localId) const {
    for (const auto& [server, local] : _map)
        if (local == localId) return server;
    return std::nullopt;
}
QFuture<std::optional<std::int64_t>> PreloadedIdMapper::toServerId(std::int64_t localId) const {
    return repo::readyFuture(serverIdOf(localId));
}
QFuture<std::optional<std::int64_t>> PreloadedIdMapper::toLocalId(std::int64_t serverId) const {
    return repo::readyFuture(localIdOf(serverId));
}
// Scans the map once per id, so the cost grows with both sizes; the opposite direction uses direct
// lookups.
QFuture<IdMap> PreloadedIdMapper::mapLocalToServerIds(std::vector<std::int64_t> localIds) const {
    IdMap out;
    for (std::int64_t id : localIds)
        if (auto s = serverIdOf(id)) out[id] = *s;
    return repo::readyFuture(std::move(out));
}
QFuture<IdMap> PreloadedIdMapper::mapServerToLocalIds(std::vector<std::int64_t> serverIds) const {
    IdMap out;
    for (std::int64_t id : serverIds)
        if (auto l = localIdOf(id)) out[id] = *l;
    return repo::readyFuture(std::move(out));
}

} // namespace kl
