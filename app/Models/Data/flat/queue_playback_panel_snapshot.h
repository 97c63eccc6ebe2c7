/*
 * Holds one queue playback panel row as flat values, which the generated members compare, hash,
 * print and write as JSON, and which copyWith changes in a copy.
 */
#pragma once
// Stored form of a queue playback panel (outbox entity "queue_playback_panel").

#include "Models/Data/flat/snapshot_support.h"

namespace kl {

struct QueuePlaybackPanelSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    QString name;
    // Not optional, so there is no none state, only the default 0. copyWith does not accept it, so
    // a copy stays with the same patch.
    std::int64_t patchLocalId = 0;
    // Carried as text: in the payload it is an escaped JSON string, not a nested object.
    std::optional<QString> panelUIJson;
    std::optional<QString> createdById;
    std::optional<DateTime> createdOn;
    std::optional<DateTime> updatedOn;

    KL_SNAPSHOT(QueuePlaybackPanelSnapshot, localId, serverId, name, patchLocalId, panelUIJson,
                createdById, createdOn, updatedOn)

    struct CopyWithArgs {
        Arg<std::optional<QString>> createdById;
        Arg<std::int64_t> localId;
        Arg<QString> name;
        Arg<std::optional<QString>> panelUIJson;
        Arg<std::optional<std::int64_t>> serverId;
        Arg<std::optional<DateTime>> updatedOn;
    };
    QueuePlaybackPanelSnapshot copyWith(const CopyWithArgs& a) const {
        auto c = *this;
        a.createdById.applyTo(c.createdById);
        a.localId.applyTo(c.localId);
        a.name.applyTo(c.name);
        a.panelUIJson.applyTo(c.panelUIJson);
        a.serverId.applyTo(c.serverId);
        a.updatedOn.applyTo(c.updatedOn);
        return c;
    }
};

} // namespace kl
