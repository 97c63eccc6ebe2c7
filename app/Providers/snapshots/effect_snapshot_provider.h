#pragma once
// Live views of the local database for the screens; see snapshot_stream.h.

#include "Providers/repos/repo_providers.h"
#include "Providers/snapshots/snapshot_stream.h"

namespace kl {

inline auto effectSnapshotStreamByIdProvider = snapshotStreamFamily(
    "effectSnapshotStreamByIdProvider", effectRepoProvider,
    [](const EffectRepository& r, std::int64_t id) { return r.watchById(id); });

inline auto effectSequenceChildrenStreamProvider = snapshotStreamFamily(
    "effectSequenceChildrenStreamProvider", effectRepoProvider,
    [](const EffectRepository& r, std::int64_t id) { return r.watchSequenceChildren(id); });

} // namespace kl
