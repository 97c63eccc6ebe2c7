#pragma once
// Translation between local ids and server ids, for the cloud upload (local references to
// server ones) and the download's ingest (server references to local ones).
//
//   DriftIdMapper       per-id lookups (a repository's getServerId / getLocalId), one
//                       statement per id, strictly one after the other
//   BatchedDriftIdMapper one batch lookup per call (a repository's mapServerToLocalIds)
//   PreloadedIdMapper   a fixed map from server id to local id, answered from memory
//
// Result maps hold only the ids that have a counterpart. A failing lookup fails the whole
// operation with its error; nothing partial is returned.

#include "Controllers/Database/sql/repos/repo_support.h"

#include <QFuture>
#include <functional>
#include <optional>
#include <vector>

namespace kl {

class IdMapper {
public:
    virtual ~IdMapper() = default;
    virtual QFuture<std::optional<std::int64_t>> toServerId(std::int64_t localId) const = 0;
    virtual QFuture<std::optional<std::int64_t>> toLocalId(std::int64_t serverId) const = 0;
    virtual QFuture<IdMap> mapLocalToServerIds(std::vector<std::int64_t> localIds) const = 0;
    virtual QFuture<IdMap> mapServerToLocalIds(std::vector<std::int64_t> serverIds) const = 0;
};

using SingleIdLookup = std::function<QFuture<std::optional<std::int64_t>>(std::int64_t)>;
using BatchIdLookup = std::function<QFuture<IdMap>(std::vector<std::int64_t>)>;

class DriftIdMapper final : public IdMapper {
public:
    DriftIdMapper(SingleIdLookup localToServer, SingleIdLookup serverToLocal)
        : _localToServer(std::move(localToServer)), _serverToLocal(std::move(serverToLocal)) {}

    QFuture<std::optional<std::int64_t>> toServerId(std::int64_t localId) const override;
    QFuture<std::optional<std::int64_t>> toLocalId(std::int64_t serverId) const override;
    QFuture<IdMap> mapLocalToServerIds(std::vector<std::int64_t> localIds) const override;
    QFuture<IdMap> mapServerToLocalIds(std::vector<std::int64_t> serverIds) const override;

private:
    SingleIdLookup _localToServer;
    SingleIdLookup _serverToLocal;
};

class BatchedDriftIdMapper final : public IdMapper {
public:
    // `localToServer` may be empty: that direction then yields nothing.
    explicit BatchedDriftIdMapper(BatchIdLookup serverToLocal, BatchIdLookup localToServer = {})
        : _serverToLocal(std::move(serverToLocal)), _localToServer(std::move(localToServer)) {}

    QFuture<std::optional<std::int64_t>> toServerId(std::int64_t localId) const override;
    QFuture<std::optional<std::int64_t>> toLocalId(std::int64_t serverId) const override;
    QFuture<IdMap> mapLocalToServerIds(std::vector<std::int64_t> localIds) const override;
    // The ids, without repeats, handed once to the batch lookup.
    QFuture<IdMap> mapServerToLocalIds(std::vector<std::int64_t> serverIds) const override;

private:
    BatchIdLookup _serverToLocal;
    BatchIdLookup _localToServer;
};

class PreloadedIdMapper final : public IdMapper {
public:
    explicit PreloadedIdMapper(IdMap serverToLocal) : _map(std::move(serverToLocal)) {}

    const IdMap& map() const { return _map; }
    // Synchronous forms, for the ingest's converters.
    std::optional<std::int64_t> localIdOf(std::int64_t serverId) const;
    std::optional<std::int64_t> serverIdOf(std::int64_t localId) const;

    QFuture<std::optional<std::int64_t>> toServerId(std::int64_t localId) const override;
    QFuture<std::optional<std::int64_t>> toLocalId(std::int64_t serverId) const override;
    QFuture<IdMap> mapLocalToServerIds(std::vector<std::int64_t> localIds) const override;
    QFuture<IdMap> mapServerToLocalIds(std::vector<std::int64_t> serverIds) const override;

private:
    IdMap _map;
};

} // namespace kl
