#include "Controllers/Database/mappers/id_mapper.h"

#include <memory>
#include <set>

namespace kl {

namespace {

struct Walk {
    SingleIdLookup lookup;
    std::vector<int> ids;
    std::size_t next = 0;
    IdMap out;
    QPromise<IdMap> promise;
};

// Takes one answer; false when the lookup failed and the walk has ended with its error.
bool consume(const std::shared_ptr<Walk>& w, QFuture<std::optional<int>> f) {
    try {
        const std::optional<int> v = f.result();
        if (v) w->out[w->ids[w->next]] = *v;
        ++w->next;
        return true;
    } catch (...) {
        w->promise.setException(std::current_exception());
        w->promise.finish();
        return false;
    }
}

void step(std::shared_ptr<Walk> w) {
    while (w->next < w->ids.size()) {
        QFuture<std::optional<int>> f = w->lookup(w->ids[w->next]);
        if (!f.isFinished()) {
            f.then([w](QFuture<std::optional<int>> done) {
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
QFuture<IdMap> walk(const SingleIdLookup& lookup, std::vector<int> ids) {
    auto w = std::make_shared<Walk>();
    w->lookup = lookup;
    w->ids = std::move(ids);
    w->promise.start();
    QFuture<IdMap> result = w->promise.future();
    step(w);
    return result;
}

std::vector<int> distinct(const std::vector<int>& ids) {
    std::set<int> seen;
    std::vector<int> out;
    for (int id : ids)
        if (seen.insert(id).second) out.push_back(id);
    return out;
}

QFuture<std::optional<int>> single(const BatchIdLookup& batch, int id) {
    if (!batch) return repo::readyFuture(std::optional<int>());
    return batch({id}).then([id](IdMap m) -> std::optional<int> {
        const auto it = m.find(id);
        return it == m.end() ? std::nullopt : std::optional<int>(it->second);
    });
}

} // namespace

// ---- DriftIdMapper --------------------------------------------------------------------------

QFuture<std::optional<int>> DriftIdMapper::toServerId(int localId) const {
    return _localToServer(localId);
}
QFuture<std::optional<int>> DriftIdMapper::toLocalId(int serverId) const {
    return _serverToLocal(serverId);
}
QFuture<IdMap> DriftIdMapper::mapLocalToServerIds(std::vector<int> localIds) const {
    return walk(_localToServer, std::move(localIds));
}
QFuture<IdMap> DriftIdMapper::mapServerToLocalIds(std::vector<int> serverIds) const {
    return walk(_serverToLocal, std::move(serverIds));
}

// ---- BatchedDriftIdMapper -------------------------------------------------------------------

QFuture<std::optional<int>> BatchedDriftIdMapper::toServerId(int localId) const {
    return single(_localToServer, localId);
}
QFuture<std::optional<int>> BatchedDriftIdMapper::toLocalId(int serverId) const {
    return single(_serverToLocal, serverId);
}
QFuture<IdMap> BatchedDriftIdMapper::mapLocalToServerIds(std::vector<int> localIds) const {
    if (!_localToServer || localIds.empty()) return repo::readyFuture(IdMap{});
    return _localToServer(distinct(localIds));
}
QFuture<IdMap> BatchedDriftIdMapper::mapServerToLocalIds(std::vector<int> serverIds) const {
    if (serverIds.empty()) return repo::readyFuture(IdMap{});
    return _serverToLocal(distinct(serverIds));
}

// ---- PreloadedIdMapper ----------------------------------------------------------------------

std::optional<int> PreloadedIdMapper::localIdOf(int serverId) const {
    const auto it = _map.find(serverId);
    return it == _map.end() ? std::nullopt : std::optional<int>(it->second);
}
std::optional<int> PreloadedIdMapper::serverIdOf(int localId) const {
    for (const auto& [server, local] : _map)
        if (local == localId) return server;
    return std::nullopt;
}
QFuture<std::optional<int>> PreloadedIdMapper::toServerId(int localId) const {
    return repo::readyFuture(serverIdOf(localId));
}
QFuture<std::optional<int>> PreloadedIdMapper::toLocalId(int serverId) const {
    return repo::readyFuture(localIdOf(serverId));
}
QFuture<IdMap> PreloadedIdMapper::mapLocalToServerIds(std::vector<int> localIds) const {
    IdMap out;
    for (int id : localIds)
        if (auto s = serverIdOf(id)) out[id] = *s;
    return repo::readyFuture(std::move(out));
}
QFuture<IdMap> PreloadedIdMapper::mapServerToLocalIds(std::vector<int> serverIds) const {
    IdMap out;
    for (int id : serverIds)
        if (auto l = localIdOf(id)) out[id] = *l;
    return repo::readyFuture(std::move(out));
}

} // namespace kl
